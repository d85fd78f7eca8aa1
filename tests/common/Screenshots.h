#pragma once

#include <QString>

class QWidget;

// The pictures of the screenshot programs (scripts/screenshots.sh): one PNG
// a window in one folder, each file's path printed as it is written.
class TScreenshots {
public:
    // Makes the folder when it is missing. rounds: passes of the event loop
    // a window gets to lay itself out before it is grabbed.
    void setFolder(const QString &folder, int rounds = 5);
    const QString &folder() const { return folder_; }
    // folder/name.png
    QString file(const QString &name) const;

    // Shows the window, lets it settle, saves its picture as name.png.
    void save(QWidget *w, const QString &name) const;
    // Prints a file written (a picture or another output).
    static void said(const QString &file);

private:
    QString folder_ = QStringLiteral("screenshots");
    int rounds_ = 5;
};
