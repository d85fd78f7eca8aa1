#include "documents/RegisterModel.h"

#include "common/Error.h"
#include "documents/TableColumns.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "forms/FormRegistry.h"
#include "store/FbStatement.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString coalesced(const QString &column) {
    return QStringLiteral("COALESCE(%1, 0)").arg(column);
}

// "K_16 + K_18 - K_35" as SQL over the row's columns.
QString formulaSql(const QString &formula) {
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
} // namespace

TRegisterModel::TRegisterModel(const QSqlDatabase &db, int idDoc, bool sale, QObject *parent)
    : QAbstractTableModel(parent), db_(db), idDoc_(idDoc), sale_(sale) {
    const TFormDescription *form = nullptr;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT KODSYSTEMOWY, WARIANTFORMULARZA FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ?"));
    q.addBindValue(idDoc);
    if (q.exec() && q.next())
        form = TFormRegistry::byHeader(q.value(0).toString(), q.value(1).toString());
    v7_ = form && form->isV7();
    if (form)
        table_ = sale ? TXmlLoaderDOMToDB::saleTable(*form) : TXmlLoaderDOMToDB::purchaseTable(*form);
    else
        table_ = sale ? QStringLiteral("JPK_SPRZEDAZWIERSZE") : QStringLiteral("JPK_ZAKUPWIERSZE");
    lpColumn_ = sale ? QStringLiteral("LPSPRZEDAZY") : QStringLiteral("LPZAKUPU");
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
    columns_ << QStringLiteral("NETTO") << QStringLiteral("VAT") << QStringLiteral("BRUTTO");
    if (v7_)
        columns_ << QStringLiteral("KSEF") << QStringLiteral("ZNACZNIKI");
}

QString TRegisterModel::nameColumn() const {
    return columns_.at(2);
}

