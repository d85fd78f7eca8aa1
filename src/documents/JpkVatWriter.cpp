/*
 * Writes a JPK_VAT document from one stored header record and tells its caller how table columns
 * turn into row elements. writeHead opens the JPK root and leaves it open, and writeTail closes
 * it, so rows and totals have to come between them. The rows are not written here: registers,
 * fields, rowAttributes and taxSign describe them, and writeTotals receives the finished count and
 * tax. The variant number read in the constructor steers nearly every choice. refusal belongs
 * before writeHead, which does not check the required subject fields again.
 */
#include "documents/JpkVatWriter.h"

#include "common/Money.h"
#include "documents/XmlOut.h"
#include "documents/XmlUnLoaderDBToDOM.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <iterator>

namespace {

// A row element's field: the column it comes from and its element name.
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
// The order here is the order of elements in the file. LoaderRowTable.cpp maps the same names back
// to columns when a file is loaded, so a change on one side needs its mirror there: column K_43
// goes out as K_42 and an incoming K_42 fills K_43.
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

// The control totals of a register, in the columns' numbering (JPK_VAT(1)
// files number the purchase amounts one lower): taxes added, corrections
// taken off.
struct CtrlRule {
    // Sized for the longest rule; a shorter list leaves null pointers at its end, which taxSign
    // has to step over.
    const char *plus[11];
    const char *minus[2];
};
// With K_16 = 23.00, K_20 = 8.00 and K_38 = 3.00 these signs give a tax of 28.00.
const CtrlRule kSaleCtrl = {
    {"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"},
    {"K_38", "K_39"}};
// These are column names, so K_44 is meant here even when variant 1 writes that column as K_43.
// K_43 and K_45 are not listed and count as 0.
const CtrlRule kPurchaseCtrl = {{"K_44", "K_46", "K_47", "K_48", "K_49", "K_50"}, {}};

const QString kSaleTable = QStringLiteral("JPK_SPRZEDAZWIERSZE");

} // namespace

// The variant is looked up from wariant_, which works because the class declares wariant_ before
// variant_ and members are initialised in that order. A header without a usable number gives 0.
TJpkVatWriter::TJpkVatWriter(const QSqlRecord &header)
    : header_(header), wariant_(header.value(QStringLiteral("WARIANTFORMULARZA")).toInt()),
      variant_(TJpkVariant::find(wariant_)) {}

// Static, so it can be asked before a writer is built for a header.
bool TJpkVatWriter::writes(int wariant) {
    return !TJpkVariant::find(wariant).isNull();
}

// The map is built once, on the first call, and shared afterwards. Keys are upper case, so a
// caller has to raise the column name before looking it up, as fields does.
const QMap<QString, QString> &TJpkVatWriter::dictionary() {
    static const QMap<QString, QString> map = [] {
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
        QMap<QString, QString> m;
        for (const FieldMap &f : kDictionary)
            m.insert(QString::fromLatin1(f.column), QString::fromLatin1(f.element));
        return m;
    }();
    return map;
}

// QSqlRecord gives an invalid QVariant for a column it does not have, so text and subject read
// such a column as empty.
QVariant TJpkVatWriter::value(const char *column) const {
    return header_.value(QString::fromLatin1(column));
}

QString TJpkVatWriter::text(const char *column) const {
    return value(column).toString().trimmed();
}

QString TJpkVatWriter::subject(const char *column) const {
    return TXmlUnLoaderDBToDOM::CleanText(text(column));
}

// Whatever is not the sales table is handled as purchases by the methods that ask here.
bool TJpkVatWriter::isSale(const Register &reg) const {
    return reg.table == kSaleTable;
}

