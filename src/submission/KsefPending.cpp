/*
 * Lists the rows of sent documents that still lack a KSeF number and finds, for each, the later
 * document that supplies it. The first pass reads the sales and purchase registers with one query
 * shape, filled in from a table of column names. The second pass looks up newer documents and
 * fills in the settling fields, on which the state text depends. A final sort puts the two
 * registers together under each document.
 */
#include "submission/KsefPending.h"

#include "common/Error.h"
#include "forms/FormRegistry.h"

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <tuple>

namespace {
// Table and column names cannot be bound as query values, so they are set into the SQL text; they
// come only from the constants below.
struct Register {
    bool sale;
    const char *table, *lp, *number, *party, *name, *date;
};
// Sales must stay first and purchases second: the settling pass picks the entry by index from
// row.sale.
constexpr Register kRegisters[] = {
    {true, "JPK_V7_SPRZEDAZWIERSZE", "LPSPRZEDAZY", "DOWODSPRZEDAZY", "NRKONTRAHENTA", "NAZWAKONTRAHENTA",
     "DATAWYSTAWIENIA"},
    {false, "JPK_V7_ZAKUPWIERSZE", "LPZAKUPU", "DOWODZAKUPU", "NRDOSTAWCY", "NAZWADOSTAWCY", "DATAZAKUPU"},
};

// Values are bound by position, so their order must match the "?" marks in the SQL. A failure to
// prepare or to run ends in TError, so callers get a query that is ready for next().
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery q(db);
    // Rows are read once from first to last, so the driver need not keep them; this has to be set
    // before exec().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TError(
            QStringLiteral("Nie można odczytać wierszy bez numeru KSeF: %1").arg(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TError(
            QStringLiteral("Nie można odczytać wierszy bez numeru KSeF: %1").arg(q.lastError().text()));
    return q;
}
} // namespace

