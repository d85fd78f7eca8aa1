/*
 * Answers the grid's requests for text, tooltip, check state, alignment, font and colour according
 * to the kind of the column, and passes other roles to the source. The kinds come from the
 * source's header texts, which are the query's field names, and stay cached until its columns
 * change. A row's look depends on two more values, the mark and the UPO code, read from the
 * TQueryModel at cached positions. The code's field needs no shown column, but without it in the
 * query no row looks confirmed.
 */
#include "submission_ui/WysylkaColumns.h"

#include "store/QueryModel.h"
#include "uikit/Look.h"

#include <QColor>
#include <QDateTime>

namespace {
// The shares add up to 1.00, so widening one column means narrowing another to keep the sum.
// Titles hold non-ASCII letters and are read as UTF-8; field names are plain ASCII.
const TWysylkaColumns::TColumn kColumns[] = {
    {"D_ID", "LP", 0.04},
    {"D_CZY_ZAZNACZONO", "√", 0.03},
    {"F_NIP", "NIP", 0.10},
    {"D_NAZWA_PODMIOTU", "NAZWA FIRMY", 0.23}, // as the document was stored
    // Wide enough for the form and the period: "JPK_V7M (3) 02/2026 korekta".
    {"D_NAZWA", "NAZWA DOKUMENTU", 0.24},
    {"D_DATA_UTWORZENIA", "UTWORZONO", 0.12},
    {"D_DATA_WYSYLKI", "WYSŁANO", 0.12},
    {"D_STATUS_STR", "UPO", 0.06},
    // Apart from the production state: whether a test send passed.
    {"D_TEST_STR", "TEST", 0.06},
};
} // namespace

std::span<const TWysylkaColumns::TColumn> TWysylkaColumns::Columns() {
    return kColumns;
}

QVariant TWysylkaColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString name = sourceName(section);
        // A field missing from the table falls through to the base class and keeps the source's
        // own header.
        for (const TColumn &c : kColumns)
            if (name == QLatin1String(c.field))
                return name == QLatin1String("D_CZY_ZAZNACZONO") && !markTitle_ ? QStringLiteral(".")
                                                                                : QString::fromUtf8(c.title);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TWysylkaColumns::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const Kind kind = kindOf(index.column());
    const bool markColumn = kind == Kind::Mark;
    switch (role) {
    case Qt::DisplayRole:
        if (markColumn)
            return QString();
        if (kind == Kind::Date) {
            // A null or unreadable date gives an empty cell; 2026-02-03 14:05 gives "2026-02-03".
            const QDateTime when = QIdentityProxyModel::data(index, Qt::EditRole).toDateTime();
            // The time is in the detail panel's send information.
            return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        return QIdentityProxyModel::data(index, Qt::EditRole).toString().trimmed();
    // Goes back through the display branch, so the tooltip has the same trimmed text and short
    // date as the cell.
    case Qt::ToolTipRole:
        // A narrow column still tells its whole text.
        return markColumn ? QVariant() : data(index, Qt::DisplayRole);
    case Qt::CheckStateRole:
        if (markColumn)
            return QIdentityProxyModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (kind != Kind::Name)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        if (markColumn || !hasUpo(index.row()))
            return {};
        QFont f = font_;
        f.setItalic(true);
        return f;
    }
    case Qt::ForegroundRole:
        if (markColumn)
            return {};
        // The mark is tested first: a marked row with a UPO code is red, though the font branch
        // still makes it italic.
        if (marked(index.row()))
            return QColor(Qt::red);
        if (hasUpo(index.row()))
            return Look::DarkGreen;
        return {};
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

Qt::ItemFlags TWysylkaColumns::flags(const QModelIndex &index) const {
    return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
}

QString TWysylkaColumns::sourceName(int section) const {
    return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal).toString() : QString();
}

void TWysylkaColumns::setSourceModel(QAbstractItemModel *model) {
    // Drops the cache-clearing connections made below. Otherwise the former model would go on
    // emptying the cache that now describes the new one.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    kinds_.clear();
    QIdentityProxyModel::setSourceModel(model);
    if (!model)
        return;
    const auto forget = [this] { kinds_.clear(); };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::headerDataChanged, this, forget);
    connect(model, &QAbstractItemModel::columnsInserted, this, forget);
    connect(model, &QAbstractItemModel::columnsRemoved, this, forget);
    connect(model, &QAbstractItemModel::columnsMoved, this, forget);
}

// Columns D_ID, D_CZY_ZAZNACZONO, D_STATUS_UPO give the kinds Other, Mark, Other, with markColumn_
// 1 and upoColumn_ 2. A field that is absent leaves its position at -1, which value() turns into
// an empty result.
void TWysylkaColumns::learnColumns() const {
    const int count = sourceModel() ? sourceModel()->columnCount() : 0;
    kinds_ = QList<Kind>(count, Kind::Other);
    upoColumn_ = markColumn_ = -1;
    for (int c = 0; c < count; ++c) {
        const QString name = sourceName(c);
        if (name == QLatin1String("D_CZY_ZAZNACZONO")) {
            kinds_[c] = Kind::Mark;
            markColumn_ = c;
        } else if (name == QLatin1String("D_DATA_UTWORZENIA") || name == QLatin1String("D_DATA_WYSYLKI")) {
            kinds_[c] = Kind::Date;
        } else if (name == QLatin1String("D_NAZWA_PODMIOTU") || name == QLatin1String("D_NAZWA")) {
            kinds_[c] = Kind::Name;
        } else if (name == QLatin1String("D_STATUS_UPO")) {
            upoColumn_ = c;
        }
    }
}

TWysylkaColumns::Kind TWysylkaColumns::kindOf(int section) const {
    // The size check catches a cache that no longer fits the source's column count. Positions
    // outside the list count as Other.
    if (kinds_.isEmpty() || (sourceModel() && kinds_.size() != sourceModel()->columnCount()))
        learnColumns();
    return section >= 0 && section < kinds_.size() ? kinds_[section] : Kind::Other;
}

// Rows need no mapping, because an identity proxy keeps the source's numbering. A source of
// another type yields an invalid QVariant, which reads as no code and no mark.
QVariant TWysylkaColumns::value(int row, int column) const {
    auto *m = qobject_cast<TQueryModel *>(sourceModel());
    return m && column >= 0 ? m->value(row, column) : QVariant();
}

bool TWysylkaColumns::hasUpo(int row) const {
    // Called for its side effect: it fills upoColumn_ if the columns are not learnt yet. The same
    // holds in marked() for markColumn_.
    kindOf(0);
    return !value(row, upoColumn_).toString().trimmed().isEmpty();
}

bool TWysylkaColumns::marked(int row) const {
    kindOf(0);
    return value(row, markColumn_).toInt() == 1;
}
