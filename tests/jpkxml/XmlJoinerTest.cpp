/*
 * Joins JPK files with TXmlJoiner and checks the merged file, the report lines and the progress
 * calls. Tests of the whole path go through mergeCase, where the header check supplies the period
 * the join then takes; tests of odd input call JoinXML directly, so that no earlier check turns
 * the input away. Rows reach the join in two ways: read by the joiner itself, or gathered in a
 * TXmlJoinedRows while a TXmlValidator parses the inputs, which must then happen before the join
 * and on the same file list.
 */
#include "JpkTestSupport.h"

#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlValidator.h"
#include "jpkxml/XmlValidatorHeaders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

TEST(XmlJoiner, CleanValue) {
    // Each pair is the input and the expected text. An escaped ampersand followed by two more
    // "amp;" ends as one escaped ampersand, since the rest is left over from repeated escaping.
    // "Volt;" and "Camp;" also end in the letters of an escape, but stay whole because those
    // letters belong to a word. An escaped double quote becomes a plain one, while an apostrophe
    // comes out escaped.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("  Firma  "), QStringLiteral("Firma")},
        {QStringLiteral("Firma &amp; Syn"), QStringLiteral("Firma &amp; Syn")},
        {QStringLiteral("Firma & Syn"), QStringLiteral("Firma &amp; Syn")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a b c")},
        {QStringLiteral("&amp;amp;amp;"), QStringLiteral("&amp;")},
        {QStringLiteral("&quot;A&quot; &lt;B&gt; &apos;C&apos;"),
         QStringLiteral("\"A\" &lt;B&gt; &apos;C&apos;")},
        {QStringLiteral("x quot; y amp;z"), QStringLiteral("x y z")},
        // Leftovers of a broken escape go only where they stand as such.
        {QStringLiteral("quot;Cytat"), QStringLiteral("Cytat")},
        {QStringLiteral("Firma &amp;quot;"), QStringLiteral("Firma &amp;")},
        {QStringLiteral("Volt;Camp;"), QStringLiteral("Volt;Camp;")},
        {QStringLiteral("Salt;Pepper"), QStringLiteral("Salt;Pepper")},
        {QStringLiteral("a     b"), QStringLiteral("a b")},
        {QStringLiteral("\x01 Łódź \x02"), QStringLiteral("Łódź")},
        // Markup characters alone are escaped; with a ";" or a break the
        // value goes through every step.
        {QStringLiteral("O'Brien & Syn <Ltd>"), QStringLiteral("O&apos;Brien &amp; Syn &lt;Ltd&gt;")},
        {QStringLiteral("A & B; C"), QStringLiteral("A &amp; B; C")},
        {QStringLiteral("A &amp;lt; B"), QStringLiteral("A &amp; B")},
        {QStringLiteral("A &\tB"), QStringLiteral("A &amp; B")},
        {QStringLiteral("& x"), QStringLiteral("&amp; x")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TXmlJoiner::CleanValue(c.first), c.second) << c.first.toStdString();
}

namespace {
// Merges like the merge window: header check first, then the join; with
// rows, the join copies those gathered while the files were checked.
bool mergeCase(const QStringList &files, const QString &out, QStringList *lines,
               const QString &city = QString(), const QString &name = QString(),
               const TXmlJoinedRows *rows = nullptr) {
    // The header check's messages stay in the local list, so when it fails the caller's lines are
    // unchanged. On success its dates and its skip setting are passed on to the join.
    TxmlValidatorHeaders headers;
    QStringList check;
    if (!headers.CheckHeaderXMLFiles(files, check))
        return false;
    TXmlJoiner joiner;
    // With null the joiner reads the rows from the files. The object is handed over by pointer, so
    // it has to live until JoinXML returns.
    joiner.setJoinedRows(rows);
    return joiner.JoinXML(files, *lines, headers.DateOd(), headers.DateDo(), out, city, name,
                          headers.GetSkipOptionalHeaderAtributes());
}

// Splits on CR LF only, so a line ending in a bare LF stays joined to the next one and makes the
// lists differ. The time line is replaced, not removed, which keeps line numbers and counts
// comparable.
QStringList linesWithoutTimestamp(const QString &text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString &l : lines)
        if (l.contains(QLatin1String("<DataWytworzeniaJPK>")))
            l = QStringLiteral("<DataWytworzeniaJPK/>");
    return lines;
}
} // namespace

