/*
 * Runs the merge view: a tree of file groups, a log, a preview and a bin, joined to the controller
 * and runners that do the real work. A job starts with beginWork, which notes its kind in work_,
 * goes on in the shared background task, and comes back through a callback on its way to endWork.
 * Stages can follow each other without endWork between them, as when sorting leads to checking or
 * a check to a preview. Because jobs share one task, commands that start work or change the groups
 * first make sure that nothing is running. The last part keeps the splitter positions right
 * through resizing and while the file browser is open.
 */
#include "merge_ui/JoinJPK.h"

#include "merge/GroupTreeModel.h"
#include "merge/JpkExtract.h"
#include "merge_ui/DropArea.h"
#include "merge_ui/FileBrowser.h"
#include "merge_ui/GroupTreeController.h"
#include "merge_ui/GroupTreeView.h"
#include "merge_ui/JoinJPKCommands.h"
#include "merge_ui/MergeAllRunner.h"
#include "merge_ui/MergePictures.h"
#include "merge_ui/MergeRunner.h"
#include "merge_ui/PreviewPane.h"
#include "merge_ui/ShowDocList.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ViewFrame.h"
#include "uikit/WorkProgress.h"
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

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Both questions say that only this window's entries go and that the user's files stay on disk.
const QString QuestionRemove = QStringLiteral("Usunąć zaznaczony element ?") + Consts::CRLF + Consts::CRLF +
                               QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                               Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");
const QString QuestionRemoveAll = QStringLiteral("Usunąć wszystkie elementy ?") + Consts::CRLF +
                                  Consts::CRLF +
                                  QStringLiteral("Operacja nie usunie żadnych plików użytkownika.") +
                                  Consts::CRLF + QStringLiteral("Usunięte będą tylko zapisy z tego okna.");

} // namespace

// The order of building matters. The model comes before buildPanels, which hands it to the tree;
// the command bar needs the layout made there, and InitColor needs the command bar. The controller
// and the runners come last, as they take the log, the tree and the progress line.
TJoinJPK::TJoinJPK(const TPathInit &paths, TdmJPK &dm, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("JoinJPK"));
    setWindowTitle(QStringLiteral("Taliron"));
    resize(1000, 640);
    sPathXSD = paths.sPathXSD;
    sPathXSL = paths.sPathXSL;
    sPathJPK = paths.sPathJPK;
    sPathINI = paths.sPathINI;
    sPathTMP = paths.sPathTMP;
    sPathEXE = paths.sPathEXE;
    // One task serves sorting, checking, previews, lists and both runners, so a cancel or a wait
    // on it concerns whichever job is in hand.
    task_ = new TBackgroundTask(this);
    model_ = new TGroupTreeModel(this);
    model_->setImages(MergePictures::treeImages());
    buildPanels();
    commands_ = new TJoinJPKCommands(this);
    layout()->addWidget(commands_->bar());
    progress_ = commands_->progress();
    connect(task_, &TBackgroundTask::progressed, progress_, &TWorkProgress::report);
    connect(progress_, &TWorkProgress::cancelRequested, this, &TJoinJPK::cancelWork);
    connect(progress_, &TWorkProgress::busyChanged, this,
            [this](bool busy) { preview_->setChoiceEnabled(!busy); });
    // The background picture of the groups opens the "Dodaj" menu.
    connect(image2_, &TPictureLabel::clicked, this, [this] {
        if (!isBusy())
            commands_->dodajMenu()->popup(QCursor::pos());
    });
    InitColor();

    groups_ = new TGroupTreeController(model_, tree_, RM, this);
    groups_->setPaths(sPathXSD, sPathINI);
    connect(groups_, &TGroupTreeController::selectionNeedsCheck, this, &TJoinJPK::CheckNode);
    preview_->setPathXSL(sPathXSL);
    connect(preview_, &TPreviewPane::choiceClicked, this, &TJoinJPK::previewFirstSelectedFile);

    merger_ = new TMergeRunner(RM, progress_, task_, this);
    merger_->setPaths(sPathXSD, sPathXSL, sPathTMP);
    // Without a connection the runner is simply given no database name; the same holds for
    // mergeAll_ below.
    if (dm.isConnect())
        merger_->setDatabase(dm.Connection().connectionName());
    connect(merger_, &TMergeRunner::groupStored, this, [this] {
        // The tree took no changes since the merge began.
        if (mergedGroup_.isValid())
            groups_->removeItems({model_->itemFromIndex(mergedGroup_)});
        // Removing rows can make the view pick a neighbouring node. The selection is cleared first
        // and settled after, so that no check starts for a node the user did not choose.
        tree_->selectionModel()->clearSelection();
        groups_->settleSelection();
        preview_->hideFile();
        treeChanged();
    });
    connect(merger_, &TMergeRunner::sendViewRequested, this, &TJoinJPK::sendViewRequested);

    mergeAll_ = new TMergeAllRunner(RM, progress_, task_, this);
    mergeAll_->setPaths(sPathXSD, sPathXSL, sPathTMP);
    if (dm.isConnect())
        mergeAll_->setDatabase(dm.Connection().connectionName());
    connect(mergeAll_, &TMergeAllRunner::groupChecked, this, [this](const QPersistentModelIndex &g, bool ok) {
        // A persistent index turns invalid when its row goes, so a verdict for a vanished group is
        // dropped.
        if (g.isValid())
            model_->setState(model_->itemFromIndex(g),
                             ok ? TGroupTreeModel::nsCorrect : TGroupTreeModel::nsIncorrect);
    });
    connect(mergeAll_, &TMergeAllRunner::groupsStored, this, [this](const QList<QPersistentModelIndex> &gs) {
        // The indexes are turned into items before anything is removed, and the groups then go in
        // one call.
        QList<QStandardItem *> items;
        for (const QPersistentModelIndex &g : gs)
            if (g.isValid())
                items << model_->itemFromIndex(g);
        groups_->removeItems(items);
        tree_->selectionModel()->clearSelection();
        groups_->settleSelection();
        preview_->hideFile();
        treeChanged();
    });
    connect(mergeAll_, &TMergeAllRunner::sendViewRequested, this, &TJoinJPK::sendViewRequested);

    // The view is not shown yet, so MoveSplitter works these out from the size set by resize
    // above: 230 px for the log, 430 px for the right panel, 70 px for the bin.
    MoveSplitter(frame_->splitter1(), 230);
    MoveSplitter(frame_->splitter2(), 430);
    MoveSplitter(frame_->splitter3(), 70);
    // Loaded before saveOnChange is set up below, so that filling the tree does not itself count
    // as a change to save.
    groups_->loadGroups();
    treeChanged();
    // Every change of the groups is on disk at once, not only at exit.
    if (!sPathINI.isEmpty())
        model_->saveOnChange(sPathINI + Consts::GrupyXml);
    recordShares();
}

