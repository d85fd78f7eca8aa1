#include "documents/XmlLoaderDOMToDB.h"

#include "common/Money.h"
#include "documents/DocumentError.h"
#include "documents/TableColumns.h"
#include "documents/XmlTransormer.h"
#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlStream.h"
#include "shell/PathInit.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Rows per statement: an EXECUTE BLOCK of several inserts saves most of the
// per-statement cost of single ones, as long as its parameters fit in 64 KB;
// past that the engine's path is several times slower (measured).
constexpr int kBatchBytes = 60000;
constexpr int kMaxBatchRows = 64;
// Fragments are kept in VARCHAR(32000) columns of 8-bit text.
constexpr int kMaxHtmlBytes = 32000;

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
    if (v.empty() || v.size() > 10)
        return false;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = negative ? -n : n;
    return out >= INT32_MIN && out <= INT32_MAX;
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

QString rowLabel(const QString &element, int ordinal, const QString &lpName, const QString &lp) {
    QString label = QStringLiteral("wiersz %1 nr %2").arg(element).arg(ordinal);
    if (!lp.isEmpty())
        label += QStringLiteral(" (%1 %2)").arg(lpName, lp);
    return label;
}

} // namespace

// One register (sale or purchase): the columns of its table, the element to
// column map, and the rows collected for the next batch. A batch goes to
// the database as one EXECUTE BLOCK and its amounts to the in-memory table.
class TXmlLoaderDOMToDB::RowTable {
public:
    RowTable(const TXmlLoaderDOMToDB &owner, const char *table, const char *element, const char *lpName,
             const char *memTable, int variant)
        : owner_(owner), table_(QString::fromLatin1(table)), element_(QString::fromLatin1(element)),
          lpName_(QString::fromLatin1(lpName)), memTable_(QString::fromLatin1(memTable)) {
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
        int rowBytes = 0;
        for (const TTableColumns::Column &c : columns_)
            rowBytes += c.paramBytes();
        batchRows_ = std::clamp(kBatchBytes / std::max(rowBytes, 1), 1, kMaxBatchRows);
        values_.reserve(size_t(batchRows_ * columns_.size()));
        seen_.assign(size_t(columns_.size()), 0);
        if (lpColumn_ >= 0)
            lpKey_ = columns_.at(lpColumn_).name.toStdString();
    }

    // Fresh in-memory table for the amounts (scaled integers, millionths).
    void createMemoryTable() {
        QSqlQuery q(owner_.memory_);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(memTable_));
        QStringList cols;
        for (int i : amountColumns_)
            cols << columns_.at(i).name + QStringLiteral(" INTEGER");
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(memTable_, cols.join(QStringLiteral(", ")))))
            throw TDocumentError(QStringLiteral("nie można utworzyć tabeli roboczej %1: %2")
                                     .arg(memTable_, q.lastError().text()),
                                 false);
        memCreated_ = true;
    }

    void dropMemoryTable() {
        if (!memCreated_ || !owner_.memory_.isOpen())
            return;
        QSqlQuery q(owner_.memory_);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(memTable_));
        memCreated_ = false;
    }

    const QString &memTable() const { return memTable_; }
    const TTableColumns &columns() const { return columns_; }
    const std::vector<int> &amountColumns() const { return amountColumns_; }
    int count() const { return count_; }

    // Reads one row element into the batch; throws naming the row and the
    // field when a value does not fit its column.
    void addRow(xmlNodePtr row, int idDoc) {
        if (!memCreated_)
            createMemoryTable();
        ++count_;
        const size_t base = values_.size();
        values_.resize(base + size_t(columns_.size()));
        idDoc_ = idDoc;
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
            XmlCharPtr content(xmlNodeGetContent(c));
            const std::string_view text = view(content.get());
            if (text.empty())
                continue; // an empty field leaves its column null
            values_[base + size_t(col)] = convert(col, text, lpText, view(c->name));
            seen_[size_t(col)] = 1;
        }
        for (int i = 0; i < columns_.size(); ++i)
            if (i != idColumn_ && columns_.at(i).required && values_[base + size_t(i)].isNull())
                fail(lpText, std::string_view(), QStringLiteral("brak pola %1").arg(elementFor(i)));
        if (int(values_.size() / size_t(columns_.size())) >= batchRows_)
            flush();
    }

    // Writes the collected rows: one statement to the database, one to the
    // in-memory table.
    void flush() {
        const int rows = int(values_.size() / size_t(columns_.size()));
        if (rows == 0)
            return;
        owner_.step("rows");
        std::vector<int> bound;
        for (int c = 0; c < columns_.size(); ++c)
            if (seen_[size_t(c)] && c != idColumn_)
                bound.push_back(c);
        QSqlQuery &q = statementFor(rows, bound, idDoc_);
        for (int r = 0; r < rows; ++r) {
            const size_t base = size_t(r) * size_t(columns_.size());
            for (int c : bound)
                q.addBindValue(values_[base + size_t(c)]);
        }
        if (!q.exec()) {
            const int first = count_ - rows + 1;
            throw TDocumentError(QStringLiteral("baza danych odrzuciła %1 od nr %2 do nr %3: %4")
                                     .arg(rows == 1 ? QStringLiteral("wiersz %1").arg(element_)
                                                    : QStringLiteral("wiersze %1").arg(element_))
                                     .arg(first)
                                     .arg(count_)
                                     .arg(q.lastError().text()),
                                 false);
        }
        std::vector<int> amounts;
        for (int i : amountColumns_)
            if (seen_[size_t(i)])
                amounts.push_back(i);
        // Every row goes in, also one without amounts: the totals count rows.
        if (amounts.empty() && !amountColumns_.empty())
            amounts.push_back(amountColumns_.front());
        if (!amounts.empty()) {
            QSqlQuery &m = memStatementFor(rows, amounts);
            for (int r = 0; r < rows; ++r) {
                const size_t base = size_t(r) * size_t(columns_.size());
                for (int i : amounts) {
                    const QVariant &v = values_[base + size_t(i)];
                    m.addBindValue(v.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : v);
                }
            }
            if (!m.exec())
                throw TDocumentError(QStringLiteral("nie można zapisać kwot w tabeli roboczej %1: %2")
                                         .arg(memTable_, m.lastError().text()),
                                     false);
        }
        values_.clear();
    }

