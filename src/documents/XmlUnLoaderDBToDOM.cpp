/*
 * Rebuilds a stored document in two ways: as a whole XML file streamed from the database, and as
 * small one-row DOM documents. The constructor reads the form variant and its namespaces, which
 * the DOM documents use; SaveDocToXML does not rely on them and picks its writer from the
 * document's header row. It passes each register of the form to writeRegister, which writes every
 * row as it is fetched and sums the tax on the way, so the control totals match the rows in the
 * file. A refusal leaves its text in error_ and returns 0, while a failure to open, read or commit
 * throws TError.
 */
#include "documents/XmlUnLoaderDBToDOM.h"

#include "common/Error.h"
#include "common/Money.h"
#include "common/SystemErrorText.h"
#include "common/TargetFile.h"
#include "common/XmlEscape.h"
#include "documents/DocumentQueries.h"
#include "documents/FormWriter.h"
#include "documents/JpkVatWriter.h"
#include "documents/TableColumns.h"
#include "documents/XmlOut.h"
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

// A column's name as an SQL identifier.
QString quotedName(const QString &name) {
    // A quote inside the name is doubled, as SQL asks of a delimited identifier: A"B becomes
    // "A""B". A quoted name is matched with its letter case, so it has to come as the database
    // stores it.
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
        // Any "&" or ";" counts as unclean, even one CleanText would keep: a needless trip through
        // CleanText costs only time, while a wrong "clean" would change the output.
        if (c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ';' || (c == ' ' && prev == ' '))
            return false;
        ascii = ascii && c < 0x80;
        prev = ch;
    }
    const auto first = static_cast<unsigned char>(s.front()), last = static_cast<unsigned char>(s.back());
    // trimmed() also strips blanks beyond ASCII, such as the no-break space (C2 A0). A text that
    // starts with a byte from 0x80 up is therefore left to CleanText, even a plain "Łódź" (first
    // byte C5); the end of the text is looked at more closely below.
    if (first <= 0x20 || first >= 0x80 || last <= 0x20)
        return false;
    if (ascii)
        return true;
    // Broken bytes must not be copied raw into the XML. On the other road QString::fromUtf8 puts
    // replacement characters in their place.
    if (!QUtf8StringView(s.data(), qsizetype(s.size())).isValidUtf8())
        return false;
    if (last < 0x80)
        return true;
    // A text ending in a letter beyond ASCII: trimmed only if it is a blank.
    size_t start = s.size() - 1;
    // Continuation bytes have the form 10xxxxxx, so this steps back to the lead byte of the last
    // character. In "Zamość" it moves from 87 to C4, and just the two bytes of "ć" are converted
    // and tested.
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const QString tail = QString::fromUtf8(s.data() + start, qsizetype(s.size() - start));
    return !tail.isEmpty() && !tail.back().isSpace();
}

// Amount text as stored (exact) to two decimals; other text as it is.
QString amountText(const QVariant &v) {
    // "12.5" comes out as "12.50". Text that TMoney cannot parse is passed on unchanged rather
    // than dropped.
    const QString s = v.toString();
    const auto m = TMoney::parse(s.toStdString());
    return m ? QString::fromStdString(m->format(2)) : s;
}

// Tells writeRegister which accessor of the fetched row to use and how to format the value. Real
// columns count as Text, because the select has the engine cast them to VARCHAR.
enum class ValueKind { Text, Date, Amount, Number };

// The plan for one selected column, worked out once before the fetch loop so that no row needs a
// lookup by name.
struct OutField {
    int column = 0; // in the select
    QString name;   // of the table's column
    std::string element;
    ValueKind kind = ValueKind::Text;
    bool amountAsText = false; // finer than TMoney keeps: the engine's text
    int sign = 0;              // into the control total: 1 added, -1 taken off
};

} // namespace

