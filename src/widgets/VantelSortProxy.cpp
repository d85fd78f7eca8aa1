/*
 * Sorts a source model's rows by a list of column keys and hides the rows a callback rejects.
 * setSortKeys stores the keys and has the base class sort, which calls lessThan for pairs of rows;
 * lessThan asks CompareValues key by key until one differs. The base class is told to sort
 * ascending whatever the keys say, since each key applies its own direction inside lessThan.
 */
#include "widgets/VantelSortProxy.h"

#include <QDate>
#include <QDateTime>

TVantelSortProxy::TVantelSortProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    collator_.setLocale(QLocale(QLocale::Polish, QLocale::Poland));
}

void TVantelSortProxy::setSortKeys(const QList<Key> &keys) {
    // Stored first, because the sorting started below calls lessThan, which reads keys_.
    keys_ = keys;
    if (keys.isEmpty()) {
        sort(-1);
    } else if (sortColumn() == keys.first().column && sortOrder() == Qt::AscendingOrder) {
        invalidate(); // same first column: sort() would skip the new keys
    } else {
        sort(keys.first().column, Qt::AscendingOrder);
    }
}

void TVantelSortProxy::setRowFilter(RowFilter filter) {
    rowFilter_ = std::move(filter);
    RefreshFilter();
}

void TVantelSortProxy::RefreshFilter() {
    invalidateFilter();
}

bool TVantelSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (rowFilter_ && !rowFilter_(sourceRow, sourceParent))
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

namespace {

struct Decimal {
    bool negative = false;
    QStringView whole;    // no leading zeros
    QStringView fraction; // no trailing zeros
};

// Wants an optional sign, at least one digit and, after a point or comma, at least one more, so
// ".5" and "5." are refused. The views written to d point into the caller's text, which must
// outlive them. " -007,50" gives negative, whole "7", fraction "5".
bool parseDecimal(QStringView s, Decimal *d) {
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    if (s[0] == u'-' || s[0] == u'+') {
        d->negative = s[0] == u'-';
        ++i;
    }
    const qsizetype wholeStart = i;
    // isDigit() also takes digits of other scripts; the bound of 128 leaves only 0 to 9.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    const qsizetype wholeEnd = i;
    if (wholeEnd == wholeStart)
        return false;
    qsizetype fracStart = i, fracEnd = i;
    if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
        fracStart = ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        fracEnd = i;
        if (fracEnd == fracStart)
            return false;
    }
    if (i != s.size())
        return false;
    qsizetype w = wholeStart;
    while (w < wholeEnd - 1 && s[w] == u'0')
        ++w;
    d->whole = s.sliced(w, wholeEnd - w);
    qsizetype f = fracEnd;
    while (f > fracStart && s[f - 1] == u'0')
        --f;
    d->fraction = s.sliced(fracStart, f - fracStart);
    if (d->whole == u"0" && d->fraction.isEmpty())
        d->negative = false; // -0 is 0
    return true;
}

// Relies on the zeros parseDecimal stripped: a longer whole part is then the larger number. For
// 0.5 against 0.45 it compares "5" with "45", and the first digit decides.
int compareMagnitude(const Decimal &a, const Decimal &b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole))
        return c < 0 ? -1 : 1;
    if (const int c = a.fraction.compare(b.fraction)) // digit strings: a prefix is smaller
        return c < 0 ? -1 : 1;
    return 0;
}

} // namespace

bool TVantelSortProxy::CompareDecimalTexts(const QString &a, const QString &b, int *result) {
    Decimal da, db;
    if (!parseDecimal(a, &da) || !parseDecimal(b, &db))
        return false;
    // With two negatives the larger magnitude is the smaller number: -3 against -2 compares 3 with
    // 2, gets 1 and returns -1.
    if (da.negative != db.negative)
        *result = da.negative ? -1 : 1;
    else
        *result = da.negative ? -compareMagnitude(da, db) : compareMagnitude(da, db);
    return true;
}

// A QVariant holding "" is not null itself, so strings need their own test.
static bool isEmptyValue(const QVariant &v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

int TVantelSortProxy::CompareValues(const QVariant &a, const QVariant &b) const {
    const bool ea = isEmptyValue(a), eb = isEmptyValue(b);
    if (ea || eb)
        return ea == eb ? 0 : (ea ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const QString sa = a.toString(), sb = b.toString();
        int c = 0;
        if (CompareDecimalTexts(sa, sb, &c))
            return c;
        c = collator_.compare(sa, sb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Types that QVariant cannot order against each other come back unordered and fall through to
    // a comparison as text.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    const int c = collator_.compare(a.toString(), b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Gets source indexes of siblings, so left's parent serves both rows. A descending key reverses
// the whole result, which puts empty values last.
bool TVantelSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const QAbstractItemModel *src = sourceModel();
    const QModelIndex parent = left.parent();
    for (const Key &k : keys_) {
        const QVariant a = src->index(left.row(), k.column, parent).data(sortRole());
        const QVariant b = src->index(right.row(), k.column, parent).data(sortRole());
        const int c = CompareValues(a, b);
        if (c != 0)
            return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return left.row() < right.row();
}
