/*
 * Runs the merge view: builds its panels, buttons and menus, and turns clicks, selections and
 * drops into checks, previews and merges of the files in TGroupTreeModel. A selection change leads
 * to CheckNode, which validates a file or a group, writes the log and, for a correct single file,
 * shows the preview. Long work runs under a Busy object, whose busy_ flag makes other actions
 * refuse or wait; a close or a check asked for meanwhile follows when it ends. Code that removes
 * rows sets suppressCheck_ meanwhile, so that the selection signals start no check of their own.
 */
#include "merge/JoinJPK.h"

#include "documents/AddDoc.h"
#include "documents/HTMLViewerIECh.h"
#include "documents/XmlTransormer.h"
#include "jpkxml/XmlValidator.h"
#include "jpkxml/XmlValidatorHeaders.h"
#include "merge/FileBrowser.h"
#include "merge/GroupBytes.h"
#include "merge/GroupTreeModel.h"
#include "merge/GroupTreeView.h"
#include "merge/JpkExtract.h"
#include "merge/MergeJob.h"
#include "merge/MergePictures.h"
#include "merge/NameCityParam.h"
#include "merge/ShowDocList.h"
#include "merge/TreeViewToXML.h"
#include "merge/WorkProgress.h"
#include "merge/XMLToTreeView.h"
#include "shell/Consts.h"
#include "shell/Dialogs.h"
#include "shell/Look.h"
#include "shell/PathInit.h"
#include "shell/PictureLabel.h"
#include "shell/RitchEditMessages.h"
#include "shell/ShellButton.h"
#include "shell/frmMain.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDrawMenu.h"
#include "widgets/VantelPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <malloc.h>
#include <optional>

namespace {
const QString MsgWorking = QStringLiteral("Operacja w toku......Proszę czekać");
const QString QuestionRemove = QStringLiteral("Usunąć zaznaczony element ?") + Consts::CRLF + Consts::CRLF +
                               QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                               Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");
const QString QuestionRemoveAll = QStringLiteral("Usunąć wszystkie elementy ?") + Consts::CRLF +
                                  Consts::CRLF +
                                  QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                                  Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");

// Base is set beside Window because item views and text widgets paint their background from it,
// and without autoFillBackground a plain widget would show its parent's colour.
void fill(QWidget *w, const QColor &c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// Hands memory freed by a large file back to the system.
void trimWorkingSet() {
    malloc_trim(0);
}

// A question asked in the middle of work is answered with the normal cursor.
struct NormalCursor {
    // Override cursors stack: this arrow goes on top of the wait cursor of Busy, and the
    // destructor takes off just that one, so the busy cursor is back after the answer.
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
};

bool askDecision(const QString &text, QWidget *owner) {
    NormalCursor normal;
    return GetDecision(text, owner);
}

bool choose(QWidget *owner, const QString &question, const QStringList &values, QString *choice) {
    NormalCursor normal;
    return TNameCityParam::Choose(owner, question, values, choice);
}

QStringList localPaths(const QMimeData *mime) {
    QStringList paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}
} // namespace

// While work runs: the busy cursor, the buttons and the preview choice
// disabled, the progress line shown. A close of the program asked for
// meanwhile happens when the work is over; so does the check of a
// selection changed meanwhile.
class TJoinJPK::Busy {
public:
    // The flag is raised first, so that an event arriving during the set-up already finds the view
    // busy. Busy objects must not be nested: the inner one's end would clear busy_ and enable the
    // buttons while the outer work still runs.
    explicit Busy(TJoinJPK *view, const QString &text) : view_(view) {
        view_->busy_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (TVantelButton *b : view_->buttons_)
            b->setEnabled(false);
        view_->wybor_->setEnabled(false);
        view_->progress_->begin(text);
    }
    // Undoes the constructor's steps in reverse order. A close request goes before a waiting
    // check, as checking files for a closing window would be wasted work.
    ~Busy() {
        view_->progress_->end();
        view_->wybor_->setEnabled(true);
        for (TVantelButton *b : view_->buttons_)
            b->setEnabled(true);
        QApplication::restoreOverrideCursor();
        view_->busy_ = false;
        // The follow-up runs from the event loop, not here, so that the function holding this Busy
        // can finish first. The view may be destroyed before the timer fires, which is why the
        // lambda tests a QPointer.
        QPointer<TJoinJPK> view(view_);
        if (view_->closeRequested_) {
            view_->closeRequested_ = false;
            QTimer::singleShot(0, view_->window(), [view] {
                if (view)
                    view->window()->close();
            });
        } else if (view_->pendingCheck_) {
            view_->pendingCheck_ = false;
            QTimer::singleShot(0, view_, [view] {
                if (view)
                    view->CheckNode();
            });
        }
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    TJoinJPK *view_;
};

TJoinJPK::TJoinJPK(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("JoinJPK"));
    setWindowTitle(QStringLiteral("Taliron"));
    resize(1000, 640);
    if (const TPathInit *p = PathInit()) {
        sPathXSD = p->sPathXSD;
        sPathXSL = p->sPathXSL;
        sPathJPK = p->sPathJPK;
        sPathINI = p->sPathINI;
        sPathTMP = p->sPathTMP;
        sPathEXE = p->sPathEXE;
    }
    // JoinXML hands this function to job.store. storeWarning_ carries the text out of the local
    // add, and JoinXML writes it to the log after a successful store.
    storeDoc_ = [this](const QString &file, std::function<void(qint64, qint64)> progress) {
        TAddDoc add;
        add.setDeleteAfterStore(true); // the merged work file is ours
        add.setConfirmDuplicate([this](int existing) {
            return askDecision(QStringLiteral("Dokument o tej samej treści jest już zapisany w bazie danych "
                                              "(nr %1).\r\nCzy zapisać go ponownie?")
                                   .arg(existing),
                               this);
        });
        const int id = add.AddDocsToDB(file, std::move(progress));
        storeWarning_ = add.warning();
        return id;
    };

    model_ = new TGroupTreeModel(this);
    model_->setImages(MergePictures::treeImages());
    // The order matters: buildButtons adds its bar to the layout buildPanels made, buildMenus
    // looks the buttons up by name, and InitColor colours widgets made by the first two.
    buildPanels();
    buildButtons();
    buildMenus();
    InitColor();
    MoveSplitter(splitter1_, 230);
    MoveSplitter(splitter2_, 430);
    MoveSplitter(splitter3_, 70);
    // Loading comes before saveOnChange is switched on, so the rows read from the file do not
    // count as changes and are not written straight back.
    loadGroups();
    // Every change of the groups is on disk at once, not only at exit.
    if (!sPathINI.isEmpty())
        model_->saveOnChange(sPathINI + Consts::GrupyXml);
    recordShares();
}

TJoinJPK::~TJoinJPK() = default;

// ---- building -------------------------------------------------------------

void TJoinJPK::buildPanels() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The view is embedded in the main window: its own title bar stays hidden.
    panelBelkaGorna_ = new TVantelPanel(this);
    panelBelkaGorna_->setObjectName(QStringLiteral("PanelBelkaGorna"));
    panelBelkaGorna_->setBevelOuter(TVantelPanel::bvNone);
    panelBelkaGorna_->setFixedHeight(26);
    panelBelkaGorna_->setCaption(QStringLiteral("Taliron"));
    panelBelkaGorna_->setFontColor(Qt::white);
    panelBelkaGorna_->setCanMove(true);
    panelBelkaGorna_->setMovesWindow(true);
    panelBelkaGorna_->hide();
    layout->addWidget(panelBelkaGorna_);

    splitter2_ = new QSplitter(Qt::Horizontal, this);
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    splitter2_->setChildrenCollapsible(false);
    layout->addWidget(splitter2_, 1);

    splitter1_ = new QSplitter(Qt::Vertical, splitter2_);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setChildrenCollapsible(false);

