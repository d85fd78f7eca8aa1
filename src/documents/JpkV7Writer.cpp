/*
 * Writes a stored JPK_V7 document back as XML, led by the form description. The constructor reads
 * the declaration row and turns the control formulas into signs; the methods after it only read
 * that state. The head comes first, then for each register its rows and totals, then the tail.
 * ewidencja_ and hasDeclaration_ decide which sections appear, and writeHead leaves Ewidencja open
 * for writeTail to close.
 */
#include "documents/JpkV7Writer.h"

#include "common/Error.h"
#include "common/Money.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "documents/XmlOut.h"
#include "documents/XmlUnLoaderDBToDOM.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>

namespace {
// The signs of a control formula's terms: "K_16 + K_18 - K_35" -> K_16 +1,
// K_18 +1, K_35 -1.
QMap<QString, int> signsOf(const QString &formula) {
    // A sign holds until the next operator, and the first term counts as added. Terms and
    // operators must be separated by spaces, or they would be read as one name.
    QMap<QString, int> signs;
    int sign = 1;
    for (const QString &t : formula.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t == QLatin1String("+"))
            sign = 1;
        else if (t == QLatin1String("-"))
            sign = -1;
        else
            signs.insert(t.toUpper(), sign);
    }
    return signs;
}
} // namespace

// The header is copied, but the declaration is read here at once, so a refused query throws before
// anything is written.
TJpkV7Writer::TJpkV7Writer(const QSqlRecord &header, const TFormDescription &form, const QSqlDatabase &db,
                           int idDoc)
    : header_(header), form_(form), ewidencja_(header.value(QStringLiteral("EWIDENCJA")).toInt() == 1),
      saleSigns_(signsOf(form.sale.formula)), purchaseSigns_(signsOf(form.purchase.formula)) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE ID_DOKUMENTU = ?")
                  .arg(QLatin1String(TXmlLoaderDOMToDB::DeclarationTable)));
    q.addBindValue(idDoc);
    if (!q.exec())
        throw TError(QStringLiteral("Nie można odczytać deklaracji dokumentu: %1").arg(q.lastError().text()));
    // Without a row hasDeclaration_ keeps its initial value and writeHead leaves Deklaracja out.
    if (q.next()) {
        hasDeclaration_ = true;
        // Keys are in upper case because writeDeclaration looks the positions up that way.
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            declaration_.insert(r.fieldName(i).toUpper(), r.value(i));
    }
}

QString TJpkV7Writer::text(const char *column) const {
    return header_.value(QString::fromLatin1(column)).toString().trimmed();
}

// refusal and the subject part of writeHead both take values through here, so a field that is
// empty after CleanText is reported as missing instead of being written empty.
QString TJpkV7Writer::subject(const char *column) const {
    return TXmlUnLoaderDBToDOM::CleanText(text(column));
}

// Whatever is not a sale is handled as a purchase by the callers.
bool TJpkV7Writer::isSale(const Register &reg) const {
    return reg.element == "SprzedazWiersz";
}

QString TJpkV7Writer::refusal(int idDoc) const {
    QStringList missing;
    const bool person = header_.value(QStringLiteral("OSOBAFIZYCZNA")).toInt() == 1;
    // A person needs three fields where a company needs only its name. For a company the last
    // three entries are all PelnaNazwa, and the contains test below keeps it from being listed
    // three times.
    const std::pair<const char *, const char *> required[] = {
        {"NIP", "NIP"},
        {"EMAIL", "Email"},
        {"KODURZEDU", "KodUrzedu"},
        {person ? "IMIEPIERWSZE" : "PELNANAZWA", person ? "ImiePierwsze" : "PelnaNazwa"},
        {person ? "NAZWISKO" : "PELNANAZWA", person ? "Nazwisko" : "PelnaNazwa"},
        {person ? "DATAURODZENIA" : "PELNANAZWA", person ? "DataUrodzenia" : "PelnaNazwa"}};
    for (const auto &[column, element] : required)
        if (subject(column).isEmpty() && !missing.contains(QLatin1String(element)))
            missing << QString::fromLatin1(element);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Dokumentu nr %1 nie można odtworzyć: w danych podmiotu brakuje pól %2.")
        .arg(idDoc)
        .arg(missing.join(QStringLiteral(", ")));
}

