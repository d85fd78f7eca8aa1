/*
 * Fills a read-only table from the rows given at construction and counts, in the same pass, those
 * not yet settled. The count goes into the summary line under the table. Nothing is read again
 * later: to show newer data, build a new dialog.
 */
#include "submission_ui/KsefPendingDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TKsefPendingDialog::TKsefPendingDialog(const QString &title, const QList<TKsefPending::Row> &rows,
                                       QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgKsef"));
    setWindowTitle(QStringLiteral("Wiersze bez numeru KSeF"));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QLabel(title, this);
    head->setWordWrap(true);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    layout->addWidget(head);
    auto *note =
        new QLabel(QStringLiteral("Wiersze złożone z oznaczeniem DI lub OFF bez numeru KSeF. Wiersz jest "
                                  "rozliczony, gdy nowszy dokument tego okresu ma numer KSeF dla tego "
                                  "samego numeru dowodu; pozostałe musi jeszcze objąć korekta."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // The order here must match that of the cells list in the loop below; the two are paired by
    // position alone.
    const QStringList headers{
        QStringLiteral("Dokument"), QStringLiteral("Rejestr"),    QStringLiteral("Lp"),
        QStringLiteral("Dowód"),    QStringLiteral("Kontrahent"), QStringLiteral("Nazwa"),
        QStringLiteral("Data"),     QStringLiteral("Oznaczenie"), QStringLiteral("Stan")};
    table_ = new QTableWidget(int(rows.size()), int(headers.size()), this);
    table_->setObjectName(QStringLiteral("tblKsef"));
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    int waiting = 0;
    // Sorting is not switched on, so row i stays row i while its cells are being set. With sorting
    // on, an insertion could move the row halfway through.
    for (int i = 0; i < rows.size(); ++i) {
        const TKsefPending::Row &r = rows[i];
        const QStringList cells{QString::number(r.document),
                                r.sale ? QStringLiteral("sprzedaż") : QStringLiteral("zakup"),
                                QString::number(r.lp),
                                r.number,
                                r.party,
                                r.name,
                                r.date,
                                r.mark,
                                TKsefPending::stateText(r)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The colour is set cell by cell, as a table row has no colour of its own; a waiting
            // row is red across its whole width.
            if (!r.settled())
                item->setForeground(QColor(200, 20, 40));
            // The table takes ownership of the item.
            table_->setItem(i, c, item);
        }
        if (!r.settled())
            ++waiting;
    }
    // Must follow the filling, since the widths are measured from the contents. The last column
    // then takes whatever width is left.
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    // With 5 rows of which 2 are unsettled the text ends "KSeF: 5, czeka na korektę: 2."; with no
    // rows it says so instead of showing two zeros.
    summary_ =
        new QLabel(rows.isEmpty() ? QStringLiteral("Brak złożonych wierszy DI lub OFF bez numeru KSeF.")
                                  : QStringLiteral("Wierszy bez numeru KSeF: %1, czeka na korektę: %2.")
                                        .arg(rows.size())
                                        .arg(waiting),
                   this);
    summary_->setObjectName(QStringLiteral("lblPodsumowanie"));
    layout->addWidget(summary_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    // A Close button has the reject role, so a click arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(860, 420);
}

QString TKsefPendingDialog::summary() const {
    return summary_->text();
}
