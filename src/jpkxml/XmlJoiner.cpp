/*
 * Merges a group of JPK_VAT files into one target and cleans the texts that go into it. JoinXML()
 * stores its arguments in members, and WriteJoinFile() runs the steps in a fixed order: header,
 * opening the target, rows, closing tag, commit. WriteHeader() comes first because it also finds
 * form_, which the row steps depend on. The rows come either from spills filled earlier or from a
 * fresh pass over the sources. Each step returns false on failure and leaves the reason in error_,
 * with refused_ telling an unacceptable input or target from a write error.
 */
#include "jpkxml/XmlJoiner.h"

#include "common/XmlEscape.h"
#include "forms/FormRegistry.h"
#include "jpkxml/XmlEscape.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlRowJoin.h"
#include "jpkxml/XmlStream.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <memory>

namespace {
// Takes in the blank and every control character below it. Bytes of multi-byte UTF-8 characters
// are 0x80 or higher, so trimming never cuts into a letter.
bool isTrimmed(unsigned char c) {
    return c <= 0x20;
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Replaces in one pass and doesn't look again at what it has written: "&amp;amp;" becomes "&amp;",
// and four blanks become two. Callers that want none left repeat the call. from must not be empty,
// or the search would never advance.
void replaceAll(std::string &s, std::string_view from, std::string_view to) {
    if (s.find(from) == std::string::npos)
        return;
    std::string r;
    r.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        r.append(s, pos, hit - pos);
        r.append(to);
    }
    r.append(s, pos, std::string::npos);
    s.swap(r);
}

std::string utf8(const QString &s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace

TXmlJoiner::TXmlJoiner() = default;
TXmlJoiner::~TXmlJoiner() = default;

QString TXmlJoiner::NazwaSystemu() {
    return QStringLiteral("Taliron - Zespół Taliron - Warszawa");
}

// Cleaned() may return a view of value or of out itself; only the first has to be copied.
void TXmlJoiner::CleanValue(std::string_view value, std::string &out) {
    const std::string_view cleaned = Cleaned(value, out);
    if (cleaned.data() != out.data() || cleaned.size() != out.size())
        out.assign(cleaned);
}

// value must not point into out, which is cleared on one path before value is read. The result
// lives only as long as the buffer it views, and a later call with the same out overwrites it.
std::string_view TXmlJoiner::Cleaned(std::string_view value, std::string &out) {
    // 1. Blanks and control characters off both ends.
    value = trimView(value);
    // Most values need none of the steps below, and many only step 7: one
    // look at each character tells. Without ";", line breaks and double
    // blanks, steps 2 to 6 find nothing to change.
    enum : unsigned char { kPlain, kEvery, kBlank, kEscape };
    // kPlain has to stay 0: the loop below ORs four marks and takes zero to mean that none is set.
    // The double quotation mark is left unmarked because it is written as it stands.
    static constexpr auto kMarks = [] {
        std::array<unsigned char, 256> t{};
        for (unsigned char c : std::string_view("\t\n\r;"))
            t[c] = kEvery;
        for (unsigned char c : std::string_view("&<>'"))
            t[c] = kEscape;
        t[' '] = kBlank; // only when another blank follows
        return t;
    }();
    const auto *text = reinterpret_cast<const unsigned char *>(value.data());
    const size_t size = value.size();
    bool escape = false, every = false;
    // Stops at the first character that calls for the full cleaning; a markup character is only
    // noted and the scan goes on. The second inner loop finds the exact place within a group of
    // four and handles the last few characters.
    for (size_t i = 0; !every;) {
        // Four characters a look while none is marked: most are not.
        while (i + 4 <= size &&
               (kMarks[text[i]] | kMarks[text[i + 1]] | kMarks[text[i + 2]] | kMarks[text[i + 3]]) == 0)
            i += 4;
        while (i < size && kMarks[text[i]] == kPlain)
            ++i;
        if (i == size)
            break;
        switch (kMarks[text[i]]) {
        case kEscape:
            escape = true;
            break;
        case kBlank:
            // "a b" stays on the short path, "a  b" does not. A blank before a TAB needs no test
            // here, as the TAB carries its own mark.
            every = i + 1 < size && text[i + 1] == ' ';
            break;
        default:
            every = true;
        }
        ++i;
    }
    if (!every) {
        if (!escape)
            return value;
        // Only step 7 has work: the markup characters, found by the table
        // (a blank here is never one of two).
        out.clear();
        // from is the start of the text not copied yet. For "A&B", at stops at 1, "A" and "&amp;"
        // are appended, from becomes 2, and the "B" left over is added after the loop.
        size_t from = 0;
        for (size_t at = 0;; ++at) {
            while (at < size && kMarks[text[at]] != kEscape)
                ++at;
            if (at == size)
                break;
            out.append(value, from, at - from);
            switch (value[at]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += "&apos;";
                break;
            }
            from = at + 1;
        }
        out.append(value, from, std::string_view::npos);
        return out;
    }
    out.assign(value);
    // 2. Line breaks and TABs become blanks.
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    out.assign(trimView(out));
    // 3. Entity texts left in the value.
    replaceAll(out, "&quot;", "\"");
    // These run before step 4 on purpose: "&amp;lt;" doesn't contain "&lt;" yet, so it isn't
    // turned into a "<" here. Swapping the steps would decode such a value twice.
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    replaceAll(out, "&apos;", "'");
    // 4. Nested &amp;.
    while (out.find("&amp;") != std::string::npos)
        replaceAll(out, "&amp;", "&");
    // 5. Fragments of a broken escape, where they stand as one.
    blankEscapeLeftovers(out);
    // 6. No two blanks in a row.
    while (out.find("  ") != std::string::npos)
        replaceAll(out, "  ", " ");
    // 7. Markup characters escaped; the double quotation mark stays.
    replaceAll(out, "&", "&amp;");
    // The ampersand had to be escaped first; done after these, it would turn the "&lt;" written
    // here into "&amp;lt;".
    replaceAll(out, "<", "&lt;");
    replaceAll(out, ">", "&gt;");
    replaceAll(out, "'", "&apos;");
    // 8.
    out.assign(trimView(out));
    return out;
}

QString TXmlJoiner::CleanValue(const QString &value) {
    std::string out;
    CleanValue(utf8(value), out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// On success outMessage is replaced; on failure the new lines are put in front of what it already
// holds, ending up as reason, file name, headline. Standard exceptions thrown while writing are
// caught and reported as the reason.
bool TXmlJoiner::JoinXML(const QStringList &FilesList, QStringList &outMessage, const QString &DateOd,
                         const QString &DateDo, const QString &JoinFile, const QString &City,
                         const QString &Fullname, bool SkipOptionalHeaderAtributes) {
    xmlListFiles = FilesList;
    sDateOd = DateOd;
    sDateDo = DateDo;
    sJoinFile = JoinFile;
    sMiejscowosc = City;
    sPelnaNazwa = Fullname;
    sSkipOptionalHeaderAtributes = SkipOptionalHeaderAtributes;
    // Cleared for each join, so errorText() and refused() speak of the latest one.
    error_.clear();
    refused_ = false;

    bool ok = false;
    try {
        ok = WriteJoinFile();
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
        ok = false;
    }
    if (ok) {
        outMessage.clear();
        outMessage << QStringLiteral("√ Utworzono JPK:") << QLatin1Char('"') + JoinFile + QLatin1Char('"');
        return true;
    }
    outMessage.prepend(QStringLiteral("╳ Nie powiodło się utworzenie połączonego pliku JPK: "));
    outMessage.prepend(JoinFile);
    // The reason reads after the file name once the log shows the list in
    // insert mode (last line first).
    if (!error_.isEmpty())
        outMessage.prepend(error_);
    return false;
}

bool TXmlJoiner::WriteJoinFile() {
    if (xmlListFiles.isEmpty()) {
        refused_ = true;
        error_ = QStringLiteral("Brak plików JPK do scalenia");
        return false;
    }
    // Source sizes, summed once for each mention in the list, are the scale for progress on both
    // row paths.
    total_ = 0;
    for (const QString &f : xmlListFiles)
        total_ += QFileInfo(f).size();
    done_ = 0;

    TXmlJoinOutput out(sJoinFile);
    // The header is read and checked before the target is opened, so a
    // refused group leaves nothing behind.
    if (!WriteHeader(out))
        return false;
    // Until here the header sits in the buffer of out, which endLine() flushes only from 1 MiB on.
    // form_ is known to be set from this point.
    if (!out.open()) {
        error_ = out.errorString();
        refused_ = out.targetRefused(); // the user's choice of target, not a write error
        return false;
    }
    // One file that wasn't gathered completely, or belongs to another form, sends the whole group
    // to ReadRows(); the two sources are never mixed.
    if (joinedRows_ && joinedRows_->covers(xmlListFiles, form_)) {
        if (!CopyJoinedRows(out))
            return false;
    } else if (!ReadRows(out)) {
        return false;
    }
    out.line(0, "</JPK>");
    // The target is replaced only here, so the closing tag has to be in the buffer by now, and
    // every earlier return leaves the target as it was.
    if (!out.commit()) {
        error_ = out.errorString();
        return false;
    }
    if (progress_)
        progress_(total_, total_);
    return true;
}

// The rows gathered while the files were checked, numbered as they are copied.
bool TXmlJoiner::CopyJoinedRows(TXmlJoinOutput &out) {
    // No callback follows a section, so purchase rows come straight after the sale rows. The empty
    // string copyAll() returns on success also leaves error_ empty.
    error_ = joinedRows_->copyAll(xmlListFiles, out, total_, progress_, {});
    return error_.isEmpty();
}

// One pass per file: sale rows go straight to the target, purchase rows to
// a spill file that follows them.
bool TXmlJoiner::ReadRows(TXmlJoinOutput &out) {
    // The empty path asks for a temporary spill, placed in the folder of the target.
    TXmlJoinOutput purchases(QString{}, QFileInfo(sJoinFile).absolutePath());
    if (!purchases.open()) {
        error_ = purchases.errorString();
        return false;
    }
    TXmlRowJoin rows(out, purchases, *form_, false);
    error_ = rows.readFiles(xmlListFiles, done_, total_, progress_);
    if (!error_.isEmpty())
        return false;
    // Failed writes show up in the flags of the two outputs, not in the text readFiles() returns,
    // so both are asked before the purchases are appended.
    if (out.failed() || purchases.failed()) {
        error_ = out.failed() ? out.errorString() : purchases.errorString();
        return false;
    }
    if (!purchases.appendTo(out)) {
        error_ = out.errorString();
        return false;
    }
    return true;
}

// Collects the first file's header in a map and then writes a new one in the order and shape its
// form wants. All refusals are decided before the first line goes to out.
bool TXmlJoiner::WriteHeader(TXmlJoinOutput &out) {
    const QString &first = xmlListFiles.first();
    // First value of each local name in the first file's header (elements
    // and attributes alike, letter case kept).
    QHash<QString, QString> h;
    TXmlParseError pe;
    const bool read = TXmlStream::walk(
        first, TXmlStream::Mode::Header,
        [&](const TXmlDumpItem &item) {
            const QString name = QString::fromUtf8(item.name.data(), qsizetype(item.name.size()));
            // The first value wins even when it is empty; later ones of the same name are ignored,
            // whichever element they stand in.
            if (!h.contains(name))
                h.insert(name, QString::fromUtf8(item.value.data(), qsizetype(item.value.size())));
            return true;
        },
        &pe);
    if (!read) {
        refused_ = true;
        error_ = pe.positionMessage();
        return false;
    }
    // The form is looked up by both the system code and the variant. The trimmed text is also what
    // the output and the error message show.
    const QString wariantText = h.value(QStringLiteral("WariantFormularza")).trimmed();
    form_ = TFormRegistry::byHeader(h.value(QStringLiteral("kodSystemowy")), wariantText);
    if (!form_) {
        QStringList known;
        for (const TFormDescription &f : TFormRegistry::forms())
            if (f.family == QLatin1String("JPK_VAT"))
                known << f.wariant;
        refused_ = true;
        error_ = QStringLiteral("Nieobsługiwany wariant formularza JPK_VAT: \"%1\" (obsługiwane: %2)")
                     .arg(wariantText, known.join(QStringLiteral(", ")));
        return false;
    }
    if (form_->layout != TFormDescription::Layout::JpkVat) {
        // Their declaration is rebuilt from the merged rows: TXmlV7Joiner.
        refused_ = true;
        error_ = QStringLiteral("Pliki %1 scala się razem z deklaracją").arg(form_->caption);
        return false;
    }
    const TFormDescription &form = *form_;
    // Tells whether the form describes a field in a given part. The shape of the header is chosen
    // by this rather than by comparing variant numbers.
    auto has = [&](const char *part, const char *field) {
        const TFormDescription::Part *p = form.part(QLatin1String(part));
        if (p)
            for (const TFormDescription::Field &f : p->fields)
                if (f.name == QLatin1String(field))
                    return true;
        return false;
    };
    sSkipOptionalHeaderAtributes = !form.header.writeOptional;
    const bool writeOptional = !sSkipOptionalHeaderAtributes;

    // A name the first header lacks gives an empty string, which is how missing and empty fields
    // come to be treated alike below.
    auto value = [&](const char *name) { return utf8(h.value(QLatin1String(name))); };
    // The buffer of out itself: text appended here and lines written through out land in one
    // sequence, so the two can be mixed freely.
    std::string &b = out.buf();

    out.line(0, R"(<?xml version="1.0" encoding="utf-8"?>)");
    b += "<JPK xmlns=\"";
    XmlEscape::append(b, utf8(form.ns), XmlEscape::Context::Attribute);
    if (form.etdNs.isEmpty()) {
        b += "\" >";
    } else {
        b += "\" xmlns:etd=\"";
        XmlEscape::append(b, utf8(form.etdNs), XmlEscape::Context::Attribute);
        b += "\">";
    }
    out.endLine();

    out.line(1, "<Naglowek>");
    // Put together by hand because the element helpers write no attributes. Attribute values and
    // element text are escaped in different contexts.
    out.tabs(2);
    b += "<KodFormularza wersjaSchemy=\"";
    XmlEscape::append(b, value("wersjaSchemy"), XmlEscape::Context::Attribute);
    b += "\" kodSystemowy=\"";
    XmlEscape::append(b, value("kodSystemowy"), XmlEscape::Context::Attribute);
    b += "\">";
    XmlEscape::append(b, value("KodFormularza"), XmlEscape::Context::Text);
    b += "</KodFormularza>";
    out.endLine();
    out.escapedElement(2, "WariantFormularza", utf8(wariantText));
    // A missing or empty purpose is written as 0.
    const std::string cel = value("CelZlozenia");
    out.escapedElement(2, "CelZlozenia", cel.empty() ? std::string("0") : cel);
    // The actual time of writing, in UTC as the "Z" says.
    out.element(2, "DataWytworzeniaJPK",
                utf8(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                     QLatin1Char('Z')));
    // Dates chosen by the user win over those of the first file, which needn't span the whole
    // group.
    out.escapedElement(2, "DataOd", sDateOd.isEmpty() ? value("DataOd") : utf8(sDateOd));
    out.escapedElement(2, "DataDo", sDateDo.isEmpty() ? value("DataDo") : utf8(sDateDo));
    // Forms that describe a system name get it here; the others get the currency and tax office
    // codes in its place.
    if (has("Naglowek", "NazwaSystemu")) {
        out.escapedElement(2, "NazwaSystemu", utf8(NazwaSystemu()));
    } else {
        out.escapedElement(2, "DomyslnyKodWaluty", value("DomyslnyKodWaluty"));
        out.escapedElement(2, "KodUrzedu", value("KodUrzedu"));
    }
    out.line(1, "</Naglowek>");

    std::string cleaned;
    // Gives the user's choice, or the header's value when there is none. The reference is to the
    // one shared string, so it must be used before the next call.
    auto cleanedOf = [&](const QString &chosen, const char *name) -> const std::string & {
        CleanValue(chosen.isEmpty() ? value(name) : utf8(chosen), cleaned);
        return cleaned;
    };
    out.line(1, "<Podmiot1>");
    if (!has("Podmiot1", "Miejscowosc")) {
        out.escapedElement(2, "NIP", value("NIP"));
        // Written with element(), since cleaning has already escaped the markup characters;
        // escapedElement() would turn "&amp;" into "&amp;amp;".
        out.element(2, "PelnaNazwa", cleanedOf(sPelnaNazwa, "PelnaNazwa"));
        if (writeOptional && !value("Email").empty())
            out.escapedElement(2, "Email", value("Email"));
    } else {
        // Only the address fields take this prefix; the identifier fields above them carry "etd:"
        // in either case.
        const std::string p = form.etdPrefixedSubject ? "etd:" : "";
        out.line(2, "<IdentyfikatorPodmiotu>");
        out.escapedElement(3, "etd:NIP", value("NIP"));
        out.element(3, "etd:PelnaNazwa", cleanedOf(sPelnaNazwa, "PelnaNazwa"));
        if (writeOptional && !value("REGON").empty())
            out.escapedElement(3, "etd:REGON", value("REGON"));
        out.line(2, "</IdentyfikatorPodmiotu>");
        out.line(2, "<AdresPodmiotu>");
        out.escapedElement(3, p + "KodKraju", value("KodKraju"));
        // The list order is the output order. The town sits between the two loops because it is
        // written even when empty, while the fields around it are left out if they have no value.
        for (const char *field : {"Wojewodztwo", "Powiat", "Gmina", "Ulica", "NrDomu", "NrLokalu"})
            if (writeOptional && !value(field).empty())
                out.escapedElement(3, p + field, value(field));
        out.element(3, p + "Miejscowosc", cleanedOf(sMiejscowosc, "Miejscowosc"));
        for (const char *field : {"KodPocztowy", "Poczta"})
            if (writeOptional && !value(field).empty())
                out.escapedElement(3, p + field, value(field));
        out.line(2, "</AdresPodmiotu>");
    }
    out.line(1, "</Podmiot1>");
    return true;
}
