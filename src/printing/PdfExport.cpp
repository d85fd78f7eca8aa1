/*
 * Paints a report into memory as a PDF, adds the document information and saves the result.
 * exportToFile calls render, which paints through TReportPainter and hands the bytes to withInfo.
 * An empty byte array tells exportToFile that painting failed, so nothing is written to disk
 * before a whole document exists.
 */
#include "printing/PdfExport.h"

#include "common/SystemErrorText.h"
#include "common/TargetFile.h"

#include "printing/ReportPainter.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
// A PDF text string: UTF-16BE with its byte order mark, written in hex.
QByteArray pdfText(const QString &s) {
    // Four hex digits per UTF-16 unit, so "A" gives 0041 and no character needs escaping.
    QByteArray hex = "<FEFF";
    for (QChar c : s)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// The argument must be in UTC already: the Z is appended without any conversion.
QByteArray pdfDate(const QDateTime &utc) {
    return "(D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
}
} // namespace

// Replaces one character by one, so the length stays and "a/b" and "a:b" both become "a_b"; an
// empty name stays empty.
QString TPdfExport::safeFileName(const QString &name) {
    QString out = name;
    for (QChar &c : out)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QLatin1Char('_'));
    return out;
}

QByteArray TPdfExport::withInfo(const QByteArray &pdf, const TPdfInfo &info) {
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer", sx);
    if (sx < 0 || tr < 0)
        return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(tr, sx - tr));
    const QString tail = QString::fromLatin1(pdf.mid(sx + 9, 40));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+)\\s+R")).match(trailer);
    const auto prev = QRegularExpression(QStringLiteral("^\\s*(\\d+)")).match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        return pdf;
    // /Size is one above the highest object number, so it is the first free one: with /Size 12 the
    // new object is 12 and the new /Size 13.
    const QByteArray n = size.captured(1).toLatin1();

    // The old bytes stay unchanged in front, since /Prev points to the old cross-reference table
    // and its offsets count from the start of the file.
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objAt = out.size();
    out += n + " 0 obj\n<<\n/Title " + pdfText(info.title) + "\n/Author " + pdfText(info.author) +
           "\n/Subject " + pdfText(info.subject) + "\n/Creator " + pdfText(info.creator) + "\n/Producer " +
           pdfText(info.producer) + "\n/CreationDate " + pdfDate(QDateTime::currentDateTimeUtc()) +
           "\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // An entry must be exactly 20 bytes, hence the ten padded digits and the space before the line
    // feed.
    out += "xref\n" + n + " 1\n" + QByteArray::number(objAt).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(n.toLongLong() + 1) + "\n/Root " +
           root.captured(1).toLatin1() + " R\n/Info " + n + " 0 R\n/Prev " + prev.captured(1).toLatin1() +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

QByteArray TPdfExport::render(const TReport &report, const QList<int> &pages) const {
    QByteArray data;
    {
        // The block ends the writer and then the buffer before data is read.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        writer.setResolution(600);
        if (!TReportPainter::paint(report, &writer, pages, true))
            return {};
    }
    return withInfo(data, info);
}

bool TPdfExport::exportToFile(const TReport &report, const QString &fileName, QString *error,
                              const QList<int> &pages) const {
    const QByteArray pdf = render(report, pages);
    if (pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("Raport nie ma stron do zapisania.");
        return false;
    }
    if (const QString refused = TTargetFile::refusal(fileName); !refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    QSaveFile file(fileName);
    // Without a successful commit QSaveFile drops its temporary file and the old target stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Nie można zapisać pliku %1: %2")
                         .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()),
                              TSystemErrorText::of(file));
        return false;
    }
    return true;
}
