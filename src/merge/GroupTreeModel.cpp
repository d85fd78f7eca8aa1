/*
 * Keeps the groups and their files as a two-level item tree, turns an item's picture index into
 * its look, and encodes dragged rows. Structural changes and renames set savePending_ and queue
 * one write through flushSave, while state changes use their own role and stay out of it. A file's
 * new state flows up through setState and refreshGroupState; a group becomes correct only when a
 * caller sets that itself.
 */
#include "merge/GroupTreeModel.h"

#include "merge/TreeViewToXML.h"
#include "shell/Consts.h"

#include <QBrush>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMimeData>
#include <QTimer>

TGroupTreeModel::TGroupTreeModel(QObject *parent) : QStandardItemModel(parent) {
    setColumnCount(1);
}

// A queued save dies with the object, so a change still pending is written here, while the items
// exist.
TGroupTreeModel::~TGroupTreeModel() {
    flushSave();
}

// The first file name given stays; later calls do nothing. Call it after the tree is loaded, or
// the loaded rows would count as changes and be written back.
void TGroupTreeModel::saveOnChange(const QString &file) {
    if (!saveFile_.isEmpty() || file.isEmpty())
        return;
    saveFile_ = file;
    const auto changed = [this] { scheduleSave(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::rowsMoved, this, changed);
    connect(this, &QAbstractItemModel::modelReset, this, changed);
    // Picture states arrive with ImageIndexRole and are skipped. An empty role list means that
    // anything may have changed, so it counts as a rename.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                    scheduleSave();
            });
}

// Adding fifty files raises fifty signals, but the flag lets the first one queue the write and the
// rest return.
void TGroupTreeModel::scheduleSave() {
    if (savePending_)
        return;
    savePending_ = true;
    QTimer::singleShot(0, this, &TGroupTreeModel::flushSave);
}

void TGroupTreeModel::flushSave() {
    if (!savePending_)
        return;
    savePending_ = false;
    TTreeViewToXML(this).SaveToFile(saveFile_); // a failed write keeps the last good file
}

void TGroupTreeModel::setImages(const QList<QIcon> &images) {
    images_ = images;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QStandardItem *TGroupTreeModel::AddGroup(const QString &text) {
    auto *group = new QStandardItem(text.isEmpty() ? Consts::GrupaJPK : text);
    group->setData(0, ImageIndexRole);
    group->setEditable(false);
    appendRow(group);
    return group;
}

int TGroupTreeModel::level(const QStandardItem *item) {
    int l = 0;
    for (const QStandardItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++l;
    return l;
}

QStandardItem *TGroupTreeModel::groupOf(QStandardItem *item) {
    while (item && item->parent())
        item = item->parent();
    return item;
}

QStringList TGroupTreeModel::filesOf(const QStandardItem *group) {
    QStringList files;
    if (!group)
        return files;
    for (int i = 0; i < group->rowCount(); ++i)
        files << group->child(i)->text();
    return files;
}

QStandardItem *TGroupTreeModel::findFile(const QStandardItem *group, const QString &path) {
    if (!group)
        return nullptr;
    for (int i = 0; i < group->rowCount(); ++i)
        if (group->child(i)->text() == path)
            return group->child(i);
    return nullptr;
}

bool TGroupTreeModel::IsJpkFileName(const QString &path) {
    return path.toUpper().endsWith(QStringLiteral(".XML"));
}

QStandardItem *TGroupTreeModel::AddFileToNode(QStandardItem *target, const QString &path, bool *added) {
    if (added)
        *added = false;
    if (!IsJpkFileName(path))
        return nullptr;
    // Passing the returned group back in as the next target keeps a run of files together; a null
    // target makes a new group per call.
    QStandardItem *group = target ? groupOf(target) : AddGroup();
    if (findFile(group, path))
        return group;
    auto *file = new QStandardItem(path);
    file->setData(4 + nsNotChecked, ImageIndexRole);
    file->setEditable(false);
    group->appendRow(file);
    if (added)
        *added = true;
    return group;
}

QStringList TGroupTreeModel::ExpandDroppedPaths(const QStringList &paths) {
    QStringList out;
    for (QString p : paths) {
        // "/data/jpk/" becomes "/data/jpk", while a lone "/" keeps its one character.
        while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
            p.chop(1);
        const QFileInfo fi(p);
        if (!fi.isDir()) {
            out << p;
            continue;
        }
        // Name filters of QDir ignore letter case, so ".Xml" counts too.
        const QFileInfoList inside =
            QDir(p).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &f : inside)
            out << f.absoluteFilePath();
    }
    return out;
}

// A file with picture 6 has state 6 - 4 × 1 = 2, incorrect; a group's picture equals its state.
// Null reads as not checked.
int TGroupTreeModel::state(const QStandardItem *item) {
    return item ? item->data(ImageIndexRole).toInt() - 4 * level(item) : nsNotChecked;
}

void TGroupTreeModel::setState(QStandardItem *item, int st) {
    if (!item)
        return;
    // The isValid test lets a group without a picture index get one, though its state would
    // already read as 0.
    if (item->data(ImageIndexRole).isValid() && state(item) == st)
        return; // the same verdict again: the group's own verdict stands
    item->setData(4 * level(item) + st, ImageIndexRole);
    if (level(item) == 0)
        return;
    refreshGroupState(item->parent());
}

// With one file correct and one missing the group becomes incorrect. Correct is not given here
// even when the files pass, because the headers must agree too.
void TGroupTreeModel::refreshGroupState(QStandardItem *group) {
    if (!group)
        return;
    int groupState = nsNotChecked;
    for (int i = 0; i < group->rowCount(); ++i) {
        const int s = state(group->child(i));
        if (s == nsIncorrect || s == nsMissing)
            groupState = nsIncorrect;
    }
    group->setData(groupState, ImageIndexRole);
}

// Writes the pictures directly, 0 for a group and 4 for a file, so that no file's change
// recomputes its group.
void TGroupTreeModel::resetStates() {
    for (int g = 0; g < rowCount(); ++g) {
        QStandardItem *group = item(g);
        group->setData(0, ImageIndexRole);
        for (int f = 0; f < group->rowCount(); ++f)
            group->child(f)->setData(4, ImageIndexRole);
    }
}

QVariant TGroupTreeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const QStandardItem *it = itemFromIndex(index);
    switch (role) {
    case Qt::DecorationRole: {
        const int i = it->data(ImageIndexRole).toInt();
        // An index outside the list gives no picture, which also covers a model whose images are
        // not set yet.
        return i >= 0 && i < images_.size() ? QVariant(images_[i]) : QVariant();
    }
    case Qt::FontRole:
        if (level(it) == 1) {
            QFont f;
            f.setItalic(state(it) == nsMissing);
            return f;
        }
        break;
    case Qt::ForegroundRole:
        if (level(it) == 1)
            return QBrush(state(it) == nsMissing ? QColor(128, 128, 128) : QColor(Qt::black));
        break;
    case Qt::ToolTipRole: {
        const QString reason = it->data(ReasonRole).toString();
        return reason.isEmpty() ? it->text() : it->text() + QLatin1Char('\n') + reason;
    }
    default:
        break;
    }
    return QStandardItemModel::data(index, role);
}

