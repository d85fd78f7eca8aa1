#pragma once

#include "common/Money.h"
#include "common/TestHome.h"
#include "jpkxml/XmlDocument.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

#include "documents/AddDoc.h"
#include "documents/XmlUnLoaderDBToDOM.h"

class TPathInit;
class TdmJPK;

namespace doctest {

QString fixture(const QString &name); // tests/fixtures/documents/<name>
QString readText(const QString &path);
void writeText(const QString &path, const QString &text);

// One JPK file as the comparisons see it: header leaf values by local name
// (first of each) and the rows of each register as name -> text maps.
struct JpkContent {
    QMap<QString, QString> header;
    QList<QMap<QString, QString>> sales;
    QList<QMap<QString, QString>> purchases;
    QMap<QString, QString> ctrl; // SprzedazCtrl and ZakupCtrl children
};
JpkContent readJpk(const QString &path);

// A JPK_VAT(3) file with generated rows; the amounts run through values
// that a binary fraction cannot hold. Returns the exact control totals.
struct Generated {
    TMoney podatekNalezny;
    TMoney podatekNaliczony;
    QMap<QString, TMoney> columnSums; // K_xx -> sum over the rows that carry it
};
Generated writeGeneratedV3(const QString &path, int sales, int purchases, const QString &nip = "5261040828");

// A program folder with an upgraded database and the data module on it,
// shared by the tests of a suite (making one costs a second).
class StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    QSqlDatabase db() const;
    // The document core on the suite's database and folders.
    static TAddDoc addDoc();
    static TXmlUnLoaderDBToDOM unloaderOf(int id);
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) const;
    void exec(const QString &sql, const QVariantList &binds = {}) const;
    // Rows in every table a store writes, in a fixed order.
    QList<int> counts() const;
    static QStringList countedTables();

    // A copy of a fixture in this test's temporary folder.
    QString copy(const QString &fixtureName, const QString &as = QString());
    // The fixture's text with replacements applied, written to the folder.
    QString variant(const QString &fixtureName, const QList<QPair<QString, QString>> &replace,
                    const QString &as);
    // The files merged by TXmlJoiner into the folder.
    QString merge(const QStringList &fixtureNames, const QString &dateOd, const QString &dateDo,
                  const QString &as = QStringLiteral("merged.xml"));
    QString temp(const QString &name) const { return dir_.filePath(name); }

    static std::unique_ptr<TestHome> home_;
    static std::unique_ptr<TPathInit> paths_;
    static std::unique_ptr<TdmJPK> dm_;
    QTemporaryDir dir_;
};

} // namespace doctest
