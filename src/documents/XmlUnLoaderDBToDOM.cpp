#include "documents/XmlUnLoaderDBToDOM.h"

#include "common/Money.h"
#include "common/TargetFile.h"
#include "common/XmlEscape.h"
#include "documents/TableColumns.h"
#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlEscape.h"
#include "store/FbStatement.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimeZone>

#include <QUtf8StringView>

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const char *const kCrLf = "\r\n";

// Buffered writer of the rebuilt file: UTF-8, CR LF, TAB indentation.
class Writer {
public:
    explicit Writer(QSaveFile &file) : file_(file) { buf_.reserve(kChunk + 4096); }

    void raw(const char *s) { buf_ += s; }
    void raw(std::string_view s) { buf_ += s; }
    // Line break and indentation before an element at this depth.
    void indent(int depth) {
        buf_ += kCrLf;
        buf_.append(size_t(depth), '\t');
    }
    void open(int depth, std::string_view name) {
        indent(depth);
        tag("<", name);
    }
    void close(int depth, std::string_view name) {
        indent(depth);
        tag("</", name);
    }
    void element(int depth, std::string_view name, std::string_view utf8) {
        indent(depth);
        tag("<", name);
        XmlEscape::append(buf_, utf8, XmlEscape::Context::Text);
        tag("</", name);
        maybeFlush();
    }
    void element(int depth, std::string_view name, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        element(depth, name, std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    // Text escaped once; characters XML cannot carry are left out.
    void escaped(const QString &text, bool attribute = false) {
        const QByteArray utf8 = text.toUtf8();
        XmlEscape::append(buf_, std::string_view(utf8.constData(), size_t(utf8.size())),
                          attribute ? XmlEscape::Context::Attribute : XmlEscape::Context::Text);
    }
    void maybeFlush() {
        if (buf_.size() >= kChunk)
            flush();
    }
    void flush() {
        if (!buf_.empty() && file_.write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size()))
            throw std::runtime_error(QStringLiteral("Nie można zapisać pliku \"%1\": %2")
                                         .arg(file_.fileName(), file_.errorString())
                                         .toStdString());
        buf_.clear();
    }

private:
    void tag(const char *open, std::string_view name) {
        buf_ += open;
        buf_ += name;
        buf_ += '>';
    }

    static constexpr size_t kChunk = 1 << 16;
    QSaveFile &file_;
    std::string buf_;
};

// An amount in whole units of its scale as text with two decimals, exactly
// as TMoney gives it; scales past two go through TMoney for its rounding.
void appendAmount(std::string &out, qint64 units, int scale) {
    if (scale > 2 || units == std::numeric_limits<qint64>::min()) {
        out += TMoney::fromUnits(units, scale).format(2);
        return;
    }
    unsigned long long mag = units < 0 ? 0ULL - static_cast<unsigned long long>(units) : units;
    for (int s = scale; s < 2; ++s) {
        if (mag > std::numeric_limits<unsigned long long>::max() / 10) {
            out += TMoney::fromUnits(units, scale).format(2);
            return;
        }
        mag *= 10;
    }
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, mag);
    std::string_view d(digits, size_t(r.ptr - digits));
    if (units < 0)
        out += '-';
    if (d.size() < 3) {
        out += "0.";
        out.append(3 - d.size() - 1, '0');
        out += d;
        return;
    }
    out.append(d.substr(0, d.size() - 2));
    out += '.';
    out.append(d.substr(d.size() - 2));
}

QString dateText(const QVariant &v) {
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString s = v.toString().trimmed();
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
}

// A column's name as an SQL identifier.
QString quotedName(const QString &name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Whether CleanText would leave these UTF-8 bytes as they are: valid UTF-8
// with no TAB, CR or LF, no "&" or ";" (escapes and their leftovers), no
// doubled blank and nothing to trim. Most stored texts are; the rest take
// CleanText's own road.
bool alreadyClean(std::string_view s) {
    if (s.empty())
        return true;
    char prev = 0;
    bool ascii = true;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ';' || (c == ' ' && prev == ' '))
            return false;
        ascii = ascii && c < 0x80;
        prev = ch;
    }
    const auto first = static_cast<unsigned char>(s.front()), last = static_cast<unsigned char>(s.back());
    if (first <= 0x20 || first >= 0x80 || last <= 0x20)
        return false;
    if (ascii)
        return true;
    if (!QUtf8StringView(s.data(), qsizetype(s.size())).isValidUtf8())
        return false;
    if (last < 0x80)
        return true;
    // A text ending in a letter beyond ASCII: trimmed only if it is a blank.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const QString tail = QString::fromUtf8(s.data() + start, qsizetype(s.size() - start));
    return !tail.isEmpty() && !tail.back().isSpace();
}