    // The groups come first among the children, so that the viewer, which
    // hands the focus back to its owner's first tree, finds the group tree.
    grupy_ = new TDropArea(nullptr);
    grupy_->setObjectName(QStringLiteral("Grupy"));
    // Picture and tree share one place: the picture shows while there are no groups, showTree
    // brings the tree forward and treeBecameEmptyCheck the picture again.
    grupyStack_ = new QStackedLayout(grupy_);
    image2_ = new TPictureLabel(grupy_);
    image2_->setObjectName(QStringLiteral("Image2"));
    image2_->setAlignment(Qt::AlignCenter);
    image2_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the picture follows the panel
    image2_->setCursor(Qt::PointingHandCursor);
    tree_ = new TGroupTreeView(grupy_);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setModel(model_);
    grupyStack_->addWidget(image2_);
    grupyStack_->addWidget(tree_);
    grupyStack_->setCurrentWidget(image2_);
    grupy_->installEventFilter(this);

    komunikaty_ = new QWidget(nullptr);
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
    // A grid, because the file browser is later put into the same cell 0, 0 and lies over the log
    // while it is open.
    auto *kl = new QGridLayout(komunikaty_);
    kl->setContentsMargins(0, 0, 0, 0);
    RM = new TRitchEditMessages(komunikaty_);
    RM->setObjectName(QStringLiteral("RM"));
    kl->addWidget(RM, 0, 0);

    splitter1_->addWidget(komunikaty_);
    splitter1_->addWidget(grupy_);
    splitter1_->setStretchFactor(0, 0);
    splitter1_->setStretchFactor(1, 1);

    panelPrawy_ = new QWidget(splitter2_);
    panelPrawy_->setObjectName(QStringLiteral("PanelPrawy"));
    auto *pl = new QVBoxLayout(panelPrawy_);
    pl->setContentsMargins(0, 0, 0, 0);
    splitter3_ = new QSplitter(Qt::Vertical, panelPrawy_);
    splitter3_->setObjectName(QStringLiteral("Splitter3"));
    splitter3_->setChildrenCollapsible(false);
    pl->addWidget(splitter3_);

    panelParser_ = new QWidget(splitter3_);
    panelParser_->setObjectName(QStringLiteral("PanelParser"));
    parserStack_ = new QStackedLayout(panelParser_);
    imageParser_ = new QLabel(panelParser_);
    imageParser_->setObjectName(QStringLiteral("ImageParser"));
    imageParser_->setAlignment(Qt::AlignCenter);
    imageParser_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the picture follows the panel
    parserStack_->addWidget(imageParser_);
    nodes_ = new QWidget(panelParser_);
    nodes_->setObjectName(QStringLiteral("Nodes"));
    auto *nl = new QVBoxLayout(nodes_);
    nl->setContentsMargins(4, 4, 4, 4);
    nl->setSpacing(4);
    nazwaPliku_ = new QLabel(nodes_);
    nazwaPliku_->setObjectName(QStringLiteral("NazwaPliku"));
    nazwaPliku_->setTextFormat(Qt::PlainText);
    nazwaPliku_->setWordWrap(true);
    QFont nf(QStringLiteral("Tahoma"));
    nf.setPixelSize(11);
    nf.setBold(true);
    nazwaPliku_->setFont(nf);
    nl->addWidget(nazwaPliku_);
    wybor_ = new QWidget(nodes_);
    wybor_->setObjectName(QStringLiteral("wybor"));
    auto *wl = new QHBoxLayout(wybor_);
    wl->setContentsMargins(0, 0, 0, 0);
    naglowek_ = new QRadioButton(QStringLiteral("Nagłówek"), wybor_);
    naglowek_->setObjectName(QStringLiteral("naglowek"));
    naglowek_->setChecked(true);
    sumy_ = new QRadioButton(QStringLiteral("Sumy"), wybor_);
    sumy_->setObjectName(QStringLiteral("Sumy"));
    vat7_ = new QRadioButton(QStringLiteral("VAT-7"), wybor_);
    vat7_->setObjectName(QStringLiteral("vat7"));
    for (QRadioButton *r : {naglowek_, sumy_, vat7_}) {
        wl->addWidget(r);
        // clicked, unlike toggled, is not raised for the button that loses its mark, so one choice
        // makes one preview.
        connect(r, &QRadioButton::clicked, this, &TJoinJPK::previewFirstSelectedFile);
    }
    wl->addStretch(1);
    nl->addWidget(wybor_);
    web_ = new QWidget(nodes_);
    web_->setObjectName(QStringLiteral("web"));
    auto *webl = new QVBoxLayout(web_);
    webl->setContentsMargins(0, 0, 0, 0);
    viewer_ = new THTMLViewerIECh(this, web_);
    webl->addWidget(viewer_);
    nl->addWidget(web_, 1);
    parserStack_->addWidget(nodes_);
    parserStack_->setCurrentWidget(imageParser_);
    panelParser_->installEventFilter(this);

    panelKosz_ = new TDropArea(splitter3_);
    panelKosz_->setObjectName(QStringLiteral("PanelKosz"));
    auto *kosz = new QVBoxLayout(panelKosz_);
    kosz->setContentsMargins(0, 0, 0, 0);
    imageKosz_ = new QLabel(panelKosz_);
    imageKosz_->setObjectName(QStringLiteral("ImageKosz"));
    imageKosz_->setAlignment(Qt::AlignCenter);
    imageKosz_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the picture follows the panel
    imageKosz_->setToolTip(QStringLiteral("Kosz"));
    kosz->addWidget(imageKosz_);
    panelKosz_->installEventFilter(this);
    splitter3_->addWidget(panelParser_);
    splitter3_->addWidget(panelKosz_);
    splitter3_->setStretchFactor(0, 1);
    splitter3_->setStretchFactor(1, 0);

    splitter2_->addWidget(splitter1_);
    splitter2_->addWidget(panelPrawy_);
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);

    // A drag by the user is remembered twice: in pixels, for the time when the file browser
    // closes, and as a share of the view's height, for later resizing. A log 320 px high in a view
    // of 640 gives 0.5. Moves made by MoveSplitter are left out through applyingSizes_.
    connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
        if (applyingSizes_ || height() <= 0)
            return;
        splitter1Position_ = komunikaty_->height();
        s1Procent_ = double(splitter1Position_) / height();
    });
    connect(splitter2_, &QSplitter::splitterMoved, this, [this] {
        if (applyingSizes_ || width() <= 0)
            return;
        splitter2Position_ = panelPrawy_->width();
        s2Procent_ = double(splitter2Position_) / width();
    });
    // The bin needs no pixel value, because opening the file browser moves just the other two
    // splitters.
    connect(splitter3_, &QSplitter::splitterMoved, this, [this] {
        if (!applyingSizes_ && height() > 0)
            s3Procent_ = double(panelKosz_->height()) / height();
    });

    // Tree: selection, drops, menu.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // suppressCheck_ silences this while code changes the selection or removes rows itself;
        // otherwise a check would start in the middle of that change.
        if (!suppressCheck_)
            CheckNode();
    });
    tree_->acceptsDrop = [this](const QMimeData *m) { return acceptsDrop(m); };
    tree_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    grupy_->acceptsDrop = tree_->acceptsDrop;
    grupy_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    // The bin takes rows of the tree, which it removes, and a drag from the log, which clears it;
    // files from the desktop are refused here.
    panelKosz_->acceptsDrop = [this](const QMimeData *m) {
        return !busy_ && m &&
               (m->hasFormat(TGroupTreeModel::NodeMimeType) ||
                m->hasFormat(TRitchEditMessages::DragMimeType));
    };
    panelKosz_->onDrop = [this](const TGroupDrop &d) { dropOnBin(d); };
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (popup_)
            popup_->popup(tree_->viewport()->mapToGlobal(pos));
    });
}

