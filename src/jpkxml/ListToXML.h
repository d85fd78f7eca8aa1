#pragma once

#include <QString>
#include <QStringList>

// Writes a list of name=value lines as the program's small settings file
// (FiltryF.xml, Filtry.xml, LastPath.xml):
//
//   <Filtr>CRLF
//   TAB<name Value="value"/>CRLF      one line per entry, in list order
//   </Filtr>CRLF
//
// UTF-8, no XML declaration. A name is the text before the first "=", the
// value everything after it. The list is kept, not copied: what it holds
// when SaveToFile runs is what is written.
class TListToXML {
public:
    explicit TListToXML(const QStringList &List);

    // False, with the file left as it was, when an entry's name is not a
    // valid element name or the file cannot be written.
    bool SaveToFile(const QString &filename) const;

    // The bytes SaveToFile writes; empty when a name is not valid.
    QByteArray toXml() const;

private:
    const QStringList &list_;
};
