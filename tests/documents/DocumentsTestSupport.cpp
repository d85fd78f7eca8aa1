/*
 * Gives the document tests their input files, a flattened view of a JPK file to compare, and a
 * database that lives as long as a suite. Files start from a fixture, from a fixture with edited
 * text or from the generator, which adds up its control totals from the same strings it writes.
 * The suite's home, paths and data module are static and must be made in that order. Rows stored
 * by one test therefore stay for the next, so tests compare counts before and after, while written
 * files go to a folder belonging to the single test.
 */
#include "DocumentsTestSupport.h"

#include "common/DbHelpers.h"
#include "jpkxml/XmlJoiner.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace doctest {

QString fixture(const QString &name) {
    return TestHome::fixturesDir() + QStringLiteral("documents/") + name;
}

// A file that cannot be opened gives a null string, the same to most callers as an empty file;
// variant() notices it because its search texts are then missing.
QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString &path, const QString &text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

namespace {
// libxml2 keeps the prefix apart from the name, so tns:NIP and NIP both come out as NIP.
QString local(const xmlNode *n) {
    return QString::fromUtf8(reinterpret_cast<const char *>(n->name));
}
bool hasElementChildren(const xmlNode *n) {
    for (const xmlNode *c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}
// Walks depth first and keeps the first value met for a name. Because out is also kept between
// calls, a name already taken from Naglowek is not replaced by one in Podmiot1.
void leaves(const xmlNode *n, QMap<QString, QString> &out) {
    for (const xmlNode *c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // Only an element without child elements gives its text; the indentation inside a parent
        // would otherwise be stored as its value.
        if (hasElementChildren(c))
            leaves(c, out);
        else if (!out.contains(local(c)))
            out.insert(local(c), TXmlDocument::text(c));
        // Attributes share the map with elements and are read on parents too: KodFormularza gives
        // "JPK_VAT" and its kodSystemowy gives "JPK_VAT (3)" under its own name.
        for (const xmlAttr *a = c->properties; a; a = a->next)
            if (!out.contains(QString::fromUtf8(reinterpret_cast<const char *>(a->name))))
                out.insert(QString::fromUtf8(reinterpret_cast<const char *>(a->name)),
                           TXmlDocument::text(reinterpret_cast<const xmlNode *>(a)));
    }
}
} // namespace

// A file that does not load marks the test as failed and returns empty content, so the caller
// carries on and its comparisons run against empty maps.
JpkContent readJpk(const QString &path) {
    JpkContent c;
    TXmlDocument doc;
    if (!doc.load(path)) {
        ADD_FAILURE() << "cannot load " << path.toStdString();
        return c;
    }
    for (const xmlNode *n = doc.documentElement()->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const QString name = local(n);
        if (name == QLatin1String("Naglowek") || name == QLatin1String("Podmiot1")) {
            leaves(n, c.header);
        } else if (name == QLatin1String("SprzedazWiersz") || name == QLatin1String("ZakupWiersz")) {
            QMap<QString, QString> row;
            // Takes direct children only, without attributes. Unlike leaves(), insert()
            // overwrites, so a name repeated within a row keeps its last value.
            for (const xmlNode *f = n->children; f; f = f->next)
                if (f->type == XML_ELEMENT_NODE)
                    row.insert(local(f), TXmlDocument::text(f));
            (name == QLatin1String("SprzedazWiersz") ? c.sales : c.purchases).append(row);
        } else if (name.endsWith(QLatin1String("Ctrl"))) {
            // Both control elements land in one map, which works because their children have
            // different names, such as LiczbaWierszySprzedazy and LiczbaWierszyZakupow.
            leaves(n, c.ctrl);
        }
    }
    return c;
}

// The output depends only on the arguments. With one sales row, K_11 is 1.15, K_19 is 0.01, K_20
// is -0.07 and K_38 is 0.29, so podatekNalezny is -0.07 - 0.29 = -0.36.
Generated writeGeneratedV3(const QString &path, int sales, int purchases, const QString &nip) {
    // Amounts that doubles cannot hold and whose float sums drift.
    static const char *const kAmounts[] = {"0.01",     "0.10", "0.29",  "1.15", "1234567.89", "-0.07",
                                           "99999.99", "0.35", "17.07", "3.30", "-1200.00",   "0.57"};
    constexpr int kCount = int(sizeof(kAmounts) / sizeof(kAmounts[0]));
    // Wraps round the twelve amounts, so index 13 gives 0.10 again. The different offsets used by
    // the callers keep the columns of a row from all holding the same amount.
    auto amount = [&](int i) { return QString::fromLatin1(kAmounts[i % kCount]); };
    // The parsed value is dereferenced without a check, so a new entry in kAmounts must be one
    // that TMoney::parse accepts.
    auto money = [](const QString &s) { return *TMoney::parse(s.toStdString()); };
    Generated g;
    QString x;
    x.reserve(sales * 420 + purchases * 400 + 1000);
    x +=
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\">\r\n"
            "\t<Naglowek>\r\n"
            "\t\t<KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\r\n"
            "\t\t<WariantFormularza>3</WariantFormularza>\r\n"
            "\t\t<CelZlozenia>0</CelZlozenia>\r\n"
            "\t\t<DataWytworzeniaJPK>2018-02-01T10:00:00Z</DataWytworzeniaJPK>\r\n"
            "\t\t<DataOd>2018-01-01</DataOd>\r\n"
            "\t\t<DataDo>2018-01-31</DataDo>\r\n"
            "\t\t<NazwaSystemu>Generator</NazwaSystemu>\r\n"
            "\t</Naglowek>\r\n"
            "\t<Podmiot1>\r\n\t\t<NIP>") +
        nip + QStringLiteral("</NIP>\r\n\t\t<PelnaNazwa>Firma Generowana</PelnaNazwa>\r\n\t</Podmiot1>\r\n");
    // Writes and sums the same string, so columnSums matches the file. A column that no row
    // carries has no key at all.
    auto add = [&](const QString &name, const QString &value) {
        x += QStringLiteral("\t\t<") + name + QLatin1Char('>') + value + QStringLiteral("</") + name +
             QStringLiteral(">\r\n");
        g.columnSums[name] += money(value);
    };
    for (int i = 0; i < sales; ++i) {
        x += QStringLiteral("\t<SprzedazWiersz>\r\n\t\t<LpSprzedazy>%1</LpSprzedazy>\r\n"
                            "\t\t<NrKontrahenta>5260001246</NrKontrahenta>\r\n"
                            "\t\t<NazwaKontrahenta>Kontrahent %1</NazwaKontrahenta>\r\n"
                            "\t\t<AdresKontrahenta>ul. Długa %1, Warszawa</AdresKontrahenta>\r\n"
                            "\t\t<DowodSprzedazy>FV/%1/2018</DowodSprzedazy>\r\n"
                            "\t\t<DataWystawienia>2018-01-15</DataWystawienia>\r\n")
                 .arg(i + 1);
        const QString net = amount(i), tax = amount(i + 5);
        // Rows 1, 12, 23 and so on carry K_11, so the column's sum covers fewer rows than those of
        // K_19 and K_20. Columns are written in rising number order.
        if (i % 11 == 0)
            add(QStringLiteral("K_11"), amount(i + 3));
        add(QStringLiteral("K_19"), net);
        add(QStringLiteral("K_20"), tax);
        g.podatekNalezny += money(tax);
        // K_38 lowers the tax due, so it is subtracted from the control total while its own column
        // sum still grows.
        if (i % 7 == 0) {
            add(QStringLiteral("K_38"), amount(i + 2));
            g.podatekNalezny -= money(amount(i + 2));
        }
        x += QStringLiteral("\t</SprzedazWiersz>\r\n");
    }
    // With no sales rows the control element is left out altogether, not written with zeros;
    // purchases below follow the same rule.
    if (sales > 0)
        x += QStringLiteral("\t<SprzedazCtrl>\r\n\t\t<LiczbaWierszySprzedazy>%1</LiczbaWierszySprzedazy>\r\n"
                            "\t\t<PodatekNalezny>%2</PodatekNalezny>\r\n\t</SprzedazCtrl>\r\n")
                 .arg(sales)
                 .arg(QString::fromStdString(g.podatekNalezny.format(2)));
    for (int i = 0; i < purchases; ++i) {
        x += QStringLiteral("\t<ZakupWiersz>\r\n\t\t<LpZakupu>%1</LpZakupu>\r\n"
                            "\t\t<NrDostawcy>5260001246</NrDostawcy>\r\n"
                            "\t\t<NazwaDostawcy>Dostawca %1</NazwaDostawcy>\r\n"
                            "\t\t<AdresDostawcy>ul. Krótka %1, Kraków</AdresDostawcy>\r\n"
                            "\t\t<DowodZakupu>Z/%1/2018</DowodZakupu>\r\n"
                            "\t\t<DataZakupu>2018-01-10</DataZakupu>\r\n")
                 .arg(i + 1);
        add(QStringLiteral("K_45"), amount(i + 1));
        add(QStringLiteral("K_46"), amount(i + 7));
        // Only K_46 counts towards the input tax; K_45 is the net amount. The first row has K_45 =
        // 0.10 and K_46 = 0.35, which makes the total 0.35.
        g.podatekNaliczony += money(amount(i + 7));
        x += QStringLiteral("\t</ZakupWiersz>\r\n");
    }
    if (purchases > 0)
        x += QStringLiteral("\t<ZakupCtrl>\r\n\t\t<LiczbaWierszyZakupow>%1</LiczbaWierszyZakupow>\r\n"
                            "\t\t<PodatekNaliczony>%2</PodatekNaliczony>\r\n\t</ZakupCtrl>\r\n")
                 .arg(purchases)
                 .arg(QString::fromStdString(g.podatekNaliczony.format(2)));
    x += QStringLiteral("</JPK>\r\n");
    writeText(path, x);
    return g;
}