// Amount text as stored (exact) to two decimals; other text as it is.
QString amountText(const QVariant &v) {
    const QString s = v.toString();
    const auto m = TMoney::parse(s.toStdString());
    return m ? QString::fromStdString(m->format(2)) : s;
}

// A row element's field: its element name in the rebuilt file and the
// column it comes from.
struct FieldMap {
    const char *column;
    const char *element;
};
// JPK_VAT(1) rows: their own names and order; purchase amounts numbered one
// lower than the columns, which follow the JPK_VAT(3) numbering.
const FieldMap kSaleV1[] = {{"LPSPRZEDAZY", "LpSprzedazy"},
                            {"DATASPRZEDAZY", "DataSprzedazy"},
                            {"DATAWYSTAWIENIA", "DataWystawienia"},
                            {"DOWODSPRZEDAZY", "NrDokumentu"},
                            {"NAZWAKONTRAHENTA", "NazwaNabywcy"},
                            {"ADRESKONTRAHENTA", "AdresNabywcy"},
                            {"K_10", "K_10"},
                            {"K_11", "K_11"},
                            {"K_12", "K_12"},
                            {"K_13", "K_13"},
                            {"K_14", "K_14"},
                            {"K_15", "K_15"},
                            {"K_16", "K_16"},
                            {"K_17", "K_17"},
                            {"K_18", "K_18"},
                            {"K_19", "K_19"},
                            {"K_20", "K_20"},
                            {"K_21", "K_21"},
                            {"K_22", "K_22"},
                            {"K_23", "K_23"},
                            {"K_24", "K_24"},
                            {"K_25", "K_25"},
                            {"K_26", "K_26"},
                            {"K_27", "K_27"},
                            {"K_28", "K_28"},
                            {"K_29", "K_29"},
                            {"K_30", "K_30"},
                            {"K_31", "K_31"},
                            {"K_32", "K_32"},
                            {"K_33", "K_33"},
                            {"K_34", "K_34"},
                            {"K_35", "K_35"},
                            {"K_36", "K_36"},
                            {"K_37", "K_37"},
                            {"K_38", "K_38"}};
const FieldMap kPurchaseV1[] = {{"LPZAKUPU", "LpZakupu"},
                                {"NAZWADOSTAWCY", "NazwaWystawcy"},
                                {"ADRESDOSTAWCY", "AdresWystawcy"},
                                {"NRDOSTAWCY", "NrIdWystawcy"},
                                {"DOWODZAKUPU", "NrFaktury"},
                                {"DATAWPLYWU", "DataWplywuFaktury"},
                                {"K_43", "K_42"},
                                {"K_44", "K_43"},
                                {"K_45", "K_44"},
                                {"K_46", "K_45"},
                                {"K_47", "K_46"},
                                {"K_48", "K_47"},
                                {"K_49", "K_48"}};

enum class ValueKind { Text, Date, Amount, Number };

struct OutField {
    int column = 0; // in the select
    QString name;   // of the table's column
    std::string element;
    ValueKind kind = ValueKind::Text;
    bool amountAsText = false; // finer than TMoney keeps: the engine's text
};

// The control totals of a register, in the columns' numbering (JPK_VAT(1)
// files number the purchase amounts one lower): taxes added, corrections
// taken off.
struct CtrlRule {
    const char *plus[11];
    const char *minus[2];
};
const CtrlRule kSaleCtrl = {
    {"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"},
    {"K_38", "K_39"}};
const CtrlRule kPurchaseCtrl = {{"K_44", "K_46", "K_47", "K_48", "K_49", "K_50"}, {}};

} // namespace

