/*
 * Checks merging, previewing and storing of JPK files end to end, on real files in temporary
 * folders. Most inputs are a sales file with a declaration and a purchases file without one; they
 * pass through the merge job or the command line, and the result is read back with a regular
 * expression and compared with figures worked out by hand. The same result is also validated
 * against schemas, the Ministry's among them where the reference data is present. The amounts of
 * the two input files are shared by several tests, so changing one of them shifts the expected
 * positions and control totals in the others.
 */
#include "common/TestHome.h"
#include "forms/FormRegistry.h"
#include "forms/V7Fixture.h"
#include "forms/V7TestSupport.h"
#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlValidator.h"
#include "merge/JpkExtract.h"
#include "merge/MergeJob.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace v7test;

namespace {
// Merges files as the merge view does, the header's choices settled with
// the first file's values, the declaration with the files' own fields.
// A work folder that is not there leaves the rows ungathered: the join
// reads the files again.
bool merge(const QStringList &files, const QString &out, QStringList *lines, bool writeDeclaration = true,
           const QString &workFolder = QString()) {
    // Declared before the job, so the folder is removed only after the job that uses it is
    // destroyed.
    QTemporaryDir work;
    TMergeJob job(files, ownSchemas(), workFolder.isEmpty() ? work.path() : workFolder);
    QStringList report;
    // The steps run in this order and the first that fails ends the merge, with its messages left
    // in lines. checkHeaders is not reached when validate fails.
    if (!job.validate(report) || !job.checkHeaders(report)) {
        *lines = report;
        return false;
    }
    // The files' declarations disagree on a user's field and nobody is here to choose, so the
    // fixed word stands in for a report and the test fails at its ASSERT.
    if (!job.declaration().conflicts().isEmpty()) {
        *lines = QStringList{QStringLiteral("conflicts")};
        return false;
    }
    // No choices are passed, so a header value still to be settled comes back as a non-empty list
    // and stops the merge.
    const QStringList head = job.checkHead({}, writeDeclaration);
    if (!head.isEmpty()) {
        *lines = head;
        return false;
    }
    return job.joinV7To(out, {}, writeDeclaration, *lines);
}

// What a merged file says: its declaration, its controls, its row numbers.
struct Merged {
    QMap<QString, QString> declaration;
    QStringList controls;
    QStringList saleNumbers, purchaseNumbers;
};

// Scans the raw text and not a parsed tree, so it finds just elements without prefix, attributes
// or children. Row numbers and controls keep the order of the document: the sales count is
// controls[0] and the sales tax controls[1]. Declaration positions go into a map, where a repeated
// name would keep its last value.
Merged read(const QString &path) {
    Merged m;
    const QString t = text(path);
    const QRegularExpression field(
        QStringLiteral("<(P_\\w+|Pouczenia|LiczbaWierszy\\w+|Podatek\\w+|LpSprzedazy|LpZakupu)>"
                       "([^<]*)</"));
    for (auto it = field.globalMatch(t); it.hasNext();) {
        const auto hit = it.next();
        const QString name = hit.captured(1), value = hit.captured(2);
        if (name == QLatin1String("LpSprzedazy"))
            m.saleNumbers << value;
        else if (name == QLatin1String("LpZakupu"))
            m.purchaseNumbers << value;
        else if (name.startsWith(QLatin1String("P_")) || name == QLatin1String("Pouczenia"))
            m.declaration.insert(name, value);
        else
            m.controls << name + QLatin1Char('=') + value;
    }
    return m;
}

// Returns the validator's message in place of a bool, so a failed EXPECT_EQ prints what the schema
// objected to.
QString validity(const QString &schemas, const QString &file) {
    TXmlValidator v(schemas);
    QString message;
    return v.parseXML(file, message) ? QStringLiteral("valid") : message;
}

// A copy of a file of a rebuilt form in the namespace of the Ministry's
// draft it was rebuilt from; empty when the form has no draft.
QString inDraftNamespace(const QString &file, const QString &key, const QTemporaryDir &dir) {
    QString from, to;
    if (key == QLatin1String("JPK_V7M(2)"))
        from = QStringLiteral("2021/12/27/11148/"), to = QStringLiteral("2021/07/08/07081/");
    else if (key == QLatin1String("JPK_V7K(2)"))
        from = QStringLiteral("2021/12/27/11149/"), to = QStringLiteral("2021/07/08/07082/");
    else
        return QString();
    QString t = text(file);
    // Only the part of the namespace that differs is replaced; the rest of the file, amounts
    // included, stays as merged.
    t.replace(from, to);
    const QString copy = dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-draft.xml"));
    QFile f(copy);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(t.toUtf8());
    return copy;
}

// The positions agree with the rows: P_37 is 50 + 200 + 1000 = 1250, P_38 is 10 + 230 = 240, and
// P_51 is 240 - 120 = 120. P_39 and P_63 have no row behind them; they are the user's own and must
// survive a merge. The FP row checks that such sales stay out of the sums, and the odd grosze
// check rounding.
File salesFile(const QString &key = QStringLiteral("JPK_V7M(3)")) {
    File a;
    a.key = key;
    a.declaration = true;
    // The key is already set at this point; sale() reads it for the row's date and for the KSeF
    // mark.
    a.sales = {sale(a, QStringLiteral("FV/1"),
                    {{QStringLiteral("K_19"), QStringLiteral("1000.40")},
                     {QStringLiteral("K_20"), QStringLiteral("230.09")}}),
               sale(a, QStringLiteral("FV/2"),
                    {{QStringLiteral("K_15"), QStringLiteral("200.00")},
                     {QStringLiteral("K_16"), QStringLiteral("10.00")}}),
               sale(a, QStringLiteral("FP/3"),
                    {{QStringLiteral("TypDokumentu"), QStringLiteral("FP")},
                     {QStringLiteral("K_19"), QStringLiteral("500.00")},
                     {QStringLiteral("K_20"), QStringLiteral("115.00")}}),
               sale(a, QStringLiteral("FV/4"), {{QStringLiteral("K_13"), QStringLiteral("49.50")}})};
    a.positions = {
        {QStringLiteral("P_13"), QStringLiteral("50")},  {QStringLiteral("P_15"), QStringLiteral("200")},
        {QStringLiteral("P_16"), QStringLiteral("10")},  {QStringLiteral("P_19"), QStringLiteral("1000")},
        {QStringLiteral("P_20"), QStringLiteral("230")}, {QStringLiteral("P_37"), QStringLiteral("1250")},
        {QStringLiteral("P_38"), QStringLiteral("240")}, {QStringLiteral("P_39"), QStringLiteral("120")},
        {QStringLiteral("P_48"), QStringLiteral("120")}, {QStringLiteral("P_51"), QStringLiteral("120")},
        {QStringLiteral("P_63"), QStringLiteral("1")}};
    return a;
}

// The file carries no declaration, so the merged one has to take its purchase positions from these
// rows. The tax adds up to 92.00 + 230.00 - 10.40 = 311.60; the negative K_46 checks that a
// correction lowers the total.
File purchasesFile(const QString &key = QStringLiteral("JPK_V7M(3)")) {
    File b;
    b.key = key;
    b.purchases = {purchase(b, QStringLiteral("Z/1"),
                            {{QStringLiteral("K_42"), QStringLiteral("400.00")},
                             {QStringLiteral("K_43"), QStringLiteral("92.00")}}),
                   purchase(b, QStringLiteral("Z/2"),
                            {{QStringLiteral("K_40"), QStringLiteral("1000.00")},
                             {QStringLiteral("K_41"), QStringLiteral("230.00")}}),
                   purchase(b, QStringLiteral("Z/3"), {{QStringLiteral("K_46"), QStringLiteral("-10.40")}})};
    return b;
}
} // namespace

