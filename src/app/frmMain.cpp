/*
 * Runs the frameless main window: it lays out and draws its own title bar, tabs and status bar,
 * and docks the work views that a TViewFactory makes. The constructor builds the frame without any
 * view, and FormCreate makes views once the database state is known. Until then a start text may
 * fill the content area, and a tab click only records the choice in active_. Afterwards the click
 * handlers mark the tab, fetch the view and hide the others. Since there is no system border, an
 * event filter on the native window does the sizing by the edges.
 */
#include "app/frmMain.h"

#include "app/FrameHitTest.h"
#include "app/Misscellaneus.h"
#include "app/ShowHelp.h"
#include "app/SpawnDetached.h"
#include "app/TitleNote.h"
#include "app/WindowPlace.h"
#include "app/frmSplashTest.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/Pictures.h"
#include "uikit/StatePicture.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelDrawMenu.h"
#include "widgets/VantelPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The window made last, or the one whose FormCreate ran last.
TfrmMain *g_frmMain = nullptr;

constexpr int BorderWidth = 3;
constexpr int TitleHeight = 37;
constexpr int StatusHeight = 22;

QWidget *emptyHost(QWidget *parent, const char *name) {
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TfrmMain *TfrmMain::instance() {
    return g_frmMain;
}

// With lookLater the pictures stay undrawn until makeLook is called, so the window can be placed
// and shown before that work is done.
TfrmMain::TfrmMain(const TViewFactory &views, QWidget *parent, bool lookLater)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), views_(views), launcher_(SpawnDetached) {
    g_frmMain = this;
    TDialogs::setMainWindow(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Taliron"));
    setMinimumSize(1024, 700);
    // 1018 + 6 by 694 + 6 gives 1024 by 700, exactly the minimum size.
    resize(1018 + 2 * BorderWidth, 694 + 2 * BorderWidth);
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    setPalette(pal);
    setAutoFillBackground(true);

    buildTitleBar();

    content_ = new TVantelPanel(this);
    content_->setObjectName(QStringLiteral("pnlMainContent"));
    content_->setBevelOuter(TVantelPanel::bvNone);
    content_->setColor(Look::Light);
    auto *cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);

    buildStatusBar();
    buildHelpMenu();

    setViews(views_);

    // Centred first as the fallback; a saved place then overrides it.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Where the user left it last time.
    TWindowPlace::restore(this, placeFile());
    // A hidden widget gets its resize event only when it is shown, so the parts are placed by hand
    // here. All of them must exist by now.
    layoutFrame();
    if (!lookLater)
        makeLook();
}

// Empty when the settings folder is not known; TWindowPlace then neither restores nor saves
// anything.
QString TfrmMain::placeFile() {
    const TPathInit *paths = TPathInit::instance();
    return paths && !paths->sPathINI.isEmpty() ? paths->sPathINI + QStringLiteral("Okno.ini") : QString();
}

TfrmMain::~TfrmMain() {
    // Another window may have taken the slot since; it must not be cleared under that one.
    if (g_frmMain == this)
        g_frmMain = nullptr;
}

TPictureLabel *TfrmMain::makePicture(const QString &name, int x, int y, int w, int h) {
    auto *l = new TPictureLabel(this);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    return l;
}

