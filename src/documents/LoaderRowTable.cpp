/*
 * Loads row elements of a JPK file into one database table and adds up their amounts on the way.
 * The constructor reads the table's columns and prepares the lookup from element name to column.
 * Each addRow call then matches a row's fields, has convert check them into row_, and hands them
 * to insert, which binds them to a statement chosen by statementFor. The flags in has_ tell which
 * entries of row_ belong to the current row, while seen_, sums_ and filled_ build up over the
 * whole load. setSkipMark has to come before the first row it should affect.
 */
#include "documents/LoaderRowTable.h"

#include "documents/DocumentError.h"
#include "jpkxml/XmlChars.h"
#include "jpkxml/XmlPtr.h"
#include "store/FbStatement.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// Rows between two calls of the step hook ("rows").
constexpr int kRowsPerStep = 64;
// Prepared inserts a register keeps, one per set of columns its rows have.
constexpr size_t kMaxInserts = 32;

using XmlChars::view;

using XmlChars::toQString;

// Raises ASCII letters only, whatever the locale; other bytes, UTF-8 ones included, pass through
// unchanged.
std::string upper(std::string_view v) {
    std::string out(v);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

using XmlChars::trimmed;

// "yyyy-mm-dd" and nothing else; an invalid date is null.
QDate parseDate(std::string_view v) {
    v = trimmed(v);
    if (v.size() != 10 || v[4] != '-' || v[7] != '-')
        return QDate();
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int len[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < len[p]; ++i) {
            // Digits are checked one by one, so a sign or a blank inside a part is refused.
            const char c = v[size_t(from[p] + i)];
            if (c < '0' || c > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - '0');
        }
    // QDate does the calendar check: 2024-02-30 has the right shape but comes back invalid.
    return QDate(parts[0], parts[1], parts[2]);
}

// Accepts blanks around the number and one leading sign. On failure out is left as it was, so the
// result must be checked before out is used.
bool parseInt(std::string_view v, qint64 &out) {
    v = trimmed(v);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty())
        return false;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        // A number too long for 64 bits is refused instead of wrapping round, so the caller's
        // range check sees only true values.
        if (__builtin_mul_overflow(n, qint64(10), &n) || __builtin_add_overflow(n, qint64(c - '0'), &n))
            return false;
    }
    out = negative ? -n : n;
    return true;
}

// JPK_VAT(1) rows name their fields differently and number the purchase
// amounts one lower; these are the columns they fill.
struct Alias {
    const char *element;
    const char *column;
};
// The K_ fields of sales rows need no alias, as they are named like their columns: K_10 is found
// through byName_.
const Alias kSaleV1[] = {{"NrDokumentu", "DOWODSPRZEDAZY"},
                         {"NazwaNabywcy", "NAZWAKONTRAHENTA"},
                         {"AdresNabywcy", "ADRESKONTRAHENTA"}};
const Alias kPurchaseV1[] = {{"NazwaWystawcy", "NAZWADOSTAWCY"},
                             {"AdresWystawcy", "ADRESDOSTAWCY"},
                             {"NrIdWystawcy", "NRDOSTAWCY"},
                             {"NrFaktury", "DOWODZAKUPU"},
                             {"DataWplywuFaktury", "DATAWPLYWU"},
                             {"K_42", "K_43"},
                             {"K_43", "K_44"},
                             {"K_44", "K_45"},
                             {"K_45", "K_46"},
                             {"K_46", "K_47"},
                             {"K_47", "K_48"},
                             {"K_48", "K_49"}};

// Names a row for messages, for example "wiersz SprzedazWiersz nr 3 (LpSprzedazy 7)". The number
// in brackets is the file's own and can differ from the position counted here.
QString rowLabel(const QString &element, int ordinal, const QString &lpName, const QString &lp) {
    QString label = QStringLiteral("wiersz %1 nr %2").arg(element).arg(ordinal);
    if (!lp.isEmpty())
        label += QStringLiteral(" (%1 %2)").arg(lpName, lp);
    return label;
}

