/*
 * Writes the window's geometry and maximised flag to an INI file and reads them back, moving and
 * shrinking the saved rectangle to fit a present screen before it is applied.
 */
#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {
const QString kGroup = QStringLiteral("Okno/");
} // namespace

bool TWindowPlace::restore(QWidget *window, const QString &file) {
    if (!window || file.isEmpty())
        return false;
    const QSettings s(file, QSettings::IniFormat);
    bool okX = false, okY = false, okW = false, okH = false;
    QRect r(s.value(kGroup + QStringLiteral("Lewo")).toInt(&okX),
            s.value(kGroup + QStringLiteral("Gora")).toInt(&okY),
            s.value(kGroup + QStringLiteral("Szerokosc")).toInt(&okW),
            s.value(kGroup + QStringLiteral("Wysokosc")).toInt(&okH));
    // A missing or unreadable number refuses the whole record, before the window has been touched.
    if (!okX || !okY || !okW || !okH || r.width() <= 0 || r.height() <= 0)
        return false;
    // The screen it was on may be gone or smaller now.
    QScreen *screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Shrinking comes before moving, so the bounds below cannot cross. With room 0 to 1919 and
        // a width of 1000, the left edge may be at most 1919 - 1000 + 1 = 920.
        r.setWidth(qMin(r.width(), room.width()));
        r.setHeight(qMin(r.height(), room.height()));
        r.moveLeft(qBound(room.left(), r.left(), room.right() - r.width() + 1));
        r.moveTop(qBound(room.top(), r.top(), room.bottom() - r.height() + 1));
    }
    // Applied last, so the minimum size wins even over a smaller screen.
    r.setSize(r.size().expandedTo(window->minimumSize()));
    window->setGeometry(r);
    if (s.value(kGroup + QStringLiteral("Zmaksymalizowane")).toInt() == 1)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

bool TWindowPlace::save(const QWidget *window, const QString &file) {
    if (!window || file.isEmpty())
        return false;
    const bool maximised = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // While maximised, the geometry to return to is saved, not the screen-filling one.
    const QRect r =
        maximised && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    QSettings s(file, QSettings::IniFormat);
    s.setValue(kGroup + QStringLiteral("Lewo"), r.x());
    s.setValue(kGroup + QStringLiteral("Gora"), r.y());
    s.setValue(kGroup + QStringLiteral("Szerokosc"), r.width());
    s.setValue(kGroup + QStringLiteral("Wysokosc"), r.height());
    s.setValue(kGroup + QStringLiteral("Zmaksymalizowane"), maximised ? 1 : 0);
    // Written out now, so that status() reports the result of the write.
    s.sync();
    return s.status() == QSettings::NoError;
}
