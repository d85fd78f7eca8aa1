#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QCheckBox;
class QMenu;
class QWidget;
class TfrmWysylka;
class TVantelButton;
class TVantelDrawMenu;
class TWorkProgress;

// The send view's commands as the user meets them: the button bar (the
// buttons, all but "Wyślij zaznaczone" and "Eksportuj" opening a drop-down
// menu, "Podpis" with the other ways to sign, the test check box and the
// progress line) and the list's pop-up
// menu repeating the commands. Every item runs the view's handler; the
// commands that would change documents or start other work are refused
// while work runs (the progress line's busy state).
class TWysylkaCommands : public QObject {
    Q_OBJECT
public:
    // Builds the bar and the menus as children of the view.
    explicit TWysylkaCommands(TfrmWysylka *view);

    // PanelPrzyciski, for the view's layout.
    QWidget *bar() const { return bar_; }
    TVantelButton *button(const QString &name) const;
    QCheckBox *testowa() const { return testowa_; }
    TWorkProgress *progress() const { return progress_; }
    QMenu *popup() const { return popup_; }

    // The colours of the bar and the buttons.
    void InitColor();
    // The export (the button and the list's item), wired and shown at the
    // view's first show.
    void showExport();

private:
    void buildButtons();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                     void (TfrmWysylka::*slot)());

    TfrmWysylka *view_;
    QWidget *bar_ = nullptr;
    QWidget *przyciski_ = nullptr;
    QList<TVantelButton *> buttons_;
    QCheckBox *testowa_ = nullptr;
    TWorkProgress *progress_ = nullptr;
    QMenu *popup_ = nullptr;
    QAction *eksportItem_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;
};
