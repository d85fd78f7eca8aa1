#pragma once

#include "printing/Report.h"
#include "printing/UpoReport.h"

#include <QRectF>
#include <QString>

// A report of `pages` pages, each saying "Strona testowa N".
TReport testReport(int pages, const QString &name = QStringLiteral("Raport testowy"));
// A receipt with every field filled, Polish letters included.
TUpoReportFields sampleUpo();

// poppler-utils: the text of a PDF (pages separated by form feeds) and its
// pdfinfo lines; empty when the tool is missing or fails.
QString pdfText(const QString &file, int firstPage = 0, int lastPage = 0);
QString pdfInfo(const QString &file);
int pdfPages(const QString &file);
bool popplerPresent();
// Where a word first stands on a page, in points from the top-left corner
// (pdftotext -bbox); null when absent.
QRectF pdfWordBox(const QString &file, int page, const QString &word);
// The text within a rectangle of a page, given in points (pdftotext -x -y -W -H).
QString pdfTextIn(const QString &file, int page, const QRectF &points);
