/*
 * Paints popup menus and menu bar drop-downs with gradients, an icon gutter and a wrapped hint
 * line taken from each action's status tip. A proxy style set on each adopted menu catches Qt's
 * sizing and painting calls, finds the QAction behind the style option and passes it to
 * MeasureItem and DrawItem. Menus are adopted when the owner widget is first shown or Apply is
 * called, and submenus follow recursively or as they are added. Measuring and drawing share the
 * same font, padding and wrap width, so a change to one has to be made in the other. Colours are
 * read at paint time, so a new colour set shows at the next repaint.
 */
#include "widgets/VantelDrawMenu.h"

#include "widgets/VantelGraphics.h"

#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

// Routes the menu item measuring and painting of the menus it is set on to
// the TVantelDrawMenu.
class TVantelMenuStyle : public QProxyStyle {
public:
    explicit TVantelMenuStyle(TVantelDrawMenu *owner) : owner_(owner) {}

    // Painting asks by rectangle, which tells items with equal captions apart; sizing has to go by
    // text. Both sides are cut at the first tab because QMenu appends the shortcut to the option's
    // text: "Open\tCtrl+O" matches an action called "Open".
    static const QAction *actionFor(const QMenu *menu, const QStyleOptionMenuItem *opt, bool byRect) {
        if (byRect && opt->rect.isValid())
            if (QAction *a = menu->actionAt(opt->rect.center()))
                return a;
        // While sizing the item rectangles are not known yet: find the item
        // by its text (the first of equal texts).
        const QString text = opt->text.section(QLatin1Char('\t'), 0, 0);
        for (const QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && a->text().section(QLatin1Char('\t'), 0, 0) == text)
                return a;
        return nullptr;
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const auto *opt = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type == CT_MenuItem && menu && opt) {
            if (opt->menuItemType == QStyleOptionMenuItem::Separator)
                return {6, 3};
            if (const QAction *a = actionFor(menu, opt, false)) {
                QSize s = owner_->MeasureItem(menu, a);
                // The menu adds the widest shortcut to every item itself.
                if (!a->menu() && !a->shortcut().isEmpty())
                    s.rwidth() -= QFontMetrics(menu->font())
                                      .horizontalAdvance(a->shortcut().toString(QKeySequence::NativeText)) +
                                  8;
                return s;
            }
        }
        // Anything that is not a recognised menu item, including one whose action was not found,
        // keeps the base style's size.
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const auto *opt = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (menu && opt && element == CE_MenuItem) {
            if (opt->menuItemType == QStyleOptionMenuItem::Separator) {
                // A null action selects the separator branch of DrawItem, so no lookup is needed.
                owner_->DrawItem(painter, menu, nullptr, opt->rect, false);
                return;
            }
            if (const QAction *a = actionFor(menu, opt, true)) {
                owner_->DrawItem(painter, menu, a, opt->rect, opt->state & State_Selected);
                return;
            }
        }
        // The space not covered by items gets the colour the panel is filled with, so the two join
        // without a seam.
        if (menu && element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, owner_->GradientColors().NormalEnd);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (qobject_cast<const QMenu *>(widget) && (element == PE_PanelMenu || element == PE_FrameMenu)) {
            if (element == PE_PanelMenu)
                painter->fillRect(option->rect, owner_->GradientColors().NormalEnd);
            painter->setPen(owner_->DrawingColors().Gutter);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
            // right and bottom are pulled in to keep the frame inside the menu.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // The panel width of 1 leaves room for the one-pixel frame from drawPrimitive; zero margins
    // let the items reach right up to it.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (qobject_cast<const QMenu *>(widget)) {
            switch (metric) {
            case PM_MenuPanelWidth:
                return 1;
            case PM_MenuHMargin:
            case PM_MenuVMargin:
                return 0;
            default:
                break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    TVantelDrawMenu *owner_;
};

TVantelDrawMenu::TVantelDrawMenu(QWidget *owner) : QObject(owner), owner_(owner) {
    gradient_ = {QColor(Qt::white), VantelColor(15780518), QColor(Qt::white), VantelColor(12639424)};
    // The system's menu, inactive caption and inactive caption gradient colours.
    text_ = {VantelColor(16711680), VantelColor(255), VantelColor(8388608), QColor(191, 205, 219)};
    drawing_ = {QColor(240, 240, 240), QColor(215, 228, 242), VantelColor(10789024), VantelColor(8421504)};
    style_ = new TVantelMenuStyle(this);
    // QWidget::setStyle does not take ownership, so the style is made a child here and is deleted
    // after the destructor body has detached it from the menus.
    style_->setParent(this);
    // The filter on the owner waits for its first Show, by which time the menus built during
    // construction can be found.
    if (owner)
        owner->installEventFilter(this);
}

// Menus already deleted have become null in the list, and a menu that was given another style
// since is left as it is. A null style returns the menu to the inherited one.
TVantelDrawMenu::~TVantelDrawMenu() {
    // The menus may outlive the style.
    for (const QPointer<QMenu> &m : std::as_const(menus_))
        if (m && m->style() == style_)
            m->setStyle(nullptr);
}

// All four gradient colours are equal, so the fills are flat and a selected item is marked by its
// green frame alone. The change of kind matters to a later Apply: menus on a bar are then no
// longer adopted, but those already adopted stay.
void TVantelDrawMenu::setProgramLook() {
    const QColor dark = VantelColor(1453588);
    const QColor green = VantelColor(5356358);
    gradient_ = {dark, dark, dark, dark};
    drawing_.Gutter = dark;
    drawing_.SeparatorBack = dark;
    drawing_.Selected = green;
    text_.Caption = QColor(Qt::white);
    text_.Hint = green;
    kind_ = dmPopupMenu;
}

// Events are watched, not consumed. Apply runs on the first Show unless it was called before. An
// action added later brings its submenu along if the submenu is already attached to it at that
// moment.
bool TVantelDrawMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == owner_ && event->type() == QEvent::Show && !applied_)
        Apply();
    if (event->type() == QEvent::ActionAdded) {
        auto *menu = qobject_cast<QMenu *>(watched);
        auto *action = static_cast<QActionEvent *>(event)->action();
        if (menu && action && action->menu())
            AssignMenuEvents(action->menu());
    }
    return QObject::eventFilter(watched, event);
}