// Creates the title bar's parts without pictures, which come from makeLook. The background is made
// first because later siblings lie above earlier ones; made last, it would cover the tabs and
// buttons and take their clicks.
void TfrmMain::buildTitleBar() {
    imgBelakPrzyciski_ =
        makePicture(QStringLiteral("imgBelakPrzyciski"), BorderWidth, BorderWidth, 1018, TitleHeight);
    // The picture is drawn 1018 pixels wide and stretched when the window is wider.
    imgBelakPrzyciski_->setScaledContents(true);
    imgBelkaGoraNapis_ = makePicture(QStringLiteral("imgBelkaGoraNapis"), 8, 8, 63, 25);
    // With no system title bar, a left press on the background or the caption has to start the
    // window move.
    for (TPictureLabel *bar : {imgBelakPrzyciski_, imgBelkaGoraNapis_}) {
        connect(bar, &TPictureLabel::mousePressed, this, [this](QMouseEvent *e) {
            if (e->button() == Qt::LeftButton)
                startWindowMove(this);
        });
    }

    auto makeTab = [this](const QString &name, int x, int w) {
        auto *tab = new TStatePicture(this);
        tab->setObjectName(name);
        tab->setGeometry(x, 3, w, 34);
        return tab;
    };
    // Each tab leaves one column for a separator: the first ends before x = 73 + 116 = 189, the
    // line stands at 190 and the next tab starts at 191.
    imgPomoc_ = makeTab(QStringLiteral("imgPomoc"), 73, 116);
    imgScal_ = makeTab(QStringLiteral("imgScal"), 191, 151);
    imgWysylka_ = makeTab(QStringLiteral("imgWysylka"), 344, 126);
    imgFirmy_ = makeTab(QStringLiteral("imgFirmy"), 472, 125);
    separators_[0] = makePicture(QStringLiteral("imgSeparator1"), 190, 3, 1, 34);
    separators_[1] = makePicture(QStringLiteral("ImageSeparator2"), 343, 3, 1, 34);
    separators_[2] = makePicture(QStringLiteral("ImageSeparator3"), 471, 3, 1, 34);
    connect(imgPomoc_, &TPictureLabel::clicked, this, &TfrmMain::imgPomocInActiveClick);
    connect(imgScal_, &TPictureLabel::clicked, this, &TfrmMain::imgScalInActiveClick);
    connect(imgWysylka_, &TPictureLabel::clicked, this, &TfrmMain::imgWysylkaInActiveClick);
    connect(imgFirmy_, &TPictureLabel::clicked, this, &TfrmMain::imgFirmyInActiveClick);

    auto makeButton = [this](const QString &name) {
        auto *b = new TStatePicture(this);
        b->setObjectName(name);
        b->setGeometry(0, 5, 16, 13);
        return b;
    };
    imgMinimize_ = makeButton(QStringLiteral("imgMinimize"));
    imgMaximize_ = makeButton(QStringLiteral("imgMaximize"));
    imgClose_ = makeButton(QStringLiteral("imgClose"));
    connect(imgMinimize_, &TPictureLabel::clicked, this, &QWidget::showMinimized);
    connect(imgMaximize_, &TPictureLabel::clicked, this, &TfrmMain::ustawWorkArea);
    // The question belongs to this button. closeEvent asks nothing, so close() called from
    // elsewhere, as after starting the compactor, ends without it.
    connect(imgClose_, &TPictureLabel::clicked, this, [this] {
        // A view with work that a close would cut short says what it is.
        const QString special = views_.closeQuestion ? views_.closeQuestion(frmWysylka_) : QString();
        if (GetDecision(special.isEmpty() ? Consts::MsgCloseProgram : special, this))
            close();
    });
    titleNote_ = new TTitleNote(this);
    // Has no effect until makeLook has run; the call after it lights the tab that active_ starts
    // with.
    resetWindowButtons();
    UstawMenu(active_);
}

// Draws the pictures once; later calls return at once. lookMade_ is set before the closing
// layoutFrame because that method and resetWindowButtons skip the status texts and the button
// pictures while it is false.
void TfrmMain::makeLook() {
    if (lookMade_)
        return;
    lookMade_ = true;
    imgBelakPrzyciski_->setPixmap(Pictures::titleBar(1018, TitleHeight));
    imgBelkaGoraNapis_->setPixmap(Pictures::caption());
    using Pictures::TabLook;
    auto drawTab = [](TStatePicture *tab, const QString &text, bool withCurrent) {
        const int w = tab->width(), h = tab->height();
        tab->setLookPixmap(TStatePicture::Idle, Pictures::tab(text, w, h, TabLook::Idle));
        tab->setLookPixmap(TStatePicture::Hovered, Pictures::tab(text, w, h, TabLook::Hovered));
        if (withCurrent)
            tab->setLookPixmap(TStatePicture::Current, Pictures::tab(text, w, h, TabLook::Current));
    };
    drawTab(imgPomoc_, QStringLiteral("Pomoc"), false);
    drawTab(imgScal_, QStringLiteral("Scalanie"), true);
    drawTab(imgWysylka_, QStringLiteral("Wysyłka"), true);
    drawTab(imgFirmy_, QStringLiteral("Firmy"), true);
    for (TPictureLabel *separator : separators_)
        separator->setPixmap(Pictures::separator(34));
    using Pictures::WindowButton;
    // The maximise button is left out because its picture depends on the window state;
    // resetWindowButtons chooses it.
    for (auto [button, kind] :
         {std::pair{imgMinimize_, WindowButton::Minimize}, {imgClose_, WindowButton::Close}}) {
        button->setLookPixmap(TStatePicture::Idle, Pictures::windowButton(kind, false));
        button->setLookPixmap(TStatePicture::Hovered, Pictures::windowButton(kind, true));
    }
    // The maximise button's look and the status texts.
    layoutFrame();
}

