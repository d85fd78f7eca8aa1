/*
 * Draws a push button with its own colours, glyph, progress fill and optional drop-down menu, and
 * turns mouse, keyboard, mnemonic and window-wide Enter or Escape into one action. Input handlers
 * change state_, which paintEvent() translates into colours and offsets, and they all finish in
 * Click(). Click() decides between opening the menu, triggering its default action and emitting
 * OnClick, followed by the attached action and the dialog's result. An attached QAction also
 * drives the caption, hint, enabling, visibility and checked state.
 */
#include "widgets/VantelButton.h"

#include "widgets/VantelGraphics.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TVantelButton::TVantelButton(QWidget *parent) : QWidget(parent) {
    init();
}

TVantelButton::TVantelButton(const QString &caption, QWidget *parent) : QWidget(parent) {
    init();
    setCaption(caption);
}

TVantelButton::~TVantelButton() = default;

void TVantelButton::init() {
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
    const QColor face = palette().color(QPalette::Button);
    // The states start out alike, so a button given no colours looks the same hot, pressed or at
    // rest. The gradient colours are not set here; paintEvent() takes an invalid one to mean a
    // plain face.
    fColorFace = fHotColorFace = fSelectedColorFace = fDisabledColorFace = face;
    fProgressColorFace = palette().color(QPalette::Highlight);
    fontColor_ = fHotFontColor = fSelectedFontColor = palette().color(QPalette::ButtonText);
    fHotFont = selectedFont_ = font();
    watchWindow();
}

void TVantelButton::setCaption(const QString &caption) {
    // The old mnemonic must be released first, or its key would go on being grabbed for a caption
    // no longer shown.
    if (shortcutId_) {
        releaseShortcut(shortcutId_);
        shortcutId_ = 0;
    }
    caption_ = caption;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (!mnemonic.isEmpty())
        shortcutId_ = grabShortcut(mnemonic);
    update();
}

// Each line below expands to one setter that stores the colour and repaints.
#define VANTEL_COLOR_SETTER(Name, field)                                                                     \
    void TVantelButton::set##Name(const QColor &c) {                                                         \
        field = c;                                                                                           \
        update();                                                                                            \
    }
VANTEL_COLOR_SETTER(ColorFace, fColorFace)
VANTEL_COLOR_SETTER(ColorGrad, fColorGrad)
VANTEL_COLOR_SETTER(HotColorFace, fHotColorFace)
VANTEL_COLOR_SETTER(HotColorGrad, fHotColorGrad)
VANTEL_COLOR_SETTER(SelectedColorFace, fSelectedColorFace)
VANTEL_COLOR_SETTER(SelectedColorGrad, selectedColorGrad_)
VANTEL_COLOR_SETTER(DisabledColorFace, fDisabledColorFace)
VANTEL_COLOR_SETTER(DisabledColorGrad, fDisabledColorGrad)
VANTEL_COLOR_SETTER(ProgressColorFace, fProgressColorFace)
VANTEL_COLOR_SETTER(ProgressColorGrad, progressColorGrad_)
VANTEL_COLOR_SETTER(HotFontColor, fHotFontColor)
VANTEL_COLOR_SETTER(SelectedFontColor, fSelectedFontColor)
VANTEL_COLOR_SETTER(DisabledFontColor, disabledFontColor_)
#undef VANTEL_COLOR_SETTER

void TVantelButton::setFontColor(const QColor &c) {
    // Also overwrites the hot and selected colours, so setHotFontColor() and
    // setSelectedFontColor() must come after this call to have a lasting effect.
    fontColor_ = fHotFontColor = fSelectedFontColor = c;
    update();
}

void TVantelButton::setHotFont(const QFont &f) {
    fHotFont = f;
    update();
}

void TVantelButton::setSelectedFont(const QFont &f) {
    selectedFont_ = f;
    update();
}

void TVantelButton::setAlignment(TAlignment a) {
    alignment_ = a;
    update();
}

void TVantelButton::setLayout(TTextLayout l) {
    layout_ = l;
    update();
}

void TVantelButton::SetGlyph(const QPixmap &glyph) {
    glyph_ = glyph;
    update();
}

void TVantelButton::setGlyphLayout(TGlyphLayout l) {
    glyphLayout_ = l;
    update();
}

