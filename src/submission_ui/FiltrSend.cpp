/*
 * Filters the send view's grid by month, company, NIP, sent state and mark, and keeps the chosen
 * settings in an XML file. A change in a control calls OnOffFiltr(), and rowFilter() turns the
 * current state into a predicate on source rows. The constructor fills the lists before
 * LoadFilter() restores saved positions into them; the destructor and filterApplied() save them.
 * Position 0 of each combo box is a placeholder that means no condition, and ListFirms runs
 * parallel to its combo box, so the two have to be filled together.
 */
#include "submission_ui/FiltrSend.h"

#include "common/Error.h"
#include "companies/FirmyDB.h"
#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "shell/Consts.h"
#include "widgets/ComboCompletion.h"
#include "widgets/VantelDBGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {
QRadioButton *makeRadio(QWidget *parent, const QString &name, const QString &caption) {
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

QGroupBox *makeGroup(QWidget *parent, const QString &name, const QString &caption) {
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

// The texts of one row of the document list, by column name.
struct TRowReader {
    const QAbstractItemModel *model;
    int row;
    QModelIndex parent;
    // A column the grid does not have (-1) reads as an empty value: 0 as a number, an invalid
    // date, an empty text. A month filter on a missing column therefore matches no row.
    QVariant operator()(int column) const {
        return column < 0 ? QVariant() : model->index(row, column, parent).data(Qt::EditRole);
    }
};
} // namespace

TFiltrSend::TFiltrSend(QWidget *Owner, TVantelDBGrid *DBgrid, const QSqlDatabase &db, const QString &pathINI)
    : TFilterBar(Owner, DBgrid, Style{QColor(247, 247, 247), true, 1}), db_(db), sPathINI(pathINI) {
    setFixedHeight(92);
    TVantelPanel *child = BelkaGornaChild();
    child->layout()->setContentsMargins(8, 0, 8, 3);
    child->layout()->setSpacing(0);
    QBoxLayout *row = fieldsRow();
    row->setSpacing(8);
    // The cast is unchecked, so the child panel's layout has to be a QBoxLayout.
    static_cast<QBoxLayout *>(child->layout())->setStretchFactor(row, 1);

    // Month: of the period, of creation or of sending.
    QGroupBox *month = makeGroup(child, QStringLiteral("GroupMiesiac"), QStringLiteral("MIESIĄC"));
    auto *ml = new QGridLayout(month);
    ml->setContentsMargins(4, 0, 4, 2);
    ml->setHorizontalSpacing(6);
    ml->setVerticalSpacing(0);
    rbDotyczy_ = makeRadio(month, QStringLiteral("rbFiltrDataDotyczy"), QStringLiteral("Okresu rozl."));
    rbStworzono_ = makeRadio(month, QStringLiteral("rbFiltrDataStworzono"), QStringLiteral("Utworzenia"));
    rbWyslano_ = makeRadio(month, QStringLiteral("rbFiltrDataWyslano"), QStringLiteral("Wysłania"));
    rbDotyczy_->setChecked(true);
    ml->addWidget(rbDotyczy_, 0, 0);
    ml->addWidget(rbStworzono_, 0, 1);
    ml->addWidget(rbWyslano_, 0, 2);
    cbMonth_ = makeCombo(month, QStringLiteral("cbFiltrDataMonth"), QStringLiteral("Miesiąc"), 120);
    ml->addWidget(cbMonth_, 1, 0, 1, 3);
    row->addWidget(month);

    QGroupBox *nip = makeGroup(child, QStringLiteral("GroupNIP"), QStringLiteral("NIP"));
    auto *nl = new QVBoxLayout(nip);
    nl->setContentsMargins(4, 0, 4, 2);
    cbNIP_ = makeCombo(nip, QStringLiteral("cbFiltrNIP"), QStringLiteral("NIP"), 110);
    TComboCompletion::attach(cbNIP_); // hundreds of clients: typed, not scrolled
    nl->addWidget(cbNIP_);
    nl->addStretch(1);
    row->addWidget(nip);

    QGroupBox *firm = makeGroup(child, QStringLiteral("GroupFirma"), QStringLiteral("NAZWA FIRMY"));
    auto *fl = new QVBoxLayout(firm);
    fl->setContentsMargins(4, 0, 4, 2);
    cbFirmy_ = makeCombo(firm, QStringLiteral("cbFiltrFirmy"), QStringLiteral("Firma"), 180);
    TComboCompletion::attach(cbFirmy_); // hundreds of clients: typed, not scrolled
    fl->addWidget(cbFirmy_);
    fl->addStretch(1);
    row->addWidget(firm, 1);

    // Creates the buttons and stores them through the given member pointers. Radios and texts are
    // paired by position, so both lists must have the same length and order.
    const auto threeRadios = [child,
                              row](const QString &name, const QString &caption,
                                   std::initializer_list<QRadioButton **> radios,
                                   std::initializer_list<std::pair<const char *, const char *>> texts) {
        QGroupBox *g = makeGroup(child, name, caption);
        auto *gl = new QVBoxLayout(g);
        gl->setContentsMargins(4, 0, 4, 0);
        gl->setSpacing(0);
        auto *group = new QButtonGroup(g);
        auto text = texts.begin();
        for (QRadioButton **r : radios) {
            *r = makeRadio(g, QLatin1String(text->first), QString::fromUtf8(text->second));
            group->addButton(*r);
            gl->addWidget(*r);
            ++text;
        }
        row->addWidget(g);
    };
    threeRadios(QStringLiteral("GroupWyslane"), QStringLiteral("WYSYŁKA"), {&rbSend_, &rbNoSend_, &rbAll_},
                {{"rbSend", "Wysłane"}, {"rbNoSend", "Niewysłane"}, {"rbAll", "Wszystkie"}});
    threeRadios(QStringLiteral("GroupZaznaczone"), QStringLiteral("ZAZNACZENIE"),
                {&rbSelect_, &rbNoSelect_, &rbAllSelect_},
                {{"rbSelect", "Zaznaczone"}, {"rbNoSelect", "Niezaznaczone"}, {"rbAllSelect", "Wszystkie"}});
    rbAll_->setChecked(true);
    rbAllSelect_->setChecked(true);

    // Switching a choice toggles two buttons, one off and one on; reacting to the one going on
    // applies the filter once. The defaults are ticked before this connection, so they do not
    // trigger it.
    for (QRadioButton *r : {rbDotyczy_, rbStworzono_, rbWyslano_, rbSend_, rbNoSend_, rbAll_, rbSelect_,
                            rbNoSelect_, rbAllSelect_})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                OnOffFiltr();
        });
    // activated comes from a user's choice and not from setCurrentIndex(), so filling or restoring
    // the lists does not apply the filter.
    for (QComboBox *c : {cbMonth_, cbFirmy_, cbNIP_})
        connect(c, &QComboBox::activated, this, [this] { OnOffFiltr(); });

    // The lists are filled before LoadFilter(), which checks saved positions against their length.
    FillMonthList();
    FilterRefresh();
    LoadFilter();
}