// May be called again to pick up new menus, since those already adopted are skipped. The flag is
// set first, so the owner's next Show does not repeat the work.
void TVantelDrawMenu::Apply() {
    applied_ = true;
    if (!owner_)
        return;
    if (kind_ & dmMainMenu) {
        // The bar's own items stay as they are; their menus are painted.
        for (QMenuBar *bar : owner_->findChildren<QMenuBar *>())
            for (QAction *a : bar->actions())
                if (a->menu())
                    AssignMenuEvents(a->menu());
    }
    if (kind_ & dmPopupMenu) {
        for (QMenu *menu : owner_->findChildren<QMenu *>()) {
            bool popup = true;
            // A menu's own action is associated with the bar or menu it was inserted in. With
            // dmPopupMenu alone, a drop-down of the bar is therefore left out here, and so are its
            // submenus.
            for (QObject *o : menu->menuAction()->associatedObjects())
                if (qobject_cast<QMenuBar *>(o) || qobject_cast<QMenu *>(o))
                    popup = false; // a bar's menu or a submenu: reached from its top menu
            if (popup)
                AssignMenuEvents(menu);
        }
    }
}

void TVantelDrawMenu::AssignMenuEvents(QMenu *menu) {
    if (!menu || menus_.contains(menu))
        return;
    // Listed before the recursion below, so a menu reachable by two paths is set up once and a
    // cycle ends.
    menus_.append(menu);
    menu->setStyle(style_);
    menu->installEventFilter(this);
    for (QAction *a : menu->actions())
        if (a->menu())
            AssignMenuEvents(a->menu());
}