// tests/fixtures/merge/<case>/in-*.xml joined give expected.xml, line by
// line except the time of writing: read by the joiner, and gathered while
// the files are checked on several threads.
TEST(XmlJoiner, GoldenMergeCases) {
    const QString root = fixture(QStringLiteral("merge/"));
    const QStringList cases = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Without a lower limit, a missing or empty merge folder would leave the loop with nothing to
    // do and the test would pass.
    ASSERT_GE(cases.size(), 6);
    QTemporaryDir tmp;
    TXmlValidator validator(programSchemaDir());
    for (const QString &c : cases)
        for (const bool gathered : {false, true}) {
            SCOPED_TRACE(c.toStdString() + (gathered ? " gathered" : " read"));
            QStringList inputs;
            // Sorted by name, so in-1.xml goes before in-2.xml on every platform; the line by line
            // comparison relies on a fixed input order. The pattern also keeps expected.xml out of
            // the inputs.
            for (const QString &f :
                 QDir(root + c).entryList({QStringLiteral("in-*.xml")}, QDir::Files, QDir::Name))
                inputs << root + c + QLatin1Char('/') + f;
            TXmlJoinedRows rows(tmp.path());
            if (gathered) {
                validator.setJoinAhead(&rows);
                QStringList report;
                ASSERT_TRUE(validator.parseXML(inputs, report, 1))
                    << report.join(QLatin1Char('\n')).toStdString();
                // The validator outlives rows, which is made anew in each pass, so the pointer has
                // to be taken back before rows goes out of scope.
                validator.setJoinAhead(nullptr);
                // The cases do not all share one number here, so any of the three will do; what
                // matters is that the gathered rows are usable for exactly these inputs.
                ASSERT_TRUE(rows.covers(inputs, 1) || rows.covers(inputs, 2) || rows.covers(inputs, 3));
            }
            // The two passes write to different names, so the second cannot pass by finding the
            // output of the first.
            const QString out =
                tmp.filePath(c + (gathered ? QStringLiteral("-g.xml") : QStringLiteral(".xml")));
            QStringList lines;
            ASSERT_TRUE(mergeCase(inputs, out, &lines, {}, {}, gathered ? &rows : nullptr));
            EXPECT_EQ(lines, (QStringList{QStringLiteral("√ Utworzono JPK:"),
                                          QLatin1Char('"') + out + QLatin1Char('"')}));
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Checked on the raw bytes, because QString::fromUtf8 drops a leading byte order mark
            // and the text comparison below would miss it.
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
            EXPECT_TRUE(bytes.endsWith("</JPK>\r\n"));
            // Equal counts mean that each LF has its CR: one bare LF would raise only the first
            // number.
            EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
            const QStringList got = linesWithoutTimestamp(QString::fromUtf8(bytes));
            const QStringList expected =
                linesWithoutTimestamp(readText(root + c + QStringLiteral("/expected.xml")));
            // Has to be an ASSERT: the loop below indexes expected by the positions of got and
            // would run past its end if expected were shorter.
            ASSERT_EQ(got.size(), expected.size());
            for (int i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
            TXmlDocument doc;
            EXPECT_TRUE(doc.load(out)) << doc.parseError().reason.toStdString();
        }
}

TEST(XmlJoiner, TimeOfWritingIsUtc) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("m.xml"));
    QStringList lines;
    // The stamp has whole seconds only. A file written at 12:00:05.7 says 12:00:05, which would
    // lie before a start taken at 12:00:05.6; one second less gives 12:00:04.6 and the comparison
    // holds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(mergeCase({fixture(QStringLiteral("jpkxml/v3-feb.xml"))}, out, &lines));
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(out));
    const QString stamp =
        TXmlDocument::text(doc.selectSingleNode(QStringLiteral("//*[local-name()='DataWytworzeniaJPK']")));
    ASSERT_TRUE(stamp.endsWith(QLatin1Char('Z')));
    // The Z is cut off before parsing, so the result first counts as local time. setTimeSpec then
    // relabels it as UTC without shifting the clock value.
    QDateTime written = QDateTime::fromString(stamp.chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    written.setTimeSpec(Qt::UTC);
    EXPECT_GE(written, before);
    EXPECT_LE(written, QDateTime::currentDateTimeUtc().addSecs(1));
}