// Cancelling comes first to keep the wait short. The wait has to happen here, while the log, the
// tree and the runners still exist; as children they are deleted only after this body.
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

    frame_ = new TViewFrame(this, this, true, TViewFrame::Handles::Plain);
    layout->addWidget(frame_->splitter2(), 1);

    // The groups come first among the children, so that the viewer, which
    // hands the focus back to its owner's first tree, finds the group tree.
    grupy_ = new TDropArea(nullptr);
    // It has no parent until splitter1 takes it over further down; the same goes for komunikaty_.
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
    // The filter hears the panel's resizes, on which eventFilter makes the background picture
    // anew.
    grupy_->installEventFilter(this);

    komunikaty_ = new QWidget(nullptr);
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
    auto *kl = new QGridLayout(komunikaty_);
    kl->setContentsMargins(0, 0, 0, 0);
    RM = new TRitchEditMessages(komunikaty_);
    RM->setObjectName(QStringLiteral("RM"));
    // Cell 0, 0 is used again by the file browser, which dodajPlikiClick lays over the log.
    kl->addWidget(RM, 0, 0);
    // The log goes in before the groups: MoveSplitter takes the first size of splitter1 as the
    // log's height.
    frame_->splitter1()->addWidget(komunikaty_);
    frame_->splitter1()->addWidget(grupy_);

    preview_ = new TPreviewPane(this, frame_->splitter3());
    // A widget created with a splitter as its parent joins it at the end, and MoveSplitter counts
    // on the bin being last.
    panelKosz_ = new TDropArea(frame_->splitter3());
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
    frame_->finish();
    // The positions follow a moved splitter too.
    connect(frame_->splitter1(), &QSplitter::splitterMoved, this, [this] {
        // Sizes set by MoveSplitter are passed over. The 350 px lent to the file browser therefore
        // do not overwrite the position that closeFileBrowser gives back.
        if (!applyingSizes_ && height() > 0)
            splitter1Position_ = komunikaty_->height();
    });
    connect(frame_->splitter2(), &QSplitter::splitterMoved, this, [this] {
        if (!applyingSizes_ && width() > 0)
            splitter2Position_ = frame_->panelPrawy()->width();
    });

    // Drops and the tree's menu; nothing lands while work runs.
    tree_->acceptsDrop = [this](const QMimeData *m) { return !isBusy() && groups_->acceptsDrop(m); };
    // groups_ does not exist yet at this point; the lambdas read it when a drop comes, which is
    // after the constructor has set it.
    tree_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    // The panel takes the same drops as the tree, so that files can also land while the picture
    // stands in the tree's place.
    grupy_->acceptsDrop = tree_->acceptsDrop;
    grupy_->onDrop = [this](const TGroupDrop &d) { dropOnGroups(d); };
    panelKosz_->acceptsDrop = [this](const QMimeData *m) { return !isBusy() && groups_->acceptsBinDrop(m); };
    panelKosz_->onDrop = [this](const TGroupDrop &d) { dropOnBin(d); };
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (commands_)
            commands_->popup()->popup(tree_->viewport()->mapToGlobal(pos));
    });
}

