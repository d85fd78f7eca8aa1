/*
 * Supports merging rows into a filed document: it gathers the document numbers found in the new
 * files, drops filed rows bearing those numbers, and reads header values. Gathering and header
 * reading stream the file, while dropping loads the whole tree because it has to be written back.
 * Both sides trim the numbers and keep sales and purchases apart, so a sale FV/1 never displaces a
 * purchase FV/1.
 */
#include "submission/CorrectionRows.h"

#include "common/Error.h"
#include "common/LibXmlPtr.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlStream.h"

#include <libxml/tree.h>

#include <QFile>

namespace {
QString text(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size())).trimmed();
}

QString localName(const xmlNode *n) {
    return QString::fromUtf8(reinterpret_cast<const char *>(n->name));
}

// The text of the row's child of that name.
QString childText(xmlNode *row, const QString &name) {
    for (xmlNode *c = row->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && localName(c) == name) {
            XmlCharPtr t(xmlNodeGetContent(c));
            return t ? QString::fromUtf8(reinterpret_cast<const char *>(t.get())).trimmed() : QString();
        }
    return QString();
}
} // namespace

// The row elements and, for each, the child holding its document number. Gathering and dropping
// both use this map, so they agree on what a row is.
const QMap<QString, QString> &TCorrectionRows::numberElements() {
    static const QMap<QString, QString> m{
        {QStringLiteral("SprzedazWiersz"), QStringLiteral("DowodSprzedazy")},
        {QStringLiteral("ZakupWiersz"), QStringLiteral("DowodZakupu")}};
    return m;
}

QMap<QString, QSet<QString>> TCorrectionRows::numbers(const QStringList &files) {
    QMap<QString, QSet<QString>> out;
    for (const QString &file : files) {
        QString row;
        int rowDepth = -1;
        TXmlParseError error;
        const bool ok = TXmlStream::walk(
            file, TXmlStream::Mode::Full,
            [&](const TXmlDumpItem &item) {
                if (item.attribute)
                    return true;
                const QString name = text(item.name);
                // A row stays open until an element at its depth or above appears. With a row at
                // depth 2, its number counts only at depth 3; the same name at depth 4 is ignored.
                if (numberElements().contains(name)) {
                    row = name;
                    rowDepth = item.depth;
                } else if (rowDepth >= 0 && item.depth <= rowDepth) {
                    row.clear();
                    rowDepth = -1;
                } else if (!row.isEmpty() && item.depth == rowDepth + 1 &&
                           name == numberElements().value(row)) {
                    out[row].insert(text(item.value));
                }
                return true;
            },
            &error);
        if (!ok)
            throw TError(
                QStringLiteral("Nie można odczytać pliku \"%1\": %2").arg(file, error.positionMessage()),
                TError::Kind::Refusal);
    }
    return out;
}

// Returns the number of rows dropped, not of distinct numbers: two filed rows with one number
// count as 2. The target is written even when nothing was dropped.
int TCorrectionRows::withoutRows(const QString &source, const QString &target,
                                 const QMap<QString, QSet<QString>> &numbers) {
    XmlDocPtr doc(TXmlParseGuard::readFile(source, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_BIG_LINES));
    if (!doc)
        throw TError(QStringLiteral("Nie można odczytać pliku \"%1\".").arg(source));
    int dropped = 0;
    xmlNode *root = xmlDocGetRootElement(doc.get());
    for (xmlNode *part = root ? root->children : nullptr; part; part = part->next) {
        if (part->type != XML_ELEMENT_NODE || localName(part) != QLatin1String("Ewidencja"))
            continue;
        for (xmlNode *row = part->children; row;) {
            // Taken before the row may be freed, since its next pointer is gone afterwards.
            xmlNode *next = row->next;
            const QString name = row->type == XML_ELEMENT_NODE ? localName(row) : QString();
            if (numberElements().contains(name) &&
                numbers.value(name).contains(childText(row, numberElements().value(name)))) {
                // xmlFreeNode does not detach a node from its siblings, so it must be unlinked
                // first.
                xmlUnlinkNode(row);
                xmlFreeNode(row);
                ++dropped;
            }
            row = next;
        }
    }
    if (xmlSaveFileEnc(QFile::encodeName(target).constData(), doc.get(), "UTF-8") < 0)
        throw TError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(target));
    return dropped;
}

QMap<QString, QString> TCorrectionRows::head(const QString &file) {
    QMap<QString, QString> out;
    TXmlStream::walk(file, TXmlStream::Mode::Header, [&out](const TXmlDumpItem &item) {
        const QString name = text(item.name);
        // The first element of a name wins; later ones with the same name do not overwrite it.
        if (!item.attribute && !out.contains(name))
            out.insert(name, text(item.value));
        return true;
    });
    return out;
}