TEST(XmlJoiner, ChosenCityAndNameAreWrittenCleaned) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("m.xml"));
    QStringList lines;
    ASSERT_TRUE(
        mergeCase({fixture(QStringLiteral("jpkxml/v2-krakow.xml")), fixture(QStringLiteral("jpkxml/v2.xml"))},
                  out, &lines, QStringLiteral(" Kraków \t Nowa Huta "), QStringLiteral("A & B")));
    const QString text = readText(out);
    // The spaces and the tab inside the city shrink to one space and the outer ones go. The match
    // includes the three tabs of indent and the CR LF, so the layout is checked too.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t<Miejscowosc>Kraków Nowa Huta</Miejscowosc>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t<etd:PelnaNazwa>A &amp; B</etd:PelnaNazwa>\r\n")));
}

// Input the checks would refuse still gives well-formed output or a clear
// refusal, and a failed join leaves any existing target untouched.
TEST(XmlJoiner, UnsoundInputIsRefusedOrStaysWellFormed) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("target.xml"));
    writeText(target, QStringLiteral("poprzedni plik"));

    // The closing bracket in the pattern ties the match to a value of exactly 3. The copy keeps
    // the fixture's file name, as no other is given.
    const QString v4 =
        variantOf(tmp, QStringLiteral("jpkxml/v3-feb.xml"), QStringLiteral("<WariantFormularza>3<"),
                  QStringLiteral("<WariantFormularza>4<"));
    TXmlJoiner joiner;
    QStringList lines{QStringLiteral("przed")};
    // Calls the joiner without the header check, so the unsupported variant reaches JoinXML
    // itself.
    EXPECT_FALSE(joiner.JoinXML({v4}, lines, {}, {}, target));
    EXPECT_TRUE(joiner.refused());
    EXPECT_EQ(readText(target), QStringLiteral("poprzedni plik"));
    // New messages go in front of the old ones: three are added and the earlier "przed" moves to
    // the end. The target's name comes above the failure line, because each message is put on top.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"4\"")));
    EXPECT_EQ(lines[1], target);
    EXPECT_EQ(lines[2], QStringLiteral("╳ Nie powiodło się utworzenie połączonego pliku JPK: "));
    EXPECT_EQ(lines[3], QStringLiteral("przed"));

    // A decimal comma instead of a point makes the amount unreadable as a number. The same joiner
    // and target are used again, so this also covers a join that follows a refused one.
    const QString notNumber =
        variantOf(tmp, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), QStringLiteral("<K_10>0.01<"),
                  QStringLiteral("<K_10>1,5<"), QStringLiteral("nn.xml"));
    EXPECT_FALSE(joiner.JoinXML({notNumber}, lines, {}, {}, target));
    EXPECT_EQ(readText(target), QStringLiteral("poprzedni plik"));
    // Sound input, but the output folder does not exist: the join has to report failure rather
    // than create the path.
    EXPECT_FALSE(joiner.JoinXML({fixture(QStringLiteral("jpkxml/v3-feb.xml"))}, lines, {}, {},
                                tmp.filePath(QStringLiteral("no/such/folder/m.xml"))));

    // Markup in copied header values, a row without typ, a row section
    // without its control element.
    QString text = readText(fixture(QStringLiteral("merge/typ-rows/in-1.xml")));
    // The fixture text must hold the escaped form to stay well-formed. The parsed value is 14<7&1,
    // so the joiner has to escape it again when writing, or the output would not load.
    text.replace(QStringLiteral(">1471<"), QStringLiteral(">14&lt;7&amp;1<"));
    text.replace(QStringLiteral(" xmlns:x=\"http://example.com/x\" typ=\"G\""), QString());
    const int ctrl = text.indexOf(QStringLiteral("<tns:SprzedazCtrl>"));
    // 19 is the length of the closing tag searched for, so the removal takes in the whole element,
    // both tags included.
    const int ctrlEnd = text.indexOf(QStringLiteral("</tns:SprzedazCtrl>")) + 19;
    text.remove(ctrl, ctrlEnd - ctrl);
    const QString odd = tmp.filePath(QStringLiteral("odd.xml"));
    writeText(odd, text);
    const QString out = tmp.filePath(QStringLiteral("odd-out.xml"));
    lines.clear();
    ASSERT_TRUE(joiner.JoinXML({odd, fixture(QStringLiteral("merge/typ-rows/in-2.xml"))}, lines, {}, {}, out))
        << lines.join(QLatin1Char('\n')).toStdString();
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(out)) << doc.parseError().reason.toStdString();
    EXPECT_EQ(TXmlDocument::text(doc.selectSingleNode(QStringLiteral("//*[local-name()='KodUrzedu']"))),
              QStringLiteral("14<7&1"));
    // The sale rows hold sale fields only; both files' purchase rows follow.
    EXPECT_TRUE(
        doc.selectNodes(QStringLiteral("//*[local-name()='SprzedazWiersz']/*[local-name()='NrDostawcy']"))
            .empty());
    // One sale row and one purchase row from each file add up to two of each, so the missing
    // control element made no row vanish or change section.
    EXPECT_EQ(doc.selectNodes(QStringLiteral("//*[local-name()='SprzedazWiersz']")).size(), 2u);
    EXPECT_EQ(doc.selectNodes(QStringLiteral("//*[local-name()='ZakupWiersz']")).size(), 2u);
}