void TJoinJPK::buildButtons() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelPrzyciski"));
    bar->setFixedHeight(40);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(1, 1, 1, 1);
    przyciski_ = new QWidget(bar);
    przyciski_->setObjectName(QStringLiteral("Przyciski"));
    bl->addWidget(przyciski_);
    auto *pl = new QHBoxLayout(przyciski_);
    pl->setContentsMargins(8, 5, 8, 5);
    pl->setSpacing(6);
    // The object names are the keys by which button() finds a button, both for the menus and for
    // the click handlers. A name changed here must be changed there too, because dropDown needs
    // the button to exist.
    const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("VantelButton1"), QStringLiteral("Dodaj")},
        {QStringLiteral("VantelButton8"), QStringLiteral("Drukuj")},
        {QStringLiteral("VantelButton3"), QStringLiteral("Usuń")},
        {QStringLiteral("VantelButton2"), QStringLiteral("Rozwiń")},
        {QStringLiteral("VantelButton4"), QStringLiteral("Zwiń")},
        {QStringLiteral("VantelButton5"), QStringLiteral("Pokaż")},
        {QStringLiteral("VantelButton6"), QStringLiteral("Sprawdź")},
        {QStringLiteral("VantelButton7"), QStringLiteral("Scal")},
    };
    for (const auto &[name, caption] : captions) {
        TVantelButton *b = makeShellButton(przyciski_, caption);
        b->setObjectName(name);
        b->setFixedSize(88, 28);
        pl->addWidget(b);
        // Busy walks this list to disable and enable the buttons, so a button left out of it could
        // be clicked during work.
        buttons_ << b;
    }
    progress_ = new TWorkProgress(przyciski_);
    pl->addWidget(progress_, 1);
    pl->addStretch(0);
    layout()->addWidget(bar);
    // Only these two act on a plain click; the other six open a drop-down menu, attached in
    // buildMenus.
    connect(button(QStringLiteral("VantelButton6")), &TVantelButton::OnClick, this, &TJoinJPK::SprawdzClick);
    connect(button(QStringLiteral("VantelButton7")), &TVantelButton::OnClick, this, &TJoinJPK::JoinXML);
}

// The name becomes the action's object name, by which menuItem finds it anywhere below the view. A
// null slot leaves the action unconnected.
QAction *TJoinJPK::addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                           void (TJoinJPK::*slot)()) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

void TJoinJPK::buildMenus() {
    auto dropDown = [this](const QString &buttonName, const QString &menuName) {
        auto *menu = new QMenu(this);
        menu->setObjectName(menuName);
        menu->setToolTipsVisible(true);
        TVantelButton *b = button(buttonName);
        b->setDropDownMenu(menu);
        b->setDropDownMenuOnly(true);
        return menu;
    };
    dodajMenu_ = dropDown(QStringLiteral("VantelButton1"), QStringLiteral("DodajMenu"));
    addItem(dodajMenu_, QStringLiteral("DodajGrupe1"), QStringLiteral("Dodaj grupę"),
            QStringLiteral("Dodaje nową pustą grupę"), &TJoinJPK::DodajGrupeClick);
    addItem(dodajMenu_, QStringLiteral("DodajPliki1"), QStringLiteral("Dodaj pliki"),
            QStringLiteral("Dodaje pliki JPK do grup"), &TJoinJPK::DodajPlikiClick);

    QMenu *drukuj = dropDown(QStringLiteral("VantelButton8"), QStringLiteral("DrukujMenu"));
    addItem(drukuj, QStringLiteral("DrukujKomunikaty1"), QStringLiteral("Drukuj komunikaty"),
            QStringLiteral("Drukuje zawartość okna komunikatów"), &TJoinJPK::PrintMessages);
    addItem(drukuj, QStringLiteral("DrukujNaglowki1"), QStringLiteral("Drukuj dane nagłówkowe"),
            QStringLiteral("Drukuje dane nagłówkowe"), &TJoinJPK::PrintHeaders);

    QMenu *usun = dropDown(QStringLiteral("VantelButton3"), QStringLiteral("UsunMenu"));
    addItem(usun, QStringLiteral("UsunWybrany1"), QStringLiteral("Usuń wybrany element"),
            QStringLiteral("Usuwa wybrany element z drzewa grup"), &TJoinJPK::UsunWybranyClick);
    addItem(usun, QStringLiteral("UsunWszystko1"), QStringLiteral("Usuń wszystko"),
            QStringLiteral("Usuwa wszystkie elementy z drzewa grup"), &TJoinJPK::UsunWszystkoClick);
    addItem(usun, QStringLiteral("UsunKomunikaty1"), QStringLiteral("Usuń komunikaty"),
            QStringLiteral("Czyści okienko komunikatów"), &TJoinJPK::ClearAndHideMessageWindow);

    QMenu *rozwin = dropDown(QStringLiteral("VantelButton2"), QStringLiteral("RozwinMenu"));
    addItem(rozwin, QStringLiteral("RozwinGrupe1"), QStringLiteral("Rozwiń grupę"), QString(),
            &TJoinJPK::RozwinGrupeClick);
    addItem(rozwin, QStringLiteral("RozwinWszystko1"), QStringLiteral("Rozwiń wszystko"), QString(),
            &TJoinJPK::RozwinWszystkoClick);

    QMenu *zwin = dropDown(QStringLiteral("VantelButton4"), QStringLiteral("ZwinMenu"));
    addItem(zwin, QStringLiteral("ZwinGrupe1"), QStringLiteral("Zwiń grupę"), QString(),
            &TJoinJPK::ZwinGrupeClick);
    addItem(zwin, QStringLiteral("ZwinWszystko1"), QStringLiteral("Zwiń wszystko"), QString(),
            &TJoinJPK::ZwinWszystkoClick);

    QMenu *pokaz = dropDown(QStringLiteral("VantelButton5"), QStringLiteral("PokazMenu"));
    addItem(pokaz, QStringLiteral("PokazSprzedaz1"), QStringLiteral("Pokaż sprzedaż (dostawy)"), QString(),
            &TJoinJPK::PokazJakoListeDokumentowSprzedazy);
    addItem(pokaz, QStringLiteral("PokazZakupy1"), QStringLiteral("Pokaż zakupy (nabycia)"), QString(),
            &TJoinJPK::PokazJakoListeDokumentowZakupow);
    addItem(pokaz, QStringLiteral("PokazStrukture1"), QStringLiteral("Pokaż strukturę XML"), QString(),
            &TJoinJPK::PokazJakoTree);
    addItem(pokaz, QStringLiteral("PokazXML1"), QStringLiteral("Pokaż XML"), QString(),
            &TJoinJPK::PokazJakoXML);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->setToolTipsVisible(true);
    addItem(popup_, QStringLiteral("DodajPliki2"), QStringLiteral("Dodaj pliki"),
            QStringLiteral("Dodaje pliki do drzewa grup"), &TJoinJPK::DodajPlikiClick);
    addItem(popup_, QStringLiteral("DodajGrupe2"), QStringLiteral("Dodaj grupę"),
            QStringLiteral("Dodaje pustą grupę do drzewa grup"), &TJoinJPK::DodajGrupeClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("RozwinGrupe2"), QStringLiteral("Rozwiń grupę"),
            QStringLiteral("Rozwija wybraną grupę"), &TJoinJPK::RozwinGrupeClick);
    addItem(popup_, QStringLiteral("RozwinWszystko2"), QStringLiteral("Rozwiń wszystko"),
            QStringLiteral("Rozwija wszystkie grupy"), &TJoinJPK::RozwinWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("UsunZaznaczony2"), QStringLiteral("Usuń zaznaczony element"),
            QStringLiteral("Usuwa zaznaczony element z drzewa grup"), &TJoinJPK::UsunWybranyClick);
    addItem(popup_, QStringLiteral("UsunWszystko2"), QStringLiteral("Usuń wszystko"),
            QStringLiteral("Usuwa wszystkie elementy z drzewa"), &TJoinJPK::UsunWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("ZwinGrupe2"), QStringLiteral("Zwiń grupę"),
            QStringLiteral("Zwija wybraną grupę"), &TJoinJPK::ZwinGrupeClick);
    addItem(popup_, QStringLiteral("ZwinWszystko2"), QStringLiteral("Zwiń wszystko"),
            QStringLiteral("Zwija wszystkie grupy"), &TJoinJPK::ZwinWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("PokazSprzedaz2"), QStringLiteral("Pokaż sprzedaż"),
            QStringLiteral("Pokazuje listę dokumentów sprzedaży"),
            &TJoinJPK::PokazJakoListeDokumentowSprzedazy);
    addItem(popup_, QStringLiteral("PokazZakupy2"), QStringLiteral("Pokaż zakupy"),
            QStringLiteral("Pokazuje listę dokumentów zakupów"), &TJoinJPK::PokazJakoListeDokumentowZakupow);
    addItem(popup_, QStringLiteral("PokazStrukture2"), QStringLiteral("Pokaż strukturę XML"),
            QStringLiteral("Prezentuje hierarchię XML"), &TJoinJPK::PokazJakoTree);
    addItem(popup_, QStringLiteral("PokazXML2"), QStringLiteral("Pokaż XML"),
            QStringLiteral("Pokazuje zawartość XML"), &TJoinJPK::PokazJakoXML);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("Sprawdz2"), QStringLiteral("Sprawdź"),
            QStringLiteral("Sprawdza wybrany element z drzewa"), &TJoinJPK::SprawdzClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("ScalGrupe2"), QStringLiteral("Scal grupę"),
            QStringLiteral("Scala wybraną grupę plików JPK"), &TJoinJPK::JoinXML);

    // The background picture of the groups opens the "Dodaj" menu.
    connect(image2_, &TPictureLabel::clicked, this, [this] {
        // The picture is not among the buttons Busy disables, so it tests busy_ itself.
        if (!busy_)
            dodajMenu_->popup(QCursor::pos());
    });

    drawMenu_ = new TVantelDrawMenu(this);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
}

