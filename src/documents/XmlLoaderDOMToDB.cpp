#include "documents/XmlLoaderDOMToDB.h"

#include "common/Money.h"
#include "documents/DocumentError.h"
#include "documents/TableColumns.h"
#include "documents/XmlTransormer.h"
#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlLimits.h"
#include "jpkxml/XmlStream.h"
#include "jpkxml/XmlValidator.h"
#include "store/FbStatement.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Rows between two calls of the step hook ("rows").
constexpr int kRowsPerStep = 64;
// Prepared inserts a register keeps, one per set of columns its rows have.
constexpr size_t kMaxInserts = 32;
// Fragments are kept in VARCHAR(32000) columns of 8-bit text.
constexpr int kMaxHtmlBytes = 32000;
// Digits of an amount the JPK_VAT schemas allow (TKwotowy): a control total
// that needs more could never be sent.
constexpr int kAmountDigits = 18;
// Schema errors quoted in a refusal.
constexpr int kShownSchemaErrors = 3;

std::string_view view(const xmlChar *p) {
    return p ? std::string_view(reinterpret_cast<const char *>(p)) : std::string_view();
}

QString qs(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::string upper(std::string_view v) {
    std::string out(v);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string_view trimmed(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!v.empty() && blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && blank(v.back()))
        v.remove_suffix(1);
    return v;
}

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
            const char c = v[size_t(from[p] + i)];
            if (c < '0' || c > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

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

// A text longer than any form allows, refused in the validator's words.
void refuseLongText(const xmlNode *node) {
    if (const xmlNode *text = TXmlLimits::firstTooLong(node))
        throw TDocumentError(QStringLiteral("JPK niezgodny ze schematem XSD: ") +
                                 TXmlLimits::message(TXmlLimits::errorAt(text)),
                             true);
}

QString rowLabel(const QString &element, int ordinal, const QString &lpName, const QString &lp) {
    QString label = QStringLiteral("wiersz %1 nr %2").arg(element).arg(ordinal);
    if (!lp.isEmpty())
        label += QStringLiteral(" (%1 %2)").arg(lpName, lp);
    return label;
}

} // namespace

// One register (sale or purchase): the columns of its table, the element to
// column map, the exact sums of its amount columns, and the inserts. A row
// goes to the database by the prepared insert of the columns it has (a
// document has few such sets), its values bound as they were read.
class TXmlLoaderDOMToDB::RowTable {
public:
    RowTable(const TXmlLoaderDOMToDB &owner, TFbTransaction &tr, const char *table, const char *element,
             const char *lpName, int variant)
        : owner_(owner), tr_(tr), table_(QString::fromLatin1(table)), element_(QString::fromLatin1(element)),
          lpName_(QString::fromLatin1(lpName)) {
        columns_ = TTableColumns::read(owner.db_, table_);
        if (columns_.isEmpty())
            throw TDocumentError(QStringLiteral("brak tabeli %1 w bazie danych").arg(table_), false);
        for (int i = 0; i < columns_.size(); ++i) {
            const TTableColumns::Column &c = columns_.at(i);
            byName_[c.name.toStdString()] = i;
            if (c.kind == TTableColumns::Kind::Amount)
                amountColumns_.push_back(i);
        }
        idColumn_ = columns_.indexOf(QStringLiteral("ID_DOKUMENTU"));
        lpColumn_ = columns_.indexOf(lpName_.toUpper());
        if (variant == 1) {
            const bool sale = element_ == QLatin1String("SprzedazWiersz");
            const Alias *begin = sale ? std::begin(kSaleV1) : std::begin(kPurchaseV1);
            const Alias *end = sale ? std::end(kSaleV1) : std::end(kPurchaseV1);
            for (const Alias *a = begin; a != end; ++a) {
                const auto it = byName_.find(a->column);
                if (it != byName_.end())
                    aliases_[upper(a->element)] = it->second;
            }
        }
        row_.resize(size_t(columns_.size()));
        has_.assign(size_t(columns_.size()), '\0');
        seen_.assign(size_t(columns_.size()), '\0');
        sums_.assign(size_t(columns_.size()), TMoney());
        if (lpColumn_ >= 0)
            lpKey_ = columns_.at(lpColumn_).name.toStdString();
    }

    const TTableColumns &columns() const { return columns_; }
    const std::vector<int> &amountColumns() const { return amountColumns_; }
    int count() const { return count_; }
    // The exact sum of a column over the rows so far; null when no row has
    // a value in it.
    std::optional<TMoney> sum(int col) const {
        if (col < 0 || !seen_[size_t(col)])
            return std::nullopt;
        return sums_[size_t(col)];
    }
    std::optional<TMoney> sum(const char *column) const {
        return sum(columns_.indexOf(QString::fromLatin1(column)));
    }

    // Reads one row element and inserts it; throws naming the row and the
    // field when a value does not fit its column.
    void addRow(xmlNodePtr row, int idDoc) {
        ++count_;
        std::fill(has_.begin(), has_.end(), '\0');
        QString lpText;
        // The row's Lp first, so that every message can name it.
        if (lpColumn_ >= 0) {
            for (xmlNodePtr c = row->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && upper(view(c->name)) == lpKey_) {
                    XmlCharPtr text(xmlNodeGetContent(c));
                    lpText = qs(trimmed(view(text.get())));
                    break;
                }
        }
        XmlCharPtr content;
        for (xmlNodePtr c = row->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            const std::string key = upper(view(c->name));
            int col = -1;
            if (const auto a = aliases_.find(key); a != aliases_.end())
                col = a->second;
            else if (const auto n = byName_.find(key); n != byName_.end())
                col = n->second;
            if (col < 0 || col == idColumn_)
                fail(lpText, view(c->name), QStringLiteral("pole nie ma kolumny w tabeli %1").arg(table_));
            // A field of one text node is read in place.
            std::string_view text;
            if (!c->children) {
                text = std::string_view();
            } else if (!c->children->next && c->children->type == XML_TEXT_NODE) {
                text = view(c->children->content);
            } else {
                content.reset(xmlNodeGetContent(c));
                text = view(content.get());
            }
            if (text.empty()) {
                has_[size_t(col)] = '\0'; // an empty field leaves its column null
                continue;
            }
            convert(col, text, lpText, view(c->name));
            has_[size_t(col)] = '\1';
            seen_[size_t(col)] = '\1';
        }
        for (int i = 0; i < columns_.size(); ++i)
            if (i != idColumn_ && columns_.at(i).required && !has_[size_t(i)])
                fail(lpText, std::string_view(), QStringLiteral("brak pola %1").arg(elementFor(i)));
        if ((count_ - 1) % kRowsPerStep == 0)
            owner_.step("rows");
        insert(idDoc);
    }

private:
    // A value as it goes to its parameter.
    struct Value {
        qint64 number = 0; // integers, amounts in units of the column's scale
        std::string text;
        int year = 0, month = 0, day = 0;
    };
    // A prepared insert and the columns it names after ID_DOKUMENTU.
    struct Insert {
        std::unique_ptr<TFbStatement> statement;
        std::vector<int> columns;
    };

    // The element name a required column is filled from, for messages.
    QString elementFor(int col) const { return col == lpColumn_ ? lpName_ : columns_.at(col).name; }

    [[noreturn]] void fail(const QString &lp, std::string_view field, const QString &why) const {
        QString msg = rowLabel(element_, count_, lpName_, lp);
        if (!field.empty())
            msg += QStringLiteral(", pole %1").arg(qs(field));
        throw TDocumentError(msg + QStringLiteral(": ") + why, true);
    }

    // Checks a value against its column and keeps it for the insert.
    // Amounts are kept as whole units of the column's scale: exact, and
    // added up on the way for the totals.
    void convert(int col, std::string_view text, const QString &lp, std::string_view field) {
        const TTableColumns::Column &c = columns_.at(col);
        Value &v = row_[size_t(col)];
        switch (c.kind) {
        case TTableColumns::Kind::Integer: {
            qint64 n = 0;
            if (!parseInt(text, n))
                fail(lp, field, QStringLiteral("\"%1\" nie jest liczbą całkowitą").arg(qs(text)));
            if (n > c.maxInteger || n < -c.maxInteger)
                fail(lp, field,
                     QStringLiteral("liczba %1 przekracza zakres bazy danych (najwyżej %2)")
                         .arg(qs(trimmed(text)))
                         .arg(c.maxInteger));
            v.number = n;
            return;
        }
        case TTableColumns::Kind::Amount: {
            const auto m = TMoney::parse(text);
            if (!m)
                fail(lp, field,
                     QStringLiteral("kwota \"%1\" nie jest liczbą (oczekiwano cyfr i kropki dziesiętnej)")
                         .arg(qs(text)));
            const auto units = m->toUnits(c.scale);
            if (!units) {
                // More decimals than the column keeps, or too large for it.
                if (TMoney::parse(m->format(c.scale)) != m)
                    fail(lp, field,
                         QStringLiteral("kwota \"%1\" ma więcej niż %2 cyfry po kropce")
                             .arg(qs(trimmed(text)))
                             .arg(c.scale));
                fail(lp, field,
                     QStringLiteral("kwota %1 przekracza zakres bazy danych (największa kwota: %2)")
                         .arg(qs(trimmed(text)),
                              QString::fromStdString(TMoney::fromUnits(INT64_MAX, c.scale).format(c.scale))));
            }
            sums_[size_t(col)] += *m;
            v.number = *units;
            return;
        }
        case TTableColumns::Kind::Date:
        case TTableColumns::Kind::Timestamp: {
            const QDate d = parseDate(text);
            if (!d.isValid())
                fail(lp, field, QStringLiteral("data \"%1\" nie ma postaci rrrr-mm-dd").arg(qs(text)));
            v.year = d.year();
            v.month = d.month();
            v.day = d.day();
            return;
        }
        case TTableColumns::Kind::Real:
        case TTableColumns::Kind::Text:
            break;
        }
        // Characters as the database counts them: UTF-8 bytes that start one.
        if (c.length > 0 && text.size() > size_t(c.length)) {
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

    void insert(int idDoc) {
        Insert &ins = statementFor();
        TFbStatement &st = *ins.statement;
        int p = 0;
        try {
            if (idColumn_ >= 0)
                st.setUnits(p++, idDoc);
            for (int col : ins.columns) {
                const int i = p++;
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
                    st.setUnits(i, v.number * power10(st.scaleOf(i) - columns_.at(col).scale));
                    break;
                case TTableColumns::Kind::Date:
                case TTableColumns::Kind::Timestamp:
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
    Insert &statementFor() {
        std::string key(has_.begin(), has_.end());
        if (const auto it = inserts_.find(key); it != inserts_.end())
            return it->second;
        if (inserts_.size() >= kMaxInserts) {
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

    static qint64 power10(int n) {
        qint64 p = 1;
        while (n-- > 0)
            p *= 10;
        return p;
    }

    const TXmlLoaderDOMToDB &owner_;
    TFbTransaction &tr_;
    QString table_;
    QString element_;
    QString lpName_;
    TTableColumns columns_;
    std::unordered_map<std::string, int> byName_;
    std::unordered_map<std::string, int> aliases_;
    std::vector<int> amountColumns_;
    int idColumn_ = -1;
    int lpColumn_ = -1;
    int count_ = 0;
    std::vector<Value> row_;   // the row being read, by column
    std::vector<char> has_;    // columns the row has a value in
    std::vector<char> seen_;   // columns with a value in some row so far
    std::vector<TMoney> sums_; // per amount column, over every row
    std::unordered_map<std::string, Insert> inserts_;
    std::string lpKey_;
};

TXmlLoaderDOMToDB::TXmlLoaderDOMToDB(const QSqlDatabase &db, const QString &pathXSD, const QString &pathXSL)
    : db_(db), sPathXSL(pathXSL), sPathXSD(pathXSD) {}

TXmlLoaderDOMToDB::~TXmlLoaderDOMToDB() {
    sale_.reset();
    purchase_.reset();
    reader_.reset();
    vctxt_.reset();
    validator_.reset();
    errors_.reset();
}

void TXmlLoaderDOMToDB::step(const char *name) const {
    if (stepHook_)
        stepHook_(name);
}

void TXmlLoaderDOMToDB::failParse() const {
    TXmlParseError e = errors_ ? errors_->parseError() : TXmlParseError();
    if (TXmlLimits::isLimit(e))
        throw TDocumentError(QStringLiteral("JPK niezgodny ze schematem XSD: ") + TXmlLimits::message(e),
                             true);
    QString why = e.failed() ? e.positionMessage() : QStringLiteral("nie można odczytać pliku");
    throw TDocumentError(QStringLiteral("plik nie jest poprawnym dokumentem XML: ") + why, true);
}

void TXmlLoaderDOMToDB::checkSchema() const {
    if (!errors_ || errors_->schemaErrorCount() == 0)
        return;
    const QStringList shown = errors_->schemaErrors().mid(0, kShownSchemaErrors);
    QString msg = QStringLiteral("JPK niezgodny ze schematem XSD: ") + shown.join(QStringLiteral("; "));
    if (errors_->schemaErrorCount() > shown.size())
        msg += QStringLiteral(" (łącznie błędów: %1)").arg(errors_->schemaErrorCount());
    throw TDocumentError(msg, true);
}

void TXmlLoaderDOMToDB::reportProgress(bool force) {
    if (!progress_ || !reader_)
        return;
    const qint64 done = force ? fileSize_ : qint64(xmlTextReaderByteConsumed(reader_.get()));
    if (done == lastProgress_)
        return;
    lastProgress_ = done;
    progress_(done, fileSize_);
}

void TXmlLoaderDOMToDB::OpenFile(const QString &xmlFile) {
    file_ = xmlFile;
    const QFileInfo info(xmlFile);
    if (!info.isFile())
        throw TDocumentError(QStringLiteral("plik nie istnieje"), true);
    fileSize_ = info.size();
    errors_ = std::make_unique<TXmlErrorScope>();

    // Validation at the door: the file is checked against its variant's
    // schema in the same pass that reads it, and nothing it holds is kept
    // unless the whole file passes. The control elements may be absent (a
    // merged file carries none); the totals come from the rows.
    QString rootNs, rootName;
    TXmlParseError early;
    if (!TXmlStream::rootElement(xmlFile, &rootNs, &rootName, &early)) {
        errors_->setParseError(early);
        failParse();
    }
    if (rootName != QLatin1String("JPK"))
        throw TDocumentError(QStringLiteral("to nie jest plik JPK (element główny %1)").arg(rootName), true);
    try {
        validator_ = std::make_unique<TXmlValidator>(sPathXSD);
    } catch (const std::exception &e) {
        throw TDocumentError(QString::fromUtf8(e.what()), false);
    }
    QStringList why;
    xmlSchemaPtr schema = validator_->compiledSchema(rootNs, true, &why);
    if (!schema)
        throw TDocumentError(
            QStringLiteral("JPK niezgodny ze schematem XSD: ") + why.join(QStringLiteral("; ")), true);

    reader_.reset(TXmlStream::openReader(xmlFile));
    if (!reader_)
        failParse();
    xmlTextReaderPtr r = reader_.get();
    vctxt_.reset(xmlSchemaNewValidCtxt(schema));
    if (!vctxt_ || xmlTextReaderSchemaValidateCtxt(r, vctxt_.get(), 0) != 0)
        throw TDocumentError(QStringLiteral("nie można rozpocząć sprawdzania zgodności ze schematem XSD"),
                             false);

    // The root element.
    readState_ = xmlTextReaderRead(r);
    while (readState_ == 1 && xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT)
        readState_ = xmlTextReaderRead(r);
    if (readState_ != 1)
        failParse();
    NS = qs(view(xmlTextReaderConstNamespaceUri(r)));
    {
        XmlCharPtr etd(xmlTextReaderGetAttribute(r, BAD_CAST "xmlns:etd"));
        ETDNS = qs(view(etd.get()));
    }
    headerDoc_ = CreateJPKDocument();
    xmlNodePtr root = headerDoc_.documentElement();
    const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
    readState_ = empty ? 0 : xmlTextReaderRead(r);

    // Naglowek and Podmiot1 come before the rows; keep the first of each.
    bool haveNaglowek = false;
    bool havePodmiot = false;
    while (readState_ == 1) {
        const int type = xmlTextReaderNodeType(r);
        const int depth = xmlTextReaderDepth(r);
        if (depth == 0 && type == XML_READER_TYPE_END_ELEMENT)
            break;
        if (depth == 1 && type == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = view(xmlTextReaderConstLocalName(r));
            const bool naglowek = name == "Naglowek";
            if (!naglowek && name != "Podmiot1")
                break; // the first row: LoadDocsToDB goes on from here
            bool &have = naglowek ? haveNaglowek : havePodmiot;
            xmlNodePtr node = xmlTextReaderExpand(r);
            if (!node)
                failParse();
            refuseLongText(node);
            if (!have) {
                xmlAddChild(root, xmlDocCopyNode(node, headerDoc_.get(), 1));
                have = true;
            }
            readState_ = xmlTextReaderNext(r);
            continue;
        }
        refuseLongText(xmlTextReaderCurrentNode(r)); // text between the elements
        readState_ = xmlTextReaderRead(r);
    }
    if (readState_ < 0)
        failParse();
    checkSchema();

    // The variant decides nothing for the header, but a file of an unknown
    // one has no schema and could never be sent.
    const xmlNodePtr wariant =
        headerDoc_.selectSingleNode(QStringLiteral("//*[local-name()='WariantFormularza']"));
    const QString wariantText = TXmlDocument::text(wariant).trimmed();
    bool ok = false;
    variant_ = wariantText.toInt(&ok);
    if (!ok || TJpkVariant::find(variant_).isNull())
        throw TDocumentError(
            wariantText.isEmpty()
                ? QStringLiteral("brak elementu WariantFormularza w nagłówku")
                : QStringLiteral("nieznany wariant formularza \"%1\" (znane: 1, 2, 3)").arg(wariantText),
            true);
    reportProgress();
}

int TXmlLoaderDOMToDB::LoadDocsToDB(int idDoc, TFbTransaction &tr) {
    if (!reader_)
        throw TDocumentError(QStringLiteral("nie otwarto pliku"), false);
    tr_ = &tr;
    loadRows(idDoc);
    checkTotals();
    if (saleCount_ + purchaseCount_ > 0)
        LoadHeaderToDB(idDoc);
    SaveHeaderHTML(idDoc);
    if (saleCount_ + purchaseCount_ > 0) {
        SaveSumControlHTML(idDoc);
        SaveVat7HTML(idDoc);
    }
    reportProgress(true);
    return saleCount_ + purchaseCount_;
}

void TXmlLoaderDOMToDB::loadRows(int idDoc) {
    xmlTextReaderPtr r = reader_.get();
    sale_ = std::make_unique<RowTable>(*this, *tr_, "JPK_SPRZEDAZWIERSZE", "SprzedazWiersz", "LpSprzedazy",
                                       variant_);
    purchase_ =
        std::make_unique<RowTable>(*this, *tr_, "JPK_ZAKUPWIERSZE", "ZakupWiersz", "LpZakupu", variant_);
    int sinceProgress = 0;
    while (readState_ == 1) {
        if (xmlTextReaderDepth(r) == 1 && xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = view(xmlTextReaderConstLocalName(r));
            RowTable *table = name == "SprzedazWiersz" ? sale_.get()
                              : name == "ZakupWiersz"  ? purchase_.get()
                                                       : nullptr;
            if (table) {
                xmlNodePtr node = xmlTextReaderExpand(r);
                if (!node)
                    failParse();
                refuseLongText(node);
                checkSchema(); // the row as the schema sees it, before its values are read
                if (rowHook_)
                    rowHook_(node);
                table->addRow(node, idDoc);
                if (++sinceProgress >= 1000) {
                    sinceProgress = 0;
                    reportProgress();
                }
            }
            // Rows, control totals and anything else are skipped whole.
            readState_ = xmlTextReaderNext(r);
            continue;
        }
        refuseLongText(xmlTextReaderCurrentNode(r));
        readState_ = xmlTextReaderRead(r);
    }
    if (readState_ < 0)
        failParse();
    checkSchema();
    if (xmlTextReaderIsValid(r) != 1)
        throw TDocumentError(QStringLiteral("JPK niezgodny ze schematem XSD"), true);
    saleCount_ = sale_->count();
    purchaseCount_ = purchase_->count();
}

TMoney TXmlLoaderDOMToDB::podatekNalezny() const {
    TMoney tax;
    for (const char *k :
         {"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"})
        tax += sale_->sum(k).value_or(TMoney());
    for (const char *k : {"K_38", "K_39"})
        tax -= sale_->sum(k).value_or(TMoney());
    return tax;
}

TMoney TXmlLoaderDOMToDB::podatekNaliczony() const {
    TMoney tax;
    for (const char *k : {"K_44", "K_46", "K_47", "K_48", "K_49", "K_50"})
        tax += purchase_->sum(k).value_or(TMoney());
    return tax;
}

// A control total the rebuilt file could not carry is refused now, not
// when the document is sent.
void TXmlLoaderDOMToDB::checkTotals() const {
    const std::pair<const char *, TMoney> totals[] = {
        {"PodatekNalezny", saleCount_ > 0 ? podatekNalezny() : TMoney()},
        {"PodatekNaliczony", purchaseCount_ > 0 ? podatekNaliczony() : TMoney()}};
    for (const auto &[name, total] : totals)
        if (total.totalDigits() > kAmountDigits)
            throw TDocumentError(QStringLiteral("suma kontrolna %1 = %2 ma %3 cyfr, a plik JPK_VAT przyjmuje "
                                                "najwyżej %4")
                                     .arg(QLatin1String(name), QString::fromStdString(total.format(2)))
                                     .arg(total.totalDigits())
                                     .arg(kAmountDigits),
                                 true);
}

void TXmlLoaderDOMToDB::LoadHeaderToDB(int idDoc) {
    step("header");
    auto value = [&](const char *name) {
        return TXmlDocument::text(headerDoc_.selectSingleNode(
                                      QStringLiteral("//*[local-name()='%1']").arg(QLatin1String(name))))
            .trimmed();
    };
    const xmlNodePtr kod = headerDoc_.selectSingleNode(QStringLiteral("//*[local-name()='KodFormularza']"));
    auto attr = [&](const char *name) {
        if (!kod)
            return QString();
        XmlCharPtr v(xmlGetProp(kod, BAD_CAST name));
        return qs(view(v.get())).trimmed();
    };
    const TTableColumns cols = TTableColumns::read(db_, QStringLiteral("JPK_NAGLOWKI"));
    struct Field {
        const char *column;
        const char *element;
        QString value;
    };
    // The header, and the subject data the document keeps as it was stored.
    const Field fields[] = {{"KODFORMULARZA", "KodFormularza", value("KodFormularza")},
                            {"WERSJASCHEMY", "wersjaSchemy", attr("wersjaSchemy")},
                            {"KODSYSTEMOWY", "kodSystemowy", attr("kodSystemowy")},
                            {"CELZLOZENIA", "CelZlozenia", value("CelZlozenia")},
                            {"DOMYSLNYKODWALUTY", "DomyslnyKodWaluty", value("DomyslnyKodWaluty")},
                            {"NAZWASYSTEMU", "NazwaSystemu", value("NazwaSystemu")},
                            {"DATAWYTWORZENIAJPK", "DataWytworzeniaJPK", value("DataWytworzeniaJPK")},
                            {"NIP", "NIP", value("NIP")},
                            {"PELNANAZWA", "PelnaNazwa", value("PelnaNazwa")},
                            {"REGON", "REGON", value("REGON")},
                            {"KODKRAJU", "KodKraju", value("KodKraju")},
                            {"WOJEWODZTWO", "Wojewodztwo", value("Wojewodztwo")},
                            {"POWIAT", "Powiat", value("Powiat")},
                            {"GMINA", "Gmina", value("Gmina")},
                            {"ULICA", "Ulica", value("Ulica")},
                            {"NRDOMU", "NrDomu", value("NrDomu")},
                            {"NRLOKALU", "NrLokalu", value("NrLokalu")},
                            {"MIEJSCOWOSC", "Miejscowosc", value("Miejscowosc")},
                            {"KODPOCZTOWY", "KodPocztowy", value("KodPocztowy")},
                            {"POCZTA", "Poczta", value("Poczta")},
                            {"EMAIL", "Email", value("Email")},
                            {"KODURZEDU", "KodUrzedu", value("KodUrzedu")}};
    QStringList names;
    for (const Field &f : fields) {
        cols.checkLength(QString::fromLatin1(f.column), f.value, QString::fromLatin1(f.element));
        names << QString::fromLatin1(f.column);
    }
    try {
        TFbStatement q(
            *tr_,
            QStringLiteral("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, WARIANTFORMULARZA, %1) VALUES (?, ?%2)")
                .arg(names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(names.size())));
        int p = 0;
        q.setValue(p++, idDoc);
        q.setValue(p++, variant_);
        for (const Field &f : fields)
            q.setValue(p++, f.value);
        q.execute();
    } catch (const TFbError &e) {
        throw TDocumentError(QStringLiteral("baza danych odrzuciła nagłówek dokumentu: ") + e.text(), false);
    }
}

TXmlDocument TXmlLoaderDOMToDB::CreateJPKDocument() const {
    TXmlDocument doc;
    xmlNodePtr root = doc.createRoot(QStringLiteral("JPK"), NS);
    if (!ETDNS.isEmpty())
        xmlNewNs(root, BAD_CAST ETDNS.toUtf8().constData(), BAD_CAST "etd");
    return doc;
}

TXmlDocument TXmlLoaderDOMToDB::GetHeaderDocument() const {
    TXmlDocument doc = CreateJPKDocument();
    xmlNodePtr root = doc.documentElement();
    for (xmlNodePtr n = headerDoc_.documentElement()->children; n; n = n->next)
        xmlAddChild(root, xmlDocCopyNode(n, doc.get(), 1));
    return doc;
}

// The body of a style sheet's page. A sheet that cannot be loaded or fails
// fails the store: an error page is never kept as a document's view.
QString TXmlLoaderDOMToDB::transform(const TXmlDocument &doc, const QString &xslFile) const {
    TXmlTransormer transormer(sPathXSL);
    std::unique_ptr<TXslStylesheet> sheet = transormer.GetXSLDocument(sPathXSL + xslFile);
    if (!sheet)
        throw TDocumentError(QStringLiteral("nie można utworzyć podglądu: %1").arg(transormer.LoadError()),
                             false);
    const QByteArray out = sheet->transform(doc);
    if (out.isNull())
        throw TDocumentError(QStringLiteral("nie można utworzyć podglądu arkuszem \"%1\": %2")
                                 .arg(xslFile, sheet->errorText().trimmed().isEmpty()
                                                   ? QStringLiteral("przekształcenie XSLT nie powiodło się")
                                                   : sheet->errorText().trimmed()),
                             false);
    const QString html = QString::fromUtf8(out);
    if (!html.contains(QStringLiteral("<body>"), Qt::CaseInsensitive) ||
        !html.contains(QStringLiteral("</body>"), Qt::CaseInsensitive))
        throw TDocumentError(
            QStringLiteral("arkusz \"%1\" nie utworzył strony (brak <body> ... </body>)").arg(xslFile),
            false);
    return TXmlTransormer::ExtractBody(html);
}

void TXmlLoaderDOMToDB::insertHtml(const char *table, int idDoc, const QString &html) {
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() > kMaxHtmlBytes)
        throw TDocumentError(QStringLiteral("podgląd %1 ma %2 bajtów, a baza przyjmuje najwyżej %3")
                                 .arg(QLatin1String(table))
                                 .arg(bytes.size())
                                 .arg(kMaxHtmlBytes),
                             false);
    try {
        TFbStatement q(
            *tr_,
            QStringLiteral("INSERT INTO %1 (ID_DOKUMENTU, HTML) VALUES (?, ?)").arg(QLatin1String(table)));
        q.setValue(0, idDoc);
        q.setText(1, std::string_view(bytes.constData(), size_t(bytes.size())));
        q.execute();
    } catch (const TFbError &e) {
        throw TDocumentError(
            QStringLiteral("baza danych odrzuciła podgląd %1: %2").arg(QLatin1String(table), e.text()),
            false);
    }
}

void TXmlLoaderDOMToDB::SaveHeaderHTML(int idDoc) {
    step("html-head");
    insertHtml("JPK_NAGLOWKI_HTML", idDoc, transform(GetHeaderDocument(), QStringLiteral("jpk-Head.xsl")));
}

void TXmlLoaderDOMToDB::SaveSumControlHTML(int idDoc) {
    step("html-sum");
    TXmlDocument doc = CreateJPKDocument();
    xmlNodePtr root = doc.documentElement();
    if (saleCount_ > 0) {
        xmlNodePtr ctrl = TXmlDocument::appendElement(root, QStringLiteral("SprzedazCtrl"));
        TXmlDocument::appendElement(ctrl, QStringLiteral("LiczbaWierszySprzedazy"),
                                    QString::number(saleCount_));
        TXmlDocument::appendElement(ctrl, QStringLiteral("PodatekNalezny"),
                                    QString::fromStdString(podatekNalezny().format(2)));
    }
    if (purchaseCount_ > 0) {
        xmlNodePtr ctrl = TXmlDocument::appendElement(root, QStringLiteral("ZakupCtrl"));
        TXmlDocument::appendElement(ctrl, QStringLiteral("LiczbaWierszyZakupow"),
                                    QString::number(purchaseCount_));
        TXmlDocument::appendElement(ctrl, QStringLiteral("PodatekNaliczony"),
                                    QString::fromStdString(podatekNaliczony().format(2)));
    }
    insertHtml("JPK_SUMY_HTML", idDoc, transform(doc, QStringLiteral("jpk-sum-control.xsl")));
    controlDoc_ = std::move(doc);
}

void TXmlLoaderDOMToDB::SaveVat7HTML(int idDoc) {
    step("html-vat7");
    TXmlDocument doc = GetHeaderDocument();
    xmlNodePtr root = doc.documentElement();
    for (RowTable *t : {sale_.get(), purchase_.get()}) {
        if (t->count() == 0)
            continue;
        for (int col : t->amountColumns())
            if (const auto total = t->sum(col))
                TXmlDocument::appendElement(root, t->columns().at(col).name,
                                            QString::fromStdString(total->format(2)));
    }
    insertHtml("JPK_VAT7_HTML", idDoc, transform(doc, QStringLiteral("vat7.xsl")));
    vat7Doc_ = std::move(doc);
}
