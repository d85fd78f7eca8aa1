#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class TJoinJPK;
class TVantelButton;
class TVantelDrawMenu;
class TWorkProgress;

// The merge view's commands as the user meets them: the button bar (the
// buttons, all but "Sprawdź" and "Scal" opening a drop-down menu, and the
// progress line) and the group tree's pop-up menu repeating the commands.
// Every item runs the view's handler; while work runs the buttons are
// disabled (the progress line's busy state).
class TJoinJPKCommands : public QObject {
    Q_OBJECT
public:
    // Builds the bar and the menus as children of the view.
    explicit TJoinJPKCommands(TJoinJPK *view);

    // PanelPrzyciski, for the view's layout.
    QWidget *bar() const { return bar_; }
    TWorkProgress *progress() const { return progress_; }
    QMenu *popup() const { return popup_; }
    // The "Dodaj" menu (the groups' background picture opens it too).
    QMenu *dodajMenu() const { return dodajMenu_; }

    // The colours of the bar.
    void InitColor();

private:
    void buildButtons();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                     void (TJoinJPK::*slot)());

    TJoinJPK *view_;
    QWidget *bar_ = nullptr;
    QWidget *przyciski_ = nullptr;
    QList<TVantelButton *> buttons_;
    TWorkProgress *progress_ = nullptr;
    QMenu *popup_ = nullptr;
    QMenu *dodajMenu_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;
};