// Makes the bar and its three sunken panels; their places and texts are set by layoutFrame, so
// nothing is positioned here.
void TfrmMain::buildStatusBar() {
    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    QPalette sp = statusBar_->palette();
    sp.setColor(QPalette::Window, QColor(240, 240, 240));
    sp.setColor(QPalette::WindowText, Qt::black);
    statusBar_->setPalette(sp);
    statusBar_->setAutoFillBackground(true);
    const Qt::Alignment align[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i) {
        status_[i] = new QLabel(statusBar_);
        status_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status_[i]->setAlignment(align[i] | Qt::AlignVCenter);
        status_[i]->setFrameShape(QFrame::Panel);
        status_[i]->setFrameShadow(QFrame::Sunken);
    }
}

void TfrmMain::buildHelpMenu() {
    drawMenu_ = new TVantelDrawMenu(this);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
    mnuPomoc_ = new QMenu(this);
    mnuPomoc_->setObjectName(QStringLiteral("MnuPomoc"));
    mnuPomoc_->setToolTipsVisible(true);
    // Ties one menu entry to its name, its hint (tool tip and status tip) and the slot that runs
    // it.
    auto add = [this](const char *name, const QString &caption, const QString &hint,
                      void (TfrmMain::*slot)()) {
        QAction *a = mnuPomoc_->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
    };
    add("Pomoc1", QStringLiteral("Pomoc"), QStringLiteral("Uruchamia pomoc do programu"),
        &TfrmMain::Pomoc1Click);
    mnuPomoc_->addSeparator();
    add("Kompaktujbazdanych1", QStringLiteral("Kompaktuj bazę danych"),
        QStringLiteral("Kompaktuję Bazę Danych Taliron"), &TfrmMain::Kompaktujbazdanych1Click);
    mnuPomoc_->addSeparator();
    add("Oprogramie1", QStringLiteral("O programie"), QStringLiteral("Uruchamia okno startowe programu"),
        &TfrmMain::Oprogramie1Click);
    // The help tab stays lit while its menu is open; the popup takes the
    // mouse, so the tabs take their hover from the cursor once it closes.
    connect(mnuPomoc_, &QMenu::aboutToShow, this, [this] { imgPomoc_->setCurrent(true); });
    connect(mnuPomoc_, &QMenu::aboutToHide, this, [this] {
        imgPomoc_->setCurrent(false);
        QTimer::singleShot(0, this, &TfrmMain::syncHover);
    });
}

// Takes the factory and fills empty view slots with plain hosts, so view() can call the three
// creators unchecked. The other slots may stay empty and are tested before use. Views already made
// are kept, so real views must be plugged in before the first one is created.
void TfrmMain::setViews(const TViewFactory &views) {
    views_ = views;
    if (!views_.JoinJPK)
        views_.JoinJPK = [](QWidget *p) { return emptyHost(p, "JoinJpk"); };
    if (!views_.Wysylka)
        views_.Wysylka = [](QWidget *p) { return emptyHost(p, "frmWysylka"); };
    if (!views_.FirmyBrow)
        views_.FirmyBrow = [](QWidget *p) { return emptyHost(p, "frmFirmyBrow"); };
}

