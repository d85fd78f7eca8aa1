/*
 * Shows one register of a document as a table model without holding its rows: keys_ has the
 * database key of each row shown, in display order, and values are read in pages of 64 when asked
 * for. load(), setFilter() and setOrder() end in reread(), which reads keys and totals anew. A new
 * order can also be prepared apart: newOrder() takes a snapshot, readOrder() fills it, and
 * applyOrder() puts it in place if no reread came between. A page's number counts places in keys_,
 * so keys and pages must be replaced together.
 */
#include "documents/RegisterModel.h"

#include "common/Error.h"
#include "documents/TableColumns.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "forms/FormRegistry.h"
#include "shell/BackgroundTask.h"
#include "store/FbStatement.h"
#include "store/ThreadConnection.h"

#include <QCollator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {
// Rows read at a time, and pages kept: enough for a screen and for the
// grid's look at the first rows' widths.
constexpr int kPageRows = 64;
// 40 pages are 2560 rows. This must stay above kPagesFirst, whose 33 pages (2112 rows) come in
// with a new order and should leave room for more.
constexpr size_t kPagesKept = 40;
// Read with a new order: the rows the grid measures (2000) and a screen.
constexpr size_t kPagesFirst = 33;

// Where each of the list's values is in a page's SELECT (after the key).
enum Col { cLp, cParty, cName, cNumber, cDate1, cDate2, cNet, cTax, cKsef, cMarks };

// In SQL one null term makes the whole sum null; as 0 it leaves the row's other amounts standing.
QString coalesced(const QString &column) {
    return QStringLiteral("COALESCE(%1, 0)").arg(column);
}

// "K_16 + K_18 - K_35" as SQL over the row's columns.
QString formulaSql(const QString &formula) {
    // Signs and names must be parted by spaces. The example gives COALESCE(K_16, 0) +
    // COALESCE(K_18, 0) - COALESCE(K_35, 0); a leading plus is dropped, a leading minus stays.
    QString sql;
    QString sign = QStringLiteral("+");
    for (const QString &t : formula.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t == QLatin1String("+") || t == QLatin1String("-")) {
            sign = t;
            continue;
        }
        sql += (sql.isEmpty() && sign == QLatin1String("+") ? QString()
                                                            : QLatin1Char(' ') + sign + QLatin1Char(' ')) +
               coalesced(t.toUpper());
    }
    return sql.isEmpty() ? QStringLiteral("0") : sql;
}

QString sumSql(std::initializer_list<int> numbers) {
    QStringList terms;
    for (int n : numbers)
        terms << coalesced(QStringLiteral("K_%1").arg(n));
    return terms.join(QStringLiteral(" + "));
}

// The columns of "K_16 + K_18 - K_35" with their signs.
QList<QPair<QString, int>> formulaTerms(const QString &formula) {
    // Splits the text by the same rules as formulaSql(), so that totals built from the terms agree
    // with the rows' amounts. The example gives K_16 with 1, K_18 with 1 and K_35 with -1.
    QList<QPair<QString, int>> terms;
    int sign = 1;
    for (const QString &t : formula.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t == QLatin1String("+") || t == QLatin1String("-"))
            sign = t == QLatin1String("+") ? 1 : -1;
        else
            terms << qMakePair(t.toUpper(), sign);
    }
    return terms;
}

QList<QPair<QString, int>> sumTerms(std::initializer_list<int> numbers) {
    QList<QPair<QString, int>> terms;
    for (int n : numbers)
        terms << qMakePair(QStringLiteral("K_%1").arg(n), 1);
    return terms;
}

// Brings an amount in units of its column's scale to two decimals: 12 at scale 0 becomes 1200, and
// 12345 at scale 3 becomes 1234, the digits past the grosz being cut, not rounded.
qint64 toGrosze(qint64 units, int scale) {
    while (scale > 2) {
        units /= 10;
        --scale;
    }
    while (scale < 2) {
        units *= 10;
        ++scale;
    }
    return units;
}

// The number is only a holder for the key's eight bytes: it can be compared for equality and
// turned back by bytesOf(), but its size means nothing. Missing bytes stay zero.
quint64 keyOf(std::string_view bytes) {
    quint64 k = 0;
    std::memcpy(&k, bytes.data(), std::min(bytes.size(), sizeof k));
    return k;
}

