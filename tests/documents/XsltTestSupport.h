#pragma once

#include "jpkxml/XmlDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Inputs of the style sheets as the program builds them, for the tests and
// the page pictures.
namespace xslttest {

// data/xsd of the source tree: the style sheets under test.
QString sheetsDir();
QString sheet(const QString &name);
QString fixture(const QString &name);
TXmlDocument load(const QString &path);

// The documents the loader stores fragments from, built from a JPK file:
// Naglowek and Podmiot1; the two Ctrl elements; Naglowek, Podmiot1 and one
// exact K_ total per column that occurs.
TXmlDocument headerDocument(const TXmlDocument &jpk);
TXmlDocument controlDocument(const TXmlDocument &jpk);
TXmlDocument vat7Document(const TXmlDocument &jpk);

// A JPK_VAT(3) file with rows sale rows and rows / 2 purchase rows.
QByteArray largeJpk(int rows);

// Every page of the program: a name, its input and its sheets.
struct Page {
    QString name;
    std::function<TXmlDocument()> input;
    QStringList sheets; // file names in sheetsDir()
};
QList<Page> pages();

} // namespace xslttest
