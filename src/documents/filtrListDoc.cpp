/*
 * Builds a filter bar for a grid and turns its two edits into a row predicate on the grid's proxy.
 * The constructor picks the columns to read from those the grid has, and connects the tick box and
 * both edits to OnOffFiltr. That method copies the edit texts, installs or clears the predicate
 * and sets fFramed, from which placeChild decides whether a rim of the bar's own colour stays
 * visible. Typing alone filters nothing: the texts are taken when an edit is finished or the box
 * is toggled.
 */
#include "documents/filtrListDoc.h"

#include "widgets/VantelDBGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
const QColor kGrey(160, 160, 164);
const QColor kChild(0xD7, 0xD7, 0xD7);
// The bar's own colour while the box is ticked; it shows in the rim that placeChild leaves free
// round the child panel.
const QColor kFrame(220, 20, 60);
} // namespace

TfiltrListDoc::TfiltrListDoc(QWidget *Owner, TVantelDBGrid *DBgrid) : TVantelPanel(Owner), vDBgrid(DBgrid) {
    setObjectName(QStringLiteral("BelkaGorna"));
    setBevelOuter(bvNone);
    setColor(kGrey);
    setMinimumHeight(50);

    // A null grid also gives purchase mode.
    const bool sale = DBgrid && DBgrid->IndexOfColumn(QStringLiteral("LPSPRZEDAZY")) >= 0;
    vName = sale ? QStringLiteral("NAZWAKONTRAHENTA") : QStringLiteral("NAZWADOSTAWCY");
    vLP = sale ? QStringLiteral("LPSPRZEDAZY") : QStringLiteral("LPZAKUPU");

    fChild = new TVantelPanel(this);
    fChild->setObjectName(QStringLiteral("BelkaGornaChild"));
    fChild->setBevelOuter(bvNone);
    fChild->setColor(kChild);
    auto *row = new QHBoxLayout(fChild);
    row->setContentsMargins(6, 0, 6, 3);
    row->setSpacing(10);

    fTabSet = new QTabBar(fChild);
    fTabSet->setObjectName(QStringLiteral("TabSet1"));
    fTabSet->setDrawBase(false);
    fTabSet->addTab(QStringLiteral("Filtr"));
    row->addWidget(fTabSet, 0, Qt::AlignTop);

    fCbFiltr = new QCheckBox(QStringLiteral("FILTRUJ"), fChild);
    fCbFiltr->setObjectName(QStringLiteral("cbFiltr"));
    QFont bold = fCbFiltr->font();
    bold.setBold(true);
    fCbFiltr->setFont(bold);
    row->addWidget(fCbFiltr);

    auto *lpGroup = new QGroupBox(QStringLiteral("LP"), fChild);
    lpGroup->setObjectName(QStringLiteral("GroupLP"));
    auto *lpLayout = new QHBoxLayout(lpGroup);
    lpLayout->setContentsMargins(4, 0, 4, 2);
    fNrDok = new QLineEdit(lpGroup);
    fNrDok->setObjectName(QStringLiteral("NrDok"));
    // The pattern accepts an empty text too, which matters because QLineEdit emits editingFinished
    // only for acceptable input: clearing the number still refilters. The length is not limited,
    // so OnOffFiltr checks for overflow.
    fNrDok->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fNrDok));
    fNrDok->setFixedWidth(90);
    lpLayout->addWidget(fNrDok);
    row->addWidget(lpGroup);

    fNazwaGroup =
        new QGroupBox(sale ? QStringLiteral("Nazwa Kontrahenta") : QStringLiteral("Nazwa Dostawcy"), fChild);
    fNazwaGroup->setObjectName(QStringLiteral("GroupNazwa"));
    auto *nameLayout = new QHBoxLayout(fNazwaGroup);
    nameLayout->setContentsMargins(4, 0, 4, 2);
    fNazwa = new QLineEdit(fNazwaGroup);
    fNazwa->setObjectName(QStringLiteral("Nazwa"));
    fNazwa->setMinimumWidth(300);
    nameLayout->addWidget(fNazwa);
    row->addWidget(fNazwaGroup, 1);

    connect(fCbFiltr, &QCheckBox::toggled, this, [this] { OnOffFiltr(); });
    // Leaving an edit or pressing Enter in it applies it, when filtering.
    for (QLineEdit *edit : {fNazwa, fNrDok})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (fCbFiltr->isChecked())
                OnOffFiltr();
        });
    placeChild();
}

void TfiltrListDoc::OnOffFiltr() {
    fFramed = fCbFiltr->isChecked();
    if (vDBgrid) {
        TVantelSortProxy *proxy = vDBgrid->Proxy();
        const QString name = fNazwa->text();
        const QString lpText = fNrDok->text().trimmed();
        if (!fFramed || (name.isEmpty() && lpText.isEmpty())) {
            proxy->setRowFilter({});
        } else {
            const int nameColumn = vDBgrid->IndexOfColumn(vName);
            const int lpColumn = vDBgrid->IndexOfColumn(vLP);
            bool lpOk = true;
            // A number beyond the 64-bit range, such as twenty nines, sets lpOk to false, and the
            // predicate then matches no row.
            const qlonglong lp = lpText.isEmpty() ? 0 : lpText.toLongLong(&lpOk);
            QPointer<TVantelDBGrid> grid = vDBgrid;
            // Everything is captured by value, so later typing has no effect until this method
            // runs again. The column positions are fixed here too. The grid is held through a
            // QPointer, which turns null if the grid is destroyed first.
            proxy->setRowFilter([=](int sourceRow, const QModelIndex &parent) {
                const QAbstractItemModel *m = grid ? grid->SourceModel() : nullptr;
                if (!m)
                    return false;
                // Both conditions must hold when both edits are filled. A column the grid does not
                // have hides every row rather than switching its condition off.
                if (!name.isEmpty()) {
                    if (nameColumn < 0)
                        return false;
                    const QString value =
                        m->index(sourceRow, nameColumn, parent).data(Qt::EditRole).toString();
                    if (!value.contains(name, Qt::CaseInsensitive))
                        return false;
                }
                if (!lpText.isEmpty()) {
                    if (lpColumn < 0 || !lpOk)
                        return false;
                    bool ok = false;
                    const qlonglong value =
                        m->index(sourceRow, lpColumn, parent).data(Qt::EditRole).toLongLong(&ok);
                    // Compared as numbers, so "007" finds 7; a cell that does not convert to a
                    // number never matches.
                    if (!ok || value != lp)
                        return false;
                }
                return true;
            });
        }
        vDBgrid->viewport()->update();
    }
    // The frame follows the tick box, not the texts: a ticked box with two empty edits is framed
    // although every row shows.
    setColor(fFramed ? kFrame : kGrey);
    placeChild();
    emit FilterChanged();
}

// The child panel is in no layout, so it must be placed again after each change of size or of
// fFramed. Framed, a bar of 500 by 50 gives a child of 498 by 46 at (1, 2): one pixel stays free
// left and right, two above and below.
void TfiltrListDoc::placeChild() {
    if (fFramed)
        fChild->setGeometry(1, 2, width() - 2, height() - 4);
    else
        fChild->setGeometry(0, 0, width(), height());
}

void TfiltrListDoc::resizeEvent(QResizeEvent *event) {
    TVantelPanel::resizeEvent(event);
    placeChild();
}