// Sales kept in one system, purchases in another: the declaration of the
// merged file is the one an accountant works out by hand from both.
TEST(V7Merge, SalesFromOneFilePurchasesFromAnother) {
    QTemporaryDir tmp;
    const QString a = write(salesFile(), tmp.filePath(QStringLiteral("sprzedaz.xml")));
    const QString b = write(purchasesFile(), tmp.filePath(QStringLiteral("zakup.xml")));
    const QString out = tmp.filePath(QStringLiteral("scalony.xml"));
    QStringList lines;
    ASSERT_TRUE(merge({a, b}, out, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
    // A successful merge reports exactly two lines, the second being the output path in quotes.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("√ Utworzono JPK:"), QLatin1Char('"') + out + QLatin1Char('"')}));
    const Merged m = read(out);
    // P_48 is 120 brought forward + 230 + 92 - 10 = 432. That exceeds the output tax of 240, so
    // P_51 falls to 0 and the difference of 192 appears in P_53 and P_62. The sales file had
    // stated P_48 and P_51 as 120, so this also shows that both are worked out anew and not
    // copied.
    const QMap<QString, QString> byHand = {
        {QStringLiteral("P_13"), QStringLiteral("50")}, // 49.50 rounds up
        {QStringLiteral("P_15"), QStringLiteral("200")},    {QStringLiteral("P_16"), QStringLiteral("10")},
        {QStringLiteral("P_19"), QStringLiteral("1000")}, // FP/3 left out
        {QStringLiteral("P_20"), QStringLiteral("230")},    {QStringLiteral("P_37"), QStringLiteral("1250")},
        {QStringLiteral("P_38"), QStringLiteral("240")},    {QStringLiteral("P_39"), QStringLiteral("120")},
        {QStringLiteral("P_40"), QStringLiteral("1000")},   {QStringLiteral("P_41"), QStringLiteral("230")},
        {QStringLiteral("P_42"), QStringLiteral("400")},    {QStringLiteral("P_43"), QStringLiteral("92")},
        {QStringLiteral("P_46"), QStringLiteral("-10")},    {QStringLiteral("P_48"), QStringLiteral("432")},
        {QStringLiteral("P_51"), QStringLiteral("0")},      {QStringLiteral("P_53"), QStringLiteral("192")},
        {QStringLiteral("P_62"), QStringLiteral("192")},    {QStringLiteral("P_63"), QStringLiteral("1")},
        {QStringLiteral("Pouczenia"), QStringLiteral("1")},
    };
    // The whole maps are compared, so a position written without need fails the test as much as a
    // missing one.
    EXPECT_EQ(m.declaration, byHand);
    // Output tax is 230.09 + 10.00 = 240.09: the controls keep the grosze and leave out the 115.00
    // of FP/3, yet the row count of 4 includes that row.
    EXPECT_EQ(
        m.controls,
        (QStringList{QStringLiteral("LiczbaWierszySprzedazy=4"), QStringLiteral("PodatekNalezny=240.09"),
                     QStringLiteral("LiczbaWierszyZakupow=3"), QStringLiteral("PodatekNaliczony=311.60")}));
    EXPECT_EQ(m.saleNumbers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                          QStringLiteral("4")}));
    EXPECT_EQ(m.purchaseNumbers,
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(validity(ownSchemas(), out), QStringLiteral("valid"));
    QTemporaryDir official;
    const QString ministry = officialSchemas(official);
    // Without the reference data this check is left out and the rest of the test still runs.
    if (!ministry.isEmpty()) {
        EXPECT_EQ(validity(ministry, out), QStringLiteral("valid"));
    }

    // The files read again (nothing gathered while they were checked) give
    // the same file.
    const QString reread = tmp.filePath(QStringLiteral("ponownie.xml"));
    // The folder brak/ is never created, which forces the second way of joining.
    ASSERT_TRUE(merge({a, b}, reread, &lines, true, tmp.filePath(QStringLiteral("brak/"))))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The creation time may differ between two merges, so it is cut from both texts before they
    // are compared.
    static const QRegularExpression made(QStringLiteral("<DataWytworzeniaJPK>[^<]*</DataWytworzeniaJPK>"));
    EXPECT_EQ(text(reread).remove(made), text(out).remove(made));

    // Without a declaration, at the user's word.
    const QString bare = tmp.filePath(QStringLiteral("bez.xml"));
    ASSERT_TRUE(merge({a, b}, bare, &lines, false)) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(text(bare).contains(QStringLiteral("<Deklaracja>")));
    EXPECT_EQ(validity(ownSchemas(), bare), QStringLiteral("valid"));
}

// Every form through a merge, and the result through the Ministry's schema
// where it is at hand (the drafts for the rebuilt (2)).
TEST(V7Merge, EveryFormRoundTrips) {
    QTemporaryDir tmp, official;
    const QString ministry = officialSchemas(official);
    int byMinistry = 0;
    for (const TFormDescription &form : TFormRegistry::forms()) {
        if (!form.isV7())
            continue;
        // Names the form in each failure message. A failed ASSERT leaves the whole test, so the
        // forms after it are not tried.
        SCOPED_TRACE(form.key.toStdString());
        const QString a = write(salesFile(form.key), tmp.filePath(form.key + QStringLiteral("-a.xml")));
        const QString b = write(purchasesFile(form.key), tmp.filePath(form.key + QStringLiteral("-b.xml")));
        const QString out = tmp.filePath(form.key + QStringLiteral("-out.xml"));
        QStringList lines;
        ASSERT_TRUE(merge({a, b}, out, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(validity(ownSchemas(), out), QStringLiteral("valid"));
        // The same rows give the same 192 in every variant, as 432 - 240.
        EXPECT_EQ(read(out).declaration.value(QStringLiteral("P_53")), QStringLiteral("192"));
        // The merged file merges again, with itself: twice the rows, the same user's fields.
        const QString twice = tmp.filePath(form.key + QStringLiteral("-twice.xml"));
        // Both inputs state the same user's fields, so there is no conflict, and P_39 is carried
        // once as 120 while the row sums double. The two K_46 values are added before rounding:
        // -20.80 gives -21, where rounding each first would give -20.
        ASSERT_TRUE(merge({out, out}, twice, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(read(twice).declaration.value(QStringLiteral("P_48")),
                  QStringLiteral("743")); // 120 + 460 + 184 - 21
        if (ministry.isEmpty())
            continue;
        // An empty result means that the form needs no draft, and the merged file itself is
        // validated.
        const QString draft = inDraftNamespace(out, form.key, tmp);
        const QString checked = draft.isEmpty() ? out : draft;
        // Passed over before the counter, so this form is missing from the total expected below.
        if (form.key == QLatin1String("JPK_V7K(3)"))
            continue; // no published file, no draft
        EXPECT_EQ(validity(ministry, checked), QStringLiteral("valid"));
        ++byMinistry;
    }
    // The skip stands after the loop so that the checks against our own schemas have run for each
    // form by then.
    if (ministry.isEmpty())
        GTEST_SKIP() << "the reference data is absent: checked against our schemas only";
    // Guards against forms dropping out of the loop unnoticed; a V7 form added to the registry
    // changes this number.
    EXPECT_EQ(byMinistry, 5);
}

// The Ministry's example merges with itself and with a file of another
// system for the same taxpayer; the result passes the Ministry's schema.
TEST(V7Merge, TheMinistrysExampleMerges) {
    const QString example = ministryExample();
    if (example.isEmpty())
        GTEST_SKIP() << "the reference data (../shared/reference/v7) is absent";
    QTemporaryDir tmp, official;
    const QString ministry = officialSchemas(official);
    const QString self = tmp.filePath(QStringLiteral("self.xml"));
    QStringList lines;
    ASSERT_TRUE(merge({example, example}, self, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(validity(ministry, self), QStringLiteral("valid"));
    // The example has one sale row, so the second copy's row must be renumbered to 2 and not
    // repeat 1.
    EXPECT_EQ(read(self).saleNumbers, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // The identity, contact data and office are spelled out to agree with the example: merge()
    // passes no header choices, so a difference would leave a question open. The quote in the
    // e-mail also takes the writer's escaping through the merge.
    File second;
    second.natural = true;
    second.nip = QStringLiteral("1010000000");
    second.first = second.last = QStringLiteral("aa");
    second.birth = QStringLiteral("1990-01-01");
    second.email = QStringLiteral("!@\"");
    second.phone = QStringLiteral("223300330");
    second.office = QStringLiteral("1215");
    second.sales = {sale(second, QStringLiteral("FV/7"),
                         {{QStringLiteral("K_19"), QStringLiteral("100.00")},
                          {QStringLiteral("K_20"), QStringLiteral("23.00")}})};
    const QString other = write(second, tmp.filePath(QStringLiteral("second.xml")));
    const QString out = tmp.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(merge({example, other}, out, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(validity(ministry, out), QStringLiteral("valid"));
    const Merged m = read(out);
    EXPECT_EQ(m.declaration.value(QStringLiteral("P_19")),
              QStringLiteral("100")); // the example's only sale is FP
    EXPECT_EQ(m.declaration.value(QStringLiteral("P_38")), QStringLiteral("23"));
    EXPECT_EQ(m.declaration.value(QStringLiteral("P_51")), QStringLiteral("23"));
    EXPECT_EQ(m.declaration.value(QStringLiteral("P_540")), QStringLiteral("1")); // the example's own
    // Index 1 is the sales tax, after the row count. It equals the second file's 23.00 alone, as
    // the example's FP sale adds nothing.
    EXPECT_EQ(m.controls.value(1), QStringLiteral("PodatekNalezny=23.00"));
}

// On the command line: a user's field the files disagree on is asked for
// by name; --decl-from, --decl or --no-decl settle it; the declaration
// written is printed with its sources.
TEST(V7Merge, TheCommandLineAsksForWhatTheFilesDisagreeOn) {
    TestHome home;
    QTemporaryDir tmp;
    // The two files differ in P_39 alone, so the question printed can be about nothing else.
    File other = salesFile();
    other.positions[QStringLiteral("P_39")] = QStringLiteral("80");
    const QString a = write(salesFile(), tmp.filePath(QStringLiteral("a.xml")));
    const QString b = write(other, tmp.filePath(QStringLiteral("b.xml")));
    const QString out = tmp.filePath(QStringLiteral("out.xml"));
    QString o, e;
    // Exit code 1 stands for a question left open: the values are listed beside their file names
    // and no output is written.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, a, b}, &o, &e), 1);
    EXPECT_TRUE(o.contains(QStringLiteral("  P_39: a.xml=120 b.xml=80\n"))) << o.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // The option names b.xml, the second input, so 80 wins although a.xml comes first.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, QStringLiteral("--decl-from"),
                           b, a, b},
                          &o, &e),
              0)
        << o.toStdString() << e.toStdString();
    EXPECT_EQ(read(out).declaration.value(QStringLiteral("P_39")), QStringLiteral("80"));
    // In these patterns " +" means one or more spaces, so the column width of the printout may
    // change; no plus sign is printed.
    EXPECT_TRUE(o.contains(QRegularExpression(QStringLiteral("P_39 +80 z pliku b.xml")))) << o.toStdString();
    // P_20 comes from the rows and not from the declarations: 2 x 230.09 = 460.18, rounded to 460.
    // The 230 each file had stated is printed for comparison only.
    EXPECT_TRUE(o.contains(
        QRegularExpression(QStringLiteral("P_20 +460 suma K_20 \\(bez FP\\); w pliku a.xml: 230; w "
                                          "pliku b.xml: 230"))))
        << o.toStdString();

    // A typed value settles the field without choosing a file, and the printout names no source
    // file for it.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, QStringLiteral("--decl"),
                           QStringLiteral("P_39=77"), a, b},
                          &o, &e),
              0);
    EXPECT_EQ(read(out).declaration.value(QStringLiteral("P_39")), QStringLiteral("77"));
    EXPECT_TRUE(o.contains(QRegularExpression(QStringLiteral("P_39 +77 wpisane")))) << o.toStdString();

    // No --decl or --decl-from is given although P_39 still differs: with no declaration to write,
    // the question falls away. The output already exists from the run before, so the missing
    // element also shows that it was replaced.
    EXPECT_EQ(
        home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, QStringLiteral("--no-decl"), a, b},
                    &o, &e),
        0);
    EXPECT_FALSE(text(out).contains(QStringLiteral("<Deklaracja>")));

    // A position the registers give is not typed; a header choice is settled by its option.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, QStringLiteral("--decl"),
                           QStringLiteral("P_20=5"), a, b},
                          &o, &e),
              2);
    // The positions stay as in a.xml, so the office is the one thing left to settle.
    File office = salesFile();
    office.office = QStringLiteral("1435");
    const QString c = write(office, tmp.filePath(QStringLiteral("c.xml")));
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, a, c}, &o, &e), 1);
    EXPECT_TRUE(
        o.contains(QStringLiteral("Wybierz kod urzędu skarbowego (--kod-urzedu):\n  1. 1471\n  2. 1435\n")))
        << o.toStdString();
    // The option takes the office code itself, not its place in the printed list.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), out, QStringLiteral("--kod-urzedu"),
                           QStringLiteral("1435"), a, c},
                          &o, &e),
              0)
        << o.toStdString();
    EXPECT_TRUE(text(out).contains(QStringLiteral("<KodUrzedu>1435</KodUrzedu>")));
}

