#pragma once

#include <QString>

class QWidget;

// Where the main window was and how large, and whether maximised, kept
// between runs in a small INI file of the settings folder. What comes back
// fits the screen it lands on, never below the window's minimum size.
class TWindowPlace {
public:
    // Places the window as saved; false (and the window untouched) when
    // nothing was saved.
    static bool restore(QWidget *window, const QString &file);
    // The normal geometry (also while maximised) and the maximised state.
    static bool save(const QWidget *window, const QString &file);
};
