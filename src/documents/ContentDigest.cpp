/*
 * Computes two fingerprints of a JPK document for recognising a copy already stored. The first is
 * built up on an object: the constructor hashes the header values, addDeclaration and addRow each
 * write one parsed element into the shared buffer row_ and hash it, and result gives the digest.
 * The hash depends on order, so the same content must always be fed in the same sequence. The
 * second, ofBytes, needs no object: it hashes the same leading header values and then the raw
 * bytes of the file after the subject.
 */
#include "documents/ContentDigest.h"

#include "common/Money.h"
#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlPtr.h"

#include <QFile>

namespace {
// One mebibyte. ofBytes looks for the end of the subject only in the first chunk, so this size
// also bounds how far into the file that tag may end.
constexpr qint64 kChunk = 1 << 20;

// Where the rows begin: just after the closing tag of Podmiot1 (with any
// prefix), or -1.
qsizetype rowsStart(const QByteArray &head) {
    // Without "</" in the pattern a prefixed "</tns:Podmiot1>" matches as well as the plain tag.
    // Opening tags match too, so the loop looks back to the nearest '<' and accepts the place only
    // when '/' follows it.
    static const QByteArray name = "Podmiot1>";
    for (qsizetype at = head.indexOf(name); at >= 0; at = head.indexOf(name, at + 1)) {
        const qsizetype open = head.lastIndexOf('<', at);
        if (open >= 0 && open + 1 < head.size() && head.at(open + 1) == '/')
            return at + name.size();
    }
    return -1;
}

// Feeds both digests. The names, their order and the line ends are part of each digest already
// stored, so a change here would stop old documents from being recognised. The newline after each
// value keeps "12", "3" apart from "1", "23".
void addHeader(QCryptographicHash &hash, const QStringList &header) {
    for (const char *name : {"NIP", "KodFormularza", "WariantFormularza", "CelZlozenia", "DataOd", "DataDo"})
        hash.addData(
            (TXmlDumper::lookup(header, QString::fromLatin1(name)).trimmed() + QLatin1Char('\n')).toUtf8());
    // The length is given because a zero byte would otherwise be taken for the end of the string.
    // It closes the header values.
    hash.addData(QByteArrayView("\0", 1));
}

// Borrows the text without copying it, so the libxml2 string has to outlive the view. Null becomes
// an empty view.
std::string_view view(const xmlChar *p) {
    return p ? std::string_view(reinterpret_cast<const char *>(p)) : std::string_view();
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
    // "K_" alone is too short and "K_1a" fails the digit test below; "K_19" passes.
    if (name.size() < 3 || name.substr(0, 2) != "K_")
        return false;
    for (char c : name.substr(2))
        if (c < '0' || c > '9')
            return false;
    return true;
}
} // namespace

TContentDigest::TContentDigest(const QStringList &header) {
    addHeader(hash_, header);
    // What the digest of the bytes did not need: the rest of the file told
    // the forms and periods of JPK_V7 apart there.
    for (const char *name : {"kodSystemowy", "wersjaSchemy", "Rok", "Miesiac", "Kwartal"})
        hash_.addData(
            (TXmlDumper::lookup(header, QString::fromLatin1(name)).trimmed() + QLatin1Char('\n')).toUtf8());
    hash_.addData(QByteArrayView("\0", 1));
}

// The finished text goes to the hash in one piece, as a row does.
void TContentDigest::addDeclaration(const xmlNode *declaration) {
    // Every element holding text, named by its path below the declaration.
    row_.clear();
    add(view(declaration->name), {}, '\x1d');
    std::string path;
    // A lambda cannot call itself by name, so it receives itself as self.
    const auto walk = [&](const auto &self, const xmlNode *node) -> void {
        for (const xmlNode *c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            // The length is kept so that the path can be cut back after the child:
            // "Naglowek/KodFormularzaDekl/" returns to "Naglowek/" before the next sibling is
            // appended.
            const size_t at = path.size();
            path.append(view(c->name));
            path += '/';
            bool leaf = true;
            for (const xmlNode *g = c->children; g; g = g->next)
                leaf = leaf && g->type != XML_ELEMENT_NODE;
            // An element without child elements is a leaf even when empty, so an empty position
            // and an absent one give different digests.
            if (leaf) {
                XmlCharPtr value(xmlNodeGetContent(c));
                add(path, trimmed(view(value.get())), '=');
                for (const xmlAttr *a = c->properties; a; a = a->next) {
                    XmlCharPtr v(xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a)));
                    add(view(a->name), trimmed(view(v.get())), '@');
                }
            } else {
                self(self, c);
            }
            path.resize(at);
        }
    };
    walk(walk, declaration);
    hash_.addData(QByteArrayView(row_.data(), qsizetype(row_.size())));
}

// Appends name, mark, value and the closing \x1e, for example "K_19=5.000000\x1e". XML 1.0 does
// not allow \x1d or \x1e in a document, so no value can imitate a boundary between entries.
void TContentDigest::add(std::string_view name, std::string_view value, char mark) {
    row_.append(name);
    row_ += mark;
    row_.append(value);
    row_ += '\x1e';
}

void TContentDigest::addRow(const xmlNode *row) {
    // The row's name, then its attributes and fields as name and value,
    // amounts written exactly with six decimals; hashed a row at a time.
    row_.clear();
    add(view(row->name), {}, '\x1d');
    for (const xmlAttr *a = row->properties; a; a = a->next) {
        XmlCharPtr value(xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a)));
        add(view(a->name), trimmed(view(value.get())), '@');
    }
    // Declared outside the branch that fills it, because value points into it until add has copied
    // the text.
    XmlCharPtr content;
    for (const xmlNode *c = row->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // A field of one text node is read in place.
        std::string_view value;
        if (c->children && !c->children->next && c->children->type == XML_TEXT_NODE) {
            value = view(c->children->content);
        } else if (c->children) {
            content.reset(xmlNodeGetContent(c));
            value = view(content.get());
        }
        value = trimmed(value);
        // "1000" and "1000.00" both become "1000.000000". Text that does not parse as an amount
        // stays as it was, trimmed.
        if (amountField(view(c->name)))
            if (const auto m = TMoney::parse(value)) {
                // A member rather than a local, since value refers to it after this block ends.
                // The next amount may overwrite it because add has copied the text by then.
                amount_ = m->format(TMoney::kScale);
                value = amount_;
            }
        add(view(c->name), value, '=');
    }
    hash_.addData(QByteArrayView(row_.data(), qsizetype(row_.size())));
}

QString TContentDigest::result() const {
    return QString::fromLatin1(hash_.result().toBase64());
}

QString TContentDigest::ofBytes(const QString &file, const QStringList &header) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addHeader(hash, header);
    const QByteArray head = f.read(kChunk);
    const qsizetype start = rowsStart(head);
    // With no closing tag found, the whole first chunk is hashed from its beginning.
    hash.addData(QByteArrayView(head).sliced(start < 0 ? 0 : start));
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(kChunk);
        // Nothing read before the end of the file means a read error. An empty result is returned,
        // so a digest of half a file is never taken for that of the whole.
        if (chunk.isEmpty())
            return QString();
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}
