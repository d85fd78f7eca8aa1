#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class TDeclarationRebuild;

// The positions of a rebuilt declaration as a table: position, caption,
// value, where the value comes from, and what the input files' own
// declarations say otherwise. The user's fields are editable: a value one
// of the files holds is taken "from that file", any other is typed; every
// edit recomputes the positions that follow from it.
class TDeclarationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Position, Caption, Value, Source, Differs, ColumnCount };
    // Set on rows whose value differs from an input's declaration, or that
    // the files disagree on (Qt::UserRole + 1 of any column: "differs",
    // "conflict" or empty).
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit TDeclarationModel(TDeclarationRebuild &rebuild, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The values the input files hold for the row's field (for the editor).
    QStringList fileValues(int row) const;
    // The row of a position; -1 when the form has none.
    int rowOf(const QString &name) const;
    // The user's fields from one input (-1: from the files that agree).
    void setFromInput(int input);
    // Recomputes after a change made outside the model.
    void refresh();

private:
    TDeclarationRebuild &rebuild_;
};
