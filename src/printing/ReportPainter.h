#pragma once

#include "printing/Report.h"

#include <QList>
#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;

// Paints reports onto any paged device: a printer, a PDF writer or a
// preview's printer, so printing, preview and PDF are the same drawing.
class TReportPainter {
public:
    // Paints the pages numbered in `sequence` (from 1, in print order, a page
    // may come again for copies; empty: every page once), each inside its
    // own margins. The sheets take the first page's paper and orientation;
    // with sheetPerPage (a PDF writer can, a printer cannot change paper in
    // the middle of a job) every sheet takes its own page's. A page across
    // a standing sheet is turned. False when the device cannot be painted on
    // or a number is out of range (nothing is painted then).
    static bool paint(const TReport &report, QPagedPaintDevice *device, const QList<int> &sequence = {},
                      bool sheetPerPage = false);

    // The sheet a page is printed on: its paper and orientation, the whole
    // sheet paintable.
    static QPageLayout sheetOf(const TReportPage &page);

    // Draws one page; the painter's origin is the top-left corner inside the
    // margins and one millimetre is `dotsPerMmX` x `dotsPerMmY` device units.
    static void paintPage(QPainter &painter, const TReport &report, const TReportPage &page,
                          double dotsPerMmX, double dotsPerMmY);
};

// The page list of a narrowed print range, "2,3,4" for pages 2 to 4.
QString pageList(int from, int to);
// The pages of such a list (numbers and ranges "5-7", separated by commas),
// limited to 1..count, in the order given; an empty list means every page.
QList<int> pagesOfList(const QString &list, int count);
// Print order when the program itself makes the copies (the device cannot):
// collated 1,2,3,1,2,3; not collated 1,1,2,2,3,3.
QList<int> printSequence(const QList<int> &pages, int copies, bool collate);
