/*
 * Pins the pixel borders of the window's frame zones, and the translation of a zone into resize
 * edges and a cursor shape. Points are checked against a window of 1024 by 700.
 */
#include "app/FrameHitTest.h"

#include <gtest/gtest.h>

namespace {
struct HitCase {
    int x, y;
    THitArea area;
};

TEST(FrameHitTest, Table) {
    const int W = 1024, H = 700;
    // Most rows sit on either side of a border: at y 300 the left strip ends between x 5 and 6.
    // Corners win over the strips they overlap and differ in size: 9 pixels square at the top
    // left, 11 at the top right.
    const HitCase cases[] = {
        {0, 0, THitArea::TopLeft},
        {8, 8, THitArea::TopLeft},
        {8, 9, THitArea::Default},
        {5, 9, THitArea::Left},
        {9, 5, THitArea::Top},
        {9, 8, THitArea::Default},
        {0, H - 9, THitArea::BottomLeft},
        {8, H - 1, THitArea::BottomLeft},
        {0, H - 10, THitArea::Left},
        {W - 11, 0, THitArea::TopRight},
        {W - 1, 10, THitArea::TopRight},
        {W - 12, 0, THitArea::Top},
        {W - 1, 11, THitArea::Right},
        {W - 11, H - 11, THitArea::BottomRight},
        {W - 1, H - 1, THitArea::BottomRight},
        {5, 300, THitArea::Left},
        {6, 300, THitArea::Default},
        {500, 5, THitArea::Top},
        {500, 6, THitArea::Default},
        {W - 7, 300, THitArea::Right},
        {W - 8, 300, THitArea::Default},
        {500, H - 7, THitArea::Bottom},
        {500, H - 8, THitArea::Default},
        {500, 350, THitArea::Default},
    };
    for (const HitCase &c : cases)
        EXPECT_EQ(FrameHitTest(c.x, c.y, W, H), c.area) << c.x << "," << c.y;
}

TEST(FrameHitTest, EdgesAndCursors) {
    EXPECT_EQ(edgesOf(THitArea::TopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(edgesOf(THitArea::BottomRight), Qt::BottomEdge | Qt::RightEdge);
    EXPECT_EQ(edgesOf(THitArea::Default), Qt::Edges());
    EXPECT_EQ(cursorOf(THitArea::Left), Qt::SizeHorCursor);
    EXPECT_EQ(cursorOf(THitArea::TopRight), Qt::SizeBDiagCursor);
    // Fails if the enumerator's number changes while its name stays.
    EXPECT_EQ(int(THitArea::BottomRight), 17);
}
} // namespace