QString TJpkVatWriter::refusal(int idDoc) const {
    QStringList missing;
    // The order matters: each variant requires a leading part of this list, so a new field has to
    // go where the counts below still cut correctly.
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
    const int needed = wariant_ == 1 ? 9 : wariant_ == 2 ? 3 : 2;
    // A variant 2 header without town and district is refused for Miejscowosc alone, the third
    // entry; Powiat is the fifth and is not looked at.
    for (int i = 0; i < needed; ++i)
        if (subject(required[i].first).isEmpty())
            missing << QString::fromLatin1(required[i].second);
    // An empty string means the document can be written.
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Dokumentu nr %1 nie można odtworzyć: w danych podmiotu brakuje pól %2.")
        .arg(idDoc)
        .arg(missing.join(QStringLiteral(", ")));
}

void TJpkVatWriter::writeHead(TXmlOut &w) const {
    // Variants 1 and 2 take the subject's identification from the etd namespace, so the prefix
    // must be declared on the root; variant 3 uses no etd element.
    const bool etd = wariant_ < 3;
    w.raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JPK xmlns=\"");
    w.escaped(variant_.ns, true);
    w.raw("\"");
    if (etd) {
        w.raw(" xmlns:etd=\"");
        w.escaped(variant_.etdNs, true);
        w.raw("\"");
    }
    w.raw(">");

    w.open(1, "Naglowek");
    w.indent(2);
    w.raw("<KodFormularza kodSystemowy=\"");
    // The second argument is passed for values that stand between quotes in an attribute; the form
    // code below is element content and goes without it.
    w.escaped(text("KODSYSTEMOWY"), true);
    w.raw("\" wersjaSchemy=\"");
    w.escaped(text("WERSJASCHEMY"), true);
    w.raw("\">");
    w.escaped(text("KODFORMULARZA"));
    w.raw("</KodFormularza>");
    w.element(2, "WariantFormularza", QString::number(wariant_));
    w.element(2, "CelZlozenia", text("CELZLOZENIA"));
    {
        // As the stored file gave it. Documents stored before it was kept
        // have the local time of storing, which the upgrade turned into UTC.
        QString made = text("DATAWYTWORZENIAJPK");
        // Only an empty stored text leads to the reconstruction; a stored value is written
        // unchanged apart from trimming.
        if (made.isEmpty()) {
            QDateTime local = value("DATA_UTWORZENIA").toDateTime();
            // setTimeZone keeps the clock reading and only says which zone it belongs to; toUTC
            // then shifts it. On a machine one hour ahead of UTC, 14:30 becomes 13:30Z. Without a
            // valid storing time the current moment is used.
            if (local.isValid())
                local.setTimeZone(QTimeZone::systemTimeZone());
            else
                local = QDateTime::currentDateTimeUtc();
            // The format carries no zone, so the Z is added by hand and is true only because the
            // time was converted to UTC first.
            made = local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
        }
        w.element(2, "DataWytworzeniaJPK", made);
    }
    w.element(2, "DataOd", TXmlOut::dateText(value("DATAOD")));
    w.element(2, "DataDo", TXmlOut::dateText(value("DATADO")));
    // Currency and tax office belong to variants 1 and 2 and are written unconditionally; the
    // system name belongs to variant 3 and is left out when empty.
    if (wariant_ < 3) {
        w.element(2, "DomyslnyKodWaluty", text("DOMYSLNYKODWALUTY"));
        w.element(2, "KodUrzedu", text("KODURZEDU"));
    } else if (!text("NAZWASYSTEMU").isEmpty()) {
        w.element(2, "NazwaSystemu", text("NAZWASYSTEMU"));
    }
    w.close(1, "Naglowek");
    writeSubject(w);
}

