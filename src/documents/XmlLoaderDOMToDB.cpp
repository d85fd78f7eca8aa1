/*
 * Stores one JPK file in the database in a streaming pass that checks it against the XSD schema as
 * it reads. OpenFile picks form and schema by the root's namespace, keeps the header, subject and
 * declaration as small trees and stops at the first row. LoadDocsToDB must follow on the same
 * object, since it goes on from the reader and readState_ left there. It feeds the rows to two row
 * tables, whose sums give the control totals, then writes header, declaration and HTML views in
 * the caller's transaction, which it neither commits nor rolls back.
 */
#include "documents/XmlLoaderDOMToDB.h"

#include "common/Money.h"
#include "documents/DocumentError.h"
#include "documents/LoaderRowTable.h"
#include "documents/TableColumns.h"
#include "documents/XmlTransormer.h"
#include "forms/DeclarationRebuild.h"
#include "forms/FormAdvice.h"
#include "forms/FormRegistry.h"
#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlChars.h"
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

// Fragments are kept in VARCHAR(32000) columns of 8-bit text.
constexpr int kMaxHtmlBytes = 32000;
// Digits of an amount the JPK_VAT schemas allow (TKwotowy): a control total
// that needs more could never be sent.
constexpr int kAmountDigits = 18;
// Schema errors quoted in a refusal.
constexpr int kShownSchemaErrors = 3;

using XmlChars::trimmed;
using XmlChars::view;

using XmlChars::toQString;

} // namespace

// pathXSL is put straight before a sheet's file name in transform(), so it has to end with a
// separator.
TXmlLoaderDOMToDB::TXmlLoaderDOMToDB(const QSqlDatabase &db, const QString &pathXSD, const QString &pathXSL)
    : db_(db), sPathXSL(pathXSL), sPathXSD(pathXSD) {}

// The order matters: the reader goes before the validation context attached to it, and the context
// before validator_, which its schema came from. errors_ goes last, so it outlives the libxml2
// objects that may still report to it.
TXmlLoaderDOMToDB::~TXmlLoaderDOMToDB() {
    sale_.reset();
    purchase_.reset();
    reader_.reset();
    vctxt_.reset();
    validator_.reset();
    errors_.reset();
}

// Names the stage about to begin to stepHook_, when one is set. The row tables reach it through
// the callback made in loadRows, the other stages call it directly.
void TXmlLoaderDOMToDB::step(const char *name) const {
    if (stepHook_)
        stepHook_(name);
}

// Throws on each path, so callers may go on as if the pointer or state they tested were good. The
// general words serve when libxml2 left no parse error to quote. The true passed to TDocumentError
// goes with refusals about the file itself; failures of the database, the style sheets or the
// setup pass false.
void TXmlLoaderDOMToDB::failParse() const {
    TXmlParseError e = errors_ ? errors_->parseError() : TXmlParseError();
    QString why = e.failed() ? e.positionMessage() : QStringLiteral("nie można odczytać pliku");
    throw TDocumentError(QStringLiteral("plik nie jest poprawnym dokumentem XML: ") + why, true);
}

// Judges the errors gathered so far, so it can be called between two reads and stop the load
// early. With 12 errors the message quotes the first three and adds the count of 12; with two it
// quotes both and adds no count.
void TXmlLoaderDOMToDB::checkSchema() const {
    if (!errors_ || errors_->schemaErrorCount() == 0)
        return;
    const QStringList shown = errors_->schemaErrors().mid(0, kShownSchemaErrors);
    QString msg = QStringLiteral("JPK niezgodny ze schematem XSD: ") + shown.join(QStringLiteral("; "));
    if (errors_->schemaErrorCount() > shown.size())
        msg += QStringLiteral(" (łącznie błędów: %1)").arg(errors_->schemaErrorCount());
    throw TDocumentError(msg, true);
}