// One visible icon is enough to give every item of the menu the gutter, which keeps the captions
// aligned.
bool TVantelDrawMenu::HasImages(const QMenu *menu) {
    for (const QAction *a : menu->actions())
        if (a->isVisible() && !a->icon().isNull())
            return true;
    return false;
}

static QFont boldOf(const QMenu *menu) {
    QFont f = menu->font();
    f.setBold(true);
    return f;
}

static QString captionOf(const QAction *a) {
    return a->text().section(QLatin1Char('\t'), 0, 0);
}

// Text after a tab in the caption takes precedence over the action's real shortcut.
static QString shortcutOf(const QAction *a) {
    const QString tab = a->text().section(QLatin1Char('\t'), 1);
    if (!tab.isEmpty())
        return tab;
    return a->shortcut().toString(QKeySequence::NativeText);
}

// The height of 100000 is there so that only the width limits the text. DrawItem must wrap at the
// same width, or the hint would take a different number of lines than was measured.
static QRect hintBounds(const QFontMetrics &fm, const QString &hint) {
    return fm.boundingRect(QRect(0, 0, TVantelDrawMenu::HintWrapWidth, 100000), Qt::TextWordWrap, hint);
}

// The width is the larger of the caption line and the hint, plus gutter and submenu arrow. With a
// bold height of 16 and a hint 28 high the item is 16 + 28 + 8 = 52 high: DrawItem uses 20 for the
// caption band and leaves 32 for the hint. A caption 80 wide with a shortcut of 40 needs 88 + 48 =
// 136, but a hint of 150 raises that to 158.
QSize TVantelDrawMenu::MeasureItem(const QMenu *menu, const QAction *action) const {
    if (!action || action->isSeparator())
        return {6, 3};
    const QFontMetrics bold(boldOf(menu));
    const QFontMetrics plain(menu->font());
    const QString hint = action->statusTip();
    const QSize hintSize = hint.isEmpty() ? QSize(0, 0) : hintBounds(plain, hint).size();
    const int height = bold.height() + hintSize.height() + 8;
    // Both lines are drawn 4 pixels in from either side.
    int width = bold.size(Qt::TextShowMnemonic, captionOf(action)).width() + 8;
    const QString shortcut = shortcutOf(action);
    if (!shortcut.isEmpty() && !action->menu())
        width += plain.horizontalAdvance(shortcut) + 8;
    width = qMax(width, hintSize.width() + 8);
    if (HasImages(menu))
        width += GutterWidth;
    if (action->menu())
        width += 15;
    return {width, height};
}

