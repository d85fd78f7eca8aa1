#include "jpkxml/XmlJoiner.h"

#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlEscape.h"
#include "jpkxml/XmlStream.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>

namespace {
constexpr qsizetype kFlushAt = 1 << 20;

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

// Markup characters of a value taken as the document gives it.
void escapeInto(std::string &out, std::string_view v, bool attribute) {
    XmlEscape::append(out, v, attribute ? XmlEscape::Context::Attribute : XmlEscape::Context::Text);
}

// A decimal number with "." as separator; nullopt when it is not one.
std::optional<bool> isZeroAmount(std::string_view v) {
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
        v.remove_prefix(1);
    bool digits = false, dot = false, zero = true;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (c != '0')
                zero = false;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return zero;
}

// The number N of an amount field K_N; -1 when the name is not K_ and two digits.
int amountNumber(std::string_view name) {
    if (name.size() < 4 || name.substr(0, 2) != "K_")
        return -2; // not an amount field
    int n = -1;
    const auto r = std::from_chars(name.data() + 2, name.data() + 4, n);
    return r.ec == std::errc() && r.ptr == name.data() + 4 ? n : -1;
}

// The purchase pairs are numbered one lower in variant 1 (K_42/K_43,
// K_44/K_45); there the schema wants both fields of a pair or neither.
bool isNetOfPair(int n, int wariant) {
    if (wariant == 1 && (n == 42 || n == 44))
        return true;
    if (wariant == 1 && (n == 43 || n == 45))
        return false;
    switch (n) {
    case 15:
    case 17:
    case 19:
    case 23:
    case 25:
    case 27:
    case 29:
    case 32:
    case 34:
    case 43:
    case 45:
        return true;
    default:
        return false;
    }
}

bool isTaxOfPair(int n, int wariant) {
    return isNetOfPair(n - 1, wariant);
}

std::string amountName(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "K_%02d", n);
    return buf;
}

std::string utf8(const QString &s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace

// Buffered writer of the merged file; the target appears only on commit.
class TXmlJoiner::Output {
public:
    // The target (replaced on commit), or with an empty path a temporary
    // spill file that is read back by appendTo().
    explicit Output(const QString &path) {
        if (path.isEmpty())
            file_ =
                std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/taliron-join-XXXXXX"));
        else
            file_ = std::make_unique<QSaveFile>(path);
        buf_.reserve(kFlushAt + 4096);
    }
    bool open() {
        if (auto *t = qobject_cast<QTemporaryFile *>(file_.get()))
            return t->open();
        return file_->open(QIODevice::WriteOnly);
    }
    // A full disk in the user's words; Qt's own text otherwise.
    QString errorString() const {
        if (noSpace_)
            return QStringLiteral("Brak miejsca na dysku w folderze \"%1\".")
                .arg(QDir::toNativeSeparators(QFileInfo(file_->fileName()).absolutePath()));
        return file_->errorString();
    }

    std::string &buf() { return buf_; }
    void tabs(int n) { buf_.append(size_t(n), '\t'); }
    void endLine() {
        buf_ += "\r\n";
        if (qsizetype(buf_.size()) >= kFlushAt)
            flush();
    }
    void line(int indent, std::string_view text) {
        tabs(indent);
        buf_ += text;
        endLine();
    }
    // <name>value</name> with value already fit for element content.
    void element(int indent, std::string_view name, std::string_view value) {
        tabs(indent);
        buf_ += '<';
        buf_ += name;
        buf_ += '>';
        buf_ += value;
        buf_ += "</";
        buf_ += name;
        buf_ += '>';
        endLine();
    }
    void escapedElement(int indent, std::string_view name, std::string_view value) {
        tabs(indent);
        buf_ += '<';
        buf_ += name;
        buf_ += '>';
        escapeInto(buf_, value, false);
        buf_ += "</";
        buf_ += name;
        buf_ += '>';
        endLine();
    }
    bool flush() {
        if (failed_)
            return false;
        if (!file_->isOpen())
            return true; // the header is composed before the target is opened
        // Through the device's own buffer to the system, so that a full disk
        // shows here and not as a short file reported whole.
        errno = 0;
        if ((!buf_.empty() && file_->write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size())) ||
            !file_->flush())
            fail();
        buf_.clear();
        return !failed_;
    }
    bool commit() {
        auto *save = qobject_cast<QSaveFile *>(file_.get());
        if (!flush() || !save)
            return false;
        errno = 0;
        if (!save->commit())
            fail();
        return !failed_;
    }
    // Copies everything written so far to the end of out.
    bool appendTo(Output &out) {
        if (!flush() || !out.flush() || !file_->seek(0))
            return false;
        QByteArray chunk;
        while (!(chunk = file_->read(kFlushAt)).isEmpty()) {
            errno = 0;
            if (out.file_->write(chunk) != chunk.size()) {
                out.fail();
                return false;
            }
        }
        return file_->error() == QFileDevice::NoError;
    }
    bool failed() const { return failed_; }

private:
    void fail() {
        failed_ = true;
        noSpace_ = noSpace_ || errno == ENOSPC || errno == EDQUOT;
    }

    std::unique_ptr<QFileDevice> file_;
    std::string buf_;
    bool failed_ = false;
    bool noSpace_ = false;
};

