/*
 * Builds the two filter fields of the company grid, fills them from the database and turns their
 * state into a row predicate for the grid's proxy. A choice or a confirmed text leads to
 * OnOffFiltr() of the base class, which relies on rowFilter() for the predicate and on
 * filterApplied() to store the settings. The constructor must fill the lists before it restores
 * the saved positions, and restore these before it ticks the box, because ticking applies the
 * filter at once.
 */
#include "companies_ui/FiltrFirm.h"

#include "common/Error.h"
#include "companies/FirmyDB.h"
#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "shell/Consts.h"
#include "widgets/ComboCompletion.h"
#include "widgets/VantelDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

TFiltrFirm::TFiltrFirm(QWidget *Owner, TVantelDBGrid *DBgrid, const QSqlDatabase &db, const QString &sPathINI)
    : TFilterBar(Owner, DBgrid, Style{QColor(247, 247, 247), true, 1}), sPathINI(sPathINI), db_(db) {
    setFixedHeight(77);

    QWidget *child = BelkaGornaChild();
    QBoxLayout *row = fieldsRow();
    nipGroup_ = new QGroupBox(QStringLiteral("NIP"), child);
    nipGroup_->setObjectName(QStringLiteral("GroupNIP"));
    auto *nipLayout = new QHBoxLayout(nipGroup_);
    nipLayout->setContentsMargins(4, 0, 4, 2);
    cbFiltrNIP_ = makeCombo(nipGroup_, QStringLiteral("cbFiltrNIP"), QStringLiteral("NIP"), 140);
    // Hundreds of clients: typed, not scrolled; a part of a NIP filters too.
    TComboCompletion *nipTyping = TComboCompletion::attach(cbFiltrNIP_, TComboCompletion::Parts::Taken);
    nipLayout->addWidget(cbFiltrNIP_);
    row->addWidget(nipGroup_);

    firmGroup_ = new QGroupBox(QStringLiteral("NAZWA FIRMY"), child);
    firmGroup_->setObjectName(QStringLiteral("GroupFirma"));
    auto *firmLayout = new QHBoxLayout(firmGroup_);
    firmLayout->setContentsMargins(4, 0, 4, 2);
    cbFiltrFirmy_ = makeCombo(firmGroup_, QStringLiteral("cbFiltrFirmy"), QStringLiteral("Firma"), 320);
    TComboCompletion *firmTyping = TComboCompletion::attach(cbFiltrFirmy_, TComboCompletion::Parts::Taken);
    firmLayout->addWidget(cbFiltrFirmy_);
    row->addWidget(firmGroup_);
    row->addStretch(1);

    // activated comes only from a choice of the user, so the setCurrentIndex() calls of
    // FilterRefresh() and of the restore below do not apply the filter by themselves.
    connect(cbFiltrNIP_, &QComboBox::activated, this, [this] { OnOffFiltr(); });
    connect(cbFiltrFirmy_, &QComboBox::activated, this, [this] { OnOffFiltr(); });
    // Typed and confirmed (Enter, or the field left): the user asks for the
    // filter, so the box is ticked if it is not.
    for (TComboCompletion *typing : {nipTyping, firmTyping})
        connect(typing, &TComboCompletion::typedChoice, this, [this] {
            // Ticking an already ticked box signals nothing, so in that case the filter has to be
            // applied by a direct call.
            if (cbFiltr()->isChecked())
                OnOffFiltr();
            else
                cbFiltr()->setChecked(true);
        });

    FilterRefresh();
    QStringList saved;
    if (TXMLToList::XMLToList(saved, settingsFile())) {
        // Finds the line of that name and reads the number after the equals sign: "cbFiltrNIP=3"
        // gives 3. A missing line or a text that is no number gives the fallback.
        auto value = [&saved](const QString &name, int fallback) {
            for (const QString &line : std::as_const(saved))
                if (line.section(QLatin1Char('='), 0, 0) == name) {
                    bool ok = false;
                    const int v = line.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
                    return ok ? v : fallback;
                }
            return fallback;
        };
        cbFiltrFirmy_->setCurrentIndex(value(QStringLiteral("cbFiltrFirmy"), -1));
        cbFiltrNIP_->setCurrentIndex(value(QStringLiteral("cbFiltrNIP"), -1));
        // Keeps filterApplied() from writing back the settings that have just been read.
        restoring_ = true;
        if (value(QStringLiteral("cbFiltr"), 0) > 0)
            cbFiltr()->setChecked(true); // applies the saved filter
        restoring_ = false;
    }
}

TFiltrFirm::~TFiltrFirm() {
    // The fields are child widgets, which the base class destroys later, so they can still be read
    // here.
    saveSettings();
}

QString TFiltrFirm::settingsFile() const {
    return sPathINI + Consts::FiltryFXml;
}

bool TFiltrFirm::saveSettings() const {
    if (sPathINI.isEmpty())
        return false;
    const QStringList list{
        QStringLiteral("cbFiltr=%1").arg(cbFiltr()->isChecked() ? 1 : 0),
        QStringLiteral("cbFiltrFirmy=%1").arg(cbFiltrFirmy_->currentIndex()),
        QStringLiteral("cbFiltrNIP=%1").arg(cbFiltrNIP_->currentIndex()),
    };
    return TListToXML(list).SaveToFile(settingsFile());
}