void TJpkV7Writer::writeHead(TXmlOut &w) const {
    w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<JPK xmlns=\"");
    w.escaped(form_.ns, true);
    // The etd prefix must be declared on the root, since the fields of a natural person use it
    // below.
    w.raw("\" xmlns:etd=\"");
    w.escaped(form_.etdNs, true);
    w.raw("\">");

    w.open(1, "Naglowek");
    w.indent(2);
    // Put together by hand because this element carries attributes, while element is given only a
    // name and a text.
    w.raw("<KodFormularza kodSystemowy=\"");
    w.escaped(form_.kodSystemowy, true);
    w.raw("\" wersjaSchemy=\"");
    w.escaped(form_.wersjaSchemy, true);
    w.raw("\">");
    w.escaped(form_.kodFormularza);
    w.raw("</KodFormularza>");
    w.element(2, "WariantFormularza", form_.wariant);
    w.element(2, "DataWytworzeniaJPK", text("DATAWYTWORZENIAJPK"));
    if (!text("NAZWASYSTEMU").isEmpty())
        w.element(2, "NazwaSystemu", subject("NAZWASYSTEMU"));
    w.indent(2);
    w.raw("<CelZlozenia poz=\"P_7\">");
    w.escaped(text("CELZLOZENIA"));
    w.raw("</CelZlozenia>");
    w.element(2, "KodUrzedu", text("KODURZEDU"));
    w.element(2, "Rok", text("ROK"));
    w.element(2, "Miesiac", text("MIESIAC"));
    w.close(1, "Naglowek");

    w.indent(1);
    w.raw("<Podmiot1 rola=\"Podatnik\">");
    const bool person = header_.value(QStringLiteral("OSOBAFIZYCZNA")).toInt() == 1;
    const char *kind = person ? "OsobaFizyczna" : "OsobaNiefizyczna";
    w.open(2, kind);
    // Only the identity fields of a person take the etd prefix. Email and Telefon, written after
    // both branches, go without it.
    if (person) {
        w.element(3, "etd:NIP", subject("NIP"));
        w.element(3, "etd:ImiePierwsze", subject("IMIEPIERWSZE"));
        w.element(3, "etd:Nazwisko", subject("NAZWISKO"));
        w.element(3, "etd:DataUrodzenia", subject("DATAURODZENIA"));
    } else {
        w.element(3, "NIP", subject("NIP"));
        w.element(3, "PelnaNazwa", subject("PELNANAZWA"));
    }
    w.element(3, "Email", subject("EMAIL"));
    if (!subject("TELEFON").isEmpty())
        w.element(3, "Telefon", subject("TELEFON"));
    w.close(2, kind);
    w.close(1, "Podmiot1");

    // The declaration comes before the records. Ewidencja is opened last and not closed, so the
    // rows and totals written next fall inside it.
    if (hasDeclaration_)
        writeDeclaration(w);
    if (ewidencja_)
        w.open(1, "Ewidencja");
}

