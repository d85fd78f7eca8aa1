#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Where a file the program writes may go: a regular file, replaced whole
// through a temporary file beside it (QSaveFile, which keeps the old one
// until the new one is complete and follows a symbolic link to its
// target), or nothing yet. Anything else is refused: the rename would put a
// regular file in place of a FIFO or a device such as /dev/full, and what
// was written through one would not be the file the user asked for.
class TTargetFile {
public:
    // Empty when path may be written; otherwise why not, in Polish.
    static QString refusal(const QString &path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
            return QString(); // nothing there yet (or unreadable: the write says why)
        const char *kind = S_ISDIR(st.st_mode)                          ? "folder"
                           : S_ISFIFO(st.st_mode)                       ? "kolejka (FIFO)"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "urządzenie"
                           : S_ISSOCK(st.st_mode)                       ? "gniazdo"
                                                                        : "plik specjalny";
        return QStringLiteral("Nie zapisano pliku \"%1\": pod tą nazwą jest %2, a nie zwykły plik; program "
                              "zapisuje tylko zwykłe pliki. Podaj inną nazwę.")
            .arg(path, QString::fromUtf8(kind));
    }
};
