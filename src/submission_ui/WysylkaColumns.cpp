#include "submission_ui/WysylkaColumns.h"

#include "store/QueryModel.h"
#include "uikit/Look.h"

#include <QColor>
#include <QDateTime>

namespace {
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
    const QString name = sourceName(index.column());
    const bool markColumn = name == QLatin1String("D_CZY_ZAZNACZONO");
    switch (role) {
    case Qt::DisplayRole:
        if (markColumn)
            return QString();
        if (name == QLatin1String("D_DATA_UTWORZENIA") || name == QLatin1String("D_DATA_WYSYLKI")) {
            const QDateTime when = QIdentityProxyModel::data(index, Qt::EditRole).toDateTime();
            // The time is in the detail panel's send information.
            return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        return QIdentityProxyModel::data(index, Qt::EditRole).toString().trimmed();
    case Qt::ToolTipRole:
        // A narrow column still tells its whole text.
        return markColumn ? QVariant() : data(index, Qt::DisplayRole);
    case Qt::CheckStateRole:
        if (markColumn)
            return QIdentityProxyModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (name != QLatin1String("D_NAZWA_PODMIOTU") && name != QLatin1String("D_NAZWA"))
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
        if (value(index.row(), QStringLiteral("D_CZY_ZAZNACZONO")).toInt() == 1)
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

QVariant TWysylkaColumns::value(int row, const QString &field) const {
    auto *m = qobject_cast<TQueryModel *>(sourceModel());
    return m ? m->value(row, field) : QVariant();
}

bool TWysylkaColumns::hasUpo(int row) const {
    return !value(row, QStringLiteral("D_STATUS_UPO")).toString().trimmed().isEmpty();
}
