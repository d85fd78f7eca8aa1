#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// "Korekta": from a stored JPK_V7 document that was filed, a new stored
// document linked to it (JPKDOKUMENTY.ID_KORYGOWANEGO), CelZlozenia 2, in
// the form of the corrected period. The parts to correct: the registers
// only (no Deklaracja), the declaration only (no Ewidencja) or both; a
// corrected part is sent whole. The rows are the filed document's, or the
// filed document's with the rows of other files merged in (a row of such a
// file takes the place of the filed row of the same document number), or
// the rows of a newly merged group. The declaration is rebuilt from those
// rows; the taxpayer's positions stay the filed document's (or come from
// the group's declaration), P_ORDZU gives the reason. The correction goes
// through the schema check and the store like any file. Throws TError (a
// refusal: the message says what to mend) and stores nothing then.
class TCorrection {
public:
    enum class Parts { Registers, Declaration, Both };
    enum class Rows {
        Same,     // the filed document's rows
        MergedIn, // the filed rows with the files' rows merged in
        Replaced  // the files' rows (a newly merged group) instead
    };
    struct Request {
        int original = 0;
        Parts parts = Parts::Both;
        QString reason; // P_ORDZU, when the declaration is corrected
        Rows rows = Rows::Same;
        QStringList files;
        QMap<QString, QString> typed; // declaration positions typed (P_39 -> 120)
        bool allowDuplicate = false;
    };
    struct Result {
        int id = 0;
        QStringList lines; // what was made, warnings
    };
    using Progress = std::function<void(const QString &what)>;

    static constexpr int kReasonLimit = 3500;

    TCorrection(QSqlDatabase db, const QString &sPathXSD, const QString &sPathXSL, const QString &sPathTMP);

    // Why the document cannot be corrected; empty when it can.
    static QString Refusal(const QSqlDatabase &db, int id);
    // The filing a correction refers to, for the user ("na bramce
    // produkcyjnej, numer referencyjny ..."); empty when none.
    static QString Filing(const QSqlDatabase &db, int id);

    Result make(const Request &request, const Progress &progress = {});

    static QString partsText(Parts parts);

private:
    QSqlDatabase db_;
    QString sPathXSD_, sPathXSL_, sPathTMP_;
};
