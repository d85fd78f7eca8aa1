/*
 * Builds report objects and answers what they print. Memos are found by name, and one with a
 * variable takes its text from the report's variable table when it is painted, so values can be
 * set after the layout is made. appendPrepared joins reports into one set and replaces such links
 * by fixed text.
 */
#include "printing/Report.h"

TReportObject TReportObject::box(const QRectF &rect, int frame, const QColor &fill) {
    TReportObject o;
    o.kind = Kind::Box;
    o.rect = rect;
    o.frame = frame;
    o.fill = fill;
    return o;
}

TReportObject TReportObject::memo(const QString &name, const QRectF &rect, const QString &text,
                                  const TReportFont &font, Qt::Alignment align) {
    TReportObject o;
    o.kind = Kind::Memo;
    o.name = name;
    o.rect = rect;
    o.text = text;
    o.font = font;
    o.align = align;
    return o;
}

TReportObject TReportObject::image(const QString &name, const QRectF &rect, const QImage &picture) {
    TReportObject o;
    o.kind = Kind::Picture;
    o.name = name;
    o.rect = rect;
    o.picture = picture;
    return o;
}

QPageLayout TReportPage::layout() const {
    return QPageLayout(QPageSize(paper), orientation, margins, QPageLayout::Millimeter);
}

TReportObject *TReport::findObject(const QString &objectName) {
    // Returns a pointer into the page lists, so it holds only until pages, bands or objects are
    // added or removed.
    for (TReportPage &page : pages)
        for (TReportBand &band : page.bands)
            for (TReportObject &o : band.objects)
                if (o.name == objectName)
                    return &o;
    return nullptr;
}

const TReportObject *TReport::findObject(const QString &objectName) const {
    return const_cast<TReport *>(this)->findObject(objectName);
}

bool TReport::setText(const QString &objectName, const QString &text) {
    TReportObject *o = findObject(objectName);
    if (!o)
        return false;
    // A memo with a variable keeps printing the variable's value, whatever is set here.
    o->text = text;
    return true;
}

QString TReport::textOf(const TReportObject &object) const {
    // An unset variable prints as nothing; the memo's own text is not a fallback.
    return object.variable.isEmpty() ? object.text : variable(object.variable);
}

void TReport::appendPrepared(const TReport &other) {
    const QString title = other.description.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Must come before the pages are appended: with 3 pages present and 2 coming, firstPage is 4
    // and pageCount 2.
    outline << TReportOutlineItem{title.isEmpty() ? other.name : title, int(pages.size()) + 1,
                                  int(other.pages.size())};
    for (TReportPage page : other.pages) {
        for (TReportBand &band : page.bands)
            for (TReportObject &o : band.objects)
                if (!o.variable.isEmpty()) {
                    // Resolved against the other report, as both may use one variable name for
                    // different values.
                    o.text = other.variable(o.variable);
                    o.variable.clear();
                }
        pages.append(page);
    }
}