void TVantelButton::setSpacing(int s) {
    spacing_ = s;
    update();
}

void TVantelButton::setTransparentGlyph(bool t) {
    transparentGlyph_ = t;
    update();
}

void TVantelButton::setRoundCorner(int r) {
    roundCorner_ = qMax(0, r);
    updateShape();
    update();
}

void TVantelButton::setProgress(int p) {
    // Kept within 0 to 100, which paintEvent() relies on when it scales the bar's width.
    progress_ = qBound(0, p, 100);
    update();
}

void TVantelButton::setChecked(bool c) {
    // An action reports a toggle through both changed and toggled; the second call finds nothing
    // to do and ends here.
    if (checked_ == c)
        return;
    checked_ = c;
    update();
}

void TVantelButton::setInvertColors(bool i) {
    invertColors_ = i;
    update();
}

void TVantelButton::setCtl3D(bool c) {
    ctl3D_ = c;
    update();
}

void TVantelButton::setDropDownMenu(QMenu *menu) {
    dropDownMenu_ = menu;
    update();
}

void TVantelButton::setDropDownMenuOnly(bool only) {
    dropDownMenuOnly_ = only;
    update();
}

void TVantelButton::setAction(QAction *action) {
    // Cuts the former action's connections to this button, so it can no longer change the caption
    // or state.
    if (action_)
        disconnect(action_, nullptr, this, nullptr);
    action_ = action;
    if (action) {
        connect(action, &QAction::changed, this, &TVantelButton::syncFromAction);
        connect(action, &QAction::toggled, this, &TVantelButton::setChecked);
        // The signals tell of later changes; this call takes over what the action holds already.
        syncFromAction();
    }
}

void TVantelButton::syncFromAction() {
    if (!action_)
        return;
    // Goes through setCaption(), so a mnemonic in the action's new text is grabbed as well.
    setCaption(action_->text());
    setHint(action_->statusTip().isEmpty() ? action_->toolTip() : action_->statusTip());
    setEnabled(action_->isEnabled());
    // Only hide and show back what the action hid: showing a button that is
    // not yet placed would open it as a window of its own.
    if (!action_->isVisible() && !isHidden()) {
        // Remembers that the action did the hiding; a button hidden by other code is not shown
        // again when the action becomes visible.
        hiddenByAction_ = true;
        hide();
    } else if (action_->isVisible() && hiddenByAction_) {
        hiddenByAction_ = false;
        show();
    }
    setChecked(action_->isChecked());
}

int TVantelButton::arrowWidth() const {
    return dropDownMenu_ ? VantelArrowDownPixmap().width() : 0;
}

void TVantelButton::setState(TButtonState s) {
    if (state_ == s)
        return;
    state_ = s;
    update();
}

