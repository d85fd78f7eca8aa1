/*
 * Reads a query's rows into memory once and serves them to views as a table model. load() splits
 * the columns: those of the grid are kept as QVariants, column by column, and the rest of each row
 * is packed into one byte string. value() undoes that split, and record(), data() and the views'
 * reads go through it. The structure in record_ gives the packed texts their types back, so it
 * must be the one the rows were read with.
 */
#include "documents/MemTable.h"

#include "common/Error.h"
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>

namespace {
// Packed values: per column a length + 1 (0: null) as a varint, then the
// value's UTF-8 text.
void packVarint(QByteArray &out, quint32 v) {
    // Seven bits go out at a time, lowest first, the top bit saying that more follow: 300 becomes
    // AC 02.
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}
// Leaves p just past the number. It has no end to check against, so p must stand where load()
// wrote a length.
quint32 unpackVarint(const char *&p) {
    quint32 v = 0;
    int shift = 0;
    while (true) {
        const auto b = quint8(*p++);
        v |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}
QByteArray asText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}
// Reverses asText(); a text that does not convert to the column's type comes back as text instead
// of being lost.
QVariant fromText(const QMetaType &type, const char *p, int size) {
    const QString text = QString::fromUtf8(p, size);
    switch (type.id()) {
    case QMetaType::QDate:
        return QDate::fromString(text, Qt::ISODate);
    case QMetaType::QDateTime:
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    case QMetaType::QTime:
        return QTime::fromString(text, Qt::ISODateWithMs);
    case QMetaType::QString:
        return text;
    default: {
        QVariant v(text);
        if (v.convert(type))
            return v;
        return text;
    }
    }
}
} // namespace

TMemTable::TMemTable(const QStringList &gridColumns, QObject *parent)
    : QAbstractTableModel(parent), gridColumns_(gridColumns) {}

void TMemTable::load(QSqlQuery &query) {
    beginResetModel();
    record_ = query.record();
    const int columns = record_.count();
    slot_.assign(size_t(columns), 0);
    kept_.assign(size_t(columns), false);
    int kept = 0, packed = 0;
    for (int c = 0; c < columns; ++c) {
        kept_[size_t(c)] = gridColumns_.contains(record_.fieldName(c), Qt::CaseInsensitive);
        // Kept and packed columns are numbered apart: of three columns with only the second kept,
        // the places are 0, 0, 1.
        slot_[size_t(c)] = kept_[size_t(c)] ? kept++ : packed++;
    }
    values_.assign(size_t(kept), {});
    packed_.clear();
    QByteArray row;
    while (query.next()) {
        row.clear();
        for (int c = 0; c < columns; ++c) {
            const QVariant v = query.value(c);
            if (kept_[size_t(c)]) {
                values_[size_t(slot_[size_t(c)])].push_back(v);
            } else if (v.isNull()) {
                packVarint(row, 0);
            } else {
                const QByteArray text = asText(v);
                // The length goes in one higher, so an empty text (1) differs from a null (0).
                packVarint(row, quint32(text.size()) + 1);
                row.append(text);
            }
        }
        // Pushed even when it is empty, because rowCount() counts these strings.
        packed_.push_back(row);
    }
    // next() returns false both at the end and on a failure; only lastError() tells them apart.
    const QSqlError error = query.lastError();
    if (error.isValid()) {
        packed_.clear();
        values_.assign(size_t(kept), {});
    }
    // The reset ends before the throw, or the views would stay in the middle of it.
    endResetModel();
    if (error.isValid())
        throw TError(error.text());
}

QVariant TMemTable::value(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= record_.count())
        return {};
    if (kept_[size_t(column)])
        return values_[size_t(slot_[size_t(column)])][size_t(row)];
    const QByteArray &packed = packed_[size_t(row)];
    const char *p = packed.constData();
    // Packed values have no index, so those before the wanted one are stepped over by their
    // lengths.
    for (int slot = 0;; ++slot) {
        const quint32 length = unpackVarint(p);
        if (slot == slot_[size_t(column)]) {
            if (length == 0)
                return QVariant(record_.field(column).metaType());
            return fromText(record_.field(column).metaType(), p, int(length - 1));
        }
        if (length > 0)
            p += length - 1;
    }
}

QSqlRecord TMemTable::record(int row) const {
    QSqlRecord r = record_;
    for (int c = 0; c < r.count(); ++c)
        r.setValue(c, value(row, c));
    return r;
}

int TMemTable::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(packed_.size());
}

int TMemTable::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : record_.count();
}

QVariant TMemTable::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant TMemTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < record_.count())
        return record_.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
