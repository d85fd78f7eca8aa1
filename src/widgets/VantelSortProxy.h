#pragma once

#include <QCollator>
#include <QList>
#include <QSortFilterProxyModel>

#include <functional>

// Sorting by several columns in turn, ties kept in the model's order, and an
// optional row predicate. Texts that are plain decimal numbers ("12.50",
// "-3") compare by value, exactly; other texts by Polish collation.
class TVantelSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    struct Key {
        int column;
        Qt::SortOrder order;
    };
    using RowFilter = std::function<bool(int sourceRow, const QModelIndex &sourceParent)>;

    explicit TVantelSortProxy(QObject *parent = nullptr);

    // No keys: the source model's own order.
    void setSortKeys(const QList<Key> &keys);
    QList<Key> SortKeys() const { return keys_; }
    void setRowFilter(RowFilter filter);
    // Call after what the row filter depends on has changed.
    void RefreshFilter();
    void setSortLocale(const QLocale &locale) { collator_.setLocale(locale); }

    // <0, 0, >0. Empty values come first.
    int CompareValues(const QVariant &a, const QVariant &b) const;
    // Both texts must be plain decimals; false when either is not.
    static bool CompareDecimalTexts(const QString &a, const QString &b, int *result);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QList<Key> keys_;
    RowFilter rowFilter_;
    QCollator collator_;
};
