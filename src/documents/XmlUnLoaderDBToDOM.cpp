#include "documents/XmlUnLoaderDBToDOM.h"

#include "common/Money.h"
#include "documents/TableColumns.h"
#include "jpkxml/JpkVariant.h"
#include "store/dmJPK.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimeZone>

#include <stdexcept>

namespace {

const char *const kCrLf = "\r\n";

// Buffered writer of the rebuilt file: UTF-8, CR LF, TAB indentation.
class Writer {
public:
    explicit Writer(QSaveFile &file) : file_(file) { buf_.reserve(kChunk + 4096); }

    void raw(const char *s) { buf_.append(s); }
    void raw(const QByteArray &s) { buf_.append(s); }
    // Line break and indentation before an element at this depth.
    void indent(int depth) {
        buf_.append(kCrLf);
        buf_.append(depth, '\t');
    }
    void open(int depth, const char *name) {
        indent(depth);
        buf_.append('<').append(name).append('>');
    }
    void close(int depth, const char *name) {
        indent(depth);
        buf_.append("</").append(name).append('>');
    }
    void element(int depth, const QByteArray &name, const QString &text) {
        indent(depth);
        buf_.append('<').append(name).append('>');
        escaped(text);
        buf_.append("</").append(name).append('>');
        maybeFlush();
    }
    // Text escaped once; characters XML cannot carry are left out.
    void escaped(const QString &text, bool attribute = false) {
        const QByteArray utf8 = text.toUtf8();
        for (char ch : utf8) {
            const unsigned char c = static_cast<unsigned char>(ch);
            switch (c) {
            case '&':
                buf_.append("&amp;");
                break;
            case '<':
                buf_.append("&lt;");
                break;
            case '>':
                buf_.append("&gt;");
                break;
            case '"':
                if (attribute)
                    buf_.append("&quot;");
                else
                    buf_.append(ch);
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    break;
                buf_.append(ch);
            }
        }
    }
    void maybeFlush() {
        if (buf_.size() >= kChunk)
            flush();
    }
    void flush() {
        if (!buf_.isEmpty() && file_.write(buf_) != buf_.size())
            throw std::runtime_error(QStringLiteral("Nie można zapisać pliku \"%1\": %2")
                                         .arg(file_.fileName(), file_.errorString())
                                         .toStdString());
        buf_.clear();
    }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    QSaveFile &file_;
    QByteArray buf_;
};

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
    QByteArray element;
    ValueKind kind = ValueKind::Text;
};

} // namespace

