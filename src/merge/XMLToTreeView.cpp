#include "merge/XMLToTreeView.h"

#include "jpkxml/XmlDocument.h"
#include "merge/GroupTreeModel.h"

#include <libxml/tree.h>

namespace {
QString str(const xmlChar *s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

bool hasElementChild(xmlNodePtr n) {
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}
} // namespace

bool TXMLToTreeView::XMLToTree(TGroupTreeModel *Tree, const QString &FileName) {
    if (!Tree)
        return false;
    TXmlDocument doc;
    if (!doc.load(FileName))
        return false;
    xmlNodePtr root = doc.documentElement();
    if (!root)
        return false;
    Tree->removeRows(0, Tree->rowCount());
    xmlNodePtr first = root->children;
    while (first && first->type != XML_ELEMENT_NODE)
        first = first->next;
    // The writer puts an empty "Group" first when the first group has files:
    // a mark of the format, not a group of the user's (an empty group of
    // theirs is written as an "Item").
    if (first && str(first->name) == QLatin1String("Group") && !hasElementChild(first))
        first = first->next;
    walk(Tree, first, nullptr);
    return true;
}

void TXMLToTreeView::walk(TGroupTreeModel *tree, xmlNodePtr first, QStandardItem *parent) {
    for (xmlNodePtr n = first; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        QStandardItem *added = nullptr;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            const QString text = TXmlDocument::text(reinterpret_cast<xmlNodePtr>(a));
            if (!parent) {
                added = tree->AddGroup(text);
                added->setText(text); // an empty value stays empty
            } else {
                added = new QStandardItem(text);
                added->setEditable(false);
                // The image index grows by 4 with each level: a parent at level 1 gives 8.
                added->setData(4 * (TGroupTreeModel::level(parent) + 1), TGroupTreeModel::ImageIndexRole);
                parent->appendRow(added);
            }
        }
        // With several attributes, the children go under the node of the last one. An element
        // without attributes adds no node, and its children are skipped.
        if (added && str(n->name) == QLatin1String("Group"))
            walk(tree, n->children, added);
    }
}