// Paints in layers: normal background, selection, gutter, frames, then texts, icon and arrow. The
// gutter comes after the selection so that the highlight does not cover it. The painter's state is
// restored on both ways out.
void TVantelDrawMenu::DrawItem(QPainter *painter, const QMenu *menu, const QAction *action, const QRect &rect,
                               bool selected) const {
    painter->save();
    const bool images = HasImages(menu);
    const QRect gutter(rect.left(), rect.top(), GutterWidth, rect.height());
    auto drawGutter = [&] {
        if (!images)
            return;
        painter->fillRect(gutter, drawing_.Gutter);
        painter->fillRect(QRect(gutter.right(), rect.top(), 1, rect.height()), drawing_.SeparatorBack);
    };

    if (!action || action->isSeparator()) {
        painter->fillRect(rect, drawing_.SeparatorBack);
        // In a separator 3 pixels high, bottom - 2 is the top row, so the three rows are gutter
        // colour, separator background and the normal start colour.
        painter->fillRect(QRect(rect.left(), rect.bottom() - 2, rect.width(), 1), drawing_.Gutter);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), gradient_.NormalStart);
        drawGutter();
        painter->restore();
        return;
    }

    const QFont bold = boldOf(menu);
    const QFontMetrics boldFm(bold);
    const int captionBand = boldFm.height() + 4;
    const QString hint = action->statusTip();
    // A disabled item can be the current one but is not shown as selected.
    const bool highlighted = selected && action->isEnabled();

    // With a hint, the second band runs the gradient backwards, so both bands meet in the end
    // colour and no edge shows between them.
    auto bands = [&](const QColor &start, const QColor &end) {
        if (hint.isEmpty()) {
            GradientFill(*painter, rect, start, end, gkVertical);
        } else {
            GradientFill(*painter, QRect(rect.left(), rect.top(), rect.width(), captionBand), start, end,
                         gkVertical);
            GradientFill(
                *painter,
                QRect(rect.left(), rect.top() + captionBand, rect.width(), rect.height() - captionBand), end,
                start, gkVertical);
        }
    };
    bands(gradient_.NormalStart, gradient_.NormalEnd);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect), 5, 5);
    if (highlighted) {
        painter->save();
        // Intersecting keeps the clip already set on the painter. Outside the rounded corners the
        // normal background drawn before stays visible.
        painter->setClipPath(rounded, Qt::IntersectClip);
        bands(gradient_.SelectedStart, gradient_.SelectedEnd);
        painter->restore();
    }
    drawGutter();

    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), drawing_.Gutter);
    // The half-pixel inset puts the one-pixel line on pixel centres, inside the item's rectangle.
    const QRectF frame = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setBrush(Qt::NoBrush);
    if (action->isChecked()) {
        painter->setPen(drawing_.Checked);
        painter->drawRoundedRect(frame, 5, 5);
    }
    // Drawn after the checked frame along the same path, so selection wins on an item that is
    // both.
    if (highlighted) {
        painter->setPen(drawing_.Selected);
        painter->drawRoundedRect(frame, 5, 5);
    }

    const int textLeft = rect.left() + (images ? 30 : 4);
    // In an item spanning 0 to 199 the text ends before 195, or before 180 with a submenu, which
    // clears the arrow at 189 to 192.
    const int rightEdge = rect.right() - 4 - (action->menu() ? 15 : 0);
    const QColor captionColor = action->isEnabled() ? text_.Caption : text_.Disabled;
    painter->setFont(bold);
    painter->setPen(captionColor);
    painter->drawText(QRect(textLeft, rect.top() + 2, rightEdge - textLeft, boldFm.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      captionOf(action));

    painter->setFont(menu->font());
    const QString shortcut = shortcutOf(action);
    if (!shortcut.isEmpty() && !action->menu()) {
        painter->setPen(text_.ShortCut);
        // Shares the caption's rectangle from the opposite side; MeasureItem added both widths, so
        // they do not meet.
        painter->drawText(QRect(textLeft, rect.top() + 2, rightEdge - textLeft, boldFm.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);
    }
    if (!hint.isEmpty()) {
        painter->setPen(text_.Hint);
        painter->drawText(
            QRect(textLeft, rect.top() + captionBand, HintWrapWidth, rect.height() - captionBand),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
    }

    if (images && !action->icon().isNull()) {
        const QIcon::Mode mode = action->isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pm = action->icon().pixmap(QSize(16, 16), painter->device()->devicePixelRatioF(), mode);
        // The pixmap may be scaled for the screen or smaller than asked for, so it is centred by
        // its logical size in a 22-pixel column: 16 wide starts at 3, 12 wide at 5.
        const QSize ps = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(rect.left() + (22 - ps.width()) / 2, rect.top() + 2, pm);
    }

    if (action->menu()) {
        // The submenu arrow: a small right-pointing triangle.
        const int cx = rect.right() - 10, cy = rect.top() + captionBand / 2;
        // Four columns, 7, 5, 3 and 1 pixels high, centred on the caption band rather than the
        // whole item, so a hint below does not move the arrow.
        for (int i = 0; i < 4; ++i)
            painter->fillRect(QRect(cx + i, cy - 3 + i, 1, 7 - 2 * i), captionColor);
    }
    painter->restore();
}
