// taliron-icons FOLDER NAME SIZE...: writes the program's icon as
// FOLDER/SIZExSIZE/apps/NAME.png for each size, the hicolor theme's layout,
// for the package (cmake/TalironPackage.cmake).
#include "uikit/Pictures.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fputs("usage: taliron-icons FOLDER NAME SIZE...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "taliron-icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) ||
            !Pictures::appIcon(size).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "taliron-icons: cannot write %s\n", qPrintable(dir));
            return 3;
        }
    }
    return 0;
}
