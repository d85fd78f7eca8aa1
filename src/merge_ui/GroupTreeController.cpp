/*
 * Loads, edits, checks and saves a tree of groups and their files, and tells when the user's
 * selection calls for a new check. Reading and checking files goes through TBackgroundTask::start:
 * the first function works on copied paths and leaves its result in a shared object, the second
 * brings that result into the tree and the log. Rows can go while a task runs, so nodes are
 * carried over as persistent indexes and tested before use. Loading, adding, moving and removing
 * end by recording the selection as settled, so that the program's own changes do not ask for a
 * check. setPaths has to come first, since loading and saving do nothing without the settings
 * path.
 */
#include "merge_ui/GroupTreeController.h"

#include "jpkxml/XmlValidator.h"
#include "merge/GroupCheck.h"
#include "merge/GroupTreeModel.h"
#include "merge/TreeViewToXML.h"
#include "merge/XMLToTreeView.h"
#include "merge_ui/GroupTreeView.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PolishPlural.h"
#include "uikit/RitchEditMessages.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <memory>

namespace {
// Keeps the order of the urls and drops those that are not local, so a drop of web links alone
// gives an empty list.
QStringList localPaths(const QMimeData *mime) {
    QStringList paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// exists only matters for a failed verdict, where it tells a file that is gone from one that is
// wrong.
int stateOf(const TGroupCheck::FileVerdict &v) {
    if (v.ok)
        return TGroupTreeModel::nsCorrect;
    return v.exists ? TGroupTreeModel::nsIncorrect : TGroupTreeModel::nsMissing;
}
} // namespace

TGroupTreeController::TGroupTreeController(TGroupTreeModel *model, TGroupTreeView *tree,
                                           TRitchEditMessages *log, QObject *parent)
    : QObject(parent), model_(model), tree_(tree), log_(log) {
    // One user action can send selectionChanged several times. Each signal restarts this zero
    // timer, so the test runs once, after control is back in the event loop. A method that changes
    // the selection and then calls settleSelection before returning has therefore recorded the new
    // state by the time of the test.
    selectionSettled_.setSingleShot(true);
    selectionSettled_.setInterval(0);
    // The view must have its model set before this object is made: setModel gives a view a new
    // selection model, and this connection would stay with the former one.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, &selectionSettled_,
            qOverload<>(&QTimer::start));
    connect(&selectionSettled_, &QTimer::timeout, this, [this] {
        // Compared only now, so a selection that moved away and came back to the checked one asks
        // for nothing.
        if (selectionChangedSinceCheck())
            emit selectionNeedsCheck();
    });
}

// pathINI is joined to the groups file's name with no separator put in between. An empty one turns
// loading and saving off.
void TGroupTreeController::setPaths(const QString &pathXSD, const QString &pathINI) {
    sPathXSD = pathXSD;
    sPathINI = pathINI;
}

// ---- the groups file ----------------------------------------------------------

void TGroupTreeController::loadGroups() {
    const QString file = sPathINI + Consts::GrupyXml;
    if (sPathINI.isEmpty() || !QFileInfo::exists(file))
        return;
    // A file that fails the schema is not read, nor is one the validator cannot judge because it
    // throws. Both ways out leave the model and the recorded selection as they were.
    try {
        TXmlValidator validator(sPathXSD);
        QString error;
        if (!validator.IsStructureXMLValid(file, error))
            return;
    } catch (const std::exception &) {
        return; // no schema folder to check with: start with an empty tree
    }
    TXMLToTreeView().XMLToTree(model_, file);
    if (model_->rowCount() > 0) {
        model_->resetStates();
        tree_->expandAll();
        tree_->setCurrentIndex(model_->index(0, 0));
    }
    // The first group selected above counts as dealt with, so the timer its selection started
    // finds no change and loading sets off no check.
    settleSelection();
}

void TGroupTreeController::saveGroups() {
    if (!sPathINI.isEmpty())
        TTreeViewToXML(model_).SaveToFile(sPathINI + Consts::GrupyXml); // errors ignored
}

// ---- selection ----------------------------------------------------------------

