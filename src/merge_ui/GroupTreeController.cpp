#include "merge_ui/GroupTreeController.h"

#include "jpkxml/XmlValidator.h"
#include "merge/GroupCheck.h"
#include "merge/GroupTreeModel.h"
#include "merge/TreeViewToXML.h"
#include "merge/XMLToTreeView.h"
#include "merge_ui/GroupTreeView.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "uikit/RitchEditMessages.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <memory>

namespace {
QStringList localPaths(const QMimeData *mime) {
    QStringList paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

int stateOf(const TGroupCheck::FileVerdict &v) {
    if (v.ok)
        return TGroupTreeModel::nsCorrect;
    return v.exists ? TGroupTreeModel::nsIncorrect : TGroupTreeModel::nsMissing;
}
} // namespace

TGroupTreeController::TGroupTreeController(TGroupTreeModel *model, TGroupTreeView *tree,
                                           TRitchEditMessages *log, QObject *parent)
    : QObject(parent), model_(model), tree_(tree), log_(log) {
    selectionSettled_.setSingleShot(true);
    selectionSettled_.setInterval(0);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, &selectionSettled_,
            qOverload<>(&QTimer::start));
    connect(&selectionSettled_, &QTimer::timeout, this, [this] {
        if (selectionChangedSinceCheck())
            emit selectionNeedsCheck();
    });
}

void TGroupTreeController::setPaths(const QString &pathXSD, const QString &pathINI) {
    sPathXSD = pathXSD;
    sPathINI = pathINI;
}

// ---- the groups file ----------------------------------------------------------

