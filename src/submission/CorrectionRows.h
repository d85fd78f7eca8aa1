#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The rows of a JPK_V7 file a correction works on: the document numbers of
// the rows of other files, the filed file without the rows those replace,
// the header and declaration the filed file states.
class TCorrectionRows {
public:
    // Register row element (SprzedazWiersz, ZakupWiersz) -> its document
    // number element (DowodSprzedazy, DowodZakupu).
    static const QMap<QString, QString> &numberElements();

    // Document numbers per register row element, over the files.
    static QMap<QString, QSet<QString>> numbers(const QStringList &files);
    // Writes source to target without the rows whose document number is in
    // numbers; returns how many were left out. Throws TError when a file
    // cannot be read or written.
    static int withoutRows(const QString &source, const QString &target,
                           const QMap<QString, QSet<QString>> &numbers);
    // The first value of each header, subject and declaration field of a
    // file (Naglowek to Deklaracja: NIP, Rok, P_39, Pouczenia ...).
    static QMap<QString, QString> head(const QString &file);
};
