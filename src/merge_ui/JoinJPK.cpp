#include "merge_ui/JoinJPK.h"

#include "merge/GroupTreeModel.h"
#include "merge/JpkExtract.h"
#include "merge_ui/DropArea.h"
#include "merge_ui/FileBrowser.h"
#include "merge_ui/GroupTreeController.h"
#include "merge_ui/GroupTreeView.h"
#include "merge_ui/MergePictures.h"
#include "merge_ui/MergeRunner.h"
#include "merge_ui/PreviewPane.h"
#include "merge_ui/ShowDocList.h"
#include "merge_ui/WorkProgress.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ShellButton.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDrawMenu.h"
#include "widgets/VantelPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {
const QString QuestionRemove = QStringLiteral("Usunąć zaznaczony element ?") + Consts::CRLF + Consts::CRLF +
                               QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                               Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");
const QString QuestionRemoveAll = QStringLiteral("Usunąć wszystkie elementy ?") + Consts::CRLF +
                                  Consts::CRLF +
                                  QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                                  Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");

} // namespace

TJoinJPK::TJoinJPK(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("JoinJPK"));
    setWindowTitle(QStringLiteral("Taliron"));
    resize(1000, 640);
    // The window layer reads the program-wide objects; its parts are handed
    // what they need.
    if (const TPathInit *p = PathInit()) {
        sPathXSD = p->sPathXSD;
        sPathXSL = p->sPathXSL;
        sPathJPK = p->sPathJPK;
        sPathINI = p->sPathINI;
        sPathTMP = p->sPathTMP;
        sPathEXE = p->sPathEXE;
    }
    task_ = new TBackgroundTask(this);
    model_ = new TGroupTreeModel(this);
    model_->setImages(MergePictures::treeImages());
    buildPanels();
    buildButtons();
    buildMenus();
    InitColor();

    groups_ = new TGroupTreeController(model_, tree_, RM, this);
    groups_->setPaths(sPathXSD, sPathINI);
    connect(groups_, &TGroupTreeController::selectionNeedsCheck, this, &TJoinJPK::CheckNode);
    preview_->setPathXSL(sPathXSL);
    connect(preview_, &TPreviewPane::choiceClicked, this, &TJoinJPK::previewFirstSelectedFile);

    merger_ = new TMergeRunner(RM, progress_, task_, this);
    merger_->setPaths(sPathXSD, sPathXSL, sPathTMP);
    if (const TdmJPK *dm = dmJPK(); dm && dm->isConnect())
        merger_->setDatabase(dm->Connection().connectionName());
    connect(merger_, &TMergeRunner::groupStored, this, [this] {
        // The tree took no changes since the merge began.
        if (mergedGroup_.isValid())
            groups_->removeItems({model_->itemFromIndex(mergedGroup_)});
        tree_->selectionModel()->clearSelection();
        groups_->settleSelection();
        preview_->hideFile();
        treeChanged();
    });
    connect(merger_, &TMergeRunner::sendViewRequested, this, &TJoinJPK::sendViewRequested);

    MoveSplitter(splitter1_, 230);
    MoveSplitter(splitter2_, 430);
    MoveSplitter(splitter3_, 70);
    groups_->loadGroups();
    treeChanged();
    // Every change of the groups is on disk at once, not only at exit.
    if (!sPathINI.isEmpty())
        model_->saveOnChange(sPathINI + Consts::GrupyXml);
    recordShares();
}