qint64 power10(int n) {
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

TLoaderRowTable::TLoaderRowTable(const QSqlDatabase &db, TFbTransaction &tr, const char *table,
                                 const char *element, const char *lpName, int variant,
                                 std::function<void()> onStep)
    : onStep_(std::move(onStep)), tr_(tr), table_(QString::fromLatin1(table)),
      element_(QString::fromLatin1(element)), lpName_(QString::fromLatin1(lpName)) {
    // An empty column list is taken as a missing table. Errors of the database are thrown with
    // false, those of the file's data, through fail, with true.
    columns_ = TTableColumns::read(db, table_);
    if (columns_.isEmpty())
        throw TDocumentError(QStringLiteral("brak tabeli %1 w bazie danych").arg(table_), false);
    for (int i = 0; i < columns_.size(); ++i) {
        const TTableColumns::Column &c = columns_.at(i);
        // Names are kept as the table gives them while addRow looks up in upper case, so the match
        // relies on upper case column names.
        byName_[c.name.toStdString()] = i;
        if (c.kind == TTableColumns::Kind::Amount)
            amountColumns_.push_back(i);
    }
    idColumn_ = columns_.indexOf(QStringLiteral("ID_DOKUMENTU"));
    // Where the table has no such column, lpKey_ stays empty and messages name the row by position
    // alone.
    lpColumn_ = columns_.indexOf(lpName_.toUpper());
    if (variant == 1) {
        const bool sale = element_ == QLatin1String("SprzedazWiersz");
        const Alias *begin = sale ? std::begin(kSaleV1) : std::begin(kPurchaseV1);
        const Alias *end = sale ? std::end(kSaleV1) : std::end(kPurchaseV1);
        for (const Alias *a = begin; a != end; ++a) {
            // An alias is kept only if the table has its column; otherwise the element goes
            // through the lookup by name like an ordinary field.
            const auto it = byName_.find(a->column);
            if (it != byName_.end())
                aliases_[upper(a->element)] = it->second;
        }
    }
    // These arrays are all indexed by column position and must keep the size of columns_.
    row_.resize(size_t(columns_.size()));
    has_.assign(size_t(columns_.size()), '\0');
    seen_.assign(size_t(columns_.size()), '\0');
    sums_.assign(size_t(columns_.size()), TMoney());
    skipped_.assign(size_t(columns_.size()), TMoney());
    skippedSeen_.assign(size_t(columns_.size()), '\0');
    filled_.assign(size_t(columns_.size()), 0);
    if (lpColumn_ >= 0)
        lpKey_ = columns_.at(lpColumn_).name.toStdString();
}

// The exact sum of a column over the rows so far; null when no row has
// a value in it.
std::optional<TMoney> TLoaderRowTable::sum(int col) const {
    // The flag separates a column never filled from one whose amounts add up to zero. The index is
    // not checked against the upper end, so it has to come from this table's columns.
    if (col < 0 || !seen_[size_t(col)])
        return std::nullopt;
    return sums_[size_t(col)];
}

std::optional<TMoney> TLoaderRowTable::sum(const char *column) const {
    return sum(columns_.indexOf(QString::fromLatin1(column)));
}

// Rows added earlier are not looked at again. A column the table lacks leaves the mark off, and no
// row is skipped.
void TLoaderRowTable::setSkipMark(const QString &column, const QString &value) {
    skipColumn_ = columns_.indexOf(column);
    skipValue_ = value.toStdString();
}

std::optional<TMoney> TLoaderRowTable::skippedSum(int col) const {
    if (col < 0 || !skippedSeen_[size_t(col)])
        return std::nullopt;
    return skipped_[size_t(col)];
}

// Counts rows with a value in the column, those with the skip mark included; an unknown column
// gives 0.
int TLoaderRowTable::rowsWith(const QString &column) const {
    const int c = columns_.indexOf(column);
    return c < 0 ? 0 : filled_[size_t(c)];
}

// Reads one row element and inserts it; throws naming the row and the
// field when a value does not fit its column.
void TLoaderRowTable::addRow(xmlNodePtr row, int idDoc) {
    // Raised before anything can fail, so messages give the position of the row being read,
    // starting at 1.
    ++count_;
    // Only the flags are cleared. row_ still holds values of earlier rows, so an entry may be read
    // only when its flag is set.
    std::fill(has_.begin(), has_.end(), '\0');
    QString lpText;
    // The row's Lp first, so that every message can name it.
    if (lpColumn_ >= 0) {
        for (xmlNodePtr c = row->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && upper(view(c->name)) == lpKey_) {
                XmlCharPtr text(xmlNodeGetContent(c));
                lpText = toQString(trimmed(view(text.get())));
                break;
            }
    }
    // Declared outside the loop because text may point into it; the buffer has to live until
    // convert is done with the field.
    XmlCharPtr content;
    for (xmlNodePtr c = row->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const std::string key = upper(view(c->name));
        int col = -1;
        // Aliases must be tried before plain names, as some names are both: in a variant 1
        // purchase row K_43 belongs in column K_44, although a column K_43 exists too.
        if (const auto a = aliases_.find(key); a != aliases_.end())
            col = a->second;
        else if (const auto n = byName_.find(key); n != byName_.end())
            col = n->second;
        // An unknown field stops the load instead of being dropped. The id column is refused as
        // well, since its value comes from idDoc and not from the file.
        if (col < 0 || col == idColumn_)
            fail(lpText, view(c->name), QStringLiteral("pole nie ma kolumny w tabeli %1").arg(table_));
        // A field of one text node is read in place.
        std::string_view text;
        if (!c->children) {
            text = std::string_view();
        } else if (!c->children->next && c->children->type == XML_TEXT_NODE) {
            text = view(c->children->content);
        } else {
            // Content in several nodes, or in one that is not plain text such as CDATA, is first
            // joined into a copy of its own.
            content.reset(xmlNodeGetContent(c));
            text = view(content.get());
        }
        // Only a field of no length counts as empty; one holding just blanks goes on to convert.
        if (text.empty()) {
            has_[size_t(col)] = '\0'; // an empty field leaves its column null
            continue;
        }
        convert(col, text, lpText, view(c->name));
        has_[size_t(col)] = '\1';
        seen_[size_t(col)] = '\1';
    }
    for (int i = 0; i < columns_.size(); ++i) {
        // Runs after the whole row is read, as fields may come in any order. An element that is
        // present but empty counts as missing here.
        if (i != idColumn_ && columns_.at(i).required && !has_[size_t(i)])
            fail(lpText, std::string_view(), QStringLiteral("brak pola %1").arg(elementFor(i)));
        filled_[size_t(i)] += has_[size_t(i)] ? 1 : 0;
    }
    // A row the control totals leave out: its amounts move to their own sums.
    if (skipColumn_ >= 0 && has_[size_t(skipColumn_)] && row_[size_t(skipColumn_)].text == skipValue_) {
        // convert has already added the amounts to sums_, so they are taken off again: 12.30 in a
        // column of scale 2 is held as 1230 units and moves as 12.30 from sums_ to skipped_. The
        // row is still inserted.
        ++skippedRows_;
        for (int c : amountColumns_)
            if (has_[size_t(c)]) {
                const TMoney m = TMoney::fromUnits(row_[size_t(c)].number, columns_.at(c).scale);
                sums_[size_t(c)] -= m;
                skipped_[size_t(c)] += m;
                skippedSeen_[size_t(c)] = '\1';
            }
    }
    // Calls the hook at rows 1, 65, 129 and so on, so even a short register reports once.
    if ((count_ - 1) % kRowsPerStep == 0)
        onStep_();
    insert(idDoc);
}

// The element name a required column is filled from, for messages.
QString TLoaderRowTable::elementFor(int col) const {
    return col == lpColumn_ ? lpName_ : columns_.at(col).name;
}

// Always throws; convert and addRow rely on that and go on as if the value were good.
void TLoaderRowTable::fail(const QString &lp, std::string_view field, const QString &why) const {
    QString msg = rowLabel(element_, count_, lpName_, lp);
    if (!field.empty())
        msg += QStringLiteral(", pole %1").arg(toQString(field));
    throw TDocumentError(msg + QStringLiteral(": ") + why, true);
}

// Checks a value against its column and keeps it for the insert.
// Amounts are kept as whole units of the column's scale: exact, and
// added up on the way for the totals.
void TLoaderRowTable::convert(int col, std::string_view text, const QString &lp, std::string_view field) {
    const TTableColumns::Column &c = columns_.at(col);
    Value &v = row_[size_t(col)];
    switch (c.kind) {
    case TTableColumns::Kind::Integer: {
        qint64 n = 0;
        if (!parseInt(text, n))
            fail(lp, field, QStringLiteral("\"%1\" nie jest liczbą całkowitą").arg(toQString(text)));
        // The range is symmetric: the lowest number accepted is -maxInteger.
        if (n > c.maxInteger || n < -c.maxInteger)
            fail(lp, field,
                 QStringLiteral("liczba %1 przekracza zakres bazy danych (najwyżej %2)")
                     .arg(toQString(trimmed(text)))
                     .arg(c.maxInteger));
        v.number = n;
        return;
    }
    case TTableColumns::Kind::Amount: {
        const auto m = TMoney::parse(text);
        if (!m)
            fail(lp, field,
                 QStringLiteral("kwota \"%1\" nie jest liczbą (oczekiwano cyfr i kropki dziesiętnej)")
                     .arg(toQString(text)));
        // Gives nothing when the amount cannot be held exactly in whole units of the column's
        // scale. The two causes are told apart by writing the amount at that scale and reading it
        // back: 1.234 at scale 2 returns as 1.23, so decimals were lost, while an amount that
        // returns equal is simply too large.
        const auto units = m->toUnits(c.scale);
        if (!units) {
            // More decimals than the column keeps, or too large for it.
            if (TMoney::parse(m->format(c.scale)) != m)
                fail(lp, field,
                     QStringLiteral("kwota \"%1\" ma więcej niż %2 cyfry po kropce")
                         .arg(toQString(trimmed(text)))
                         .arg(c.scale));
            // The limit shown is the largest 64-bit number of units, 92233720368547758.07 at scale
            // 2.
            fail(lp, field,
                 QStringLiteral("kwota %1 przekracza zakres bazy danych (największa kwota: %2)")
                     .arg(toQString(trimmed(text)),
                          QString::fromStdString(TMoney::fromUnits(INT64_MAX, c.scale).format(c.scale))));
        }
        // Added before the row is known to carry the skip mark; addRow takes it back if it does.
        sums_[size_t(col)] += *m;
        v.number = *units;
        return;
    }
    case TTableColumns::Kind::Date:
    case TTableColumns::Kind::Timestamp: {
        const QDate d = parseDate(text);
        if (!d.isValid())
            fail(lp, field, QStringLiteral("data \"%1\" nie ma postaci rrrr-mm-dd").arg(toQString(text)));
        v.year = d.year();
        v.month = d.month();
        v.day = d.day();
        return;
    }
    // Both are kept as text, so a Real value is not checked as a number here but handed to the
    // database as it stands.
    case TTableColumns::Kind::Real:
    case TTableColumns::Kind::Text:
        break;
    }
    // Characters as the database counts them: UTF-8 bytes that start one.
    if (c.length > 0 && text.size() > size_t(c.length)) {
        // Characters never outnumber bytes, so counting is needed only once the bytes pass the
        // limit. The word "żółw" has 7 bytes but 4 characters and fits a column of 5.
        qsizetype chars = 0;
        for (char ch : text)
            if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
                ++chars;
        if (chars > c.length)
            fail(lp, field,
                 QStringLiteral("tekst ma %1 znaków, a kolumna %2 przyjmuje najwyżej %3")
                     .arg(chars)
                     .arg(c.name)
                     .arg(c.length));
    }
    v.text.assign(text);
}

void TLoaderRowTable::insert(int idDoc) {
    Insert &ins = statementFor();
    TFbStatement &st = *ins.statement;
    int p = 0;
    try {
        // Parameters are numbered by position, so the id comes first and the rest follow in the
        // order statementFor listed them.
        if (idColumn_ >= 0)
            st.setUnits(p++, idDoc);
        for (int col : ins.columns) {
            const int i = p++;
            // Happens with the shared wide insert, whose columns may go beyond this row's. The
            // statement is reused, so the gap is set to null explicitly.
            if (!has_[size_t(col)]) {
                st.setNull(i);
                continue;
            }
            const Value &v = row_[size_t(col)];
            switch (columns_.at(col).kind) {
            case TTableColumns::Kind::Integer:
                st.setUnits(i, v.number);
                break;
            case TTableColumns::Kind::Amount:
                // Units are held at the column's scale and raised to the parameter's: 12.34 is
                // 1234 at scale 2 and goes out as 123400 if the parameter has scale 4.
                st.setUnits(i, v.number * power10(st.scaleOf(i) - columns_.at(col).scale));
                break;
            case TTableColumns::Kind::Date:
            case TTableColumns::Kind::Timestamp:
                // A timestamp column gets the date alone, as parseDate accepts no time.
                st.setDate(i, v.year, v.month, v.day);
                break;
            case TTableColumns::Kind::Real:
            case TTableColumns::Kind::Text:
                st.setText(i, v.text);
                break;
            }
        }
        st.execute();
    } catch (const TFbError &e) {
        throw TDocumentError(QStringLiteral("baza danych odrzuciła wiersz %1 nr %2: %3")
                                 .arg(element_)
                                 .arg(count_)
                                 .arg(e.text()),
                             false);
    }
}

// The insert of the columns this row has. Past a few sets (a file of
// odd rows) one insert of every column seen so far serves the rest,
// with nulls where a row has no value.
TLoaderRowTable::Insert &TLoaderRowTable::statementFor() {
    // The flags themselves are the key, one byte per column: five columns with the second and
    // fourth filled give 0, 1, 0, 1, 0. Rows with the same set of fields share one prepared
    // insert.
    std::string key(has_.begin(), has_.end());
    if (const auto it = inserts_.find(key); it != inserts_.end())
        return it->second;
    if (inserts_.size() >= kMaxInserts) {
        // addRow sets seen_ together with has_, so this set covers whatever the row holds. The
        // star keeps the key apart from an exact set. When a new column turns up later the key
        // changes and a wider insert is prepared, so the count can go somewhat past the limit.
        key.assign(seen_.begin(), seen_.end());
        key += '*';
        if (const auto it = inserts_.find(key); it != inserts_.end())
            return it->second;
    }
    Insert ins;
    QStringList names, marks;
    if (idColumn_ >= 0) {
        names << columns_.at(idColumn_).name;
        marks << QStringLiteral("?");
    }
    // Names and marks are added in step with ins.columns, the order in which insert binds its
    // values. The star lies behind the last column and is not read.
    for (int c = 0; c < columns_.size(); ++c)
        if (c != idColumn_ && key[size_t(c)]) {
            ins.columns.push_back(c);
            names << columns_.at(c).name;
            marks << QStringLiteral("?");
        }
    try {
        ins.statement = std::make_unique<TFbStatement>(
            tr_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table_, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    } catch (const TFbError &e) {
        throw TDocumentError(
            QStringLiteral("nie można przygotować zapisu wierszy %1: %2").arg(element_, e.text()), false);
    }
    return inserts_.emplace(std::move(key), std::move(ins)).first->second;
}

// Defined here, where TFbStatement is a complete type, so that the statements held in inserts_ can
// be destroyed.
TLoaderRowTable::~TLoaderRowTable() = default;
