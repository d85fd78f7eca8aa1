/*
 * Shows windows and saves each as a PNG in a folder that setFolder creates; save() makes no folder
 * itself.
 */
#include "common/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

void TScreenshots::setFolder(const QString &folder, int rounds) {
    folder_ = folder;
    rounds_ = rounds;
    QDir().mkpath(folder_);
}

QString TScreenshots::file(const QString &name) const {
    return folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
}

void TScreenshots::save(QWidget *w, const QString &name) const {
    w->show();
    // Showing a window only queues much of its layout and painting, so the grab waits until these
    // passes have handled it.
    for (int i = 0; i < rounds_; ++i)
        QApplication::processEvents();
    const QString path = file(name);
    w->grab().save(path);
    said(path);
}

void TScreenshots::said(const QString &file) {
    QTextStream(stdout) << file << Qt::endl;
}