TXmlUnLoaderDBToDOM::TXmlUnLoaderDBToDOM(int idDoc, QSqlDatabase db) : db_(std::move(db)) {
    static const FieldMap kDictionary[] = {{"LPZAKUPU", "LpZakupu"},
                                           {"NRDOSTAWCY", "NrDostawcy"},
                                           {"NAZWADOSTAWCY", "NazwaDostawcy"},
                                           {"ADRESDOSTAWCY", "AdresDostawcy"},
                                           {"DOWODZAKUPU", "DowodZakupu"},
                                           {"DATAZAKUPU", "DataZakupu"},
                                           {"DATAWPLYWU", "DataWplywu"},
                                           {"LPSPRZEDAZY", "LpSprzedazy"},
                                           {"NRKONTRAHENTA", "NrKontrahenta"},
                                           {"NAZWAKONTRAHENTA", "NazwaKontrahenta"},
                                           {"ADRESKONTRAHENTA", "AdresKontrahenta"},
                                           {"DOWODSPRZEDAZY", "DowodSprzedazy"},
                                           {"DATASPRZEDAZY", "DataSprzedazy"},
                                           {"DATAWYSTAWIENIA", "DataWystawienia"}};
    for (const FieldMap &f : kDictionary)
        Dictionary.insert(QString::fromLatin1(f.column), QString::fromLatin1(f.element));

    if (!db_.isOpen())
        return;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT WARIANTFORMULARZA FROM JPK_V_NAGLOWKI WHERE ID = ?"));
    q.addBindValue(idDoc);
    if (!q.exec() || !q.next())
        return;
    const int wariant = q.value(0).toInt();
    if (q.next())
        return; // more than one header row: not a document this program wrote
    const TJpkVariant v = TJpkVariant::find(wariant);
    wariant_ = wariant;
    NS = v.ns;
    ETDNS = v.etdNs;
}

TXmlUnLoaderDBToDOM::~TXmlUnLoaderDBToDOM() = default;

QString TXmlUnLoaderDBToDOM::CleanText(const QString &text) {
    QString s = text.trimmed();
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s = s.trimmed();
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    while (s.contains(QStringLiteral("&amp;")))
        s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    blankEscapeLeftovers(s);
    while (s.contains(QStringLiteral("  ")))
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s.trimmed();
}

QString TXmlUnLoaderDBToDOM::ElementName(const QString &column) const {
    return Dictionary.value(column.toUpper(), column);
}

QString TXmlUnLoaderDBToDOM::FieldValue(const QString &column, const QString &element,
                                        const QVariant &value) const {
    if (column.toUpper().contains(QLatin1String("DATA")))
        return dateText(value);
    if (element.contains(QLatin1String("K_")))
        return amountText(value);
    return CleanText(value.toString());
}

TXmlDocument TXmlUnLoaderDBToDOM::GetDOMDocument() {
    TXmlDocument doc;
    xmlNodePtr root = doc.createRoot(QStringLiteral("JPK"), NS);
    // An empty prefix declaration is not allowed; a document without a
    // variant simply has none.
    if (wariant_ < 3 && !ETDNS.isEmpty())
        xmlNewNs(root, BAD_CAST ETDNS.toUtf8().constData(), BAD_CAST "etd");
    return doc;
}

// Indented with line feeds: these documents only feed style sheets, and a
// serialised carriage return would read "&#13;".
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSingle(const QString &element, const QSqlRecord &row) {
    TXmlDocument doc = GetDOMDocument();
    if (row.isEmpty())
        return doc;
    xmlNodePtr root = doc.documentElement();
    xmlAddChild(root, xmlNewDocText(doc.get(), BAD_CAST "\n\t"));
    xmlNodePtr node = TXmlDocument::appendElement(root, element);
    if (wariant_ < 3)
        TXmlDocument::setAttribute(node, QStringLiteral("typ"), QStringLiteral("G"));
    for (int i = 0; i < row.count(); ++i) {
        const QString column = row.fieldName(i);
        const QVariant value = row.value(i);
        if (column.compare(QLatin1String("ID_DOKUMENTU"), Qt::CaseInsensitive) == 0 || value.isNull() ||
            value.toString().isEmpty())
            continue;
        const QString name = ElementName(column);
        xmlAddChild(node, xmlNewDocText(doc.get(), BAD_CAST "\n\t\t"));
        TXmlDocument::appendElement(node, name, FieldValue(column, name, value));
    }
    xmlAddChild(node, xmlNewDocText(doc.get(), BAD_CAST "\n\t"));
    xmlAddChild(root, xmlNewDocText(doc.get(), BAD_CAST "\n"));
    return doc;
}

