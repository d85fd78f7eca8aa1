/*
 * Supplies the printing tests with sample reports and with ways to read back the PDFs they
 * produce. The reading functions start pdftotext or pdfinfo through one helper, run, and parse
 * what the tool writes to standard output. A failure there shows as an empty text, which pdfPages
 * turns into -1 and pdfWordBox into a null rectangle, so a test should check popplerPresent first
 * and skip.
 */
#include "PrintingTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtMath>

// Pages are named Page1, Page2 and so on, each with one band holding one framed memo. Paper,
// orientation and margins are left at the defaults of TReportPage for a test to override. A count
// of 0 gives a report without pages.
TReport testReport(int pages, const QString &name) {
    TReport r;
    r.name = name;
    r.description = name + QStringLiteral("\ndruga linia opisu");
    for (int i = 1; i <= pages; ++i) {
        TReportPage p;
        p.name = QStringLiteral("Page%1").arg(i);
        TReportBand b;
        b.height = 20;
        b.objects << TReportObject::memo(QStringLiteral("mem%1").arg(i), QRectF(0, 0, 150, 10),
                                         QStringLiteral("Strona testowa %1").arg(i));
        b.objects.last().frame = TReportObject::AllSides;
        p.bands << b;
        r.pages << p;
    }
    return r;
}

// The two digests differ, as do the two identifiers, so a value printed in its neighbour's place
// is noticed.
TUpoReportFields sampleUpo() {
    TUpoReportFields f;
    f.IdentCRD = QStringLiteral("4b1d6a7f0c2e58a900000000000000aa");
    f.NazwaPodmiotu = QStringLiteral("Ministerstwo Finansów");
    f.Skrot = QStringLiteral("q3yT2Lw0m1Jc8ZP5bV7uXn4kAe9sGd6hRfWo0iCtBxY=");
    f.Skrot2 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    f.Logika = QStringLiteral("JPK_VAT(3)_v1-1.xsd");
    f.DataICzas = QStringLiteral("2018-07-02T08:01:21.000+02:00");
    f.StempelCzasu = QStringLiteral("2018-07-02T08:01:21.000+02:00");
    f.Ident1 = QStringLiteral("5261040828");
    f.Ident2 = QStringLiteral("85010112345");
    f.US = QStringLiteral("Drugi Urząd Skarbowy Łódź-Bałuty");
    f.OpisDeklaracji = QStringLiteral("JPK_VAT");
    f.Firma = QStringLiteral("Zakład Ślusarski „Żuraw” Sp. z o.o.");
    return f;
}

// Both programs are needed: one reads the text, the other the page count and sizes.
bool popplerPresent() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

namespace {
// The arguments go as a list without a shell, so paths with blanks need no quoting. A program that
// cannot start, takes over 30 seconds or exits with an error gives a null string.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// A page number of 0 sets no limit on that side; 4 and 4 read just page 4. The closing "-" sends
// the text to standard output, where run collects it.
QString pdfText(const QString &file, int firstPage, int lastPage) {
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        args << QStringLiteral("-l") << QString::number(lastPage);
    return run(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
}

// With a page range pdfinfo adds a size line for each page, which the page size checks rely on;
// pages past 99 get none.
QString pdfInfo(const QString &file) {
    return run(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), file});
}

int pdfPages(const QString &file) {
    // Multiline mode lets ^ match at the start of the "Pages:" line in the middle of the output.
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(pdfInfo(file));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QRectF pdfWordBox(const QString &file, int page, const QString &word) {
    const QString html =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The whole word must be equal, so "Strona" does not match "Strona1"; the first hit in the
        // tool's output order wins.
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return QRectF();
}

// At 72 dots per inch one pixel is one point, so the rectangle can be passed unscaled. The options
// take whole numbers: the corner is rounded down and the size up, so x 28.3 and width 100.2 become
// 28 and 101.
QString pdfTextIn(const QString &file, int page, const QRectF &pt) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-r"), QStringLiteral("72"),
                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-x"), QString::number(qFloor(pt.x())), QStringLiteral("-y"),
                QString::number(qFloor(pt.y())), QStringLiteral("-W"), QString::number(qCeil(pt.width())),
                QStringLiteral("-H"), QString::number(qCeil(pt.height())), file, QStringLiteral("-")});
}
