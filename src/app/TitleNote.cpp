/*
 * A bold white-on-red label that is visible only while it has text.
 */
#include "app/TitleNote.h"

TTitleNote::TTitleNote(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblTytulBramka"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(12);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(178, 34, 34));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    hide();
}

void TTitleNote::setNote(const QString &note) {
    setText(note);
    setToolTip(note);
    setVisible(!note.isEmpty());
}

void TTitleNote::place(int left, int right, int top, int height) {
    // Text width plus 20 pixels, cut to the room: a 100-pixel text between 600 and 680 gets 80,
    // and a negative room gives 0.
    const int w = qMin(fontMetrics().horizontalAdvance(text()) + 20, qMax(0, right - left));
    setGeometry(left, top, w, height);
}
