/*
 * Compares the headers of a group of files with that of the first one. Each file's header is
 * loaded in turn into the single list Header, and the values needed are copied from there into one
 * list per field, indexed like the file list. The checks then run on those lists, from blocking to
 * tolerable differences. The first blocking one ends the check with false, so later steps rely on
 * what earlier ones established. The dates, the NIP and the flags describe a group only after a
 * check that returned true.
 */
#include "jpkxml/XmlValidatorHeaders.h"

#include <QDate>
#include <QHash>

namespace {
// Last line of each refusal's report block; blocks that leave the group mergeable end with a
// numbered kUwaga line instead.
const QString kGrupaNiepoprawna = QStringLiteral("╳ Grupa niepoprawna");
const QString kUwaga = QStringLiteral(". Uwaga !");

// The fields read from every header, in the order of the per-field lists.
const QStringList kFields = {
    QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"),
    QStringLiteral("CelZlozenia"),   QStringLiteral("NIP"),
    QStringLiteral("PelnaNazwa"),    QStringLiteral("DataOd"),
    QStringLiteral("DataDo"),        QStringLiteral("kodSystemowy"),
    QStringLiteral("wersjaSchemy"),  QStringLiteral("DomyslnyKodWaluty"),
    QStringLiteral("kodUrzedu"),     QStringLiteral("KodKraju"),
    QStringLiteral("Miejscowosc"),   QStringLiteral("REGON"),
    QStringLiteral("Wojewodztwo"),   QStringLiteral("Powiat"),
    QStringLiteral("Gmina"),         QStringLiteral("Ulica"),
    QStringLiteral("NrDomu"),        QStringLiteral("NrLokalu"),
    QStringLiteral("KodPocztowy"),   QStringLiteral("Poczta"),
    QStringLiteral("Email"),         QStringLiteral("NazwaSystemu"),
};

// ASCII a-z to capitals; everything else, Polish letters included, unchanged.
QString fold(const QString &s) {
    // Gdynia and GDYNIA come out equal, but Kraków becomes KRAKóW and still differs from KRAKÓW.
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// Prepends from the last line back to the first, so the block keeps its own order: a, b put before
// x gives a, b, x. Going forward would give b, a, x.
void insertTop(QStringList &out, const QStringList &block) {
    for (qsizetype i = block.size() - 1; i >= 0; --i)
        out.prepend(block[i]);
}

// Gives one list entry that shows as two lines, because of the CR LF inside it.
QString fileLine(const QString &file, const QString &field, const QString &value) {
    return QStringLiteral("W pliku: \"") + file + QStringLiteral("\" \r\n") + field + QLatin1Char('=') +
           value;
}

// Blanks around the date are tolerated; a day that does not exist, such as 2024-02-30, gives false
// and leaves an invalid date in *date.
bool readDate(const QString &text, QDate *date) {
    *date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

bool sameMonth(const QDate &a, const QDate &b) {
    return a.year() == b.year() && a.month() == b.month();
}
} // namespace

TxmlValidatorHeaders::TxmlValidatorHeaders() = default;
TxmlValidatorHeaders::~TxmlValidatorHeaders() = default;

// Creates the list on first access, so HaveDump() is true from then on.
QStringList &TxmlValidatorHeaders::DumpStrings() {
    if (!Header)
        Header = std::make_unique<QStringList>();
    return *Header;
}

void TxmlValidatorHeaders::LoadHeader(const QString &file) {
    DumpStrings() = XmlDumper.GetListNodesJPKHeader(file);
}

// Reads the header loaded last; before any load the value is empty.
QString TxmlValidatorHeaders::GetHeaderValue(const QString &name) const {
    return Header ? TXmlDumper::lookup(*Header, name) : QString();
}

// Compares exactly, unlike the folded comparison of the header check: Gdynia and GDYNIA are two
// entries here. Afterwards Header holds the last file's header.
QStringList TxmlValidatorHeaders::DistinctValues(const QStringList &FilesList, const QString &name) {
    QStringList values;
    for (const QString &f : FilesList) {
        LoadHeader(f);
        const QString v = GetHeaderValue(name);
        if (!values.contains(v))
            values.append(v);
    }
    return values;
}

QStringList TxmlValidatorHeaders::GetRequiredCityList(const QStringList &FilesList) {
    return DistinctValues(FilesList, QStringLiteral("Miejscowosc"));
}

QStringList TxmlValidatorHeaders::GetRequiredFullNameList(const QStringList &FilesList) {
    return DistinctValues(FilesList, QStringLiteral("PelnaNazwa"));
}

// An empty list, a wrong form and a variant 1 optional difference replace the contents of
// outMessage; other findings go on top of what the caller already has there.
bool TxmlValidatorHeaders::CheckHeaderXMLFiles(const QStringList &FilesList, QStringList &outMessage) {
    RequiredCity = RequiredFullName = SkipOptionalHeaderAtributes = false;
    sDateOd.clear();
    sDateDo.clear();
    sNIP.clear();
    if (FilesList.isEmpty()) {
        outMessage.clear();
        outMessage << QStringLiteral("Brak plików JPK do weryfikacji") << kGrupaNiepoprawna;
        return false;
    }

    // 1. One list per field, one value per file.
    QHash<QString, QStringList> v;
    for (const QString &file : FilesList) {
        LoadHeader(file);
        for (const QString &field : kFields) {
            QString value = GetHeaderValue(field);
            // Evened out before any comparison: a variant with blanks around it counts as the bare
            // number, and a missing CelZlozenia equals an explicit 0.
            if (field == QLatin1String("WariantFormularza"))
                value = value.trimmed();
            else if (field == QLatin1String("CelZlozenia") && value.isEmpty())
                value = QStringLiteral("0");
            // After the loop each field has exactly one value per file, so v[field][b] is valid
            // for every file index. A name used further down must be in kFields, otherwise
            // operator[] would add an empty list and indexing it would run out of range.
            v[field].append(value);
        }
    }
    const int n = int(FilesList.size());
    const QString &A = FilesList.first();
    // Returns false so that a check can report and refuse in one return statement.
    auto mismatch = [&](const QString &field, int b) {
        insertTop(outMessage, {fileLine(FilesList[b], field, v[field][b]), fileLine(A, field, v[field][0]),
                               QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK"),
                               kGrupaNiepoprawna});
        return false;
    };

    // 2. The form.
    if (v[QStringLiteral("KodFormularza")][0].trimmed() != QLatin1String("JPK_VAT")) {
        // Looking at the first file is enough, since step 3 demands the same KodFormularza from
        // the others.
        outMessage.clear();
        outMessage << QStringLiteral("Program przeznaczony jest wyłącznie do obsługi: JPK VAT")
                   << kGrupaNiepoprawna;
        return false;
    }

    // 3. Basic fields, exactly.
    const QString wariant = v[QStringLiteral("WariantFormularza")][0];
    // Variants 1 and 2 are compared on more fields: three more basic ones here and nine optional
    // ones in step 6.
    const bool v12 = wariant == QLatin1String("1") || wariant == QLatin1String("2");
    QStringList basic = {QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"),
                         QStringLiteral("kodSystemowy"),  QStringLiteral("wersjaSchemy"),
                         QStringLiteral("CelZlozenia"),   QStringLiteral("NIP")};
    if (v12)
        basic << QStringLiteral("DomyslnyKodWaluty") << QStringLiteral("kodUrzedu")
              << QStringLiteral("KodKraju");
    // Goes file by file, so the report names the first differing file and, within it, the first
    // differing field in the order of basic.
    for (int b = 0; b < n; ++b)
        for (const QString &field : basic)
            if (v[field][b] != v[field][0])
                return mismatch(field, b);

    // 4. The period: one calendar month for the whole group and each file.
    const QStringList &od = v[QStringLiteral("DataOd")];
    // Both keys exist since step 1, so operator[] inserts nothing and the two references stay
    // valid.
    const QStringList &dd = v[QStringLiteral("DataDo")];
    QDate od0, do0;
    auto badDate = [&](int b, const QString &field, const QString &value) {
        // Schema validation rules this out; a clear refusal beats a crash.
        insertTop(outMessage, {fileLine(FilesList[b], field, value),
                               QStringLiteral("Nieprawidłowa data w nagłówku pliku JPK"), kGrupaNiepoprawna});
        return false;
    };
    // The first file's dates are read ahead of the loop because they are the reference months and
    // the starting values of the minimum and maximum.
    if (!readDate(od[0], &od0))
        return badDate(0, QStringLiteral("DataOd"), od[0]);
    if (!readDate(dd[0], &do0))
        return badDate(0, QStringLiteral("DataDo"), dd[0]);
    QDate minOdDate = od0, maxDoDate = do0;
    for (int b = 0; b < n; ++b) {
        QDate dOd, dDo;
        if (!readDate(od[b], &dOd))
            return badDate(b, QStringLiteral("DataOd"), od[b]);
        if (!readDate(dd[b], &dDo))
            return badDate(b, QStringLiteral("DataDo"), dd[b]);
        if (!sameMonth(dOd, od0))
            return mismatch(QStringLiteral("DataOd"), b);
        if (!sameMonth(dDo, do0))
            return mismatch(QStringLiteral("DataDo"), b);
        // Both months already match the first file's, so this can fail only at b = 0, for example
        // when that file runs from 2024-01-01 to 2024-02-29.
        if (!sameMonth(dOd, dDo)) {
            insertTop(outMessage, {fileLine(FilesList[b], QStringLiteral("DataDo"), dd[b]),
                                   fileLine(FilesList[b], QStringLiteral("DataOd"), od[b]),
                                   QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK"),
                                   kGrupaNiepoprawna});
            return false;
        }
        // Files covering 2024-01-01 to 2024-01-15 and 2024-01-10 to 2024-01-31 give 2024-01-01 to
        // 2024-01-31.
        if (dOd < minOdDate)
            minOdDate = dOd;
        if (dDo > maxDoDate)
            maxDoDate = dDo;
    }
    // 5. The merged period.
    sDateOd = minOdDate.toString(QStringLiteral("yyyy-MM-dd"));
    sDateDo = maxDoDate.toString(QStringLiteral("yyyy-MM-dd"));

    // 6. Fields to settle and optional fields, folded.
    int k = 1;
    // Starts at the second file, so a hit is at least 1 and callers test b > 0; a group of one
    // file never differs.
    auto firstDiffering = [&](const QString &field) {
        for (int b = 1; b < n; ++b)
            if (fold(v[field][b]) != fold(v[field][0]))
                return b;
        return -1;
    };
    // Numbers the blocks in the order found: when city and name both differ, the city gets 1 and
    // the name, placed above it, gets 2.
    auto settle = [&](const QString &field, int b) {
        insertTop(outMessage, {fileLine(FilesList[b], field, v[field][b]), fileLine(A, field, v[field][0]),
                               QStringLiteral("Niezgodne dodatkowe atrybuty w nagłówkach plików JPK\r\n"
                                              "Wymagają ustalenia w trakcie procesu scalania"),
                               QString::number(k) + kUwaga});
        ++k;
    };
    // Variant 3 is not compared on Miejscowosc, so RequiredCity stays false for it.
    if (wariant != QLatin1String("3")) {
        const int b = firstDiffering(QStringLiteral("Miejscowosc"));
        if (b > 0) {
            settle(QStringLiteral("Miejscowosc"), b);
            RequiredCity = true;
        }
    }
    if (const int b = firstDiffering(QStringLiteral("PelnaNazwa")); b > 0) {
        settle(QStringLiteral("PelnaNazwa"), b);
        RequiredFullName = true;
    }
    if (v12) {
        const QStringList optional = {
            QStringLiteral("REGON"),    QStringLiteral("Wojewodztwo"), QStringLiteral("Powiat"),
            QStringLiteral("Gmina"),    QStringLiteral("Ulica"),       QStringLiteral("NrDomu"),
            QStringLiteral("NrLokalu"), QStringLiteral("KodPocztowy"), QStringLiteral("Poczta")};
        int differing = -1;
        // The break leaves only the inner loop; the condition on differing ends the outer one, so
        // the first differing file is kept.
        for (int b = 1; b < n && differing < 0; ++b)
            for (const QString &field : optional)
                if (fold(v[field][b]) != fold(v[field][0])) {
                    differing = b;
                    break;
                }
        if (differing > 0) {
            if (wariant == QLatin1String("2")) {
                insertTop(
                    outMessage,
                    {QStringLiteral("Niezgodne opcjonalne atrybuty (Adresowe lub REGON) w nagłówkach plików "
                                    "JPK_VAT(2)\r\nW pliku scalonym zostaną pominięte"),
                     QString::number(k) + kUwaga});
                ++k;
                SkipOptionalHeaderAtributes = true;
            } else {
                // REGON takes precedence in the message, even when that file's address differs
                // too.
                const bool regon =
                    fold(v[QStringLiteral("REGON")][differing]) != fold(v[QStringLiteral("REGON")][0]);
                // Drops what was reported so far, including a city or name to settle. The dates
                // and those flags are already set by now, so callers must go by the return value.
                outMessage.clear();
                outMessage << (regon ? QStringLiteral("Niezgodny REGON w nagłówkach plików JPK_VAT (1)")
                                     : QStringLiteral(
                                           "Niezgodne dane adresowe w nagłówkach plików JPK_VAT (1)"))
                           << kGrupaNiepoprawna;
                return false;
            }
        }
    } else if (wariant == QLatin1String("3")) {
        if (const int b = firstDiffering(QStringLiteral("Email")); b > 0) {
            insertTop(outMessage, {QStringLiteral("Niezgodne opcjonalne atrybuty (Email) w nagłówkach plików "
                                                  "JPK_VAT(3)\r\nW pliku scalonym zostaną pominięte"),
                                   QString::number(k) + kUwaga});
            ++k;
            SkipOptionalHeaderAtributes = true;
        }
    }

    // 7. The group's NIP.
    sNIP = v[QStringLiteral("NIP")][0];
    return true;
}
