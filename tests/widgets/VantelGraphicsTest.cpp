/*
 * Checks colour arithmetic and gradient fills against values worked out by hand. Colours are
 * mostly compared as "r,g,b" text, which leaves alpha out and keeps failures readable. Fills are
 * painted into tiny off-screen images, a few pixels a side, so each line of a gradient can be read
 * back.
 */
#include "widgets/VantelGraphics.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

static QString rgb(const QColor &c) {
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A component of 128 or more loses 22 per step and a smaller one gains 22, so 128,127,200 becomes
// 106,149,178. The direction is taken once from the input: at 12 steps white's 255 runs straight
// on past the middle instead of turning back.
TEST(Shade, StepsEachComponentTowardsTheMiddleAndWraps) {
    struct Case {
        QColor in;
        int step;
        const char *out;
    } cases[] = {
        {Qt::white, 1, "233,233,233"},
        {Qt::black, 1, "22,22,22"},
        {QColor(128, 127, 200), 1, "106,149,178"},
        {Qt::white, 2, "211,211,211"},
        {QColor(20, 46, 22), 1, "42,68,44"},
        // 255 - 22*12 = -9 wraps to 247; 0 + 22*12 = 264 wraps to 8.
        {QColor(255, 0, 255), 12, "247,8,247"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rgb(Shade(c.in, c.step)), QString::fromLatin1(c.out)) << rgb(c.in).toStdString();
}

TEST(VantelColor, ReadsWindowsValuesAndNone) {
    // Red is in the lowest byte and blue in the third: 5356358 is 81 * 65536 + 187 * 256 + 70.
    EXPECT_EQ(rgb(VantelColor(5356358)), "70,187,81");
    EXPECT_EQ(rgb(VantelColor(1453588)), "20,46,22");
    EXPECT_EQ(rgb(VantelColor(1855776)), "32,81,28");
    EXPECT_EQ(rgb(VantelColor(16711680)), "0,0,255");
    EXPECT_FALSE(VantelColor(clNone).isValid());
    EXPECT_EQ(VantelColorValue(VantelColor(15780518)), 15780518u);
    // An invalid colour and clNone stand for each other in both directions.
    EXPECT_EQ(VantelColorValue(QColor()), clNone);
}

static QImage filled(QSize size, const QColor &start, const QColor &end, int kind, bool reversed) {
    QImage img(size, QImage::Format_RGB32);
    // A pixel the fill misses stays magenta and fails the comparison.
    img.fill(Qt::magenta);
    QPainter p(&img);
    GradientFill(p, img.rect(), start, end, kind, reversed);
    return img;
}

TEST(GradientFill, StepsLinearlyLineByLine) {
    const QColor a(0, 100, 255), b(255, 0, 0);
    // Vertical, 5 rows: component steps of (b - a) / 4, rounded.
    const QImage v = filled({3, 5}, a, b, gkVertical, false);
    // Dividing by 4 for 5 rows makes the last row exactly the end colour. Row 1 is 63.75, 75 and
    // 191.25, giving 64,75,191; the halves in row 2 round up to 128.
    const char *rows[] = {"0,100,255", "64,75,191", "128,50,128", "191,25,64", "255,0,0"};
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(rgb(v.pixelColor(0, y)), rows[y]) << y;
        EXPECT_EQ(v.pixelColor(2, y), v.pixelColor(0, y));
    }
    // Horizontal runs along x; reversed starts from the end colour.
    const QImage h = filled({5, 2}, a, b, gkHorizontal, true);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(rgb(h.pixelColor(x, 1)), rows[4 - x]) << x;
    // Solid.
    const QImage s = filled({4, 4}, a, b, gkNone, false);
    EXPECT_EQ(s.pixelColor(3, 3), a);
    // No end colour: solid with the start.
    const QImage n = filled({4, 4}, a, QColor(), gkVertical, false);
    EXPECT_EQ(n.pixelColor(0, 3), a);
}

TEST(GradientFill, MirroredKindsMeetInTheMiddle) {
    const QColor a(0, 0, 0), b(200, 100, 40);
    for (int lines : {7, 8}) {
        const QImage m = filled({lines, 1}, a, b, gkHorizontalMirror, false);
        EXPECT_EQ(m.pixelColor(0, 0), a);
        EXPECT_EQ(m.pixelColor(lines - 1, 0), a);
        // With 7 lines the middle is index 3. With 8 there are two middle lines, 3 and 4, and both
        // must reach the end colour.
        EXPECT_EQ(m.pixelColor((lines - 1) / 2, 0), b) << lines;
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(m.pixelColor(i, 0), m.pixelColor(lines - 1 - i, 0));
        const QImage mv = filled({1, lines}, a, b, gkVerticalMirror, false);
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(mv.pixelColor(0, i), m.pixelColor(i, 0));
    }
}
