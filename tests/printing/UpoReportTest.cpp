/*
 * Checks the receipt from both ends: the PDF that writePdf produces and the report that build
 * returns for the same fields. The report tells where each box should lie on the page, and the
 * text found at that place in the PDF is compared with the caption and value. The second test
 * needs no PDF: it follows the values through the report's name, its variables and the memo texts
 * handed over by the receipt window.
 */
#include "PrintingTestSupport.h"

#include "printing/UpoReport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Where a memo of the receipt lies on the page, in points: the page's
// margin, its band's top and its own rectangle.
QRectF placeOf(const TReport &r, const QString &memo) {
    // Looks only at the first page, which is enough as the receipt has one page; the first object
    // with the name wins.
    const TReportPage &page = r.pages.at(0);
    for (const TReportBand &b : page.bands)
        for (const TReportObject &o : b.objects)
            if (o.name == memo) {
                // Object positions count from their band and band tops from the margin, so both
                // offsets are added. An object at x 0 with a 10 mm margin lies at 10 mm, about
                // 28.3 points from the paper's edge.
                const QRectF mm = o.rect.translated(page.margins.left(), page.margins.top() + b.top);
                const double k = 72 / 25.4;
                return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
            }
    // An unknown name gives a null rectangle, which callers should check before reading text
    // there.
    return QRectF();
}

TEST(UpoReport, PdfHoldsEveryCaptionAndValueInItsBox) {
    if (!popplerPresent())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh installs it";
    const TUpoReportFields f = sampleUpo();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("upo.pdf"));
    QString error;
    ASSERT_TRUE(TUpoReport::writePdf(f, file, &error)) << error.toStdString();

    const QString info = pdfInfo(file);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)")));

    // Line breaks and runs of blanks become single blanks, so a caption wrapped over two lines is
    // still found as one phrase.
    const QString all = pdfText(file).simplified();
    for (const QString &fixed : {
             QStringLiteral("NAZWA PEŁNA PODMIOTU, KTÓREMU DORĘCZONO DOKUMENT ELEKTRONICZNY"),
             QStringLiteral("Ministerstwo Finansów"),
             QStringLiteral(
                 "Dokument został zarejestrowany w systemie teleinformatycznym Ministerstwa Finansów"),
             QStringLiteral("INFORMACJE O DOKUMENCIE"),
         })
        EXPECT_TRUE(all.contains(fixed)) << fixed.toStdString() << "\n" << all.toStdString();
    // A misspelt form of the ministry's name must not appear anywhere on the page.
    EXPECT_FALSE(all.contains(QStringLiteral("Finanasów")));

    // Each box: its caption just above the value's place, the value inside it.
    const struct {
        QString caption, memo, value;
    } boxes[] = {
        {QStringLiteral("Podatnik"), QStringLiteral("memPodatnik"),
         QStringLiteral("Nazwa firmy: ") + f.Firma},
        {QStringLiteral("Opis deklaracji"), QStringLiteral("memOpisDeklaracji"), f.OpisDeklaracji},
        {QStringLiteral("Identyfikator złożonego dokumentu nadany przez CRD"), QStringLiteral("memIdentCRD"),
         f.IdentCRD},
        {QStringLiteral("Dnia (data, czas)"), QStringLiteral("memDataICzas"), f.DataICzas},
        {QStringLiteral("Skrót złożonego dokumentu - identyczny z wartością użytą do podpisu dokumentu"),
         QStringLiteral("memSkrot"), f.Skrot},
        {QStringLiteral(
             "Skrót dokumentu w postaci otrzymanej przez system (łącznie z podpisem elektronicznym)"),
         QStringLiteral("memSkrot2"), f.Skrot2},
        {QStringLiteral("Dokument zweryfikowano pod względem zgodności ze strukturą logiczną"),
         QStringLiteral("memLogika"), f.Logika},
        {QStringLiteral("Identyfikator podatkowy podmiotu występującego jako pierwszy na dokumencie"),
         QStringLiteral("memIdent1"), f.Ident1},
        {QStringLiteral("Identyfikator podatkowy podmiotu występującego jako drugi na dokumencie"),
         QStringLiteral("memIdent2"), f.Ident2},
        {QStringLiteral("Urząd skarbowy, do którego został złożony dokument"), QStringLiteral("memUS"), f.US},
        {QStringLiteral("Stempel czasu:"), QStringLiteral("memStempelCzasu"), f.StempelCzasu},
    };
    // Built from the same fields as the PDF, and used only to look up positions. The check depends
    // on writePdf laying the receipt out exactly as build does.
    const TReport report = TUpoReport::build(f);
    for (const auto &b : boxes) {
        // A frame shares its memo's name apart from the first three letters: memPodatnik lies in
        // boxPodatnik.
        const QRectF box = placeOf(report, QStringLiteral("box") + b.memo.mid(3));
        ASSERT_FALSE(box.isNull()) << b.memo.toStdString();
        // Equality rather than contains: a cut value or text straying in from the next box fails
        // as well. A value without blanks must also come out on one line, since a break inside it
        // would be read as a blank.
        EXPECT_EQ(pdfTextIn(file, 1, box).simplified(), b.caption + QLatin1Char(' ') + b.value);
    }
    // This value has no caption in the table, so it is read at the memo's own place instead of a
    // frame's.
    EXPECT_EQ(pdfTextIn(file, 1, placeOf(report, QStringLiteral("memNazwaPodmiotu"))).simplified(),
              f.NazwaPodmiotu);
}