QList<QStandardItem *> TGroupTreeController::selectedItems() const {
    QList<QStandardItem *> items;
    QModelIndexList indexes = tree_->selectionModel()->selectedIndexes();
    // selectedIndexes comes in no promised order, so this sorts into tree order, by group row and
    // then by file row, with -1 standing for the group itself. A selection of group 1 (1, -1), its
    // first file (1, 0) and the third file of group 0 (0, 2) comes out as (0, 2), (1, -1), (1, 0).
    // This counts on the tree having two levels.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        const int ga = a.parent().isValid() ? a.parent().row() : a.row();
        const int gb = b.parent().isValid() ? b.parent().row() : b.row();
        if (ga != gb)
            return ga < gb;
        const int fa = a.parent().isValid() ? a.row() : -1;
        const int fb = b.parent().isValid() ? b.row() : -1;
        return fa < fb;
    });
    for (const QModelIndex &i : std::as_const(indexes))
        if (QStandardItem *it = model_->itemFromIndex(i))
            items << it;
    return items;
}

// The current row wins, but only while it is selected, as Ctrl+click can leave the current row
// unselected. Otherwise it is the topmost selected node, or null when nothing is selected.
QStandardItem *TGroupTreeController::selectedNode() const {
    const QModelIndex current = tree_->currentIndex();
    if (current.isValid() && tree_->selectionModel()->isSelected(current))
        return model_->itemFromIndex(current);
    const QList<QStandardItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// First means topmost in the tree, not first clicked, because selectedItems sorts.
QStandardItem *TGroupTreeController::firstSelectedGroup() const {
    for (QStandardItem *it : selectedItems())
        if (TGroupTreeModel::isGroup(it))
            return it;
    return nullptr;
}

QStandardItem *TGroupTreeController::firstSelectedFile() const {
    for (QStandardItem *it : selectedItems())
        if (!TGroupTreeModel::isGroup(it))
            return it;
    return nullptr;
}

// Sets the current row and the selection together, so selectedNode gives this item afterwards. The
// change starts the selection timer; a caller that wants no check has to settle the selection
// itself.
void TGroupTreeController::selectOnly(QStandardItem *item) {
    if (!item)
        return;
    const QModelIndex index = item->index();
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
}

// A selected group outweighs selected files and gives all of its own. Without a group only the
// topmost selected file is returned, even when several are selected.
QStringList TGroupTreeController::selectedFiles() const {
    if (QStandardItem *group = firstSelectedGroup())
        return TGroupTreeModel::filesOf(group);
    if (QStandardItem *file = firstSelectedFile())
        return {file->text()};
    return {};
}

// The node selectedNode picks goes in front and then appears again in the full list, so a change
// of the current row counts even when the same rows stay selected. With A and B selected, [A, A,
// B] turns into [B, A, B] when B becomes current. Persistent indexes follow their rows, so a row
// that merely shifts is no change.
QList<QPersistentModelIndex> TGroupTreeController::selectionNow() const {
    QList<QPersistentModelIndex> now;
    if (QStandardItem *node = selectedNode())
        now << QPersistentModelIndex(node->index());
    for (QStandardItem *it : selectedItems())
        now << QPersistentModelIndex(it->index());
    return now;
}

bool TGroupTreeController::selectionChangedSinceCheck() const {
    return selectionNow() != checked_;
}

// Has to come after the last change to rows or selection; anything altered later in the same call
// would look to the timer like a new choice by the user.
void TGroupTreeController::settleSelection() {
    checked_ = selectionNow();
}

// ---- adding, dropping, moving ---------------------------------------------------

QStandardItem *TGroupTreeController::addGroup() {
    QStandardItem *group = model_->AddGroup();
    selectOnly(group);
    // Called after selectOnly, so that the new group, which has just been selected, is not sent
    // off to be checked.
    settleSelection();
    return group;
}

// hasUrls is also true for urls that are not local; droppedPaths leaves those out later, so an
// accepted drop can still bring no paths.
bool TGroupTreeController::acceptsDrop(const QMimeData *mime) const {
    return mime && (mime->hasFormat(TGroupTreeModel::NodeMimeType) || mime->hasUrls());
}

// Lines dragged out of the log are welcome here too, but dropOnBin takes only nodes and returns
// false for them.
bool TGroupTreeController::acceptsBinDrop(const QMimeData *mime) const {
    return mime && (mime->hasFormat(TGroupTreeModel::NodeMimeType) ||
                    mime->hasFormat(TRitchEditMessages::DragMimeType));
}

bool TGroupTreeController::isNodeDrop(const TGroupDrop &drop) {
    return drop.mime && drop.mime->hasFormat(TGroupTreeModel::NodeMimeType);
}

QStandardItem *TGroupTreeController::drop(const TGroupDrop &drop) {
    // Node data is looked up in this controller's model, so it is read only when the drag began in
    // this tree. Null means that nothing was handled here.
    if (!isNodeDrop(drop) || drop.source != tree_)
        return nullptr;
    return moveNodes(model_->itemsFromMime(drop.mime), drop.target);
}

// Node drags give an empty list, as drop deals with them. With a null browserList each drop counts
// as coming from the desktop, and its paths are expanded.
QStringList TGroupTreeController::droppedPaths(const TGroupDrop &drop, QObject *browserList) const {
    if (!drop.mime || isNodeDrop(drop))
        return {};
    QStringList paths = localPaths(drop.mime);
    // The browser hands over what it lists; the desktop may drop folders.
    if (!browserList || drop.source != browserList)
        paths = TGroupTreeModel::ExpandDroppedPaths(paths);
    // Brings each path to one spelling, so that comparing texts finds duplicates: "/a/b//" becomes
    // "/a/b". The size test keeps the root "/" from becoming empty.
    for (QString &p : paths)
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
    return paths;
}

void TGroupTreeController::sortIn(QStandardItem *target, const QStringList &paths, TBackgroundTask *task,
                                  std::function<void(const TGroupSorting::Result &)> done) {
    // Repeated paths and names that are not JPK are dropped here, before the work starts, so that
    // keys can be filled in step with files: keys[i] belongs to files[i].
    QStringList files;
    for (const QString &p : paths)
        if (TGroupTreeModel::IsJpkFileName(p) && !files.contains(p))
            files << p;
    // The groups whose key must be read from their files first.
    struct Unknown {
        // The group may be removed while its files are being read; its index then turns invalid
        // and the key found for it is dropped.
        QPersistentModelIndex group;
        QStringList files;
        QString key;
    };
    auto unknown = std::make_shared<QList<Unknown>>();
    for (QStandardItem *g : TGroupSorting::groupsWithoutKey(*model_))
        *unknown << Unknown{QPersistentModelIndex(g->index()), TGroupTreeModel::filesOf(g), QString()};
    auto keys = std::make_shared<QList<TJpkGroupKey>>();
    // A target removed in the meantime becomes a null target at the end, the same as a drop on no
    // node.
    const QPersistentModelIndex targetIndex(target ? target->index() : QModelIndex());
    task->start(
        [task, files, keys, unknown] {
            const int total = int(files.size());
            for (int i = 0; i < total; ++i) {
                task->report(QStringLiteral("Porządkowanie plików %1 z %2").arg(i + 1).arg(total), i, total);
                *keys << TJpkGroupKey::of(files[i]);
            }
            for (Unknown &u : *unknown)
                for (const QString &f : std::as_const(u.files)) {
                    task->report(QStringLiteral("Porządkowanie plików: grupy na liście"), 0, 0);
                    const TJpkGroupKey k = TJpkGroupKey::of(f);
                    // The first file with a fitting key decides for the whole group and the rest
                    // are not read. When none fits, key stays empty and the group is given none.
                    if (k.fits()) {
                        u.key = k.key;
                        break;
                    }
                }
        },
        [this, task, files, keys, unknown, targetIndex, done = std::move(done)] {
            // After a cancel or an error nothing is placed and no key is set; done still runs,
            // with an empty result.
            if (task->wasCancelled() || !task->error().isEmpty()) {
                if (!task->error().isEmpty())
                    log_->ClsWriteErr(task->error());
                return done({});
            }
            // The keys just read go onto their groups before place runs over the model.
            for (const Unknown &u : std::as_const(*unknown))
                if (u.group.isValid() && !u.key.isEmpty())
                    TGroupSorting::setKey(model_->itemFromIndex(u.group), u.key);
            QStandardItem *target = targetIndex.isValid() ? model_->itemFromIndex(targetIndex) : nullptr;
            done(TGroupSorting::place(*model_, target, files, *keys));
        });
}

// Works in two passes: the files are first added to the target group, then the rows they came from
// are removed. Removing a row deletes its item, so removing during the first pass could leave
// items holding dead pointers.
QStandardItem *TGroupTreeController::moveNodes(const QList<QStandardItem *> &items, QStandardItem *target) {
    QStandardItem *group = target ? TGroupTreeModel::groupOf(target) : nullptr;
    QList<QPersistentModelIndex> moved;
    for (QStandardItem *it : items) {
        if (TGroupTreeModel::isGroup(it))
            continue; // only files move
        // A file the group already has is skipped and stays where it was, which also makes a drop
        // on the file's own group harmless.
        if (group && TGroupTreeModel::findFile(group, it->text()))
            continue;
        bool added = false;
        // group takes over what AddFileToNode returns, so with no target the files after the first
        // join the group the first one went to.
        group = model_->AddFileToNode(group, it->text(), &added);
        if (added)
            moved << QPersistentModelIndex(it->index());
    }
    QSet<QStandardItem *> sourceGroups;
    // Each removal shifts the rows below it: once row 0 is gone, the former row 1 is row 0. The
    // persistent indexes follow that, plain ones would then point at the wrong files.
    for (const QPersistentModelIndex &i : std::as_const(moved)) {
        if (!i.isValid())
            continue;
        QStandardItem *source = model_->itemFromIndex(i);
        // The parent is noted before removeRow, which deletes source.
        sourceGroups.insert(source->parent());
        model_->removeRow(i.row(), i.parent());
    }
    // A source group stays in the tree even when its last file has left, and its state has to be
    // worked out again from what remains.
    for (QStandardItem *g : std::as_const(sourceGroups))
        model_->refreshGroupState(g);
    settleSelection();
    return group;
}

bool TGroupTreeController::dropOnBin(const TGroupDrop &drop) {
    // The result tells whether the drop was a node drag from this tree, not whether anything is
    // left in the tree.
    if (!drop.mime || !drop.mime->hasFormat(TGroupTreeModel::NodeMimeType) || drop.source != tree_)
        return false;
    removeItems(model_->itemsFromMime(drop.mime));
    return true;
}

// ---- removing -----------------------------------------------------------------------

bool TGroupTreeController::removeItems(const QList<QStandardItem *> &items) {
    // Persistent because the rows below a removed one move up while the loop is still running.
    QList<QPersistentModelIndex> indexes;
    for (QStandardItem *it : items) {
        // A file whose group goes too goes with it.
        if (!TGroupTreeModel::isGroup(it) && items.contains(it->parent()))
            continue;
        indexes << QPersistentModelIndex(it->index());
    }
    QSet<QStandardItem *> touched;
    for (const QPersistentModelIndex &i : std::as_const(indexes)) {
        if (!i.isValid())
            continue;
        // Noted before the row goes, as the parent can't be asked for afterwards.
        if (i.parent().isValid())
            touched.insert(model_->itemFromIndex(i.parent()));
        model_->removeRow(i.row(), i.parent());
    }
    // Only groups that were not in items get here, because files of a removed group were skipped
    // above, so none of these pointers was deleted by the loop.
    for (QStandardItem *g : std::as_const(touched))
        if (g && g->index().isValid())
            model_->refreshGroupState(g);
    settleSelection();
    // True means that something is still in the tree, not that something was removed.
    return !isEmpty();
}

void TGroupTreeController::removeAll() {
    model_->removeRows(0, model_->rowCount());
    settleSelection();
}

bool TGroupTreeController::isEmpty() const {
    return model_->rowCount() == 0;
}

// ---- expanding and collapsing ---------------------------------------------------------

void TGroupTreeController::expandGroupOfSelection() {
    if (QStandardItem *node = selectedNode())
        tree_->expand(TGroupTreeModel::groupOf(node)->index());
}

void TGroupTreeController::collapseGroupOfSelection(bool selectGroup) {
    QStandardItem *node = selectedNode();
    if (!node)
        return;
    QStandardItem *group = TGroupTreeModel::groupOf(node);
    // With selectGroup the selection moves up to the group before it closes; without it the file
    // stays selected although its row is hidden.
    if (group != node && selectGroup)
        selectOnly(group);
    tree_->collapse(group->index());
}

// ---- checking -------------------------------------------------------------------------

void TGroupTreeController::check(QStandardItem *node, bool show, TBackgroundTask *task,
                                 std::function<void(const QString &)> done) {
    // Recorded before the task starts, so that a timer still waiting for this same selection does
    // not ask for a second check. node must not be null.
    settleSelection();
    if (TGroupTreeModel::isGroup(node))
        checkGroup(node, task, std::move(done));
    else
        checkFile(node, show, task, std::move(done));
}

void TGroupTreeController::checkFile(QStandardItem *file, bool show, TBackgroundTask *task,
                                     std::function<void(const QString &)> done) {
    const QString path = file->text();
    // Files are numbered from 1 for the check, so row 0 is file 1.
    const int n = file->row() + 1;
    const QPersistentModelIndex index(file->index());
    // A file of the group whose verdict the log shows: the group's lines
    // (its header warnings too) stay; the file's lines come only when its
    // verdict changed.
    const QStandardItem *group = TGroupTreeModel::groupOf(file);
    // All of this must hold for the log to count as the group's: a recorded group that still
    // exists and holds this file, a visible window, and exactly the lines recorded after the last
    // write. One further message from elsewhere makes the lines differ, and the log is then no
    // longer kept.
    const bool keepGroupLog = group && loggedGroup_.isValid() && loggedGroup_ == group->index() &&
                              log_->isMessageWindowVisible() && log_->lines() == loggedLines_;
    // Read before the check, because the finishing function overwrites the state and then needs
    // the old one to compare with.
    const int before = TGroupTreeModel::state(file);
    if (show && !keepGroupLog) {
        log_->ClearAndShowMessageWindow();
        // The cleared log no longer shows a group, so the next file check must not take it for
        // one.
        loggedGroup_ = QPersistentModelIndex();
    }
    auto verdict = std::make_shared<TGroupCheck::FileVerdict>();
    // A copy, so that the background function does not reach into the controller.
    const QString xsd = sPathXSD;
    task->start(
        [task, verdict, path, n, xsd] {
            TGroupCheck check(xsd);
            check.setProgress([task](const QString &text, qint64 d, qint64 t) { task->report(text, d, t); });
            *verdict = check.checkFile(path, n);
        },
        [this, task, verdict, index, path, show, keepGroupLog, before, done = std::move(done)] {
            // After a cancel the file keeps its former state. done runs on each way out, with an
            // empty string here and after an error.
            if (task->wasCancelled())
                return done(QString());
            if (!task->error().isEmpty()) {
                log_->ClsWriteErr(task->error());
                loggedGroup_ = QPersistentModelIndex();
                return done(QString());
            }
            // The file may have been removed from the tree during the check; its verdict is then
            // still written but has no row to go to.
            if (index.isValid())
                model_->setState(model_->itemFromIndex(index), stateOf(*verdict));
            // Under a group's log an unchanged verdict adds nothing. A file that was nsIncorrect
            // and is now nsCorrect gets its lines added below the group's.
            if (!keepGroupLog || stateOf(*verdict) != before)
                log_->WriteMessageBox(verdict->lines, false);
            // The lines just added would make the log differ from the recorded ones, so they are
            // recorded anew and the next file of the group can keep the log too.
            if (keepGroupLog)
                loggedLines_ = log_->lines();
            // The path is handed on only for a correct file that was to be shown.
            done(verdict->ok && show ? path : QString());
        });
}

QStringList TGroupTreeController::sortLines(const TGroupSorting::Result &r) {
    auto files = [](qint64 n) {
        return TPolishPlural::count(n, QStringLiteral("plik"), QStringLiteral("pliki"),
                                    QStringLiteral("plików"));
    };
    // The line on added files comes in either case, the other two only when their counts are above
    // zero. After "do" the noun is in the genitive, "grupy" for 1 and "grup" for other numbers,
    // hence the same word given twice.
    QStringList lines;
    if (r.added > 0)
        lines << Consts::MarkOK +
                     QStringLiteral(" Dodano %1 do %2")
                         .arg(files(r.added),
                              TPolishPlural::count(r.groupsGrown, QStringLiteral("grupy"),
                                                   QStringLiteral("grup"), QStringLiteral("grup")));
    else
        lines << QStringLiteral("Żaden plik nie trafił do grupy");
    if (r.addedApart > 0)
        lines << QStringLiteral("   Poza grupami: ") + files(r.addedApart);
    if (r.present > 0)
        lines << QStringLiteral("   Już na liście (pominięte): ") + files(r.present);
    return lines;
}

void TGroupTreeController::checkGroups(const QList<QStandardItem *> &groups, const QStringList &lines,
                                       TBackgroundTask *task, std::function<void()> done) {
    // What one group's check and its summary need, copied out of the model before the task starts.
    // The same position stands for the same file in files, fileIndexes and reasons.
    struct Group {
        QPersistentModelIndex index;
        QString name;
        QStringList files;
        QList<QPersistentModelIndex> fileIndexes;
        bool apart = false;
        QStringList reasons; // of the files apart
        // Its lines stay empty until the group has been checked, and the summary tells unchecked
        // groups by that.
        TGroupCheck::GroupVerdict verdict;
    };
    auto list = std::make_shared<QList<Group>>();
    for (QStandardItem *g : groups) {
        Group e{QPersistentModelIndex(g->index()), g->text(), TGroupTreeModel::filesOf(g), {}, false, {}, {}};
        e.apart = TGroupSorting::isApart(g);
        for (int i = 0; i < g->rowCount(); ++i) {
            e.fileIndexes << QPersistentModelIndex(g->child(i)->index());
            e.reasons << g->child(i)->data(TGroupTreeModel::ReasonRole).toString();
        }
        *list << e;
    }
    // The log will hold a summary of several groups, which checkFile must not take for the log of
    // one group.
    loggedGroup_ = QPersistentModelIndex();
    log_->ClearAndShowMessageWindow();
    log_->WriteMessageBox(lines, false);
    const QString xsd = sPathXSD;
    auto setFile = [this, list](int g, int f, int state) {
        // value() gives an invalid index for a position out of range, and a removed file's index
        // is invalid as well; both are skipped.
        const QPersistentModelIndex &index = (*list)[g].fileIndexes.value(f);
        if (index.isValid())
            model_->setState(model_->itemFromIndex(index), state);
    };
    task->start(
        [task, list, xsd, setFile] {
            TGroupCheck check(xsd);
            const int total = int(list->size());
            for (int g = 0; g < total; ++g) {
                Group &e = (*list)[g];
                // Groups of files apart have no common verdict to reach, and empty ones have
                // nothing to check. An empty group therefore ends up in the summary as not
                // checked.
                if (e.apart || e.files.isEmpty())
                    continue;
                const QString text =
                    QStringLiteral("Sprawdzanie grupy %1 z %2: %3").arg(g + 1).arg(total).arg(e.name);
                task->report(text, g, total);
                e.verdict = check.checkGroup(e.files, [&](int f, const TGroupCheck::FileVerdict &v) {
                    task->report(text, g, total);
                    // The state is worked out now and captured by value, since v is a reference
                    // that need not outlive this callback.
                    task->post([setFile, g, f, state = stateOf(v)] { setFile(g, f, state); });
                });
            }
        },
        [this, task, list, done = std::move(done)] {
            // A cancel does not return early here, unlike in checkGroup: the groups finished so
            // far get their verdicts and the others are listed as not checked.
            if (!task->error().isEmpty())
                log_->ClsWriteErr(task->error());
            for (const Group &e : std::as_const(*list)) {
                const QString files = TPolishPlural::count(e.files.size(), QStringLiteral("plik"),
                                                           QStringLiteral("pliki"), QStringLiteral("plików"));
                if (e.apart) {
                    log_->WriteMessageBox(Consts::MarkErr + QLatin1Char(' ') + e.name + QStringLiteral(": ") +
                                              files + QStringLiteral(" bez grupy"),
                                          false);
                    for (int f = 0; f < e.files.size(); ++f)
                        log_->WriteMessageBox(QStringLiteral("      ") + QFileInfo(e.files[f]).fileName() +
                                                  QStringLiteral(": ") + e.reasons.value(f),
                                              false);
                    continue;
                }
                const TGroupCheck::GroupVerdict &v = e.verdict;
                if (v.lines.isEmpty()) { // not checked (stopped before it)
                    log_->WriteMessageBox(QStringLiteral("   ") + e.name + QStringLiteral(": ") + files +
                                              QStringLiteral(", nie sprawdzono"),
                                          false);
                    continue;
                }
                const bool ok = v.filesOk && v.headersOk;
                // The group's own state is set only when its files are all correct, so here ok
                // depends on headersOk alone. With a bad file the group is left to the states its
                // files were given.
                if (e.index.isValid() && v.filesOk)
                    model_->setState(model_->itemFromIndex(e.index),
                                     ok ? TGroupTreeModel::nsCorrect : TGroupTreeModel::nsIncorrect);
                // The group's reason is the line above its verdict.
                const QString why = ok ? QString() : v.lines.value(v.lines.size() - 2).simplified();
                // why was taken from index size - 2, so of 5 lines it is the one at index 3. A
                // verdict of a single line asks for index -1, which gives an empty string, and the
                // text ends after the colon.
                log_->WriteMessageBox((ok ? Consts::MarkOK : Consts::MarkErr) + QLatin1Char(' ') + e.name +
                                          QStringLiteral(": ") + files +
                                          (ok ? QStringLiteral(", grupa poprawna")
                                              : QStringLiteral(", grupa niepoprawna: ") + why),
                                      false);
            }
            // Runs after a cancel or an error as well, so the caller can count on it.
            done();
        });
}

void TGroupTreeController::checkGroup(QStandardItem *group, TBackgroundTask *task,
                                      std::function<void(const QString &)> done) {
    const QStringList files = TGroupTreeModel::filesOf(group);
    loggedGroup_ = QPersistentModelIndex();
    // Nothing to check, so no task is started and done is called before this method returns.
    if (files.isEmpty()) {
        log_->ClearAndHideMessageWindow();
        return done(QString());
    }
    const QPersistentModelIndex groupIndex(group->index());
    // Position i has to mean the same file here as in files, because the verdicts come back by
    // position.
    QList<QPersistentModelIndex> fileIndexes;
    for (int i = 0; i < files.size(); ++i)
        fileIndexes << QPersistentModelIndex(group->child(i)->index());
    log_->ClearAndShowMessageWindow();

    auto verdict = std::make_shared<TGroupCheck::GroupVerdict>();
    const QString xsd = sPathXSD;
    // Each file's verdict shows as soon as it is known.
    auto fileDone = [this, fileIndexes](int i, const TGroupCheck::FileVerdict &v) {
        // The file may have been removed since the start; its lines are still written, only the
        // state is skipped.
        const QPersistentModelIndex &index = fileIndexes.at(i);
        if (index.isValid())
            model_->setState(model_->itemFromIndex(index), stateOf(v));
        log_->WriteMessageBox(v.lines, false);
    };
    task->start(
        [task, verdict, files, xsd, fileDone] {
            task->report(QStringLiteral("Sprawdzanie grupy"), 0, 0);
            TGroupCheck check(xsd);
            check.setProgress([task](const QString &text, qint64 d, qint64 t) { task->report(text, d, t); });
            *verdict = check.checkGroup(files, [&](int i, const TGroupCheck::FileVerdict &v) {
                // i and v are captured by value because the posted call can run after this
                // callback has returned.
                task->post([fileDone, i, v] { fileDone(i, v); });
            });
        },
        [this, task, verdict, groupIndex, done = std::move(done)] {
            // States and lines already posted stay as they are, but loggedGroup_ was emptied at
            // the start, so a later file check does not take the unfinished log for the group's.
            if (task->wasCancelled())
                return done(QString());
            if (!task->error().isEmpty()) {
                log_->ClsWriteErr(task->error());
                return done(QString());
            }
            // Correct files with headers that do not fit together still make an incorrect group.
            // When a file is wrong, no state is set for the group here.
            if (verdict->filesOk && groupIndex.isValid())
                model_->setState(model_->itemFromIndex(groupIndex), verdict->headersOk
                                                                        ? TGroupTreeModel::nsCorrect
                                                                        : TGroupTreeModel::nsIncorrect);
            log_->WriteMessageBox(verdict->lines, true);
            // Recorded only after the last line is written, as checkFile compares the whole log
            // with these lines.
            loggedGroup_ = groupIndex;
            loggedLines_ = log_->lines();
            // A group has no single file to show, so done gets an empty string even when the group
            // is correct.
            done(QString());
        });
}