// The variant stays 0 and both namespaces stay empty when the connection is closed, the query
// fails, or the ID has no header row or more than one. The object can still build DOM documents
// then, with a root that has no namespace.
TXmlUnLoaderDBToDOM::TXmlUnLoaderDBToDOM(int idDoc, QSqlDatabase db) : db_(std::move(db)) {
    Dictionary = TJpkVatWriter::dictionary();

    if (!db_.isOpen())
        return;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT WARIANTFORMULARZA FROM JPK_V_NAGLOWKI WHERE ID = ?"));
    q.addBindValue(idDoc);
    if (!q.exec() || !q.next())
        return;
    // Read before the second next(), which moves the query off this row.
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
    // These escapes are resolved before "&amp;", so a doubly escaped "&amp;lt;" does not turn into
    // "<" here; the "&lt;" it leaves goes to blankEscapeLeftovers.
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // Repeated for text escaped several times: "&amp;amp;" becomes "&amp;", then "&". Each pass
    // shortens the text, so the loop ends.
    while (s.contains(QStringLiteral("&amp;")))
        s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    blankEscapeLeftovers(s);
    // One pass replaces pairs that do not overlap, so longer runs need more passes: five blanks
    // become three, then two, then one.
    while (s.contains(QStringLiteral("  ")))
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s.trimmed();
}

// The lookup is made in upper case; a column without an entry keeps its own name, in the case it
// came in, as the element name.
QString TXmlUnLoaderDBToDOM::ElementName(const QString &column) const {
    return Dictionary.value(column.toUpper(), column);
}

