#pragma once

#include "printing/Report.h"

#include <QList>

class QPagedPaintDevice;
class QPainter;

// Paints reports onto any paged device: a printer, a PDF writer or a
// preview's printer, so printing, preview and PDF are the same drawing.
class TReportPainter {
public:
    // Paints the pages numbered in `sequence` (from 1, in print order, a page
    // may come again for copies; empty: every page once). Each sheet gets its
    // page's paper, orientation and margins. False when the device cannot be
    // painted on or a number is out of range (nothing is painted then).
    static bool paint(const TReport &report, QPagedPaintDevice *device, const QList<int> &sequence = {});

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