std::unique_ptr<TestHome> StoreTest::home_;
std::unique_ptr<TPathInit> StoreTest::paths_;
std::unique_ptr<TdmJPK> StoreTest::dm_;

// The order matters: the paths are built from the home's folder, and the data module is opened
// once both exist.
void StoreTest::SetUpTestSuite() {
    home_ = std::make_unique<TestHome>(TestHome::Db::Upgraded);
    paths_ = std::make_unique<TPathInit>(home_->path());
    dm_ = std::make_unique<TdmJPK>();
    ASSERT_TRUE(dm_->isDBOK()) << dm_->lastError().toStdString();
}

// Goes in reverse order, so the data module lets go of the database before the home it belongs to
// is destroyed.
void StoreTest::TearDownTestSuite() {
    dm_.reset();
    paths_.reset();
    home_.reset();
}

// Each call builds a new object on the suite's connection. A test that sets a duplicate callback
// or reads Header afterwards has to keep the object it got.
TAddDoc StoreTest::addDoc() {
    return TAddDoc(dm_->Connection(), paths_->sPathXSD, paths_->sPathXSL);
}

TXmlUnLoaderDBToDOM StoreTest::unloaderOf(int id) {
    return TXmlUnLoaderDBToDOM(id, dm_->Connection());
}

