#pragma once

#include "merge/JpkGroupKey.h"

#include <QList>
#include <QString>
#include <QStringList>

class QStandardItem;
class TGroupTreeModel;

// Files added together go to the groups of their keys (TJpkGroupKey): a
// group of the tree that has the key takes the file; a file of a key no
// group has makes a new group named after the company and the period; a
// file that fits no group goes to the group "Pliki poza grupami", its
// reason shown with it. A group the user named keeps its name. The keys
// are read beforehand (off the GUI thread); this only places the files.
class TGroupSorting {
public:
    static inline const QString ApartGroupName = QStringLiteral("Pliki poza grupami");
    // The key of that group: no file's key looks like it.
    static inline const QString ApartKey = QStringLiteral("*apart*");

    struct Apart {
        QString path;
        QString reason;
    };
    struct Result {
        // The groups the files went to, in the order of their first file
        // (the group of the files apart among them).
        QList<QStandardItem *> groups;
        QList<Apart> apart;
        int added = 0;       // to groups of their key
        int groupsGrown = 0; // groups that took a file (the one apart not counted)
        int addedApart = 0;  // to the group of the files apart
        int present = 0;     // already in the group they would go to
    };

    // keys[i] is the key of paths[i]. target: the group (or a file of the
    // group) the files were dropped on or chosen for, or null. It takes
    // the files of its own key; an empty group of no key takes the key of
    // the first file whose key no group has (and that key's name while it
    // has the default name).
    static Result place(TGroupTreeModel &model, QStandardItem *target, const QStringList &paths,
                        const QList<TJpkGroupKey> &keys);

    // The groups with files whose key is not known yet (loaded from the
    // groups file, or filled by hand): the caller reads their files' keys
    // and gives a group the first key that fits (setKey).
    static QList<QStandardItem *> groupsWithoutKey(const TGroupTreeModel &model);
    static void setKey(QStandardItem *group, const QString &key);
    static QString keyOf(const QStandardItem *group);
    // Whether the group holds the files that fit no group.
    static bool isApart(const QStandardItem *group) { return keyOf(group) == ApartKey; }
};