QList<TKsefPending::Row> TKsefPending::list(const QSqlDatabase &db, const QString &nip, int year, int month,
                                            bool test) {
    QStringList codes;
    QVariantList codeValues;
    for (const TFormDescription &f : TFormRegistry::forms())
        if (!f.ksefNumber.isEmpty()) {
            // One "?" per form code, joined later into the IN list; the codes themselves travel as
            // bound values.
            codes << QStringLiteral("?");
            codeValues << f.kodSystemowy;
        }
    QList<Row> rows;
    // With no such form the IN list would be empty, which is not valid SQL.
    if (codes.isEmpty())
        return rows;

    for (const Register &reg : kRegisters) {
        // EXISTS instead of a join keeps a document that was sent several times from listing its
        // rows several times. Without the test flag, only a sending with CZY_TESTOWA = 0 counts.
        QString where =
            QStringLiteral("TRIM(h.KODSYSTEMOWY) IN (%1) AND (r.DI = 1 OR r.OFF = 1) AND "
                           "(r.NRKSEF IS NULL OR TRIM(r.NRKSEF) = '') AND EXISTS (SELECT 1 FROM "
                           "JPK_WYSYLKI w WHERE w.ID_DOKUMENTU = d.ID AND (w.STAN IN ('PRZYJETA', "
                           "'WYSLANA') OR w.KOD IN (120, 200))%2)")
                .arg(codes.join(QStringLiteral(", ")),
                     test ? QString() : QStringLiteral(" AND w.CZY_TESTOWA = 0"));
        // A fresh copy for each register, so the company and period values of the first query do
        // not pile up in the second. The codes come first because their marks stand first in the
        // condition.
        QVariantList values = codeValues;
        if (!nip.isEmpty()) {
            where += QStringLiteral(" AND TRIM(h.NIP) = ?");
            values << nip;
        }
        // The month counts only together with a year; with year 0 it is ignored.
        if (year > 0) {
            where += QStringLiteral(" AND h.ROK = ? AND h.MIESIAC = ?");
            values << year << month;
        }
        // The LEFT JOIN keeps rows whose company has no entry in JPKFIRMY; their company name is
        // then empty.
        QSqlQuery q =
            run(db,
                QStringLiteral("SELECT d.ID, TRIM(h.NIP), f.NAZWA_SKR, h.ROK, h.MIESIAC, r.%1, r.%2, r.%3, "
                               "r.%4, r.%5, r.DI, r.OFF FROM JPKDOKUMENTY d JOIN JPK_NAGLOWKI h ON "
                               "h.ID_DOKUMENTU = d.ID LEFT JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA JOIN %6 r "
                               "ON r.ID_DOKUMENTU = d.ID WHERE ")
                        .arg(QLatin1String(reg.lp), QLatin1String(reg.number), QLatin1String(reg.party),
                             QLatin1String(reg.name), QLatin1String(reg.date), QLatin1String(reg.table)) +
                    where,
                values);
        while (q.next()) {
            Row row;
            row.document = q.value(0).toInt();
            row.nip = q.value(1).toString();
            row.company = q.value(2).toString().trimmed();
            row.year = q.value(3).toInt();
            row.month = q.value(4).toInt();
            row.sale = reg.sale;
            row.lp = q.value(5).toLongLong();
            row.number = q.value(6).toString().trimmed();
            row.party = q.value(7).toString().trimmed();
            row.name = q.value(8).toString().trimmed();
            row.date = q.value(9).toDate().toString(QStringLiteral("yyyy-MM-dd"));
            // The condition lets through only rows with DI or OFF set to 1, so not DI means OFF; a
            // row with both shows DI.
            row.mark = q.value(10).toInt() == 1 ? QStringLiteral("DI") : QStringLiteral("OFF");
            rows << row;
        }
    }

    // Settled: a newer document of the company and period carries the
    // number. One read of those documents' numbered rows per company,
    // period and register.
    QHash<QString, QHash<QString, QPair<int, QString>>> numbered; // group -> document number -> (doc, KSeF)
    // Example: row "FV/1" of document 10 has no number, and documents 14 and 17 of the same
    // company, month and register have one. The row is settled by 14, the oldest of the newer
    // ones. The settling document only has to be stored; its sendings are not looked at.
    for (Row &row : rows) {
        const Register &reg = kRegisters[row.sale ? 0 : 1];
        // The document belongs in the key because the query takes only documents with a higher ID,
        // so two documents of one period have different answers.
        const QString group = QStringLiteral("%1|%2|%3|%4|%5")
                                  .arg(row.nip)
                                  .arg(row.year)
                                  .arg(row.month)
                                  .arg(row.sale)
                                  .arg(row.document);
        // The entry is created even when the query finds nothing, so the other rows of the group
        // do not run it again.
        if (!numbered.contains(group)) {
            QHash<QString, QPair<int, QString>> &found = numbered[group];
            QSqlQuery q =
                run(db,
                    QStringLiteral("SELECT e.ID_DOKUMENTU, e.%1, e.NRKSEF FROM %2 e JOIN JPK_NAGLOWKI g ON "
                                   "g.ID_DOKUMENTU = e.ID_DOKUMENTU WHERE e.ID_DOKUMENTU > ? AND "
                                   "TRIM(g.NIP) = ? AND g.ROK = ? AND g.MIESIAC = ? AND e.NRKSEF IS NOT "
                                   "NULL AND TRIM(e.NRKSEF) <> '' ORDER BY e.ID_DOKUMENTU")
                        .arg(QLatin1String(reg.number), QLatin1String(reg.table)),
                    {row.document, row.nip, row.year, row.month});
            while (q.next()) {
                const QString number = q.value(1).toString().trimmed();
                // Rows come in ascending document order, so keeping the first entry keeps the
                // oldest document.
                if (!found.contains(number))
                    found.insert(number, {q.value(0).toInt(), q.value(2).toString().trimmed()});
            }
        }
        // A number that was not found gives the default pair, 0 and an empty text, and settled()
        // is then false.
        const auto hit = numbered.value(group).value(row.number);
        row.settledBy = hit.first;
        row.ksef = hit.second;
    }
    // The sale flags are swapped between the two sides to put sales before purchases: for a sale
    // against a purchase the tuples compare false with true, so the sale comes first.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return std::tie(a.nip, a.year, a.month, a.document, b.sale, a.lp) <
               std::tie(b.nip, b.year, b.month, b.document, a.sale, b.lp);
    });
    return rows;
}

QString TKsefPending::stateText(const Row &row) {
    if (!row.settled())
        return QStringLiteral("czeka na numer KSeF");
    return QStringLiteral("rozliczony: dokument nr %1, numer KSeF %2").arg(row.settledBy).arg(row.ksef);
}