void TJoinJPK::InitColor() {
    fill(this, Look::DarkGreen);
    fill(grupy_, Qt::white);
    fill(tree_, QColor(246, 246, 246));
    fill(tree_->viewport(), QColor(246, 246, 246));
    fill(przyciski_, Qt::white);
    fill(komunikaty_, QColor(247, 247, 247));
    fill(panelParser_, Look::Light);
    fill(nodes_, Look::Light);
    fill(panelKosz_, Qt::white);
    panelBelkaGorna_->setColor(Look::DarkGreen);
}

TVantelButton *TJoinJPK::button(const QString &name) const {
    for (TVantelButton *b : buttons_)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QAction *TJoinJPK::menuItem(const QString &name) const {
    return findChild<QAction *>(name);
}

TFileBrowser *TJoinJPK::FileBrowser() const {
    return fileBrowser_;
}

QWidget *TJoinJPK::Grupy() const {
    return grupy_;
}

QWidget *TJoinJPK::PanelKosz() const {
    return panelKosz_;
}

// ---- the group tree file ----------------------------------------------------

void TJoinJPK::loadGroups() {
    const QString file = sPathINI + Consts::GrupyXml;
    if (sPathINI.isEmpty() || !QFileInfo::exists(file))
        return;
    try {
        // The file is read into the tree only when it passes the structure check; otherwise the
        // view starts with an empty tree, and the file stays as it is until the next save writes
        // over it.
        TXmlValidator validator(sPathXSD);
        QString error;
        if (!validator.IsStructureXMLValid(file, error))
            return;
    } catch (const std::exception &) {
        return; // no schema folder to check with: start with an empty tree
    }
    suppressCheck_ = true;
    TXMLToTreeView().XMLToTree(model_, file);
    if (model_->rowCount() > 0) {
        // Files read in start as not checked, and the first group is made current with checks
        // suppressed, so that starting the program does not read through whole files.
        model_->resetStates();
        showTree();
        tree_->expandAll();
        tree_->setCurrentIndex(model_->index(0, 0));
    }
    suppressCheck_ = false;
}

void TJoinJPK::saveGroups() {
    if (!sPathINI.isEmpty())
        TTreeViewToXML(model_).SaveToFile(sPathINI + Consts::GrupyXml); // errors ignored
}

// ---- selection helpers ----------------------------------------------------

QList<QStandardItem *> TJoinJPK::selectedItems() const {
    QList<QStandardItem *> items;
    QModelIndexList indexes = tree_->selectionModel()->selectedIndexes();
    // Tree order: groups by row, files after their group by row.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        // The sort key is the pair of group row and file row, with -1 for a group itself. Group 1,
        // its file 0 and file 2 of group 0 have the keys (1, -1), (1, 0) and (0, 2), so file 2 of
        // group 0 comes first, then group 1, then its file 0.
        const int ga = a.parent().isValid() ? a.parent().row() : a.row();
        const int gb = b.parent().isValid() ? b.parent().row() : b.row();
        if (ga != gb)
            return ga < gb;
        const int fa = a.parent().isValid() ? a.row() : -1;
        const int fb = b.parent().isValid() ? b.row() : -1;
        return fa < fb;
    });
    for (const QModelIndex &i : indexes)
        if (QStandardItem *it = model_->itemFromIndex(i))
            items << it;
    return items;
}