private:
    // The element name a required column is filled from, for messages.
    QString elementFor(int col) const { return col == lpColumn_ ? lpName_ : columns_.at(col).name; }

    [[noreturn]] void fail(const QString &lp, std::string_view field, const QString &why) const {
        QString msg = rowLabel(element_, count_, lpName_, lp);
        if (!field.empty())
            msg += QStringLiteral(", pole %1").arg(qs(field));
        throw TDocumentError(msg + QStringLiteral(": ") + why, true);
    }

    // Amounts are kept as millionths (qint64): exact, and what both the
    // database statement and the in-memory table take.
    QVariant convert(int col, std::string_view text, const QString &lp, std::string_view field) const {
        const TTableColumns::Column &c = columns_.at(col);
        switch (c.kind) {
        case TTableColumns::Kind::Integer: {
            qint64 n = 0;
            if (!parseInt(text, n))
                fail(lp, field, QStringLiteral("\"%1\" nie jest liczbą całkowitą").arg(qs(text)));
            return int(n);
        }
        case TTableColumns::Kind::Amount: {
            const auto m = TMoney::parse(text);
            if (!m)
                fail(lp, field,
                     QStringLiteral("kwota \"%1\" nie jest liczbą (oczekiwano cyfr i kropki dziesiętnej)")
                         .arg(qs(text)));
            return qlonglong(m->scaled());
        }
        case TTableColumns::Kind::Date:
        case TTableColumns::Kind::Timestamp: {
            const QDate d = parseDate(text);
            if (!d.isValid())
                fail(lp, field, QStringLiteral("data \"%1\" nie ma postaci rrrr-mm-dd").arg(qs(text)));
            return d;
        }
        case TTableColumns::Kind::Text:
            break;
        }
        const QString s = qs(text);
        if (c.length > 0 && s.size() > c.length && TTableColumns::charCount(s) > c.length)
            fail(lp, field,
                 QStringLiteral("tekst ma %1 znaków, a kolumna %2 przyjmuje najwyżej %3")
                     .arg(TTableColumns::charCount(s))
                     .arg(c.name)
                     .arg(c.length));
        return s;
    }

    // The statement for a batch of this many rows over the columns the
    // document has used so far (others stay null without a parameter). The
    // set only grows, so a document prepares few statements.
    QSqlQuery &statementFor(int rows, const std::vector<int> &bound, int idDoc) {
        Prepared &p = rows == batchRows_ ? full_ : partial_;
        if (p.query && p.rows == rows && p.columns == bound)
            return *p.query;
        QString decl;
        QString body;
        QStringList names;
        if (idColumn_ >= 0)
            names << columns_.at(idColumn_).name;
        for (int c : bound)
            names << columns_.at(c).name;
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table_, names.join(QLatin1Char(',')));
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            QStringList vals;
            if (idColumn_ >= 0)
                vals << QString::number(idDoc);
            for (int c : bound) {
                const QString name = QStringLiteral("P%1").arg(n++);
                if (!decl.isEmpty())
                    decl += QLatin1Char(',');
                decl += name + QLatin1Char(' ') + columns_.at(c).paramType() + QStringLiteral("=?");
                vals << columns_.at(c).valueExpression(name);
            }
            body += insert + vals.join(QLatin1Char(',')) + QStringLiteral(");");
        }
        p.query = std::make_unique<QSqlQuery>(owner_.db_);
        const QString sql = decl.isEmpty()
                                ? QStringLiteral("EXECUTE BLOCK AS BEGIN %1 END").arg(body)
                                : QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN %2 END").arg(decl, body);
        if (!p.query->prepare(sql))
            throw TDocumentError(QStringLiteral("nie można przygotować zapisu wierszy %1: %2")
                                     .arg(element_, p.query->lastError().text()),
                                 false);
        p.rows = rows;
        p.columns = bound;
        return *p.query;
    }

    // Likewise for the in-memory table: only the amount columns used so far.
    QSqlQuery &memStatementFor(int rows, const std::vector<int> &bound) {
        Prepared &p = rows == batchRows_ ? memFull_ : memPartial_;
        if (p.query && p.rows == rows && p.columns == bound)
            return *p.query;
        QStringList names;
        QString one = QStringLiteral("(");
        for (size_t i = 0; i < bound.size(); ++i) {
            names << columns_.at(bound[i]).name;
            one += i ? QStringLiteral(",?") : QStringLiteral("?");
        }
        one += QLatin1Char(')');
        QStringList all;
        for (int r = 0; r < rows; ++r)
            all << one;
        p.query = std::make_unique<QSqlQuery>(owner_.memory_);
        if (!p.query->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                  .arg(memTable_, names.join(QLatin1Char(',')), all.join(QLatin1Char(',')))))
            throw TDocumentError(QStringLiteral("nie można przygotować tabeli roboczej %1: %2")
                                     .arg(memTable_, p.query->lastError().text()),
                                 false);
        p.rows = rows;
        p.columns = bound;
        return *p.query;
    }

    const TXmlLoaderDOMToDB &owner_;
    QString table_;
    QString element_;
    QString lpName_;
    QString memTable_;
    TTableColumns columns_;
    std::unordered_map<std::string, int> byName_;
    std::unordered_map<std::string, int> aliases_;
    std::vector<int> amountColumns_;
    int idColumn_ = -1;
    int idDoc_ = 0;
    int batchRows_ = 1;
    int lpColumn_ = -1;
    int count_ = 0;
    bool memCreated_ = false;
    std::vector<QVariant> values_;
    struct Prepared {
        std::unique_ptr<QSqlQuery> query;
        int rows = 0;
        std::vector<int> columns;
    };
    Prepared full_;
    Prepared partial_;
    std::vector<char> seen_; // columns with a value in some row so far
    std::string lpKey_;
    Prepared memFull_;
    Prepared memPartial_;
};

