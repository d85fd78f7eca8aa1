/*
 * Converts millimetre layouts to device units and draws them, and works out which pages to draw in
 * which order. paint checks the page numbers, sets up the sheets, moves the painter to the page's
 * margin corner and calls paintPage, which draws the objects band by band in list order, so later
 * ones cover earlier ones. The list functions at the end produce page sequences of the kind paint
 * takes, numbered from 1.
 */
#include "printing/ReportPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {
QFont makeFont(const TReportFont &rf, double size) {
    QFont f(rf.family);
    f.setStyleHint(QFont::SansSerif);
    // No ligatures: "fi" must stay two letters for search and copy in a PDF.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setPointSizeF(size);
    f.setBold(rf.bold);
    f.setItalic(rf.italic);
    f.setUnderline(rf.underline);
    return f;
}

QRectF toDevice(const QRectF &mm, double kx, double ky) {
    return QRectF(mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky);
}

void paintFrame(QPainter &p, const TReportObject &o, const QRectF &r, double kx) {
    if (!o.frame)
        return;
    QPen pen(o.frameColor);
    pen.setWidthF(o.frameWidth * kx);
    // Sides are separate lines, so square caps, which add half the pen width at each end, are
    // needed to close the corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (o.frame & TReportObject::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame & TReportObject::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.frame & TReportObject::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.frame & TReportObject::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintText(QPainter &p, const TReportObject &o, const QString &text, const QRectF &r, double kx,
               double ky) {
    if (text.isEmpty())
        return;
    const QRectF inner = r.adjusted(o.padding * kx, o.padding * ky, -o.padding * kx, -o.padding * ky);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const int align = int(o.align);
    int flags = align | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
    QFont font = makeFont(o.font, o.font.size);
    if (o.shrinkToFit) {
        auto fits = [&](const QFont &f, int fl) {
            // Measured for the target device, because text widths depend on its resolution; the
            // 0.5 device unit absorbs rounding.
            const QRectF br = QFontMetricsF(f, p.device()).boundingRect(inner, fl, text);
            return br.width() <= inner.width() + 0.5 && br.height() <= inner.height() + 0.5;
        };
        double size = o.font.size;
        // Half-point steps stop at minSize: from 10 with a minimum of 6 the sizes tried are 10,
        // 9.5 and so on down to 6.
        while (!fits(font, flags) && size - 0.5 >= o.minSize) {
            size -= 0.5;
            font = makeFont(o.font, size);
        }
        // A word longer than the line (a digest, a long number) is broken.
        if (!fits(font, flags) && o.wordWrap)
            flags = align | Qt::TextWrapAnywhere;
    }
    p.setFont(font);
    p.setPen(o.fontColor);
    p.save();
    // Clips to the whole rectangle, not the padded one, so text that is still too big may run into
    // the padding but not over neighbours.
    p.setClipRect(r, Qt::IntersectClip);
    p.drawText(inner, flags, text);
    p.restore();
}

void paintPicture(QPainter &p, const TReportObject &o, const QRectF &r) {
    if (o.picture.isNull())
        return;
    QRectF target = r;
    if (o.keepAspect) {
        QSizeF s = o.picture.size();
        // Fits and centres: a 100 x 50 picture in a 40 x 40 rectangle becomes 40 x 20, starting 10
        // below the top.
        s.scale(r.size(), Qt::KeepAspectRatio);
        target =
            QRectF(QPointF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2), s);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, o.picture);
}
} // namespace

void TReportPainter::paintPage(QPainter &p, const TReport &report, const TReportPage &page, double kx,
                               double ky) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const TReportBand &band : page.bands) {
        for (const TReportObject &o : band.objects) {
            // Object positions count from the band, so y 6.5 in a band at 26 lands at 32.5 mm.
            const QRectF r = toDevice(o.rect.translated(0, band.top), kx, ky);
            if (o.fill.isValid())
                p.fillRect(r, o.fill);
            if (o.kind == TReportObject::Kind::Memo)
                paintText(p, o, report.textOf(o), r, kx, ky);
            else if (o.kind == TReportObject::Kind::Picture)
                paintPicture(p, o, r);
            // Last, so that neither the fill nor the picture covers the lines.
            paintFrame(p, o, r, kx);
        }
    }
    p.restore();
}