// Puts a text where the views will be and marks the window as starting, which makes tab clicks
// only record the choice. A later call changes the text of the same label. FormCreate ends this
// state.
void TfrmMain::showStartState(const QString &text) {
    starting_ = true;
    if (!startState_) {
        startState_ = new QLabel(content_);
        startState_->setObjectName(QStringLiteral("lblStartState"));
        startState_->setAlignment(Qt::AlignCenter);
        QPalette p = startState_->palette();
        p.setColor(QPalette::WindowText, Look::DarkGreen);
        startState_->setPalette(p);
        content_->layout()->addWidget(startState_);
        startState_->show();
    }
    startState_->setText(text);
}

// Searches the window's own children by object name; the tabs and buttons are found too, being
// picture labels themselves. Null when the name is unknown.
TPictureLabel *TfrmMain::picture(const QString &name) const {
    return findChild<TPictureLabel *>(name, Qt::FindDirectChildrenOnly);
}

// ---- creation and the views ---------------------------------------------

bool TfrmMain::FormCreate(bool isConnect, bool isDBOK) {
    g_frmMain = this;
    TDialogs::setMainWindow(this);
    // Made after the window: the tab the user chose meanwhile comes first.
    const bool afterStart = starting_;
    // Holds the tab last clicked during the start, which is the first view to be made below.
    const int wanted = active_;
    starting_ = false;
    // Deleting the label also takes it out of the content layout, leaving the whole area to the
    // views.
    delete startState_;
    // The connection is tested first, so a failed one gives its own message and not the upgrade
    // message as well. Either refusal returns before any view is made.
    if (!isConnect) {
        GetMessage(Consts::MsgNoConnection);
        return false;
    }
    if (!isDBOK) {
        GetMessage(Consts::MsgUpgradeFailed);
        return false;
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    setPalette(pal);
    resetWindowButtons();
    // With no start text shown before, all three views are made at once and the merge view is
    // shown.
    if (!afterStart) {
        imgScalInActiveClick();
        return true;
    }
    // The view of the tab first; the others are made hidden once it has
    // been painted, one per turn of the event loop, so the tab is usable at
    // once and a later click only shows its view.
    UstawMenu(wanted);
    showOnly(view(wanted));
    QTimer::singleShot(1, this, &TfrmMain::preloadViews);
    return true;
}

// Returns the view of a tab, making it on first use. It comes back hidden when new; showing it is
// left to showOnly. Any value other than the two cases gives the merge view.
QWidget *TfrmMain::view(int type) {
    switch (type) {
    case bvtWysylka:
        if (!frmWysylka_)
            frmWysylka_ = CreateContentForm(views_.Wysylka);
        return frmWysylka_;
    case bvtFirmy:
        if (!frmFirmyBrow_)
            frmFirmyBrow_ = CreateContentForm(views_.FirmyBrow);
        return frmFirmyBrow_;
    default:
        if (!joinJpk_) {
            // The frame knows the view only as a QWidget, so its signal is looked up by name at
            // run time. An empty host has no such signal and is left unconnected.
            joinJpk_ = CreateContentForm(views_.JoinJPK);
            // The merge view asks to go on to sending through its signal.
            if (joinJpk_ && joinJpk_->metaObject()->indexOfSignal("sendViewRequested()") >= 0)
                connect(joinJpk_, SIGNAL(sendViewRequested()), this, SLOT(requestSendView()));
        }
        return joinJpk_;
    }
}

// Makes the first missing view, then asks for another turn. If the sending tab was opened first,
// one turn makes the merge view, the next the companies view, and the third finds nothing missing
// and stops. A view made by a click in between is skipped.
void TfrmMain::preloadViews() {
    for (int type : {bvtScal, bvtWysylka, bvtFirmy}) {
        const QWidget *made = type == bvtScal      ? joinJpk_.data()
                              : type == bvtWysylka ? frmWysylka_.data()
                                                   : frmFirmyBrow_.data();
        if (!made) {
            view(type);
            QTimer::singleShot(1, this, &TfrmMain::preloadViews);
            return;
        }
    }
}

QWidget *TfrmMain::CreateContentForm(const TFormClass &AFormClass) {
    tmpForm_ = DockFormOnControl(AFormClass, content_);
    return tmpForm_;
}

// Turns whatever the creator returns into an embedded child of AParent: clearing the window flags
// keeps it from being a window of its own. The creator must return a widget, not null.
QWidget *TfrmMain::DockFormOnControl(const TFormClass &AFormClass, QWidget *AParent) {
    QWidget *form = AFormClass(AParent);
    form->setParent(AParent);
    form->setWindowFlags(Qt::Widget);
    if (AParent->layout())
        AParent->layout()->addWidget(form);
    form->hide(); // docking does not show the view
    // Remembers the view docked last, which need not be the one on show.
    contentTag_ = form;
    return form;
}

void TfrmMain::FreeContentForm() {
    if (contentTag_) {
        contentTag_->close();
        contentTag_ = nullptr;
    }
}

// The others are hidden before the wanted one is shown, so two views do not share the layout's
// space in between. Null hides them all.
void TfrmMain::showOnly(QWidget *view) {
    for (QWidget *w : {joinJpk_.data(), frmWysylka_.data(), frmFirmyBrow_.data()})
        if (w && w != view)
            w->hide();
    if (view)
        view->show();
}

void TfrmMain::imgScalInActiveClick() {
    // Done even while starting, because active_ then tells FormCreate which tab to open.
    UstawMenu(bvtScal);
    if (starting_)
        return; // the views come with the database
    // The first click (from the creation handler) makes all three views;
    // a view that exists is never made again.
    view(bvtScal);
    view(bvtWysylka);
    view(bvtFirmy);
    showOnly(joinJpk_);
}

void TfrmMain::imgWysylkaInActiveClick() {
    UstawMenu(bvtWysylka);
    if (starting_)
        return;
    // The preloading may not have reached this view yet; view() then makes it on the spot.
    showOnly(view(bvtWysylka));
}

void TfrmMain::imgFirmyInActiveClick() {
    UstawMenu(bvtFirmy);
    if (starting_)
        return;
    showOnly(view(bvtFirmy));
}

void TfrmMain::imgPomocInActiveClick() {
    // Just under the button.
    mnuPomoc_->popup(imgPomoc_->mapToGlobal(QPoint(0, imgPomoc_->height())));
}

// Records the tab and lights it, but does not change the view; the click handlers do that with
// showOnly. The help tab is not a view and is lit by its menu's own signals.
void TfrmMain::UstawMenu(int ActiveButtonViewType) {
    active_ = ActiveButtonViewType;
    imgScal_->setCurrent(active_ == bvtScal);
    imgWysylka_->setCurrent(active_ == bvtWysylka);
    imgFirmy_->setCurrent(active_ == bvtFirmy);
}

void TfrmMain::syncHover() {
    for (TStatePicture *p :
         {imgPomoc_, imgScal_, imgWysylka_, imgFirmy_, imgMinimize_, imgMaximize_, imgClose_})
        p->syncHover();
}

void TfrmMain::requestSendView() {
    // Queued, so the merge view has finished emitting its signal before it is hidden.
    QMetaObject::invokeMethod(this, &TfrmMain::sendViewRequested, Qt::QueuedConnection);
}

void TfrmMain::sendViewRequested() {
    imgWysylkaInActiveClick();
    // During the start the click handler returns without making the view, so there may be nothing
    // to select in.
    if (frmWysylka_ && views_.selectLastDocument)
        views_.selectLastDocument(frmWysylka_);
}

// An empty note restores the plain title. The layout runs again because the note's width follows
// its text.
void TfrmMain::setTitleNote(const QString &note) {
    setWindowTitle(note.isEmpty() ? QStringLiteral("Taliron") : QStringLiteral("Taliron – ") + note);
    titleNote_->setNote(note);
    layoutFrame();
}

// Files are dropped when the merge view does not exist yet, so a caller has to wait until it has
// been made. The tab is switched first, so the user sees the files arrive.
void TfrmMain::openFiles(const QStringList &files) {
    if (!views_.openFiles || !joinJpk_ || files.isEmpty())
        return;
    imgScalInActiveClick();
    views_.openFiles(joinJpk_, files);
}

void TfrmMain::bringToFront() {
    // Clears just the minimised bit, so a window that was maximised before comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- help menu -----------------------------------------------------------

void TfrmMain::Pomoc1Click() {
    TShowHelp help(this);
    const TPathInit *paths = TPathInit::instance();
    // shareFolder is joined without a separator, so it has to end with a slash as the fallback
    // beside the executable does.
    help.ViewHtmlFile(
        (paths ? paths->shareFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/')) +
        Consts::HelpFile);
}

void TfrmMain::Kompaktujbazdanych1Click() {
    if (!GetDecision(Consts::MsgCompact, this))
        return;
    // The compactor gets the program's path as one argument, with no shell
    // between, so spaces in the path are safe. When the program folder was
    // moved by --home, the compactor learns it through TALIRON_HOME.
    const QString exeDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    // A copy of the environment: the added variable reaches the compactor but does not change this
    // process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (const TPathInit *paths = TPathInit::instance(); paths && !paths->home().isEmpty())
        env.insert(QStringLiteral("TALIRON_HOME"), paths->home());
    launcher_(exeDir + Consts::CompactorProgram, {QCoreApplication::applicationFilePath()}, env);
    close();
}

void TfrmMain::Oprogramie1Click() {
    TfrmSplashTest about(nullptr);
    about.imgZamknij()->show();
    TDialogs::current().exec(&about);
}

// ---- frame ---------------------------------------------------------------

bool TfrmMain::isMaximizedState() const {
    return windowState() & Qt::WindowMaximized;
}

void TfrmMain::ustawWorkArea() {
    // A minimised or full-screen window also goes back to normal here. The button's picture
    // follows through changeEvent.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        showNormal();
    else
        showMaximized(); // the window manager keeps the task bar visible (work area)
}

// Gives the maximise button its restore or maximise picture and lets the three buttons check their
// hover again. It runs on layout and on state changes, so the picture also follows changes made by
// the window manager.
void TfrmMain::resetWindowButtons() {
    if (!lookMade_)
        return;
    using Pictures::WindowButton;
    const WindowButton kind = isMaximizedState() ? WindowButton::Restore : WindowButton::Maximize;
    imgMaximize_->setLookPixmap(TStatePicture::Idle, Pictures::windowButton(kind, false));
    imgMaximize_->setLookPixmap(TStatePicture::Hovered, Pictures::windowButton(kind, true));
    for (TStatePicture *p : {imgMinimize_, imgMaximize_, imgClose_})
        p->syncHover();
}

// Places every part from the current window size, so it can be run at any time once the parts
// exist. At 1024 by 700 the content starts at y = 3 + 37 = 40 and is 700 - 6 - 37 - 22 = 635 high,
// ending at 675, where the status bar begins.
void TfrmMain::layoutFrame() {
    const int W = width(), H = height();
    imgBelakPrzyciski_->setGeometry(BorderWidth, BorderWidth, W - 2 * BorderWidth, TitleHeight);
    imgBelkaGoraNapis_->move(imgBelakPrzyciski_->x() + 5, imgBelkaGoraNapis_->y());

    // The texts wait for makeLook together with the pictures, so an early layout stays cheap.
    if (lookMade_) {
        status_[2]->setText(QStringLiteral(" Aplikacja ") + TMisscellaneus::GetPlatform() + QLatin1Char(' ') +
                            QString::number(TMisscellaneus::PlatformFromPointer()) + QStringLiteral("bit "));
        status_[0]->setText(QStringLiteral("  ") + Consts::AppTitle + QStringLiteral(" v.") +
                            BuildVersionText(QString(), QStringLiteral("%d.%d.%d.%d")));
    }

    // The buttons are placed from the right edge inwards. With W = 1024 and 16-pixel buttons they
    // land at 998, 972 and 946, which leaves the note the room from 608 to 934.
    const int closeLeft = W - imgClose_->width() - 10;
    imgClose_->move(closeLeft, 5);
    const int maxLeft = closeLeft - imgMaximize_->width() - 10;
    imgMaximize_->move(maxLeft, 5);
    imgMinimize_->move(maxLeft - imgMaximize_->width() - 10, 5);
    titleNote_->place(imgFirmy_->geometry().right() + 12, imgMinimize_->x() - 12, 9, 22);
    resetWindowButtons();

    const int top = BorderWidth + TitleHeight;
    statusBar_->setGeometry(BorderWidth, H - BorderWidth - StatusHeight, W - 2 * BorderWidth, StatusHeight);
    content_->setGeometry(BorderWidth, top, W - 2 * BorderWidth,
                          H - 2 * BorderWidth - TitleHeight - StatusHeight);
    const int bw = statusBar_->width();
    status_[0]->setGeometry(0, 0, 150, StatusHeight);
    // 250 is the left panel's 150 plus the right panel's least width of 100. The right panel is
    // tied to the bar's right edge and, made last, lies above the middle one where they meet.
    status_[1]->setGeometry(150, 0, qMax(0, W - 250), StatusHeight);
    // 100 pixels, or what the text needs in the font at hand.
    const int w2 =
        lookMade_ ? qMax(100, status_[2]->fontMetrics().horizontalAdvance(status_[2]->text()) + 8) : 100;
    status_[2]->setGeometry(bw - w2, 0, w2, StatusHeight);
}

void TfrmMain::resizeEvent(QResizeEvent *) {
    layoutFrame();
}

void TfrmMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The native window may not exist before the first show, so the filter is installed here; the
    // flag keeps later shows from installing it again.
    if (!filterInstalled_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        filterInstalled_ = true;
    }
    layoutFrame();
}

void TfrmMain::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange) {
        // A minimised window, or one behind a dialog, got no leave events:
        // once the state has settled, the pictures follow the real cursor.
        resetWindowButtons();
        QTimer::singleShot(0, this, &TfrmMain::syncHover);
    }
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Closing the views lets each run its own close handling. Their answers are not consulted: the
    // place is saved and the window's close is accepted.
    for (QWidget *view : {joinJpk_.data(), frmWysylka_.data(), frmFirmyBrow_.data()})
        if (view)
            view->close();
    TWindowPlace::save(this, placeFile());
    event->accept();
}

