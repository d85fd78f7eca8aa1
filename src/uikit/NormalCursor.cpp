/*
 * Stacks an arrow over an existing override cursor and removes it only if it was added, keeping
 * Qt's cursor stack balanced.
 */
#include "uikit/NormalCursor.h"

#include <QApplication>

TNormalCursor::TNormalCursor() : over_(QApplication::overrideCursor() != nullptr) {
    if (over_)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

TNormalCursor::~TNormalCursor() {
    if (over_)
        QApplication::restoreOverrideCursor();
}
