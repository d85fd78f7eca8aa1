/*
 * Sorts a point of a window into one of eight sizing areas or the inside, and turns that area into
 * the edges to drag and the cursor to show. The functions share no state; the area is the only
 * link between them, so both switches must cover the same values.
 */
#include "app/FrameHitTest.h"

THitArea FrameHitTest(int x, int y, int W, int H) {
    // First matching rule wins; the corner squares are larger than the edges.
    if (x < 9 && y < 9)
        return THitArea::TopLeft;
    if (x < 9 && y >= H - 9)
        return THitArea::BottomLeft;
    // With W = 1000 the right corners begin at x = 989, the right edge only at 993.
    if (x >= W - 11 && y < 11)
        return THitArea::TopRight;
    if (x >= W - 11 && y >= H - 11)
        return THitArea::BottomRight;
    // Corners are ruled out by now, so the order matters: (7, 7) was TopLeft, but (7, 300) falls
    // through to Default.
    if (x < 6)
        return THitArea::Left;
    if (y < 6)
        return THitArea::Top;
    if (x >= W - 7)
        return THitArea::Right;
    if (y >= H - 7)
        return THitArea::Bottom;
    return THitArea::Default;
}

Qt::Edges edgesOf(THitArea area) {
    switch (area) {
    case THitArea::Left:
        return Qt::LeftEdge;
    case THitArea::Right:
        return Qt::RightEdge;
    case THitArea::Top:
        return Qt::TopEdge;
    case THitArea::Bottom:
        return Qt::BottomEdge;
    case THitArea::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case THitArea::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case THitArea::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case THitArea::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case THitArea::Default:
        break;
    }
    // No edges: the point is not one to size from.
    return {};
}

Qt::CursorShape cursorOf(THitArea area) {
    switch (area) {
    case THitArea::Left:
    case THitArea::Right:
        return Qt::SizeHorCursor;
    case THitArea::Top:
    case THitArea::Bottom:
        return Qt::SizeVerCursor;
    case THitArea::TopLeft:
    case THitArea::BottomRight:
        return Qt::SizeFDiagCursor;
    case THitArea::TopRight:
    case THitArea::BottomLeft:
        return Qt::SizeBDiagCursor;
    case THitArea::Default:
        break;
    }
    return Qt::ArrowCursor;
}
