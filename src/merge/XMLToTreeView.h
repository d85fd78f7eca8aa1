#pragma once

#include <QString>

class QStandardItem;
class TGroupTreeModel;
struct _xmlNode;

// Reads the group tree file back: every attribute of an element becomes a
// node (its value the text) under the current parent; the children of a
// "Group" element go under the node just added. The empty "Group" the
// writer puts first is no group and is skipped. A file that does not load
// leaves the tree as it was.
class TXMLToTreeView {
public:
    // True when the file loaded (the tree then holds exactly its nodes).
    bool XMLToTree(TGroupTreeModel *Tree, const QString &FileName);

private:
    void walk(TGroupTreeModel *tree, _xmlNode *first, QStandardItem *parent);
};