QPageLayout TReportPainter::sheetOf(const TReportPage &page) {
    QPageLayout l(QPageSize(page.paper), page.orientation, QMarginsF(), QPageLayout::Millimeter);
    // In full page mode the origin is the paper's corner; paint adds the margins itself.
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

bool TReportPainter::paint(const TReport &report, QPagedPaintDevice *device, const QList<int> &sequence,
                           bool sheetPerPage) {
    if (!device || report.pages.isEmpty())
        return false;
    QList<int> order = sequence;
    if (order.isEmpty())
        for (int i = 1; i <= report.pages.size(); ++i)
            order << i;
    // Checked before the painter starts, so a bad number leaves no half-made output.
    for (int n : order)
        if (n < 1 || n > report.pages.size())
            return false;

    // The painter works on the whole sheet; each page's margins are applied
    // here, as a printer cannot change margins in the middle of a job.
    if (!device->setPageLayout(sheetOf(report.pages.at(order.first() - 1))))
        return false;
    QPainter p;
    if (!p.begin(device))
        return false;
    for (int i = 0; i < order.size(); ++i) {
        const TReportPage &page = report.pages.at(order.at(i) - 1);
        if (i > 0) {
            const QPageLayout sheet = sheetOf(page);
            // Set before newPage, since the layout takes effect with the next page.
            if (sheetPerPage && !sheet.isEquivalentTo(device->pageLayout()))
                device->setPageLayout(sheet);
            device->newPage();
        }
        const double kx = device->logicalDpiX() / 25.4;
        const double ky = device->logicalDpiY() / 25.4;
        p.save();
        // A page across a sheet that stands (or the other way round) is
        // turned to fit, as a printer driver would.
        const QPageLayout::Orientation sheetOrientation = device->pageLayout().orientation();
        if (sheetOrientation != page.orientation) {
            const QSizeF sheet = device->pageLayout().fullRect(QPageLayout::Millimeter).size();
            if (page.orientation == QPageLayout::Landscape) {
                // After this turn the page point (x, y) lands at (width - y, x): on a 210 x 297
                // sheet the page's top-left corner is at the sheet's top-right, and its 297 mm
                // width runs down.
                p.translate(sheet.width() * kx, 0);
                p.rotate(90);
            } else {
                // The opposite turn puts (x, y) at (y, height - x), so the page starts at the
                // sheet's bottom-left corner.
                p.translate(0, sheet.height() * ky);
                p.rotate(-90);
            }
        }
        // Comes after the turn, so the margins follow the page, not the sheet.
        p.translate(page.margins.left() * kx, page.margins.top() * ky);
        paintPage(p, report, page, kx, ky);
        p.restore();
    }
    return p.end();
}

QString pageList(int from, int to) {
    QStringList parts;
    for (int i = from; i <= to; ++i)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

QList<int> pagesOfList(const QString &list, int count) {
    QList<int> pages;
    if (list.trimmed().isEmpty()) {
        for (int i = 1; i <= count; ++i)
            pages << i;
        return pages;
    }
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // With count 6, "3,5-7,x" gives 3, 5, 6: the unreadable part is skipped and 7 is out of
        // range. A backward range such as "7-5" adds nothing, and repeats are kept.
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int a = ends.value(0).trimmed().toInt(&ok1);
        const int b = ends.size() > 1 ? ends.value(1).trimmed().toInt(&ok2) : a;
        if (!ok1 || (ends.size() > 1 && !ok2))
            continue;
        for (int i = a; i <= b; ++i)
            if (i >= 1 && i <= count)
                pages << i;
    }
    return pages;
}

QList<int> printSequence(const QList<int> &pages, int copies, bool collate) {
    QList<int> out;
    // Zero or negative counts still print once.
    copies = qMax(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            out += pages;
    } else {
        for (int n : pages)
            for (int c = 0; c < copies; ++c)
                out << n;
    }
    return out;
}