TFiltrSend::~TFiltrSend() {
    SaveFilter();
}

QString TFiltrSend::settingsFile() const {
    return sPathINI + Consts::FiltryXml;
}

// The combo position equals the month number, 1 to 12, with the placeholder at 0; rowFilter()
// relies on that. The standalone form gives "styczeń", not "stycznia" as inside a date.
void TFiltrSend::FillMonthList() {
    listMonths_ = QStringList{QStringLiteral("Miesiąc=0")};
    QStringList names{QStringLiteral("Miesiąc")};
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    for (int m = 1; m <= 12; ++m) {
        const QString name = pl.standaloneMonthName(m, QLocale::LongFormat);
        listMonths_ << name + QLatin1Char('=') + QString::number(m);
        names << name;
    }
    cbMonth_->clear();
    cbMonth_->addItems(names);
    cbMonth_->setCurrentIndex(0);
}

void TFiltrSend::FilterRefresh() {
    FillFirmList();
    FillNipList();
}

void TFiltrSend::FillFirmList() {
    // Read before the list is cleared, since clearing a combo box resets its position to -1.
    const int pos = cbFirmy_->currentIndex();
    ListFirms.clear();
    ListFirms.append({QStringLiteral("Firma"), 0});
    // A list the database cannot give stays empty: the filter still works.
    try {
        if (db_.isOpen())
            ListFirms += TFirmyDB(db_).CompaniesWithDocuments();
    } catch (const TError &) {
    }
    QStringList names;
    for (const auto &entry : std::as_const(ListFirms))
        names << entry.first;
    // The position is kept by number. Position 3 stays with five entries, but with three entries
    // it is past the end and becomes -1, nothing chosen, which rowFilter() treats as no company
    // condition.
    cbFirmy_->clear();
    cbFirmy_->addItems(names);
    // The first fill starts on the placeholder.
    cbFirmy_->setCurrentIndex(pos < 0 ? 0 : pos < cbFirmy_->count() ? pos : -1);
}