// The current node wins if it is selected. After a Ctrl+click that takes the current row out of
// the selection it no longer is, and then the first selected node in tree order stands in.
QStandardItem *TJoinJPK::selectedNode() const {
    const QModelIndex current = tree_->currentIndex();
    if (current.isValid() && tree_->selectionModel()->isSelected(current))
        return model_->itemFromIndex(current);
    const QList<QStandardItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QStandardItem *TJoinJPK::firstSelectedGroup() const {
    for (QStandardItem *it : selectedItems())
        if (TGroupTreeModel::isGroup(it))
            return it;
    return nullptr;
}

QStandardItem *TJoinJPK::firstSelectedFile() const {
    for (QStandardItem *it : selectedItems())
        if (!TGroupTreeModel::isGroup(it))
            return it;
    return nullptr;
}

// Changes the selection and so can raise selectionChanged; callers that want no check set
// suppressCheck_ around it.
void TJoinJPK::selectOnly(QStandardItem *item) {
    if (!item)
        return;
    const QModelIndex index = item->index();
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
}

// A selected group comes before selected files and gives its whole file list; without a group the
// list holds just the first selected file. With checkNodes the check runs before, and its result
// shows in the log, not in the returned list.
QStringList TJoinJPK::getTreeViewListFiles(bool checkNodes) {
    if (checkNodes)
        CheckNode();
    if (QStandardItem *group = firstSelectedGroup())
        return TGroupTreeModel::filesOf(group);
    if (QStandardItem *file = firstSelectedFile())
        return {file->text()};
    return {};
}

// The focus goes to the tree only if it has groups and is the page in front, since QStackedLayout
// hides the other page.
void TJoinJPK::focusTree() {
    if (model_->rowCount() > 0 && !tree_->isHidden())
        tree_->setFocus();
}

void TJoinJPK::showTree() {
    grupyStack_->setCurrentWidget(tree_);
}

// Call this first in a user action: true means that work is running, the beep has sounded and the
// caller has to return.
bool TJoinJPK::refuseWhileBusy() const {
    if (busy_)
        QApplication::beep();
    return busy_;
}

// ---- checking ---------------------------------------------------------------

bool TJoinJPK::CheckNode() {
    // Called during work, this leaves a note that the end of Busy turns into a new call. Several
    // selection changes meanwhile give one check, of the node that is selected by then.
    if (busy_) {
        pendingCheck_ = true; // checked when the work in hand is over
        return false;
    }
    QStandardItem *node = selectedNode();
    if (!node)
        return false;
    if (TGroupTreeModel::isGroup(node))
        return CheckGroupNode(node);
    // The validator is made before Busy, so when that throws, the error is written without the
    // busy state being switched on and off.
    std::unique_ptr<TXmlValidator> validator;
    try {
        validator = std::make_unique<TXmlValidator>(sPathXSD);
    } catch (const std::exception &e) {
        RM->ClsWriteErr(QString::fromUtf8(e.what()));
        return false;
    }
    const QString path = node->text();
    Busy busy(this, QStringLiteral("Sprawdzanie pliku: ") + QFileInfo(path).fileName());
    const qint64 size = qMax<qint64>(0, QFileInfo(path).size());
    return CheckFileNode(node, true, node->row() + 1, *validator, 0, size, 0, 1);
}

// Checks one file and records the verdict on its item. base is the size of the files before it and
// total that of the whole group, so one progress line runs over the group: with files of 100 and
// 300 bytes, half of the second reports 100 + 150 of 400.
bool TJoinJPK::CheckFileNode(QStandardItem *file, bool show, int n, TXmlValidator &validator, qint64 base,
                             qint64 total, int index, int count) {
    const QString path = file->text();
    const QString text = count > 1 ? QStringLiteral("Sprawdzanie pliku %1 z %2: %3")
                                         .arg(index + 1)
                                         .arg(count)
                                         .arg(QFileInfo(path).fileName())
                                   : QStringLiteral("Sprawdzanie pliku: ") + QFileInfo(path).fileName();
    validator.setProgress([&](qint64 done, qint64) { progress_->report(text, base + done, total); });
    progress_->report(text, base, total);
    // show is true for a single file, which gets a cleared log and a preview. For a group
    // CheckGroupNode has cleared the log once, and clearing it here would wipe out the lines of
    // the files before.
    if (show)
        RM->ClearAndShowMessageWindow();
    QStringList lines;
    const bool ok = validator.parseXML(QStringList{path}, lines, n);
    // The callback refers to text, base and total of this call, while a group check uses the
    // validator again for the next file, so it is taken out before they go.
    validator.setProgress({});
    if (ok) {
        // setState also recomputes the group's state if the file's verdict changed, so a group
        // that was correct can drop back to not checked until its headers pass again.
        model_->setState(file, TGroupTreeModel::nsCorrect);
        if (show)
            ShowPreview(path);
        else
            parserStack_->setCurrentWidget(imageParser_);
    } else {
        parserStack_->setCurrentWidget(imageParser_);
        // A file that is gone ends here too: when validation fails, the test for existence picks
        // the missing state over the incorrect one.
        model_->setState(file,
                         QFileInfo::exists(path) ? TGroupTreeModel::nsIncorrect : TGroupTreeModel::nsMissing);
    }
    RM->WriteMessageBox(lines, false);
    return ok;
}

bool TJoinJPK::CheckGroupNode(QStandardItem *group) {
    const QStringList files = TGroupTreeModel::filesOf(group);
    // An empty group gives no verdict: the log is hidden, the preview gives way to the picture and
    // the group's state stays as it was.
    if (files.isEmpty()) {
        RM->ClearAndHideMessageWindow();
        parserStack_->setCurrentWidget(imageParser_);
        return false;
    }
    std::unique_ptr<TXmlValidator> validator;
    try {
        validator = std::make_unique<TXmlValidator>(sPathXSD);
    } catch (const std::exception &e) {
        RM->ClsWriteErr(QString::fromUtf8(e.what()));
        return false;
    }
    Busy busy(this, QStringLiteral("Sprawdzanie grupy"));
    QPersistentModelIndex groupIndex(group->index());
    RM->ClearAndShowMessageWindow();
    const TGroupBytes bytes(files);
    bool allOk = true;
    qint64 base = 0;
    for (int i = 0; i < files.size(); ++i) {
        QStandardItem *file = group->child(i);
        if (!file)
            break;
        // The call stands before && allOk, so a file is still checked after an earlier one failed;
        // turned round, the first failure would leave the later files without a verdict.
        allOk =
            CheckFileNode(file, false, i + 1, *validator, base, bytes.total(), i, int(files.size())) && allOk;
        base += qMax<qint64>(0, QFileInfo(files[i]).size());
    }
    // With a bad file the headers are not compared. The group's state needs no setting here,
    // because a failing file passes its own up through setState.
    if (!allOk) {
        RM->WriteMessageBox(QStringList{QStringLiteral("Nie wszystkie pliki w grupie są poprawne"),
                                        Consts::MarkErr + QStringLiteral(" Grupa niepoprawna")},
                            true);
        return false;
    }
    progress_->report(QStringLiteral("Sprawdzanie nagłówków grupy"), bytes.total(), bytes.total());
    TxmlValidatorHeaders headers;
    QStringList messages;
    bool ok = false;
    // An exception counts as a failed check: its text goes to the log with the error mark, and ok
    // stays false, so the group is marked incorrect below.
    try {
        ok = headers.CheckHeaderXMLFiles(files, messages);
    } catch (const std::exception &e) {
        messages =
            QStringList{QString::fromUtf8(e.what()), Consts::MarkErr + QStringLiteral(" Grupa niepoprawna")};
    }
    // The group's verdict has to come after the file loop, because a changed file state recomputes
    // the group's and would wipe out a verdict set earlier.
    if (ok) {
        model_->setState(group, TGroupTreeModel::nsCorrect);
        messages << Consts::MarkOK + QStringLiteral(" Grupa poprawna");
    } else {
        model_->setState(group, TGroupTreeModel::nsIncorrect);
    }
    RM->WriteMessageBox(messages, true);
    return ok;
}

void TJoinJPK::SprawdzClick() {
    if (refuseWhileBusy())
        return;
    if (!selectedNode()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK lub grupę do weryfikacji"));
        return;
    }
    if (getTreeViewListFiles(true).isEmpty())
        RM->ClsWriteErr(QStringLiteral(" Brak plików JPK do weryfikacji"));
}

// ---- preview ----------------------------------------------------------------

void TJoinJPK::ShowPreview(const QString &path) {
    nazwaPliku_->setText(path);
    // The marked radio button picks both the stylesheets and the part of the file to extract, and
    // the two must match. The sums take one sheet, VAT-7 takes three that are transformed
    // together, and the header is the default.
    QStringList sheets;
    TJpkExtract::What what = TJpkExtract::What::Header;
    if (sumy_->isChecked()) {
        sheets << sPathXSL + QStringLiteral("jpk-sum-control.xsl");
        what = TJpkExtract::What::Controls;
    } else if (vat7_->isChecked()) {
        sheets << sPathXSL + QStringLiteral("vat7-head.xsl") << sPathXSL + QStringLiteral("vat7-sale.xsl")
               << sPathXSL + QStringLiteral("vat7-purchase.xsl");
        what = TJpkExtract::What::Totals;
    } else {
        sheets << sPathXSL + QStringLiteral("jpk-head.xsl");
    }
    parserStack_->setCurrentWidget(nodes_);
    trimWorkingSet();
    const QString text = QStringLiteral("Tworzenie podglądu: ") + QFileInfo(path).fileName();
    progress_->report(text, 0, 0);
    TXmlDocument doc;
    QString error;
    TXmlTransormer transformer;
    QString html;
    if (!TJpkExtract::build(path, doc, what, nullptr, &error,
                            [&](qint64 done, qint64 total) { progress_->report(text, done, total); }))
        html = transformer.ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
    else
        html = sheets.size() == 1 ? transformer.TransformXMLToHTML(doc, sheets.first())
                                  : transformer.TransformXMLToHTML(doc, sheets);
    viewer_->ViewHTML(html);
    trimWorkingSet();
    focusTree();
}

void TJoinJPK::previewFirstSelectedFile() {
    if (busy_)
        return;
    QStandardItem *file = firstSelectedFile();
    if (!file)
        return; // nothing to preview
    Busy busy(this, QStringLiteral("Tworzenie podglądu"));
    ShowPreview(file->text());
}

// ---- show actions -------------------------------------------------------------

void TJoinJPK::showDocList(std::optional<Busy> &busy, const QString &xsl, int lp, double share, int source) {
    // The caller has made sure that the list is not empty, since files.first() needs an entry; for
    // a group the window shows its first file.
    const QStringList files = getTreeViewListFiles(false);
    TShowDocList list(TDialogs::defaultOwner(this));
    // The window itself is shown with the normal cursor; it is modal, so
    // nothing else can start while it is open.
    list.beforeModal = [&busy] { busy.reset(); };
    const QString text = QStringLiteral("Czytanie pliku: ") + QFileInfo(files.first()).fileName();
    list.setProgress([&](qint64 done, qint64 total) { progress_->report(text, done, total); });
    list.PokazListeDokumentow(files.first(), xsl, lp, share, TShowDocList::Source(source));
    trimWorkingSet();
    focusTree();
}

void TJoinJPK::PokazJakoXML() {
    if (refuseWhileBusy())
        return;
    if (getTreeViewListFiles(false).isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    // The optional lets showDocList end the busy state early, just before the modal window opens;
    // if that does not happen, it ends with this function.
    std::optional<Busy> busy(std::in_place, this, QStringLiteral("Czytanie pliku"));
    showDocList(busy, QString(), 1, 1.0, int(TShowDocList::Source::WholeFile));
}

void TJoinJPK::PokazJakoTree() {
    if (refuseWhileBusy())
        return;
    if (getTreeViewListFiles(false).isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    std::optional<Busy> busy(std::in_place, this, QStringLiteral("Czytanie pliku"));
    showDocList(busy, sPathXSL + QStringLiteral("tree-view.xsl"), 1, 1.0,
                int(TShowDocList::Source::WholeFile));
}

void TJoinJPK::PokazListe(bool sale) {
    if (refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    const QString text = QStringLiteral("Liczenie dokumentów: ") + QFileInfo(files.first()).fileName();
    std::optional<Busy> busy(std::in_place, this, text);
    int saleCount = 0, purchaseCount = 0;
    // The file is read once to count both kinds of rows, because the share needs their sum and not
    // just the kind shown.
    TJpkExtract::countRows(files.first(), &saleCount, &purchaseCount,
                           [&](qint64 done, qint64 total) { progress_->report(text, done, total); });
    const int count = sale ? saleCount : purchaseCount;
    const int all = saleCount + purchaseCount;
    // The share is rounded to three places: 1 sale row and 2 purchase rows give 1/3, which becomes
    // 333.33, then 333, then 0.333. A file without rows gives 0.0 rather than a division by zero.
    const double share = all == 0 ? 0.0 : std::round(double(count) / double(all) * 1000.0) / 1000.0;
    showDocList(busy,
                sPathXSL + (sale ? QStringLiteral("jpk-list-doc-sale.xsl")
                                 : QStringLiteral("jpk-list-doc-purchase.xsl")),
                count, share,
                int(sale ? TShowDocList::Source::SaleRows : TShowDocList::Source::PurchaseRows));
}

void TJoinJPK::PokazJakoListeDokumentowSprzedazy() {
    PokazListe(true);
}

void TJoinJPK::PokazJakoListeDokumentowZakupow() {
    PokazListe(false);
}

// ---- merging ------------------------------------------------------------------

void TJoinJPK::JoinXML() {
    // The steps run in a fixed order. A failure writes its reason to the log and returns, leaving
    // the group in the tree; a refusal by the user returns as well, without a message. Only a
    // successful store leads on to the removal of the group.
    if (refuseWhileBusy())
        return;
    // 1. The selected group and its files.
    QStandardItem *group = firstSelectedGroup();
    const QStringList files = group ? TGroupTreeModel::filesOf(group) : QStringList();
    if (!group || files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral(" Wybierz grupę z plikami JPK do scalenia"));
        focusTree();
        return;
    }
    // Dialogs and event loops run before the group is removed, so its place is kept as a
    // persistent index: it follows the row when others move and turns invalid if the row goes.
    const QPersistentModelIndex groupIndex(group->index());
    {
        Busy busy(this, QStringLiteral("Scalanie: sprawdzanie plików"));
        TMergeJob job(files, sPathXSD, sPathTMP);
        job.setProgress(
            [this](const QString &what, qint64 done, qint64 total) { progress_->report(what, done, total); });

        // 2. Every file against its schema.
        QStringList report;
        bool valid = false;
        try {
            valid = job.validate(report);
        } catch (const std::exception &e) {
            RM->ClsWriteErr(QString::fromUtf8(e.what()));
            focusTree();
            return;
        }
        if (!valid) {
            RM->ClsWriteErr(QStringLiteral(" Scalenie nie może być wykonane"));
            RM->WriteMessageBox(blanks(58) + QStringLiteral("Wybrana grupa zawiera błędne pliki JPK"), false);
            RM->WriteMessageBox(report, false);
            focusTree();
            return;
        }

        // 3. The headers; the period, the NIP and the flags for the joiner.
        QStringList messages;
        // This check has to run before step 4, because job.headers() is asked there whether a city
        // or a full name must be chosen.
        if (!job.checkHeaders(messages)) {
            RM->ClearAndShowMessageWindow();
            RM->WriteMessageBox(messages, true);
            focusTree();
            return;
        }

        // 4./5. One file asks first; several files may need a city and a name.
        QString city, fullName;
        bool skipOptional = false;
        // A single file has no differing headers to settle: city and fullName stay empty and
        // skipOptional stays false, but the file still goes through join and store.
        if (files.size() == 1) {
            if (!askDecision(QStringLiteral("”Scalasz” pojedynczy plik JPK.") + Consts::CRLF +
                                 QStringLiteral("Czy chcesz go przekazać do Wysyłki?"),
                             this)) {
                focusTree();
                return;
            }
        } else {
            // The left side of && decides whether a choice is needed at all, so without need no
            // dialog opens. A refused choice ends the merge before the join has started.
            if (job.headers().GetRequiredCity() &&
                !choose(this, QStringLiteral("Wybierz nazwę miejscowości"), job.cityChoices(), &city)) {
                focusTree();
                return;
            }
            if (job.headers().GetRequiredFullName() &&
                !choose(this, QStringLiteral("Wybierz pełną nazwę podmiotu"), job.nameChoices(), &fullName)) {
                focusTree();
                return;
            }
            skipOptional = job.headers().GetSkipOptionalHeaderAtributes();
        }
        RM->ClsWriteOK(MsgWorking);
        TWorkProgress::pump();

        // 6. The join, into a new work file under a name no other file has.
        QStringList joinMessages;
        const bool joined = job.join(city, fullName, skipOptional, joinMessages);
        sJoinFile = job.joinFile();
        if (!joined) {
            RM->WriteMessageBox(joinMessages, true);
            RM->WriteMessageBoldError(blanks(53) + Consts::MarkErr +
                                          QStringLiteral(" Scalenie nie może być wykonane.") + Consts::CRLF +
                                          QStringLiteral("Błąd przy zapisywaniu pliku"),
                                      true);
            focusTree();
            return;
        }

        // 7. The store; the database keeps the only copy from now on.
        storeWarning_.clear();
        // The clear above keeps a warning of an earlier merge from being printed for this one. On
        // an exception lastDocumentId_ keeps its old value and the group stays in the tree, so the
        // merge can be started again.
        try {
            lastDocumentId_ = job.store(storeDoc_);
        } catch (const std::exception &e) {
            const QString why = QString::fromUtf8(e.what());
            RM->WriteMessageBoldError(
                blanks(53) + Consts::MarkErr +
                    QStringLiteral(" Zapisanie dokumentu w bazie danych nie powiodło się."),
                false);
            RM->WriteMessageBox(QStringList{why}, false);
            {
                NormalCursor normal;
                GetMessage(why, this);
            }
            focusTree();
            return;
        }
        RM->WriteMessageBoldOK(
            blanks(53) + Consts::MarkOK + QStringLiteral(" Plik został przekazany do wysłania"), false);
        RM->WriteMessageBox(blanks(63) + QStringLiteral(" Grupa zostanie usunięta z listy."), false);
        if (!storeWarning_.isEmpty()) // stored, but the work file stayed behind
            RM->WriteMessageBox(QStringList{storeWarning_}, false);
        TWorkProgress::pump();
        pauseAfterMerge();

        // 8. The group goes; the user may go on to sending.
        if (groupIndex.isValid()) {
            // Removing the selected group changes the selection; without the flag CheckNode would
            // note a pending check, since busy_ is still set.
            suppressCheck_ = true;
            model_->removeRow(groupIndex.row());
            tree_->selectionModel()->clearSelection();
            suppressCheck_ = false;
        }
        parserStack_->setCurrentWidget(imageParser_);
        if (model_->rowCount() == 0)
            grupyStack_->setCurrentWidget(image2_);
        progress_->report(QStringLiteral("Scalenie wykonano pomyślnie"), 1, 1);
        if (askDecision(QStringLiteral("Scalenie wykonano pomyślnie.") + Consts::CRLF +
                            QStringLiteral("Czy chcesz przejść do Wysyłki?"),
                        this)) {
            if (TfrmMain *main = frmMain())
                main->requestSendView();
            emit sendViewRequested();
        }
    }
    // 9.
    focusTree();
}

void TJoinJPK::pauseAfterMerge() {
    if (removalPauseMs_ <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    // Rounds the rest up to whole seconds: 2400 ms left show as (2400 + 999) / 1000 = 3, and 1 ms
    // still as 1, so the count does not show 0 while time is left.
    auto update = [&] {
        const qint64 left = removalPauseMs_ - clock.elapsed();
        if (left <= 0) {
            loop.quit();
            return;
        }
        progress_->report(QStringLiteral("Grupa zostanie usunięta za %1 s").arg((left + 999) / 1000),
                          clock.elapsed(), removalPauseMs_);
    };
    connect(&tick, &QTimer::timeout, &loop, update);
    tick.start();
    update();
    // The window repaints meanwhile; user input waits until the pause ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---- adding -----------------------------------------------------------------

void TJoinJPK::afterAdd(QStandardItem *group) {
    if (!group)
        return;
    showTree();
    tree_->expand(group->index());
    // The selection is changed silently and CheckNode called by hand, so the group is checked once
    // in either case: the signal would be missing if the group was the selection already, as after
    // adding to it a second time.
    suppressCheck_ = true;
    selectOnly(group);
    suppressCheck_ = false;
    CheckNode();
    focusTree();
}

void TJoinJPK::addPaths(QStandardItem *target, const QStringList &paths) {
    // A file as target stands for its group. Without a target the first JPK file makes a new
    // group, which AddFileToNode returns, and the later ones join it.
    QStandardItem *group = target ? TGroupTreeModel::groupOf(target) : nullptr;
    for (const QString &p : paths) {
        // AddFileToNode returns null for other names, which would lose the group and put the next
        // file in a new one, so they are skipped before the call.
        if (!TGroupTreeModel::IsJpkFileName(p))
            continue;
        group = model_->AddFileToNode(group, p);
    }
    if (group)
        afterAdd(group);
}

void TJoinJPK::AddFiles(const QStringList &FilesList) {
    if (refuseWhileBusy())
        return;
    // The selected node is the target, so files picked in the browser join the selected group, or
    // the group of the selected file; with nothing selected they get a new group.
    addPaths(selectedNode(), FilesList);
    showTree();
    focusTree();
}

void TJoinJPK::DodajGrupeClick() {
    if (refuseWhileBusy())
        return;
    QStandardItem *group = model_->AddGroup();
    showTree();
    // Checking an empty group would hide the log and the preview, so the new group is selected
    // with checks suppressed.
    suppressCheck_ = true;
    selectOnly(group);
    suppressCheck_ = false;
    focusTree();
}

void TJoinJPK::DodajPlikiClick() {
    if (refuseWhileBusy())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The browser is made on first use and then kept until closeEvent deletes it; applyResizeRules
    // also takes its existence as the sign that it has been opened before.
    if (!fileBrowser_) {
        fileBrowser_ = new TFileBrowser(komunikaty_);
        fileBrowser_->setPathINI(sPathINI);
        static_cast<QGridLayout *>(komunikaty_->layout())->addWidget(fileBrowser_, 0, 0);
        fileBrowser_->onChoose = [this](const QStringList &paths) { closeFileBrowser(paths, true); };
        fileBrowser_->onClose = [this] { closeFileBrowser({}, false); };
        fileBrowser_->onFirstShowStart = [this] {
            RM->ClsWriteOK(QStringLiteral("Szukanie ostatnio używanych katalogów......Proszę czekać"));
            TWorkProgress::pump();
        };
        fileBrowser_->onFirstShowDone = [this] { RM->ClearAndHideMessageWindow(); };
    }
    // The browser needs room: the log area grows to 350 px if it is lower, and the right panel
    // shrinks to 250 px if it is wider. splitter1Position_ and splitter2Position_ keep the old
    // sizes, because MoveSplitter does not write them.
    if (komunikaty_->height() < 350)
        MoveSplitter(splitter1_, 350);
    if (panelPrawy_->width() > 250)
        MoveSplitter(splitter2_, 250);
    fileBrowser_->show();
    fileBrowser_->raise();
    fileBrowser_->setFocus();
    QApplication::restoreOverrideCursor();
}

void TJoinJPK::closeFileBrowser(const QStringList &chosen, bool choose) {
    // The panels go back to the sizes remembered in the pixel fields. AddFiles comes after that,
    // so its check fills the log and the preview at their final sizes.
    MoveSplitter(splitter1_, splitter1Position_);
    MoveSplitter(splitter2_, splitter2Position_);
    if (choose && !chosen.isEmpty())
        AddFiles(chosen);
    focusTree();
}

// ---- drops ------------------------------------------------------------------

bool TJoinJPK::acceptsDrop(const QMimeData *mime) const {
    if (busy_ || !mime)
        return false;
    if (mime->hasFormat(TGroupTreeModel::NodeMimeType))
        return true;
    return mime->hasUrls();
}

void TJoinJPK::dropOnGroups(const TGroupDrop &drop) {
    if (busy_ || !drop.mime)
        return;
    if (drop.mime->hasFormat(TGroupTreeModel::NodeMimeType)) {
        // Node data is just row numbers, which mean something only in the tree they came from; a
        // drag with the same type from elsewhere, such as a second running copy, is ignored.
        if (drop.source == tree_)
            moveNodes(model_->itemsFromMime(drop.mime), drop.target);
        return;
    }
    QStringList paths = localPaths(drop.mime);
    const bool fromBrowser = fileBrowser_ && drop.source == fileBrowser_->VirtualExplorerEasyListview1();
    // The browser hands over what it lists; the desktop may drop folders.
    paths = fromBrowser ? paths : TGroupTreeModel::ExpandDroppedPaths(paths);
    // The browser's paths have not gone through ExpandDroppedPaths, so trailing slashes are cut
    // here: "/data/a.xml/" would fail the test for the .XML ending. A lone "/" stays.
    for (QString &p : paths)
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
    addPaths(drop.target, paths);
}

// Adds the files to the target group first and removes the originals afterwards, so a file the
// target does not take stays where it was. Without a target a new group is made for them.
void TJoinJPK::moveNodes(const QList<QStandardItem *> &items, QStandardItem *target) {
    QStandardItem *group = target ? TGroupTreeModel::groupOf(target) : nullptr;
    // Removing a row shifts those below it, so the plain row number of a second file from the same
    // group would be off by one; persistent indexes are kept up to date by the model.
    QList<QPersistentModelIndex> moved;
    for (QStandardItem *it : items) {
        if (TGroupTreeModel::isGroup(it))
            continue; // only files move
        // A file dropped on its own group is found there and stays; so does one whose path the
        // target has already, which then remains in its source group.
        if (group && TGroupTreeModel::findFile(group, it->text()))
            continue;
        bool added = false;
        group = model_->AddFileToNode(group, it->text(), &added);
        if (added)
            moved << QPersistentModelIndex(it->index());
    }
    suppressCheck_ = true;
    QSet<QStandardItem *> sourceGroups;
    for (const QPersistentModelIndex &i : std::as_const(moved)) {
        if (!i.isValid())
            continue;
        QStandardItem *source = model_->itemFromIndex(i);
        // The parent has to be read before the row is removed, as the item is deleted with it.
        sourceGroups.insert(source->parent());
        model_->removeRow(i.row(), i.parent());
    }
    // A group that gave away its one bad file goes back from incorrect to not checked. The
    // pointers stay valid because just files were removed.
    for (QStandardItem *g : std::as_const(sourceGroups))
        model_->refreshGroupState(g);
    suppressCheck_ = false;
    if (group)
        afterAdd(group);
}

void TJoinJPK::dropOnBin(const TGroupDrop &drop) {
    if (busy_ || !drop.mime)
        return;
    if (drop.mime->hasFormat(TGroupTreeModel::NodeMimeType) && drop.source == tree_) {
        removeItems(model_->itemsFromMime(drop.mime));
    } else if (drop.mime->hasFormat(TRitchEditMessages::DragMimeType)) {
        RM->ClearAndHideMessageWindow();
    }
}

// ---- removing -----------------------------------------------------------------

void TJoinJPK::removeItems(const QList<QStandardItem *> &items) {
    QList<QPersistentModelIndex> indexes;
    for (QStandardItem *it : items) {
        // A file whose group goes too goes with it.
        if (!TGroupTreeModel::isGroup(it) && items.contains(it->parent()))
            continue;
        indexes << QPersistentModelIndex(it->index());
    }
    suppressCheck_ = true;
    QSet<QStandardItem *> touched;
    for (const QPersistentModelIndex &i : std::as_const(indexes)) {
        if (!i.isValid())
            continue;
        // The set holds groups that lose files but stay; a group that is itself in the list has
        // had its files filtered out above.
        if (i.parent().isValid())
            touched.insert(model_->itemFromIndex(i.parent()));
        model_->removeRow(i.row(), i.parent());
    }
    for (QStandardItem *g : std::as_const(touched))
        if (g && g->index().isValid())
            model_->refreshGroupState(g);
    suppressCheck_ = false;
    treeBecameEmptyCheck(true);
}

// Does nothing while a group is left. Otherwise both stacks go back to their pictures, as neither
// the tree nor the preview has anything to show.
void TJoinJPK::treeBecameEmptyCheck(bool clearLog) {
    if (model_->rowCount() > 0)
        return;
    grupyStack_->setCurrentWidget(image2_);
    parserStack_->setCurrentWidget(imageParser_);
    if (clearLog)
        RM->ClearAndHideMessageWindow();
}

void TJoinJPK::RemoveTreeViewNode() {
    if (refuseWhileBusy())
        return;
    removeItems(selectedItems());
}

void TJoinJPK::UsunWybranyClick() {
    if (refuseWhileBusy() || selectedItems().isEmpty())
        return;
    if (GetDecision(QuestionRemove, this))
        RemoveTreeViewNode();
    focusTree();
}

void TJoinJPK::UsunWszystkoClick() {
    if (refuseWhileBusy() || model_->rowCount() == 0)
        return;
    if (!GetDecision(QuestionRemoveAll, this))
        return;
    suppressCheck_ = true;
    model_->removeRows(0, model_->rowCount());
    suppressCheck_ = false;
    treeBecameEmptyCheck(true);
}

// ---- expanding and collapsing -----------------------------------------------------

void TJoinJPK::RozwinGrupeClick() {
    if (QStandardItem *node = selectedNode())
        tree_->expand(TGroupTreeModel::groupOf(node)->index());
}

void TJoinJPK::RozwinWszystkoClick() {
    tree_->expandAll();
}

void TJoinJPK::ZwinGrupeClick() {
    QStandardItem *node = selectedNode();
    if (!node)
        return;
    QStandardItem *group = TGroupTreeModel::groupOf(node);
    // With a file selected the selection moves up to its group first, since the file's row is
    // about to be hidden. suppressCheck_ is not set, so this also checks the group. While work
    // runs the selection stays and the group is just collapsed.
    if (group != node && !busy_)
        selectOnly(group);
    tree_->collapse(group->index());
}

void TJoinJPK::ZwinWszystkoClick() {
    tree_->collapseAll();
}

// ---- printing and the log -----------------------------------------------------------

void TJoinJPK::PrintMessages() {
    // The text is trimmed for the test, so a log of blank lines counts as empty and gives the
    // message instead of a printed page.
    if (RM->RichEdit1()->toPlainText().trimmed().isEmpty())
        GetMessage(QStringLiteral("Brak komunikatów do wydruku "), this);
    else
        RM->Print();
}

void TJoinJPK::PrintHeaders() {
    // Whether there is something to print is read from the page in front: nodes_ comes forward
    // just in ShowPreview, which also loads a page into the viewer.
    if (parserStack_->currentWidget() == nodes_)
        viewer_->Print();
    else
        GetMessage(QStringLiteral("Brak danych do wydruku "), this);
}

void TJoinJPK::ClearAndShowMessageWindow() {
    // The browser lies in the same grid cell as the log and would cover it, so it is cancelled
    // first.
    if (fileBrowser_ && !fileBrowser_->isHidden())
        fileBrowser_->cancelClick();
    RM->ClearAndShowMessageWindow();
}

void TJoinJPK::ClearAndHideMessageWindow() {
    if (fileBrowser_ && !fileBrowser_->isHidden())
        fileBrowser_->cancelClick();
    RM->ClearAndHideMessageWindow();
}

// ---- sizes ----------------------------------------------------------------------

void TJoinJPK::MoveSplitter(QSplitter *Splitter, int Location) {
    if (!Splitter)
        return;
    // The room a splitter shares out follows from the view's own size, so
    // that sizes set before the layout has run (or while it catches up)
    // come out right.
    const int body = height() - 40 - (panelBelkaGorna_->isHidden() ? 0 : 26);
    // The log and the groups share the height left by the 40 px button bar. In a view 640 px high
    // with a 5 px handle the body is 600 and the room 595, so a Location of 230 gives splitter1_
    // the sizes 230 and 365.
    const int room = (Splitter == splitter2_ ? width() : body) - Splitter->handleWidth();
    if (room <= 0)
        return;
    // The other side keeps at least 1 px, and a Location beyond the room is cut: 350 in a room of
    // 300 becomes 299.
    Location = qBound(0, Location, room - 1);
    // The flag tells the splitterMoved handlers that this is not the user's drag, so they leave
    // the remembered positions and shares alone.
    applyingSizes_ = true;
    if (Splitter == splitter1_)
        Splitter->setSizes({Location, room - Location}); // Komunikaty on top
    else
        Splitter->setSizes({room - Location, Location}); // PanelPrawy, PanelKosz at the end
    applyingSizes_ = false;
}

// The shares of the designed sizes: Komunikaty 230 px high, PanelPrawy
// 430 px wide, PanelKosz 70 px high.
void TJoinJPK::recordShares() {
    // qMax avoids a division by zero for a view without a size. At the size set in the
    // constructor, 1000 × 640, the shares are 230 / 640 = 0.359, 430 / 1000 = 0.43 and 70 / 640 =
    // 0.109.
    const int h = qMax(1, height());
    const int w = qMax(1, width());
    splitter1Position_ = 230;
    splitter2Position_ = 430;
    s1Procent_ = double(splitter1Position_) / h;
    s2Procent_ = double(splitter2Position_) / w;
    s3Procent_ = 70.0 / h;
    firstShow_ = true;
}

void TJoinJPK::applyResizeRules() {
    // The bin follows whether or not the browser is open: at a height of 960 its share of 70 / 640
    // gives 105 px.
    MoveSplitter(splitter3_, qRound(height() * s3Procent_));
    if (!fileBrowser_)
        return; // before the browser is first opened only the bin follows
    // While the browser is open its sizes win over the shares, and the remembered positions are
    // not touched, so closing it can go back to them.
    if (!fileBrowser_->isHidden()) {
        if (komunikaty_->height() < 350 || splitter1_->sizes().value(0) < 350)
            MoveSplitter(splitter1_, 350);
        if (panelPrawy_->width() > 250)
            MoveSplitter(splitter2_, 250);
    } else {
        // The remembered positions are scaled too, because closeFileBrowser goes back to them: at
        // a height of 960 the log gets 960 × 230 / 640 = 345 px.
        splitter1Position_ = qRound(height() * s1Procent_);
        splitter2Position_ = qRound(width() * s2Procent_);
        MoveSplitter(splitter1_, splitter1Position_);
        MoveSplitter(splitter2_, splitter2Position_);
    }
}

void TJoinJPK::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyResizeRules();
}

// ---- showing and closing ----------------------------------------------------------------

void TJoinJPK::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The top-level window is known once the view has been put into it and shown, not yet in the
    // constructor, so the filter for its close event is installed here, one time.
    if (firstShow_) {
        firstShow_ = false;
        if (parserStack_->currentWidget() == nodes_)
            parserStack_->setCurrentWidget(imageParser_);
        if (QWidget *w = window(); w && w != this)
            w->installEventFilter(this);
    }
    focusTree();
}

void TJoinJPK::closeEvent(QCloseEvent *event) {
    // A close during work is refused and noted; when the work ends, Busy calls close on the window
    // again, with busy_ already false.
    if (busy_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    saveGroups();
    delete fileBrowser_;
    event->accept();
}

bool TJoinJPK::eventFilter(QObject *watched, QEvent *event) {
    // When the view is embedded, its own closeEvent does not see the close of the main window, so
    // the filter catches it there. Returning true stops the event; the case of the view being the
    // window itself is left to closeEvent.
    if (event->type() == QEvent::Close && watched == window() && watched != this && busy_) {
        // The program closes when the work in hand is over.
        closeRequested_ = true;
        event->ignore();
        return true;
    }
    // The pictures are made for the exact panel size, so a resize needs new ones. The event is not
    // swallowed, so the panels still lay out their children.
    if (event->type() == QEvent::Resize) {
        if (watched == grupy_)
            image2_->setPixmap(MergePictures::groupsBackground(grupy_->width(), grupy_->height()));
        else if (watched == panelParser_)
            imageParser_->setPixmap(
                MergePictures::parserBackground(panelParser_->width(), panelParser_->height()));
        else if (watched == panelKosz_)
            imageKosz_->setPixmap(MergePictures::bin(panelKosz_->width(), panelKosz_->height()));
    }
    return QWidget::eventFilter(watched, event);
}