// The view points into the caller's variable, so that variable must outlive its use; a temporary
// would leave it dangling.
std::string_view bytesOf(const quint64 &key) {
    return {reinterpret_cast<const char *>(&key), sizeof key};
}

// 0 stands for no date, and data() shows such a day as empty.
qint32 julianDay(const TFbStatement &st, int c) {
    int y = 0, m = 0, d = 0;
    if (st.isNull(c) || !st.date(c, &y, &m, &d))
        return 0;
    return qint32(QDate(y, m, d).toJulianDay());
}

// Null when the document has no header row, the query fails or the registry knows no such form;
// the callers then fall back to the default tables.
const TFormDescription *formOf(const QSqlDatabase &db, int idDoc) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT KODSYSTEMOWY, WARIANTFORMULARZA FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ?"));
    q.addBindValue(idDoc);
    if (q.exec() && q.next())
        return TFormRegistry::byHeader(q.value(0).toString(), q.value(1).toString());
    return nullptr;
}
} // namespace

// Makes the same choice of table as the constructor, for callers without a model.
QString TRegisterModel::tableOf(const QSqlDatabase &db, int idDoc, bool sale) {
    if (const TFormDescription *form = formOf(db, idDoc))
        return sale ? TXmlLoaderDOMToDB::saleTable(*form) : TXmlLoaderDOMToDB::purchaseTable(*form);
    return sale ? QStringLiteral("JPK_SPRZEDAZWIERSZE") : QStringLiteral("JPK_ZAKUPWIERSZE");
}

