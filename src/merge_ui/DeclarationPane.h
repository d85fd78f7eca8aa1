#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;
class TDeclarationModel;
class TDeclarationRebuild;

// The declaration of a JPK_V7 merge before it is written: every position
// with its value and source (summed, computed, from file X, typed), the
// user's fields editable, a position that differs from an input file's own
// declaration marked, and whether a declaration is written at all.
class TDeclarationPane : public QWidget {
    Q_OBJECT
public:
    TDeclarationPane(TDeclarationRebuild &rebuild, bool writeByDefault, QWidget *parent = nullptr);

    bool writeDeclaration() const;
    TDeclarationModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    QCheckBox *writeBox() const { return write_; }
    QComboBox *fromBox() const { return from_; }
    // Warnings shown below the table (limits, the quarter's month).
    void setNotes(const QStringList &notes);

private:
    void showCounts();

    TDeclarationRebuild &rebuild_;
    TDeclarationModel *model_;
    QCheckBox *write_;
    QComboBox *from_;
    QTableView *table_;
    QLabel *counts_;
    QLabel *notes_;
};
