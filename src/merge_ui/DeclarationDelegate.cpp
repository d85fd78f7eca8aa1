/*
 * Edits a cell through an editable combo box: the list offers what the model's input files hold
 * for the row, the text starts as the cell's edit value, and the text left at the end goes to the
 * model's setData.
 */
#include "merge_ui/DeclarationDelegate.h"

#include "merge_ui/DeclarationModel.h"

#include <QComboBox>
#include <QLineEdit>

QWidget *TDeclarationDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("wartosc"));
    combo->setEditable(true);
    // Enter must not add the typed text to the list; setModelData reads the text itself, listed or
    // not.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (const auto *model = qobject_cast<const TDeclarationModel *>(index.model()))
        combo->addItems(model->fileValues(index.row()));
    return combo;
}

void TDeclarationDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *combo = static_cast<QComboBox *>(editor);
    // Replaces the first file value, which a filled list shows by itself, so an untouched editor
    // gives back the cell's own value.
    combo->setEditText(index.data(Qt::EditRole).toString());
    combo->lineEdit()->selectAll();
}

void TDeclarationDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const {
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}
