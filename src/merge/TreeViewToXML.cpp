/*
 * Builds the group tree's XML in memory by a recursive walk and then saves it in one piece. A null
 * or empty model gives just the root element.
 */
#include "merge/TreeViewToXML.h"

#include "jpkxml/XmlEscape.h"
#include "shell/Consts.h"

#include <QSaveFile>
#include <QStandardItemModel>

namespace {
const QByteArray CRLF("\r\n");
} // namespace

// Ends without a line break, which the caller adds. An Item gets one TAB at whatever depth it
// lies.
void TTreeViewToXML::writeNode(QByteArray &out, const QStandardItem *node) {
    if (node->rowCount() == 0) {
        out += "\t<Item Value=\"" + escapeXmlAttribute(node->text()).toUtf8() + "\"/>";
        return;
    }
    out += "<Group Value=\"" + escapeXmlAttribute(node->text()).toUtf8() + "\">" + CRLF;
    for (int i = 0; i < node->rowCount(); ++i) {
        writeNode(out, node->child(i));
        out += CRLF;
    }
    out += "</Group>";
}

QByteArray TTreeViewToXML::toXml() const {
    QByteArray out = "<TreeView>" + CRLF;
    if (FTree && FTree->rowCount() > 0) {
        // Written in addition to the nodes; the first node still follows in the loop.
        if (FTree->item(0)->rowCount() > 0)
            out += "<Group Value=\"" + escapeXmlAttribute(Consts::GrupaJPK).toUtf8() + "\"/>" + CRLF;
        for (int i = 0; i < FTree->rowCount(); ++i) {
            writeNode(out, FTree->item(i));
            out += CRLF;
        }
    }
    out += "</TreeView>";
    return out;
}

bool TTreeViewToXML::SaveToFile(const QString &filename) const {
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = toXml();
    if (file.write(text) != text.size()) {
        // Drops the temporary file, so the existing file keeps its old content.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
