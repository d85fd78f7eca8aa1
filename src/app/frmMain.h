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
    explicit TfrmMain(const TViewFactory &views = {}, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The program-wide main window, or null.
    static TfrmMain *instance();

    // The creation handler: with no connection or an unfinished upgrade it
    // shows the matching message and returns false (the program must end,
    // no view is created); otherwise it creates the views and shows the
    // merge view.
    bool FormCreate(bool isConnect, bool isDBOK);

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
    TPictureLabel *makePicture(const QString &name, const QPixmap &pm, int x, int y);
    void buildTitleBar();
    void buildStatusBar();
    void buildHelpMenu();
    void layoutFrame();
    void resetWindowButtons();
    void syncHover();
    void showOnly(QWidget *view);
    bool isMaximizedState() const;
    // The file the window's place is kept in (none without the folders).
    static QString placeFile();
    void setFrameCursor(Qt::CursorShape shape, bool on);

    TViewFactory views_;
    TLauncher launcher_;

    QPointer<QWidget> tmpForm_;
    int active_ = bvtScal;
    QPointer<QWidget> joinJpk_;
    QPointer<QWidget> frmWysylka_;
    QPointer<QWidget> frmFirmyBrow_;
    QPointer<QWidget> contentTag_;

    TPictureLabel *imgBelakPrzyciski_ = nullptr;
    TPictureLabel *imgBelkaGoraNapis_ = nullptr;
    // One picture per tab and per window button, its look by its state.
    TStatePicture *imgPomoc_ = nullptr, *imgScal_ = nullptr, *imgWysylka_ = nullptr, *imgFirmy_ = nullptr;
    TStatePicture *imgMinimize_ = nullptr, *imgMaximize_ = nullptr, *imgClose_ = nullptr;
    TTitleNote *titleNote_ = nullptr;
    TVantelPanel *content_ = nullptr;
    QWidget *statusBar_ = nullptr;
    QLabel *status_[3] = {nullptr, nullptr, nullptr};
    QMenu *mnuPomoc_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;
    bool frameCursor_ = false;
    bool filterInstalled_ = false;
};

// The program-wide main window, as the rest of the program names it.
inline TfrmMain *frmMain() {
    return TfrmMain::instance();
}