TXmlJoiner::TXmlJoiner() = default;
TXmlJoiner::~TXmlJoiner() = default;

QString TXmlJoiner::NazwaSystemu() {
    return QStringLiteral("Taliron - Zespół Taliron - Warszawa");
}

void TXmlJoiner::CleanValue(std::string_view value, std::string &out) {
    // 1. Blanks and control characters off both ends.
    value = trimView(value);
    bool plain = true;
    for (size_t i = 0; i < value.size() && plain; ++i) {
        const char c = value[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ';' || c == '<' || c == '>' ||
            c == '\'' || (c == ' ' && i + 1 < value.size() && value[i + 1] == ' '))
            plain = false;
    }
    if (plain) {
        out.assign(value);
        return;
    }
    out.assign(value);
    // 2. Line breaks and TABs become blanks.
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    out.assign(trimView(out));
    // 3. Entity texts left in the value.
    replaceAll(out, "&quot;", "\"");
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
    replaceAll(out, "<", "&lt;");
    replaceAll(out, ">", "&gt;");
    replaceAll(out, "'", "&apos;");
    // 8.
    out.assign(trimView(out));
}

QString TXmlJoiner::CleanValue(const QString &value) {
    std::string out;
    CleanValue(utf8(value), out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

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
    total_ = 0;
    for (const QString &f : xmlListFiles)
        total_ += QFileInfo(f).size();
    done_ = 0;

    Output out(sJoinFile);
    // The header is read and checked before the target is opened, so a
    // refused group leaves nothing behind.
    if (!WriteHeader(out))
        return false;
    if (!out.open()) {
        error_ = out.errorString();
        return false;
    }
    // One pass per file: sale rows go straight to the target, purchase rows
    // to a spill file that follows them.
    Output purchases(QString{});
    if (!purchases.open()) {
        error_ = purchases.errorString();
        return false;
    }
    if (!WriteRows(out, purchases))
        return false;
    if (!purchases.appendTo(out)) {
        error_ = out.failed() ? out.errorString() : purchases.errorString();
        return false;
    }
    out.line(0, "</JPK>");
    if (!out.commit()) {
        error_ = out.errorString();
        return false;
    }
    if (progress_)
        progress_(total_, total_);
    return true;
}

bool TXmlJoiner::WriteHeader(Output &out) {
    const QString &first = xmlListFiles.first();
    // First value of each local name in the first file's header (elements
    // and attributes alike, letter case kept).
    QHash<QString, QString> h;
    TXmlParseError pe;
    const bool read = TXmlStream::walk(
        first, TXmlStream::Mode::Header,
        [&](const TXmlDumpItem &item) {
            const QString name = QString::fromUtf8(item.name.data(), qsizetype(item.name.size()));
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
    const QString wariantText = h.value(QStringLiteral("WariantFormularza")).trimmed();
    bool isNumber = false;
    const int wariant = wariantText.toInt(&isNumber);
    const TJpkVariant variant = TJpkVariant::find(isNumber ? wariant : 0);
    if (variant.isNull()) {
        refused_ = true;
        error_ = QStringLiteral("Nieobsługiwany wariant formularza JPK_VAT: \"%1\" (obsługiwane: 1, 2, 3)")
                     .arg(wariantText);
        return false;
    }
    wariant_ = variant.wariant;
    // The optional fields are written only in variant 1 files.
    sSkipOptionalHeaderAtributes = wariant_ != 1;
    const bool writeOptional = !sSkipOptionalHeaderAtributes;

    auto value = [&](const char *name) { return utf8(h.value(QLatin1String(name))); };
    std::string &b = out.buf();

    out.line(0, R"(<?xml version="1.0" encoding="utf-8"?>)");
    b += "<JPK xmlns=\"";
    escapeInto(b, utf8(variant.ns), true);
    if (wariant_ == 3) {
        b += "\" >";
    } else {
        b += "\" xmlns:etd=\"";
        escapeInto(b, utf8(variant.etdNs), true);
        b += "\">";
    }
    out.endLine();

    out.line(1, "<Naglowek>");
    out.tabs(2);
    b += "<KodFormularza wersjaSchemy=\"";
    escapeInto(b, value("wersjaSchemy"), true);
    b += "\" kodSystemowy=\"";
    escapeInto(b, value("kodSystemowy"), true);
    b += "\">";
    escapeInto(b, value("KodFormularza"), false);
    b += "</KodFormularza>";
    out.endLine();
    out.escapedElement(2, "WariantFormularza", utf8(wariantText));
    const std::string cel = value("CelZlozenia");
    out.escapedElement(2, "CelZlozenia", cel.empty() ? std::string("0") : cel);
    // The actual time of writing, in UTC as the "Z" says.
    out.element(2, "DataWytworzeniaJPK",
                utf8(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                     QLatin1Char('Z')));
    out.escapedElement(2, "DataOd", sDateOd.isEmpty() ? value("DataOd") : utf8(sDateOd));
    out.escapedElement(2, "DataDo", sDateDo.isEmpty() ? value("DataDo") : utf8(sDateDo));
    if (wariant_ == 3) {
        out.escapedElement(2, "NazwaSystemu", utf8(NazwaSystemu()));
    } else {
        out.escapedElement(2, "DomyslnyKodWaluty", value("DomyslnyKodWaluty"));
        out.escapedElement(2, "KodUrzedu", value("KodUrzedu"));
    }
    out.line(1, "</Naglowek>");

    std::string cleaned;
    auto cleanedOf = [&](const QString &chosen, const char *name) -> const std::string & {
        CleanValue(chosen.isEmpty() ? value(name) : utf8(chosen), cleaned);
        return cleaned;
    };
    out.line(1, "<Podmiot1>");
    if (wariant_ == 3) {
        out.escapedElement(2, "NIP", value("NIP"));
        out.element(2, "PelnaNazwa", cleanedOf(sPelnaNazwa, "PelnaNazwa"));
        if (writeOptional && !value("Email").empty())
            out.escapedElement(2, "Email", value("Email"));
    } else {
        const std::string p = wariant_ == 1 ? "etd:" : "";
        out.line(2, "<IdentyfikatorPodmiotu>");
        out.escapedElement(3, "etd:NIP", value("NIP"));
        out.element(3, "etd:PelnaNazwa", cleanedOf(sPelnaNazwa, "PelnaNazwa"));
        if (writeOptional && !value("REGON").empty())
            out.escapedElement(3, "etd:REGON", value("REGON"));
        out.line(2, "</IdentyfikatorPodmiotu>");
        out.line(2, "<AdresPodmiotu>");
        out.escapedElement(3, p + "KodKraju", value("KodKraju"));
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

// One dump line, with its value cleaned.
struct TJoinLine {
    std::string name;
    std::string value;
    int depth = 0;
    bool attribute = false;
    bool namespaceDecl = false;
};

// Copies the rows of one section (sale or purchase) of every file, numbered
// through the whole group.
class TXmlJoiner::RowWriter {
public:
    RowWriter(Output &out, std::string_view rowName, std::string_view ctrlName, std::string_view lpName,
              bool typAttribute, int wariant)
        : out_(out), b_(out.buf()), rowName_(rowName), ctrlName_(ctrlName), lpName_(lpName),
          typAttribute_(typAttribute), wariant_(wariant) {}

    void startFile() {
        inside_ = tagOpen_ = done_ = false;
        rowDepth_ = 0;
    }
    bool done() const { return done_; }
    // The file ended: a row still open is closed.
    void endFile() {
        if (inside_)
            closeRow();
    }
    const QString &failure() const { return failure_; }

    // Handles line l knowing its neighbours in the dump; false on a value
    // that cannot be written (failure() says which).
    bool process(const TJoinLine &l, const TJoinLine *before, const TJoinLine *after) {
        if (done_)
            return true;
        if (!l.attribute && l.name == rowName_) {
            if (inside_)
                closeRow();
            out_.tabs(1);
            b_ += '<';
            b_ += rowName_;
            if (typAttribute_) {
                tagOpen_ = true; // the typ attribute follows
            } else {
                b_ += '>';
                out_.endLine();
            }
            inside_ = true;
            rowDepth_ = l.depth;
            return true;
        }
        if (inside_ && !l.attribute && l.depth <= rowDepth_ && l.name != ctrlName_)
            closeRow(); // the row section ended without its control element
        if (!inside_)
            return true;
        if (!l.attribute && l.name == ctrlName_) {
            closeRow();
            done_ = true; // the rest of the file holds nothing for this section
            return true;
        }
        if (l.attribute && l.name == "typ") {
            if (tagOpen_) {
                b_ += " typ=\"";
                escapeInto(b_, l.value, true);
                b_ += "\">";
                out_.endLine();
                tagOpen_ = false;
            }
            return true;
        }
        if (l.namespaceDecl)
            return true; // a namespace declaration on a row
        if (tagOpen_) {  // a row without typ: the start tag must still be closed
            b_ += '>';
            out_.endLine();
            tagOpen_ = false;
        }
        if (l.name == lpName_) {
            out_.tabs(2);
            b_ += '<';
            b_ += lpName_;
            b_ += '>';
            b_ += std::to_string(lp_++);
            b_ += "</";
            b_ += lpName_;
            b_ += '>';
            out_.endLine();
            return true;
        }
        const int n = amountNumber(l.name);
        if (n != -2) {
            const std::optional<bool> zero = n < 0 ? std::nullopt : isZeroAmount(l.value);
            if (!zero)
                return fail(l);
            if (*zero) {
                // A zero amount is left out, except that one of a pair stays
                // while its partner is not zero.
                const TJoinLine *partner = nullptr;
                bool paired = false;
                if (isNetOfPair(n, wariant_)) {
                    paired = true;
                    if (after && after->name == amountName(n + 1))
                        partner = after;
                } else if (isTaxOfPair(n, wariant_)) {
                    paired = true;
                    if (before && before->name == amountName(n - 1))
                        partner = before;
                }
                bool keep = paired && !partner;
                if (partner) {
                    const std::optional<bool> partnerZero = isZeroAmount(partner->value);
                    if (!partnerZero)
                        return fail(*partner);
                    keep = !*partnerZero;
                }
                if (!keep)
                    return true;
            }
        }
        out_.element(2, l.name, l.value);
        return true;
    }

private:
    void closeRow() {
        if (tagOpen_) {
            b_ += '>';
            out_.endLine();
            tagOpen_ = false;
        }
        out_.tabs(1);
        b_ += "</";
        b_ += rowName_;
        b_ += '>';
        out_.endLine();
        inside_ = false;
    }
    bool fail(const TJoinLine &l) {
        failure_ = QStringLiteral("Kwota nie jest liczbą: %1=%2")
                       .arg(QString::fromStdString(l.name), QString::fromStdString(l.value));
        return false;
    }

    Output &out_;
    std::string &b_;
    std::string_view rowName_, ctrlName_, lpName_;
    bool typAttribute_;
    int wariant_;
    long long lp_ = 1;
    bool inside_ = false;  // inside a row
    bool tagOpen_ = false; // "<Row" written, waiting for its typ attribute
    bool done_ = false;    // the control element was met
    int rowDepth_ = 0;
    QString failure_;
};

bool TXmlJoiner::WriteRows(Output &sales, Output &purchases) {
    const bool typAttribute = wariant_ != 3;
    RowWriter sale(sales, "SprzedazWiersz", "SprzedazCtrl", "LpSprzedazy", typAttribute, wariant_);
    RowWriter purchase(purchases, "ZakupWiersz", "ZakupCtrl", "LpZakupu", typAttribute, wariant_);

    for (const QString &file : xmlListFiles) {
        sale.startFile();
        purchase.startFile();
        // One dump line of look-ahead: the zero rule looks at both neighbours.
        TJoinLine prev, cur, next;
        bool havePrev = false, haveCur = false, failed = false;
        auto process = [&](const TJoinLine *after) {
            const TJoinLine *before = havePrev ? &prev : nullptr;
            if (!sale.process(cur, before, after) || !purchase.process(cur, before, after)) {
                failed = true;
                return false;
            }
            return !(sale.done() && purchase.done());
        };

        const qint64 base = done_;
        TXmlParseError pe;
        const bool read = TXmlStream::walk(
            file, TXmlStream::Mode::Full,
            [&](const TXmlDumpItem &item) {
                next.name.assign(item.name);
                CleanValue(item.value, next.value);
                next.depth = item.depth;
                next.attribute = item.attribute;
                next.namespaceDecl = item.namespaceDecl;
                if (haveCur) {
                    if (!process(&next))
                        return false;
                    std::swap(prev, cur);
                    havePrev = true;
                }
                std::swap(cur, next);
                haveCur = true;
                return true;
            },
            &pe,
            [&](qint64 bytes) {
                if (progress_)
                    progress_(base + bytes, total_);
            });
        if (!failed && read && haveCur && !(sale.done() && purchase.done()))
            process(nullptr);
        if (failed) {
            error_ = !sale.failure().isEmpty() ? sale.failure() : purchase.failure();
            return false;
        }
        if (!read) {
            error_ = QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), pe.positionMessage());
            return false;
        }
        sale.endFile();
        purchase.endFile();
        done_ = base + QFileInfo(file).size();
        if (progress_)
            progress_(done_, total_);
        if (!sales.flush() || !purchases.flush()) {
            error_ = sales.failed() ? sales.errorString() : purchases.errorString();
            return false;
        }
    }
    return !sales.failed() && !purchases.failed();
}
