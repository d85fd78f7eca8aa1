#include "documents/XmlLoaderDOMToDB.h"

#include "common/Money.h"
#include "documents/DocumentError.h"
#include "documents/LoaderRowTable.h"
#include "documents/TableColumns.h"
#include "documents/XmlTransormer.h"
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
    // The store keeps JPK_VAT documents; a file of another form is checked
    // all the same, so the user hears first what is wrong with it.
    if (const TFormDescription *form = TFormRegistry::byNamespace(rootNs); form && !form->storable) {
        QString message;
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
    NS = toQString(view(xmlTextReaderConstNamespaceUri(r)));
    {
        XmlCharPtr etd(xmlTextReaderGetAttribute(r, BAD_CAST "xmlns:etd"));
        ETDNS = toQString(view(etd.get()));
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
    const auto onRows = [this] { step("rows"); };
    sale_ = std::make_unique<TLoaderRowTable>(db_, *tr_, "JPK_SPRZEDAZWIERSZE", "SprzedazWiersz",
                                              "LpSprzedazy", variant_, onRows);
    purchase_ = std::make_unique<TLoaderRowTable>(db_, *tr_, "JPK_ZAKUPWIERSZE", "ZakupWiersz", "LpZakupu",
                                                  variant_, onRows);
    int sinceProgress = 0;
    while (readState_ == 1) {
        if (xmlTextReaderDepth(r) == 1 && xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = view(xmlTextReaderConstLocalName(r));
            TLoaderRowTable *table = name == "SprzedazWiersz" ? sale_.get()
                                     : name == "ZakupWiersz"  ? purchase_.get()
                                                              : nullptr;
            if (table) {
                xmlNodePtr node = xmlTextReaderExpand(r);
                if (!node)
                    failParse();
                checkSchema(); // the row as the schema sees it, before its values are read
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
