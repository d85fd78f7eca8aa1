/*
 * Hashes selected header values and then the file's bytes from the end of the subject on, reading
 * in chunks so that a large file is not held in memory.
 */
#include "documents/ContentDigest.h"

#include "jpkxml/XmlDumper.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
constexpr qint64 kChunk = 1 << 20;

// Where the rows begin: just after the closing tag of Podmiot1 (with any
// prefix), or -1.
qsizetype rowsStart(const QByteArray &head) {
    // In "<tns:Podmiot1>" the nearest "<" is followed by "t", so the search goes on; in
    // "</tns:Podmiot1>" it is followed by "/", and the position after ">" is returned.
    static const QByteArray name = "Podmiot1>";
    for (qsizetype at = head.indexOf(name); at >= 0; at = head.indexOf(name, at + 1)) {
        const qsizetype open = head.lastIndexOf('<', at);
        if (open >= 0 && open + 1 < head.size() && head.at(open + 1) == '/')
            return at + name.size();
    }
    return -1;
}
} // namespace

QString TContentDigest::of(const QString &file, const QStringList &header) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *name : {"NIP", "KodFormularza", "WariantFormularza", "CelZlozenia", "DataOd", "DataDo"})
        hash.addData(
            (TXmlDumper::lookup(header, QString::fromLatin1(name)).trimmed() + QLatin1Char('\n')).toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    const QByteArray head = f.read(kChunk);
    const qsizetype start = rowsStart(head);
    // If the closing tag is not in the first chunk, that chunk is hashed from its beginning.
    hash.addData(QByteArrayView(head).sliced(start < 0 ? 0 : start));
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(kChunk);
        // An empty read before the end means failure; a digest of part of the file must not be
        // returned.
        if (chunk.isEmpty())
            return QString();
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}