void TFiltrSend::FillNipList() {
    const int pos = cbNIP_->currentIndex();
    ListNIP = QStringList{QStringLiteral("NIP=0")};
    QStringList nips{QStringLiteral("NIP")};
    QStringList stored;
    try {
        if (db_.isOpen())
            stored = TFirmyDB(db_).NipsWithDocuments();
    } catch (const TError &) {
    }
    // The number stored with each NIP is its combo position, as the placeholder takes 0.
    for (int i = 0; i < stored.size(); ++i) {
        ListNIP << stored[i] + QLatin1Char('=') + QString::number(i + 1);
        nips << stored[i];
    }
    cbNIP_->clear();
    cbNIP_->addItems(nips);
    cbNIP_->setCurrentIndex(pos < 0 ? 0 : pos < cbNIP_->count() ? pos : -1);
}

// These names are the keys LoadFilter() looks up, so a change here needs the same change there.
// Combo boxes are saved by position, not text, and -1 stands for nothing chosen.
QStringList TFiltrSend::savedEntries() const {
    const auto on = [](const QAbstractButton *b) { return b->isChecked() ? 1 : 0; };
    const std::pair<const char *, int> entries[] = {
        {"cbFiltr", on(cbFiltr())},
        {"rbFiltrDataDotyczy", on(rbDotyczy_)},
        {"rbFiltrDataStworzono", on(rbStworzono_)},
        {"rbFiltrDataWyslano", on(rbWyslano_)},
        {"cbFiltrDataMonth", cbMonth_->currentIndex()},
        {"cbFiltrFirmy", cbFirmy_->currentIndex()},
        {"cbFiltrNIP", cbNIP_->currentIndex()},
        {"rbSend", on(rbSend_)},
        {"rbNoSend", on(rbNoSend_)},
        {"rbAll", on(rbAll_)},
        {"rbSelect", on(rbSelect_)},
        {"rbNoSelect", on(rbNoSelect_)},
        {"rbAllSelect", on(rbAllSelect_)},
    };
    QStringList list;
    for (const auto &[name, value] : entries)
        list << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    return list;
}

// Without a settings path nothing is written and the result is false; otherwise it is the outcome
// of the file write.
bool TFiltrSend::SaveFilter() const {
    if (sPathINI.isEmpty())
        return false;
    const QStringList list = savedEntries();
    return TListToXML(list).SaveToFile(settingsFile());
}

void TFiltrSend::LoadFilter() {
    QStringList saved;
    if (sPathINI.isEmpty() || !TXMLToList::XMLToList(saved, settingsFile()))
        return;
    // Gives the first line of that name whose value is a whole number. Other lines are passed
    // over, and a missing name leaves its control unchanged.
    const auto value = [&saved](const char *name) -> std::optional<int> {
        for (const QString &line : std::as_const(saved))
            if (line.section(QLatin1Char('='), 0, 0) == QLatin1String(name)) {
                bool ok = false;
                const int v = line.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
                if (ok)
                    return v;
            }
        return std::nullopt;
    };
    // Ticking a radio button below already calls OnOffFiltr(). The flag keeps filterApplied() from
    // saving a half-restored set meanwhile.
    restoring_ = true;
    const std::pair<const char *, QRadioButton *> radios[] = {
        {"rbFiltrDataDotyczy", rbDotyczy_},
        {"rbFiltrDataStworzono", rbStworzono_},
        {"rbFiltrDataWyslano", rbWyslano_},
        {"rbAll", rbAll_},
        {"rbSend", rbSend_},
        {"rbNoSend", rbNoSend_},
        {"rbAllSelect", rbAllSelect_},
        {"rbNoSelect", rbNoSelect_},
        {"rbSelect", rbSelect_},
    };
    // Only a positive value ticks a button; the others of its group are unticked by exclusivity,
    // so saved zeros need no action.
    for (const auto &[name, radio] : radios)
        if (const auto v = value(name); v && *v > 0)
            radio->setChecked(true);
    const std::pair<const char *, QComboBox *> combos[] = {
        {"cbFiltrDataMonth", cbMonth_}, {"cbFiltrFirmy", cbFirmy_}, {"cbFiltrNIP", cbNIP_}};
    // With four entries a saved 3 is restored, while a saved 4 becomes -1. setCurrentIndex() is
    // harmless to call with -1: it clears the choice.
    for (const auto &[name, combo] : combos)
        if (const auto v = value(name))
            combo->setCurrentIndex(*v < combo->count() ? *v : -1);
    // Last: ticking it applies everything restored.
    if (const auto v = value("cbFiltr"); v && *v > 0)
        cbFiltr()->setChecked(true);
    restoring_ = false;
}