TXmlUnLoaderDBToDOM::TXmlUnLoaderDBToDOM(int idDoc)
    : TXmlUnLoaderDBToDOM(idDoc, dmJPK() ? dmJPK()->Connection() : QSqlDatabase()) {}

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
    for (const char *left : {"quot;", "apos;", "lt;", "gt;", "amp;"})
        s.replace(QLatin1String(left), QStringLiteral(" "));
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

    QSqlQuery h(db_);
    h.setForwardOnly(true);
    h.prepare(QStringLiteral(
        "SELECT KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, WARIANTFORMULARZA, CELZLOZENIA, "
        "DATAWYTWORZENIAJPK, "
        "DATAOD, DATADO, DOMYSLNYKODWALUTY, KODURZEDU, NIP, PELNANAZWA, KODKRAJU, MIEJSCOWOSC, NAZWASYSTEMU "
        "FROM JPK_V_NAGLOWKI WHERE ID = ?"));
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
    const int wariant = hv("WARIANTFORMULARZA").toInt();
    const TJpkVariant variant = TJpkVariant::find(wariant);
    if (variant.isNull()) {
        error_ =
            QStringLiteral("Dokument nr %1 ma nieznany wariant formularza \"%2\".").arg(idDoc).arg(wariant);
        return 0;
    }
    const bool etd = wariant < 3;

    // The full Polish address that JPK_VAT(1) requires, from the company.
    struct Address {
        QString regon, kodKraju, wojewodztwo, powiat, gmina, ulica, nrDomu, nrLokalu, miejscowosc,
            kodPocztowy, poczta;
    } adr;
    if (wariant == 1) {
        QSqlQuery a(db_);
        a.setForwardOnly(true);
        a.prepare(
            QStringLiteral("SELECT f.REGON, f.KOD_KRAJU, w.NAZWA, f.POWIAT, f.GMINA, f.ULICA, f.NR_DOMU, "
                           "f.NR_LOKALU, f.MIEJSCOWOSC, f.KOD_POCZTOWY, f.POCZTA FROM JPKDOKUMENTY d "
                           "JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA LEFT JOIN SLO_WOJ w ON w.ID = f.WOJEWODZTWO "
                           "WHERE d.ID = ?"));
        a.addBindValue(idDoc);
        if (!a.exec())
            fail(QStringLiteral("Nie można odczytać adresu firmy"), a);
        if (a.next()) {
            QString *targets[] = {&adr.regon,       &adr.kodKraju,    &adr.wojewodztwo, &adr.powiat,
                                  &adr.gmina,       &adr.ulica,       &adr.nrDomu,      &adr.nrLokalu,
                                  &adr.miejscowosc, &adr.kodPocztowy, &adr.poczta};
            for (int i = 0; i < 11; ++i)
                *targets[i] = CleanText(a.value(i).toString());
        }
        QStringList missing;
        const std::pair<const QString *, const char *> required[] = {{&adr.wojewodztwo, "Wojewodztwo"},
                                                                     {&adr.powiat, "Powiat"},
                                                                     {&adr.gmina, "Gmina"},
                                                                     {&adr.nrDomu, "NrDomu"},
                                                                     {&adr.miejscowosc, "Miejscowosc"},
                                                                     {&adr.kodPocztowy, "KodPocztowy"},
                                                                     {&adr.poczta, "Poczta"}};
        for (const auto &[value, name] : required)
            if (value->isEmpty())
                missing << QString::fromLatin1(name);
        if (!missing.isEmpty()) {
            error_ =
                QStringLiteral("Dokumentu nr %1 nie można odtworzyć jako JPK_VAT(1): w adresie firmy brakuje "
                               "pól %2.")
                    .arg(idDoc)
                    .arg(missing.join(QStringLiteral(", ")));
            return 0;
        }
    }

    // The company data the header is made of comes from the company as it is
    // now; a later JPK_VAT(3) store of the same NIP clears its address.
    {
        QStringList missing;
        if (CleanText(hs("NIP")).isEmpty())
            missing << QStringLiteral("NIP");
        if (CleanText(hs("PELNANAZWA")).isEmpty())
            missing << QStringLiteral("PelnaNazwa");
        if (wariant == 2 && CleanText(hs("MIEJSCOWOSC")).isEmpty())
            missing << QStringLiteral("Miejscowosc");
        if (!missing.isEmpty()) {
            error_ = QStringLiteral("Dokumentu nr %1 nie można odtworzyć: w danych firmy brakuje pól %2.")
                         .arg(idDoc)
                         .arg(missing.join(QStringLiteral(", ")));
            return 0;
        }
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
        // Stored as the local time of storing; the file carries UTC.
        QDateTime made = hv("DATAWYTWORZENIAJPK").toDateTime();
        if (made.isValid())
            made.setTimeZone(QTimeZone::systemTimeZone());
        else
            made = QDateTime::currentDateTimeUtc();
        w.element(2, "DataWytworzeniaJPK",
                  made.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z'));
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
        w.element(2, "NIP", CleanText(hs("NIP")));
        w.element(2, "PelnaNazwa", CleanText(hs("PELNANAZWA")));
    } else {
        w.open(2, "IdentyfikatorPodmiotu");
        w.element(3, "etd:NIP", CleanText(hs("NIP")));
        w.element(3, "etd:PelnaNazwa", CleanText(hs("PELNANAZWA")));
        if (wariant == 1 && !adr.regon.isEmpty())
            w.element(3, "etd:REGON", adr.regon);
        w.close(2, "IdentyfikatorPodmiotu");
        w.open(2, "AdresPodmiotu");
        if (wariant == 1) {
            w.element(3, "etd:KodKraju", adr.kodKraju.isEmpty() ? QStringLiteral("PL") : adr.kodKraju);
            w.element(3, "etd:Wojewodztwo", adr.wojewodztwo);
            w.element(3, "etd:Powiat", adr.powiat);
            w.element(3, "etd:Gmina", adr.gmina);
            if (!adr.ulica.isEmpty())
                w.element(3, "etd:Ulica", adr.ulica);
            w.element(3, "etd:NrDomu", adr.nrDomu);
            if (!adr.nrLokalu.isEmpty())
                w.element(3, "etd:NrLokalu", adr.nrLokalu);
            w.element(3, "etd:Miejscowosc", adr.miejscowosc);
            w.element(3, "etd:KodPocztowy", adr.kodPocztowy);
            w.element(3, "etd:Poczta", adr.poczta);
        } else {
            const QString kraj = CleanText(hs("KODKRAJU"));
            w.element(3, "KodKraju", kraj.isEmpty() ? QStringLiteral("PL") : kraj);
            w.element(3, "Miejscowosc", CleanText(hs("MIEJSCOWOSC")));
        }
        w.close(2, "AdresPodmiotu");
    }
    w.close(1, "Podmiot1");

    // Rows of one register, then its control totals.
    auto writeRows = [&](const char *table, const char *lpColumn, const char *rowName,
                         const FieldMap *v1Begin, const FieldMap *v1End, const char *ctrlView,
                         const char *ctrlName, const char *countName, const char *taxName) {
        const TTableColumns cols = TTableColumns::read(db_, QString::fromLatin1(table));
        QStringList select;
        std::vector<OutField> out;
        auto add = [&](int c, const QString &element) {
            const TTableColumns::Column &col = cols.at(c);
            OutField f;
            f.column = int(select.size());
            f.element = element.toLatin1();
            if (col.kind == TTableColumns::Kind::Amount) {
                f.kind = ValueKind::Amount;
                select << QStringLiteral("CAST(%1 AS VARCHAR(32))").arg(col.name);
            } else {
                f.kind = col.kind == TTableColumns::Kind::Date || col.kind == TTableColumns::Kind::Timestamp
                             ? ValueKind::Date
                         : col.kind == TTableColumns::Kind::Integer ? ValueKind::Number
                                                                    : ValueKind::Text;
                select << col.name;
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
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ? ORDER BY %3")
                      .arg(select.join(QStringLiteral(", ")), QLatin1String(table), QLatin1String(lpColumn)));
        q.addBindValue(idDoc);
        if (!q.exec())
            fail(QStringLiteral("Nie można odczytać wierszy %1").arg(QLatin1String(rowName)), q);
        int rows = 0;
        while (q.next()) {
            ++rows;
            w.indent(1);
            w.raw("<");
            w.raw(rowName);
            w.raw(etd ? " typ=\"G\">" : ">");
            for (const OutField &f : out) {
                const QVariant v = q.value(f.column);
                if (v.isNull())
                    continue;
                QString text;
                switch (f.kind) {
                case ValueKind::Date:
                    text = dateText(v);
                    break;
                case ValueKind::Amount:
                    text = amountText(v);
                    break;
                case ValueKind::Number:
                    text = v.toString();
                    break;
                case ValueKind::Text:
                    text = CleanText(v.toString());
                    break;
                }
                if (text.isEmpty())
                    continue;
                w.element(2, f.element, text);
            }
            w.close(1, rowName);
        }
        if (rows == 0)
            return 0;
        QSqlQuery c(db_);
        c.prepare(QStringLiteral("SELECT %1, CAST(%2 AS VARCHAR(32)) FROM %3 WHERE ID = ?")
                      .arg(QString::fromLatin1(countName).toUpper(), QString::fromLatin1(taxName).toUpper(),
                           QLatin1String(ctrlView)));
        c.addBindValue(idDoc);
        if (!c.exec())
            fail(QStringLiteral("Nie można odczytać sum kontrolnych"), c);
        if (c.next()) {
            w.open(1, ctrlName);
            w.element(2, countName, c.value(0).toString());
            w.element(2, taxName, amountText(c.value(1)));
            w.close(1, ctrlName);
        }
        return rows;
    };

    const int sales = writeRows("JPK_SPRZEDAZWIERSZE", "LPSPRZEDAZY", "SprzedazWiersz", std::begin(kSaleV1),
                                std::end(kSaleV1), "JPK_V_SPRZEDAZCTRL", "SprzedazCtrl",
                                "LiczbaWierszySprzedazy", "PodatekNalezny");
    const int purchases = writeRows("JPK_ZAKUPWIERSZE", "LPZAKUPU", "ZakupWiersz", std::begin(kPurchaseV1),
                                    std::end(kPurchaseV1), "JPK_V_ZAKUPCTRL", "ZakupCtrl",
                                    "LiczbaWierszyZakupow", "PodatekNaliczony");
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
