/*
 * Builds a merged JPK_V7 file as text, front to back. head writes what comes before the registers
 * and leaves the JPK element open; checkHead closes that text at once to test it against the
 * schema, while write goes on with Ewidencja. The rows come either from those gathered earlier or
 * from a second reading of the files, which is then compared with the figures of the plan. join
 * wraps write, turns exceptions into error text and words the result. The target is committed as
 * the last step of writing, after the checks have passed.
 */
#include "jpkxml/XmlV7Joiner.h"

#include "common/XmlEscape.h"
#include "forms/FormAdvice.h"
#include "jpkxml/RegisterScan.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlPtr.h"
#include "jpkxml/XmlRowJoin.h"
#include "jpkxml/XmlStream.h"

#include <QDateTime>
#include <QFileInfo>

#include <optional>

namespace {
std::string utf8(const QString &s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

void tabs(std::string &b, int n) {
    b.append(size_t(n), '\t');
}

// With clean set, the value goes through TXmlJoiner::CleanValue, whose result is appended as it
// is; escaping it once more would turn &amp; into &amp;amp;. The name is written unescaped, so it
// must be a valid element name.
void element(std::string &b, int indent, std::string_view name, const QString &value, bool clean = false) {
    tabs(b, indent);
    b += '<';
    b += name;
    b += '>';
    if (clean) {
        std::string cleaned; // already fit for element content
        TXmlJoiner::CleanValue(utf8(value), cleaned);
        b += cleaned;
    } else {
        XmlEscape::append(b, utf8(value), XmlEscape::Context::Text);
    }
    b += "</";
    b += name;
    b += ">\r\n";
}

void attribute(std::string &b, std::string_view name, const QString &value) {
    b += ' ';
    b += name;
    b += "=\"";
    XmlEscape::append(b, utf8(value), XmlEscape::Context::Attribute);
    b += '"';
}

// The lines are built from the plan's figures before a row is copied, so they are right only if
// the rows written add up to the same count and total. The amount is written with two decimals.
std::string controlLines(const TFormDescription::Control &c, long long rows, const TMoney &total) {
    const std::string name = utf8(c.element);
    std::string b;
    tabs(b, 2);
    b += '<';
    b += name;
    b += ">\r\n";
    element(b, 3, utf8(c.count), QString::number(rows));
    element(b, 3, utf8(c.total), QString::fromStdString(total.format(2)));
    tabs(b, 2);
    b += "</";
    b += name;
    b += ">\r\n";
    return b;
}
} // namespace

TXmlV7Joiner::TXmlV7Joiner() = default;
TXmlV7Joiner::~TXmlV7Joiner() = default;

// plan.form must not be null here; write checks it before calling. The text ends with the root
// still open, so the caller adds the closing tag. The elements are written in a fixed order, which
// a schema sequence depends on.
std::string TXmlV7Joiner::head(const Plan &plan) {
    const TFormDescription &f = *plan.form;
    // Looks a field up and trims it; a missing field gives an empty string, so its element is
    // still written, but empty. Telefon is the exception below.
    auto h = [&](const char *name) { return plan.header.value(QLatin1String(name)).trimmed(); };
    std::string b;
    b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<JPK";
    attribute(b, "xmlns", f.ns);
    attribute(b, "xmlns:etd", f.etdNs);
    b += ">\r\n";

    b += "\t<Naglowek>\r\n\t\t<KodFormularza";
    attribute(b, "kodSystemowy", f.kodSystemowy);
    attribute(b, "wersjaSchemy", f.wersjaSchemy);
    b += '>';
    XmlEscape::append(b, utf8(f.kodFormularza), XmlEscape::Context::Text);
    b += "</KodFormularza>\r\n";
    element(b, 2, "WariantFormularza", f.wariant);
    // The time is taken in UTC, which the Z states, and anew at each call, so the head that was
    // checked and the head that is written may differ in it.
    element(b, 2, "DataWytworzeniaJPK",
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                QLatin1Char('Z'));
    element(b, 2, "NazwaSystemu", TXmlJoiner::NazwaSystemu());
    b += "\t\t<CelZlozenia poz=\"P_7\">";
    XmlEscape::append(b, utf8(h("CelZlozenia")), XmlEscape::Context::Text);
    b += "</CelZlozenia>\r\n";
    element(b, 2, "KodUrzedu", h("KodUrzedu"));
    element(b, 2, "Rok", h("Rok"));
    element(b, 2, "Miesiac", h("Miesiac"));
    b += "\t</Naglowek>\r\n";

    b += "\t<Podmiot1 rola=\"Podatnik\">\r\n";
    // For a natural person the identity fields carry the etd prefix declared on the root, while
    // Email and Telefon do not; for other subjects no field has the prefix. The closing tag below
    // depends on the same flag.
    if (plan.naturalPerson) {
        b += "\t\t<OsobaFizyczna>\r\n";
        element(b, 3, "etd:NIP", h("NIP"));
        element(b, 3, "etd:ImiePierwsze", h("ImiePierwsze"), true);
        element(b, 3, "etd:Nazwisko", h("Nazwisko"), true);
        element(b, 3, "etd:DataUrodzenia", h("DataUrodzenia"));
    } else {
        b += "\t\t<OsobaNiefizyczna>\r\n";
        element(b, 3, "NIP", h("NIP"));
        element(b, 3, "PelnaNazwa", h("PelnaNazwa"), true);
    }
    element(b, 3, "Email", h("Email"));
    if (!h("Telefon").isEmpty())
        element(b, 3, "Telefon", h("Telefon"));
    b += plan.naturalPerson ? "\t\t</OsobaFizyczna>\r\n" : "\t\t</OsobaNiefizyczna>\r\n";
    b += "\t</Podmiot1>\r\n";

    if (plan.writeDeclaration) {
        const TFormDescription::Declaration &d = f.declaration;
        b += "\t<Deklaracja>\r\n\t\t<Naglowek>\r\n\t\t\t<KodFormularzaDekl";
        attribute(b, "kodSystemowy", d.kodSystemowy);
        attribute(b, "kodPodatku", QStringLiteral("VAT"));
        attribute(b, "rodzajZobowiazania", QStringLiteral("Z"));
        attribute(b, "wersjaSchemy", d.wersjaSchemy);
        b += '>';
        XmlEscape::append(b, utf8(d.kodFormularza), XmlEscape::Context::Text);
        b += "</KodFormularzaDekl>\r\n";
        element(b, 3, "WariantFormularzaDekl", d.wariant);
        if (d.quarterly)
            element(b, 3, "Kwartal", QString::number(plan.quarter));
        b += "\t\t</Naglowek>\r\n\t\t<PozycjeSzczegolowe>\r\n";
        // Pouczenia belongs after the closing tag of PozycjeSzczegolowe, wherever it stands in the
        // list, so its text is held back until then. Names that are neither Pouczenia nor start
        // with P_ are not written.
        QString pouczenia;
        for (const auto &[name, text] : plan.declaration) {
            // Positions keep the order of the plan. Those the form describes as text are cleaned
            // like the names above; the others, and those unknown to the form, are just escaped.
            if (name.startsWith(QLatin1String("P_")))
                element(b, 3, utf8(name), text,
                        f.position(name) && f.position(name)->type == TFormDescription::Type::Text);
            else if (name == QLatin1String("Pouczenia"))
                pouczenia = text;
        }
        b += "\t\t</PozycjeSzczegolowe>\r\n";
        element(b, 2, "Pouczenia", pouczenia);
        b += "\t</Deklaracja>\r\n";
    }
    return b;
}

QStringList TXmlV7Joiner::checkHead(const Plan &plan, xmlSchemaPtr schema) {
    QStringList errors;
    // Without a schema there is nothing to compare with, so the empty result also stands for a
    // head that was not checked.
    if (!schema)
        return errors;
    const std::string text = head(plan) + "</JPK>\r\n";
    // The scope must exist before parsing and stay until the end, as it gathers both the parse
    // error and the schema errors read below.
    TXmlErrorScope scope;
    XmlDocPtr doc(TXmlParseGuard::readMemory(QByteArray(text.data(), qsizetype(text.size())), "naglowek.xml",
                                             XML_PARSE_NONET));
    if (!doc || scope.parseError().failed())
        return {scope.parseError().positionMessage()};
    XmlSchemaValidCtxtPtr ctxt(xmlSchemaNewValidCtxt(schema));
    if (!ctxt)
        return {QStringLiteral("nie można rozpocząć sprawdzania zgodności ze schematem XSD")};
    const int r = xmlSchemaValidateDoc(ctxt.get(), doc.get());
    errors = scope.schemaErrors();
    // A nonzero result without a message would look like success to the caller, so a general line
    // is added.
    if (r != 0 && errors.isEmpty())
        errors << QStringLiteral("nagłówek albo deklaracja niezgodne ze schematem XSD");
    return errors;
}

bool TXmlV7Joiner::join(const QStringList &files, const Plan &plan, const QString &target,
                        QStringList &outMessage) {
    // Cleared at the start, so that errorText and refused speak of the latest join.
    error_.clear();
    refused_ = false;
    bool ok = false;
    try {
        ok = write(files, plan, target);
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
    }
    if (ok) {
        outMessage.clear();
        outMessage << QStringLiteral("√ Utworzono JPK:") << QLatin1Char('"') + target + QLatin1Char('"');
        return true;
    }
    // Prepending reverses the order: the list ends up with the error text, the target, this line,
    // and then whatever outMessage held before.
    outMessage.prepend(QStringLiteral("╳ Nie powiodło się utworzenie połączonego pliku JPK: "));
    outMessage.prepend(target);
    if (!error_.isEmpty())
        outMessage.prepend(error_);
    return false;
}

bool TXmlV7Joiner::write(const QStringList &files, const Plan &plan, const QString &target) {
    if (files.isEmpty() || !plan.form) {
        refused_ = true;
        error_ = QStringLiteral("Brak plików JPK do scalenia");
        return false;
    }
    const TFormDescription &form = *plan.form;
    qint64 total = 0;
    for (const QString &f : files)
        total += QFileInfo(f).size();

    // From here on an early return leaves without commit, so the target does not appear half
    // written.
    TXmlJoinOutput out(target);
    out.buf() += head(plan);
    if (!out.open()) {
        error_ = out.errorString();
        refused_ = out.targetRefused(); // the user's choice of target, not a write error
        return false;
    }
    out.line(1, "<Ewidencja>");
    const std::string saleControl = controlLines(form.sale, plan.saleRows, plan.saleTotal);
    const std::string purchaseControl = controlLines(form.purchase, plan.purchaseRows, plan.purchaseTotal);

    // The gathered rows are used only if they cover these files for this form. copyAll calls back
    // with true where the sale controls belong and with false for the purchase controls.
    if (joinedRows_ && joinedRows_->covers(files, &form)) {
        error_ = joinedRows_->copyAll(files, out, total, progress_,
                                      [&](bool sale) { out.buf() += sale ? saleControl : purchaseControl; });
        if (!error_.isEmpty())
            return false;
    } else {
        // Read again: sale rows straight to the target, purchase rows to a
        // spill that follows them; the files are added up once more, so a
        // file changed since its check cannot slip in.
        TXmlJoinOutput purchases(QString{}, QFileInfo(target).absolutePath());
        if (!purchases.open()) {
            error_ = purchases.errorString();
            return false;
        }
        // One reading feeds two consumers: rows writes sale rows to out and purchase rows to the
        // spill, while scan adds up the same lines.
        TXmlRowJoin rows(out, purchases, form, false);
        TRegisterTotals again;
        std::optional<TRegisterScan> scan(std::in_place, form);
        qint64 done = 0;
        error_ = rows.readFiles(
            files, done, total, progress_, [&](const TXmlDumpItem &item) { scan->item(item); },
            [&] {
                // Runs at the end of a file: the scan is closed, its totals are added to the
                // group's, and a fresh scan replaces it so that nothing carries over to the next
                // file.
                scan->finish();
                again.addRows(scan->totals());
                scan.emplace(form);
            });
        if (!error_.isEmpty())
            return false;
        // Both row counts and both control totals must equal the plan's, because the control lines
        // were made from the plan. If 10 sale rows were planned and 11 read, SprzedazCtrl would
        // contradict the rows above it.
        if (again.saleRows != plan.saleRows || again.purchaseRows != plan.purchaseRows ||
            TFormAdvice::controlTotal(form, again, true) != plan.saleTotal ||
            TFormAdvice::controlTotal(form, again, false) != plan.purchaseTotal) {
            refused_ = true;
            error_ = QStringLiteral("Pliki grupy zmieniły się od sprawdzenia: sprawdź grupę ponownie");
            return false;
        }
        // The sale rows are already in out, so their controls go next, then the spilled purchase
        // rows, then the purchase controls.
        out.buf() += saleControl;
        if (!purchases.appendTo(out)) {
            error_ = out.errorString();
            return false;
        }
        out.buf() += purchaseControl;
    }
    out.line(1, "</Ewidencja>");
    out.line(0, "</JPK>");
    if (!out.commit()) {
        error_ = out.errorString();
        return false;
    }
    if (progress_)
        progress_(total, total);
    return true;
}
