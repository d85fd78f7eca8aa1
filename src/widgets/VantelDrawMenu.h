#pragma once

// TVantelDrawMenu: paints the menus of its owner window: every item a bold
// caption over its hint, on gradient bands. Naming as in VantelButton.h.
//
// A menu item's hint is its QAction::statusTip(). Painting goes through a
// style set on each menu (QMenu offers no per-item owner drawing); the style
// calls MeasureItem and DrawItem.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QAction;
class QMenu;
class QPainter;
class QRect;
class QWidget;
class TVantelMenuStyle;

class TVantelDrawMenu : public QObject {
    Q_OBJECT
public:
    enum TDrawMenuKindFlag { dmMainMenu = 1, dmPopupMenu = 2 };
    Q_DECLARE_FLAGS(TDrawMenuKind, TDrawMenuKindFlag)

    struct TGradientColors {
        QColor NormalStart, NormalEnd, SelectedStart, SelectedEnd;
    };
    struct TTextColors {
        QColor Caption, ShortCut, Hint, Disabled;
    };
    struct TDrawingColors {
        QColor Gutter, SeparatorBack, Checked, Selected;
    };

    static constexpr int GutterWidth = 26;
    static constexpr int HintWrapWidth = 320; // hints longer than this wrap

    // The menus of `owner` (its QMenu children, and the menus of its menu
    // bars) of the chosen kinds are switched over when the owner is first
    // shown, or at Apply().
    explicit TVantelDrawMenu(QWidget *owner);
    ~TVantelDrawMenu() override;

    TDrawMenuKind DrawMenuKind() const { return kind_; }
    void setDrawMenuKind(TDrawMenuKind kind) { kind_ = kind; }
    TGradientColors GradientColors() const { return gradient_; }
    void setGradientColors(const TGradientColors &c) { gradient_ = c; }
    TTextColors TextColors() const { return text_; }
    void setTextColors(const TTextColors &c) { text_ = c; }
    TDrawingColors DrawingColors() const { return drawing_; }
    void setDrawingColors(const TDrawingColors &c) { drawing_ = c; }

    // What every window of the program sets: dark green bands, gutter and
    // separators, white captions, green hints and selection frame, popup
    // menus only.
    void setProgramLook();

    // Switches the owner's menus of the chosen kinds now.
    void Apply();
    // Owner drawing for `menu` and, recursively, its submenus (also those
    // added later).
    void AssignMenuEvents(QMenu *menu);

    QSize MeasureItem(const QMenu *menu, const QAction *action) const;
    void DrawItem(QPainter *painter, const QMenu *menu, const QAction *action, const QRect &rect,
                  bool selected) const;
    // Whether the menu has pictures, and so a gutter.
    static bool HasImages(const QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> owner_;
    TDrawMenuKind kind_ = TDrawMenuKind(dmMainMenu | dmPopupMenu);
    TGradientColors gradient_;
    TTextColors text_;
    TDrawingColors drawing_;
    TVantelMenuStyle *style_ = nullptr;
    QList<QPointer<QMenu>> menus_;
    bool applied_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVantelDrawMenu::TDrawMenuKind)
