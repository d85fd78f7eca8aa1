/*
 * Builds the one-page receipt report out of its field texts and writes it to a PDF. Texts may
 * first come in through fromMemos; build then lays out two bands, puts them on the page and fills
 * the value memos by name, and writePdf hands the finished report to TPdfExport. The memo names
 * tie the steps together: field gives each value memo its name, and the end of build looks it up
 * again. Positions are in millimetres, counted down the page in a running y.
 */
#include "printing/UpoReport.h"

#include "printing/PdfExport.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kDarkGreen(20, 46, 22);
const QColor kGreen(70, 187, 81);
const QColor kHeadingFill(228, 242, 229);
const QColor kFrame(70, 70, 70);
const QColor kCaption(70, 70, 70);

constexpr double kWidth = 190; // A4 less two 10 mm margins

// A heading strip across the page.
void heading(TReportBand &band, double y, const QString &text) {
    TReportObject h = TReportObject::memo(QString(), QRectF(0, y, kWidth, 6.5), text,
                                          TReportFont::of(9, true), Qt::AlignLeft | Qt::AlignVCenter);
    h.fill = kHeadingFill;
    h.frame = TReportObject::AllSides;
    h.frameColor = kFrame;
    h.padding = 1.5;
    band.objects << h;
}

// A framed box: its caption at the top in small print, the value below.
void field(TReportBand &band, const QRectF &r, const QString &caption, const QString &memo,
           double captionHeight = 4.5) {
    TReportObject box = TReportObject::box(r);
    // memUS gives boxUS: the box must not share the memo's name, because findObject returns the
    // first object so named and the box is added first.
    box.name = QStringLiteral("box") + memo.mid(3);
    box.frameColor = kFrame;
    band.objects << box;
    TReportObject cap = TReportObject::memo(QString(), QRectF(r.x(), r.y(), r.width(), captionHeight + 0.8),
                                            caption, TReportFont::of(7));
    cap.fontColor = kCaption;
    cap.padding = 1.2;
    band.objects << cap;
    TReportObject value =
        TReportObject::memo(memo, QRectF(r.x(), r.y() + captionHeight, r.width(), r.height() - captionHeight),
                            QString(), TReportFont::of(10, true), Qt::AlignLeft | Qt::AlignVCenter);
    value.padding = 1.5;
    band.objects << value;
}
} // namespace

QString TUpoReport::TestMark() {
    return QStringLiteral("UPO Z BRAMKI TESTOWEJ - dokument nie został złożony, bez mocy prawnej");
}

TUpoReportFields TUpoReportFields::fromMemos(const QMap<QString, QString> &memos) {
    // A memo that is present wins even when empty; its variable is looked up only when the key is
    // missing.
    auto memo = [&memos](const char *name) {
        const QString key = QString::fromLatin1(name);
        if (memos.contains(key))
            return memos.value(key);
        QString v = memos.value(QLatin1Char('F') + key);
        // 'ABC' becomes ABC and '' becomes empty; a lone quote is kept, as the size check stops it
        // from serving as both ends.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2);
        return v;
    };
    TUpoReportFields f;
    // Any text in memTestowa marks a test receipt; there is no fallback to a variable here. Firma
    // is not filled either, so it stays empty.
    f.Testowa = !memos.value(QStringLiteral("memTestowa")).isEmpty();
    f.IdentCRD = memo("memIdentCRD");
    f.NazwaPodmiotu = memo("memNazwaPodmiotu");
    f.Skrot = memo("memSkrot");
    f.Skrot2 = memo("memSkrot2");
    f.Logika = memo("memLogika");
    f.DataICzas = memo("memDataICzas");
    f.StempelCzasu = memo("memStempelCzasu");
    f.Ident1 = memo("memIdent1");
    f.Ident2 = memo("memIdent2");
    f.US = memo("memUS");
    f.OpisDeklaracji = memo("memOpisDeklaracji");
    f.Podatnik = memo("memPodatnik");
    return f;
}

