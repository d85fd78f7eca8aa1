#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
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

// The input's bytes, with one run made long: an input "!N rest" is rest
// with its first "@" replaced by N x 64 KiB of the byte after it (at most
// 16 MiB in all), so that small inputs reach what only a text of megabytes
// meets (the limit of a text, libxml2's own limits).
inline QByteArray expanded(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith('!'))
        return bytes;
    const qsizetype space = bytes.indexOf(' ');
    bool number = false;
    const int n = space > 1 ? bytes.mid(1, space - 1).toInt(&number) : 0;
    if (!number || n <= 0)
        return bytes;
    bytes.remove(0, space + 1);
    const qsizetype at = bytes.indexOf('@');
    if (at < 0 || at + 1 >= bytes.size())
        return bytes;
    const qsizetype run = std::min<qsizetype>(qsizetype(n) << 16, (qsizetype(16) << 20) - bytes.size());
    return bytes.replace(at, 2, QByteArray(std::max<qsizetype>(run, 1), bytes.at(at + 1)));
}

// Two files; an input holding one document is that document twice.
inline QStringList two(const uint8_t *data, size_t size) {
    const QByteArray all = expanded(data, size);
    qsizetype cut = all.indexOf("<?xml", 1);
    if (cut < 0)
        cut = all.size();
    const QByteArray second = cut < all.size() ? all.mid(cut) : all;
    return {writeFile(QStringLiteral("a.xml"), all.left(cut)), writeFile(QStringLiteral("b.xml"), second)};
}
} // namespace fuzz