TJoinJPK::~TJoinJPK() {
    // The work must not outlive what its results go to.
    task_->cancel();
    task_->waitForFinished();
}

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

    preview_ = new TPreviewPane(this, splitter3_);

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
    splitter3_->addWidget(preview_);
    splitter3_->addWidget(panelKosz_);
    splitter3_->setStretchFactor(0, 1);
    splitter3_->setStretchFactor(1, 0);

    splitter2_->addWidget(splitter1_);
    splitter2_->addWidget(panelPrawy_);
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);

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
    connect(splitter3_, &QSplitter::splitterMoved, this, [this] {
        if (!applyingSizes_ && height() > 0)
            s3Procent_ = double(panelKosz_->height()) / height();
    });

    // Drops and the tree's menu; nothing lands while work runs.
    tree_->acceptsDrop = [this](const QMimeData *m) { return !isBusy() && groups_->acceptsDrop(m); };
    tree_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    grupy_->acceptsDrop = tree_->acceptsDrop;
    grupy_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    panelKosz_->acceptsDrop = [this](const QMimeData *m) { return !isBusy() && groups_->acceptsBinDrop(m); };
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
        buttons_ << b;
    }
    progress_ = new TWorkProgress(przyciski_);
    pl->addWidget(progress_, 1);
    connect(task_, &TBackgroundTask::progressed, progress_, &TWorkProgress::report);
    connect(progress_, &TWorkProgress::cancelRequested, this, &TJoinJPK::cancelWork);
    pl->addStretch(0);
    layout()->addWidget(bar);
    connect(buttons_.at(6), &TVantelButton::OnClick, this, &TJoinJPK::SprawdzClick);
    connect(buttons_.at(7), &TVantelButton::OnClick, this, &TJoinJPK::JoinXML);
}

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
        TVantelButton *b = findChild<TVantelButton *>(buttonName);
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
    addItem(popup_, QStringLiteral("ZmienNazwe2"), QStringLiteral("Zmień nazwę grupy"),
            QStringLiteral("Nadaje wybranej grupie nazwę (klawisz F2)"), &TJoinJPK::ZmienNazweClick);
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
        if (!isBusy())
            dodajMenu_->popup(QCursor::pos());
    });

    drawMenu_ = new TVantelDrawMenu(this);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
}

void TJoinJPK::InitColor() {
    Look::fill(this, Look::DarkGreen, true);
    Look::fill(grupy_, Qt::white, true);
    Look::fill(tree_, QColor(246, 246, 246), true);
    Look::fill(tree_->viewport(), QColor(246, 246, 246), true);
    Look::fill(przyciski_, Qt::white, true);
    Look::fill(komunikaty_, QColor(247, 247, 247), true);
    Look::fill(panelKosz_, Qt::white, true);
    panelBelkaGorna_->setColor(Look::DarkGreen);
}

// ---- work in hand -----------------------------------------------------------

// While work runs: the busy cursor over the view, the buttons and the
// preview choice disabled, the progress line shown.
void TJoinJPK::beginWork(Work work, const QString &text, bool cancellable) {
    work_ = work;
    setCursor(Qt::BusyCursor);
    for (TVantelButton *b : std::as_const(buttons_))
        b->setEnabled(false);
    preview_->setChoiceEnabled(false);
    progress_->begin(text, cancellable);
}

void TJoinJPK::endWork() {
    work_ = Work::None;
    progress_->end();
    preview_->setChoiceEnabled(true);
    for (TVantelButton *b : std::as_const(buttons_))
        b->setEnabled(true);
    unsetCursor();
    focusTree();
    emit workFinished();
    // A selection changed meanwhile is checked now (unless a close came).
    if (!isBusy() && isVisible() && groups_->selectionChangedSinceCheck())
        CheckNode();
}

bool TJoinJPK::refuseWhileBusy() const {
    if (isBusy())
        QApplication::beep();
    return isBusy();
}

void TJoinJPK::cancelWork() {
    switch (work_) {
    case Work::None:
        return;
    case Work::Merge:
        merger_->stop();
        break;
    default:
        task_->cancel();
        break;
    }
    RM->WriteMessageBox(QStringList{Consts::MarkErr + QStringLiteral(" Operacja przerwana")}, false);
}

// A close while work runs waits for its end: checks and previews stop at
// once, a merge as soon as that is safe.
bool TJoinJPK::closeAfterWork(QEvent *event) {
    if (!isBusy())
        return false;
    event->ignore();
    if (work_ == Work::Merge)
        merger_->stop();
    else
        task_->cancel();
    QWidget *w = window();
    connect(this, &TJoinJPK::workFinished, w, &QWidget::close,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection | Qt::UniqueConnection));
    return true;
}

// ---- the tree ------------------------------------------------------------------

QStringList TJoinJPK::getTreeViewListFiles(bool checkNodes) {
    if (checkNodes)
        CheckNode();
    return groups_->selectedFiles();
}

void TJoinJPK::focusTree() {
    if (!groups_->isEmpty() && !tree_->isHidden())
        tree_->setFocus();
}

// The picture while the tree is empty; then the log goes too.
void TJoinJPK::treeChanged() {
    if (!groups_->isEmpty()) {
        grupyStack_->setCurrentWidget(tree_);
        return;
    }
    grupyStack_->setCurrentWidget(image2_);
    preview_->hideFile();
}

void TJoinJPK::afterAdd(QStandardItem *group) {
    if (!group)
        return;
    treeChanged();
    tree_->expand(group->index());
    groups_->selectOnly(group);
    CheckNode();
    focusTree();
}

