/*
 * Decides whether a list of JPK files can be merged as one group, by comparing their header fields
 * with those of the first file. The check dumps each header to name=value lines, picks the form
 * from the first file, and then applies that form's rules: basic fields, period, fields to settle,
 * optional fields. The first refusal ends the check, while differences that can be settled or
 * skipped only add numbered notes. A successful check leaves the period, NIP, form and open
 * choices in the object. The value-listing methods share one header dump with the check, so each
 * call that loads a file replaces what the previous one left there.
 */
#include "jpkxml/XmlValidatorHeaders.h"

#include "forms/FormRegistry.h"

#include <QDate>
#include <QHash>

namespace {
// Last line of the block written by each refusal in CheckHeaderXMLFiles; notes that let the group
// pass end with a numbered kUwaga line instead, such as "1. Uwaga !".
const QString kGrupaNiepoprawna = QStringLiteral("╳ Grupa niepoprawna");
const QString kUwaga = QStringLiteral(". Uwaga !");

// ASCII a-z to capitals; everything else, Polish letters included, unchanged.
QString fold(const QString &s) {
    // Works on a copy, so the caller's text keeps its case for messages. "Kraków" folds to
    // "KRAKóW", which still differs from "KRAKÓW" because ó is left alone.
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// Puts the block above the lines already in out, keeping the block's own order. Prepending runs
// from the last line to the first for that reason: {a, b} put on {x} gives a, b, x.
void insertTop(QStringList &out, const QStringList &block) {
    for (qsizetype i = block.size() - 1; i >= 0; --i)
        out.prepend(block[i]);
}

QString fileLine(const QString &file, const QString &field, const QString &value) {
    return QStringLiteral("W pliku: \"") + file + QStringLiteral("\" \r\n") + field + QLatin1Char('=') +
           value;
}

// Surrounding blanks are tolerated, but the rest must be a real calendar date: 2024-02-30 gives
// false and leaves *date invalid.
bool readDate(const QString &text, QDate *date) {
    *date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

// The year counts too, so January 2023 and January 2024 are different months.
bool sameMonth(const QDate &a, const QDate &b) {
    return a.year() == b.year() && a.month() == b.month();
}
} // namespace

TxmlValidatorHeaders::TxmlValidatorHeaders() = default;
TxmlValidatorHeaders::~TxmlValidatorHeaders() = default;

// Creates the list on first use, so the returned reference can be filled at once. The next
// LoadHeader overwrites its contents; copy the list to keep it.
QStringList &TxmlValidatorHeaders::DumpStrings() {
    if (!Header)
        Header = std::make_unique<QStringList>();
    return *Header;
}

void TxmlValidatorHeaders::LoadHeader(const QString &file) {
    DumpStrings() = XmlDumper.GetListNodesJPKHeader(file);
}

// Reads the most recently loaded header. Before the first load it returns a null string and, being
// const, does not create the list.
QString TxmlValidatorHeaders::GetHeaderValue(const QString &name) const {
    return Header ? TXmlDumper::lookup(*Header, name) : QString();
}

// Values come in order of first appearance and are compared exactly, case and blanks included. The
// header of the last file stays loaded afterwards.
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

// The form of a value used for comparing files and for messages, taken from a given dump rather
// than the shared one. Podmiot1 yields the kind of subject, not a text; a blank-padded
// WariantFormularza is trimmed; an empty CelZlozenia counts as "0", so a file without it agrees
// with one that states 0.
QString TxmlValidatorHeaders::fieldValue(const QStringList &dump, const QString &field) {
    if (field == QLatin1String("Podmiot1")) {
        // Which kind of taxpayer: the element that holds the subject.
        for (const QString &kind : {QStringLiteral("OsobaFizyczna"), QStringLiteral("OsobaNiefizyczna")})
            for (const QString &line : dump)
                if (line.section(QLatin1Char('='), 0, 0).compare(kind, Qt::CaseInsensitive) == 0)
                    return kind;
        return QString();
    }
    QString value = TXmlDumper::lookup(dump, field);
    if (field == QLatin1String("WariantFormularza"))
        value = value.trimmed();
    else if (field == QLatin1String("CelZlozenia") && value.isEmpty())
        value = QStringLiteral("0");
    return value;
}

// Blank values are dropped because they give nothing to choose from; the others keep their
// original spelling and blanks.
QStringList TxmlValidatorHeaders::choiceValues(const QStringList &FilesList, const QString &field) {
    QStringList values;
    for (const QString &v : DistinctValues(FilesList, field))
        if (!v.trimmed().isEmpty())
            values.append(v);
    return values;
}

// Returns true when the group may be merged, even if notes were added to outMessage. Results of an
// earlier call are reset first, and form_ is set only at the very end, so it is null after each
// refusal. Some refusals clear outMessage, others put their block above what is there.
bool TxmlValidatorHeaders::CheckHeaderXMLFiles(const QStringList &FilesList, QStringList &outMessage) {
    RequiredCity = RequiredFullName = SkipOptionalHeaderAtributes = false;
    sDateOd.clear();
    sDateDo.clear();
    sNIP.clear();
    form_ = nullptr;
    choices_.clear();
    // Must come before the code below, which takes the first file of the list without asking.
    if (FilesList.isEmpty()) {
        outMessage.clear();
        outMessage << QStringLiteral("Brak plików JPK do weryfikacji") << kGrupaNiepoprawna;
        return false;
    }

    // 1. Every file's header.
    QList<QStringList> dumps;
    for (const QString &file : FilesList) {
        LoadHeader(file);
        // Stores a copy, since the next LoadHeader replaces the shared list. All later steps
        // compare these dumps and read no file again.
        dumps.append(DumpStrings());
    }
    const int n = int(FilesList.size());
    const QString &A = FilesList.first();
    auto value = [&](const QString &field, int b) { return fieldValue(dumps[b], field); };
    // Reports file b against the first file and always returns false, so a caller can refuse with
    // a single return statement.
    auto mismatch = [&](const QString &field, int b) {
        insertTop(outMessage,
                  {fileLine(FilesList[b], field, value(field, b)), fileLine(A, field, value(field, 0)),
                   QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK"),
                   kGrupaNiepoprawna});
        return false;
    };

    // 2. The form: the group's rules are those of the first file's form.
    if (value(QStringLiteral("KodFormularza"), 0).trimmed() != QLatin1String("JPK_VAT")) {
        outMessage.clear();
        outMessage << QStringLiteral("Program przeznaczony jest wyłącznie do obsługi: JPK VAT")
                   << kGrupaNiepoprawna;
        return false;
    }
    auto formOf = [&](int b) {
        return TFormRegistry::byHeader(value(QStringLiteral("kodSystemowy"), b),
                                       value(QStringLiteral("WariantFormularza"), b));
    };
    const TFormDescription *form = formOf(0);
    // Name for messages: the system code, or, when that is blank, the variant, as in "JPK_VAT
    // (3)".
    auto formName = [&](int b) {
        const QString code = value(QStringLiteral("kodSystemowy"), b).trimmed();
        return code.isEmpty()
                   ? QStringLiteral("JPK_VAT (%1)").arg(value(QStringLiteral("WariantFormularza"), b))
                   : code;
    };
    if (!form) {
        insertTop(outMessage,
                  {fileLine(A, QStringLiteral("kodSystemowy"), value(QStringLiteral("kodSystemowy"), 0)),
                   QStringLiteral("Nieznany formularz w nagłówku pliku JPK"), kGrupaNiepoprawna});
        return false;
    }
    // JPK_V7 files merge only with files of the same form: the registers
    // and the declaration go together.
    for (int b = 1; b < n; ++b) {
        const TFormDescription *other = formOf(b);
        // Forms are compared by pointer. Two different known forms may still be merged when
        // neither is a V7 form; an unknown form or a V7 form on either side refuses the group.
        if (other != form && (form->isV7() || !other || other->isV7())) {
            insertTop(
                outMessage,
                {QStringLiteral("W pliku: \"") + FilesList[b] + QStringLiteral("\" \r\nformularz ") +
                     formName(b),
                 QStringLiteral("W pliku: \"") + A + QStringLiteral("\" \r\nformularz ") + formName(0),
                 QStringLiteral("Grupa łączy różne formularze: scalić można tylko pliki jednego formularza "
                                "i wariantu"),
                 kGrupaNiepoprawna});
            return false;
        }
    }
    const TFormDescription::HeaderRules &rules = form->header;

    // 3. Basic fields, exactly.
    for (int b = 0; b < n; ++b)
        for (const QString &field : rules.basic)
            if (value(field, b) != value(field, 0))
                return mismatch(field, b);

    // 4. The period: one calendar month for the whole group and each file.
    auto badDate = [&](int b, const QString &field, const QString &v) {
        // Schema validation rules this out; a clear refusal beats a crash.
        insertTop(outMessage, {fileLine(FilesList[b], field, v),
                               QStringLiteral("Nieprawidłowa data w nagłówku pliku JPK"), kGrupaNiepoprawna});
        return false;
    };
    if (form->isV7()) {
        // Rok and Miesiac are basic fields: the month is the group's.
        bool okYear = false, okMonth = false;
        const int year = value(QStringLiteral("Rok"), 0).trimmed().toInt(&okYear);
        const int month = value(QStringLiteral("Miesiac"), 0).trimmed().toInt(&okMonth);
        // An unreadable month becomes 0, which makes the date invalid, so the test below catches
        // it together with months such as 13.
        const QDate first(year, okMonth ? month : 0, 1);
        if (!okYear || !okMonth || !first.isValid())
            return badDate(0, QStringLiteral("Miesiac"), value(QStringLiteral("Miesiac"), 0));
        sDateOd = first.toString(QStringLiteral("yyyy-MM-dd"));
        // The last day is found by stepping to the next month and one day back: for 2024 and 2
        // that is 2024-03-01, then 2024-02-29, so leap years need no special case.
        sDateDo = first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        // The first file's dates are needed before the loop, both as the month to compare with and
        // as the starting point for the earliest and latest date.
        QDate od0, do0;
        if (!readDate(value(QStringLiteral("DataOd"), 0), &od0))
            return badDate(0, QStringLiteral("DataOd"), value(QStringLiteral("DataOd"), 0));
        if (!readDate(value(QStringLiteral("DataDo"), 0), &do0))
            return badDate(0, QStringLiteral("DataDo"), value(QStringLiteral("DataDo"), 0));
        QDate minOdDate = od0, maxDoDate = do0;
        // Starts at 0, unlike the other loops, so that the first file's own DataOd and DataDo are
        // compared with each other too.
        for (int b = 0; b < n; ++b) {
            const QString od = value(QStringLiteral("DataOd"), b), dd = value(QStringLiteral("DataDo"), b);
            QDate dOd, dDo;
            if (!readDate(od, &dOd))
                return badDate(b, QStringLiteral("DataOd"), od);
            if (!readDate(dd, &dDo))
                return badDate(b, QStringLiteral("DataDo"), dd);
            if (!sameMonth(dOd, od0))
                return mismatch(QStringLiteral("DataOd"), b);
            if (!sameMonth(dDo, do0))
                return mismatch(QStringLiteral("DataDo"), b);
            // Only the first file can fail here: once its two dates share a month, later files
            // that passed the two tests above share it as well.
            if (!sameMonth(dOd, dDo)) {
                insertTop(outMessage,
                          {fileLine(FilesList[b], QStringLiteral("DataDo"), dd),
                           fileLine(FilesList[b], QStringLiteral("DataOd"), od),
                           QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK"),
                           kGrupaNiepoprawna});
                return false;
            }
            if (dOd < minOdDate)
                minOdDate = dOd;
            if (dDo > maxDoDate)
                maxDoDate = dDo;
        }
        // 5. The merged period.
        sDateOd = minOdDate.toString(QStringLiteral("yyyy-MM-dd"));
        sDateDo = maxDoDate.toString(QStringLiteral("yyyy-MM-dd"));
    }

    // 6. Fields to settle and optional fields, folded.
    int k = 1;
    // Index of the first file whose folded value differs from the first file's, or -1. Index 0
    // never comes back, so b <= 0 below means that all agree.
    auto firstDiffering = [&](const QString &field) {
        for (int b = 1; b < n; ++b)
            if (fold(value(field, b)) != fold(value(field, 0)))
                return b;
        return -1;
    };
    for (const TFormDescription::Choice &choice : rules.settle) {
        const int b = firstDiffering(choice.field);
        if (b <= 0)
            continue;
        insertTop(outMessage, {fileLine(FilesList[b], choice.field, value(choice.field, b)),
                               fileLine(A, choice.field, value(choice.field, 0)),
                               QStringLiteral("Niezgodne dodatkowe atrybuty w nagłówkach plików JPK\r\n"
                                              "Wymagają ustalenia w trakcie procesu scalania"),
                               QString::number(k) + kUwaga});
        ++k;
        // A difference here does not refuse the group; the field is recorded so that its value can
        // be settled during the merge.
        choices_.append(choice);
        if (choice.field == QLatin1String("Miejscowosc"))
            RequiredCity = true;
        else if (choice.field == QLatin1String("PelnaNazwa"))
            RequiredFullName = true;
    }
    int differing = -1;
    QString differingField;
    // The break leaves only the inner loop; the test on differing ends the outer one. The search
    // goes file by file, so the earliest differing file wins whatever the field.
    for (int b = 1; b < n && differing < 0; ++b)
        for (const QString &field : rules.optional)
            if (fold(value(field, b)) != fold(value(field, 0))) {
                differing = b;
                differingField = field;
                break;
            }
    if (differing > 0) {
        // One note covers all optional differences, however many fields or files differ. A policy
        // other than Skip or Refuse lets the group pass without a note.
        if (rules.policy == TFormDescription::Optional::Skip) {
            insertTop(outMessage, {rules.skipMessage, QString::number(k) + kUwaga});
            ++k;
            SkipOptionalHeaderAtributes = true;
        } else if (rules.policy == TFormDescription::Optional::Refuse) {
            // The list cannot be empty here, because a difference was found while going through
            // it. Its first field decides which of the two refusal texts is used.
            const QString &firstOptional = rules.optional.first();
            const bool first = fold(value(firstOptional, differing)) != fold(value(firstOptional, 0));
            // Drops the notes on fields to settle added above, so the refusal stands alone.
            outMessage.clear();
            outMessage << (first ? rules.refuseMessage : rules.refuseMessageRest) << kGrupaNiepoprawna;
            return false;
        }
    }

    // 7. The group's NIP.
    sNIP = value(QStringLiteral("NIP"), 0);
    form_ = form;
    return true;
}
