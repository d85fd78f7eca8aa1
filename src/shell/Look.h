#pragma once

#include <QColor>

// The colours every window of the program shares.
namespace Look {
inline const QColor DarkGreen{20, 46, 22};  // frames, title strips, hot buttons
inline const QColor Green{70, 187, 81};     // accents, button faces
inline const QColor Pressed{32, 81, 28};    // pressed buttons
inline const QColor Light{248, 248, 250};   // content backgrounds
inline const QColor LogBack{255, 255, 255}; // a grey log reads as a disabled one
inline const QColor ButtonShadow{160, 160, 160};
} // namespace Look