TEST(UpoReport, NamedAfterTheReferenceNumberAndFedThroughTheVariables) {
    const TReport r = TUpoReport::build(sampleUpo());
    EXPECT_EQ(r.name, QStringLiteral("UPO_4b1d6a7f0c2e58a900000000000000aa"));
    // Without a reference number the name is plain "UPO", with no underscore left at the end.
    EXPECT_EQ(TUpoReport::build(TUpoReportFields()).name, QStringLiteral("UPO"));
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].paper, QPageSize::A4);
    EXPECT_EQ(r.pages[0].margins, QMarginsF(10, 10, 10, 10));
    // These memos take their text from a variable named after the memo with an F in front, so
    // memSkrot2 reads FmemSkrot2. Renaming a memo means renaming its variable too.
    for (const char *memo : {"memIdentCRD", "memSkrot", "memSkrot2"}) {
        const TReportObject *o = r.findObject(QString::fromLatin1(memo));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->variable, QStringLiteral("F") + QString::fromLatin1(memo));
    }
    EXPECT_EQ(r.variable(QStringLiteral("FmemSkrot2")), sampleUpo().Skrot2);

    // As the receipt window hands its memos over: label texts, variables quoted.
    const TUpoReportFields f = TUpoReportFields::fromMemos({
        {QStringLiteral("memPodatnik"), QStringLiteral("Nazwa firmy: ACME")},
        {QStringLiteral("FmemSkrot"), QStringLiteral("'q3yT2Lw0='")},
        {QStringLiteral("memUS"), QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście")},
    });
    // The quotes belong to the handover and are stripped; the "=" at the end of the value stays.
    EXPECT_EQ(f.Skrot, QStringLiteral("q3yT2Lw0="));
    EXPECT_EQ(f.US, QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście"));
    const TReport fromWindow = TUpoReport::build(f);
    // The text arrives with "Nazwa firmy: " already in it, and the rebuilt receipt must show that
    // prefix once, not twice.
    EXPECT_EQ(fromWindow.textOf(*fromWindow.findObject(QStringLiteral("memPodatnik"))),
              QStringLiteral("Nazwa firmy: ACME"));
    // textOf gives the value of the memo's variable, so this follows the digest all the way from
    // the quoted entry to the printed text.
    EXPECT_EQ(fromWindow.textOf(*fromWindow.findObject(QStringLiteral("memSkrot"))),
              QStringLiteral("q3yT2Lw0="));
}
} // namespace