// Reports the bytes the reader has consumed and stays silent when the number has not moved since
// the last report. With force the file size is reported instead, so the progress ends at the full
// size wherever the reader stopped.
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
    // This first look at the root alone yields the namespace by which the schema is chosen. It
    // needs a pass of its own because the schema must be attached to the main reader before that
    // reader takes its first node.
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
    // A file of a form the store does not keep is checked all the same, so
    // the user hears first what is wrong with it.
    form_ = TFormRegistry::byNamespace(rootNs);
    // form_ is null for a namespace the registry does not know. v7_ is then false and the file is
    // treated as JPK_VAT from here on, provided a schema for the namespace is found below.
    v7_ = form_ && form_->isV7();
    if (const TFormDescription *form = form_; form && !form->storable) {
        QString message;
        // Both outcomes throw: an invalid file with the validator's message, its line breaks
        // turned into ": ", and a valid one with the advice to save it on disk. Nothing after this
        // block runs for a form that is not storable.
        if (!validator_->parseXML(xmlFile, message))
            throw TDocumentError(message.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(": ")),
                                 true);
        throw TDocumentError(
            QStringLiteral("dokumenty %1 nie są jeszcze zapisywane w bazie danych; scalony plik "
                           "zapisz na dysku")
                .arg(form->caption),
            true);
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
    // The context is attached before the first read, as libxml2 requires. From then on each read
    // also validates, and what it finds is picked up by the checkSchema() calls between the steps.
    vctxt_.reset(xmlSchemaNewValidCtxt(schema));
    if (!vctxt_ || xmlTextReaderSchemaValidateCtxt(r, vctxt_.get(), 0) != 0)
        throw TDocumentError(QStringLiteral("nie można rozpocząć sprawdzania zgodności ze schematem XSD"),
                             false);

    // The root element.
    readState_ = xmlTextReaderRead(r);
    // Comments and processing instructions may stand before the root and are passed over.
    // readState_ follows libxml2: 1 for a node read, 0 for the end of the file, a negative number
    // for a failure.
    while (readState_ == 1 && xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT)
        readState_ = xmlTextReaderRead(r);
    if (readState_ != 1)
        failParse();
    // NS and ETDNS must be set before the first CreateJPKDocument() below, which builds its root
    // from them.
    NS = toQString(view(xmlTextReaderConstNamespaceUri(r)));
    {
        XmlCharPtr etd(xmlTextReaderGetAttribute(r, BAD_CAST "xmlns:etd"));
        ETDNS = toQString(view(etd.get()));
    }
    headerDoc_ = CreateJPKDocument();
    xmlNodePtr root = headerDoc_.documentElement();
    // An empty root has no end tag for the reader to stop at, so readState_ is set to 0 and the
    // loop below is skipped. The check of the variant then refuses the file, as no header was
    // kept.
    const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
    readState_ = empty ? 0 : xmlTextReaderRead(r);

    // Naglowek and Podmiot1 come before the rows (and a JPK_V7 file's
    // Deklaracja); keep the first of each.
    bool haveNaglowek = false;
    bool havePodmiot = false;
    if (v7_)
        declDoc_ = CreateJPKDocument();
    while (readState_ == 1) {
        const int type = xmlTextReaderNodeType(r);
        const int depth = xmlTextReaderDepth(r);
        if (depth == 0 && type == XML_READER_TYPE_END_ELEMENT)
            break;
        if (depth == 1 && type == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = view(xmlTextReaderConstLocalName(r));
            const bool naglowek = name == "Naglowek";
            if (v7_ && name == "Deklaracja") {
                // Expand builds the whole subtree, but the reader owns it and frees it as it moves
                // on. Hence the deep copy into declDoc_ comes before the call of
                // xmlTextReaderNext. A second Deklaracja is read and validated but not kept.
                xmlNodePtr node = xmlTextReaderExpand(r);
                if (!node)
                    failParse();
                if (!declarationElement())
                    xmlAddChild(declDoc_.documentElement(), xmlDocCopyNode(node, declDoc_.get(), 1));
                readState_ = xmlTextReaderNext(r);
                continue;
            }
            if (!naglowek && name != "Podmiot1")
                break; // the first row (Ewidencja): LoadDocsToDB goes on from here
            // One reference serves both elements, so a repeated Naglowek or Podmiot1 is still read
            // and validated, yet the copy made from the first one stands.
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
    // Schema errors in the header are reported before the variant is judged, so the user gets the
    // schema's more exact words first.
    checkSchema();

    // The variant decides nothing for the header, but a file of an unknown
    // one has no schema and could never be sent.
    const xmlNodePtr wariant =
        headerDoc_.selectSingleNode(QStringLiteral("//*[local-name()='WariantFormularza']"));
    const QString wariantText = TXmlDocument::text(wariant).trimmed();
    bool ok = false;
    variant_ = wariantText.toInt(&ok);
    if (v7_) {
        // The namespace names the form; its schema has just checked the variant.
        if (!ok || QString::number(variant_) != form_->wariant)
            throw TDocumentError(QStringLiteral("nieznany wariant formularza \"%1\" formularza %2")
                                     .arg(wariantText, form_->caption),
                                 true);
    } else if (!ok || TJpkVariant::find(variant_).isNull())
        throw TDocumentError(
            wariantText.isEmpty()
                ? QStringLiteral("brak elementu WariantFormularza w nagłówku")
                : QStringLiteral("nieznany wariant formularza \"%1\" (znane: 1, 2, 3)").arg(wariantText),
            true);
    reportProgress();
}

// Rows come first because the later steps depend on them: the totals use their sums, the header
// records whether Ewidencja was met, and the views show counts. tr is kept by address and must
// outlive the work of this object. Returns the number of rows of both registers; a JPK_VAT file
// with none gets its header view but no header row, sums or VAT-7 view.
int TXmlLoaderDOMToDB::LoadDocsToDB(int idDoc, TFbTransaction &tr) {
    if (!reader_)
        throw TDocumentError(QStringLiteral("nie otwarto pliku"), false);
    tr_ = &tr;
    loadRows(idDoc);
    checkTotals();
    // A JPK_V7 document is whole without rows (a declaration, or registers
    // of a month without sales).
    const bool content = v7_ || saleCount_ + purchaseCount_ > 0;
    if (content)
        LoadHeaderToDB(idDoc);
    if (v7_)
        loadDeclaration(idDoc);
    SaveHeaderHTML(idDoc);
    if (content) {
        SaveSumControlHTML(idDoc);
        SaveVat7HTML(idDoc);
    }
    reportProgress(true);
    return saleCount_ + purchaseCount_;
}

// Goes on from the node OpenFile stopped at, which may already be the first row, so readState_ is
// tested before anything is read. Both tables are created even if the file has rows of one kind or
// none, because the totals and the views use them without a null check.
void TXmlLoaderDOMToDB::loadRows(int idDoc) {
    xmlTextReaderPtr r = reader_.get();
    const auto onRows = [this] { step("rows"); };
    const QByteArray saleName = form_ ? saleTable(*form_).toLatin1() : QByteArray("JPK_SPRZEDAZWIERSZE");
    const QByteArray purchaseName = form_ ? purchaseTable(*form_).toLatin1() : QByteArray("JPK_ZAKUPWIERSZE");
    // Only JPK_VAT(1) rows name their fields apart.
    const int aliases = v7_ ? 0 : variant_;
    sale_ = std::make_unique<TLoaderRowTable>(db_, *tr_, saleName.constData(), "SprzedazWiersz",
                                              "LpSprzedazy", aliases, onRows);
    purchase_ = std::make_unique<TLoaderRowTable>(db_, *tr_, purchaseName.constData(), "ZakupWiersz",
                                                  "LpZakupu", aliases, onRows);
    // The mark is written as name=value: "Abc=X" gives the column ABC and the value X. It is set
    // on the sale table alone, so purchase rows are not left out of any total by it.
    if (v7_ && form_->skipMark.contains(QLatin1Char('=')))
        sale_->setSkipMark(form_->skipMark.section(QLatin1Char('='), 0, 0).toUpper(),
                           form_->skipMark.section(QLatin1Char('='), 1));
    // JPK_VAT rows lie under the root, JPK_V7 rows in Ewidencja.
    const int rowDepth = v7_ ? 2 : 1;
    int sinceProgress = 0;
    while (readState_ == 1) {
        // Ewidencja is entered with a plain read, not skipped as a whole, since its rows lie one
        // level deeper. The flag set here ends in the header's EWIDENCJA column and in the views,
        // where it tells empty registers from absent ones.
        if (v7_ && xmlTextReaderDepth(r) == 1 && xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT &&
            view(xmlTextReaderConstLocalName(r)) == "Ewidencja") {
            ewidencja_ = true;
            readState_ = xmlTextReaderRead(r);
            continue;
        }
        if (xmlTextReaderDepth(r) == rowDepth && xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = view(xmlTextReaderConstLocalName(r));
            TLoaderRowTable *table = name == "SprzedazWiersz" ? sale_.get()
                                     : name == "ZakupWiersz"  ? purchase_.get()
                                                              : nullptr;
            if (table) {
                // The expanded row belongs to the reader and is gone after xmlTextReaderNext, so
                // addRow has to take what it needs before the loop moves on. One row at a time is
                // expanded, which keeps memory small for large files.
                xmlNodePtr node = xmlTextReaderExpand(r);
                if (!node)
                    failParse();
                checkSchema(); // the row as the schema sees it, before its values are read
                table->addRow(node, idDoc);
                // Rows of both registers count together. A file of 2500 rows reports after 1000
                // and 2000; the forced report at the end of LoadDocsToDB covers the remaining 500.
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
    // Errors met after the last row, for instance in a closing control element, have not been
    // looked at yet. The question to the reader after it catches a document judged invalid for
    // which no error text was gathered.
    checkSchema();
    if (xmlTextReaderIsValid(r) != 1)
        throw TDocumentError(QStringLiteral("JPK niezgodny ze schematem XSD"), true);
    saleCount_ = sale_->count();
    purchaseCount_ = purchase_->count();
}

namespace {
// The control total of a JPK_V7 register by its form's formula over the
// register's exact sums (the skipped rows are already apart).
TMoney formulaTotal(const TFormDescription &form, const TLoaderRowTable &t, bool sale) {
    // Columns are keyed by the number in their name: the sum of K_19 goes under 19. Columns
    // without the K_ prefix do not enter the formula, and a column without a sum leaves its key
    // out of the map.
    TRegisterTotals totals;
    for (int col : t.amountColumns())
        if (const auto v = t.sum(col)) {
            const QString &name = t.columns().at(col).name;
            if (name.startsWith(QLatin1String("K_")))
                (sale ? totals.sale : totals.purchase)[name.mid(2).toInt()] = *v;
        }
    return TFormAdvice::controlTotal(form, totals, sale);
}
} // namespace

// TStoredDeclaration asks here too, so the table the rows are written to and the one its marks are
// counted in stay the same.
QString TXmlLoaderDOMToDB::saleTable(const TFormDescription &form) {
    return form.isV7() ? QStringLiteral("JPK_V7_SPRZEDAZWIERSZE") : QStringLiteral("JPK_SPRZEDAZWIERSZE");
}

QString TXmlLoaderDOMToDB::purchaseTable(const TFormDescription &form) {
    return form.isV7() ? QStringLiteral("JPK_V7_ZAKUPWIERSZE") : QStringLiteral("JPK_ZAKUPWIERSZE");
}

const char *const TXmlLoaderDOMToDB::DeclarationTable = "JPK_V7_DEKLARACJE";

// Needs sale_, so it can be called once loadRows has made it. For JPK_VAT the tax columns are
// added and K_38 and K_39 subtracted: K_16 = 100.00, K_20 = 50.00 and K_38 = 30.00 give 120.00. A
// column without a sum counts as zero.
TMoney TXmlLoaderDOMToDB::podatekNalezny() const {
    if (v7_)
        return formulaTotal(*form_, *sale_, true);
    TMoney tax;
    for (const char *k :
         {"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"})
        tax += sale_->sum(k).value_or(TMoney());
    for (const char *k : {"K_38", "K_39"})
        tax -= sale_->sum(k).value_or(TMoney());
    return tax;
}

// The purchase side of the same rule, with nothing subtracted in JPK_VAT: K_44 = 40.00 and K_47 =
// 5.00 give 45.00. It needs purchase_ from loadRows.
TMoney TXmlLoaderDOMToDB::podatekNaliczony() const {
    if (v7_)
        return formulaTotal(*form_, *purchase_, false);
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
    // A total of 18 digits passes and one of 19 is refused. This runs before the header and the
    // views are written, so no work is spent on them for such a file.
    for (const auto &[name, total] : totals)
        if (total.totalDigits() > kAmountDigits)
            throw TDocumentError(QStringLiteral("suma kontrolna %1 = %2 ma %3 cyfr, a plik JPK_VAT przyjmuje "
                                                "najwyżej %4")
                                     .arg(QLatin1String(name), QString::fromStdString(total.format(2)))
                                     .arg(total.totalDigits())
                                     .arg(kAmountDigits),
                                 true);
}

// Finds the first element under the root of declDoc_, stepping over text nodes. Null means that
// the file had no Deklaracja or is JPK_VAT, for which declDoc_ was not built. OpenFile uses this
// to keep the first declaration, the later steps to learn whether there is one.
xmlNodePtr TXmlLoaderDOMToDB::declarationElement() const {
    if (!declDoc_.get())
        return nullptr;
    for (xmlNodePtr n = declDoc_.documentElement()->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

// The declaration's positions go to one row: Kwartal, every position and
// Pouczenia, each into the column named like it. What the schema fixes
// (the form's code, variant and attributes) comes from the form again.
void TXmlLoaderDOMToDB::loadDeclaration(int idDoc) {
    // Without a declaration no row is written, and it is the missing row by which
    // TStoredDeclaration::read later knows that the document holds registers alone.
    const xmlNodePtr decl = declarationElement();
    if (!decl)
        return;
    step("header");
    TXmlDocument flat;
    xmlNodePtr row = flat.createRoot(QStringLiteral("Deklaracja"));
    // Flattens the tree: a group holding P_10 and P_11 puts both directly under row, and the group
    // itself disappears. The lambda receives itself as self because a lambda has no name to
    // recurse by. The form code and variant are dropped at whatever depth they stand.
    auto copyLeaves = [&](xmlNodePtr parent, auto &&self) -> void {
        for (xmlNodePtr c = parent->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            const std::string_view name = view(c->name);
            if (name == "KodFormularzaDekl" || name == "WariantFormularzaDekl")
                continue;
            // An element is a leaf when none of its children is an element; text inside it does
            // not count, so an empty element is a leaf too.
            bool leaf = true;
            for (xmlNodePtr g = c->children; g; g = g->next)
                leaf = leaf && g->type != XML_ELEMENT_NODE;
            if (leaf)
                xmlAddChild(row, xmlDocCopyNode(c, flat.get(), 1));
            else
                self(c, self);
        }
    };
    copyLeaves(decl, copyLeaves);
    // The declaration passes through the same class as the register rows, as a table of one row
    // and without JPK_VAT(1) aliases. The stage was announced above, so the callback does nothing.
    TLoaderRowTable table(db_, *tr_, DeclarationTable, "Deklaracja", "", 0, [] {});
    table.addRow(row, idDoc);
}

// Writes one row of JPK_NAGLOWKI from headerDoc_. The INSERT is put together from lists, and its
// parameters are bound by position, so the loops that gather the names and those that set the
// values must visit the same lists in the same order.
void TXmlLoaderDOMToDB::LoadHeaderToDB(int idDoc) {
    step("header");
    // Matching by local-name() disregards the namespace, so an element is found whether the file
    // writes it with the etd prefix or without.
    auto value = [&](const char *name) {
        return TXmlDocument::text(headerDoc_.selectSingleNode(
                                      QStringLiteral("//*[local-name()='%1']").arg(QLatin1String(name))))
            .trimmed();
    };
    const xmlNodePtr kod = headerDoc_.selectSingleNode(QStringLiteral("//*[local-name()='KodFormularza']"));
    // These attributes sit on KodFormularza, not in elements of their own. kodSystemowy matters
    // beyond display: together with the variant it is the key by which TStoredDeclaration finds
    // the form again. xmlGetProp returns a copy the caller must free, which XmlCharPtr does.
    auto attr = [&](const char *name) {
        if (!kod)
            return QString();
        XmlCharPtr v(xmlGetProp(kod, BAD_CAST name));
        return toQString(view(v.get())).trimmed();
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
    // A JPK_V7 header: the period as a year and month, the taxpayer a person
    // or not, and whether the registers were there.
    const Field v7Fields[] = {{"IMIEPIERWSZE", "ImiePierwsze", value("ImiePierwsze")},
                              {"NAZWISKO", "Nazwisko", value("Nazwisko")},
                              {"DATAURODZENIA", "DataUrodzenia", value("DataUrodzenia")},
                              {"TELEFON", "Telefon", value("Telefon")}};
    QStringList names;
    // Lengths are checked before the INSERT, so a value that is too long is refused under the name
    // the file gives it and not with the database's message about a column.
    for (const Field &f : fields) {
        cols.checkLength(QString::fromLatin1(f.column), f.value, QString::fromLatin1(f.element));
        names << QString::fromLatin1(f.column);
    }
    if (v7_)
        for (const Field &f : v7Fields) {
            cols.checkLength(QString::fromLatin1(f.column), f.value, QString::fromLatin1(f.element));
            names << QString::fromLatin1(f.column);
        }
    const bool person = headerDoc_.selectSingleNode(QStringLiteral("//*[local-name()='OsobaFizyczna']"));
    // For JPK_VAT the list is empty and the statement does not mention these columns at all.
    // OSOBAFIZYCZNA follows from the presence of the OsobaFizyczna element, not from its content.
    const QList<std::pair<const char *, int>> numbers =
        v7_ ? QList<std::pair<const char *, int>>{{"ROK", value("Rok").toInt()},
                                                  {"MIESIAC", value("Miesiac").toInt()},
                                                  {"OSOBAFIZYCZNA", person ? 1 : 0},
                                                  {"EWIDENCJA", ewidencja_ ? 1 : 0}}
            : QList<std::pair<const char *, int>>{};
    for (const auto &[column, number] : numbers)
        names << QString::fromLatin1(column);
    try {
        // Two parameters are fixed and one follows for each name: 22 names make 24 parameters for
        // JPK_VAT, and the 8 further names of JPK_V7 make 32. A column added to a list above needs
        // no change here, one outside the lists does.
        TFbStatement q(
            *tr_,
            QStringLiteral("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, WARIANTFORMULARZA, %1) VALUES (?, ?%2)")
                .arg(names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(names.size())));
        int p = 0;
        q.setValue(p++, idDoc);
        q.setValue(p++, variant_);
        for (const Field &f : fields)
            q.setValue(p++, f.value);
        if (v7_)
            for (const Field &f : v7Fields)
                q.setValue(p++, f.value);
        for (const auto &[column, number] : numbers)
            q.setValue(p++, number);
        q.execute();
    } catch (const TFbError &e) {
        throw TDocumentError(QStringLiteral("baza danych odrzuciła nagłówek dokumentu: ") + e.text(), false);
    }
}

// Gives an empty JPK root in the file's own namespaces, so nodes copied from the file and the
// style sheets that match on them see the names they expect. OpenFile must have read NS and ETDNS
// before.
TXmlDocument TXmlLoaderDOMToDB::CreateJPKDocument() const {
    TXmlDocument doc;
    xmlNodePtr root = doc.createRoot(QStringLiteral("JPK"), NS);
    // The temporary UTF-8 buffer lives to the end of the statement, which is enough because
    // xmlNewNs copies both strings.
    if (!ETDNS.isEmpty())
        xmlNewNs(root, BAD_CAST ETDNS.toUtf8().constData(), BAD_CAST "etd");
    return doc;
}

// Returns deep copies in a new document, so the views can append sums or a declaration to it while
// headerDoc_ stays as it was for the next view.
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
    // A null result is a failed transformation; an empty one that is not null goes on and is
    // caught by the test for a body below. The sheet's own error text may be blank, in which case
    // a general phrase takes its place.
    if (out.isNull())
        throw TDocumentError(QStringLiteral("nie można utworzyć podglądu arkuszem \"%1\": %2")
                                 .arg(xslFile, sheet->errorText().trimmed().isEmpty()
                                                   ? QStringLiteral("przekształcenie XSLT nie powiodło się")
                                                   : sheet->errorText().trimmed()),
                             false);
    const QString html = QString::fromUtf8(out);
    // The bare tag is looked for, in any letter case. A sheet that writes its body tag with
    // attributes does not match and makes the store fail, so new sheets have to keep the plain
    // form.
    if (!html.contains(QStringLiteral("<body>"), Qt::CaseInsensitive) ||
        !html.contains(QStringLiteral("</body>"), Qt::CaseInsensitive))
        throw TDocumentError(
            QStringLiteral("arkusz \"%1\" nie utworzył strony (brak <body> ... </body>)").arg(xslFile),
            false);
    return TXmlTransormer::ExtractBody(html);
}

// The limit is on UTF-8 bytes, not characters: 16001 Polish letters of two bytes each make 32002
// bytes and are refused, though a count of characters would let them pass. The table name goes
// into the SQL text, as a name cannot be bound; the callers pass literals.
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
        // The view points into bytes, which is declared outside the try block and so stays valid
        // until execute() has run.
        q.setText(1, std::string_view(bytes.constData(), size_t(bytes.size())));
        q.execute();
    } catch (const TFbError &e) {
        throw TDocumentError(
            QStringLiteral("baza danych odrzuciła podgląd %1: %2").arg(QLatin1String(table), e.text()),
            false);
    }
}

// Uses headerDoc_ and no row data, which is why it can run for a file without rows too.
void TXmlLoaderDOMToDB::SaveHeaderHTML(int idDoc) {
    step("html-head");
    insertHtml("JPK_NAGLOWKI_HTML", idDoc,
               transform(GetHeaderDocument(),
                         v7_ ? QStringLiteral("jpk-v7-head.xsl") : QStringLiteral("jpk-Head.xsl")));
}

// What the views of a JPK_V7 document show of its registers: per register
// the rows, the control total, every K_ sum with its caption, the rows the
// totals leave out and the rows marked for attention (DI, OFF).
void TXmlLoaderDOMToDB::appendV7Sums(xmlNodePtr root) const {
    // Callers must have checked v7_, since form_ is used below without a null check, and both row
    // tables must be filled. The sum view and the declaration view append the same block, so a
    // change here shows in both.
    xmlNodePtr ew = TXmlDocument::appendElement(root, QStringLiteral("Rejestry"));
    TXmlDocument::setAttribute(ew, QStringLiteral("ewidencja"),
                               ewidencja_ ? QStringLiteral("1") : QStringLiteral("0"));
    for (const bool sale : {true, false}) {
        const TLoaderRowTable &t = sale ? *sale_ : *purchase_;
        const TFormDescription::Control &c = sale ? form_->sale : form_->purchase;
        xmlNodePtr reg = TXmlDocument::appendElement(ew, QStringLiteral("Rejestr"));
        TXmlDocument::setAttribute(reg, QStringLiteral("rodzaj"),
                                   sale ? QStringLiteral("sprzedaz") : QStringLiteral("zakup"));
        TXmlDocument::appendElement(reg, QStringLiteral("Wiersze"), QString::number(t.count()));
        TXmlDocument::appendElement(
            reg, QStringLiteral("Podatek"),
            QString::fromStdString((sale ? podatekNalezny() : podatekNaliczony()).format(2)));
        TXmlDocument::appendElement(reg, QStringLiteral("Wzor"), c.formula);
        // The count of skipped rows is given for sales alone, as loadRows sets the skip mark on
        // that table. The value after the equals sign goes along, so the view can say which mark
        // left the rows out.
        if (sale && t.skippedRows() > 0) {
            xmlNodePtr skipped = TXmlDocument::appendElement(reg, QStringLiteral("Pominiete"),
                                                             QString::number(t.skippedRows()));
            TXmlDocument::setAttribute(skipped, QStringLiteral("znacznik"),
                                       form_->skipMark.section(QLatin1Char('='), 1));
        }
        const TFormDescription::Part *part = form_->part(c.row);
        for (int col : t.amountColumns()) {
            // A column without a sum is left out of the view, whereas a sum that comes to zero is
            // still written.
            const auto total = t.sum(col);
            if (!total)
                continue;
            const QString &name = t.columns().at(col).name;
            // The caption comes from the form's field of the same name, compared without regard to
            // case because the table's columns are in upper case. It stays empty when the form has
            // no such part or field.
            QString caption;
            if (part)
                for (const TFormDescription::Field &f : part->fields)
                    if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                        caption = f.caption;
            xmlNodePtr sum = TXmlDocument::appendElement(reg, QStringLiteral("Suma"),
                                                         QString::fromStdString(total->format(2)));
            // A K_ column is identified by its own name, another amount column by its caption in
            // both attributes.
            TXmlDocument::setAttribute(sum, QStringLiteral("pole"),
                                       name.startsWith(QLatin1String("K_")) ? name : caption);
            TXmlDocument::setAttribute(sum, QStringLiteral("opis"), caption);
        }
        for (const QString &mark : form_->attentionMarks) {
            xmlNodePtr m = TXmlDocument::appendElement(reg, QStringLiteral("Znacznik"),
                                                       QString::number(t.rowsWith(mark.toUpper())));
            TXmlDocument::setAttribute(m, QStringLiteral("nazwa"), mark);
        }
    }
}

// Writes the view of the control totals and keeps the document it was made from in controlDoc_.
// The document is moved there last, after transform() has read it, because it must not be used
// once moved.
void TXmlLoaderDOMToDB::SaveSumControlHTML(int idDoc) {
    step("html-sum");
    if (v7_) {
        TXmlDocument doc = GetHeaderDocument();
        appendV7Sums(doc.documentElement());
        insertHtml("JPK_SUMY_HTML", idDoc, transform(doc, QStringLiteral("jpk-v7-sum.xsl")));
        controlDoc_ = std::move(doc);
        return;
    }
    TXmlDocument doc = CreateJPKDocument();
    xmlNodePtr root = doc.documentElement();
    // A JPK_VAT register without rows gets no control block, so a file with sales alone shows one
    // block and not a second one full of zeros.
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

// Builds the VAT-7 view in one of two ways: for JPK_V7 from the declaration the file carries, for
// JPK_VAT from the column sums of its rows. The source document is kept in vat7Doc_ once its page
// has been stored.
void TXmlLoaderDOMToDB::SaveVat7HTML(int idDoc) {
    step("html-vat7");
    TXmlDocument doc = GetHeaderDocument();
    xmlNodePtr root = doc.documentElement();
    if (v7_) {
        // The declaration as the form lays it out: every position of the
        // form with its caption and what the file gave (empty when nothing).
        const TFormDescription::Declaration &d = form_->declaration;
        xmlNodePtr out = TXmlDocument::appendElement(root, QStringLiteral("Formularz"));
        TXmlDocument::setAttribute(out, QStringLiteral("kod"), d.kodFormularza);
        TXmlDocument::setAttribute(out, QStringLiteral("kodSystemowy"), d.kodSystemowy);
        TXmlDocument::setAttribute(out, QStringLiteral("wariant"), d.wariant);
        // The attribute set next tells a file without a declaration from one whose positions are
        // blank; the loop below writes the same empty Pozycja elements for both.
        const xmlNodePtr decl = declarationElement();
        TXmlDocument::setAttribute(out, QStringLiteral("obecna"),
                                   decl ? QStringLiteral("1") : QStringLiteral("0"));
        // Looks a position up by its local name at any depth, so the groups the declaration nests
        // its positions in need not be known here.
        auto stated = [&](const QString &name) {
            return decl ? TXmlDocument::text(
                              declDoc_.selectSingleNode(QStringLiteral("//*[local-name()='%1']").arg(name)))
                        : QString();
        };
        if (d.quarterly)
            TXmlDocument::setAttribute(out, QStringLiteral("kwartal"), stated(QStringLiteral("Kwartal")));
        for (const TFormDescription::Position &pos : d.positions) {
            const QString v = stated(pos.name).trimmed();
            xmlNodePtr e = TXmlDocument::appendElement(out, QStringLiteral("Pozycja"), v);
            TXmlDocument::setAttribute(e, QStringLiteral("nazwa"), pos.name);
            // P_38 gives the number 38; a position named otherwise gets an empty number and is
            // known by its caption.
            TXmlDocument::setAttribute(e, QStringLiteral("nr"),
                                       pos.name.startsWith(QLatin1String("P_")) ? pos.name.mid(2)
                                                                                : QString());
            TXmlDocument::setAttribute(e, QStringLiteral("opis"), pos.caption);
            const QString kind = TDeclarationRebuild::isAmount(pos.type)    ? QStringLiteral("kwota")
                                 : pos.type == TFormDescription::Type::Flag ? QStringLiteral("znacznik")
                                                                            : QStringLiteral("tekst");
            TXmlDocument::setAttribute(e, QStringLiteral("typ"), kind);
        }
        appendV7Sums(root);
        insertHtml("JPK_VAT7_HTML", idDoc, transform(doc, QStringLiteral("jpk-v7-decl.xsl")));
        vat7Doc_ = std::move(doc);
        return;
    }
    // The sums of both registers become direct children of the root, each named like its column,
    // next to the copied header. A register without rows and a column without a sum add no
    // element.
    for (TLoaderRowTable *t : {sale_.get(), purchase_.get()}) {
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
