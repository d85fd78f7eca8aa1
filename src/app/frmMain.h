#pragma once

#include "app/ViewFactory.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class TPictureLabel;
class TStatePicture;
class TTitleNote;
class TVantelDrawMenu;
class TVantelPanel;

// The three work views, in the order of their tabs.
enum TButtonViewType { bvtScal = 0, bvtWysylka = 1, bvtFirmy = 2 };

// The main window: a borderless frame with its own title bar (caption,
// four tabs, minimise / maximise / close), the content panel that hosts the
// three work views and the status bar. The views are created once and then
// only hidden and shown.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // lookLater: the pictures and status texts wait for makeLook(), so the
    // program can show the window first and draw them while the window
    // manager maps it (they are there by the first paint all the same).
    explicit TfrmMain(const TViewFactory &views = {}, QWidget *parent = nullptr, bool lookLater = false);
    ~TfrmMain() override;

    // The program-wide main window, or null.
    static TfrmMain *instance();

    // Draws the title bar's pictures and the status texts (once).
    void makeLook();

    // The creation handler: with no connection or an unfinished upgrade it
    // shows the matching message and returns false (the program must end,
    // no view is created); otherwise it creates the views and shows the
    // merge view.
    bool FormCreate(bool isConnect, bool isDBOK);

    // The views the creation handler makes, when they come after the window
    // (the program loads them once the window shows).
    void setViews(const TViewFactory &views);
    // While the program opens the database the window shows text in the
    // content panel; a tab clicked meanwhile is lit and its view shown once
    // the creation handler has made the views.
    void showStartState(const QString &text);
    bool isStarting() const { return starting_; }

    using TFormClass = std::function<QWidget *(QWidget *parent)>;
    QWidget *CreateContentForm(const TFormClass &AFormClass);
    QWidget *DockFormOnControl(const TFormClass &AFormClass, QWidget *AParent);
    void FreeContentForm();
    // Draws the tabs for the current view; any other value leaves all idle.
    void UstawMenu(int ActiveButtonViewType);
    // Toggles between the normal and the maximised window.
    void ustawWorkArea();

    // Starts a program detached (the compaction hand-off); replaceable so
    // tests can see what would be started.
    using TLauncher = std::function<bool(const QString &program, const QStringList &arguments,
                                         const QProcessEnvironment &env)>;
    void setLauncher(TLauncher launcher) { launcher_ = std::move(launcher); }

    QWidget *JoinJpk() const { return joinJpk_; }
    QWidget *frmWysylka() const { return frmWysylka_; }
    QWidget *frmFirmyBrow() const { return frmFirmyBrow_; }
    QWidget *tmpForm() const { return tmpForm_; }
    TVantelPanel *pnlMainContent() const { return content_; }
    QWidget *contentTag() const { return contentTag_; }
    int FActiveButtonViewType() const { return active_; }
    QMenu *MnuPomoc() const { return mnuPomoc_; }
    QLabel *statusPanel(int index) const { return status_[index]; }
    // A picture of the title bar by its name (imgScal, imgClose, ...).
    TPictureLabel *picture(const QString &name) const;

public slots:
    // The merge view's request to go on to sending: queued, so the caller's
    // handler finishes first; then the send tab is clicked and the send view
    // selects its last document.
    void requestSendView();
    // A later start of the program asks this copy to come to the front.
    void bringToFront();
    // Puts files into the merge view and shows it (the desktop's "open with",
    // a later start's files).
    void openFiles(const QStringList &files);
    // Where sending goes when not to the Ministry's production gateway
    // (TGatewayNote of the send view); empty: nothing to say.
    void setTitleNote(const QString &note);

    void imgScalInActiveClick();
    void imgWysylkaInActiveClick();
    void imgFirmyInActiveClick();
    void imgPomocInActiveClick();
    void Pomoc1Click();
    void Kompaktujbazdanych1Click();
    void Oprogramie1Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void sendViewRequested();

private:
    TPictureLabel *makePicture(const QString &name, int x, int y, int w, int h);
    void buildTitleBar();
    void buildStatusBar();
    void buildHelpMenu();
    void layoutFrame();
    void resetWindowButtons();
    void syncHover();
    void showOnly(QWidget *view);
    // The view of a tab, made when it is missing.
    QWidget *view(int type);
    void preloadViews();
    bool isMaximizedState() const;
    // The file the window's place is kept in (none without the folders).
    static QString placeFile();
    void setFrameCursor(Qt::CursorShape shape, bool on);

    TViewFactory views_;
    TLauncher launcher_;
    bool starting_ = false;
    QPointer<QLabel> startState_;

    QPointer<QWidget> tmpForm_;
    int active_ = bvtScal;
    QPointer<QWidget> joinJpk_;
    QPointer<QWidget> frmWysylka_;
    QPointer<QWidget> frmFirmyBrow_;
    QPointer<QWidget> contentTag_;

    TPictureLabel *imgBelakPrzyciski_ = nullptr;
    TPictureLabel *imgBelkaGoraNapis_ = nullptr;
    TPictureLabel *separators_[3] = {nullptr, nullptr, nullptr};
    // One picture per tab and per window button, its look by its state.
    TStatePicture *imgPomoc_ = nullptr, *imgScal_ = nullptr, *imgWysylka_ = nullptr, *imgFirmy_ = nullptr;
    TStatePicture *imgMinimize_ = nullptr, *imgMaximize_ = nullptr, *imgClose_ = nullptr;
    TTitleNote *titleNote_ = nullptr;
    TVantelPanel *content_ = nullptr;
    QWidget *statusBar_ = nullptr;
    QLabel *status_[3] = {nullptr, nullptr, nullptr};
    QMenu *mnuPomoc_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;
    bool lookMade_ = false;
    bool frameCursor_ = false;
    bool filterInstalled_ = false;
};

// The program-wide main window, as the rest of the program names it.
inline TfrmMain *frmMain() {
    return TfrmMain::instance();
}