void TFiltrFirm::FilterRefresh() {
    TFirmyDB db(db_);

    // Positions and typed parts are read before clear(), which would wipe them.
    const int firmPos = cbFiltrFirmy_->currentIndex();
    const QString firmPart = TComboCompletion::partOf(cbFiltrFirmy_);
    const QString nipPart = TComboCompletion::partOf(cbFiltrNIP_);
    ListFirms.clear();
    // Entry 0 is the caption and means no choice. ListFirms and the entries of the combo box run
    // in parallel, so a position in one is valid in the other; rowFilter() depends on it.
    ListFirms.append({QStringLiteral("Firma"), 0});
    // A list the database cannot give stays empty: the filter still works.
    QStringList stored;
    try {
        ListFirms += db.CompaniesWithDocuments();
        stored = db.NipsWithDocuments();
    } catch (const TError &) {
    }
    QStringList names;
    for (const auto &entry : std::as_const(ListFirms))
        names << entry.first;
    cbFiltrFirmy_->clear();
    cbFiltrFirmy_->addItems(names);
    // A position beyond the new end is dropped: with 4 entries left, position 5 becomes -1, while
    // 3 stays, even if another company now stands there.
    cbFiltrFirmy_->setCurrentIndex(firmPos < cbFiltrFirmy_->count() ? firmPos : -1);

    const int nipPos = cbFiltrNIP_->currentIndex();
    ListNIP = QStringList{QStringLiteral("NIP=0")};
    QStringList nips{QStringLiteral("NIP")};
    for (int i = 0; i < stored.size(); ++i) {
        ListNIP << stored[i] + QLatin1Char('=') + QString::number(i + 1);
        nips << stored[i];
    }
    cbFiltrNIP_->clear();
    cbFiltrNIP_->addItems(nips);
    cbFiltrNIP_->setCurrentIndex(nipPos < cbFiltrNIP_->count() ? nipPos : -1);
    // A part typed stays in its field.
    if (firmPos < 0 && !firmPart.isEmpty())
        cbFiltrFirmy_->lineEdit()->setText(firmPart);
    if (nipPos < 0 && !nipPart.isEmpty())
        cbFiltrNIP_->lineEdit()->setText(nipPart);
}

TVantelSortProxy::RowFilter TFiltrFirm::rowFilter() const {
    TVantelDBGrid *g = grid();
    // The entry at the chosen position: two companies of one short name are
    // two entries, each filtering on its own company.
    const int firmPos = cbFiltrFirmy_->currentIndex();
    // The text must still match the entry, since the field can be typed in: an edited text is no
    // longer the choice made at that position. Position 0, the caption, never filters.
    const bool byFirm =
        firmPos > 0 && firmPos < ListFirms.size() && ListFirms[firmPos].first == cbFiltrFirmy_->currentText();
    const int firmKey = byFirm ? ListFirms[firmPos].second : 0;
    const bool byNip = cbFiltrNIP_->currentIndex() > 0;
    const QString nip = cbFiltrNIP_->currentText();
    // A part typed: every company whose name (or NIP, its digits) holds it.
    const QString firmPart = TComboCompletion::partOf(cbFiltrFirmy_);
    // Spaces and hyphens are dropped, so "123-45" typed becomes "12345". The stored NIP loses its
    // hyphens too before the comparison.
    QString nipPart = TComboCompletion::partOf(cbFiltrNIP_);
    nipPart.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    // An empty function stands for no filter at all, not for one that refuses rows.
    if (!g || (!byFirm && !byNip && firmPart.isEmpty() && nipPart.isEmpty()))
        return {};
    const int idColumn = g->IndexOfColumn(QStringLiteral("F_ID"));
    const int nipColumn = g->IndexOfColumn(QStringLiteral("F_NIP"));
    const int fullColumn = g->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    const int shortColumn = g->IndexOfColumn(QStringLiteral("F_NAZWA_SKR"));
    QPointer<TVantelDBGrid> guarded = g;
    // The values are captured by copy, so later changes in the fields have no effect until the
    // filter is applied again. The grid is held by a QPointer, and a row is refused once the grid
    // or its model is gone.
    return [=](int sourceRow, const QModelIndex &parent) {
        const QAbstractItemModel *m = guarded ? guarded->SourceModel() : nullptr;
        if (!m)
            return false;
        auto text = [&](int column) {
            return column < 0 ? QString() : m->index(sourceRow, column, parent).data(Qt::EditRole).toString();
        };
        // The conditions add up: a row has to pass each one that is set. A column the grid does
        // not know is -1, and a condition that needs it then refuses the row instead of letting it
        // through.
        if (byFirm &&
            (idColumn < 0 || m->index(sourceRow, idColumn, parent).data(Qt::EditRole).toInt() != firmKey))
            return false;
        if (byNip && (nipColumn < 0 || text(nipColumn) != nip))
            return false;
        // One of the two names is enough, in either case of letters: "kow" finds a company whose
        // full or short name holds "Kow".
        if (!firmPart.isEmpty() && !text(fullColumn).contains(firmPart, Qt::CaseInsensitive) &&
            !text(shortColumn).contains(firmPart, Qt::CaseInsensitive))
            return false;
        if (!nipPart.isEmpty() && !text(nipColumn).remove(QLatin1Char('-')).contains(nipPart))
            return false;
        return true;
    };
}

void TFiltrFirm::filterApplied() {
    if (!restoring_)
        saveSettings();
}