void TVantelButton::updateShape() {
    // Without rounding the mask is removed, which also undoes one left from an earlier radius.
    if (roundCorner_ <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    // The mask follows the present size, so resizeEvent() has to build it anew. It cuts the
    // corners off for the mouse as well as for painting.
    path.addRoundedRect(QRectF(rect()), roundCorner_, roundCorner_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Watch the top-level window for Enter and Escape that nothing else took.
void TVantelButton::watchWindow() {
    QWidget *w = window();
    // A button without a parent is its own window; there is then no other widget to watch.
    if (w == this)
        w = nullptr;
    if (w == watchedWindow_)
        return;
    // The filter moves from the old window to the new one, so a button moved between windows
    // answers to one of them.
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    if (w)
        w->installEventFilter(this);
}

QPixmap TVantelButton::shownGlyph() const {
    if (glyph_.isNull() || !transparentGlyph_)
        return glyph_;
    QPixmap pm = glyph_;
    // The bottom-left pixel names the background colour; all pixels of that colour become
    // transparent. A glyph whose corner belongs to the picture needs transparentGlyph_ off.
    const QColor key = glyph_.toImage().pixelColor(0, glyph_.height() - 1);
    pm.setMask(pm.createMaskFromColor(key, Qt::MaskInColor));
    return pm;
}

void TVantelButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect r = rect();
    const int w = width(), h = height();

    // Works on a copy: with tracking turned off a state just looks normal, while state_ keeps the
    // real one for the handlers.
    TButtonState look = state_;
    if (look == bsHot && !hotTrack_)
        look = bsNormal;
    if (look == bsSelected && !selectedTrack_)
        look = bsNormal;

    QColor face, grad, textColor;
    QFont textFont;
    if (!isEnabled()) {
        face = fDisabledColorFace;
        grad = fDisabledColorGrad;
        textFont = font();
        textColor = disabledFontColor_;
        if (!textColor.isValid()) {
            // With no disabled colour set, the normal text colour is used at about half opacity
            // (128 of 255).
            textColor = fontColor_;
            textColor.setAlpha(128);
        }
    } else if (checked_ || look == bsSelected) {
        // Tested before hot, so a checked button keeps its selected colours under the mouse.
        face = fSelectedColorFace;
        grad = selectedColorGrad_;
        textFont = selectedFont_;
        textColor = fSelectedFontColor;
    } else if (look == bsHot) {
        face = fHotColorFace;
        grad = fHotColorGrad;
        textFont = fHotFont;
        textColor = fHotFontColor;
    } else {
        face = fColorFace;
        grad = fColorGrad;
        textFont = font();
        textColor = fontColor_;
    }

    GradientFill(p, r, face, grad, grad.isValid() ? gkVertical : gkNone, invertColors_);

    if (progress_ > 0) {
        // Half the corner radius keeps the progress fill clear of the rounded corners.
        const int inset = roundCorner_ / 2;
        QRect pr = r.adjusted(inset, inset, -inset, -inset);
        // Adding 50 rounds to the nearest pixel: 75 pixels at 50 per cent give (3750 + 50) / 100 =
        // 38.
        pr.setWidth((pr.width() * progress_ + 50) / 100);
        GradientFill(p, pr, fProgressColorFace, progressColorGrad_,
                     progressColorGrad_.isValid() ? gkVertical : gkNone, invertColors_);
    }

    const int arrowW = arrowWidth();
    // Space kept free at the right for the arrow, so centred and right-aligned content does not
    // run under it.
    const int menuReserve = dropDownMenu_ ? arrowW + 8 : 0;

    p.setFont(textFont);
    const QFontMetrics fm(textFont);
    // An empty caption still counts with the font's height, but with no width.
    const QSize ts = caption_.isEmpty() ? QSize(0, fm.height()) : fm.size(Qt::TextShowMnemonic, caption_);
    const QPixmap glyph = shownGlyph();
    const QSize gs = glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize();
    const bool sideBySide = glyphLayout_ == glGlyphLeft || glyphLayout_ == glGlyphRight;
    // The gap applies just between a glyph and a caption; with one of them missing it would push
    // the other off centre.
    const int gap = (!glyph.isNull() && !caption_.isEmpty()) ? spacing_ : 0;

    auto xFor = [&](int itemW) {
        switch (alignment_) {
        case taLeftJustify:
            return spacing_;
        case taRightJustify:
            return w - itemW - spacing_ - menuReserve;
        case taCenter:
            break;
        }
        // In a button 75 wide, an item of 35 starts at (75 - 35) / 2 = 20; with 16 pixels reserved
        // for a menu it starts at 12.
        return (w - itemW - menuReserve) / 2;
    };
    auto yFor = [&](int itemH) {
        switch (layout_) {
        case tlTop:
            return spacing_;
        case tlBottom:
            return h - spacing_ - itemH;
        case tlCenter:
            break;
        }
        return (h - itemH) / 2;
    };

    QPoint textPos, glyphPos;
    if (glyph.isNull()) {
        textPos = {xFor(ts.width()), yFor(ts.height())};
    } else if (sideBySide) {
        // Glyph, gap and caption are aligned as one block across, while each is placed by its own
        // height. The branch for a glyph above or below does the reverse.
        const int x0 = xFor(gs.width() + gap + ts.width());
        if (glyphLayout_ == glGlyphLeft) {
            glyphPos = {x0, yFor(gs.height())};
            textPos = {x0 + gs.width() + gap, yFor(ts.height())};
        } else {
            textPos = {x0, yFor(ts.height())};
            glyphPos = {x0 + ts.width() + gap, yFor(gs.height())};
        }
    } else {
        const int y0 = yFor(gs.height() + gap + ts.height());
        if (glyphLayout_ == glGlyphTop) {
            glyphPos = {xFor(gs.width()), y0};
            textPos = {xFor(ts.width()), y0 + gs.height() + gap};
        } else {
            textPos = {xFor(ts.width()), y0};
            glyphPos = {xFor(gs.width()), y0 + ts.height() + gap};
        }
    }
    if (look == bsSelected && isEnabled()) {
        // The content moves one pixel down and right to look pushed in. A button that is merely
        // checked has the selected colours but no shift.
        textPos += QPoint(1, 1);
        glyphPos += QPoint(1, 1);
    }

    if (!glyph.isNull())
        p.drawPixmap(glyphPos, glyph);
    if (!caption_.isEmpty()) {
        p.setPen(textColor);
        p.drawText(QRect(textPos, ts),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic |
                       Qt::TextDontClip,
                   caption_);
    }

    if (ctl3D_) {
        // With a gradient the edges take its two colours; a plain face gets white and grey.
        const QColor light = grad.isValid() ? face : QColor(Qt::white);
        const QColor dark = grad.isValid() ? grad : QColor(128, 128, 128);
        p.setPen(light);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(dark);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }

    const bool arrowApart = dropDownMenu_ && !dropDownMenuOnly_;
    if (hasFocus()) {
        // drawRect() reaches one pixel past the rectangle's width, so at 75 wide the frame runs
        // from 3 to 71 and leaves 3 pixels free on both sides. With a separate arrow it stops 3
        // pixels before the dividing line.
        int right = w - 4;
        if (arrowApart)
            right = w - arrowW - 2 - 4 - 3;
        const QRect fr(3, 3, right - 3, h - 7);
        // In the caption's colour, which stands out from every face (a
        // face's own colour, as the gradient end often is, hid the frame).
        p.setPen(QPen(textColor, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The frame lies 3 pixels inside the edge, so its corners need a radius smaller by as much
        // to run parallel to the button's.
        const int radius = qMax(0, roundCorner_ - 3);
        if (radius > 0)
            p.drawRoundedRect(fr, radius, radius);
        else
            p.drawRect(fr);
    }

    if (dropDownMenu_) {
        const QPixmap arrow = VantelArrowDownPixmap(textColor);
        int ax;
        if (arrowApart) {
            ax = w - arrowW - 2;
            p.setPen(QColor(128, 128, 128));
            p.drawLine(ax - 4, 3, ax - 4, h - 4);
        } else {
            const bool glyphRight = !glyph.isNull() && glyphLayout_ == glGlyphRight;
            // When the whole button opens the menu there is no dividing line, and the arrow
            // follows the last item of the content by 4 pixels.
            ax = (glyphRight ? glyphPos.x() + gs.width() : textPos.x() + ts.width()) + 4;
        }
        p.drawPixmap(ax, (h - arrow.height()) / 2, arrow);
    }
}

void TVantelButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void TVantelButton::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    mouseInside_ = true;
    // Coming back with the left button still held shows the button pressed again.
    setState(leftDown_ ? bsSelected : bsHot);
}

void TVantelButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    mouseInside_ = false;
    setState(bsNormal);
}

void TVantelButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    leftDown_ = true;
    // Recorded at the press, since Click() receives no position. For an arrow 8 wide in a button
    // 75 wide, the arrow's part begins beyond x = 65.
    pressedOnArrow_ =
        dropDownMenuOnly_ || (dropDownMenu_ && event->position().x() > width() - arrowWidth() - 2);
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    setState(bsSelected);
}

void TVantelButton::mouseMoveEvent(QMouseEvent *event) {
    // Dragging off the button raises it and dragging back presses it, which shows whether letting
    // go now will count.
    if (leftDown_)
        setState(rect().contains(event->position().toPoint()) ? bsSelected : bsNormal);
    QWidget::mouseMoveEvent(event);
}

void TVantelButton::mouseReleaseEvent(QMouseEvent *event) {
    // A release without a press that began here is not a click.
    if (event->button() != Qt::LeftButton || !leftDown_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leftDown_ = false;
    setState(bsNormal);
    if (rect().contains(event->position().toPoint()))
        Click();
    pressedOnArrow_ = false;
}

void TVantelButton::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Held keys repeat; the first press is enough, and the click waits for keyReleaseEvent().
        if (!event->isAutoRepeat()) {
            spaceDown_ = true;
            setState(bsSelected);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with Shift, Ctrl or Alt is left to the base class and so may travel on to the
        // parent. Unlike Space, plain Enter clicks at once on the press.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            break;
        event->accept();
        Click();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TVantelButton::keyReleaseEvent(QKeyEvent *event) {
    // spaceDown_ demands that the press was seen here too; a Space pressed in another widget and
    // released after the focus moved does not click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && spaceDown_) {
        spaceDown_ = false;
        setState(bsNormal);
        event->accept();
        Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TVantelButton::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void TVantelButton::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // Losing the focus gives up a Space press under way, because its release will go to another
    // widget.
    if (spaceDown_) {
        spaceDown_ = false;
        setState(bsNormal);
    }
    update();
}

void TVantelButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        // A new base font replaces the hot and selected fonts too, so special ones must be set
        // after setFont().
        fHotFont = selectedFont_ = font();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Disabling drops a press in progress; the release that follows then finds leftDown_
            // and spaceDown_ false and does nothing.
            leftDown_ = spaceDown_ = false;
            state_ = bsNormal;
        }
        update();
    }
    QWidget::changeEvent(event);
}