void TJoinJPK::AddFiles(const QStringList &FilesList) {
    if (refuseWhileBusy())
        return;
    afterAdd(groups_->addPaths(groups_->selectedNode(), FilesList));
    treeChanged();
    focusTree();
}

void TJoinJPK::DodajGrupeClick() {
    if (refuseWhileBusy())
        return;
    groups_->addGroup();
    treeChanged();
    // The new group holds nothing yet: no verdict and no page of another
    // group's file stay on screen.
    preview_->hideFile();
    RM->ClearAndHideMessageWindow();
    focusTree();
}

void TJoinJPK::ZmienNazweClick() {
    if (refuseWhileBusy())
        return;
    QStandardItem *node = groups_->selectedNode();
    if (!node) {
        RM->ClsWriteErr(QStringLiteral("Wybierz grupę, której nazwę chcesz zmienić"));
        return;
    }
    tree_->edit(TGroupTreeModel::groupOf(node)->index());
}

void TJoinJPK::dropOnGroups(const TGroupDrop &drop) {
    if (isBusy())
        return;
    afterAdd(groups_->drop(drop, fileBrowser_ ? fileBrowser_->VirtualExplorerEasyListview1() : nullptr));
}

void TJoinJPK::dropOnBin(const TGroupDrop &drop) {
    if (isBusy() || !drop.mime)
        return;
    if (groups_->dropOnBin(drop)) {
        if (groups_->isEmpty()) {
            treeChanged();
            RM->ClearAndHideMessageWindow();
        }
    } else if (drop.mime->hasFormat(TRitchEditMessages::DragMimeType)) {
        RM->ClearAndHideMessageWindow();
    }
}

void TJoinJPK::RemoveTreeViewNode() {
    if (refuseWhileBusy())
        return;
    if (!groups_->removeItems(groups_->selectedItems())) {
        treeChanged();
        RM->ClearAndHideMessageWindow();
    }
}

void TJoinJPK::UsunWybranyClick() {
    if (refuseWhileBusy() || groups_->selectedItems().isEmpty())
        return;
    if (GetDecision(QuestionRemove, this))
        RemoveTreeViewNode();
    focusTree();
}

void TJoinJPK::UsunWszystkoClick() {
    if (refuseWhileBusy() || groups_->isEmpty())
        return;
    if (!GetDecision(QuestionRemoveAll, this))
        return;
    groups_->removeAll();
    treeChanged();
    RM->ClearAndHideMessageWindow();
}

void TJoinJPK::RozwinGrupeClick() {
    groups_->expandGroupOfSelection();
}

void TJoinJPK::RozwinWszystkoClick() {
    tree_->expandAll();
}

void TJoinJPK::ZwinGrupeClick() {
    groups_->collapseGroupOfSelection(!isBusy());
}

void TJoinJPK::ZwinWszystkoClick() {
    tree_->collapseAll();
}

// ---- checking -----------------------------------------------------------------

void TJoinJPK::CheckNode() {
    if (work_ == Work::Check)
        task_->cancel(); // the check in hand gives way; the selection is checked once it ends
    if (isBusy())
        return;
    QStandardItem *node = groups_->selectedNode();
    if (!node) {
        groups_->settleSelection();
        return;
    }
    const bool group = TGroupTreeModel::isGroup(node);
    beginWork(Work::Check,
              group ? QStringLiteral("Sprawdzanie grupy")
                    : QStringLiteral("Sprawdzanie pliku: ") + QFileInfo(node->text()).fileName(),
              true);
    groups_->check(node, true, task_, [this](const QString &previewPath) {
        if (previewPath.isEmpty() || task_->isCancelled()) {
            if (!task_->isCancelled())
                preview_->hideFile();
            return endWork();
        }
        work_ = Work::Preview;
        preview_->showFile(previewPath, task_, [this] { endWork(); });
    });
}

void TJoinJPK::SprawdzClick() {
    if (refuseWhileBusy())
        return;
    if (!groups_->selectedNode()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK lub grupę do weryfikacji"));
        return;
    }
    if (getTreeViewListFiles(true).isEmpty())
        RM->ClsWriteErr(QStringLiteral(" Brak plików JPK do weryfikacji"));
}

// ---- preview ----------------------------------------------------------------

