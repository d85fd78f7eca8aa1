#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The shell's pictures, drawn at run time so that no binary resource has to
// be kept in step with the colours.
namespace Pictures {

enum class TabLook { Idle, Hovered, Current };
enum class WindowButton { Minimize, Maximize, Restore, Close };
enum class ButtonLook { Normal, Hot, Pressed };

// Title bar background (stretched over the window's width).
QPixmap titleBar(int width, int height);
// "Taliron" caption on the title bar, 63 x 25.
QPixmap caption();
// A tab of the title bar with its text.
QPixmap tab(const QString &text, int width, int height, TabLook look);
// The one-pixel separator between tabs.
QPixmap separator(int height);
// Minimise / maximise / restore / close, 16 x 13.
QPixmap windowButton(WindowButton kind, bool hovered);
// The close button of a title strip, 40 x 25.
QPixmap closeButton(ButtonLook look);
// The splash window's picture.
QPixmap splash(int width, int height, const QString &version);
// The splash window's close cross, 15 x 15.
QPixmap splashClose();
// The message log's background while it is empty.
QPixmap logBackground(int width, int height);
// The bin drawn to the size of its place; hot while a drop hovers over it.
QPixmap bin(int width, int height, bool hot = false);
// The program's icon, size x size: the mark on a dark green tile. The
// window's icon, and the package's menu icons are made from it (QImage, so
// no display is needed).
QImage appIcon(int size);

} // namespace Pictures
