#pragma once

#include "printing/Report.h"

#include <QList>

class QPrinter;

// Sends report pages to a printer set up by the print dialog.
class TReportPrinter {
public:
    // Prints `pages` (numbered from 1; empty: all) with the printer's copies
    // and collation: the print system makes the copies where it can, else
    // the pages are painted again in the right order. False when the
    // printer could not be started.
    static bool print(const TReport &report, QPrinter *printer, const QList<int> &pages = {});
};
