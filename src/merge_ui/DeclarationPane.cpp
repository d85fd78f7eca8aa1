/*
 * Lays out the editor of a merged declaration: the write box and the source list above the table,
 * a count line and a warning line below. A new source goes to the model's setFromInput; the model
 * recomputes the shared rebuild object and emits dataChanged, on which showCounts rereads
 * differences and conflicts from that object. Whether a declaration is written is kept in the
 * check box alone, and the warnings come from outside through setNotes.
 */
#include "merge_ui/DeclarationPane.h"

#include "forms/DeclarationRebuild.h"
#include "merge_ui/DeclarationDelegate.h"
#include "merge_ui/DeclarationModel.h"
#include "uikit/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TDeclarationPane::TDeclarationPane(TDeclarationRebuild &rebuild, bool writeByDefault, QWidget *parent)
    : QWidget(parent), rebuild_(rebuild) {
    setObjectName(QStringLiteral("DeclarationPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *title = new QLabel(QStringLiteral("Deklaracja %1 scalonego pliku: pozycje z ewidencji, ze wzorów "
                                            "i pola podatnika")
                                 .arg(rebuild.form().declaration.kodSystemowy),
                             this);
    QFont tf(QStringLiteral("Tahoma"));
    tf.setPixelSize(13);
    tf.setBold(true);
    title->setFont(tf);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto *choices = new QHBoxLayout;
    write_ = new QCheckBox(QStringLiteral("Zapisz deklarację w scalonym pliku"), this);
    write_->setObjectName(QStringLiteral("zapiszDeklaracje"));
    write_->setChecked(writeByDefault);
    choices->addWidget(write_);
    choices->addStretch(1);
    choices->addWidget(new QLabel(QStringLiteral("Pola podatnika:"), this));
    from_ = new QComboBox(this);
    from_->setObjectName(QStringLiteral("polaPodatnika"));
    // The item data carries the input's index, and -1 stands for no single file. As inputs without
    // a declaration are left out, the place in the list is no index: with inputs 0 and 2
    // declaring, the item at place 2 carries 2 and the one at place 1 carries 0.
    from_->addItem(QStringLiteral("z plików (różnice do wyboru)"), -1);
    for (int i : rebuild.declaringInputs())
        from_->addItem(QStringLiteral("z pliku %1").arg(rebuild.inputs()[i].name), i);
    choices->addWidget(from_);
    layout->addLayout(choices);

    // The model's constructor runs the first rebuild, so it has to come before showCounts below;
    // the title and the source list above are read before that rebuild.
    model_ = new TDeclarationModel(rebuild, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("pozycje"));
    table_->setModel(model_);
    // A view does not take ownership of a column's delegate; the table passed as parent deletes
    // it.
    table_->setItemDelegateForColumn(TDeclarationModel::Value, new TDeclarationDelegate(table_));
    // These triggers start an edit just where the model's flags allow one, that is, in the value
    // cells of the user's fields.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    // The caption column takes up the width that the other columns leave.
    table_->horizontalHeader()->setSectionResizeMode(TDeclarationModel::Caption, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(TDeclarationModel::Differs, QHeaderView::Interactive);
    table_->setColumnWidth(TDeclarationModel::Position, 70);
    table_->setColumnWidth(TDeclarationModel::Value, 110);
    table_->setColumnWidth(TDeclarationModel::Source, 190);
    table_->setColumnWidth(TDeclarationModel::Differs, 170);
    table_->setWordWrap(false);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    table_->setFont(f);
    layout->addWidget(table_, 1);

    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("roznice"));
    counts_->setWordWrap(true);
    layout->addWidget(counts_);
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("uwagi"));
    notes_->setWordWrap(true);
    notes_->setStyleSheet(QStringLiteral("color: rgb(160, 20, 20);"));
    // A hidden label takes no room in the layout; setNotes shows it when there is something to
    // say.
    notes_->hide();
    layout->addWidget(notes_);

    // Connected after the list is filled: the first addItem already changes the current index, at
    // a time when model_ was not yet made.
    connect(from_, &QComboBox::currentIndexChanged, this,
            [this] { model_->setFromInput(from_->currentData().toInt()); });
    connect(model_, &QAbstractItemModel::dataChanged, this, &TDeclarationPane::showCounts);
    connect(write_, &QCheckBox::toggled, table_, &QWidget::setEnabled);
    // toggled reports changes, and setChecked ran before the connection, so the starting state is
    // set by hand.
    table_->setEnabled(writeByDefault);
    Look::fill(this, Look::Light, true);
    // The rebuild in the model's constructor came before the connection, so the first counts are
    // taken here.
    showCounts();
}

bool TDeclarationPane::writeDeclaration() const {
    return write_->isChecked();
}

void TDeclarationPane::setNotes(const QStringList &notes) {
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setVisible(!notes.isEmpty());
}

void TDeclarationPane::showCounts() {
    int differing = 0;
    // Counts positions, not differences: an entry that differs from three files adds 1.
    for (const TDeclarationRebuild::Entry &e : rebuild_.entries())
        differing += e.differs.isEmpty() ? 0 : 1;
    QStringList open;
    for (const TDeclarationRebuild::Conflict &c : rebuild_.conflicts())
        open << c.name;
    QString text =
        QStringLiteral("Żółte: inaczej niż w deklaracji pliku wejściowego (pozycji: %1). ").arg(differing);
    // The hint on editing gives way to the names of the open conflicts while there are any.
    text += open.isEmpty() ? QStringLiteral("Pola podatnika (zielone) można zmienić w kolumnie Wartość.")
                           : QStringLiteral("Czerwone: pliki się różnią, wybierz albo wpisz wartość: %1.")
                                 .arg(open.join(QStringLiteral(", ")));
    counts_->setText(text);
}
