#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The merge view's pictures, drawn at run time in the program's colours.
namespace MergePictures {
// The tree's eight pictures, index 4 × level + state (state 0 not checked,
// 1 correct, 2 incorrect, 3 file missing; level 0 groups, 1 files).
QList<QIcon> treeImages();
// Background of the empty group panel: an invitation to add files.
QPixmap groupsBackground(int width, int height);
// Background of the preview area while no preview is shown.
QPixmap parserBackground(int width, int height);
} // namespace MergePictures