void TJoinJPK::showPreview(const QString &path) {
    beginWork(Work::Preview, QStringLiteral("Tworzenie podglądu"), true);
    preview_->showFile(path, task_, [this] { endWork(); });
}

void TJoinJPK::previewFirstSelectedFile() {
    if (isBusy())
        return;
    if (QStandardItem *file = groups_->firstSelectedFile())
        showPreview(file->text());
    // nothing selected: nothing to preview
}

// ---- show actions -------------------------------------------------------------

// The list window over the first file; the page is made off the GUI thread
// and the window shown modally once it is ready.
void TJoinJPK::showDocList(const QString &file, const QString &xsl, int lp, double share, int source) {
    const QString notice = TShowDocList::NoticeFor(file, lp, share);
    if (!notice.isEmpty()) {
        endWork();
        GetMessage(notice, TDialogs::defaultOwner(this));
        return;
    }
    auto page = std::make_shared<TShowDocList::Page>();
    TBackgroundTask *task = task_;
    const QString text = QStringLiteral("Czytanie pliku: ") + QFileInfo(file).fileName();
    task_->start(
        [task, page, file, xsl, source, text] {
            task->report(text, 0, 0);
            *page = TShowDocList::BuildPage(file, xsl, TShowDocList::Source(source),
                                            [&](qint64 d, qint64 t) { task->report(text, d, t); });
        },
        [this, page, file] {
            const bool show = !task_->wasCancelled();
            // The window itself is shown with the normal cursor; it is modal,
            // so nothing else can start while it is open.
            endWork();
            if (!show)
                return;
            TShowDocList list(TDialogs::defaultOwner(this));
            list.ShowPage(file, task_->error().isEmpty() ? *page : TShowDocList::Page{task_->error(), false});
            focusTree();
        });
}

