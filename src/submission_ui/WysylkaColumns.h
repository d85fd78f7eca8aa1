#pragma once

#include <QFont>
#include <QIdentityProxyModel>

#include <span>

// The send view's document list over the data module's documents view:
// the titles, the mark as a check box, dates as text, and the look of a row
// (red when marked, italic dark green with a UPO code).
class TWysylkaColumns : public QIdentityProxyModel {
public:
    // A column the list shows: field, title, share of the list panel's width.
    struct TColumn {
        const char *field;
        const char *title;
        double share;
    };
    // The shown columns, in order.
    static std::span<const TColumn> Columns();

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The mark column's title: "." as designed, "√" from the first show.
    void setMarkTitle(bool shown) { markTitle_ = shown; }
    // The grid's font, made italic for rows with a UPO code.
    void setFont(const QFont &font) { font_ = font; }

private:
    QString sourceName(int section) const;
    QVariant value(int row, const QString &field) const;
    bool hasUpo(int row) const;

    bool markTitle_ = false;
    QFont font_;
};
