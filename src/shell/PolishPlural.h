#pragma once

#include <QString>

// Counted words in Polish: "1 plik", "3 pliki", "5 plików", "22 pliki",
// "112 plików"; and sizes, whose byte counts Qt's own catalogue words
// always as "bajty".
class TPolishPlural {
public:
    // The form for n: one (1), few (2–4, 22–24, … but not 12–14) or many.
    static QString form(qint64 n, const QString &one, const QString &few, const QString &many);
    // n and its form: "5 plików".
    static QString count(qint64 n, const QString &one, const QString &few, const QString &many);
    // A file size as the Polish locale writes it: "1017 bajtów" below
    // 1024 bytes, "12,5 kB" and "1,4 MB" above (one decimal, no grouping).
    static QString size(qint64 bytes);
};
