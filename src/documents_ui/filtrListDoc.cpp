/*
 * Narrows a list grid by name and LP over one of two routes that exclude each other. If the grid's
 * source model, looked for behind its proxies, is a TRegisterModel, filterApplied hands the edits'
 * texts to its setFilter and rowFilter gives no predicate. With another model filterApplied
 * returns at once and rowFilter builds a predicate that tests each source row. The constructor
 * settles which columns are read; finishing an edit reapplies the filter only while the box is
 * ticked.
 */
#include "documents_ui/filtrListDoc.h"

#include "common/Error.h"
#include "documents/RegisterModel.h"
#include "uikit/Dialogs.h"
#include "widgets/VantelDBGrid.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

TfiltrListDoc::TfiltrListDoc(QWidget *Owner, TVantelDBGrid *DBgrid)
    : TFilterBar(Owner, DBgrid, Style{QColor(0xD7, 0xD7, 0xD7), false}) {
    setMinimumHeight(50);
    // The mode is settled once, from the columns the grid has now, so the model must be set before
    // the bar is made. A null grid gives purchase mode.
    const bool sale = DBgrid && DBgrid->IndexOfColumn(QStringLiteral("LPSPRZEDAZY")) >= 0;
    vName = sale ? QStringLiteral("NAZWAKONTRAHENTA") : QStringLiteral("NAZWADOSTAWCY");
    vLP = sale ? QStringLiteral("LPSPRZEDAZY") : QStringLiteral("LPZAKUPU");

    QWidget *child = BelkaGornaChild();
    auto *lpGroup = new QGroupBox(QStringLiteral("LP"), child);
    lpGroup->setObjectName(QStringLiteral("GroupLP"));
    auto *lpLayout = new QHBoxLayout(lpGroup);
    lpLayout->setContentsMargins(4, 0, 4, 2);
    nrDok_ = new QLineEdit(lpGroup);
    nrDok_->setObjectName(QStringLiteral("NrDok"));
    // Digits only, so no sign gets in, but the length is not limited: a number too long for 64
    // bits must still be handled where the text is parsed.
    nrDok_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), nrDok_));
    nrDok_->setFixedWidth(90);
    lpLayout->addWidget(nrDok_);
    fieldsRow()->addWidget(lpGroup);

    nazwaGroup_ = new QGroupBox(sale ? QStringLiteral("Nazwa Kontrahenta, NIP lub nr dokumentu")
                                     : QStringLiteral("Nazwa Dostawcy, NIP lub nr dokumentu"),
                                child);
    nazwaGroup_->setObjectName(QStringLiteral("GroupNazwa"));
    auto *nameLayout = new QHBoxLayout(nazwaGroup_);
    nameLayout->setContentsMargins(4, 0, 4, 2);
    nazwa_ = new QLineEdit(nazwaGroup_);
    nazwa_->setObjectName(QStringLiteral("Nazwa"));
    nazwa_->setMinimumWidth(300);
    nameLayout->addWidget(nazwa_);
    fieldsRow()->addWidget(nazwaGroup_, 1);

    // Leaving an edit or pressing Enter in it applies it, when filtering.
    for (QLineEdit *edit : {nazwa_, nrDok_})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (cbFiltr()->isChecked())
                OnOffFiltr();
        });
}

namespace {
// The register the grid shows, when it is one: it filters in the database.
TRegisterModel *registerOf(const TVantelDBGrid *g) {
    // The grid may show its model through several stacked proxies, so the walk goes down to the
    // first model that is not one. A null grid ends as null.
    const QAbstractItemModel *m = g ? g->SourceModel() : nullptr;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m))
        m = proxy->sourceModel();
    return const_cast<TRegisterModel *>(dynamic_cast<const TRegisterModel *>(m));
}
} // namespace

void TfiltrListDoc::filterApplied() {
    TRegisterModel *reg = registerOf(grid());
    if (!reg)
        return;
    // Without the frame both texts count as empty, so the same setFilter call also serves to drop
    // an earlier filter.
    const QString name = Framed() ? nazwa_->text() : QString();
    const QString lpText = Framed() ? nrDok_->text().trimmed() : QString();
    bool ok = true;
    const qlonglong lp = lpText.toLongLong(&ok);
    try {
        // toLongLong also fails on empty text, so emptiness is tested first: empty means no LP
        // condition, a failure means overflow.
        if (!lpText.isEmpty() && !ok)
            reg->setFilter(name, -1); // more digits than a number holds: no row
        else
            reg->setFilter(name, lpText.isEmpty() ? std::nullopt : std::optional<qint64>(lp));
    } catch (const TError &e) {
        GetMessage(QString::fromUtf8(e.what()), window());
    }
}

TVantelSortProxy::RowFilter TfiltrListDoc::rowFilter() const {
    const QString name = nazwa_->text();
    const QString lpText = nrDok_->text().trimmed();
    TVantelDBGrid *g = grid();
    // A register has already filtered its rows, so it gets no predicate here.
    if (!g || registerOf(g) || (name.isEmpty() && lpText.isEmpty()))
        return {};
    const int nameColumn = g->IndexOfColumn(vName);
    const int lpColumn = g->IndexOfColumn(vLP);
    bool lpOk = true;
    const qlonglong lp = lpText.isEmpty() ? 0 : lpText.toLongLong(&lpOk);
    // The predicate keeps copies of the texts and column numbers, so later edits need a new one.
    // The grid is held weakly because the predicate may outlive it.
    QPointer<TVantelDBGrid> guarded = g;
    return [=](int sourceRow, const QModelIndex &parent) {
        const QAbstractItemModel *m = guarded ? guarded->SourceModel() : nullptr;
        if (!m)
            return false;
        if (!name.isEmpty()) {
            if (nameColumn < 0 || !m->index(sourceRow, nameColumn, parent)
                                       .data(Qt::EditRole)
                                       .toString()
                                       .contains(name, Qt::CaseInsensitive))
                return false;
        }
        if (!lpText.isEmpty()) {
            if (lpColumn < 0 || !lpOk)
                return false;
            // Compared as numbers: "007" finds LP 7 but not 70, and a cell that is no number never
            // matches.
            bool ok = false;
            const qlonglong value = m->index(sourceRow, lpColumn, parent).data(Qt::EditRole).toLongLong(&ok);
            if (!ok || value != lp)
                return false;
        }
        return true;
    };
}
