#pragma once

#include <Qt>

// Where a point of a borderless window lies for moving and sizing, with the
// numbers of the Windows hit-test codes. Default: not on a sizing border.
enum class THitArea {
    Default = 0,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

// x, y relative to the window's top-left corner; W, H its size.
THitArea FrameHitTest(int x, int y, int W, int H);
Qt::Edges edgesOf(THitArea area);
Qt::CursorShape cursorOf(THitArea area);
