/*
 * Turns a declaration sheet into pages of positioned texts and frames, and can write them to a PDF
 * file. The work has two passes: each section is first cut into blocks, strips whose heights come
 * from measuring their texts, and the blocks are then set down the pages in order, with a jump to
 * a new page where one does not fit. Both passes share the list of blocks and the list of
 * sections, which the blocks point into by index. Footers come last, since the number of pages is
 * known only after placing. All positions and heights are in millimetres from the top left of the
 * printable area.
 */
#include "printing/DeclarationReport.h"

#include "printing/PdfExport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <vector>

namespace {
using Sheet = TDeclarationSheet;

constexpr double kWidth = 190;      // A4 less two 10 mm margins
constexpr double kPageHeight = 277; // the same down the page
constexpr double kFooter = 7;
// Lines end here, with room for a top margin set a little wider.
constexpr double kBottom = kPageHeight - kFooter - 6;
// With the sheet 190 mm wide, captions take 0 to 100, the base column 100 to 145 and the tax
// column 145 to 190, so both value columns are 45 mm wide.
constexpr double kCaptionEnd = 100; // caption | base | tax
constexpr double kTaxStart = 145;
constexpr double kMinLine = 7;
// Set on each text made by memo() and taken off twice from the width when a height is measured.
// The two uses must agree, or a text would wrap into more lines than its box was made for.
constexpr double kPadding = 1.2;

const QColor kHeadingFill(205, 205, 205);
const QColor kSubheadingFill(225, 225, 225);
const QColor kCaptionFill(240, 240, 240);
const QColor kClosedFill(190, 190, 190);
const QColor kFrame(60, 60, 60);
const QColor kGrey(90, 90, 90);

// Texts are measured at the resolution the PDF is written at, with the
// painter's fonts, so that a line holds what it will print.
class TMeasure {
public:
    // The image is never painted on; it only lends its resolution to the font metrics. 600 dots
    // per inch give about 23.62 dots per mm, so 23622 per metre.
    TMeasure() : device_(8, 8, QImage::Format_RGB32) {
        device_.setDotsPerMeterX(qRound(kDotsPerMm * 1000));
        device_.setDotsPerMeterY(qRound(kDotsPerMm * 1000));
    }
    // Height in mm of the text wrapped to widthMm, which must already be without the padding. The
    // box given to the metrics is practically endless downwards, so that only the width limits the
    // text.
    double height(const QString &text, const TReportFont &f, double widthMm) const {
        if (text.isEmpty())
            return 0;
        const QFontMetricsF fm(qfont(f), &device_);
        return fm.boundingRect(QRectF(0, 0, widthMm * kDotsPerMm, 1e7), Qt::TextWordWrap, text).height() /
               kDotsPerMm;
    }
    double lineHeight(const TReportFont &f) const {
        return QFontMetricsF(qfont(f), &device_).lineSpacing() / kDotsPerMm;
    }
    // The text broken into the lines a box of that width prints.
    QStringList lines(const QString &text, const TReportFont &f, double widthMm) const {
        QStringList out;
        const QFont qf = qfont(f);
        for (const QString &paragraph :
             QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'))) {
            // A blank paragraph stays as an empty line, so the gaps inside the text are kept;
            // those at its end are dropped after the loop. An empty text therefore gives an empty
            // list.
            if (paragraph.trimmed().isEmpty()) {
                out << QString();
                continue;
            }
            QTextLayout layout(paragraph, qf, &device_);
            QTextOption option;
            // A word wider than the line, such as a long run without blanks, is broken inside
            // instead of running out of the box.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthMm * kDotsPerMm);
                // Trimming takes off the blank that wrapping leaves at the end of a line, and with
                // it any indent at the start of a paragraph.
                out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

private:
    static constexpr double kDotsPerMm = 600 / 25.4;
    static QFont qfont(const TReportFont &rf) {
        QFont f(rf.family);
        f.setStyleHint(QFont::SansSerif);
        f.setStyleStrategy(QFont::PreferNoShaping);
        f.setPointSizeF(rf.size);
        f.setBold(rf.bold);
        f.setItalic(rf.italic);
        return f;
    }
    QImage device_;
};

// A strip of a page that moves to the next page whole.
struct Block {
    // The full height the block takes up on the page; the next block starts right below it,
    // without a gap inside a section.
    double height = 0;
    QList<TReportObject> objects; // from the block's top
    // Index into TLayout::sections_, which gives the title and columns to repeat when the section
    // goes on over a page.
    int section = -1;
    bool title = false;        // the section's title or its columns
    bool keepWithNext = false; // never the last on a page
    int text = -1;             // a line of the long text of that number
};

TReportObject memo(const QString &name, const QRectF &r, const QString &text, const TReportFont &f,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    TReportObject m = TReportObject::memo(name, r, text, f, align);
    m.padding = kPadding;
    return m;
}

TReportObject framed(const QRectF &r, const QColor &fill = QColor()) {
    TReportObject b = TReportObject::box(r, TReportObject::AllSides, fill);
    b.frameColor = kFrame;
    return b;
}

QString numbered(const Sheet::Box &b) {
    return b.number.isEmpty() ? b.caption : b.number + QStringLiteral(". ") + b.caption;
}

// Holds the state of one layout. Blocks are only ever appended, so an object serves for a single
// build(); a second call would lay out every section twice. The sheet is held by reference and
// must outlive the object.
class TLayout {
public:
    explicit TLayout(const Sheet &sheet) : sheet_(sheet) {}

    TReport build();

private:
    void header(TReportBand &band) const;
    void section(const Sheet::Section &sec, int index);
    Block titleBlock(const Sheet::Section &sec, int index, bool continued) const;
    Block columnsBlock(const Sheet::Section &sec, int index) const;
    void line(const Sheet::Section &sec, const Sheet::Line &l, int index);
    void wideText(const Sheet::Box &box, int index);
    void valueBox(Block &b, const QRectF &r, const Sheet::Box &box) const;

    const Sheet &sheet_;
    TMeasure measure_;
    std::vector<Block> blocks_;
    QList<Sheet::Section> sections_;
};

// Fills the top of the first page only. Its lowest text ends at 32 mm, and build() starts the
// first section at 35 mm, so a row added here needs that start moved too.
void TLayout::header(TReportBand &band) const {
    auto field = [&band](const QRectF &r, const QString &name, const QString &caption, const QString &value) {
        band.objects << framed(r);
        band.objects << memo(QString(), QRectF(r.x(), r.y(), r.width(), 4.5), caption, TReportFont::of(6.5),
                             Qt::AlignLeft | Qt::AlignTop);
        band.objects << memo(TDeclarationReport::valueObject(name),
                             QRectF(r.x(), r.y() + 4, r.width(), r.height() - 4), value,
                             TReportFont::of(11, true));
    };
    // The month is padded to two digits, "3" becoming "03"; a quarter is printed as given.
    const QString period =
        sheet_.quarterly ? sheet_.quarter : sheet_.month.rightJustified(2, QLatin1Char('0'));
    field(QRectF(0, 0, 78, 12), QStringLiteral("HeaderNIP"),
          QStringLiteral("1. Identyfikator podatkowy NIP podatnika"), sheet_.nip);
    field(QRectF(78, 0, 34, 12), QStringLiteral("HeaderOkres"),
          sheet_.quarterly ? QStringLiteral("4. Kwartał") : QStringLiteral("4. Miesiąc"), period);
    field(QRectF(112, 0, 30, 12), QStringLiteral("HeaderRok"), QStringLiteral("5. Rok"), sheet_.year);
    TReportObject who =
        memo(QString(), QRectF(144, 0, kWidth - 144, 12),
             QStringLiteral("Wydruk programu Taliron\ndokument nr %1 w bazie").arg(sheet_.documentId),
             TReportFont::of(7), Qt::AlignRight | Qt::AlignVCenter);
    who.fontColor = kGrey;
    band.objects << who;

    band.objects << memo(QStringLiteral("memFormularz"), QRectF(0, 14, 50, 12), sheet_.formName,
                         TReportFont::of(16, true), Qt::AlignLeft | Qt::AlignVCenter);
    band.objects << memo(QStringLiteral("memTytul"), QRectF(50, 14, kWidth - 50, 7),
                         QStringLiteral("DEKLARACJA DLA PODATKU OD TOWARÓW I USŁUG"),
                         TReportFont::of(12, true), Qt::AlignLeft | Qt::AlignVCenter);
    const QString over = sheet_.quarterly ? QStringLiteral("za %1 kwartał %2 r. (ewidencja za %3)")
                                                .arg(sheet_.quarter, sheet_.year, sheet_.period)
                                          : QStringLiteral("za %1 r.").arg(sheet_.period);
    band.objects << memo(QStringLiteral("memOkres"), QRectF(50, 21, kWidth - 50, 5.5), over,
                         TReportFont::of(9.5), Qt::AlignLeft | Qt::AlignVCenter);
    TReportObject source = memo(
        QStringLiteral("memZrodlo"), QRectF(0, 27, kWidth, 5),
        QStringLiteral("Deklaracja z pliku %1%2. Kwoty w pełnych złotych.")
            .arg(sheet_.documentForm,
                 sheet_.created.isEmpty() ? QString() : QStringLiteral(" wytworzonego ") + sheet_.created),
        TReportFont::of(7.5, false, true));
    source.fontColor = kGrey;
    band.objects << source;
}

// The title is at least 6.5 mm high and grows when its text wraps. It keeps with the next block,
// so that a title is never left alone at the foot of a page. With continued set it gets the ending
// " (cd.)" for the repeat on a further page.
Block TLayout::titleBlock(const Sheet::Section &sec, int index, bool continued) const {
    Block b;
    b.section = index;
    b.title = true;
    b.keepWithNext = true;
    const QString text = continued ? sec.title + QStringLiteral(" (cd.)") : sec.title;
    b.height = qMax(6.5, measure_.height(text, TReportFont::of(9, true), kWidth - 2 * kPadding) +
                             2 * kPadding + 0.5);
    TReportObject t = memo(QString(), QRectF(0, 0, kWidth, b.height), text, TReportFont::of(9, true));
    t.fill = kHeadingFill;
    t.frame = TReportObject::AllSides;
    t.frameColor = kFrame;
    b.objects << t;
    return b;
}

Block TLayout::columnsBlock(const Sheet::Section &sec, int index) const {
    Block b;
    b.section = index;
    b.title = true;
    b.keepWithNext = true;
    b.height = 7;
    b.objects << framed(QRectF(0, 0, kCaptionEnd, b.height), kCaptionFill);
    for (const auto &[x, text] :
         {std::pair{kCaptionEnd, sec.baseColumn}, std::pair{kTaxStart, sec.taxColumn}}) {
        // One width does for both columns only because 145 - 100 and 190 - 145 are both 45.
        TReportObject c = memo(QString(), QRectF(x, 0, kTaxStart - kCaptionEnd, b.height), text,
                               TReportFont::of(7, true), Qt::AlignCenter);
        c.fill = kCaptionFill;
        c.frame = TReportObject::AllSides;
        c.frameColor = kFrame;
        b.objects << c;
    }
    return b;
}

// A box of the form: its number in small print at the top left, the value
// in bold; a mark in a ticked square.
void TLayout::valueBox(Block &b, const QRectF &r, const Sheet::Box &box) const {
    TReportObject frame = framed(r, Qt::white);
    frame.name = QStringLiteral("box") + box.name;
    b.objects << frame;
    // Room for the number grows with its length: "20" takes 4 + 1.6 * 2 = 7.2 mm, and the value
    // begins after it. line() repeats this formula when it measures a text value, so the two must
    // change together.
    const double numberWidth = box.number.isEmpty() ? 0 : 4 + 1.6 * box.number.size();
    if (!box.number.isEmpty())
        b.objects << memo(QStringLiteral("nr") + box.name, QRectF(r.x(), r.y(), numberWidth + 2, 4.5),
                          box.number + QLatin1Char('.'), TReportFont::of(6.5), Qt::AlignLeft | Qt::AlignTop);
    const QString text = TDeclarationReport::valueText(box);
    const QString name = TDeclarationReport::valueObject(box.name);
    switch (box.kind) {
    case Sheet::Kind::Amount: {
        TReportObject v = memo(name, QRectF(r.x() + numberWidth, r.y(), r.width() - numberWidth, r.height()),
                               text, TReportFont::of(10, true), Qt::AlignRight | Qt::AlignVCenter);
        // An amount stays on one line, which is why line() does not measure it when it sets the
        // height of the row.
        v.wordWrap = false;
        b.objects << v;
        break;
    }
    case Sheet::Kind::Flag: {
        const double side = 3.6;
        // The squares of a column in line, whatever the number.
        const QRectF square(r.x() + 9, r.y() + (r.height() - side) / 2, side, side);
        // An empty value leaves the square empty. The tick has no name; the text beside it carries
        // the name by which the value is found.
        TReportObject tick = memo(QString(), square, box.value.isEmpty() ? QString() : QStringLiteral("X"),
                                  TReportFont::of(8, true), Qt::AlignCenter);
        tick.padding = 0;
        tick.frame = TReportObject::AllSides;
        tick.frameColor = kFrame;
        b.objects << tick;
        b.objects << memo(name,
                          QRectF(square.right() + 0.5, r.y(), r.right() - square.right() - 0.5, r.height()),
                          text, TReportFont::of(9.5, true));
        break;
    }
    case Sheet::Kind::Text:
        b.objects << memo(name, QRectF(r.x() + numberWidth, r.y(), r.width() - numberWidth, r.height()), text,
                          TReportFont::of(9.5, true));
        break;
    }
}

// Turns one line of the sheet into blocks: a subheading, a long text handed to wideText(), or a
// caption with its value boxes. The row is as high as its tallest measured text, and at least
// kMinLine.
void TLayout::line(const Sheet::Section &sec, const Sheet::Line &l, int index) {
    Block b;
    b.section = index;
    // A subheading returns before the boxes are looked at, so it may come without any. Each other
    // line must have a base or a tax box, because one of them is dereferenced below.
    if (!l.heading.isEmpty()) {
        b.keepWithNext = true;
        b.height = 5.5;
        TReportObject h =
            memo(QString(), QRectF(0, 0, kWidth, b.height), l.heading, TReportFont::of(8, true));
        h.fill = kSubheadingFill;
        h.frame = TReportObject::AllSides;
        h.frameColor = kFrame;
        b.objects << h;
        blocks_.push_back(b);
        return;
    }
    const bool twoColumns = !sec.baseColumn.isEmpty();
    const Sheet::Box &first = l.base ? *l.base : *l.tax;
    if (l.wide) {
        wideText(first, index);
        return;
    }
    // Two boxes with the same caption share one text under the number of the base box. When the
    // captions differ, both are printed, each with its own number, on separate lines.
    QString caption = numbered(first);
    if (l.base && l.tax && l.tax->caption != l.base->caption)
        caption += QLatin1Char('\n') + numbered(*l.tax);
    // Where the value box begins: the columns of the section, a wide box
    // for a text.
    const double boxStart = twoColumns || first.kind == Sheet::Kind::Text ? kCaptionEnd : kTaxStart;
    const double captionWidth = boxStart - 2 * kPadding;
    double height = measure_.height(caption, TReportFont::of(8), captionWidth) + 2 * kPadding + 0.8;
    // In a section without columns a text value wraps in its box and may need more height than the
    // caption. Without a number it has 190 - 100 - 2.4 = 87.6 mm to wrap in.
    if (!twoColumns && first.kind == Sheet::Kind::Text) {
        const double numberWidth = first.number.isEmpty() ? 0 : 4 + 1.6 * first.number.size();
        height =
            qMax(height, measure_.height(TDeclarationReport::valueText(first), TReportFont::of(9.5, true),
                                         kWidth - boxStart - numberWidth - 2 * kPadding) +
                             2 * kPadding + 0.8);
    }
    b.height = qMax(kMinLine, height);
    TReportObject c = memo(QStringLiteral("cap") + first.name, QRectF(0, 0, boxStart, b.height), caption,
                           TReportFont::of(8));
    c.fill = kCaptionFill;
    c.frame = TReportObject::AllSides;
    c.frameColor = kFrame;
    b.objects << c;
    if (twoColumns) {
        const double w = kTaxStart - kCaptionEnd;
        // A missing box is drawn as a grey closed field, so the grid has no holes. The comparison
        // of x is exact because x is a copy of the very same constant.
        for (const auto &[x, box] : {std::pair{kCaptionEnd, l.base}, std::pair{kTaxStart, l.tax}}) {
            const QRectF r(x, 0, x == kTaxStart ? kWidth - kTaxStart : w, b.height);
            if (box)
                valueBox(b, r, *box);
            else
                b.objects << framed(r, kClosedFill);
        }
    } else {
        valueBox(b, QRectF(boxStart, 0, kWidth - boxStart, b.height), first);
    }
    blocks_.push_back(b);
}

// A long text (the reasons of a correction): its caption across, then the
// text a line at a time, so that a page may end between any two lines.
void TLayout::wideText(const Sheet::Box &box, int index) {
    Block caption;
    caption.section = index;
    // Keeps the caption on the page of the first line of its text.
    caption.keepWithNext = true;
    caption.height = qMax(6.5, measure_.height(numbered(box), TReportFont::of(8), kWidth - 2 * kPadding) +
                                   2 * kPadding + 0.5);
    TReportObject c = memo(QStringLiteral("cap") + box.name, QRectF(0, 0, kWidth, caption.height),
                           numbered(box), TReportFont::of(8));
    c.fill = kCaptionFill;
    c.frame = TReportObject::AllSides;
    c.frameColor = kFrame;
    caption.objects << c;
    blocks_.push_back(caption);

    const TReportFont f = TReportFont::of(9.5);
    const double lineHeight = measure_.lineHeight(f) + 0.3;
    // Lines are broken at 190 - 5 - 1 = 184 mm, while the memo below is 185 mm wide after its
    // sides are moved in. The spare millimetre keeps a full line inside its box, as it is not
    // wrapped again.
    const QStringList lines = measure_.lines(box.value, f, kWidth - 2 * 2.5 - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Block b;
        b.section = index;
        // The section's index marks the lines that belong together. Two long texts in one section
        // are still told apart, because the caption between them has no such mark.
        b.text = index;
        // The first and the last line are 1 mm higher. Aligning the first to the bottom and the
        // last to the top puts that millimetre between the text and the frame.
        b.height = lineHeight + (i == 0 || i == lines.size() - 1 ? 1 : 0);
        TReportObject m =
            memo(TDeclarationReport::valueObject(box.name) + QLatin1Char('#') + QString::number(i),
                 QRectF(0, 0, kWidth, b.height), lines.at(i), f,
                 Qt::AlignLeft | (i == 0                  ? Qt::AlignBottom
                                  : i == lines.size() - 1 ? Qt::AlignTop
                                                          : Qt::AlignVCenter));
        m.padding = 0;
        m.rect.adjust(2.5, 0, -2.5, 0);
        m.wordWrap = false;
        b.objects << m;
        // Only the sides are drawn here, as the page breaks are not known yet. This frame must
        // stay the last object of the block: build() takes the last one to add the top and bottom
        // edges.
        b.objects << TReportObject::box(QRectF(0, 0, kWidth, b.height),
                                        TReportObject::Left | TReportObject::Right);
        b.objects.last().frameColor = kFrame;
        blocks_.push_back(b);
    }
}

void TLayout::section(const Sheet::Section &sec, int index) {
    blocks_.push_back(titleBlock(sec, index, false));
    if (!sec.baseColumn.isEmpty())
        blocks_.push_back(columnsBlock(sec, index));
    for (const Sheet::Line &l : sec.lines)
        line(sec, l, index);
}

TReport TLayout::build() {
    // A copy, so that the section of marked rows can be added at the end without touching the
    // sheet. It must be complete before the blocks are made, since they refer to it by index.
    sections_ = sheet_.sections;
    if (!sheet_.attention.isEmpty()) {
        // Not of the form: what the registers hold for later.
        Sheet::Section at{QStringLiteral("WIERSZE EWIDENCJI DO UWAGI (poza formularzem; korekta, gdy numer "
                                         "KSeF będzie znany)"),
                          QStringLiteral("Sprzedaż: wierszy"),
                          QStringLiteral("Zakupy: wierszy"),
                          {}};
        for (const Sheet::Attention &a : sheet_.attention) {
            // Both boxes get this same caption, so line() prints it once beside the two counts.
            const QString caption = a.meaning.isEmpty() ? a.mark : a.mark + QStringLiteral(" – ") + a.meaning;
            Sheet::Line l;
            l.base = Sheet::Box{a.mark + QStringLiteral("_sprzedaz"), QString(), caption, Sheet::Kind::Amount,
                                QString::number(a.sale)};
            l.tax = Sheet::Box{a.mark + QStringLiteral("_zakup"), QString(), caption, Sheet::Kind::Amount,
                               QString::number(a.purchase)};
            at.lines << l;
        }
        sections_ << at;
    }
    for (int i = 0; i < sections_.size(); ++i)
        section(sections_.at(i), i);

    // Blocks onto pages: a block that does not fit (with the blocks it
    // keeps with) opens a page; a section that goes on repeats its title
    // and columns there.
    constexpr double kFirstTop = 35, kGap = 2.5;
    struct Placed {
        int page;
        double y;
        Block block;
    };
    std::vector<Placed> placed;
    int page = 0;
    double y = kFirstTop;
    int lastSection = -1;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const Block &b = blocks_[i];
        double need = b.height;
        // Adds up the whole chain of blocks that must stay together. A title of 6.5 mm, columns of
        // 7 and a first line of 7 need 20.5 mm.
        for (size_t j = i; j + 1 < blocks_.size() && blocks_[j].keepWithNext; ++j)
            need += blocks_[j + 1].height;
        const bool opens = b.section != lastSection;
        const double top = page == 0 ? kFirstTop : 0;
        // With 20.5 mm needed and the gap of 2.5, a section fits from y = 240 (263 mm against the
        // limit of 264) but not from 242 (265 mm). The test of y against top lets a block too high
        // for any page be placed at the top, instead of leaving an empty page before it.
        if (y + (opens ? kGap : 0) + need > kBottom && y > top) {
            ++page;
            y = 0;
            // A block that opens a section or is itself a title brings its own heading, so nothing
            // is repeated before it.
            if (!opens && !b.title) {
                const Sheet::Section &sec = sections_.at(b.section);
                Block t = titleBlock(sec, b.section, true);
                placed.push_back({page, y, t});
                y += t.height;
                if (!sec.baseColumn.isEmpty()) {
                    Block c = columnsBlock(sec, b.section);
                    placed.push_back({page, y, c});
                    y += c.height;
                }
            }
        } else if (opens && y > top) {
            // The gap stands only between sections on the same page, never at the top of one.
            y += kGap;
        }
        placed.push_back({page, y, b});
        y += b.height;
        lastSection = b.section;
    }
    // A long text is closed at its ends and where a page cuts it.
    for (size_t i = 0; i < placed.size(); ++i) {
        Block &b = placed[i].block;
        if (b.text < 0)
            continue;
        TReportObject &frame = b.objects.last();
        // A line is the first of its piece when the block placed before it is on another page or
        // not of the same text. A repeated title counts as such a block, so each piece gets its
        // own closed frame.
        const bool first =
            i == 0 || placed[i - 1].block.text != b.text || placed[i - 1].page != placed[i].page;
        const bool last = i + 1 == placed.size() || placed[i + 1].block.text != b.text ||
                          placed[i + 1].page != placed[i].page;
        if (first)
            frame.frame |= TReportObject::Top;
        if (last)
            frame.frame |= TReportObject::Bottom;
    }

    TReport r;
    // Month 3 of 2024 gives "2024-03", quarter 2 gives "2024-K2".
    const QString period =
        sheet_.year + (sheet_.quarterly
                           ? QStringLiteral("-K") + sheet_.quarter
                           : QStringLiteral("-") + sheet_.month.rightJustified(2, QLatin1Char('0')));
    r.name = QStringLiteral("%1_%2_%3_nr%4").arg(sheet_.formCode, sheet_.nip, period).arg(sheet_.documentId);
    r.description =
        QStringLiteral("Deklaracja %1 za %2")
            .arg(sheet_.formName, sheet_.quarterly
                                      ? QStringLiteral("%1 kwartał %2").arg(sheet_.quarter, sheet_.year)
                                      : sheet_.period);
    // Pages are counted from 0 while placing. A sheet without sections still gets one page with
    // the header.
    const int pages = page + 1;
    for (int p = 0; p < pages; ++p) {
        TReportPage pg;
        pg.name = QStringLiteral("Strona%1").arg(p + 1);
        TReportBand band;
        band.name = QStringLiteral("Strona");
        band.height = kPageHeight;
        if (p == 0)
            header(band);
        for (const Placed &pl : placed) {
            if (pl.page != p)
                continue;
            // Copies each object, because its position counts from the top of the block and is
            // moved here to its place on the page.
            for (TReportObject o : pl.block.objects) {
                o.rect.translate(0, pl.y);
                band.objects << o;
            }
        }
        const double fy = kPageHeight - kFooter;
        TReportObject rule = TReportObject::box(QRectF(0, fy, kWidth, kFooter), TReportObject::Top);
        rule.frameColor = kGrey;
        band.objects << rule;
        // The period is cut out of the description as all that follows the first " za ":
        // "Deklaracja VAT-7 za 2 kwartał 2024" gives "2 kwartał 2024". A change to the wording of
        // the description must keep that separator.
        TReportObject left =
            memo(QStringLiteral("memStopka"), QRectF(0, fy, 150, kFooter),
                 QStringLiteral("%1 · NIP %2 · %3 · dokument nr %4")
                     .arg(sheet_.formName, sheet_.nip, r.description.section(QStringLiteral(" za "), 1))
                     .arg(sheet_.documentId),
                 TReportFont::of(7));
        left.fontColor = kGrey;
        band.objects << left;
        TReportObject number = memo(QStringLiteral("memStrona"), QRectF(150, fy, kWidth - 150, kFooter),
                                    QStringLiteral("Strona %1 z %2").arg(p + 1).arg(pages),
                                    TReportFont::of(7), Qt::AlignRight | Qt::AlignVCenter);
        number.fontColor = kGrey;
        band.objects << number;
        pg.bands << band;
        r.pages << pg;
    }
    return r;
}
} // namespace

QString TDeclarationReport::valueObject(const QString &boxName) {
    return QStringLiteral("val") + boxName;
}

QString TDeclarationReport::valueText(const TDeclarationSheet::Box &box) {
    const QString v = box.value.trimmed();
    switch (box.kind) {
    case Sheet::Kind::Amount: {
        const bool negative = v.startsWith(QLatin1Char('-'));
        QString digits = negative ? v.mid(1) : v;
        // Anything but plain digits after the sign, such as "12,50", is returned as it is, only
        // trimmed.
        for (QChar c : std::as_const(digits))
            if (!c.isDigit())
                return v;
        // Blanks go in from the right, so the positions still to come do not shift: "1234567"
        // becomes "1234 567", then "1 234 567". Stopping above 0 keeps "123" free of a leading
        // blank, and the sign, taken off before, never counts as a digit.
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(' '));
        return negative ? QLatin1Char('-') + digits : digits;
    }
    case Sheet::Kind::Flag:
        return v == QLatin1String("1") ? QStringLiteral("1 – tak") : v;
    case Sheet::Kind::Text:
        // Returned untrimmed, unlike the other kinds.
        return box.value;
    }
    return v;
}

TReport TDeclarationReport::build(const TDeclarationSheet &sheet) {
    return TLayout(sheet).build();
}

bool TDeclarationReport::writePdf(const TDeclarationSheet &sheet, const QString &fileName, QString *error,
                                  int *pages) {
    const TReport report = build(sheet);
    // Set before the export, so the caller gets the number of pages even when writing the file
    // fails.
    if (pages)
        *pages = int(report.pages.size());
    TPdfExport pdf;
    pdf.info.title = QStringLiteral("Deklaracja ") + sheet.formName;
    pdf.info.subject = report.description;
    return pdf.exportToFile(report, fileName, error);
}