// Sizes are millimetres times k, so k changes only the sharpness: 190 x 22 mm at 10 gives 1900 x
// 220 pixels.
QImage TUpoReport::banner(double widthMm, double heightMm, double k) {
    QImage img(qRound(widthMm * k), qRound(heightMm * k), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, img.width(), img.height());

    QLinearGradient g(all.topLeft(), all.topRight());
    g.setColorAt(0, kDarkGreen);
    g.setColorAt(0.55, kDarkGreen.lighter(150));
    g.setColorAt(1, kGreen);
    QPainterPath band;
    band.addRoundedRect(all, 2 * k, 2 * k);
    p.fillPath(band, g);

    // Fine diagonal lines towards the right, as on printed forms.
    p.save();
    // The clip keeps the lines inside the rounded corners; restore lifts it before the emblem is
    // drawn.
    p.setClipPath(band);
    QPen hatch(QColor(255, 255, 255, 28));
    hatch.setWidthF(0.35 * k);
    p.setPen(hatch);
    // Each line runs down to the left by the banner's height, so the starts go on past the right
    // edge to reach the lower right corner: at 1900 x 220 pixels from 1045 to just under 2120, in
    // steps of 22.
    for (double x = all.width() * 0.55; x < all.width() + all.height(); x += 2.2 * k)
        p.drawLine(QPointF(x, 0), QPointF(x - all.height(), all.height()));
    p.restore();

    // The emblem: a sheet with a folded corner and a tick, in a ring.
    const double d = heightMm * 0.78 * k;
    // For a height of 22 mm the ring is 17.16 mm wide and spans 4.42 to 21.58 mm from the left, so
    // the titles that build places at 24 mm clear it.
    const QRectF ring(0.5 * (all.height() - d) + 2 * k, 0.5 * (all.height() - d), d, d);
    QPen ringPen(Qt::white);
    ringPen.setWidthF(0.7 * k);
    p.setPen(ringPen);
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawEllipse(ring);
    const double sw = d * 0.42, sh = d * 0.54, fold = sw * 0.3;
    const QPointF o(ring.center().x() - sw / 2, ring.center().y() - sh / 2);
    QPainterPath sheet;
    sheet.moveTo(o);
    sheet.lineTo(o + QPointF(sw - fold, 0));
    sheet.lineTo(o + QPointF(sw, fold));
    sheet.lineTo(o + QPointF(sw, sh));
    sheet.lineTo(o + QPointF(0, sh));
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(200, 225, 200));
    QPainterPath corner;
    corner.moveTo(o + QPointF(sw - fold, 0));
    corner.lineTo(o + QPointF(sw - fold, fold));
    corner.lineTo(o + QPointF(sw, fold));
    corner.closeSubpath();
    p.drawPath(corner);
    QPen tick(kGreen);
    tick.setWidthF(0.9 * k);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(o + QPointF(sw * 0.2, sh * 0.58));
    t.lineTo(o + QPointF(sw * 0.42, sh * 0.8));
    t.lineTo(o + QPointF(sw * 0.82, sh * 0.3));
    p.drawPath(t);
    return img;
}