// Sets the sizing cursor on the native window, over whatever widget lies there. Switching it off
// acts only if it was on, and then puts back the cursor of the widget under the pointer, or the
// frame's own.
void TfrmMain::setFrameCursor(Qt::CursorShape shape, bool on) {
    QWindow *w = windowHandle();
    if (!w)
        return;
    if (on) {
        w->setCursor(shape);
        frameCursor_ = true;
    } else if (frameCursor_) {
        frameCursor_ = false;
        const QPoint pos = mapFromGlobal(QCursor::pos());
        QWidget *under = childAt(pos);
        w->setCursor(under ? under->cursor() : cursor());
    }
}

// Sizing by the edges: the window's mouse events pass here before any child
// sees them, so the border works over the title bar and the views alike.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    // Returning true keeps an event from the widgets; false lets it through.
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        // A maximised or full-screen window has no sizing border, so its edge pixels belong to the
        // widgets.
        const THitArea area = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                                  ? THitArea::Default
                                  : FrameHitTest(p.x(), p.y(), width(), height());
        if (event->type() == QEvent::MouseMove) {
            // A move with a button held is part of a drag that a widget already has, so it passes
            // even across the border.
            if (me->buttons() != Qt::NoButton)
                return false;
            setFrameCursor(cursorOf(area), area != THitArea::Default);
            // The sizing border belongs to the frame, as a system border
            // would: the widgets under it see no hover there.
            return area != THitArea::Default;
        }
        if (area != THitArea::Default && me->button() == Qt::LeftButton) {
            // The window manager takes over the sizing from here. The press is consumed, so a tab
            // or view under the border does not get a click as well.
            windowHandle()->startSystemResize(edgesOf(area));
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        // The shape is ignored when switching off.
        setFrameCursor(Qt::ArrowCursor, false);
        return false;
    default:
        return false;
    }
}
