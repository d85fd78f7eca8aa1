/*
 * Turns the page list into print order and paints it on the printer.
 */
#include "printing_ui/ReportPrinter.h"

#include "printing/ReportPainter.h"

#include <QPrinter>

bool TReportPrinter::print(const TReport &report, QPrinter *printer, const QList<int> &pages) {
    QList<int> order = pages;
    if (order.isEmpty())
        order = pagesOfList(QString(), int(report.pages.size()));
    // With pages 1,2 and two collated copies the order becomes 1,2,1,2.
    if (!printer->supportsMultipleCopies() && printer->copyCount() > 1)
        order = printSequence(order, printer->copyCount(), printer->collateCopies());
    return TReportPainter::paint(report, printer, order);
}
