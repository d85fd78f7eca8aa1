#pragma once

#include <QString>
#include <QStringList>

// Reads a settings file written by TListToXML back into name=value lines:
// one line per element under the document element, its name, "=" and the
// value of its first attribute.
class TXMLToList {
public:
    // A file that is missing or does not load leaves List untouched and
    // gives false; otherwise List is replaced by the file's entries.
    static bool XMLToList(QStringList &List, const QString &FileName);
};
