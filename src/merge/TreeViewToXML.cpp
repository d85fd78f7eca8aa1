#include "merge/TreeViewToXML.h"

#include "shell/Consts.h"

#include <QSaveFile>
#include <QStandardItemModel>

namespace {
const QByteArray CRLF("\r\n");

QByteArray escapeAttribute(const QString &value) {
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

void TTreeViewToXML::writeNode(QByteArray &out, const QStandardItem *node) {
    if (node->rowCount() == 0) {
        out += "\t<Item Value=\"" + escapeAttribute(node->text()) + "\"/>";
        return;
    }
    out += "<Group Value=\"" + escapeAttribute(node->text()) + "\">" + CRLF;
    for (int i = 0; i < node->rowCount(); ++i) {
        writeNode(out, node->child(i));
        out += CRLF;
    }
    out += "</Group>";
}

QByteArray TTreeViewToXML::toXml() const {
    QByteArray out = "<TreeView>" + CRLF;
    if (FTree && FTree->rowCount() > 0) {
        if (FTree->item(0)->rowCount() > 0)
            out += "<Group Value=\"" + escapeAttribute(Consts::GrupaJPK) + "\"/>" + CRLF;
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
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