void TFiltrSend::filterApplied() {
    if (!restoring_)
        SaveFilter();
}

// The state of the controls is copied into the returned predicate, so a later change takes effect
// through a newly made filter. Column positions are looked up once here, not for each row.
TVantelSortProxy::RowFilter TFiltrSend::rowFilter() const {
    TVantelDBGrid *g = grid();
    if (!g)
        return {};
    const int month = cbMonth_->currentIndex();
    // The radio button picks which month column is compared. The comparison is on the month number
    // alone, so 3 matches March of any year.
    const QString monthField = rbStworzono_->isChecked() ? QStringLiteral("D_MC_DATA_UTW")
                               : rbWyslano_->isChecked() ? QStringLiteral("D_MC_DATA_WYS")
                                                         : QStringLiteral("D_MIESIAC");
    const int monthColumn = month > 0 ? g->IndexOfColumn(monthField) : -1;
    // The entry at the chosen position: two companies of one short name are
    // two entries, each standing for its own company.
    const int firmPos = cbFirmy_->currentIndex();
    const int firmKey = firmPos > 0 && firmPos < ListFirms.size() ? ListFirms[firmPos].second : 0;
    const bool byNip = cbNIP_->currentIndex() > 0;
    const QString nip = cbNIP_->currentText();
    // Three states: 1 asks for yes, 0 for no, and -1 sets no condition. The marks on the next line
    // work alike.
    const int sent = rbSend_->isChecked() ? 1 : rbNoSend_->isChecked() ? 0 : -1;
    const int marked = rbSelect_->isChecked() ? 1 : rbNoSelect_->isChecked() ? 0 : -1;
    const int idColumn = g->IndexOfColumn(QStringLiteral("F_ID"));
    const int nipColumn = g->IndexOfColumn(QStringLiteral("F_NIP"));
    const int sentColumn = g->IndexOfColumn(QStringLiteral("D_DATA_WYSYLKI"));
    const int markColumn = g->IndexOfColumn(QStringLiteral("D_CZY_ZAZNACZONO"));

    // With no condition set, an empty filter is returned instead of a predicate that passes all
    // rows.
    if (month <= 0 && firmKey <= 0 && !byNip && sent < 0 && marked < 0)
        return {};
    // The predicate may outlive the grid. The QPointer turns null when the grid is destroyed, and
    // rows are then refused instead of reading a dead object.
    QPointer<TVantelDBGrid> guarded = g;
    return [=](int sourceRow, const QModelIndex &parent) {
        const QAbstractItemModel *m = guarded ? guarded->SourceModel() : nullptr;
        if (!m)
            return false;
        const TRowReader value{m, sourceRow, parent};
        if (month > 0 && value(monthColumn).toInt() != month)
            return false;
        if (firmKey > 0 && value(idColumn).toInt() != firmKey)
            return false;
        if (byNip && value(nipColumn).toString() != nip)
            return false;
        // A row counts as sent when its send date is a valid date. Asking for unsent rows (0)
        // keeps a row without one: isSent is false, and so is sent == 1.
        if (sent >= 0) {
            const bool isSent = value(sentColumn).toDateTime().isValid();
            if (isSent != (sent == 1))
                return false;
        }
        // A mark of exactly 1 counts as marked; an empty value reads as 0 and so as unmarked.
        if (marked >= 0 && (value(markColumn).toInt() == 1) != (marked == 1))
            return false;
        return true;
    };
}