void TJoinJPK::PokazJakoXML() {
    if (refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    beginWork(Work::List, QStringLiteral("Czytanie pliku"), true);
    showDocList(files.first(), QString(), 1, 1.0, int(TShowDocList::Source::WholeFile));
}

void TJoinJPK::PokazJakoTree() {
    if (refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    beginWork(Work::List, QStringLiteral("Czytanie pliku"), true);
    showDocList(files.first(), sPathXSL + QStringLiteral("tree-view.xsl"), 1, 1.0,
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
    const QString file = files.first();
    const QString text = QStringLiteral("Liczenie dokumentów: ") + QFileInfo(file).fileName();
    beginWork(Work::List, text, true);
    struct Counts {
        int sale = 0;
        int purchase = 0;
    };
    auto counts = std::make_shared<Counts>();
    TBackgroundTask *task = task_;
    task_->start(
        [task, counts, file, text] {
            TJpkExtract::countRows(file, &counts->sale, &counts->purchase,
                                   [&](qint64 d, qint64 t) { task->report(text, d, t); });
        },
        [this, counts, file, sale] {
            if (task_->wasCancelled())
                return endWork();
            const int count = sale ? counts->sale : counts->purchase;
            const int all = counts->sale + counts->purchase;
            const double share = all == 0 ? 0.0 : std::round(double(count) / double(all) * 1000.0) / 1000.0;
            showDocList(file,
                        sPathXSL + (sale ? QStringLiteral("jpk-list-doc-sale.xsl")
                                         : QStringLiteral("jpk-list-doc-purchase.xsl")),
                        count, share,
                        int(sale ? TShowDocList::Source::SaleRows : TShowDocList::Source::PurchaseRows));
        });
}

void TJoinJPK::PokazJakoListeDokumentowSprzedazy() {
    PokazListe(true);
}

void TJoinJPK::PokazJakoListeDokumentowZakupow() {
    PokazListe(false);
}

// ---- merging ------------------------------------------------------------------

void TJoinJPK::setStoreDoc(TStoreDoc store) {
    merger_->setStoreDoc(std::move(store));
}

void TJoinJPK::setRemovalPause(int ms) {
    merger_->setRemovalPause(ms);
}

int TJoinJPK::lastDocumentId() const {
    return merger_->lastDocumentId();
}

QString TJoinJPK::joinFile() const {
    return merger_->joinFile();
}

void TJoinJPK::JoinXML() {
    if (refuseWhileBusy())
        return;
    // 1. The selected group and its files.
    QStandardItem *group = groups_->firstSelectedGroup();
    const QStringList files = group ? TGroupTreeModel::filesOf(group) : QStringList();
    if (!group || files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral(" Wybierz grupę z plikami JPK do scalenia"));
        focusTree();
        return;
    }
    mergedGroup_ = QPersistentModelIndex(group->index());
    beginWork(Work::Merge, QStringLiteral("Scalanie: sprawdzanie plików"), true);
    merger_->start(files, [this] { endWork(); });
}

// ---- adding through the file browser ----------------------------------------------

TFileBrowser *TJoinJPK::FileBrowser() const {
    return fileBrowser_;
}

void TJoinJPK::DodajPlikiClick() {
    if (refuseWhileBusy())
        return;
    if (!fileBrowser_) {
        fileBrowser_ = new TFileBrowser(komunikaty_);
        fileBrowser_->setPathINI(sPathINI);
        static_cast<QGridLayout *>(komunikaty_->layout())->addWidget(fileBrowser_, 0, 0);
        fileBrowser_->onChoose = [this](const QStringList &paths) { closeFileBrowser(paths, true); };
        fileBrowser_->onClose = [this] { closeFileBrowser({}, false); };
        fileBrowser_->onFirstShowStart = [this] {
            RM->ClsWriteOK(QStringLiteral("Szukanie ostatnio używanych katalogów......Proszę czekać"));
        };
        fileBrowser_->onFirstShowDone = [this] { RM->ClearAndHideMessageWindow(); };
    }
    if (komunikaty_->height() < 350)
        MoveSplitter(splitter1_, 350);
    if (panelPrawy_->width() > 250)
        MoveSplitter(splitter2_, 250);
    fileBrowser_->show();
    fileBrowser_->raise();
    fileBrowser_->setFocus();
}

void TJoinJPK::closeFileBrowser(const QStringList &chosen, bool choose) {
    MoveSplitter(splitter1_, splitter1Position_);
    MoveSplitter(splitter2_, splitter2Position_);
    if (choose && !chosen.isEmpty())
        AddFiles(chosen);
    focusTree();
}

// ---- printing and the log -----------------------------------------------------------

void TJoinJPK::PrintMessages() {
    if (RM->RichEdit1()->toPlainText().trimmed().isEmpty())
        GetMessage(QStringLiteral("Brak komunikatów do wydruku "), this);
    else
        RM->Print();
}

void TJoinJPK::PrintHeaders() {
    if (preview_->isShowingFile())
        preview_->Print();
    else
        GetMessage(QStringLiteral("Brak danych do wydruku "), this);
}

void TJoinJPK::ClearAndShowMessageWindow() {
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

// ---- sizes ----------------------------------------------------------------------

void TJoinJPK::MoveSplitter(QSplitter *Splitter, int Location) {
    if (!Splitter)
        return;
    // The room a splitter shares out follows from the view's own size, so
    // that sizes set before the layout has run (or while it catches up)
    // come out right.
    const int body = height() - 40 - (panelBelkaGorna_->isHidden() ? 0 : 26);
    const int room = (Splitter == splitter2_ ? width() : body) - Splitter->handleWidth();
    if (room <= 0)
        return;
    Location = qBound(0, Location, room - 1);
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
    MoveSplitter(splitter3_, qRound(height() * s3Procent_));
    if (!fileBrowser_)
        return; // before the browser is first opened only the bin follows
    if (!fileBrowser_->isHidden()) {
        if (komunikaty_->height() < 350 || splitter1_->sizes().value(0) < 350)
            MoveSplitter(splitter1_, 350);
        if (panelPrawy_->width() > 250)
            MoveSplitter(splitter2_, 250);
    } else {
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
    if (firstShow_) {
        firstShow_ = false;
        preview_->hideFile();
        if (QWidget *w = window(); w && w != this)
            w->installEventFilter(this);
    }
    focusTree();
}

void TJoinJPK::closeEvent(QCloseEvent *event) {
    if (closeAfterWork(event))
        return;
    groups_->saveGroups();
    delete fileBrowser_;
    event->accept();
}

bool TJoinJPK::eventFilter(QObject *watched, QEvent *event) {
    // The program closes when the work in hand is over.
    if (event->type() == QEvent::Close && watched == window() && watched != this && closeAfterWork(event))
        return true;
    if (event->type() == QEvent::Resize) {
        if (watched == grupy_)
            image2_->setPixmap(MergePictures::groupsBackground(grupy_->width(), grupy_->height()));
        else if (watched == panelKosz_)
            imageKosz_->setPixmap(Pictures::bin(panelKosz_->width(), panelKosz_->height()));
    }
    return QWidget::eventFilter(watched, event);
}