// Only namespace declarations on a row are left out; a value holding a web
// address is copied like any other.
TEST(XmlJoiner, RowNamespaceDeclarationsGoValuesWithWebAddressesStay) {
    QTemporaryDir tmp;
    // Puts a web address into a value of the same file whose rows declare a namespace with one, so
    // a filter going by the address alone would drop the wrong text.
    const QString in =
        variantOf(tmp, QStringLiteral("merge/typ-rows/in-1.xml"), QStringLiteral("ul. Prosta 1, Warszawa"),
                  QStringLiteral("http://prosta.pl, ul. Prosta 1"), QStringLiteral("www.xml"));
    const QString out = tmp.filePath(QStringLiteral("out.xml"));
    TXmlJoiner joiner;
    QStringList lines;
    ASSERT_TRUE(joiner.JoinXML({in}, lines, {}, {}, out)) << lines.join(QLatin1Char('\n')).toStdString();
    const QString text = readText(out);
    EXPECT_TRUE(
        text.contains(QStringLiteral("<AdresKontrahenta>http://prosta.pl, ul. Prosta 1</AdresKontrahenta>")))
        << text.toStdString();
    // This address stands in the row's namespace declaration, unlike prosta.pl, which is part of a
    // value.
    EXPECT_FALSE(text.contains(QStringLiteral("example.com")));
}

TEST(XmlJoiner, ReportsProgressUpToTheTotal) {
    QTemporaryDir tmp;
    TXmlJoiner joiner;
    // Starting at -1 lets the first call report 0. Equal values in a row are accepted, only a step
    // back fails.
    qint64 last = -1, total = 0;
    joiner.setProgress([&](qint64 done, qint64 t) {
        EXPECT_GE(done, last);
        last = done;
        total = t;
    });
    QStringList lines;
    const QStringList files = {fixture(QStringLiteral("merge/zero-pairs-v3/in-1.xml")),
                               fixture(QStringLiteral("merge/zero-pairs-v3/in-2.xml"))};
    ASSERT_TRUE(joiner.JoinXML(files, lines, {}, {}, tmp.filePath(QStringLiteral("m.xml"))));
    // total is set only in the callback, so this also shows that progress was reported at all;
    // without it, a silent joiner would be harder to tell from a wrong end value.
    EXPECT_GT(total, 0);
    EXPECT_EQ(last, total);
}

