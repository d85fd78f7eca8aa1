#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

class QWidget;
class TQueryModel;
class TVantelDBGrid;

// The send view's document list: the grid over the data module's shared
// documents view (through TWysylkaColumns), the columns it shows with their
// shares of the width, and the rows as the view reads them: the current
// document and the marked ones, in list order.
class TWysylkaList : public QObject {
    Q_OBJECT
public:
    // grid: the view's grid in its panel; documents: the shared documents
    // view (null: the grid stays empty).
    TWysylkaList(TVantelDBGrid *grid, QWidget *panel, TQueryModel *documents, QObject *parent);

    bool hasRows() const;
    // A field of a row of the list as it shows them (sorted and filtered).
    QVariant rowValue(int viewRow, const QString &field) const;
    QVariant currentValue(const QString &field) const;
    // The key of the current document; 0 when there is none.
    int currentDocument() const;
    // The highest key the list shows; 0 when it is empty.
    int lastDocument() const;
    // Makes the document's row current; when the list does not show it, the
    // current row (or the first) stays current and the result is false.
    bool select(int id);
    // View rows of the marked documents, and their keys, in list order.
    QList<int> markedRows() const;
    QList<int> markedDocuments() const;
    // A marked row already carries a reference number.
    bool anyMarkedSent() const;

    // The mark column's title "√", from the first show.
    void showMarkTitle();
    // The shown columns in order, the others hidden; then their widths.
    void setupColumns();
    void gridResize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVantelDBGrid *grid_;
    QWidget *panel_;
    const QObject *viewport_ = nullptr;
};