void TGroupTreeController::loadGroups() {
    const QString file = sPathINI + Consts::GrupyXml;
    if (sPathINI.isEmpty() || !QFileInfo::exists(file))
        return;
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

QStandardItem *TGroupTreeController::selectedNode() const {
    const QModelIndex current = tree_->currentIndex();
    if (current.isValid() && tree_->selectionModel()->isSelected(current))
        return model_->itemFromIndex(current);
    const QList<QStandardItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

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

void TGroupTreeController::selectOnly(QStandardItem *item) {
    if (!item)
        return;
    const QModelIndex index = item->index();
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
}

QStringList TGroupTreeController::selectedFiles() const {
    if (QStandardItem *group = firstSelectedGroup())
        return TGroupTreeModel::filesOf(group);
    if (QStandardItem *file = firstSelectedFile())
        return {file->text()};
    return {};
}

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

void TGroupTreeController::settleSelection() {
    checked_ = selectionNow();
}

// ---- adding, dropping, moving ---------------------------------------------------

QStandardItem *TGroupTreeController::addPaths(QStandardItem *target, const QStringList &paths) {
    QStandardItem *group = target ? TGroupTreeModel::groupOf(target) : nullptr;
    for (const QString &p : paths) {
        if (!TGroupTreeModel::IsJpkFileName(p))
            continue;
        group = model_->AddFileToNode(group, p);
    }
    return group;
}

QStandardItem *TGroupTreeController::addGroup() {
    QStandardItem *group = model_->AddGroup();
    selectOnly(group);
    settleSelection();
    return group;
}

bool TGroupTreeController::acceptsDrop(const QMimeData *mime) const {
    return mime && (mime->hasFormat(TGroupTreeModel::NodeMimeType) || mime->hasUrls());
}

bool TGroupTreeController::acceptsBinDrop(const QMimeData *mime) const {
    return mime && (mime->hasFormat(TGroupTreeModel::NodeMimeType) ||
                    mime->hasFormat(TRitchEditMessages::DragMimeType));
}

QStandardItem *TGroupTreeController::drop(const TGroupDrop &drop, QObject *browserList) {
    if (!drop.mime)
        return nullptr;
    if (drop.mime->hasFormat(TGroupTreeModel::NodeMimeType))
        return drop.source == tree_ ? moveNodes(model_->itemsFromMime(drop.mime), drop.target) : nullptr;
    QStringList paths = localPaths(drop.mime);
    // The browser hands over what it lists; the desktop may drop folders.
    if (!browserList || drop.source != browserList)
        paths = TGroupTreeModel::ExpandDroppedPaths(paths);
    for (QString &p : paths)
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
    return addPaths(drop.target, paths);
}

QStandardItem *TGroupTreeController::moveNodes(const QList<QStandardItem *> &items, QStandardItem *target) {
    QStandardItem *group = target ? TGroupTreeModel::groupOf(target) : nullptr;
    QList<QPersistentModelIndex> moved;
    for (QStandardItem *it : items) {
        if (TGroupTreeModel::isGroup(it))
            continue; // only files move
        if (group && TGroupTreeModel::findFile(group, it->text()))
            continue;
        bool added = false;
        group = model_->AddFileToNode(group, it->text(), &added);
        if (added)
            moved << QPersistentModelIndex(it->index());
    }
    QSet<QStandardItem *> sourceGroups;
    for (const QPersistentModelIndex &i : std::as_const(moved)) {
        if (!i.isValid())
            continue;
        QStandardItem *source = model_->itemFromIndex(i);
        sourceGroups.insert(source->parent());
        model_->removeRow(i.row(), i.parent());
    }
    for (QStandardItem *g : std::as_const(sourceGroups))
        model_->refreshGroupState(g);
    settleSelection();
    return group;
}

bool TGroupTreeController::dropOnBin(const TGroupDrop &drop) {
    if (!drop.mime || !drop.mime->hasFormat(TGroupTreeModel::NodeMimeType) || drop.source != tree_)
        return false;
    removeItems(model_->itemsFromMime(drop.mime));
    return true;
}

// ---- removing -----------------------------------------------------------------------

bool TGroupTreeController::removeItems(const QList<QStandardItem *> &items) {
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
        if (i.parent().isValid())
            touched.insert(model_->itemFromIndex(i.parent()));
        model_->removeRow(i.row(), i.parent());
    }
    for (QStandardItem *g : std::as_const(touched))
        if (g && g->index().isValid())
            model_->refreshGroupState(g);
    settleSelection();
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
    if (group != node && selectGroup)
        selectOnly(group);
    tree_->collapse(group->index());
}

// ---- checking -------------------------------------------------------------------------

void TGroupTreeController::check(QStandardItem *node, bool show, TBackgroundTask *task,
                                 std::function<void(const QString &)> done) {
    settleSelection();
    if (TGroupTreeModel::isGroup(node))
        checkGroup(node, task, std::move(done));
    else
        checkFile(node, show, task, std::move(done));
}

void TGroupTreeController::checkFile(QStandardItem *file, bool show, TBackgroundTask *task,
                                     std::function<void(const QString &)> done) {
    const QString path = file->text();
    const int n = file->row() + 1;
    const QPersistentModelIndex index(file->index());
    // A file of the group whose verdict the log shows: the group's lines
    // (its header warnings too) stay; the file's lines come only when its
    // verdict changed.
    const QStandardItem *group = TGroupTreeModel::groupOf(file);
    const bool keepGroupLog = group && loggedGroup_.isValid() && loggedGroup_ == group->index() &&
                              log_->isMessageWindowVisible() && log_->lines() == loggedLines_;
    const int before = TGroupTreeModel::state(file);
    if (show && !keepGroupLog) {
        log_->ClearAndShowMessageWindow();
        loggedGroup_ = QPersistentModelIndex();
    }
    auto verdict = std::make_shared<TGroupCheck::FileVerdict>();
    const QString xsd = sPathXSD;
    task->start(
        [task, verdict, path, n, xsd] {
            TGroupCheck check(xsd);
            check.setProgress([task](const QString &text, qint64 d, qint64 t) { task->report(text, d, t); });
            *verdict = check.checkFile(path, n);
        },
        [this, task, verdict, index, path, show, keepGroupLog, before, done = std::move(done)] {
            if (task->wasCancelled())
                return done(QString());
            if (!task->error().isEmpty()) {
                log_->ClsWriteErr(task->error());
                loggedGroup_ = QPersistentModelIndex();
                return done(QString());
            }
            if (index.isValid())
                model_->setState(model_->itemFromIndex(index), stateOf(*verdict));
            if (!keepGroupLog || stateOf(*verdict) != before)
                log_->WriteMessageBox(verdict->lines, false);
            if (keepGroupLog)
                loggedLines_ = log_->lines();
            done(verdict->ok && show ? path : QString());
        });
}

void TGroupTreeController::checkGroup(QStandardItem *group, TBackgroundTask *task,
                                      std::function<void(const QString &)> done) {
    const QStringList files = TGroupTreeModel::filesOf(group);
    loggedGroup_ = QPersistentModelIndex();
    if (files.isEmpty()) {
        log_->ClearAndHideMessageWindow();
        return done(QString());
    }
    const QPersistentModelIndex groupIndex(group->index());
    QList<QPersistentModelIndex> fileIndexes;
    for (int i = 0; i < files.size(); ++i)
        fileIndexes << QPersistentModelIndex(group->child(i)->index());
    log_->ClearAndShowMessageWindow();

    auto verdict = std::make_shared<TGroupCheck::GroupVerdict>();
    const QString xsd = sPathXSD;
    // Each file's verdict shows as soon as it is known.
    auto fileDone = [this, fileIndexes](int i, const TGroupCheck::FileVerdict &v) {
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
                task->post([fileDone, i, v] { fileDone(i, v); });
            });
        },
        [this, task, verdict, groupIndex, done = std::move(done)] {
            if (task->wasCancelled())
                return done(QString());
            if (!task->error().isEmpty()) {
                log_->ClsWriteErr(task->error());
                return done(QString());
            }
            if (verdict->filesOk && groupIndex.isValid())
                model_->setState(model_->itemFromIndex(groupIndex), verdict->headersOk
                                                                        ? TGroupTreeModel::nsCorrect
                                                                        : TGroupTreeModel::nsIncorrect);
            log_->WriteMessageBox(verdict->lines, true);
            loggedGroup_ = groupIndex;
            loggedLines_ = log_->lines();
            done(QString());
        });
}