// The format is chosen by name, not by SQL type, and the date test comes first. Both tests are
// substring matches: any column with DATA somewhere in its name is treated as a date, and any
// element containing K_, such as K_19, as an amount.
QString TXmlUnLoaderDBToDOM::FieldValue(const QString &column, const QString &element,
                                        const QVariant &value) const {
    if (column.toUpper().contains(QLatin1String("DATA")))
        return TXmlOut::dateText(value);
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
    // A row without fields gives the bare root, so a caller gets a well-formed document in either
    // case.
    TXmlDocument doc = GetDOMDocument();
    if (row.isEmpty())
        return doc;
    xmlNodePtr root = doc.documentElement();
    // The line feeds and tabs are text nodes added by hand around each element; they are the
    // document's whole indentation.
    xmlAddChild(root, xmlNewDocText(doc.get(), BAD_CAST "\n\t"));
    xmlNodePtr node = TXmlDocument::appendElement(root, element);
    if (wariant_ < 3)
        TXmlDocument::setAttribute(node, QStringLiteral("typ"), QStringLiteral("G"));
    for (int i = 0; i < row.count(); ++i) {
        const QString column = row.fieldName(i);
        const QVariant value = row.value(i);
        // A null or empty value gets no element at all, so a style sheet sees it as absent, not as
        // blank. The key ID_DOKUMENTU is left out as well.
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

namespace {

// The rows of one register, then its control totals, which are the exact
// sums of the rows written. Columns arrive as the engine gives them, without
// a QVariant for each.
int writeRegister(TXmlOut &w, TFbTransaction &tr, const QSqlDatabase &db, const TFormWriter &form,
                  const TFormWriter::Register &reg, int idDoc) {
    // The table's columns are read from the database first, since their kinds and scales decide
    // both the select list and how each value is fetched.
    const TTableColumns cols = TTableColumns::read(db, reg.table);
    QStringList select;
    std::vector<OutField> out;
    for (const auto &[c, element] : form.fields(reg, cols)) {
        const TTableColumns::Column &col = cols.at(c);
        OutField f;
        // The size before the append is the index this column will get. Each case below adds
        // exactly one entry to select, which keeps the index right; a case that added none would
        // shift every later field.
        f.column = int(select.size());
        f.name = col.name;
        f.element = element;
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
        // The engine turns the floating-point value into text itself, so no digits change through
        // a conversion here.
        case TTableColumns::Kind::Real:
            f.kind = ValueKind::Text;
            select << QStringLiteral("CAST(%1 AS VARCHAR(32))").arg(id);
            break;
        case TTableColumns::Kind::Text:
            f.kind = ValueKind::Text;
            select << id;
            break;
        }
        // The sign is asked for amounts alone; every other kind keeps 0 and never reaches the
        // control total.
        f.sign = f.kind == ValueKind::Amount ? form.taxSign(reg, f.name) : 0;
        out.push_back(f);
    }
    // Rows of equal Lp (the schema allows them) keep the order the engine
    // keeps them in.
    const std::unique_ptr<TFbStatement> rows =
        TDocumentQueries::exportRows(tr, reg.table, reg.lpColumn, select, idDoc);
    TFbStatement &q = *rows;
    int count = 0;
    TMoney tax;
    const std::string open = "<" + reg.element + form.rowAttributes() + ">";
    const int depth = form.rowDepth();
    // Rows the control total leaves out (TypDokumentu FP).
    const auto [skipName, skipValue] = form.skipMark(reg);
    // Stays -1 when the form names no such mark or the column is not among the fields written; no
    // row is left out of the total then.
    int skipField = -1;
    for (size_t i = 0; i < out.size(); ++i)
        if (!skipName.isEmpty() && out[i].name == skipName)
            skipField = out[i].column;
    std::string text;
    while (q.fetch()) {
        ++count;
        w.indent(depth);
        w.raw(open);
        // Concerns the total alone: a marked row is still written and still counted.
        const bool skipped = skipField >= 0 && !q.isNull(skipField) && q.text(skipField) == skipValue;
        TMoney rowTax;
        for (const OutField &f : out) {
            if (q.isNull(f.column))
                continue;
            // The buffer is shared by all fields. Clearing it lets a case that yields nothing end
            // in the empty test below instead of repeating the previous field's value.
            text.clear();
            switch (f.kind) {
            case ValueKind::Amount: {
                if (!f.amountAsText) {
                    // The units and the scale belong together: 12345 units of a column with two
                    // decimals are 123.45. The total and the written text are both made from the
                    // same pair, without a detour through floating point.
                    const qint64 units = q.units(f.column);
                    const int scale = q.columnScale(f.column);
                    if (f.sign > 0)
                        rowTax += TMoney::fromUnits(units, scale);
                    else if (f.sign < 0)
                        rowTax -= TMoney::fromUnits(units, scale);
                    TXmlOut::appendAmount(text, units, scale);
                    break;
                }
                // The total takes the parsed amount, not the two-decimal text written below. Text
                // that is no number stops the whole export, since leaving it out would make the
                // totals disagree with the data.
                const std::optional<TMoney> amount = TMoney::parse(q.text(f.column));
                if (!amount)
                    throw TError(QStringLiteral("Kwota %1 w bazie danych nie jest liczbą: %2")
                                     .arg(f.name, QString::fromUtf8(q.text(f.column)))
                                     .toStdString());
                if (f.sign > 0)
                    rowTax += *amount;
                else if (f.sign < 0)
                    rowTax -= *amount;
                text = amount->format(2);
                break;
            }
            case ValueKind::Date: {
                int y = 0, m = 0, d = 0;
                // When no date comes back the text stays empty and the element is omitted.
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
                    text =
                        TXmlUnLoaderDBToDOM::CleanText(QString::fromUtf8(raw.data(), qsizetype(raw.size())))
                            .toStdString();
                break;
            }
            }
            // Also reached by a text of nothing but blanks, which CleanText reduces to nothing.
            if (text.empty())
                continue;
            w.element(depth + 1, f.element, text);
        }
        if (!skipped)
            tax += rowTax;
        w.close(depth, reg.element);
    }
    // A register without rows gets its totals, with count and tax at zero, only where the form
    // asks for them.
    if (count > 0 || form.totalsWithoutRows())
        form.writeTotals(w, reg, count, tax);
    return count;
}

} // namespace

// The checks run from the document to the target, and each refusal returns before a file is
// opened. From then on the output goes to the temporary file of QSaveFile, so an exception on the
// way leaves an existing file at Filename as it was.
int TXmlUnLoaderDBToDOM::SaveDocToXML(int idDoc, const QString &Filename) {
    error_.clear();
    if (!db_.isOpen()) {
        error_ = QStringLiteral("Brak połączenia z bazą danych.");
        return 0;
    }
    // One read transaction: header, rows and totals of one moment.
    const bool ownTransaction = db_.transaction();
    // Ends the read transaction on every way out, exceptions included, but only if it was begun
    // here; when transaction() returned false, a transaction the caller may have open is left
    // alone. Being declared before the queries and the form, it is destroyed after them.
    struct EndRead {
        QSqlDatabase db;
        bool own;
        ~EndRead() {
            if (own)
                db.commit();
        }
    } endRead{db_, ownTransaction};

    TDocumentQueries queries(db_);
    const std::optional<QSqlRecord> header = queries.exportHeader(idDoc);
    if (!header) {
        // A missing header alone does not tell a missing document from one without rows, so
        // exists() decides the message. If exists() gives no answer, the document is reported as
        // missing.
        error_ = queries.exists(idDoc).value_or(false)
                     ? QStringLiteral("Dokument nr %1 nie ma wierszy sprzedaży ani zakupu.").arg(idDoc)
                     : QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(idDoc);
        return 0;
    }
    const std::unique_ptr<TFormWriter> form = TFormWriter::forHeader(*header, db_, idDoc);
    if (!form) {
        error_ = QStringLiteral("Dokument nr %1 ma nieznany wariant formularza \"%2\".")
                     .arg(idDoc)
                     .arg(header->value(QStringLiteral("WARIANTFORMULARZA")).toInt());
        return 0;
    }
    // An empty text means that the form accepts the document.
    error_ = form->refusal(idDoc);
    if (!error_.isEmpty())
        return 0;

    if (const QString refused = TTargetFile::refusal(Filename); !refused.isEmpty()) {
        error_ = refused;
        return 0;
    }
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly))
        throw TError(QStringLiteral("Nie można utworzyć pliku \"%1\": %2")
                         .arg(Filename, TSystemErrorText::of(file))
                         .toStdString());
    TXmlOut w(file);
    form->writeHead(w);

    // The rows are read in a snapshot of their own; the engine's refusal is
    // named after the rows it concerns.
    TFbTransaction rowsRead(db_);
    int rows = 0;
    for (const TFormWriter::Register &reg : form->registers()) {
        try {
            rows += writeRegister(w, rowsRead, db_, *form, reg, idDoc);
        } catch (const TFbError &e) {
            throw TError(QStringLiteral("Nie można odczytać wierszy %1: %2")
                             .arg(QString::fromStdString(reg.element), e.text())
                             .toStdString());
        }
    }
    // The head has already gone to the temporary file by now; cancelWriting() makes sure that it
    // never replaces the target.
    if (rows == 0 && !form->completeWithoutRows()) {
        file.cancelWriting();
        error_ = QStringLiteral("Dokument nr %1 nie ma wierszy sprzedaży ani zakupu.").arg(idDoc);
        return 0;
    }
    form->writeTail(w);
    // What TXmlOut still holds has to reach the file before commit() puts it in place.
    w.flush();
    // A JPK_V7 document of a declaration alone (or of empty registers) is
    // saved all the same and counts as one.
    rows = qMax(rows, 1);
    // QSaveFile remembers a failed write, so a disk that filled up while the rows were written is
    // reported here at the latest.
    if (!file.commit())
        throw TError(QStringLiteral("Nie można zapisać pliku \"%1\": %2")
                         .arg(Filename, TSystemErrorText::of(file))
                         .toStdString());
    return rows;
}
