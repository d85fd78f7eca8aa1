/*
 * Turns a list of name=value lines into a small XML document with one element per line, and writes
 * it to a file. toXml() gives either the whole document or an empty result, which SaveToFile()
 * takes as a refusal before it opens anything.
 */
#include "companies/ListToXML.h"

#include <QSaveFile>

#include <libxml/tree.h>

namespace {
// Attribute text as the value must read back: markup characters and the
// whitespace that attribute normalisation would turn into blanks escaped.
QString escapeAttribute(const QString &value) {
    QString out;
    out.reserve(value.size());
    // Each source character is handled once, so the ampersands that the escapes themselves bring
    // in are not escaped again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool validName(const QString &name) {
    if (name.isEmpty())
        return false;
    // The array must outlive the call because libxml2 gets a bare pointer into it. The second
    // argument 0 allows no blanks around the name, and the result 0 means valid.
    const QByteArray utf8 = name.toUtf8();
    return xmlValidateName(reinterpret_cast<const xmlChar *>(utf8.constData()), 0) == 0;
}
} // namespace

TListToXML::TListToXML(const QStringList &List) : fList(List) {}

QByteArray TListToXML::toXml() const {
    QString xml = QStringLiteral("<Filtr>\r\n");
    for (const QString &line : fList) {
        // Splits at the first equals sign only: a=b=c gives the name a and the value b=c. A line
        // without one gets an empty name, and a single invalid name rejects the whole list.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!validName(name))
            return {};
        xml += QStringLiteral("\t<") + name + QStringLiteral(" Value=\"") + escapeAttribute(value) +
               QStringLiteral("\"/>\r\n");
    }
    xml += QStringLiteral("</Filtr>\r\n");
    return xml.toUtf8();
}

bool TListToXML::SaveToFile(const QString &filename) const {
    const QByteArray xml = toXml();
    // An empty list still yields the outer element, so empty bytes can only mean an invalid name.
    // An existing file stays as it was.
    if (xml.isEmpty())
        return false;
    // Written aside and renamed, so a failed write never leaves half a file.
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(xml) != xml.size()) {
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, so the result of commit() decides whether the settings
    // were stored.
    return file.commit();
}