void TJpkVatWriter::writeSubject(TXmlOut &w) const {
    w.open(1, "Podmiot1");
    // Variant 3 has a flat subject without an address, which is why refusal asks it for only the
    // NIP and the name.
    if (wariant_ == 3) {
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
        const std::string p = wariant_ == 1 ? "etd:" : "";
        // A required field is written even when empty, so the fields marked required here must
        // stay in step with the list in refusal. An optional one is dropped when cleaning leaves
        // nothing.
        auto field = [&](const char *column, const char *element, bool required) {
            const QString v = subject(column);
            if (required || !v.isEmpty())
                w.element(3, p + element, v);
        };
        w.open(2, "AdresPodmiotu");
        const QString kraj = subject("KODKRAJU");
        // The country is not among the fields refusal checks, because an empty one falls back to
        // PL.
        w.element(3, p + "KodKraju", kraj.isEmpty() ? QStringLiteral("PL") : kraj);
        const bool v1 = wariant_ == 1;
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
}

QList<TFormWriter::Register> TJpkVatWriter::registers() const {
    return {{kSaleTable, QStringLiteral("LPSPRZEDAZY"), "SprzedazWiersz"},
            {QStringLiteral("JPK_ZAKUPWIERSZE"), QStringLiteral("LPZAKUPU"), "ZakupWiersz"}};
}

std::vector<TFormWriter::Field> TJpkVatWriter::fields(const Register &reg, const TTableColumns &cols) const {
    std::vector<Field> out;
    // Variant 1 follows the fixed list, not the table: the order comes from the list, a listed
    // column the table lacks is passed over, and a table column not listed is not written.
    if (wariant_ == 1) {
        const bool sale = isSale(reg);
        const FieldMap *begin = sale ? std::begin(kSaleV1) : std::begin(kPurchaseV1);
        const FieldMap *end = sale ? std::end(kSaleV1) : std::end(kPurchaseV1);
        for (const FieldMap *f = begin; f != end; ++f) {
            const int c = cols.indexOf(QString::fromLatin1(f->column));
            if (c >= 0)
                out.emplace_back(c, f->element);
        }
        return out;
    }
    // Variants 2 and 3 take their element order from the table's column order, so reordering the
    // table's columns would reorder the file.
    for (int c = 0; c < cols.size(); ++c) {
        const QString &name = cols.at(c).name;
        // The document's id is a database key and no element of the form. Upper case serves the
        // lookup only; an unlisted column keeps its own spelling.
        if (name != QLatin1String("ID_DOKUMENTU"))
            out.emplace_back(c, dictionary().value(name.toUpper(), name).toStdString());
    }
    return out;
}

// The leading space lets the text follow the element name directly.
std::string TJpkVatWriter::rowAttributes() const {
    return wariant_ < 3 ? " typ=\"G\"" : "";
}

// Gives 1 for a column added to the tax, -1 for one taken off and 0 for one that does not count.
// Names are compared exactly, in upper case.
int TJpkVatWriter::taxSign(const Register &reg, const QString &column) const {
    const CtrlRule &ctrl = isSale(reg) ? kSaleCtrl : kPurchaseCtrl;
    for (const char *k : ctrl.plus)
        if (k && column == QLatin1String(k))
            return 1;
    for (const char *k : ctrl.minus)
        if (k && column == QLatin1String(k))
            return -1;
    return 0;
}

// Both figures come from the caller; nothing is added up here. The tax is written with two
// decimals, so 28 becomes 28.00.
void TJpkVatWriter::writeTotals(TXmlOut &w, const Register &reg, int rows, const TMoney &tax) const {
    const bool sale = isSale(reg);
    const char *ctrl = sale ? "SprzedazCtrl" : "ZakupCtrl";
    w.open(1, ctrl);
    w.element(2, sale ? "LiczbaWierszySprzedazy" : "LiczbaWierszyZakupow", QString::number(rows));
    w.element(2, sale ? "PodatekNalezny" : "PodatekNaliczony", QString::fromStdString(tax.format(2)));
    w.close(1, ctrl);
}

// Closes the root element that writeHead left open, so it has to be the last call.
void TJpkVatWriter::writeTail(TXmlOut &w) const {
    w.raw("\r\n</JPK>\r\n");
}