TReport TUpoReport::build(const TUpoReportFields &f) {
    TReport r;
    const QString ref = f.IdentCRD.trimmed();
    // A blank reference number gives plain "UPO"; spaces around it are cut only for the name, not
    // for the printed value.
    r.name = ref.isEmpty() ? QStringLiteral("UPO") : QStringLiteral("UPO_") + ref;
    r.description = QStringLiteral("Urzędowe Poświadczenie Odbioru");

    TReportPage page;
    page.name = QStringLiteral("Page1");

    TReportBand title;
    title.name = QStringLiteral("ReportTitle1");
    title.height = 24;
    title.objects << TReportObject::image(QStringLiteral("Picture1"), QRectF(0, 0, kWidth, 22),
                                          banner(kWidth, 22));
    title.objects.last().keepAspect = false;
    TReportObject caption = TReportObject::memo(QStringLiteral("memTytul"), QRectF(24, 2, kWidth - 26, 11),
                                                QStringLiteral("URZĘDOWE POŚWIADCZENIE ODBIORU"),
                                                TReportFont::of(15, true), Qt::AlignLeft | Qt::AlignBottom);
    caption.fontColor = Qt::white;
    title.objects << caption;
    TReportObject sub =
        TReportObject::memo(QStringLiteral("memPodtytul"), QRectF(24, 12.5, kWidth - 26, 7.5),
                            f.Testowa ? TestMark() : QStringLiteral("dokumentu elektronicznego JPK"),
                            TReportFont::of(9, f.Testowa), Qt::AlignLeft | Qt::AlignTop);
    sub.fontColor = QColor(225, 240, 225);
    title.objects << sub;
    page.bands << title;

    TReportBand data;
    data.name = QStringLiteral("MasterData1");
    // Counted from the margin, not from the band above, so a title band taller than its 24 mm
    // needs a larger value here.
    data.top = 26;
    // y counts from the band's top, and each block adds its own height to it. Without the test
    // mark it ends at 151.5, with it at 159.5, so the data ends at most 185.5 mm down, inside the
    // 277 mm between the A4 margins.
    double y = 0;
    if (f.Testowa) {
        TReportObject mark = TReportObject::memo(QStringLiteral("memTestowa"), QRectF(0, y, kWidth, 7),
                                                 TestMark(), TReportFont::of(11, true), Qt::AlignCenter);
        mark.fontColor = QColor(200, 0, 0);
        data.objects << mark;
        y += 8;
    }
    heading(data, y, QStringLiteral("NAZWA PEŁNA PODMIOTU, KTÓREMU DORĘCZONO DOKUMENT ELEKTRONICZNY"));
    y += 6.5;
    TReportObject podmiot = TReportObject::memo(QStringLiteral("memNazwaPodmiotu"), QRectF(0, y, kWidth, 9),
                                                f.NazwaPodmiotu, TReportFont::of(11, true), Qt::AlignCenter);
    // No top side: the heading strip above is framed and its bottom line closes the box.
    podmiot.frame = TReportObject::Left | TReportObject::Right | TReportObject::Bottom;
    podmiot.frameColor = kFrame;
    data.objects << podmiot;
    y += 10.5;
    TReportObject registered = TReportObject::memo(
        QStringLiteral("memZarejestrowany"), QRectF(0, y, kWidth, 6),
        QStringLiteral("Dokument został zarejestrowany w systemie teleinformatycznym Ministerstwa Finansów"),
        TReportFont::of(9, false, true), Qt::AlignCenter);
    data.objects << registered;
    y += 7.5;
    heading(data, y, QStringLiteral("INFORMACJE O DOKUMENCIE"));
    y += 8;

    field(data, QRectF(0, y, kWidth, 13), QStringLiteral("Podatnik"), QStringLiteral("memPodatnik"));
    y += 13;
    field(data, QRectF(0, y, kWidth, 12), QStringLiteral("Opis deklaracji "),
          QStringLiteral("memOpisDeklaracji"));
    y += 12;
    field(data, QRectF(0, y, 125, 14), QStringLiteral("Identyfikator złożonego dokumentu nadany przez CRD"),
          QStringLiteral("memIdentCRD"));
    field(data, QRectF(125, y, kWidth - 125, 14), QStringLiteral("Dnia (data, czas)"),
          QStringLiteral("memDataICzas"));
    y += 14;
    field(data, QRectF(0, y, kWidth, 14),
          QStringLiteral("Skrót złożonego dokumentu - identyczny z wartością użytą do podpisu dokumentu"),
          QStringLiteral("memSkrot"));
    y += 14;
    field(data, QRectF(0, y, kWidth, 14),
          QStringLiteral(
              "Skrót dokumentu w postaci otrzymanej przez system (łącznie z podpisem elektronicznym)"),
          QStringLiteral("memSkrot2"));
    y += 14;
    field(data, QRectF(0, y, kWidth, 12),
          QStringLiteral("Dokument zweryfikowano pod względem zgodności ze strukturą logiczną"),
          QStringLiteral("memLogika"));
    y += 12;
    // The captions are long for half the width, so they get 7.5 mm instead of 4.5, leaving 8.5 of
    // the 16 mm to the value.
    field(data, QRectF(0, y, kWidth / 2, 16),
          QStringLiteral("Identyfikator podatkowy podmiotu występującego jako pierwszy na dokumencie"),
          QStringLiteral("memIdent1"), 7.5);
    field(data, QRectF(kWidth / 2, y, kWidth / 2, 16),
          QStringLiteral("Identyfikator podatkowy podmiotu występującego jako drugi na dokumencie"),
          QStringLiteral("memIdent2"), 7.5);
    y += 16;
    field(data, QRectF(0, y, kWidth, 12),
          QStringLiteral("Urząd skarbowy, do którego został złożony dokument"), QStringLiteral("memUS"));
    y += 12;
    field(data, QRectF(0, y, kWidth, 12), QStringLiteral("Stempel czasu:"),
          QStringLiteral("memStempelCzasu"));
    y += 12;
    data.height = y;
    // The lists hold copies: changes to data after this point would not reach the page, so the
    // rest works on r through findObject and setText.
    page.bands << data;
    r.pages << page;

    // The three memos a template's page script filled from variables.
    r.findObject(QStringLiteral("memIdentCRD"))->variable = QStringLiteral("FmemIdentCRD");
    // findObject returns null for an unknown name and the result is used directly, so these names
    // must match those given to field above.
    r.findObject(QStringLiteral("memSkrot"))->variable = QStringLiteral("FmemSkrot");
    r.findObject(QStringLiteral("memSkrot2"))->variable = QStringLiteral("FmemSkrot2");
    // A memo with a variable prints its value instead of its own text, so these three need no
    // setText.
    r.setVariable(QStringLiteral("FmemIdentCRD"), f.IdentCRD);
    r.setVariable(QStringLiteral("FmemSkrot"), f.Skrot);
    r.setVariable(QStringLiteral("FmemSkrot2"), f.Skrot2);

    // A name that matches no memo makes setText return false and the box stays blank, so keep both
    // places in step when renaming.
    r.setText(QStringLiteral("memPodatnik"),
              f.Podatnik.isEmpty() ? QStringLiteral("Nazwa firmy: ") + f.Firma : f.Podatnik);
    r.setText(QStringLiteral("memOpisDeklaracji"), f.OpisDeklaracji);
    r.setText(QStringLiteral("memDataICzas"), f.DataICzas);
    r.setText(QStringLiteral("memLogika"), f.Logika);
    r.setText(QStringLiteral("memIdent1"), f.Ident1);
    r.setText(QStringLiteral("memIdent2"), f.Ident2);
    r.setText(QStringLiteral("memUS"), f.US);
    r.setText(QStringLiteral("memStempelCzasu"), f.StempelCzasu);
    return r;
}

// Uses the default TPdfInfo and prints all pages; fileName is taken as given, not derived from the
// report's name.
bool TUpoReport::writePdf(const TUpoReportFields &fields, const QString &fileName, QString *error) {
    return TPdfExport().exportToFile(build(fields), fileName, error);
}
