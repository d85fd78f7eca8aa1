/*
 * Places files in the tree's groups by keys that were read beforehand. place walks the paths in
 * order, finds or makes a group for the key and lets TGroupTreeModel::AddFileToNode do the
 * insertion, counting the outcome in Result. The keys live in the items' GroupKeyRole data, so a
 * group given a key for one file is found by the next file of the same key.
 */
#include "merge/GroupSorting.h"

#include "merge/GroupTreeModel.h"
#include "shell/Consts.h"

namespace {
QStandardItem *groupOfKey(const TGroupTreeModel &model, const QString &key) {
    for (int i = 0; i < model.rowCount(); ++i)
        if (TGroupSorting::keyOf(model.item(i)) == key)
            return model.item(i);
    return nullptr;
}
} // namespace

QString TGroupSorting::keyOf(const QStandardItem *group) {
    return group ? group->data(TGroupTreeModel::GroupKeyRole).toString() : QString();
}

void TGroupSorting::setKey(QStandardItem *group, const QString &key) {
    if (group)
        group->setData(key, TGroupTreeModel::GroupKeyRole);
}

QList<QStandardItem *> TGroupSorting::groupsWithoutKey(const TGroupTreeModel &model) {
    QList<QStandardItem *> groups;
    // An empty group without a key is left out, since it has no file a key could be read from.
    for (int i = 0; i < model.rowCount(); ++i)
        if (keyOf(model.item(i)).isEmpty() && model.item(i)->rowCount() > 0)
            groups << model.item(i);
    return groups;
}

TGroupSorting::Result TGroupSorting::place(TGroupTreeModel &model, QStandardItem *target,
                                           const QStringList &paths, const QList<TJpkGroupKey> &keys) {
    Result r;
    QList<QStandardItem *> grown;
    QStandardItem *targetGroup = target ? TGroupTreeModel::groupOf(target) : nullptr;
    // Adds one path and counts it as new, new among the apart files, or already present. It
    // returns the file's item: AddFileToNode appends, so a file just added is the last child.
    auto put = [&](QStandardItem *group, const QString &path) {
        bool added = false;
        model.AddFileToNode(group, path, &added);
        if (!added)
            ++r.present;
        else if (isApart(group))
            ++r.addedApart;
        else
            ++r.added;
        if (added && !isApart(group) && !grown.contains(group))
            grown << group;
        if (!r.groups.contains(group))
            r.groups << group;
        return added ? group->child(group->rowCount() - 1) : TGroupTreeModel::findFile(group, path);
    };
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        if (!TGroupTreeModel::IsJpkFileName(path))
            continue;
        const TJpkGroupKey key = keys.value(i);
        if (!key.fits()) {
            QStandardItem *group = groupOfKey(model, ApartKey);
            if (!group) {
                group = model.AddGroup(ApartGroupName);
                setKey(group, ApartKey);
            }
            if (QStandardItem *file = put(group, path))
                file->setData(key.reason, TGroupTreeModel::ReasonRole);
            r.apart << Apart{path, key.reason};
            continue;
        }
        QStandardItem *group = nullptr;
        // The order decides: with an empty keyless target and files of keys A and B, where another
        // group has A, the first file goes to that group and the second gives the target key B.
        if (targetGroup && keyOf(targetGroup) == key.key)
            group = targetGroup;
        else if (QStandardItem *known = groupOfKey(model, key.key))
            group = known;
        else if (targetGroup && targetGroup->rowCount() == 0 && keyOf(targetGroup).isEmpty()) {
            group = targetGroup;
            setKey(group, key.key);
            if (group->text() == Consts::GrupaJPK)
                group->setText(key.name);
        } else {
            group = model.AddGroup(key.name);
            setKey(group, key.key);
        }
        put(group, path);
    }
    r.groupsGrown = int(grown.size());
    return r;
}