TRegisterModel::TRegisterModel(const QSqlDatabase &db, int idDoc, bool sale, QObject *parent)
    : QAbstractTableModel(parent), db_(db), idDoc_(idDoc), sale_(sale) {
    const TFormDescription *form = formOf(db_, idDoc_);
    v7_ = form && form->isV7();
    if (form)
        table_ = sale ? TXmlLoaderDOMToDB::saleTable(*form) : TXmlLoaderDOMToDB::purchaseTable(*form);
    else
        table_ = sale ? QStringLiteral("JPK_SPRZEDAZWIERSZE") : QStringLiteral("JPK_ZAKUPWIERSZE");
    lpColumn_ = sale ? QStringLiteral("LPSPRZEDAZY") : QStringLiteral("LPZAKUPU");
    // The first six follow the order of Col, and data(), the filter and the sort address them by
    // position; a column moved here must move there too.
    columns_ = sale ? QStringList{lpColumn_,
                                  QStringLiteral("NRKONTRAHENTA"),
                                  QStringLiteral("NAZWAKONTRAHENTA"),
                                  QStringLiteral("DOWODSPRZEDAZY"),
                                  QStringLiteral("DATAWYSTAWIENIA"),
                                  QStringLiteral("DATASPRZEDAZY")}
                    : QStringList{lpColumn_,
                                  QStringLiteral("NRDOSTAWCY"),
                                  QStringLiteral("NAZWADOSTAWCY"),
                                  QStringLiteral("DOWODZAKUPU"),
                                  QStringLiteral("DATAZAKUPU"),
                                  QStringLiteral("DATAWPLYWU")};
    // Gross takes place 8 here but has no expression of its own in select_, being net plus tax.
    // KSEF and ZNACZNIKI are thus 9 and 10 here, yet 8 and 9 in select_.
    columns_ << QStringLiteral("NETTO") << QStringLiteral("VAT") << QStringLiteral("BRUTTO");
    if (v7_)
        columns_ << QStringLiteral("KSEF") << QStringLiteral("ZNACZNIKI");

    // Each amount is built twice, as SQL for the rows and as signed terms for the totals. Both
    // must name the same columns, or the totals would not match the rows.
    QString net, tax;
    if (v7_) {
        // The tax bases are the fields that add up to P_37.
        net = sale_ ? sumSql({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumSql({40, 42});
        tax = formulaSql(sale_ ? form->sale.formula : form->purchase.formula);
        netTerms_ =
            sale_ ? sumTerms({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumTerms({40, 42});
        taxTerms_ = formulaTerms(sale_ ? form->sale.formula : form->purchase.formula);
    } else {
        const QString saleTax = QStringLiteral(
            "K_16 + K_18 + K_20 + K_24 + K_26 + K_28 + K_30 + K_33 + K_35 + K_36 + K_37 - K_38 - K_39");
        net = sale_ ? sumSql({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumSql({43, 45});
        tax = sale_ ? formulaSql(saleTax) : sumSql({44, 46, 47, 48, 49, 50});
        netTerms_ =
            sale_ ? sumTerms({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumTerms({43, 45});
        taxTerms_ = sale_ ? formulaTerms(saleTax) : sumTerms({44, 46, 47, 48, 49, 50});
    }
    select_ = QStringList{
        lpColumn_, columns_.at(1), columns_.at(2), columns_.at(3), columns_.at(4), columns_.at(5), net, tax};
    if (v7_) {
        // The invoice's number wins; without one the first set flag of OFF, BFK and DI gives the
        // text. A null flag fails its comparison and falls through to the next.
        select_ << QStringLiteral(
            "COALESCE(NRKSEF, IIF(OFF = 1, 'OFF', IIF(BFK = 1, 'BFK', IIF(DI = 1, 'DI', ''))))");
        // The other marks of the row in one text: the document's type, GTU,
        // procedures, the correction of the base.
        QStringList marks;
        const TFormDescription::Part *part = form->part(sale_ ? form->sale.row : form->purchase.row);
        const TTableColumns cols = TTableColumns::read(db_, table_);
        for (const TFormDescription::Field &f : part->fields) {
            const QString c = f.name.toUpper();
            // A field the table lacks would make the whole SELECT fail, and OFF, BFK and DI
            // already show in the KSEF column.
            if (cols.indexOf(c) < 0 || c == QLatin1String("OFF") || c == QLatin1String("BFK") ||
                c == QLatin1String("DI"))
                continue;
            // Each mark brings its own trailing space and an unset one gives an empty text, so the
            // pieces join without doubled spaces and TRIM drops the last one.
            if (f.type == TFormDescription::Type::Flag)
                marks << QStringLiteral("IIF(%1 = 1, '%2 ', '')").arg(c, f.name);
            else if (c == QLatin1String("TYPDOKUMENTU") || c == QLatin1String("DOKUMENTZAKUPU"))
                marks << QStringLiteral("COALESCE(%1 || ' ', '')").arg(c);
        }
        select_ << (marks.isEmpty()
                        ? QStringLiteral("''")
                        : QStringLiteral("TRIM(") + marks.join(QStringLiteral(" || ")) + QLatin1Char(')'));
    }
}

TRegisterModel::~TRegisterModel() = default;

QString TRegisterModel::nameColumn() const {
    return columns_.at(2);
}

// The placeholders stand in the order bindWhere() fills them: the document, three times the text,
// the number. A condition added here needs its value there at the same place.
QString TRegisterModel::whereSql() const {
    QString w = QStringLiteral("ID_DOKUMENTU = ?");
    // CONTAINING: a part of the text in any letter case, with no wildcards.
    if (!filterText_.isEmpty())
        w += QStringLiteral(" AND (%1 CONTAINING ? OR %2 CONTAINING ? OR %3 CONTAINING ?)")
                 .arg(columns_.at(cParty), columns_.at(cName), columns_.at(cNumber));
    if (filterLp_)
        w += QStringLiteral(" AND %1 = ?").arg(lpColumn_);
    return w;
}

void TRegisterModel::bindWhere(TFbStatement &st, int first) const {
    // first is the index of the first free parameter and moves on with each value, so parts of the
    // filter that are absent leave no gap.
    st.setUnits(first++, idDoc_);
    if (!filterText_.isEmpty()) {
        const QByteArray text = filterText_.toUtf8();
        for (int i = 0; i < 3; ++i) {
            // A text longer than the column holds is in no row.
            if (text.size() > st.paramCapacity(first))
                st.setNull(first++);
            else
                st.setText(first++, std::string_view(text.constData(), size_t(text.size())));
        }
    }
    if (filterLp_)
        st.setUnits(first, *filterLp_);
}

void TRegisterModel::load() {
    reread();
}

// Replaces both parts of the filter at once: an empty text or no number lifts that part, and given
// together both must hold. The order stays.
void TRegisterModel::setFilter(const QString &text, std::optional<qint64> lp) {
    filterText_ = text;
    filterLp_ = lp;
    reread();
}

// Reads at once on the model's own connection and resets the views. Keys with an unknown column
// are dropped; with none left the rows stand in number order.
void TRegisterModel::setOrder(const QList<SortKey> &keys) {
    order_.clear();
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < columns_.size())
            order_ << k;
    reread();
}

// Notes which reading the order is meant for, so that applyOrder() can tell whether the rows were
// read again in the meantime, and the count for the progress report.
TRegisterModel::Ordered TRegisterModel::newOrder(const QList<SortKey> &keys) const {
    Ordered o;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < columns_.size())
            o.keys << k;
    o.reading = reading_;
    o.count = qint64(keys_.size());
    return o;
}

// Results go only into ordered, and the model's keys and pages stay as they are until
// applyOrder(). The filter is taken from the model, so it must not change while this runs.
void TRegisterModel::readOrder(const QSqlDatabase &db, Ordered &ordered, TBackgroundTask *task) const {
    try {
        ordered.rows = readKeys(db, ordered.keys, ordered.count, task);
        // The first rows in the new order come along: the grid looks at the
        // first two thousand for its columns' widths as soon as it shows.
        for (int n = 0; n < int(kPagesFirst); ++n) {
            // No page means the keys have run out: with 100 rows, pages 0 and 1 are read and page
            // 2, starting at 128, ends the loop.
            std::optional<Page> rows = readPage(db, ordered.rows, n);
            if (!rows)
                break;
            // Page 0 stays at the front of the list, where page() keeps the latest used, so the
            // farthest rows are dropped first.
            ordered.pages.emplace_back(n, std::move(*rows));
        }
    } catch (const TFbError &e) {
        throw TError(QStringLiteral("Nie można odczytać wierszy %1: %2").arg(table_, e.text()));
    }
}

// Returns false and changes nothing when a reread came between or the number of rows differs; the
// prepared order then belongs to rows no longer shown.
bool TRegisterModel::applyOrder(Ordered ordered) {
    // The same rows in another order: the count and the totals stay.
    if (ordered.reading != reading_ || ordered.rows.size() != keys_.size())
        return false;
    // The same rows, each with another row's values: the views keep their
    // rows (a reset would have them count half a million again).
    order_ = ordered.keys;
    // Keys and pages change together, before the signal: views ask for data as soon as they get
    // it, and an old page would show rows of the old order.
    keys_ = std::move(ordered.rows);
    pages_ = std::move(ordered.pages);
    if (!keys_.empty())
        emit dataChanged(index(0, 0), index(int(keys_.size()) - 1, int(columns_.size()) - 1));
    return true;
}

// In a sale register "DATASPRZEDAZY:D;NAZWAKONTRAHENTA" gives column 5 descending, then column 2
// ascending. Names the list does not have are skipped, and any D after the colon, in either case,
// means descending.
QList<TRegisterModel::SortKey> TRegisterModel::orderOf(const QString &indexText) const {
    QList<SortKey> keys;
    for (const QString &part : indexText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = int(columns_.indexOf(part.section(QLatin1Char(':'), 0, 0).trimmed().toUpper()));
        if (c >= 0)
            keys << SortKey{
                c, part.section(QLatin1Char(':'), 1).contains(QLatin1Char('D'), Qt::CaseInsensitive)};
    }
    return keys;
}

void TRegisterModel::reread() {
    beginResetModel();
    // From here on an order prepared by an earlier newOrder() is refused.
    ++reading_;
    keys_.clear();
    pages_.clear();
    totals_ = Totals();
    // The totals are summed by the engine on a connection of their own while
    // this one reads the keys: a large register takes about as long for
    // each.
    Totals sums;
    QString sumError;
    {
        TBackgroundTask task;
        // Only the connection's name goes to the worker, which opens its own: a QSqlDatabase is to
        // be used in the thread it belongs to.
        const QString source = db_.connectionName();
        task.start([&] {
            try {
                TThreadConnection c(source);
                sums = readTotals(c.opened());
            } catch (const TError &e) {
                sumError = QString::fromUtf8(e.what());
            }
        });
        try {
            keys_ = readKeys(db_, order_, 0, nullptr);
        } catch (const TFbError &e) {
            sumError = e.text();
        }
        // sums belongs to the worker until this returns; reading it sooner would race with the
        // task.
        task.waitForFinished();
    }
    if (!sumError.isEmpty()) {
        // The views get an empty, finished reset before the exception leaves.
        keys_.clear();
        endResetModel();
        throw TError(QStringLiteral("Nie można odczytać wierszy %1: %2").arg(table_, sumError));
    }
    totals_.net = sums.net;
    totals_.tax = sums.tax;
    totals_.rows = qint64(keys_.size());
    // Set only without a filter, so while one is on, allRows_ still holds the size of the whole
    // register as last read.
    if (filterText_.isEmpty() && !filterLp_)
        allRows_ = totals_.rows;
    endResetModel();
}

// The net and tax of the rows shown: a sum of each column they are made
// of, added here exactly. Should a column's sum not fit the engine's
// numbers, each amount is summed in two parts.
TRegisterModel::Totals TRegisterModel::readTotals(const QSqlDatabase &db) const {
    // A column used by both net and tax is summed once and then counted into each with its own
    // sign.
    QStringList columns;
    for (const auto &terms : {netTerms_, taxTerms_})
        for (const auto &[column, sign] : terms)
            if (!columns.contains(column))
                columns << column;
    // Split, 123456789.12 is summed as 12 and 3456789.12, so both sums stay far smaller. Put
    // together in grosze: 1200 * 10000000 + 345678912 = 12345678912.
    auto run = [&](bool split) {
        QStringList select;
        for (const QString &c : std::as_const(columns))
            select << (split ? QStringLiteral("SUM(TRUNC(%1 / 10000000)), SUM(%1 - TRUNC(%1 / 10000000) * "
                                              "10000000)")
                                   .arg(c)
                             : QStringLiteral("SUM(%1)").arg(c));
        TFbTransaction tr(db);
        TFbStatement st(tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(select.join(QStringLiteral(", ")), table_, whereSql()));
        bindWhere(st, 0);
        st.open();
        // 128 bits, because the split sums put together again may exceed 64.
        std::vector<__int128> sum(size_t(columns.size()), 0);
        if (st.fetch())
            for (qsizetype i = 0; i < columns.size(); ++i) {
                // A split column takes two places in the result, so column 3 is read from places 6
                // and 7.
                const int c = int(split ? 2 * i : i);
                __int128 v = toGrosze(st.units(c), st.columnScale(c));
                if (split) // tens of millions of złoty, then the rest
                    v = v * 10000000 + toGrosze(st.units(c + 1), st.columnScale(c + 1));
                sum[size_t(i)] = v;
            }
        Totals t;
        for (const auto &[column, sign] : netTerms_)
            t.net += sign * sum[size_t(columns.indexOf(column))];
        for (const auto &[column, sign] : taxTerms_)
            t.tax += sign * sum[size_t(columns.indexOf(column))];
        return t;
    };
    try {
        // Any engine error of the plain sums leads to the split ones, not just an overflow; if the
        // cause is another, the second run fails too and its error is reported.
        try {
            return run(false);
        } catch (const TFbError &) {
            return run(true);
        }
    } catch (const TFbError &e) {
        // The task in reread() catches TError, so the engine's error must leave here as one.
        throw TError(e.text());
    }
}

// The keys of the rows shown in number order (the index gives it, equal
// numbers as stored), read in one piece; for another order the sorted
// columns come along and the keys are sorted here.
std::vector<quint64> TRegisterModel::readKeys(const QSqlDatabase &db, const QList<SortKey> &order,
                                              qint64 count, TBackgroundTask *task) const {
    std::vector<quint64> keys;
    TFbTransaction tr(db);
    if (order.isEmpty()) {
        // LIST with an empty separator joins the eight-byte keys into a single blob, so one fetch
        // brings them all: 1000 rows make 8000 bytes. The inner ORDER BY sets the order of the
        // keys in it.
        TFbStatement st(tr, QStringLiteral("SELECT LIST(K, '') FROM (SELECT RDB$DB_KEY AS K FROM %1 WHERE %2 "
                                           "ORDER BY %3)")
                                .arg(table_, whereSql(), lpColumn_));
        bindWhere(st, 0);
        st.open();
        if (st.fetch()) {
            const std::string all = st.blob(0);
            keys.resize(all.size() / sizeof(quint64));
            std::memcpy(keys.data(), all.data(), keys.size() * sizeof(quint64));
        }
        return keys;
    }
    // The key comes first, so the sort values start at place 1.
    QStringList select{QStringLiteral("RDB$DB_KEY")};
    for (const SortKey &k : order) {
        // Columns 0 to 7 have the same place in select_; gross is made of two expressions, and the
        // columns after it sit one place lower.
        if (k.column == 8) // gross: both amounts
            select << select_.at(cNet) + QStringLiteral(" + ") + select_.at(cTax);
        else
            select << select_.at(k.column < 8 ? k.column : k.column - 1);
    }
    // Reading in number order matters for the stable sort below: rows equal in each sorted column
    // keep it.
    TFbStatement st(tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                            .arg(select.join(QStringLiteral(", ")), table_, whereSql(), lpColumn_));
    bindWhere(st, 0);
    st.open();

    // The sort values: numbers (dates as days, amounts in grosze, none
    // first) or texts in one buffer, compared by Polish collation (digits by
    // their value) without a key per row, which would cost more memory than
    // the register.
    struct Values {
        // The texts stand end to end and ends holds where each one stops: "Abc", "" and "Xy" give
        // ends 3, 3, 5, so text 1 is empty and text 2 runs from 3 to 5.
        bool text = false;
        std::vector<qint64> numbers;
        QString texts;
        std::vector<quint32> ends;
        QStringView at(quint32 i) const {
            const quint32 begin = i ? ends[i - 1] : 0;
            return QStringView(texts).sliced(begin, ends[i] - begin);
        }
    };
    std::vector<Values> values(size_t(order.size()));
    QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
    // Puts "FV 9" before "FV 10", which plain text order would turn round.
    collator.setNumericMode(true);
    for (size_t i = 0; i < values.size(); ++i) {
        const int c = order.at(qsizetype(i)).column;
        // Party, name, number, KSEF and marks are texts; what is left are dates, amounts and the
        // row's number, compared as integers.
        values[i].text = (c >= cParty && c <= cNumber) || c == 9 || c == 10;
    }
    const QString reading = QStringLiteral("Sortowanie wierszy: odczyt");
    while (st.fetch()) {
        keys.push_back(keyOf(st.text(0)));
        if (task && keys.size() % 8192 == 0)
            task->report(reading, qint64(keys.size()), count);
        for (size_t i = 0; i < values.size(); ++i) {
            const int c = 1 + int(i);
            const int column = order.at(qsizetype(i)).column;
            Values &v = values[i];
            if (v.text) {
                const std::string_view t = st.text(c);
                v.texts += QString::fromUtf8(t.data(), qsizetype(t.size()));
                v.ends.push_back(quint32(v.texts.size()));
            } else if (column == cDate1 || column == cDate2) {
                // The smallest number puts rows without a date first, or last when descending.
                v.numbers.push_back(st.isNull(c) ? std::numeric_limits<qint64>::min() : julianDay(st, c));
            } else {
                v.numbers.push_back(column == cLp ? st.units(c) : toGrosze(st.units(c), st.columnScale(c)));
            }
        }
    }
    keys.shrink_to_fit();
    if (task)
        task->report(QStringLiteral("Sortowanie wierszy"), 0, 0);
    // The sort moves row indexes, not values. Values 3, 1, 2 give the places 1, 2, 0: the row read
    // second comes first.
    std::vector<quint32> place(keys.size());
    std::iota(place.begin(), place.end(), 0u);
    quint32 compared = 0;
    // The order must be a consistent strict one for std::stable_sort; equal rows therefore return
    // false below whatever the direction.
    std::stable_sort(place.begin(), place.end(), [&](quint32 a, quint32 b) {
        // A cancel stops the sort too (its buffers go with the exception).
        if (task && ++compared % 65536 == 0)
            task->checkCancelled();
        // A later column is looked at only when the earlier ones are equal.
        for (size_t i = 0; i < values.size(); ++i) {
            const Values &v = values[i];
            int c = 0;
            if (v.text) {
                const QStringView x = v.at(a), y = v.at(b);
                // The cheap tests come first: equal texts need no collator, and an empty text goes
                // before any other.
                c = x == y ? 0 : x.isEmpty() ? -1 : y.isEmpty() ? 1 : collator.compare(x, y);
            } else {
                c = v.numbers[a] < v.numbers[b] ? -1 : v.numbers[a] > v.numbers[b] ? 1 : 0;
            }
            if (c != 0)
                return order.at(qsizetype(i)).descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<quint64> sorted(keys.size());
    for (size_t i = 0; i < place.size(); ++i)
        sorted[i] = keys[place[i]];
    return sorted;
}

// Pages are kept by last use, the newest in front. The pointer returned is good only until its
// page is dropped or the pages are replaced, so take what is needed before asking for other rows.
const TRegisterModel::Page *TRegisterModel::page(int number) const {
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (it->first == number) {
            // splice relinks the page without copying its rows.
            pages_.splice(pages_.begin(), pages_, it);
            return &pages_.front().second;
        }
    std::optional<Page> rows;
    try {
        rows = readPage(db_, keys_, number);
    } catch (const TFbError &) {
        // A row that cannot be read shows empty; the next look tries again.
        return nullptr;
    }
    if (!rows)
        return nullptr;
    pages_.emplace_front(number, std::move(*rows));
    if (pages_.size() > kPagesKept)
        pages_.pop_back();
    return &pages_.front().second;
}

// The rows of one page of keys, read on db; nothing past the last key.
// Throws TFbError.
std::optional<TRegisterModel::Page>
TRegisterModel::readPage(const QSqlDatabase &db, const std::vector<quint64> &keys, int number) const {
    // With 100 keys, page 1 starts at 64 and has 36 rows; page 2 would start at 128, so there is
    // none.
    const size_t first = size_t(number) * kPageRows;
    if (first >= keys.size())
        return std::nullopt;
    const size_t count = std::min(keys.size() - first, size_t(kPageRows));
    Page rows(count);
    TFbTransaction tr(db);
    QStringList marks;
    // There are always 64 marks, so the statement's text does not depend on how many rows the page
    // has.
    for (int i = 0; i < kPageRows; ++i)
        marks << QStringLiteral("?");
    TFbStatement st(tr, QStringLiteral("SELECT RDB$DB_KEY, %1 FROM %2 WHERE RDB$DB_KEY IN (%3)")
                            .arg(select_.join(QStringLiteral(", ")), table_, marks.join(QLatin1Char(','))));
    // IN returns rows in no promised order; this map takes each key back to its place in the page.
    std::unordered_map<quint64, size_t> slot;
    for (size_t i = 0; i < size_t(kPageRows); ++i) {
        // The last page repeats its last key in the places it does not fill.
        const quint64 &key = keys[first + std::min(i, count - 1)];
        st.setText(int(i), bytesOf(key));
        // The repeated last key must not enter the map as a row of its own.
        if (i < count)
            slot.emplace(key, i);
    }
    st.open();
    auto text = [&st](int c) {
        const std::string_view t = st.text(c);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    };
    while (st.fetch()) {
        // A key whose row is gone from the table brings nothing, and its place keeps the Row's
        // initial values.
        const auto it = slot.find(keyOf(st.text(0)));
        if (it == slot.end())
            continue;
        // Places are one higher than in Col, since the key itself is at 0.
        Row &r = rows[it->second];
        r.lp = st.units(1 + cLp);
        r.text[Party] = text(1 + cParty);
        r.text[Name] = text(1 + cName);
        r.text[Number] = text(1 + cNumber);
        r.date1 = julianDay(st, 1 + cDate1);
        r.date2 = julianDay(st, 1 + cDate2);
        r.net = toGrosze(st.units(1 + cNet), st.columnScale(1 + cNet));
        r.tax = toGrosze(st.units(1 + cTax), st.columnScale(1 + cTax));
        // select_ has these two expressions only for such forms; reading them otherwise would go
        // past the result.
        if (v7_) {
            r.text[Ksef] = text(1 + cKsef);
            r.text[Marks] = text(1 + cMarks);
        }
    }
    return rows;
}

// Row 130 is row 2 of page 2. Null means either a row out of range or a page that could not be
// read; the pointer lives no longer than its page.
const TRegisterModel::Row *TRegisterModel::rowAt(int row) const {
    if (row < 0 || size_t(row) >= keys_.size())
        return nullptr;
    const Page *p = page(row / kPageRows);
    return p ? &(*p)[size_t(row % kPageRows)] : nullptr;
}

// A linear search over the keys, so it is not meant for a call per row. -1 when the filter leaves
// the row out.
int TRegisterModel::rowOfKey(quint64 key) const {
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : int(it - keys_.begin());
}

// 0 also stands for a row that cannot be read, as in net() and tax().
qint64 TRegisterModel::lp(int row) const {
    const Row *r = rowAt(row);
    return r ? r->lp : 0;
}

qint64 TRegisterModel::net(int row) const {
    const Row *r = rowAt(row);
    return r ? r->net : 0;
}

qint64 TRegisterModel::tax(int row) const {
    const Row *r = rowAt(row);
    return r ? r->tax : 0;
}

// An estimate: keys, loaded rows and their texts, without the list's own nodes.
size_t TRegisterModel::bytes() const {
    size_t n = keys_.capacity() * sizeof(quint64);
    for (const auto &[number, rows] : pages_)
        for (const Row &r : rows) {
            n += sizeof(Row);
            for (const QString &t : r.text)
                n += size_t(t.capacity()) * sizeof(QChar);
        }
    return n;
}

// -1234567.80 becomes "-1 234 567,80". The sign is taken off first, or -123 would be grouped as "-
// 123".
QString TRegisterModel::amountText(const TMoney &amount) {
    QString t = QString::fromStdString(amount.format(2));
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    QString whole = t.section(QLatin1Char('.'), 0, 0);
    // Goes from the right, so places still to come are not shifted: for seven digits it inserts at
    // 4, then at 1.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           t.section(QLatin1Char('.'), 1);
}

// Reads the whole row from the table each time, past the pages, with the columns the list does not
// show. An empty record means a row out of range, gone or unreadable.
QSqlRecord TRegisterModel::record(int row) const {
    if (row < 0 || size_t(row) >= keys_.size())
        return {};
    // Built once per model, since the table does not change; only the key is added for each row.
    if (recordSql_.isEmpty()) {
        const TTableColumns cols = TTableColumns::read(db_, table_);
        QStringList select;
        for (const TTableColumns::Column &c : cols)
            select << c.selectExpression();
        recordSql_ = QStringLiteral("SELECT %1 FROM %2 WHERE RDB$DB_KEY = ")
                         .arg(select.join(QStringLiteral(", ")), table_);
    }
    // The key is the engine's own, written as a binary literal (Qt's driver
    // cannot bind octets).
    const quint64 key = keys_[size_t(row)];
    // Written in the order of the bytes in memory, as the engine gave them, not as the digits of
    // the number.
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(&key), sizeof key).toHex();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(recordSql_ + QStringLiteral("x'") + QString::fromLatin1(hex) + QLatin1Char('\'')) ||
        !q.next())
        return {};
    return q.record();
}

int TRegisterModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(keys_.size());
}

int TRegisterModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// The display role gives text, the edit role the typed value: 12345 grosze is "123,45" in one and
// the integer 12345 in the other.
QVariant TRegisterModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row *r = rowAt(index.row());
    if (!r)
        return {};
    switch (index.column()) {
    case 0:
        return r->lp;
    case 1:
        return r->text[Party];
    case 2:
        return r->text[Name];
    case 3:
        return r->text[Number];
    case 4:
    case 5: {
        const qint32 d = index.column() == 4 ? r->date1 : r->date2;
        if (d == 0)
            return role == Qt::EditRole ? QVariant() : QVariant(QString());
        const QDate date = QDate::fromJulianDay(d);
        return role == Qt::EditRole ? QVariant(date) : QVariant(date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    case 6:
    case 7:
    case 8: {
        // Gross is not read but added here, from the same two amounts the sort adds in SQL.
        const qint64 v = index.column() == 6 ? r->net : index.column() == 7 ? r->tax : r->net + r->tax;
        return role == Qt::EditRole ? QVariant(v) : QVariant(amountText(TMoney::fromUnits(v, 2)));
    }
    case 9:
        return r->text[Ksef];
    case 10:
        return r->text[Marks];
    default:
        return {};
    }
}

// Gives the column names that orderOf() understands, not titles for the user.
QVariant TRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