TXmlDocument TXmlUnLoaderDBToDOM::GetDomSingleSale(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("SprzedazWiersz"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSinglePurchase(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("ZakupWiersz"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSubject(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("Podmiot1"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSendInfo(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("SendInfo"), row);
}

int TXmlUnLoaderDBToDOM::SaveDocToXML(int idDoc, const QString &Filename) {
    error_.clear();
    if (!db_.isOpen()) {
        error_ = QStringLiteral("Brak połączenia z bazą danych.");
        return 0;
    }
    auto fail = [&](const QString &what, const QSqlQuery &q) {
        throw std::runtime_error(QStringLiteral("%1: %2").arg(what, q.lastError().text()).toStdString());
    };
    // One read transaction: header, rows and totals of one moment.
    const bool ownTransaction = db_.transaction();
    struct EndRead {
        QSqlDatabase db;
        bool own;
        ~EndRead() {
            if (own)
                db.commit();
        }
    } endRead{db_, ownTransaction};

    // The header with the subject data the document was stored with; the
    // company row may have changed since.
    QSqlQuery h(db_);
    h.setForwardOnly(true);
    h.prepare(QStringLiteral(
        "SELECT n.KODFORMULARZA, n.WERSJASCHEMY, n.KODSYSTEMOWY, n.WARIANTFORMULARZA, n.CELZLOZENIA, "
        "n.DATAWYTWORZENIAJPK, d.DATA_UTWORZENIA, CAST(d.OKRES_OD AS DATE) AS DATAOD, CAST(d.OKRES_DO AS "
        "DATE) "
        "AS DATADO, n.DOMYSLNYKODWALUTY, n.KODURZEDU, n.NAZWASYSTEMU, n.NIP, n.PELNANAZWA, n.REGON, "
        "n.KODKRAJU, n.WOJEWODZTWO, n.POWIAT, n.GMINA, n.ULICA, n.NRDOMU, n.NRLOKALU, n.MIEJSCOWOSC, "
        "n.KODPOCZTOWY, n.POCZTA, n.EMAIL FROM JPK_NAGLOWKI n JOIN JPKDOKUMENTY d ON d.ID = n.ID_DOKUMENTU "
        "WHERE n.ID_DOKUMENTU = ?"));
    h.addBindValue(idDoc);
    if (!h.exec())
        fail(QStringLiteral("Nie można odczytać nagłówka dokumentu"), h);
    if (!h.next()) {
        QSqlQuery d(db_);
        d.prepare(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?"));
        d.addBindValue(idDoc);
        const bool exists = d.exec() && d.next() && d.value(0).toInt() > 0;
        error_ = exists ? QStringLiteral("Dokument nr %1 nie ma wierszy sprzedaży ani zakupu.").arg(idDoc)
                        : QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(idDoc);
        return 0;
    }
    auto hv = [&](const char *name) { return h.value(QString::fromLatin1(name)); };
    auto hs = [&](const char *name) { return hv(name).toString().trimmed(); };
    auto subject = [&](const char *name) { return CleanText(hs(name)); };
    const int wariant = hv("WARIANTFORMULARZA").toInt();
    const TJpkVariant variant = TJpkVariant::find(wariant);
    if (variant.isNull()) {
        error_ =
            QStringLiteral("Dokument nr %1 ma nieznany wariant formularza \"%2\".").arg(idDoc).arg(wariant);
        return 0;
    }
    const bool etd = wariant < 3;

    {
        QStringList missing;
        const std::pair<const char *, const char *> required[] = {{"NIP", "NIP"},
                                                                  {"PELNANAZWA", "PelnaNazwa"},
                                                                  {"MIEJSCOWOSC", "Miejscowosc"},
                                                                  {"WOJEWODZTWO", "Wojewodztwo"},
                                                                  {"POWIAT", "Powiat"},
                                                                  {"GMINA", "Gmina"},
                                                                  {"NRDOMU", "NrDomu"},
                                                                  {"KODPOCZTOWY", "KodPocztowy"},
                                                                  {"POCZTA", "Poczta"}};
        // JPK_VAT(1) needs the whole Polish address, JPK_VAT(2) the town.
        const int needed = wariant == 1 ? 9 : wariant == 2 ? 3 : 2;
        for (int i = 0; i < needed; ++i)
            if (subject(required[i].first).isEmpty())
                missing << QString::fromLatin1(required[i].second);
        if (!missing.isEmpty()) {
            error_ = QStringLiteral("Dokumentu nr %1 nie można odtworzyć: w danych podmiotu brakuje pól %2.")
                         .arg(idDoc)
                         .arg(missing.join(QStringLiteral(", ")));
            return 0;
        }
    }

    if (const QString refused = TTargetFile::refusal(Filename); !refused.isEmpty()) {
        error_ = refused;
        return 0;
    }
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Nie można utworzyć pliku \"%1\": %2")
                                     .arg(Filename, file.errorString())
                                     .toStdString());
    Writer w(file);

    w.raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JPK xmlns=\"");
    w.escaped(variant.ns, true);
    w.raw("\"");
    if (etd) {
        w.raw(" xmlns:etd=\"");
        w.escaped(variant.etdNs, true);
        w.raw("\"");
    }
    w.raw(">");

    // Naglowek.
    w.open(1, "Naglowek");
    w.indent(2);
    w.raw("<KodFormularza kodSystemowy=\"");
    w.escaped(hs("KODSYSTEMOWY"), true);
    w.raw("\" wersjaSchemy=\"");
    w.escaped(hs("WERSJASCHEMY"), true);
    w.raw("\">");
    w.escaped(hs("KODFORMULARZA"));
    w.raw("</KodFormularza>");
    w.element(2, "WariantFormularza", QString::number(wariant));
    w.element(2, "CelZlozenia", hs("CELZLOZENIA"));
    {
        // As the stored file gave it. Documents stored before it was kept
        // have the local time of storing, which the upgrade turned into UTC.
        QString made = hs("DATAWYTWORZENIAJPK");
        if (made.isEmpty()) {
            QDateTime local = hv("DATA_UTWORZENIA").toDateTime();
            if (local.isValid())
                local.setTimeZone(QTimeZone::systemTimeZone());
            else
                local = QDateTime::currentDateTimeUtc();
            made = local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
        }
        w.element(2, "DataWytworzeniaJPK", made);
    }
    w.element(2, "DataOd", dateText(hv("DATAOD")));
    w.element(2, "DataDo", dateText(hv("DATADO")));
    if (wariant < 3) {
        w.element(2, "DomyslnyKodWaluty", hs("DOMYSLNYKODWALUTY"));
        w.element(2, "KodUrzedu", hs("KODURZEDU"));
    } else if (!hs("NAZWASYSTEMU").isEmpty()) {
        w.element(2, "NazwaSystemu", hs("NAZWASYSTEMU"));
    }
    w.close(1, "Naglowek");

    // Podmiot1.
    w.open(1, "Podmiot1");
    if (wariant == 3) {
        w.element(2, "NIP", subject("NIP"));
        w.element(2, "PelnaNazwa", subject("PELNANAZWA"));
        if (!subject("EMAIL").isEmpty())
            w.element(2, "Email", subject("EMAIL"));
    } else {
        w.open(2, "IdentyfikatorPodmiotu");
        w.element(3, "etd:NIP", subject("NIP"));
        w.element(3, "etd:PelnaNazwa", subject("PELNANAZWA"));
        if (!subject("REGON").isEmpty())
            w.element(3, "etd:REGON", subject("REGON"));
        w.close(2, "IdentyfikatorPodmiotu");
        // JPK_VAT(1): the Polish address of the common definitions, every
        // field but Ulica and NrLokalu required; JPK_VAT(2): its own, in the
        // document's namespace, only KodKraju and Miejscowosc required.
        const std::string p = wariant == 1 ? "etd:" : "";
        auto field = [&](const char *column, const char *element, bool required) {
            const QString v = subject(column);
            if (required || !v.isEmpty())
                w.element(3, p + element, v);
        };
        w.open(2, "AdresPodmiotu");
        const QString kraj = subject("KODKRAJU");
        w.element(3, p + "KodKraju", kraj.isEmpty() ? QStringLiteral("PL") : kraj);
        const bool v1 = wariant == 1;
        field("WOJEWODZTWO", "Wojewodztwo", v1);
        field("POWIAT", "Powiat", v1);
        field("GMINA", "Gmina", v1);
        field("ULICA", "Ulica", false);
        field("NRDOMU", "NrDomu", v1);
        field("NRLOKALU", "NrLokalu", false);
        field("MIEJSCOWOSC", "Miejscowosc", true);
        field("KODPOCZTOWY", "KodPocztowy", v1);
        field("POCZTA", "Poczta", v1);
        w.close(2, "AdresPodmiotu");
    }
    w.close(1, "Podmiot1");

    // Rows of one register, then its control totals. They are read through
    // the client API in a snapshot of their own: the columns arrive as the
    // engine gives them, without a QVariant for each.
    TFbTransaction rowsRead(db_);
    auto writeRows = [&](const char *table, const char *lpColumn, const char *rowName,
                         const FieldMap *v1Begin, const FieldMap *v1End, const CtrlRule &ctrl,
                         const char *ctrlName, const char *countName, const char *taxName) {
        const TTableColumns cols = TTableColumns::read(db_, QString::fromLatin1(table));
        QStringList select;
        std::vector<OutField> out;
        auto add = [&](int c, const QString &element) {
            const TTableColumns::Column &col = cols.at(c);
            OutField f;
            f.column = int(select.size());
            f.name = col.name;
            f.element = element.toStdString();
            const QString id = quotedName(col.name);
            switch (col.kind) {
            case TTableColumns::Kind::Amount:
                // Whole units of the column's scale; a scale finer than an
                // amount keeps comes as the engine's exact text.
                f.kind = ValueKind::Amount;
                f.amountAsText = col.scale > TMoney::kScale;
                select << (f.amountAsText ? QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(id) : id);
                break;
            case TTableColumns::Kind::Date:
            case TTableColumns::Kind::Timestamp:
                f.kind = ValueKind::Date;
                select << id;
                break;
            case TTableColumns::Kind::Integer:
                f.kind = ValueKind::Number;
                select << id;
                break;
            case TTableColumns::Kind::Real:
                f.kind = ValueKind::Text;
                select << QStringLiteral("CAST(%1 AS VARCHAR(32))").arg(id);
                break;
            case TTableColumns::Kind::Text:
                f.kind = ValueKind::Text;
                select << id;
                break;
            }
            out.push_back(f);
        };
        if (wariant == 1) {
            for (const FieldMap *f = v1Begin; f != v1End; ++f) {
                const int c = cols.indexOf(QString::fromLatin1(f->column));
                if (c >= 0)
                    add(c, QString::fromLatin1(f->element));
            }
        } else {
            for (int c = 0; c < cols.size(); ++c)
                if (cols.at(c).name != QLatin1String("ID_DOKUMENTU"))
                    add(c, ElementName(cols.at(c).name));
        }
        // Rows go out by Lp; rows of equal Lp (the schema allows them) in
        // the order the engine keeps them. Registers are nearly always
        // stored in Lp order already: one pass inside the engine says so,
        // and then the rows are read as they lie, with nothing sorted.
        // Otherwise the engine sorts them, by Lp and then by their place.
        const QString where = QStringLiteral("FROM %1 WHERE ID_DOKUMENTU = ?").arg(QLatin1String(table));
        bool inOrder = false;
        {
            TFbStatement check(
                rowsRead, QStringLiteral("EXECUTE BLOCK (D INTEGER = ?) RETURNS (S SMALLINT) AS "
                                         "DECLARE L BIGINT; DECLARE P BIGINT; BEGIN S = 1; "
                                         "FOR SELECT %1 FROM %2 WHERE ID_DOKUMENTU = :D INTO :L DO BEGIN "
                                         "IF (P IS NOT NULL AND L < P) THEN BEGIN S = 0; LEAVE; END "
                                         "P = L; END SUSPEND; END")
                              .arg(QLatin1String(lpColumn), QLatin1String(table)));
            check.setUnits(0, idDoc);
            check.open();
            inOrder = check.fetch() && !check.isNull(0) && check.units(0) == 1;
        }
        const QString sql =
            inOrder
                ? QStringLiteral("SELECT %1 %2").arg(select.join(QStringLiteral(", ")), where)
                : QStringLiteral("SELECT %1 FROM (SELECT t.*, ROW_NUMBER() OVER () AS PLACE$ FROM %2 t "
                                 "WHERE t.ID_DOKUMENTU = ?) ORDER BY %3, PLACE$")
                      .arg(select.join(QStringLiteral(", ")), QLatin1String(table), QLatin1String(lpColumn));
        TFbStatement q(rowsRead, sql);
        q.setUnits(0, idDoc);
        q.open();
        int rows = 0;
        // The control total is the exact sum of the rows written.
        TMoney tax;
        auto sign = [&](const QString &column) {
            for (const char *k : ctrl.plus)
                if (k && column == QLatin1String(k))
                    return 1;
            for (const char *k : ctrl.minus)
                if (k && column == QLatin1String(k))
                    return -1;
            return 0;
        };
        std::vector<int> signs;
        for (const OutField &f : out)
            signs.push_back(f.kind == ValueKind::Amount ? sign(f.name) : 0);
        std::string text;
        while (q.fetch()) {
            ++rows;
            w.indent(1);
            w.raw("<");
            w.raw(rowName);
            w.raw(etd ? " typ=\"G\">" : ">");
            for (size_t i = 0; i < out.size(); ++i) {
                const OutField &f = out[i];
                if (q.isNull(f.column))
                    continue;
                text.clear();
                switch (f.kind) {
                case ValueKind::Amount: {
                    if (!f.amountAsText) {
                        const qint64 units = q.units(f.column);
                        const int scale = q.columnScale(f.column);
                        if (signs[i] > 0)
                            tax += TMoney::fromUnits(units, scale);
                        else if (signs[i] < 0)
                            tax -= TMoney::fromUnits(units, scale);
                        appendAmount(text, units, scale);
                        break;
                    }
                    const std::optional<TMoney> amount = TMoney::parse(q.text(f.column));
                    if (!amount)
                        throw std::runtime_error(QStringLiteral("Kwota %1 w bazie danych nie jest liczbą: %2")
                                                     .arg(f.name, QString::fromUtf8(q.text(f.column)))
                                                     .toStdString());
                    if (signs[i] > 0)
                        tax += *amount;
                    else if (signs[i] < 0)
                        tax -= *amount;
                    text = amount->format(2);
                    break;
                }
                case ValueKind::Date: {
                    int y = 0, m = 0, d = 0;
                    if (q.date(f.column, &y, &m, &d)) {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
                        text = buf;
                    }
                    break;
                }
                case ValueKind::Number:
                    text = std::to_string(q.units(f.column));
                    break;
                case ValueKind::Text: {
                    const std::string_view raw = q.text(f.column);
                    if (alreadyClean(raw))
                        text.assign(raw);
                    else
                        text = CleanText(QString::fromUtf8(raw.data(), qsizetype(raw.size()))).toStdString();
                    break;
                }
                }
                if (text.empty())
                    continue;
                w.element(2, f.element, text);
            }
            w.close(1, rowName);
        }
        if (rows == 0)
            return 0;
        w.open(1, ctrlName);
        w.element(2, countName, QString::number(rows));
        w.element(2, taxName, QString::fromStdString(tax.format(2)));
        w.close(1, ctrlName);
        return rows;
    };

    // The engine's refusal, named after the rows it concerns.
    auto readRows = [&](const char *rowName, auto &&write) {
        try {
            return write();
        } catch (const TFbError &e) {
            throw std::runtime_error(QStringLiteral("Nie można odczytać wierszy %1: %2")
                                         .arg(QLatin1String(rowName), e.text())
                                         .toStdString());
        }
    };
    const int sales = readRows("SprzedazWiersz", [&] {
        return writeRows("JPK_SPRZEDAZWIERSZE", "LPSPRZEDAZY", "SprzedazWiersz", std::begin(kSaleV1),
                         std::end(kSaleV1), kSaleCtrl, "SprzedazCtrl", "LiczbaWierszySprzedazy",
                         "PodatekNalezny");
    });
    const int purchases = readRows("ZakupWiersz", [&] {
        return writeRows("JPK_ZAKUPWIERSZE", "LPZAKUPU", "ZakupWiersz", std::begin(kPurchaseV1),
                         std::end(kPurchaseV1), kPurchaseCtrl, "ZakupCtrl", "LiczbaWierszyZakupow",
                         "PodatekNaliczony");
    });
    if (sales + purchases == 0) {
        file.cancelWriting();
        error_ = QStringLiteral("Dokument nr %1 nie ma wierszy sprzedaży ani zakupu.").arg(idDoc);
        return 0;
    }
    w.raw("\r\n</JPK>\r\n");
    w.flush();
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Nie można zapisać pliku \"%1\": %2")
                                     .arg(Filename, file.errorString())
                                     .toStdString());
    return sales + purchases;
}
