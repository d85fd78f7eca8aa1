#pragma once

#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <cstring>

// The system's words for a failed file operation in Polish. Qt passes the
// C library's text on (strerror: "No such file or directory" unless the
// user's locale has it translated), so the text is matched against the
// library's own for the errors a user can mend; others stay as they are.
class TSystemErrorText {
public:
    static QString polish(const QString &systemText) {
        struct Known {
            int code;
            const char *text;
        };
        static const Known kKnown[] = {
            {ENOENT, "nie ma takiego pliku ani folderu"},
            {ENOTDIR, "część ścieżki nie jest folderem"},
            {EISDIR, "pod tą nazwą jest folder"},
            {EACCES, "brak uprawnień"},
            {EPERM, "operacja niedozwolona"},
            {EROFS, "dysk jest tylko do odczytu"},
            {ENOSPC, "brak miejsca na dysku"},
            {EDQUOT, "przekroczony przydział miejsca na dysku"},
            {EFBIG, "plik jest za duży"},
            {ENAMETOOLONG, "za długa nazwa pliku"},
            {EEXIST, "plik już istnieje"},
            {EBUSY, "plik jest zajęty"},
            {ETXTBSY, "plik jest zajęty"},
            {EIO, "błąd odczytu lub zapisu dysku"},
            {EMFILE, "za dużo otwartych plików"},
            {ENFILE, "za dużo otwartych plików"},
            {ELOOP, "za dużo dowiązań symbolicznych w ścieżce"},
        };
        const QString text = systemText.trimmed();
        for (const Known &k : kKnown)
            if (text.compare(QString::fromLocal8Bit(std::strerror(k.code)), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(k.text);
        return systemText;
    }
    static QString of(const QFileDevice &file) { return polish(file.errorString()); }
    static QString ofErrno(int code) { return polish(QString::fromLocal8Bit(std::strerror(code))); }
};
