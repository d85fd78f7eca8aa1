#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

// A font as a report keeps it: a plain description, made into a QFont only
// when painting (so reports can be built before any GUI exists).
struct TReportFont {
    QString family = QStringLiteral("Arial");
    double size = 10; // points, as printed
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static TReportFont of(double size, bool bold = false, bool italic = false) {
        TReportFont f;
        f.size = size;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
};

// One object of a band, placed in millimetres from the band's top-left
// corner: a framed box, a memo (text) or a picture. Memos and pictures may be
// framed and filled too.
struct TReportObject {
    enum class Kind { Box, Memo, Picture };
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

    Kind kind = Kind::Memo;
    QString name;
    QRectF rect;              // mm
    int frame = 0;            // sides framed (Side flags)
    double frameWidth = 0.25; // mm
    QColor frameColor = Qt::black;
    QColor fill; // invalid: not filled

    // Memo. With `variable` set the text is that report variable's value,
    // as a template's page script would have copied it in.
    QString text;
    QString variable;
    TReportFont font;
    QColor fontColor = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    // A text that does not fit is printed smaller (down to minSize), then
    // broken anywhere, rather than cut off: a receipt must show its values.
    bool shrinkToFit = true;
    double minSize = 5;
    double padding = 1; // mm between the frame and the text

    // Picture, scaled into the rectangle.
    QImage picture;
    bool keepAspect = true;

    static TReportObject box(const QRectF &rect, int frame = AllSides, const QColor &fill = QColor());
    static TReportObject memo(const QString &name, const QRectF &rect, const QString &text,
                              const TReportFont &font = TReportFont(),
                              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    static TReportObject image(const QString &name, const QRectF &rect, const QImage &picture);
};
