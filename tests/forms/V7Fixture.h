#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Small JPK_V7 files written from a few values, for the tests of every
// form: the fields of a row are given by name and written in the order the
// form's description (and so its schema) has them.
namespace v7test {
using Fields = QMap<QString, QString>;

struct File {
    QString key = QStringLiteral("JPK_V7M(3)");
    QString nip = QStringLiteral("5261040828");
    int year = 0; // 0: a year every variant of the form takes
    int month = 2;
    bool natural = false;
    QString name = QStringLiteral("Firma Testowa Sp. z o.o.");
    QString first = QStringLiteral("Jan");
    QString last = QStringLiteral("Kowalski");
    QString birth = QStringLiteral("1980-05-05");
    QString email = QStringLiteral("biuro@example.pl");
    QString phone;
    QString office = QStringLiteral("1471");
    QString cel = QStringLiteral("1");
    bool declaration = false;
    Fields positions; // P_ -> value; Pouczenia 1 unless given
    QList<Fields> sales;
    QList<Fields> purchases;
    // Control totals as stated; empty: the right ones.
    QString saleCount, saleTotal, purchaseCount, purchaseTotal;
};

// A sale row: contractor, document number, dates, the KSeF mark of
// variant 3 (BFK unless fields say otherwise), and the given fields.
Fields sale(const File &f, const QString &document, const Fields &fields);
Fields purchase(const File &f, const QString &document, const Fields &fields);

// Writes the file; returns path.
QString write(const File &f, const QString &path);
// The year the form's schema takes for its period.
int yearOf(const QString &key);
} // namespace v7test