void TJpkV7Writer::writeDeclaration(TXmlOut &w) const {
    const TFormDescription::Declaration &d = form_.declaration;
    w.open(1, "Deklaracja");
    w.open(2, "Naglowek");
    w.indent(3);
    w.raw("<KodFormularzaDekl kodSystemowy=\"");
    w.escaped(d.kodSystemowy, true);
    w.raw("\" kodPodatku=\"VAT\" rodzajZobowiazania=\"Z\" wersjaSchemy=\"");
    w.escaped(d.wersjaSchemy, true);
    w.raw("\">");
    w.escaped(d.kodFormularza);
    w.raw("</KodFormularzaDekl>");
    w.element(3, "WariantFormularzaDekl", d.wariant);
    // A column the table lacks gives an invalid QVariant, which counts as null. Kwartal thus needs
    // both a quarterly form and a stored value.
    const QVariant kwartal = declaration_.value(QStringLiteral("KWARTAL"));
    if (d.quarterly && !kwartal.isNull())
        w.element(3, "Kwartal", kwartal.toString());
    w.close(2, "Naglowek");
    w.open(2, "PozycjeSzczegolowe");
    QString pouczenia;
    for (const TFormDescription::Position &p : d.positions) {
        // Positions follow the order of the form description, not of the table. One that is null
        // or has no column is left out altogether.
        const QVariant v = declaration_.value(p.name.toUpper());
        if (v.isNull())
            continue;
        // Texts as stored: P_ORDZU keeps its own spacing.
        const QString value = v.toString();
        // Pouczenia is listed among the positions but belongs one level higher, so it is held back
        // until PozycjeSzczegolowe is closed.
        if (p.name == QLatin1String("Pouczenia"))
            pouczenia = value;
        else
            w.element(3, p.name.toLatin1().constData(), value);
    }
    w.close(2, "PozycjeSzczegolowe");
    if (!pouczenia.isEmpty())
        w.element(2, "Pouczenia", pouczenia);
    w.close(1, "Deklaracja");
}

// The element names are also keys: isSale compares them and fields finds the part of the form by
// them, so they must stay the same in all three places.
QList<TFormWriter::Register> TJpkV7Writer::registers() const {
    return {{TXmlLoaderDOMToDB::saleTable(form_), QStringLiteral("LPSPRZEDAZY"), "SprzedazWiersz"},
            {TXmlLoaderDOMToDB::purchaseTable(form_), QStringLiteral("LPZAKUPU"), "ZakupWiersz"}};
}

std::vector<TFormWriter::Field> TJpkV7Writer::fields(const Register &reg, const TTableColumns &cols) const {
    std::vector<Field> out;
    const TFormDescription::Part *part = form_.part(QString::fromStdString(reg.element));
    // A form without this part gets an empty list of fields.
    if (!part)
        return out;
    for (const TFormDescription::Field &f : part->fields) {
        // The order comes from the form and the index from the table. A field that the table has
        // no column for is skipped.
        const int c = cols.indexOf(f.name);
        if (c >= 0)
            out.emplace_back(c, f.name.toStdString());
    }
    return out;
}

int TJpkV7Writer::taxSign(const Register &reg, const QString &column) const {
    // With the formula "K_16 + K_18 - K_35", K_18 gives 1, K_35 gives -1 and K_17, which is not in
    // it, gives 0. Upper case matches the keys made by signsOf.
    return (isSale(reg) ? saleSigns_ : purchaseSigns_).value(column.toUpper(), 0);
}

std::pair<QString, std::string> TJpkV7Writer::skipMark(const Register &reg) const {
    // Only sales have such a mark, and only when the form writes it as name=text.
    if (!isSale(reg) || !form_.skipMark.contains(QLatin1Char('=')))
        return {};
    // The split is at the first '=', so the text may hold more of them. The name is put in upper
    // case like a column, while the text keeps its case.
    return {form_.skipMark.section(QLatin1Char('='), 0, 0).toUpper(),
            form_.skipMark.section(QLatin1Char('='), 1).toStdString()};
}

void TJpkV7Writer::writeTotals(TXmlOut &w, const Register &reg, int rows, const TMoney &tax) const {
    const TFormDescription::Control &c = isSale(reg) ? form_.sale : form_.purchase;
    // Kept in a variable because both the opening and the closing tag use its characters.
    const QByteArray element = c.element.toLatin1();
    w.open(2, element.constData());
    w.element(3, c.count.toLatin1().constData(), QString::number(rows));
    // The total is written with two decimals, whatever scale the sum was kept in.
    w.element(3, c.total.toLatin1().constData(), QString::fromStdString(tax.format(2)));
    w.close(2, element.constData());
}

void TJpkV7Writer::writeTail(TXmlOut &w) const {
    // Tests the same flag as writeHead, so the closing tag appears exactly when the section was
    // opened.
    if (ewidencja_)
        w.close(1, "Ewidencja");
    w.raw("\r\n</JPK>\r\n");
}
