/*
 * Paints a button by hand and turns mouse, keyboard, shortcut and window key events into clicks.
 * The input handlers record what is held down and move fState, which paintEvent turns into
 * colours, fonts and offsets. A mouse release, Space, Enter, the caption's mnemonic and the
 * window's key filter all end in Click(), which alone decides between the menu, its default action
 * and a plain click. A linked action feeds caption, hint and flags back in through
 * syncFromAction().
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
    // The states start with the same face and no gradient, so hovering or pressing shows no colour
    // change until the owner sets colours for those states.
    const QColor face = palette().color(QPalette::Button);
    fColorFace = fHotColorFace = fSelectedColorFace = fDisabledColorFace = face;
    fProgressColorFace = palette().color(QPalette::Highlight);
    fFontColor = fHotFontColor = fSelectedFontColor = palette().color(QPalette::ButtonText);
    fHotFont = fSelectedFont = font();
    watchWindow();
}

void TVantelButton::setCaption(const QString &caption) {
    // The old mnemonic must be released first, or its key would go on sending shortcut events to
    // this button. An id of 0 means that none is grabbed; event() compares incoming shortcuts with
    // the stored id.
    if (fShortcutId) {
        releaseShortcut(fShortcutId);
        fShortcutId = 0;
    }
    fCaption = caption;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (!mnemonic.isEmpty())
        fShortcutId = grabShortcut(mnemonic);
    update();
}

// Each use below expands to one setter that stores the colour and repaints. An invalid colour is
// stored as it is, and paintEvent reads it as no gradient or, for the disabled text, as no colour
// of its own.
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
VANTEL_COLOR_SETTER(SelectedColorGrad, fSelectedColorGrad)
VANTEL_COLOR_SETTER(DisabledColorFace, fDisabledColorFace)
VANTEL_COLOR_SETTER(DisabledColorGrad, fDisabledColorGrad)
VANTEL_COLOR_SETTER(ProgressColorFace, fProgressColorFace)
VANTEL_COLOR_SETTER(ProgressColorGrad, fProgressColorGrad)
VANTEL_COLOR_SETTER(HotFontColor, fHotFontColor)
VANTEL_COLOR_SETTER(SelectedFontColor, fSelectedFontColor)
VANTEL_COLOR_SETTER(DisabledFontColor, fDisabledFontColor)
#undef VANTEL_COLOR_SETTER

void TVantelButton::setFontColor(const QColor &c) {
    // This overwrites the hot and selected text colours, so a caller that wants different ones
    // sets them after this call.
    fFontColor = fHotFontColor = fSelectedFontColor = c;
    update();
}

void TVantelButton::setHotFont(const QFont &f) {
    fHotFont = f;
    update();
}

void TVantelButton::setSelectedFont(const QFont &f) {
    fSelectedFont = f;
    update();
}

void TVantelButton::setAlignment(TAlignment a) {
    fAlignment = a;
    update();
}

void TVantelButton::setLayout(TTextLayout l) {
    fLayout = l;
    update();
}

void TVantelButton::SetGlyph(const QPixmap &glyph) {
    fGlyph = glyph;
    update();
}

void TVantelButton::setGlyphLayout(TGlyphLayout l) {
    fGlyphLayout = l;
    update();
}

void TVantelButton::setSpacing(int s) {
    fSpacing = s;
    update();
}

void TVantelButton::setTransparentGlyph(bool t) {
    fTransparentGlyph = t;
    update();
}

void TVantelButton::setRoundCorner(int r) {
    // A negative radius counts as 0, which makes updateShape() drop the mask and leaves the button
    // a plain rectangle.
    fRoundCorner = qMax(0, r);
    updateShape();
    update();
}

void TVantelButton::setProgress(int p) {
    fProgress = qBound(0, p, 100);
    update();
}

void TVantelButton::setChecked(bool c) {
    if (fChecked == c)
        return;
    fChecked = c;
    update();
}

void TVantelButton::setInvertColors(bool i) {
    fInvertColors = i;
    update();
}

void TVantelButton::setCtl3D(bool c) {
    fCtl3D = c;
    update();
}

void TVantelButton::setDropDownMenu(QMenu *menu) {
    fDropDownMenu = menu;
    update();
}

void TVantelButton::setDropDownMenuOnly(bool only) {
    fDropDownMenuOnly = only;
    update();
}

void TVantelButton::setAction(QAction *action) {
    // Without this, the previous action would go on changing the caption and state of a button it
    // no longer belongs to. Passing null only unlinks: the caption, hint and flags taken over
    // earlier stay.
    if (fAction)
        disconnect(fAction, nullptr, this, nullptr);
    fAction = action;
    if (action) {
        connect(action, &QAction::changed, this, &TVantelButton::syncFromAction);
        connect(action, &QAction::toggled, this, &TVantelButton::setChecked);
        syncFromAction();
    }
}

// Copies the action's whole state each time, because QAction::changed does not tell which property
// changed. It also runs once from setAction(), so the button matches the action from the start.
void TVantelButton::syncFromAction() {
    if (!fAction)
        return;
    setCaption(fAction->text());
    setHint(fAction->statusTip().isEmpty() ? fAction->toolTip() : fAction->statusTip());
    setEnabled(fAction->isEnabled());
    // Only hide and show back what the action hid: showing a button that is
    // not yet placed would open it as a window of its own.
    if (!fAction->isVisible() && !isHidden()) {
        fHiddenByAction = true;
        hide();
    } else if (fAction->isVisible() && fHiddenByAction) {
        fHiddenByAction = false;
        show();
    }
    setChecked(fAction->isChecked());
}

// Zero without a menu, so the press test and the layout need no case of their own for a plain
// button.
int TVantelButton::arrowWidth() const {
    return fDropDownMenu ? VantelArrowDownPixmap().width() : 0;
}

void TVantelButton::setState(TButtonState s) {
    if (fState == s)
        return;
    fState = s;
    update();
}

void TVantelButton::updateShape() {
    // A square button needs no mask; clearing it also undoes the mask of an earlier radius. The
    // mask depends on the size, so resizeEvent calls this again.
    if (fRoundCorner <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), fRoundCorner, fRoundCorner);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Watch the top-level window for Enter and Escape that nothing else took.
void TVantelButton::watchWindow() {
    // window() returns the button itself while it has no parent. There is nothing to watch then,
    // and filtering its own events would be pointless.
    QWidget *w = window();
    if (w == this)
        w = nullptr;
    if (w == fWatchedWindow)
        return;
    // The filter moves along with the button: staying on the old window would let Enter or Escape
    // there click a button that now lives elsewhere.
    if (fWatchedWindow)
        fWatchedWindow->removeEventFilter(this);
    fWatchedWindow = w;
    if (w)
        w->installEventFilter(this);
}

QPixmap TVantelButton::shownGlyph() const {
    if (fGlyph.isNull() || !fTransparentGlyph)
        return fGlyph;
    QPixmap pm = fGlyph;
    // The bottom-left pixel gives the see-through colour, and every pixel of exactly that colour
    // disappears, also inside the picture. The mask goes on a copy, so fGlyph keeps its full
    // picture for when TransparentGlyph is switched off.
    const QColor key = fGlyph.toImage().pixelColor(0, fGlyph.height() - 1);
    pm.setMask(pm.createMaskFromColor(key, Qt::MaskInColor));
    return pm;
}

void TVantelButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect r = rect();
    const int w = width(), h = height();

    // Switching off a track option changes only the look; fState goes on recording the real state,
    // and State() still reports it.
    TButtonState look = fState;
    if (look == bsHot && !fHotTrack)
        look = bsNormal;
    if (look == bsSelected && !fSelectedTrack)
        look = bsNormal;

    QColor face, grad, textColor;
    QFont textFont;
    // The order sets the precedence: disabled beats checked and pressed, and these beat hot. A
    // checked button therefore keeps the selected colours while the pointer is over it.
    if (!isEnabled()) {
        face = fDisabledColorFace;
        grad = fDisabledColorGrad;
        textFont = font();
        textColor = fDisabledFontColor;
        if (!textColor.isValid()) {
            textColor = fFontColor;
            textColor.setAlpha(128);
        }
    } else if (fChecked || look == bsSelected) {
        face = fSelectedColorFace;
        grad = fSelectedColorGrad;
        textFont = fSelectedFont;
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
        textColor = fFontColor;
    }

    GradientFill(p, r, face, grad, grad.isValid() ? gkVertical : gkNone, fInvertColors);

    if (fProgress > 0) {
        const int inset = fRoundCorner / 2;
        QRect pr = r.adjusted(inset, inset, -inset, -inset);
        // Adding 50 before the division rounds to the nearest pixel: a width of 75 at 50 percent
        // gives (3750 + 50) / 100 = 38. The inset of half the corner radius keeps the fill clear
        // of the rounded corners.
        pr.setWidth((pr.width() * fProgress + 50) / 100);
        GradientFill(p, pr, fProgressColorFace, fProgressColorGrad,
                     fProgressColorGrad.isValid() ? gkVertical : gkNone, fInvertColors);
    }

    const int arrowW = arrowWidth();
    // Centred and right-aligned content keeps out of this strip, so that the text does not run
    // under the arrow; left-aligned content ignores it.
    const int menuReserve = fDropDownMenu ? arrowW + 8 : 0;

    p.setFont(textFont);
    const QFontMetrics fm(textFont);
    const QSize ts = fCaption.isEmpty() ? QSize(0, fm.height()) : fm.size(Qt::TextShowMnemonic, fCaption);
    const QPixmap glyph = shownGlyph();
    const QSize gs = glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize();
    const bool sideBySide = fGlyphLayout == glGlyphLeft || fGlyphLayout == glGlyphRight;
    const int gap = (!glyph.isNull() && !fCaption.isEmpty()) ? fSpacing : 0;

    // Gives the left edge for an item of the given width. Centred without a menu, an item 35 wide
    // in a 75 wide button starts at (75 - 35) / 2 = 20.
    auto xFor = [&](int itemW) {
        switch (fAlignment) {
        case taLeftJustify:
            return fSpacing;
        case taRightJustify:
            return w - itemW - fSpacing - menuReserve;
        case taCenter:
            break;
        }
        return (w - itemW - menuReserve) / 2;
    };
    auto yFor = [&](int itemH) {
        switch (fLayout) {
        case tlTop:
            return fSpacing;
        case tlBottom:
            return h - fSpacing - itemH;
        case tlCenter:
            break;
        }
        return (h - itemH) / 2;
    };

    QPoint textPos, glyphPos;
    if (glyph.isNull()) {
        textPos = {xFor(ts.width()), yFor(ts.height())};
    } else if (sideBySide) {
        // Glyph, gap and text are aligned as one block. With a glyph of 16, a gap of 4 and a text
        // of 35, the block is 55 wide; centred in 75 it starts at 10, and the text at 10 + 16 + 4
        // = 30.
        const int x0 = xFor(gs.width() + gap + ts.width());
        if (fGlyphLayout == glGlyphLeft) {
            glyphPos = {x0, yFor(gs.height())};
            textPos = {x0 + gs.width() + gap, yFor(ts.height())};
        } else {
            textPos = {x0, yFor(ts.height())};
            glyphPos = {x0 + ts.width() + gap, yFor(gs.height())};
        }
    } else {
        const int y0 = yFor(gs.height() + gap + ts.height());
        if (fGlyphLayout == glGlyphTop) {
            glyphPos = {xFor(gs.width()), y0};
            textPos = {xFor(ts.width()), y0 + gs.height() + gap};
        } else {
            textPos = {xFor(ts.width()), y0};
            glyphPos = {xFor(gs.width()), y0 + ts.height() + gap};
        }
    }
    // One pixel down and right makes the content look pressed in. A button that is merely checked
    // has the selected colours but not this shift.
    if (look == bsSelected && isEnabled()) {
        textPos += QPoint(1, 1);
        glyphPos += QPoint(1, 1);
    }

    if (!glyph.isNull())
        p.drawPixmap(glyphPos, glyph);
    if (!fCaption.isEmpty()) {
        p.setPen(textColor);
        p.drawText(QRect(textPos, ts),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic |
                       Qt::TextDontClip,
                   fCaption);
    }

    if (fCtl3D) {
        // With a gradient the edges take its two end colours, so they blend with the fill; a solid
        // face gets a white and grey bevel.
        const QColor light = grad.isValid() ? face : QColor(Qt::white);
        const QColor dark = grad.isValid() ? grad : QColor(128, 128, 128);
        p.setPen(light);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(dark);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }

    const bool arrowApart = fDropDownMenu && !fDropDownMenuOnly;
    if (hasFocus()) {
        // A one-pixel pen draws drawRect() one pixel larger than the rectangle, so on a 75 by 25
        // button the frame runs from 3 to 71 and from 3 to 21, three pixels from each side. With a
        // separate arrow area it ends three pixels left of the separator line.
        int right = w - 4;
        if (arrowApart)
            right = w - arrowW - 2 - 4 - 3;
        const QRect fr(3, 3, right - 3, h - 7);
        p.setPen(QPen(fColorGrad.isValid() ? fColorGrad : textColor, 1));
        p.setBrush(Qt::NoBrush);
        const int radius = qMax(0, fRoundCorner - 3);
        if (radius > 0)
            p.drawRoundedRect(fr, radius, radius);
        else
            p.drawRect(fr);
    }

    if (fDropDownMenu) {
        const QPixmap arrow = VantelArrowDownPixmap(textColor);
        int ax;
        if (arrowApart) {
            ax = w - arrowW - 2;
            p.setPen(QColor(128, 128, 128));
            p.drawLine(ax - 4, 3, ax - 4, h - 4);
        } else {
            // With DropDownMenuOnly the arrow belongs to the content: it follows whichever of
            // glyph and text stands on the right, four pixels on.
            const bool glyphRight = !glyph.isNull() && fGlyphLayout == glGlyphRight;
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
    fMouseInside = true;
    setState(fLeftDown ? bsSelected : bsHot);
}

void TVantelButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    fMouseInside = false;
    setState(bsNormal);
}

void TVantelButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    fLeftDown = true;
    // The press decides whether the click concerns the arrow, and Click() reads the flag on
    // release; the pointer may have left the arrow by then.
    fPressedOnArrow =
        fDropDownMenuOnly || (fDropDownMenu && event->position().x() > width() - arrowWidth() - 2);
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    setState(bsSelected);
}

void TVantelButton::mouseMoveEvent(QMouseEvent *event) {
    if (fLeftDown)
        setState(rect().contains(event->position().toPoint()) ? bsSelected : bsNormal);
    QWidget::mouseMoveEvent(event);
}

void TVantelButton::mouseReleaseEvent(QMouseEvent *event) {
    // A release counts only if its press was on this button, which leaves out releases that follow
    // a press made before it was disabled.
    if (event->button() != Qt::LeftButton || !fLeftDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    fLeftDown = false;
    setState(bsNormal);
    if (rect().contains(event->position().toPoint()))
        Click();
    // Click() clears the flag too, but it does not run when the release falls outside; a stale
    // flag would make the next keyboard click open the menu.
    fPressedOnArrow = false;
}

void TVantelButton::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Space only presses the button, and the click comes on release, as with the mouse.
        // Repeats from a held key are swallowed without effect.
        if (!event->isAutoRepeat()) {
            fSpaceDown = true;
            setState(bsSelected);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Leaving the switch passes the combination on to QWidget, so a parent can still use it.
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
    // Requiring fSpaceDown means that Space pressed in another widget and released here does not
    // click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && fSpaceDown) {
        fSpaceDown = false;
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
    // The release will go to the widget that now has focus, so the pending press is dropped here;
    // otherwise the button would stay drawn as pressed.
    if (fSpaceDown) {
        fSpaceDown = false;
        setState(bsNormal);
    }
    update();
}

void TVantelButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        // Any font change, including one inherited from a parent, replaces the hot and selected
        // fonts, so these are set after the base font.
        fHotFont = fSelectedFont = font();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // A button disabled in mid-press forgets the press, so that the later release does not
            // click it and it does not come back looking pressed.
            fLeftDown = fSpaceDown = false;
            fState = bsNormal;
        }
        update();
    }
    QWidget::changeEvent(event);
}

bool TVantelButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Shortcut: {
        auto *se = static_cast<QShortcutEvent *>(event);
        if (se->shortcutId() == fShortcutId) {
            Click();
            return true;
        }
        break;
    }
    case QEvent::ParentChange:
    case QEvent::Show:
        // Both events can mean that the button now sits in another top-level window; the watch is
        // harmless to repeat, since it returns at once if the window is unchanged.
        watchWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TVantelButton::eventFilter(QObject *watched, QEvent *event) {
    // A key press reaches the window itself after the focused widget and its parents ignored it.
    // Returning true keeps the window from handling the same key again, such as a QDialog closing
    // on Escape.
    if (watched == fWatchedWindow && event->type() == QEvent::KeyPress && (fDefault || fCancel) &&
        isVisible() && isEnabled()) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool plain = !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (plain && ((enter && fDefault) || (ke->key() == Qt::Key_Escape && fCancel))) {
            Click();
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
    // QRect::bottom() is the last row inside the area, hence the + 1: with rows 0 to 1039, a menu
    // 40 high opened at 1000 ends at 1040 and still fits.
    if (below.y() + menuSize.height() <= area.bottom() + 1)
        return below;
    const QPoint above = mapToGlobal(QPoint(0, -menuSize.height()));
    // A menu too tall for either side opens below.
    return above.y() >= area.top() ? above : below;
}

void TVantelButton::popupDropDown() {
    if (fDropDownMenu)
        fDropDownMenu->popup(DropDownPosition(fDropDownMenu->sizeHint()));
}

void TVantelButton::ClickDropDown() {
    if (fDropDownMenuOnly && isEnabled())
        popupDropDown();
}

void TVantelButton::Click() {
    // The flag is taken and cleared before any exit, so it serves one click only and a later click
    // by key does not inherit it.
    const bool onArrow = fPressedOnArrow;
    fPressedOnArrow = false;
    if (!isEnabled())
        return;
    setState(bsNormal);
    // This returns even when no menu is set, so such a button then does nothing on a click.
    if (fDropDownMenuOnly) {
        popupDropDown();
        return;
    }
    if (fDropDownMenu) {
        if (onArrow) {
            popupDropDown();
            return;
        }
        if (QAction *def = fDropDownMenu->defaultAction()) {
            def->trigger();
            return;
        }
    }
    // A handler of OnClick or of the action may delete the button, so the guard is checked after
    // each of them before a member is touched.
    QPointer<TVantelButton> self(this);
    emit OnClick();
    if (!self)
        return;
    if (fAction)
        fAction->trigger();
    // The dialog is closed last, so both kinds of handler have run while it was still open.
    if (self && fModalResult != mrNone)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(fModalResult);
}
