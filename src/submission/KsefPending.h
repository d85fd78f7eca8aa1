#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The rows filed without a KSeF number: per company and period, the rows
// of the filed JPK_V7 documents of a form with KSeF numbers (3) marked DI or
// OFF that carry none, so the accountant sees what a later correction must
// carry. A row is settled once a newer stored document of the same company
// and period carries a KSeF number for the same document number in the
// same register.
class TKsefPending {
public:
    struct Row {
        int document = 0;
        QString nip, company;
        int year = 0, month = 0;
        bool sale = true;
        long long lp = 0;
        QString number; // DowodSprzedazy, DowodZakupu
        QString party;  // NrKontrahenta, NrDostawcy
        QString name;   // NazwaKontrahenta, NazwaDostawcy
        QString date;   // DataWystawienia, DataZakupu
        QString mark;   // DI, OFF
        int settledBy = 0;
        QString ksef; // the number the settling document carries
        bool settled() const { return settledBy > 0; }
    };

    // nip empty: every company; year 0: every period. test: filings on the
    // test gateway count too. Throws TError when the database cannot be read.
    static QList<Row> list(const QSqlDatabase &db, const QString &nip, int year, int month, bool test);
    // "czeka na numer KSeF", "rozliczony: dokument nr 14, KSeF ...".
    static QString stateText(const Row &row);
};
