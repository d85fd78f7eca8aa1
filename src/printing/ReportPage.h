#pragma once

#include "printing/ReportObject.h"

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

// A horizontal strip of a page holding objects; `top` is measured in
// millimetres from the top margin.
struct TReportBand {
    QString name;
    double top = 0;
    double height = 0;
    QList<TReportObject> objects;
};

// One page of a report: paper, orientation, margins (mm) and bands.
struct TReportPage {
    QString name;
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};
    QList<TReportBand> bands;

    QPageLayout layout() const;
};