// The tree's viewport is filled as well as the tree, because a scroll area paints its contents
// there.
void TJoinJPK::InitColor() {
    Look::fill(this, Look::DarkGreen, true);
    Look::fill(grupy_, Qt::white, true);
    Look::fill(tree_, QColor(246, 246, 246), true);
    Look::fill(tree_->viewport(), QColor(246, 246, 246), true);
    commands_->InitColor();
    Look::fill(komunikaty_, QColor(247, 247, 247), true);
    Look::fill(panelKosz_, Qt::white, true);
    panelBelkaGorna_->setColor(Look::DarkGreen);
}

// ---- work in hand -----------------------------------------------------------

// While work runs: the busy cursor, the buttons and the preview choice
// disabled, the progress line shown.
void TJoinJPK::beginWork(Work work, const QString &text, bool cancellable) {
    // The kind is set before the progress line starts, so that whoever hears of the busy state can
    // already cancel the right job. The call is also made with work still in hand, to pass to the
    // next stage.
    work_ = work;
    progress_->begin(text, cancellable);
}

// work_ is cleared and the progress line ended before workFinished goes out, so a listener finds
// the view idle and may start something new. That is why isBusy is asked again after the signal.
void TJoinJPK::endWork() {
    work_ = Work::None;
    progress_->end();
    focusTree();
    emit workFinished();
    // A selection changed meanwhile is checked now (unless a close came).
    if (!isBusy() && isVisible() && groups_->selectionChangedSinceCheck())
        CheckNode();
}

