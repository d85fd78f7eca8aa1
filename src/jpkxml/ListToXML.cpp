/*
 * Turns name=value lines into a small XML document, all or nothing: one bad name empties the whole
 * result, and saving then stops before the target is touched.
 */
#include "jpkxml/ListToXML.h"

#include "jpkxml/XmlEscape.h"

#include <QSaveFile>

#include <libxml/tree.h>

namespace {
bool validName(const QString &name) {
    if (name.isEmpty())
        return false;
    const QByteArray utf8 = name.toUtf8();
    // The 0 refuses blanks around the name, which libxml2 would otherwise skip.
    return xmlValidateName(reinterpret_cast<const xmlChar *>(utf8.constData()), 0) == 0;
}
} // namespace

TListToXML::TListToXML(const QStringList &List) : list_(List) {}

QByteArray TListToXML::toXml() const {
    QString xml = QStringLiteral("<Filtr>\r\n");
    for (const QString &line : list_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" gets an empty name and so fails the whole list; a=b=c gives name a
        // and value b=c.
        const QString name = eq < 0 ? QString() : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!validName(name))
            return {};
        xml += QStringLiteral("\t<") + name + QStringLiteral(" Value=\"") + escapeXmlAttribute(value) +
               QStringLiteral("\"/>\r\n");
    }
    xml += QStringLiteral("</Filtr>\r\n");
    return xml.toUtf8();
}

bool TListToXML::SaveToFile(const QString &filename) const {
    const QByteArray xml = toXml();
    // An empty list still yields the Filtr element, so no bytes can only mean a bad name.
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
    return file.commit();
}
