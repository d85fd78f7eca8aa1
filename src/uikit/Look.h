#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The colours every window of the program shares.
namespace Look {
inline const QColor DarkGreen{20, 46, 22};  // frames, title strips, hot buttons
inline const QColor Green{70, 187, 81};     // accents, button faces
inline const QColor Pressed{32, 81, 28};    // pressed buttons
inline const QColor Light{248, 248, 250};   // content backgrounds
inline const QColor LogBack{255, 255, 255}; // a grey log reads as a disabled one
inline const QColor ButtonShadow{160, 160, 160};

// Paints a widget's background in a colour of its own; withBase also the
// background of the text and list parts it holds.
inline void fill(QWidget *w, const QColor &c, bool withBase = false) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    if (withBase)
        pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace Look
