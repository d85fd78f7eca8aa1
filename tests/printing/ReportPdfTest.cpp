/*
 * Exports small reports to PDF and checks the files from outside: page sizes, document information
 * and text positions through the poppler tools, the file header by reading its bytes. Tests that
 * need the tools skip without them, while those on replacing files, error messages and file names
 * run anywhere. Reports start from testReport, and a test changes only the pages or memos it is
 * about. Lengths are in millimetres in a report and in points in the PDF, so expected values are
 * multiplied by kPt.
 */
#include "PrintingTestSupport.h"

#include "printing/PdfExport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
constexpr double kPt = 72 / 25.4; // points per millimetre

// "Page    2 size:  1191 x 842 pts (A3)" of pdfinfo -f -l.
QSizeF pageSize(const QString &info, int page) {
    // The blank before "size" ends the number, so asking for page 1 does not match page 11.
    // Without a match the size is the invalid QSizeF of -1 by -1, which fails the comparisons.
    const auto m =
        QRegularExpression(QStringLiteral("Page +%1 size: +([\\d.]+) x ([\\d.]+) pts").arg(page)).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on.
#define REQUIRE_POPPLER()                                                                                    \
    if (!popplerPresent())                                                                                   \
    GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed: scripts/install-deps.sh installs them"

TEST(ReportPdf, EachPageHasItsPaperMarginsAndTheDocumentInformation) {
    REQUIRE_POPPLER();
    TReport r = testReport(2);
    // Page 2 differs from page 1 in paper, orientation and margins, so a setting carried over from
    // one page to the other would show.
    r.pages[1].paper = QPageSize::A3;
    r.pages[1].orientation = QPageLayout::Landscape;
    r.pages[1].margins = QMarginsF(30, 25, 10, 10);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    ASSERT_TRUE(TPdfExport().exportToFile(r, file, &error)) << error.toStdString();

    const QString info = pdfInfo(file);
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Taliron\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          Taliron\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("Subject:         Taliron PDF export\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("Producer:        Taliron\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         Taliron\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           2\n")));
    // A3 across is 420 x 297 mm, about 1190.6 x 841.9 points. A tolerance of 1 covers sizes the
    // tool prints rounded, such as 1191 x 842.
    const QSizeF a4(210 * kPt, 297 * kPt), a3across(420 * kPt, 297 * kPt);
    EXPECT_NEAR(pageSize(info, 1).width(), a4.width(), 1);
    EXPECT_NEAR(pageSize(info, 1).height(), a4.height(), 1);
    EXPECT_NEAR(pageSize(info, 2).width(), a3across.width(), 1);
    EXPECT_NEAR(pageSize(info, 2).height(), a3across.height(), 1);

    // The text starts inside each page's own margins (plus the memo's 1 mm padding).
    const QRectF w1 = pdfWordBox(file, 1, QStringLiteral("Strona"));
    const QRectF w2 = pdfWordBox(file, 2, QStringLiteral("Strona"));
    ASSERT_FALSE(w1.isNull());
    ASSERT_FALSE(w2.isNull());
    // Margin plus padding: 10 + 1 = 11 mm is about 31.2 points on page 1. On page 2 the left edge
    // is 30 + 1 = 31 mm, about 87.9 points, and the top 25 + 1 = 26 mm, about 73.7.
    EXPECT_NEAR(w1.left(), 11 * kPt, 2);
    EXPECT_NEAR(w2.left(), 31 * kPt, 2);
    EXPECT_NEAR(w2.top(), 26 * kPt, 3);
}

TEST(ReportPdf, TextTooLongForItsBoxIsPrintedSmallerNotCutOff) {
    REQUIRE_POPPLER();
    // With no blank there is nowhere to wrap between words, so this covers a different case from
    // the sentence below, which has blanks to break at.
    const QString digest =
        QString(QStringLiteral("AbCdEfGh0123456789")).repeated(13); // 234 characters, no blank
    const QString sentence = QStringLiteral("Zażółć gęślą jaźń, ").repeated(8).trimmed();
    TReport r = testReport(1);
    TReportBand &b = r.pages[0].bands[0];
    b.objects << TReportObject::memo(QStringLiteral("memDigest"), QRectF(0, 12, 120, 8), digest);
    b.objects << TReportObject::memo(QStringLiteral("memSentence"), QRectF(0, 22, 60, 7), sentence);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(TPdfExport().exportToFile(r, file));
    QString text = pdfText(file);
    // Text broken over several lines comes back with line breaks, so white space is removed here,
    // and from the expected sentence too, before comparing. Any lost character still fails the
    // test.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(digest)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString(sentence).remove(QLatin1Char(' '))));
}

TEST(ReportPdf, WritingReplacesTheFileOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    {
        // The block closes the old file before the export writes to the same path.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stara zawartość, znacznie dłuższa niż nagłówek pliku PDF");
    }
    ASSERT_TRUE(TPdfExport().exportToFile(testReport(1), file));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The header must stand at the very start, where the old text was.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    QString error;
    // The folder "brak" does not exist and the export does not create it, so it returns false and
    // fills the error text. The calls above that leave out the error pointer show it is optional.
    EXPECT_FALSE(
        TPdfExport().exportToFile(testReport(1), dir.filePath(QStringLiteral("brak/r.pdf")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać pliku "))) << error.toStdString();
    // A report without pages is refused with a message of its own, which replaces the one left by
    // the call before.
    EXPECT_FALSE(TPdfExport().exportToFile(TReport(), dir.filePath(QStringLiteral("pusty.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("Raport nie ma stron do zapisania."));
}

TEST(ReportPdf, ReportNamesBecomeFileNamesInOneFolder) {
    // Each separator or reserved character becomes one underscore, so "../../etc/x" turns into
    // ".._.._etc_x" and stays a single name. Dots are kept inside a longer name but replaced when
    // the name is just "..". Blanks and Polish letters pass unchanged, and an empty name stays
    // empty.
    const struct {
        const char *name, *file;
    } cases[] = {
        {"UPO_4b1d6a7f", "UPO_4b1d6a7f"},
        {"../../etc/x", ".._.._etc_x"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"..", "__"},
        {"", ""},
        {"Zestaw dokumentów", "Zestaw dokumentów"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPdfExport::safeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
}
} // namespace
