#include "widgets/ComboCompletion.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>

namespace {
const char *const kPart = "taliron_part";
} // namespace

TComboCompletion *TComboCompletion::attach(QComboBox *combo, Parts parts) {
    return combo ? new TComboCompletion(combo, parts) : nullptr;
}

QString TComboCompletion::partOf(const QComboBox *combo) {
    return combo && combo->currentIndex() < 0 ? combo->property(kPart).toString() : QString();
}

TComboCompletion::TComboCompletion(QComboBox *combo, Parts parts)
    : QObject(combo), combo_(combo), parts_(parts) {
    const QString placeholder = combo->placeholderText();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setPlaceholderText(placeholder);
    auto *completer = new QCompleter(combo->model(), combo);
    completer->setCompletionColumn(combo->modelColumn());
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(combo->maxVisibleItems());
    combo->setCompleter(completer);
    // The row of the offered entry in the box's own list: equal texts (two
    // companies of one short name) stay apart.
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this, completer](const QModelIndex &index) {
                const auto *proxy = qobject_cast<const QAbstractProxyModel *>(completer->completionModel());
                choose(proxy ? proxy->mapToSource(index).row() : -1);
            });
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &TComboCompletion::settle);
    // The first entry means "all": the field then shows its placeholder, so
    // typing starts on an empty field.
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0 && combo_)
            combo_->lineEdit()->clear();
    });
    if (combo->currentIndex() == 0)
        combo->lineEdit()->clear();
    combo->lineEdit()->installEventFilter(this);
}

bool TComboCompletion::eventFilter(QObject *watched, QEvent *event) {
    // Clicked or tabbed into: the whole text is selected, so typing replaces
    // the company shown instead of adding to its name.
    if (event->type() == QEvent::FocusIn && combo_ && watched == combo_->lineEdit())
        QTimer::singleShot(0, combo_->lineEdit(), &QLineEdit::selectAll);
    return QObject::eventFilter(watched, event);
}

void TComboCompletion::choose(int row) {
    if (!combo_ || row < 0 || row >= combo_->count())
        return;
    combo_->setProperty(kPart, QString());
    combo_->setCurrentIndex(row);
    combo_->lineEdit()->setText(row == 0 ? QString() : combo_->itemText(row));
    emit combo_->activated(row);
}

void TComboCompletion::settle() {
    if (!combo_)
        return;
    const QCompleter *completer = combo_->completer();
    if (completer && completer->popup() && completer->popup()->isVisible()) {
        // Enter with an offered entry picked: the entry decides. With none
        // picked the typed text does (the suggestions go).
        const QAbstractItemView *popup = completer->popup();
        if (popup->currentIndex().isValid() &&
            popup->selectionModel()->selectedIndexes().contains(popup->currentIndex()))
            return;
        completer->popup()->hide();
    }
    const QString text = combo_->lineEdit()->text().trimmed();
    const int current = combo_->currentIndex();
    if (current >= 0 && text == (current == 0 ? QString() : combo_->itemText(current)))
        return;
    if (current < 0 && !text.isEmpty() && text == partOf(combo_))
        return; // the part kept already
    if (text.isEmpty()) {
        if (combo_->count() > 0)
            choose(0);
        return;
    }
    int found = -1;
    for (int i = 0; i < combo_->count(); ++i)
        if (combo_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (found < 0 && parts_ == Parts::Taken) {
        // Every row holding the text, not one entry the list suggests.
        combo_->setCurrentIndex(-1);
        combo_->setProperty(kPart, text);
        combo_->lineEdit()->setText(text);
        emit partChosen(text);
        emit typedChoice();
        return;
    }
    if (found < 0 && completer && completer->completionCount() == 1) {
        // One entry holds the text: that is the one meant.
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(completer->completionModel());
        if (proxy)
            found = proxy->mapToSource(proxy->index(0, completer->completionColumn())).row();
    }
    if (found >= 0) {
        choose(found);
        emit typedChoice();
    } else {
        combo_->lineEdit()->setText(current > 0 ? combo_->itemText(current) : QString());
    }
}