// The preview's control totals follow the file's own form: JPK_VAT(1)
// counts its purchase tax in K_43, K_45 and K_46 to K_48.
TEST(JpkExtract, Variant1PurchaseTaxFromItsOwnFields) {
    QTemporaryDir tmp;
    QString t = text(TestHome::fixturesDir() + QStringLiteral("xslt/merged-v1.xml"));
    // With the stated control block gone, the total has to be worked out from the rows. The dot
    // must match line breaks here because the block covers several lines.
    t.remove(QRegularExpression(QStringLiteral("<tns:ZakupCtrl>.*</tns:ZakupCtrl>\\s*"),
                                QRegularExpression::DotMatchesEverythingOption));
    const QString path = tmp.filePath(QStringLiteral("v1.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(t.toUtf8());
    // Closed by hand because the file object lives on to the end of the test; buffered text might
    // otherwise be absent when build reads the path.
    f.close();
    TXmlDocument doc;
    ASSERT_TRUE(TJpkExtract::build(path, doc, TJpkExtract::What::Controls));
    EXPECT_TRUE(doc.toXml().contains("PodatekNaliczony>5.50<")) << doc.toXml().toStdString();
}

// The store keeps JPK_V7 documents: its door checks the file in the pass
// that stores it (the schema's words for a refused one, which stores
// nothing), and the stored document exports as it came.
TEST(V7Store, TheDoorStoresAJpkV7FileAndRefusesABrokenOne) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir tmp;
    File file = salesFile();
    file.declaration = true;
    file.positions = {{QStringLiteral("P_19"), QStringLiteral("1000")},
                      {QStringLiteral("P_20"), QStringLiteral("230")},
                      {QStringLiteral("P_38"), QStringLiteral("230")},
                      {QStringLiteral("P_51"), QStringLiteral("230")}};
    const QString good = write(file, tmp.filePath(QStringLiteral("v7.xml")));
    File broken = salesFile();
    // The rest of the file is sound, so the refusal can be traced to the office code, and the
    // message must name that element.
    broken.office = QStringLiteral("9999");
    const QString bad = write(broken, tmp.filePath(QStringLiteral("zly.xml")));
    QString out, err;
    EXPECT_EQ(home.runCli({QStringLiteral("store"), bad}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("JPK niezgodny ze schematem XSD: "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("KodUrzedu"))) << err.toStdString();
    // Listing after the refusal shows that no partial document stayed behind.
    EXPECT_EQ(home.runCli({QStringLiteral("list")}, &out, &err), 0);
    EXPECT_EQ(out.trimmed().split(QLatin1Char('\n')).size(), 1) << out.toStdString(); // the heading only

    EXPECT_EQ(home.runCli({QStringLiteral("store"), good}, &out, &err), 0) << err.toStdString();
    const QString rebuilt = tmp.filePath(QStringLiteral("rebuilt.xml"));
    // The accepted document is exported as number 1, so the refused attempt before it must not
    // have used up a number.
    EXPECT_EQ(home.runCli({QStringLiteral("export"), QStringLiteral("1"), rebuilt}, &out, &err), 0)
        << err.toStdString();
    EXPECT_EQ(validity(TestHome::sourceDir() + QStringLiteral("data/xsd/"), rebuilt),
              QStringLiteral("valid"));
    // Reading the export back covers both halves of the document: a declaration position, and all
    // four sale rows, the FP one included.
    const Merged m = read(rebuilt);
    EXPECT_EQ(m.declaration.value(QStringLiteral("P_20")), QStringLiteral("230"));
    EXPECT_EQ(m.saleNumbers.size(), file.sales.size());
}