bool TVantelButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Shortcut: {
        auto *se = static_cast<QShortcutEvent *>(event);
        // The id tells this button's own mnemonic from other shortcuts delivered to the widget.
        if (se->shortcutId() == shortcutId_) {
            Click();
            return true;
        }
        break;
    }
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show is needed besides ParentChange: when an ancestor is moved to another window, the
        // button itself gets no ParentChange.
        watchWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TVantelButton::eventFilter(QObject *watched, QEvent *event) {
    // A hidden or disabled button leaves the key alone, so it stays free for the window.
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress && (default_ || cancel_) &&
        isVisible() && isEnabled()) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool plain = !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (plain && ((enter && default_) || (ke->key() == Qt::Key_Escape && cancel_))) {
            Click();
            // Consumes the key, so the window does not act on the same Enter or Escape as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QPoint TVantelButton::DropDownPosition(const QSize &menuSize) const {
    // Under the button's bottom-left corner; above the button when the
    // screen ends below it (a button bar at the bottom of a maximised
    // window), so the menu never covers the button it came from.
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QScreen *s = screen();
    if (!s)
        return below;
    const QRect area = s->availableGeometry();
    // QRect::bottom() is the last row inside, hence the + 1. On an area of rows 0 to 1039, a menu
    // 40 high at y = 1000 ends exactly at 1040 and still fits.
    if (below.y() + menuSize.height() <= area.bottom() + 1)
        return below;
    const QPoint above = mapToGlobal(QPoint(0, -menuSize.height()));
    // Where neither place has room, the menu stays below.
    return above.y() >= area.top() ? above : below;
}