Qt::ItemFlags TGroupTreeModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QStandardItemModel::flags(index);
    f &= ~Qt::ItemIsEditable;
    if (index.isValid() && !index.parent().isValid())
        f |= Qt::ItemIsEditable;
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    // The invalid index gets this flag too, so that a drop can fall on the empty area beside the
    // rows.
    return f | Qt::ItemIsDropEnabled;
}

bool TGroupTreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role == Qt::EditRole && index.isValid() && !index.parent().isValid()) {
        // A group's new name: one line, spaces around dropped, never empty.
        const QString name = value.toString().simplified();
        if (name.isEmpty())
            return false;
        return QStandardItemModel::setData(index, name, role);
    }
    return QStandardItemModel::setData(index, value, role);
}

QStringList TGroupTreeModel::mimeTypes() const {
    return {NodeMimeType, QStringLiteral("text/uri-list")};
}

QMimeData *TGroupTreeModel::mimeData(const QModelIndexList &indexes) const {
    auto *mime = new QMimeData;
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    for (const QModelIndex &i : indexes) {
        if (!i.isValid())
            continue;
        const bool file = i.parent().isValid();
        // The third file of the second group is written as (1, 2), the second group itself as (1,
        // -1).
        out << qint32(file ? i.parent().row() : i.row()) << qint32(file ? i.row() : -1);
    }
    mime->setData(NodeMimeType, encoded);
    return mime;
}

// Rows that no longer exist are skipped and a cut-off pair ends the reading. The rows are resolved
// against the tree as it is now, so take the items before changing it.
QList<QStandardItem *> TGroupTreeModel::itemsFromMime(const QMimeData *mime) const {
    QList<QStandardItem *> items;
    if (!mime || !mime->hasFormat(NodeMimeType))
        return items;
    QByteArray encoded = mime->data(NodeMimeType);
    QDataStream in(&encoded, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        qint32 g = -1, f = -1;
        in >> g >> f;
        if (in.status() != QDataStream::Ok)
            break;
        QStandardItem *group = g >= 0 && g < rowCount() ? item(g) : nullptr;
        if (!group)
            continue;
        if (f < 0)
            items << group;
        else if (f < group->rowCount())
            items << group->child(f);
    }
    return items;
}