// Qt allows a connection to be used only in the thread that made it; a worker thread takes its
// name and opens its own.
QSqlDatabase StoreTest::db() const {
    return dm_->Connection();
}

QVariant StoreTest::scalar(const QString &sql, const QVariantList &binds) const {
    return testdb::scalar(db(), sql, binds);
}

void StoreTest::exec(const QString &sql, const QVariantList &binds) const {
    testdb::exec(db(), sql, binds);
}

// The order fixes the positions in counts(). A table missing here would let a leftover row go
// unnoticed by tests that expect a refused store to write nothing.
QStringList StoreTest::countedTables() {
    return {QStringLiteral("JPKFIRMY"),         QStringLiteral("JPKDOKUMENTY"),
            QStringLiteral("JPK_NAGLOWKI"),     QStringLiteral("JPK_SPRZEDAZWIERSZE"),
            QStringLiteral("JPK_ZAKUPWIERSZE"), QStringLiteral("JPK_NAGLOWKI_HTML"),
            QStringLiteral("JPK_SUMY_HTML"),    QStringLiteral("JPK_VAT7_HTML")};
}

// Compares by number of rows only, so a changed value in an existing row does not show.
QList<int> StoreTest::counts() const {
    QList<int> n;
    for (const QString &t : countedTables())
        n << scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt();
    return n;
}

QString StoreTest::copy(const QString &fixtureName, const QString &as) {
    const QString target = dir_.filePath(as.isEmpty() ? fixtureName : as);
    // QFile::copy does not overwrite, so a second copy under the same name would fail without
    // this.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(fixtureName), target)) << fixtureName.toStdString();
    // QFile::copy carries over the permissions of the source; a read-only fixture would give a
    // copy that the test could not change.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

QString StoreTest::variant(const QString &fixtureName, const QList<QPair<QString, QString>> &replace,
                           const QString &as) {
    QString text = readText(fixture(fixtureName));
    for (const auto &[from, to] : replace) {
        // A search text that is not there fails the test, since the variant would otherwise equal
        // the fixture and prove nothing. Replacements run in list order on the result of the
        // previous one, and each changes every occurrence.
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    const QString target = dir_.filePath(as);
    writeText(target, text);
    return target;
}

QString StoreTest::merge(const QStringList &fixtureNames, const QString &dateOd, const QString &dateDo,
                         const QString &as) {
    QStringList files;
    for (const QString &f : fixtureNames)
        files << fixture(f);
    QStringList messages;
    TXmlJoiner joiner;
    const QString target = dir_.filePath(as);
    // The path is returned even when the merge fails; the failure is recorded here with the
    // joiner's error text, while messages is dropped.
    EXPECT_TRUE(joiner.JoinXML(files, messages, dateOd, dateDo, target)) << joiner.errorText().toStdString();
    return target;
}

} // namespace doctest