void TVantelButton::popupDropDown() {
    // The size hint is used because a menu not yet shown has no final size.
    if (dropDownMenu_)
        dropDownMenu_->popup(DropDownPosition(dropDownMenu_->sizeHint()));
}

void TVantelButton::ClickDropDown() {
    // Opens the menu from code, without a click; on a button that also has an action of its own it
    // does nothing.
    if (dropDownMenuOnly_ && isEnabled())
        popupDropDown();
}

void TVantelButton::Click() {
    // Taken and cleared at once, so a later click by keyboard does not count as one on the arrow.
    const bool onArrow = pressedOnArrow_;
    pressedOnArrow_ = false;
    if (!isEnabled())
        return;
    setState(bsNormal);
    if (dropDownMenuOnly_) {
        popupDropDown();
        return;
    }
    if (dropDownMenu_) {
        if (onArrow) {
            popupDropDown();
            return;
        }
        // A click beside the arrow runs the menu's default action in place of OnClick, the
        // attached action and the modal result. Without a default action the click goes on as on a
        // plain button.
        if (QAction *def = dropDownMenu_->defaultAction()) {
            def->trigger();
            return;
        }
    }
    // A slot of OnClick may destroy the button, so the pointer is tested before members are
    // touched again.
    QPointer<TVantelButton> self(this);
    emit OnClick();
    if (!self)
        return;
    if (action_)
        action_->trigger();
    // Tested once more, as the action's slots may destroy the button too. The dialog is closed
    // last, after the slots have done their work.
    if (self && modalResult_ != mrNone)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(modalResult_);
}