void TRegisterModel::load() {
    const TFormDescription *form = nullptr;
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT KODSYSTEMOWY, WARIANTFORMULARZA FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ?"));
        q.addBindValue(idDoc_);
        if (q.exec() && q.next())
            form = TFormRegistry::byHeader(q.value(0).toString(), q.value(1).toString());
    }
    QString net, tax;
    if (v7_) {
        // The tax bases are the fields that add up to P_37.
        net = sale_ ? sumSql({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumSql({40, 42});
        tax = formulaSql(sale_ ? form->sale.formula : form->purchase.formula);
    } else {
        net = sale_ ? sumSql({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}) : sumSql({43, 45});
        tax =
            sale_
                ? formulaSql(QStringLiteral("K_16 + K_18 + K_20 + K_24 + K_26 + K_28 + K_30 + K_33 + K_35 + "
                                            "K_36 + K_37 - K_38 - K_39"))
                : sumSql({44, 46, 47, 48, 49, 50});
    }
    QStringList select{
        lpColumn_, columns_.at(1), columns_.at(2), columns_.at(3), columns_.at(4), columns_.at(5), net, tax};
    if (v7_) {
        select << QStringLiteral(
            "COALESCE(NRKSEF, IIF(OFF = 1, 'OFF', IIF(BFK = 1, 'BFK', IIF(DI = 1, 'DI', ''))))");
        // The other marks of the row in one text: the document's type, GTU,
        // procedures, the correction of the base.
        QStringList marks;
        const TFormDescription::Part *part = form->part(sale_ ? form->sale.row : form->purchase.row);
        const TTableColumns cols = TTableColumns::read(db_, table_);
        for (const TFormDescription::Field &f : part->fields) {
            const QString c = f.name.toUpper();
            if (cols.indexOf(c) < 0 || c == QLatin1String("OFF") || c == QLatin1String("BFK") ||
                c == QLatin1String("DI"))
                continue;
            if (f.type == TFormDescription::Type::Flag)
                marks << QStringLiteral("IIF(%1 = 1, '%2 ', '')").arg(c, f.name);
            else if (c == QLatin1String("TYPDOKUMENTU") || c == QLatin1String("DOKUMENTZAKUPU"))
                marks << QStringLiteral("COALESCE(%1 || ' ', '')").arg(c);
        }
        select << (marks.isEmpty()
                       ? QStringLiteral("''")
                       : QStringLiteral("TRIM(") + marks.join(QStringLiteral(" || ")) + QLatin1Char(')'));
    }
    beginResetModel();
    rows_.clear();
    texts_.clear();
    try {
        TFbTransaction tr(db_);
        TFbStatement st(tr, QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ? ORDER BY %3")
                                .arg(select.join(QStringLiteral(", ")), table_, lpColumn_));
        st.setUnits(0, idDoc_);
        st.open();
        auto day = [&](int c) {
            int y = 0, m = 0, d = 0;
            if (st.isNull(c) || !st.date(c, &y, &m, &d))
                return qint32(0);
            return qint32(QDate(y, m, d).toJulianDay());
        };
        while (st.fetch()) {
            Row r;
            r.lp = st.units(0);
            if (!rows_.empty() && rows_.back().lp == r.lp)
                r.ordinal = quint16(rows_.back().ordinal + 1);
            const int textColumns[Texts] = {1, 2, 3, v7_ ? 8 : -1, v7_ ? 9 : -1};
            for (int t = 0; t < Texts; ++t) {
                r.text[t] = quint32(texts_.size());
                if (textColumns[t] >= 0 && !st.isNull(textColumns[t]))
                    texts_.append(st.text(textColumns[t]));
            }
            r.date1 = day(4);
            r.date2 = day(5);
            r.net = toGrosze(st.units(6), st.columnScale(6));
            r.tax = toGrosze(st.units(7), st.columnScale(7));
            rows_.push_back(r);
        }
    } catch (const TFbError &e) {
        rows_.clear();
        texts_.clear();
        endResetModel();
        throw TError(QStringLiteral("Nie można odczytać wierszy %1: %2").arg(table_, e.text()));
    }
    rows_.shrink_to_fit();
    texts_.shrink_to_fit();
    endResetModel();
}

QString TRegisterModel::textOf(int row, Text t) const {
    const Row &r = rows_[size_t(row)];
    const quint32 begin = r.text[t];
    const quint32 end = t + 1 < Texts                    ? r.text[t + 1]
                        : size_t(row) + 1 < rows_.size() ? rows_[size_t(row) + 1].text[0]
                                                         : quint32(texts_.size());
    return QString::fromUtf8(texts_.data() + begin, qsizetype(end - begin));
}

bool TRegisterModel::contains(int row, const QString &text) const {
    for (Text t : {Party, Name, Number})
        if (textOf(row, t).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

size_t TRegisterModel::bytes() const {
    return rows_.capacity() * sizeof(Row) + texts_.capacity();
}

QString TRegisterModel::amountText(const TMoney &amount) {
    QString t = QString::fromStdString(amount.format(2));
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    QString whole = t.section(QLatin1Char('.'), 0, 0);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           t.section(QLatin1Char('.'), 1);
}

QSqlRecord TRegisterModel::record(int row) const {
    if (row < 0 || size_t(row) >= rows_.size())
        return {};
    const TTableColumns cols = TTableColumns::read(db_, table_);
    QStringList select;
    for (const TTableColumns::Column &c : cols)
        select << c.selectExpression();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    const int n = rows_[size_t(row)].ordinal + 1;
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ? AND %3 = ? ORDER BY %3 ROWS %4 TO %4")
                  .arg(select.join(QStringLiteral(", ")), table_, lpColumn_)
                  .arg(n));
    q.addBindValue(idDoc_);
    q.addBindValue(rows_[size_t(row)].lp);
    if (!q.exec() || !q.next())
        return {};
    return q.record();
}

int TRegisterModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TRegisterModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TRegisterModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    const Row &r = rows_[size_t(row)];
    switch (index.column()) {
    case 0:
        return r.lp;
    case 1:
        return textOf(row, Party);
    case 2:
        return textOf(row, Name);
    case 3:
        return textOf(row, Number);
    case 4:
    case 5: {
        const qint32 d = index.column() == 4 ? r.date1 : r.date2;
        if (d == 0)
            return role == Qt::EditRole ? QVariant() : QVariant(QString());
        const QDate date = QDate::fromJulianDay(d);
        return role == Qt::EditRole ? QVariant(date) : QVariant(date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    case 6:
    case 7:
    case 8: {
        const qint64 v = index.column() == 6 ? r.net : index.column() == 7 ? r.tax : r.net + r.tax;
        return role == Qt::EditRole ? QVariant(v) : QVariant(amountText(TMoney::fromUnits(v, 2)));
    }
    case 9:
        return textOf(row, Ksef);
    case 10:
        return textOf(row, Marks);
    default:
        return {};
    }
}

QVariant TRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
