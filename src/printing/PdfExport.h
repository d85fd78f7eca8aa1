#pragma once

#include "printing/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The document information written into every exported PDF.
struct TPdfInfo {
    QString title = QStringLiteral("Taliron");
    QString author = QStringLiteral("Taliron");
    QString subject = QStringLiteral("Taliron PDF export");
    QString creator = QStringLiteral("Taliron");
    QString producer = QStringLiteral("Taliron");
};

// Writes reports to PDF files through QPdfWriter, the same drawing as print
// and preview. Needs a QGuiApplication (the offscreen platform will do).
class TPdfExport {
public:
    TPdfInfo info;

    // The PDF of the report's pages (`pages` numbered from 1; empty: all);
    // empty when the report has no page to paint.
    QByteArray render(const TReport &report, const QList<int> &pages = {}) const;

    // Writes the report into fileName, replacing a file of that name only
    // once the whole new file is written. False, with a Polish message in
    // *error, when the report is empty or the file cannot be written.
    bool exportToFile(const TReport &report, const QString &fileName, QString *error = nullptr,
                      const QList<int> &pages = {}) const;

    // The report's name made safe as a file name in one folder: path
    // separators and characters that file systems refuse become "_".
    static QString safeFileName(const QString &name);

    // QPdfWriter names itself the producer and has no author or subject:
    // an incremental update appends a complete information dictionary.
    // Returns the document unchanged when its trailer cannot be read.
    static QByteArray withInfo(const QByteArray &pdf, const TPdfInfo &info);
};