TXmlLoaderDOMToDB::TXmlLoaderDOMToDB(const QSqlDatabase &db, const QSqlDatabase &memory)
    : db_(db), memory_(memory) {
    if (TPathInit *paths = PathInit())
        sPathXSL = paths->sPathXSL;
}

TXmlLoaderDOMToDB::~TXmlLoaderDOMToDB() {
    // The memory tables hold one document's amounts only.
    if (sale_)
        sale_->dropMemoryTable();
    if (purchase_)
        purchase_->dropMemoryTable();
    sale_.reset();
    purchase_.reset();
    if (memTransaction_)
        memory_.commit();
    reader_.reset();
    errors_.reset();
}

void TXmlLoaderDOMToDB::step(const char *name) const {
    if (stepHook_)
        stepHook_(name);
}

void TXmlLoaderDOMToDB::failParse() const {
    TXmlParseError e = errors_ ? errors_->parseError() : TXmlParseError();
    QString why = e.failed() ? e.positionMessage() : QStringLiteral("nie można odczytać pliku");
    throw TDocumentError(QStringLiteral("plik nie jest poprawnym dokumentem XML: ") + why, true);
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
    reader_.reset(TXmlStream::openReader(xmlFile));
    if (!reader_)
        failParse();
    xmlTextReaderPtr r = reader_.get();

    // The root element.
    readState_ = xmlTextReaderRead(r);
    while (readState_ == 1 && xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT)
        readState_ = xmlTextReaderRead(r);
    if (readState_ != 1)
        failParse();
    if (view(xmlTextReaderConstLocalName(r)) != "JPK")
        throw TDocumentError(QStringLiteral("to nie jest plik JPK (element główny %1)")
                                 .arg(qs(view(xmlTextReaderConstLocalName(r)))),
                             true);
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
            if (!have) {
                xmlAddChild(root, xmlDocCopyNode(node, headerDoc_.get(), 1));
                have = true;
            }
            readState_ = xmlTextReaderNext(r);
            continue;
        }
        readState_ = xmlTextReaderRead(r);
    }
    if (readState_ < 0)
        failParse();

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