namespace {
// The fixture with each of its row sections repeated times over.
QString repeatedRows(const QTemporaryDir &dir, const QString &fixtureRel, int times, const QString &name) {
    QString text = readText(fixture(fixtureRel));
    for (const QLatin1String row : {QLatin1String("SprzedazWiersz"), QLatin1String("ZakupWiersz")}) {
        // The block runs from the indent of the first row to the line end after the last closing
        // tag, so whole lines are repeated. The pattern needs a row tag without attributes, and LF
        // line ends in the fixture.
        const qsizetype from = text.indexOf(QLatin1String("  <") + row + QLatin1Char('>'));
        const QString close = QLatin1String("</") + row + QLatin1String(">\n");
        const qsizetype to = text.lastIndexOf(close) + close.size();
        // A fixture without this kind of row gives from = -1 and keeps its text as it is.
        if (from < 0 || to < from)
            continue;
        // Only rows are multiplied: their numbers and the control totals elsewhere in the file
        // keep the fixture's values.
        text.replace(from, to - from, text.mid(from, to - from).repeated(times));
    }
    const QString path = dir.filePath(name);
    writeText(path, text);
    return path;
}
} // namespace

// Spills of several megabytes are given back to the file system as they
// are copied: the merged file is the one the joiner's own reading writes,
// and the rows cannot be copied a second time.
TEST(XmlJoiner, LargeGatheredRowsGiveTheSameFileAndAreCopiedOnce) {
    QTemporaryDir tmp;
    const QStringList inputs = {
        repeatedRows(tmp, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), 12000, QStringLiteral("in-1.xml")),
        repeatedRows(tmp, QStringLiteral("merge/zero-pairs-v3/in-2.xml"), 12000, QStringLiteral("in-2.xml"))};
    TXmlJoinedRows rows(tmp.path());
    TXmlValidator validator(programSchemaDir());
    validator.setJoinAhead(&rows);
    QStringList report;
    ASSERT_TRUE(validator.parseXML(inputs, report, 1)) << report.join(QLatin1Char('\n')).toStdString();
    validator.setJoinAhead(nullptr);
    ASSERT_TRUE(rows.covers(inputs, 3));
    // Makes sure that the spills exceed 24 MiB; with small ones the test would pass without
    // touching the case it is meant for.
    ASSERT_GT(rows.spillBytes(inputs), qint64(24) << 20);

    QStringList lines;
    const QString gathered = tmp.filePath(QStringLiteral("gathered.xml"));
    const QString read = tmp.filePath(QStringLiteral("read.xml"));
    // The gathered rows are used up by this join. The next one gets no rows and reads the inputs,
    // which gives an independent result to compare with.
    ASSERT_TRUE(mergeCase(inputs, gathered, &lines, {}, {}, &rows))
        << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(mergeCase(inputs, read, &lines)) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList a = linesWithoutTimestamp(readText(gathered));
    const QStringList b = linesWithoutTimestamp(readText(read));
    ASSERT_EQ(a.size(), b.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both very long lists.
    EXPECT_TRUE(a == b);
    // The repeated rows carry the fixture's small numbers, so 60000, which is 5 times 12000, has
    // to come from the join's own numbering.
    EXPECT_TRUE(a.contains(QStringLiteral("\t\t<LpSprzedazy>60000</LpSprzedazy>")));

    const QString again = tmp.filePath(QStringLiteral("again.xml"));
    // The rows were given out by the first join, so a second one must fail, and must not leave a
    // partial file behind.
    EXPECT_FALSE(mergeCase(inputs, again, &lines, {}, {}, &rows));
    EXPECT_FALSE(QFile::exists(again));
}
