#pragma once

#include <QString>

class QStandardItem;
class QStandardItemModel;

// Writes the group tree to its file (grupy.xml): root "TreeView"; when the
// first top-level node has children, first an empty "Group" with
// Value = "Grupa JPK"; then every node, a node with children as "Group"
// holding its children, a node without children as "Item", each with its
// text in the attribute "Value". UTF-8, no XML declaration, CR LF after each
// element and a TAB before each "Item".
class TTreeViewToXML {
public:
    explicit TTreeViewToXML(const QStandardItemModel *Tree) : FTree(Tree) {}

    // The file's text.
    QByteArray toXml() const;
    // Replaces the file only once it is written completely.
    bool SaveToFile(const QString &filename) const;

private:
    static void writeNode(QByteArray &out, const QStandardItem *node);

    const QStandardItemModel *FTree;
};
