#include "documents/ContentDigest.h"

#include "common/Money.h"
#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlStream.h"

#include <QCryptographicHash>
#include <QFile>

#include <string_view>

namespace {
constexpr qint64 kChunk = 1 << 20;

// Where the rows begin: just after the closing tag of Podmiot1 (with any
// prefix), or -1.
qsizetype rowsStart(const QByteArray &head) {
    static const QByteArray name = "Podmiot1>";
    for (qsizetype at = head.indexOf(name); at >= 0; at = head.indexOf(name, at + 1)) {
        const qsizetype open = head.lastIndexOf('<', at);
        if (open >= 0 && open + 1 < head.size() && head.at(open + 1) == '/')
            return at + name.size();
    }
    return -1;
}

void addHeader(QCryptographicHash &hash, const QStringList &header) {
    for (const char *name : {"NIP", "KodFormularza", "WariantFormularza", "CelZlozenia", "DataOd", "DataDo"})
        hash.addData(
            (TXmlDumper::lookup(header, QString::fromLatin1(name)).trimmed() + QLatin1Char('\n')).toUtf8());
    hash.addData(QByteArrayView("\0", 1));
}

std::string_view trimmed(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!v.empty() && blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && blank(v.back()))
        v.remove_suffix(1);
    return v;
}

// K_10 ... K_50: the amounts of a row.
bool amountField(std::string_view name) {
    if (name.size() < 3 || name.substr(0, 2) != "K_")
        return false;
    for (char c : name.substr(2))
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool rowElement(std::string_view name) {
    return name.size() > 6 && name.substr(name.size() - 6) == "Wiersz";
}
} // namespace

QString TContentDigest::of(const QString &file, const QStringList &header) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addHeader(hash, header);
    // Each row: its name, then its attributes and fields as name and value,
    // amounts written exactly with six decimals.
    bool inRow = false;
    std::string amount;
    auto add = [&hash](std::string_view name, std::string_view value, char mark) {
        hash.addData(QByteArrayView(name.data(), qsizetype(name.size())));
        hash.addData(QByteArrayView(&mark, 1));
        hash.addData(QByteArrayView(value.data(), qsizetype(value.size())));
        hash.addData(QByteArrayView("\x1e", 1));
    };
    const bool read = TXmlStream::walk(file, TXmlStream::Mode::Full, [&](const TXmlDumpItem &item) {
        if (item.namespaceDecl || item.depth == 0)
            return true;
        if (item.depth == 1 && !item.attribute) {
            inRow = rowElement(item.name);
            if (inRow)
                add(item.name, {}, '\x1d');
            return true;
        }
        if (!inRow)
            return true;
        std::string_view value = trimmed(item.value);
        if (!item.attribute && amountField(item.name))
            if (const auto m = TMoney::parse(value)) {
                amount = m->format(TMoney::kScale);
                value = amount;
            }
        add(item.name, value, item.attribute ? '@' : '=');
        return true;
    });
    return read ? QString::fromLatin1(hash.result().toHex()) : QString();
}

QString TContentDigest::ofBytes(const QString &file, const QStringList &header) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addHeader(hash, header);
    const QByteArray head = f.read(kChunk);
    const qsizetype start = rowsStart(head);
    hash.addData(QByteArrayView(head).sliced(start < 0 ? 0 : start));
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(kChunk);
        if (chunk.isEmpty())
            return QString();
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}
