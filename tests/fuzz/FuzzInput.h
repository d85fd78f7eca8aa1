#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// The readers under test read files: an input becomes one file (or two, cut
// where a second XML declaration begins) in a folder of the run's own.
namespace fuzz {
inline QString folder() {
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

inline QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = folder() + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

inline QString one(const uint8_t *data, size_t size) {
    return writeFile(QStringLiteral("input.xml"),
                     QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
}

// Two files; an input holding one document is that document twice.
inline QStringList two(const uint8_t *data, size_t size) {
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype cut = all.indexOf("<?xml", 1);
    if (cut < 0)
        cut = all.size();
    const QByteArray second = cut < all.size() ? all.mid(cut) : all;
    return {writeFile(QStringLiteral("a.xml"), all.left(cut)), writeFile(QStringLiteral("b.xml"), second)};
}
} // namespace fuzz