int TXmlLoaderDOMToDB::LoadDocsToDB(int idDoc) {
    if (!reader_)
        throw TDocumentError(QStringLiteral("nie otwarto pliku"), false);
    loadRows(idDoc);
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
    sale_ = std::make_unique<RowTable>(*this, "JPK_SPRZEDAZWIERSZE", "SprzedazWiersz", "LpSprzedazy", "Sale",
                                       variant_);
    purchase_ = std::make_unique<RowTable>(*this, "JPK_ZAKUPWIERSZE", "ZakupWiersz", "LpZakupu", "Purchase",
                                           variant_);
    // The amounts of one document go in as one SQLite transaction.
    memTransaction_ = memory_.transaction();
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
        readState_ = xmlTextReaderRead(r);
    }
    if (readState_ < 0)
        failParse();
    sale_->flush();
    purchase_->flush();
    saleCount_ = sale_->count();
    purchaseCount_ = purchase_->count();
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
    const Field fields[] = {{"KODFORMULARZA", "KodFormularza", value("KodFormularza")},
                            {"WERSJASCHEMY", "wersjaSchemy", attr("wersjaSchemy")},
                            {"KODSYSTEMOWY", "kodSystemowy", attr("kodSystemowy")},
                            {"CELZLOZENIA", "CelZlozenia", value("CelZlozenia")},
                            {"DOMYSLNYKODWALUTY", "DomyslnyKodWaluty", value("DomyslnyKodWaluty")},
                            {"NAZWASYSTEMU", "NazwaSystemu", value("NazwaSystemu")}};
    for (const Field &f : fields)
        cols.checkLength(QString::fromLatin1(f.column), f.value, QString::fromLatin1(f.element));
    QSqlQuery q(db_);
    q.prepare(
        QStringLiteral("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, "
                       "WARIANTFORMULARZA, CELZLOZENIA, DOMYSLNYKODWALUTY, NAZWASYSTEMU) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(idDoc);
    q.addBindValue(fields[0].value);
    q.addBindValue(fields[1].value);
    q.addBindValue(fields[2].value);
    q.addBindValue(variant_);
    q.addBindValue(fields[3].value);
    q.addBindValue(fields[4].value);
    q.addBindValue(fields[5].value);
    if (!q.exec())
        throw TDocumentError(
            QStringLiteral("baza danych odrzuciła nagłówek dokumentu: ") + q.lastError().text(), false);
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

QString TXmlLoaderDOMToDB::transform(const TXmlDocument &doc, const QString &xslFile) const {
    TXmlTransormer transormer;
    return TXmlTransormer::ExtractBody(transormer.TransformXMLToHTML(doc, sPathXSL + xslFile));
}

void TXmlLoaderDOMToDB::insertHtml(const char *table, int idDoc, const QString &html) {
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() > kMaxHtmlBytes)
        throw TDocumentError(QStringLiteral("podgląd %1 ma %2 bajtów, a baza przyjmuje najwyżej %3")
                                 .arg(QLatin1String(table))
                                 .arg(bytes.size())
                                 .arg(kMaxHtmlBytes),
                             false);
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO %1 (ID_DOKUMENTU, HTML) VALUES (?, ?)").arg(QLatin1String(table)));
    q.addBindValue(idDoc);
    q.addBindValue(html);
    if (!q.exec())
        throw TDocumentError(QStringLiteral("baza danych odrzuciła podgląd %1: %2")
                                 .arg(QLatin1String(table), q.lastError().text()),
                             false);
}

void TXmlLoaderDOMToDB::SaveHeaderHTML(int idDoc) {
    step("html-head");
    insertHtml("JPK_NAGLOWKI_HTML", idDoc, transform(GetHeaderDocument(), QStringLiteral("jpk-Head.xsl")));
}

void TXmlLoaderDOMToDB::totals(const char *table, const QString &select, std::vector<QVariant> &out) const {
    QSqlQuery q(memory_);
    if (!q.exec(select) || !q.next())
        throw TDocumentError(QStringLiteral("nie można policzyć sum tabeli %1: %2")
                                 .arg(QLatin1String(table), q.lastError().text()),
                             false);
    out.clear();
    for (int i = 0; i < q.record().count(); ++i)
        out.push_back(q.value(i));
}

void TXmlLoaderDOMToDB::SaveSumControlHTML(int idDoc) {
    step("html-sum");
    TXmlDocument doc = CreateJPKDocument();
    xmlNodePtr root = doc.documentElement();
    std::vector<QVariant> v;
    auto money = [](const QVariant &x) {
        return QString::fromStdString(TMoney::fromScaled(x.toLongLong()).format(2));
    };
    if (saleCount_ > 0) {
        totals("Sale",
               QStringLiteral("SELECT COUNT(*), SUM((coalesce(K_16,0)+coalesce(K_18,0)+coalesce(K_20,0)+"
                              "coalesce(K_24,0)+coalesce(K_26,0)+coalesce(K_28,0)+coalesce(K_30,0)+"
                              "coalesce(K_33,0)+coalesce(K_35,0)+coalesce(K_36,0)+coalesce(K_37,0)) - "
                              "(coalesce(K_38,0)+coalesce(K_39,0))) FROM Sale"),
               v);
        xmlNodePtr ctrl = TXmlDocument::appendElement(root, QStringLiteral("SprzedazCtrl"));
        TXmlDocument::appendElement(ctrl, QStringLiteral("LiczbaWierszySprzedazy"), v[0].toString());
        TXmlDocument::appendElement(ctrl, QStringLiteral("PodatekNalezny"), money(v[1]));
    }
    if (purchaseCount_ > 0) {
        totals("Purchase",
               QStringLiteral("SELECT COUNT(*), SUM(coalesce(K_44,0)+coalesce(K_46,0)+coalesce(K_47,0)+"
                              "coalesce(K_48,0)+coalesce(K_49,0)+coalesce(K_50,0)) FROM Purchase"),
               v);
        xmlNodePtr ctrl = TXmlDocument::appendElement(root, QStringLiteral("ZakupCtrl"));
        TXmlDocument::appendElement(ctrl, QStringLiteral("LiczbaWierszyZakupow"), v[0].toString());
        TXmlDocument::appendElement(ctrl, QStringLiteral("PodatekNaliczony"), money(v[1]));
    }
    insertHtml("JPK_SUMY_HTML", idDoc, transform(doc, QStringLiteral("jpk-sum-control.xsl")));
    controlDoc_ = std::move(doc);
}

void TXmlLoaderDOMToDB::SaveVat7HTML(int idDoc) {
    step("html-vat7");
    TXmlDocument doc = GetHeaderDocument();
    xmlNodePtr root = doc.documentElement();
    std::vector<QVariant> v;
    for (RowTable *t : {sale_.get(), purchase_.get()}) {
        if (t->count() == 0 || t->amountColumns().empty())
            continue;
        QStringList sums;
        for (int i : t->amountColumns())
            sums << QStringLiteral("SUM(%1)").arg(t->columns().at(i).name);
        totals(t->memTable().toLatin1().constData(),
               QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), t->memTable()), v);
        for (size_t k = 0; k < t->amountColumns().size(); ++k) {
            if (v[k].isNull())
                continue;
            TXmlDocument::appendElement(
                root, t->columns().at(t->amountColumns()[k]).name,
                QString::fromStdString(TMoney::fromScaled(v[k].toLongLong()).format(2)));
        }
    }
    insertHtml("JPK_VAT7_HTML", idDoc, transform(doc, QStringLiteral("vat7.xsl")));
    vat7Doc_ = std::move(doc);
}
