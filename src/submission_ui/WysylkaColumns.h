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

    void setSourceModel(QAbstractItemModel *model) override;

private:
    // What a column is to the look, worked out once per layout of the
    // source: the grid asks for every cell's text and font when it
    // measures, and names looked up per cell cost more than the list.
    enum class Kind : unsigned char { Other, Mark, Date, Name };
    void learnColumns() const;
    Kind kindOf(int section) const;
    QString sourceName(int section) const;
    QVariant value(int row, int column) const;
    bool hasUpo(int row) const;
    bool marked(int row) const;

    bool markTitle_ = false;
    QFont font_;
    mutable QList<Kind> kinds_; // empty: not learnt yet
    mutable int upoColumn_ = -1;
    mutable int markColumn_ = -1;
};