// Only asks the job to stop. The view stays busy until the job's own callback reaches endWork, so
// nothing new may be started right after this call.
void TJoinJPK::cancelWork() {
    switch (work_) {
    case Work::None:
        return;
    case Work::Merge:
        // The runners have their own stop, since a merge cannot be broken off at every moment; the
        // kinds under default (Sort, Check, Preview, List) just use the task.
        merger_->stop();
        break;
    case Work::MergeAll:
        mergeAll_->stop();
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
    // Makes the same choice as cancelWork but writes no line to the log. True means the close was
    // held back and the caller must not go on with it.
    return progress_->closeAfterWork(event, [this] {
        if (work_ == Work::Merge)
            merger_->stop();
        else if (work_ == Work::MergeAll)
            mergeAll_->stop();
        else
            task_->cancel();
    });
}

// ---- the tree ------------------------------------------------------------------

QStringList TJoinJPK::getTreeViewListFiles(bool checkNodes) {
    // The check runs on in the background, so the files come back without waiting for its verdict.
    if (checkNodes)
        CheckNode();
    return groups_->selectedFiles();
}

// While the picture is the stack's current page the tree is hidden, and the focus is left where it
// is.
void TJoinJPK::focusTree() {
    if (!groups_->isEmpty() && !tree_->isHidden())
        tree_->setFocus();
}

// The picture while the tree is empty; then the log goes too.
void TJoinJPK::treeChanged() {
    // To be called after whatever may fill or empty the tree; it does nothing harmful when the
    // state is the same as before.
    if (!groups_->isEmpty()) {
        grupyStack_->setCurrentWidget(tree_);
        return;
    }
    grupyStack_->setCurrentWidget(image2_);
    preview_->hideFile();
}

// Null means that nothing was added or moved. Otherwise the tree has to be on show before it can
// take the focus, and the group has to be selected before CheckNode, which checks what is
// selected.
void TJoinJPK::afterAdd(QStandardItem *group) {
    if (!group)
        return;
    treeChanged();
    tree_->expand(group->index());
    groups_->selectOnly(group);
    CheckNode();
    focusTree();
}

// The selected node is passed on as the target for sorting; with nothing selected it is null.
void TJoinJPK::AddFiles(const QStringList &FilesList) {
    if (progress_->refuseWhileBusy())
        return;
    sortFiles(groups_->selectedNode(), FilesList);
}

// Files added together go to the groups of their taxpayer, form and period;
// the keys are read off the GUI thread.
void TJoinJPK::sortFiles(QStandardItem *target, const QStringList &paths) {
    // An empty list ends here too, as none_of is true for it; the view does not turn busy for
    // nothing.
    if (std::none_of(paths.begin(), paths.end(), &TGroupTreeModel::IsJpkFileName))
        return;
    beginWork(Work::Sort, QStringLiteral("Porządkowanie plików"), true);
    groups_->sortIn(target, paths, task_, [this](const TGroupSorting::Result &r) { afterSort(r); });
}

void TJoinJPK::afterSort(const TGroupSorting::Result &r) {
    // Comes before the test for an empty result, so the right page shows however the sorting
    // ended. After a cancel nothing was placed, r.groups is empty and the work just ends.
    treeChanged();
    if (r.groups.isEmpty())
        return endWork();
    for (QStandardItem *g : r.groups)
        tree_->expand(g->index());
    // With one group but some files set apart, the longer way below is taken, so that sortLines
    // can tell about those files in the log.
    if (r.groups.size() == 1 && r.apart.isEmpty()) {
        // One group: selected and checked, its own lines in the log.
        endWork();
        // Works only after endWork: with the sorting still in hand, CheckNode would return without
        // checking.
        return afterAdd(r.groups.first());
    }
    // Several: each checked, one line each, the first one selected.
    groups_->selectOnly(r.groups.first());
    // Counts the new selection as checked. Otherwise endWork would find it changed and check the
    // first group a second time.
    groups_->settleSelection();
    preview_->hideFile();
    // The sorting passes straight into the checking with no endWork between, so workFinished is
    // sent once, when both are over.
    beginWork(Work::Check, QStringLiteral("Sprawdzanie grup"), true);
    groups_->checkGroups(r.groups, TGroupTreeController::sortLines(r), task_, [this] { endWork(); });
}

void TJoinJPK::dodajGrupeClick() {
    if (progress_->refuseWhileBusy())
        return;
    groups_->addGroup();
    // The first group of an empty tree replaces the picture with the tree.
    treeChanged();
    // The new group holds nothing yet: no verdict and no page of another
    // group's file stay on screen.
    preview_->hideFile();
    RM->ClearAndHideMessageWindow();
    focusTree();
}

void TJoinJPK::zmienNazweClick() {
    if (progress_->refuseWhileBusy())
        return;
    QStandardItem *node = groups_->selectedNode();
    if (!node) {
        RM->ClsWriteErr(QStringLiteral("Wybierz grupę, której nazwę chcesz zmienić"));
        return;
    }
    // A selected file leads to its group, as only groups have a name to edit. The editor opens in
    // the tree itself.
    tree_->edit(TGroupTreeModel::groupOf(node)->index());
}

// Tree nodes dropped here are moved at once, while files from elsewhere go through the sorting
// with the node under the pointer as target.
void TJoinJPK::dropOnGroups(const TGroupDrop &drop) {
    if (isBusy())
        return;
    if (TGroupTreeController::isNodeDrop(drop))
        return afterAdd(groups_->drop(drop)); // moved by hand: where the user put them
    // The browser's list is null until the browser is first opened, and droppedPaths has to manage
    // without it.
    sortFiles(drop.target, groups_->droppedPaths(
                               drop, fileBrowser_ ? fileBrowser_->VirtualExplorerEasyListview1() : nullptr));
}

void TJoinJPK::dropOnBin(const TGroupDrop &drop) {
    if (isBusy() || !drop.mime)
        return;
    // Nodes are removed without a question, unlike in usunWybranyClick. The log is cleared only
    // when the last node went; lines dragged from the log itself clear it in the branch below.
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
    if (progress_->refuseWhileBusy())
        return;
    // removeItems returns false when it leaves the tree empty; only then do the picture come back
    // and the log close.
    if (!groups_->removeItems(groups_->selectedItems())) {
        treeChanged();
        RM->ClearAndHideMessageWindow();
    }
}

// With nothing selected no question is asked. RemoveTreeViewNode tests for running work once more
// after the answer.
void TJoinJPK::usunWybranyClick() {
    if (progress_->refuseWhileBusy() || groups_->selectedItems().isEmpty())
        return;
    if (GetDecision(QuestionRemove, this))
        RemoveTreeViewNode();
    focusTree();
}

void TJoinJPK::usunWszystkoClick() {
    if (progress_->refuseWhileBusy() || groups_->isEmpty())
        return;
    if (!GetDecision(QuestionRemoveAll, this))
        return;
    groups_->removeAll();
    treeChanged();
    RM->ClearAndHideMessageWindow();
}

// The four methods for expanding and collapsing change only how the tree looks, so they are
// allowed while work runs.
void TJoinJPK::rozwinGrupeClick() {
    groups_->expandGroupOfSelection();
}

void TJoinJPK::rozwinWszystkoClick() {
    tree_->expandAll();
}

void TJoinJPK::zwinGrupeClick() {
    // While work runs a selected file keeps the selection; when idle it passes to the file's group
    // before that closes.
    groups_->collapseGroupOfSelection(!isBusy());
}

void TJoinJPK::zwinWszystkoClick() {
    tree_->collapseAll();
}

// ---- checking -----------------------------------------------------------------

void TJoinJPK::CheckNode() {
    if (work_ == Work::Check)
        task_->cancel(); // the check in hand gives way; the selection is checked once it ends
    // A cancelled check is still in hand until its callback runs, so this call ends here. endWork
    // then sees that the selection differs from the one checked and calls this method again.
    if (isBusy())
        return;
    QStandardItem *node = groups_->selectedNode();
    if (!node) {
        // An empty selection is noted as checked, so that endWork does not come back for it.
        groups_->settleSelection();
        return;
    }
    const bool group = TGroupTreeModel::isGroup(node);
    beginWork(Work::Check,
              group ? QStringLiteral("Sprawdzanie grupy")
                    : QStringLiteral("Sprawdzanie pliku: ") + QFileInfo(node->text()).fileName(),
              true);
    groups_->check(node, true, task_, [this](const QString &previewPath) {
        // An empty path means there is no correct file to show: a group, or a file that failed.
        // The old page is hidden then, but after a cancel it stays as it was.
        if (previewPath.isEmpty() || task_->isCancelled()) {
            if (!task_->isCancelled())
                preview_->hideFile();
            return endWork();
        }
        // Only the kind changes; the progress line runs on. From here a new selection no longer
        // cancels the job, since CheckNode does that for Work::Check alone, and it is checked once
        // the preview ends.
        work_ = Work::Preview;
        preview_->showFile(previewPath, task_, [this] { endWork(); });
    });
}

// One call both starts the check and fetches the files. An empty group passes the first test but
// gives an empty list, which brings the second message.
void TJoinJPK::sprawdzClick() {
    if (progress_->refuseWhileBusy())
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
    // Has no test of its own for running work, so the caller must make sure that the view is idle.
    beginWork(Work::Preview, QStringLiteral("Tworzenie podglądu"), true);
    preview_->showFile(path, task_, [this] { endWork(); });
}

void TJoinJPK::previewFirstSelectedFile() {
    if (isBusy())
        return;
    // Looks for a file anywhere in the selection, so one is found even when a group is the current
    // node.
    if (QStandardItem *file = groups_->firstSelectedFile())
        showPreview(file->text());
    // nothing selected: nothing to preview
}

// ---- show actions -------------------------------------------------------------

// The list window over the first file; the page is made off the GUI thread
// and the window shown modally once it is ready.
void TJoinJPK::showDocList(const QString &file, const QString &xsl, int lp, double share, int source) {
    // Expects the work to be begun by the caller and ends it on each path. A notice for this file,
    // count and share is shown instead of the list, and no page is built.
    const QString notice = TShowDocList::NoticeFor(file, lp, share);
    if (!notice.isEmpty()) {
        endWork();
        GetMessage(notice, TDialogs::defaultOwner(this));
        return;
    }
    // The page is written in the background and read in the callback. Both lambdas share it, so it
    // lives as long as either of them, and the background one does not touch the view.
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
            // Read before endWork, because that may start a check of a changed selection on the
            // same task.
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
    if (progress_->refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    beginWork(Work::List, QStringLiteral("Czytanie pliku"), true);
    // The whole file needs no counting, so a count of 1 and a share of 1.0 are given as fixed
    // values, and no stylesheet is named.
    showDocList(files.first(), QString(), 1, 1.0, int(TShowDocList::Source::WholeFile));
}

void TJoinJPK::PokazJakoTree() {
    if (progress_->refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    beginWork(Work::List, QStringLiteral("Czytanie pliku"), true);
    // The stylesheet's name is simply put after sPathXSL, so that path must end with a separator.
    showDocList(files.first(), sPathXSL + QStringLiteral("tree-view.xsl"), 1, 1.0,
                int(TShowDocList::Source::WholeFile));
}

// Uses the task twice under one beginWork: first to count the rows, then, through showDocList, to
// build the page.
void TJoinJPK::pokazListe(bool sale) {
    if (progress_->refuseWhileBusy())
        return;
    const QStringList files = getTreeViewListFiles(false);
    if (files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral("Wybierz plik JPK"));
        return;
    }
    const QString file = files.first();
    const QString text = QStringLiteral("Liczenie dokumentów: ") + QFileInfo(file).fileName();
    beginWork(Work::List, text, true);
    // Held by both lambdas, like the page in showDocList; the numbers are read only after the
    // counting is over.
    struct Counts {
        int sale = 0;
        int purchase = 0;
    };
    auto counts = std::make_shared<Counts>();
    TBackgroundTask *task = task_;
    task_->start(
        [task, counts, file, text] {
            // Both kinds are counted whichever list is wanted, since the share needs their sum.
            TJpkExtract::countRows(file, &counts->sale, &counts->purchase,
                                   [&](qint64 d, qint64 t) { task->report(text, d, t); });
        },
        [this, counts, file, sale] {
            if (task_->wasCancelled())
                return endWork();
            const int count = sale ? counts->sale : counts->purchase;
            const int all = counts->sale + counts->purchase;
            // The part of the wanted rows among all, to three places: 1 sale and 2 purchases give
            // 333.33, rounded to 333, so 0.333. A file without rows gives 0.0 instead of a
            // division by zero.
            const double share = all == 0 ? 0.0 : std::round(double(count) / double(all) * 1000.0) / 1000.0;
            // The work is still in hand here; showDocList starts the task again and calls endWork
            // itself.
            showDocList(file,
                        sPathXSL + (sale ? QStringLiteral("jpk-list-doc-sale.xsl")
                                         : QStringLiteral("jpk-list-doc-purchase.xsl")),
                        count, share,
                        int(sale ? TShowDocList::Source::SaleRows : TShowDocList::Source::PurchaseRows));
        });
}

void TJoinJPK::PokazJakoListeDokumentowSprzedazy() {
    pokazListe(true);
}

void TJoinJPK::PokazJakoListeDokumentowZakupow() {
    pokazListe(false);
}

// ---- merging ------------------------------------------------------------------

void TJoinJPK::setStoreDoc(TStoreDoc store) {
    // The first runner gets a copy and the second the original. The other way round, the first
    // would be handed an already emptied function.
    merger_->setStoreDoc(store);
    mergeAll_->setStoreDoc(std::move(store));
}

void TJoinJPK::setRemovalPause(int ms) {
    merger_->setRemovalPause(ms);
}

double TJoinJPK::s2Procent() const {
    return frame_->s2Procent();
}

// This and joinFile tell only of the single merge; what mergeAll_ stored does not appear in them.
int TJoinJPK::lastDocumentId() const {
    return merger_->lastDocumentId();
}

QString TJoinJPK::joinFile() const {
    return merger_->joinFile();
}

void TJoinJPK::JoinXML() {
    if (progress_->refuseWhileBusy())
        return;
    // 1. The selected group and its files.
    QStandardItem *group = groups_->firstSelectedGroup();
    // filesOf is asked only when a group is selected; an empty group then gets the same message as
    // none at all.
    const QStringList files = group ? TGroupTreeModel::filesOf(group) : QStringList();
    if (!group || files.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral(" Wybierz grupę z plikami JPK do scalenia"));
        focusTree();
        return;
    }
    // Kept for groupStored, which removes this group when the merge is stored. A persistent index
    // still points to the group if rows above it go.
    mergedGroup_ = QPersistentModelIndex(group->index());
    beginWork(Work::Merge, QStringLiteral("Scalanie: sprawdzanie plików"), true);
    merger_->start(files, [this] { endWork(); });
}

void TJoinJPK::JoinAllXML() {
    if (progress_->refuseWhileBusy())
        return;
    QList<TMergeAllRunner::Group> groups;
    // Empty groups are left out, and so is the group for files that fit nowhere. That one is known
    // by its mark or by its name, and either is enough.
    for (int i = 0; i < model_->rowCount(); ++i) {
        QStandardItem *g = model_->item(i);
        if (g->rowCount() > 0 && !TGroupSorting::isApart(g) && g->text() != TGroupSorting::ApartGroupName)
            groups << TMergeAllRunner::Group{QPersistentModelIndex(g->index()), g->text(),
                                             TGroupTreeModel::filesOf(g)};
    }
    if (groups.isEmpty()) {
        RM->ClsWriteErr(QStringLiteral(" Brak grup z plikami JPK do scalenia"));
        focusTree();
        return;
    }
    // Hidden before the start, since the file shown may belong to a group that the merge is about
    // to remove.
    preview_->hideFile();
    beginWork(Work::MergeAll, QStringLiteral("Scal wszystkie: sprawdzanie grup"), true);
    mergeAll_->start(groups, [this] { endWork(); });
}

// ---- adding through the file browser ----------------------------------------------

TFileBrowser *TJoinJPK::FileBrowser() const {
    return fileBrowser_;
}

void TJoinJPK::dodajPlikiClick() {
    if (progress_->refuseWhileBusy())
        return;
    // Made on the first use and then kept, so the callbacks are set once.
    if (!fileBrowser_) {
        fileBrowser_ = new TFileBrowser(komunikaty_);
        fileBrowser_->setPathINI(sPathINI);
        // The cast holds because buildPanels gives komunikaty_ a grid layout. The browser shares
        // the log's cell and covers it once raised.
        static_cast<QGridLayout *>(komunikaty_->layout())->addWidget(fileBrowser_, 0, 0);
        fileBrowser_->onChoose = [this](const QStringList &paths) { closeFileBrowser(paths, true); };
        fileBrowser_->onClose = [this] { closeFileBrowser({}, false); };
        fileBrowser_->onFirstShowStart = [this] {
            RM->ClsWriteOK(QStringLiteral("Szukanie ostatnio używanych katalogów......Proszę czekać"));
        };
        fileBrowser_->onFirstShowDone = [this] { RM->ClearAndHideMessageWindow(); };
    }
    // The browser needs room: at least 350 px of height, and no more than 250 px for the panel on
    // the right. The remembered positions are not touched, so closing can go back to them.
    if (komunikaty_->height() < 350)
        MoveSplitter(frame_->splitter1(), 350);
    if (frame_->panelPrawy()->width() > 250)
        MoveSplitter(frame_->splitter2(), 250);
    fileBrowser_->show();
    fileBrowser_->raise();
    fileBrowser_->setFocus();
}

// Both choosing and closing end here, and the splitters go back first in either case. Files are
// added only after a choice, and AddFiles may still refuse them while work runs.
void TJoinJPK::closeFileBrowser(const QStringList &chosen, bool choose) {
    MoveSplitter(frame_->splitter1(), splitter1Position_);
    MoveSplitter(frame_->splitter2(), splitter2Position_);
    if (choose && !chosen.isEmpty())
        AddFiles(chosen);
    focusTree();
}

// ---- printing and the log -----------------------------------------------------------

void TJoinJPK::PrintMessages() {
    // A log with nothing but spaces or line breaks counts as empty.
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
    // An open browser lies over the log, so it is cancelled before the log is shown; the method
    // below does the same before hiding it.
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
    const int bar = commands_ ? commands_->bar()->sizeHint().height() : 40;
    // The 26 is the fixed height given to the title panel in buildPanels; it counts only when that
    // panel is not hidden.
    const int body = height() - bar - (panelBelkaGorna_->isHidden() ? 0 : 26);
    // In a view of 1000 by 640 with a 40 px bar, a hidden title panel and 4 px handles, splitter1
    // has 596 px to share: a Location of 230 gives 230 and 366. Splitter2 has 996 px, so 430 gives
    // 566 and 430.
    const int room = (Splitter == frame_->splitter2() ? width() : body) - Splitter->handleWidth();
    // With no room the sizes stay as they are; it also keeps the upper limit below from falling
    // under zero.
    if (room <= 0)
        return;
    // At least one pixel is left for the other side: with 596 px of room, 700 becomes 595.
    Location = qBound(0, Location, room - 1);
    // Tells the splitterMoved handlers that the program is setting the sizes, not the user.
    applyingSizes_ = true;
    if (Splitter == frame_->splitter1())
        Splitter->setSizes({Location, room - Location}); // Komunikaty on top
    else
        Splitter->setSizes({room - Location, Location}); // PanelPrawy, PanelKosz at the end
    applyingSizes_ = false;
}

// The shares of the designed sizes: Komunikaty 230 px high, PanelPrawy
// 430 px wide, PanelKosz 70 px high.
void TJoinJPK::recordShares() {
    // At least 1, since the shares are divided by these.
    const int h = qMax(1, height());
    const int w = qMax(1, width());
    splitter1Position_ = 230;
    splitter2Position_ = 430;
    // For a view 1000 wide and 640 high the shares are 230/640, about 0.36, then 430/1000 = 0.43
    // and 70/640, about 0.11.
    frame_->setShares(double(splitter1Position_) / h, double(splitter2Position_) / w, 70.0 / h);
    firstShow_ = true;
}

void TJoinJPK::applyResizeRules() {
    // The bin takes its share of the new height at every resize, whatever the browser does.
    MoveSplitter(frame_->splitter3(), qRound(height() * frame_->s3Procent()));
    if (!fileBrowser_)
        return; // before the browser is first opened only the bin follows
    if (!fileBrowser_->isHidden()) {
        // The panel's height and the splitter's own sizes can differ until the layout has run, so
        // being short in either one is enough. The remembered positions stay unchanged while the
        // browser is open.
        if (komunikaty_->height() < 350 || frame_->splitter1()->sizes().value(0) < 350)
            MoveSplitter(frame_->splitter1(), 350);
        if (frame_->panelPrawy()->width() > 250)
            MoveSplitter(frame_->splitter2(), 250);
    } else {
        // The positions are worked out anew from the shares and also remembered, so that the
        // browser's closing returns to sizes that fit the new view.
        splitter1Position_ = qRound(height() * frame_->s1Procent());
        splitter2Position_ = qRound(width() * frame_->s2Procent());
        MoveSplitter(frame_->splitter1(), splitter1Position_);
        MoveSplitter(frame_->splitter2(), splitter2Position_);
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
        // Done once, so the filter is installed a single time. It waits for the first show because
        // only then is the view sure to sit in its final window; a view that is its own window
        // gets its close through closeEvent.
        firstShow_ = false;
        preview_->hideFile();
        if (QWidget *w = window(); w && w != this)
            w->installEventFilter(this);
    }
    focusTree();
}

void TJoinJPK::closeEvent(QCloseEvent *event) {
    // While work runs the close is put off, and the groups are not saved until it comes again.
    if (closeAfterWork(event))
        return;
    groups_->saveGroups();
    delete fileBrowser_;
    event->accept();
}

// Serves three watched objects: the window, whose close is held back while work runs, and the two
// panels with pictures that follow their size.
bool TJoinJPK::eventFilter(QObject *watched, QEvent *event) {
    // The program closes when the work in hand is over.
    if (event->type() == QEvent::Close && watched == window() && watched != this && closeAfterWork(event))
        return true;
    // The pictures are made for the panel's new size. Their labels ignore their own size hints, so
    // a larger picture cannot push the panel wider and set off another resize.
    if (event->type() == QEvent::Resize) {
        if (watched == grupy_)
            image2_->setPixmap(MergePictures::groupsBackground(grupy_->width(), grupy_->height()));
        else if (watched == panelKosz_)
            imageKosz_->setPixmap(Pictures::bin(panelKosz_->width(), panelKosz_->height()));
    }
    // Resizes are passed on, so the panels still lay themselves out.
    return QWidget::eventFilter(watched, event);
}
