/*
 * Collects what libxml2 reports and words it in Polish. While a TXmlErrorScope lives, its onError
 * receives the structured errors and sorts them by domain: schema errors become message lines, the
 * first parser error fills a TXmlParseError, the rest is kept as plain text. For parser errors
 * locate adds the byte position and whether the file was cut short, and sentence and
 * positionMessage later build the text from these fields. Schema messages go through schemaMessage
 * and a table of patterns, with the raw libxml2 text kept at the end or used alone.
 */
#include "jpkxml/XmlParseError.h"

#include <QRegularExpression>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace {
// Generic (unstructured) messages are dropped: every error that matters
// arrives through the structured channel as well.
void dropGeneric(void *, const char *, ...) {}

// Errors from these domains mean that the document could not be read as XML, input and memory
// trouble included. onError tests the schema domain before it asks here, and what fits neither
// goes to otherErrors_.
bool isParserDomain(int domain) {
    return domain == XML_FROM_PARSER || domain == XML_FROM_NAMESPACE || domain == XML_FROM_IO ||
           domain == XML_FROM_I18N || domain == XML_FROM_MEMORY || domain == XML_FROM_TREE ||
           domain == XML_FROM_DTD;
}

QString quoted(const QString &value) {
    return QStringLiteral("„") + value + QStringLiteral("”");
}

// "{ns}Name, {ns}Other" -> "Name, Other".
QString withoutNamespaces(QString names) {
    static const QRegularExpression ns(QStringLiteral("\\{[^}]*\\}"));
    return names.remove(ns).trimmed();
}

// What a value of an atomic type must look like, from the type's name.
QString expectedOfType(const QString &type) {
    // The tests work on parts of the name in lower case, and their order matters. "xs:dateTime"
    // contains "date" too, so the test for a date with time has to come before the one for a plain
    // date.
    const QString t = type.toLower();
    if (t.contains(QLatin1String("kwot")) || t.contains(QLatin1String("decimal")))
        return QStringLiteral("nie jest kwotą (liczba z kropką dziesiętną, najwyżej 2 cyfry po kropce)");
    if (t.contains(QLatin1String("czas")) || t.contains(QLatin1String("datetime")))
        return QStringLiteral("nie jest datą z godziną w postaci rrrr-mm-ddTgg:mm:ss");
    if (t.contains(QLatin1String("data")) || t.contains(QLatin1String("date")))
        return QStringLiteral("nie jest datą w postaci rrrr-mm-dd");
    if (t.contains(QLatin1String("naturalny")) || t.contains(QLatin1String("integer")) ||
        t.contains(QLatin1String("int'")) || t.endsWith(QLatin1String("int")) ||
        t.contains(QLatin1String("byte")) || t.contains(QLatin1String("calkowity")))
        return QStringLiteral("nie jest liczbą całkowitą");
    // An unknown type, or a local type without a name, gives empty text, and the caller then says
    // in general that the value does not fit the field's type.
    return QString();
}

// The detail of a schema message (after "Element '...': ") in Polish;
// empty for a kind this does not know.
QString polishDetail(const QString &detail) {
    // A pattern for the whole English detail and the function that words it from the captured
    // parts. The functions capture nothing, so plain pointers are enough.
    struct Rule {
        const char *pattern;
        QString (*make)(const QRegularExpressionMatch &m);
    };
    // Each pattern is tied to both ends of the text, so the short "This element is not expected."
    // cannot take a message that goes on with a list of expected names. The patterns follow the
    // wording of libxml2: if that changes, the message no longer matches and is shown in English.
    static const Rule rules[] = {
        {R"(^'(.*)' is not a valid value of the (?:local )?(?:atomic|list|union) type(?: '([^']*)')?\.$)",
         [](const QRegularExpressionMatch &m) {
             // The type's name is optional in the pattern. An empty value gets its own wording
             // whatever the type, since a quoted nothing would tell the reader little.
             const QString expected = expectedOfType(m.captured(2));
             if (m.captured(1).isEmpty())
                 return QStringLiteral("pusta wartość jest niedozwolona");
             return QStringLiteral("wartość %1 ")
                 .arg(quoted(m.captured(1)))
                 .append(expected.isEmpty() ? QStringLiteral("jest niezgodna z typem pola") : expected);
         }},
        {R"(^\[facet 'maxLength'\] The value has a length of '(\d+)'; this exceeds the allowed maximum length of '(\d+)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("tekst jest za długi: ma %1 znaków, dozwolone najwyżej %2")
                 .arg(m.captured(1), m.captured(2));
         }},
        {R"(^\[facet 'minLength'\] The value has a length of '(\d+)'; this underruns the allowed minimum length of '(\d+)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("tekst jest za krótki: ma %1 znaków, wymagane co najmniej %2")
                 .arg(m.captured(1), m.captured(2));
         }},
        {R"(^\[facet 'length'\] The value has a length of '(\d+)'; this differs from the allowed length of '(\d+)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("tekst ma %1 znaków, wymagane dokładnie %2")
                 .arg(m.captured(1), m.captured(2));
         }},
        {R"(^\[facet 'pattern'\] The value '(.*)' is not accepted by the pattern '(.*)'\.$)",
         [](const QRegularExpressionMatch &m) {
             // Both texts go into one arg call, which fills the two places in a single pass. With
             // chained calls, a value that itself contains "%2" would have the pattern put into
             // it.
             return QStringLiteral("wartość %1 nie ma wymaganej postaci (wzorzec %2)")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'enumeration'\] The value '(.*)' is not an element of the set \{.*\}\.$)",
         [](const QRegularExpressionMatch &m) {
             // The allowed values are not repeated here; the raw message that schemaMessage
             // appends still lists them.
             return QStringLiteral("wartość %1 nie należy do dozwolonych wartości")
                 .arg(quoted(m.captured(1)));
         }},
        {R"(^\[facet 'minInclusive'\] The value '(.*)' is less than the minimum value allowed \('(.*)'\)\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 jest mniejsza niż najmniejsza dozwolona (%2)")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'maxInclusive'\] The value '(.*)' is greater than the maximum value allowed \('(.*)'\)\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 jest większa niż największa dozwolona (%2)")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'minExclusive'\] The value '(.*)' must be greater than '(.*)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 musi być większa niż %2")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'maxExclusive'\] The value '(.*)' must be less than '(.*)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 musi być mniejsza niż %2")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'totalDigits'\] The value '(.*)' has more digits than are allowed \('(\d+)'\)\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 ma więcej cyfr niż dozwolone %2")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^\[facet 'fractionDigits'\] The value '(.*)' has more fractional digits than are allowed \('(\d+)'\)\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 ma więcej cyfr po kropce niż dozwolone %2")
                 .arg(quoted(m.captured(1)), m.captured(2));
         }},
        {R"(^This element is not expected\. Expected is (?:one of )?\( (.*) \)\.$)",
         [](const QRegularExpressionMatch &m) {
             // Expected names arrive with their namespace in braces, which would bury the names in
             // a long list.
             return QStringLiteral("element w niedozwolonym miejscu (oczekiwano: %1)")
                 .arg(withoutNamespaces(m.captured(1)));
         }},
        {R"(^This element is not expected\.$)",
         [](const QRegularExpressionMatch &) { return QStringLiteral("element w niedozwolonym miejscu"); }},
        {R"(^Missing child element\(s\)\. Expected is (?:one of )?\( (.*) \)\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("brak wymaganego elementu (oczekiwano: %1)")
                 .arg(withoutNamespaces(m.captured(1)));
         }},
        {R"(^The attribute '(.*)' is required but missing\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("brak wymaganego atrybutu %1").arg(m.captured(1));
         }},
        {R"(^The attribute '(.*)' is not allowed\.$)",
         [](const QRegularExpressionMatch &) { return QStringLiteral("atrybut niedozwolony"); }},
        {R"(^The value '(.*)' does not match the fixed value constraint '(.*)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("wartość %1 różni się od wymaganej %2")
                 .arg(quoted(m.captured(1)), quoted(m.captured(2)));
         }},
        {R"(^No matching global declaration available for the validation root\.$)",
         [](const QRegularExpressionMatch &) {
             return QStringLiteral(
                 "element główny nie należy do żadnego znanego schematu (sprawdź przestrzeń nazw pliku)");
         }},
        {R"(^Character content other than whitespace is not allowed because the content type is 'element-only'\.$)",
         [](const QRegularExpressionMatch &) {
             return QStringLiteral("tekst w miejscu, gdzie dozwolone są tylko elementy");
         }},
        {R"(^Element content is not allowed, because the content type is a simple type definition\.$)",
         [](const QRegularExpressionMatch &) {
             return QStringLiteral("element zawiera inne elementy, a powinien zawierać tylko wartość");
         }},
        {R"(^Duplicate key-sequence \['(.*)'\] in unique identity-constraint '(.*)'\.$)",
         [](const QRegularExpressionMatch &m) {
             return QStringLiteral("numer %1 powtarza się, a numery muszą być różne")
                 .arg(quoted(m.captured(1)));
         }},
    };
    // The first match decides. The expressions are built anew on each call, which stays affordable
    // because onError words no more messages than its cap allows. The dot matches line breaks as
    // well, so a value that spans lines is still recognised.
    for (const Rule &r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern),
                                    QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = re.match(detail);
        if (m.hasMatch())
            return r.make(m);
    }
    return QString();
}
} // namespace

// For errors raised by the program's own code and not by libxml2. The file position and the
// truncated mark keep their initial state.
TXmlParseError TXmlParseError::make(int code, const QString &reason, int line, int linepos) {
    TXmlParseError e;
    e.errorCode = code;
    e.reason = reason;
    e.line = line;
    e.linepos = linepos;
    return e;
}

// Turns the state into one Polish sentence without a full stop. The truncated mark is tested
// before the code, because a file cut short can carry XML_ERR_DOCUMENT_END, which the switch below
// would word as extra data after the root element.
QString TXmlParseError::sentence() const {
    if (truncated)
        return QStringLiteral("Plik jest niekompletny (urwany): kończy się przed zamknięciem wszystkich "
                              "elementów");
    // libxml2 words bytes that are not UTF-8 as a bad character.
    if (errorCode == XML_ERR_INVALID_CHAR && reason.contains(QLatin1String("not proper UTF-8")))
        return QStringLiteral("Złe kodowanie znaków: tekst pliku nie jest zapisany w kodowaniu, które plik "
                              "deklaruje (zwykle UTF-8)");
    // The program's own codes and those of libxml2 share this switch, so their values must differ.
    // Code 0 means no error and gives empty text; a code not listed, such as the -1 set by
    // onError, gets the general sentence.
    switch (errorCode) {
    case 0:
        return QString();
    case kDoctypeRefused:
        return QStringLiteral(
            "Plik zawiera deklarację typu dokumentu (DOCTYPE), która może definiować encje; "
            "takich plików program nie przyjmuje");
    case kCannotRead:
    case XML_IO_LOAD_ERROR:
        return QStringLiteral("Nie można odczytać pliku");
    case kEmptyFile:
        return QStringLiteral("Plik jest pusty");
    case XML_ERR_DOCUMENT_EMPTY:
        return QStringLiteral("To nie jest dokument XML: plik nie zaczyna się od znacznika");
    case XML_ERR_DOCUMENT_END:
        return QStringLiteral("Za zamknięciem elementu głównego plik zawiera jeszcze inne dane");
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
        return QStringLiteral("Plik jest niekompletny (urwany): kończy się przed zamknięciem wszystkich "
                              "elementów");
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_ENCODING_NAME:
        return QStringLiteral("Złe kodowanie znaków: tekst pliku nie jest zapisany w kodowaniu, które plik "
                              "deklaruje (zwykle UTF-8)");
    // A bad character gets here when its reason does not speak of improper UTF-8, which was
    // answered above as an encoding fault.
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
        return QStringLiteral("Plik zawiera znak niedozwolony w dokumencie XML");
    case XML_ERR_TAG_NAME_MISMATCH:
        return QStringLiteral("Znacznik zamykający nie pasuje do otwierającego");
    // Both codes come from a bare ampersand. In "A & B" no name follows it, and in "A&B Nowak" the
    // name B is not closed by a semicolon.
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return QStringLiteral("Znak „&” w tekście musi być zapisany jako „&amp;”");
    case XML_ERR_UNDECLARED_ENTITY:
        return QStringLiteral("Plik używa nieznanej encji");
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
        return QStringLiteral("Plik używa prefiksu przestrzeni nazw, którego nie zadeklarowano");
    default:
        return QStringLiteral("Plik nie jest poprawnym dokumentem XML");
    }
}

QString TXmlParseError::positionMessage() const {
    QString where;
    if (line > 0)
        where = QStringLiteral(" (linia %1, znak %2)").arg(line).arg(linepos);
    return QStringLiteral(
               "%1%2. Szczegóły: %3, Linia : %4, Numer znaku w linii: %5, Numer znaku w pliku : %6")
        .arg(sentence(), where, reason)
        .arg(line)
        .arg(linepos)
        .arg(filepos);
}

// The initialisers save the handlers in force before the body replaces them. libxml2 keeps the
// address of this object as context, so it must stay where it is while the scope lives. Scopes may
// be nested, but have to end in reverse order: otherwise a destructor would put back the address
// of a scope that is gone.
TXmlErrorScope::TXmlErrorScope(int schemaErrorCap)
    : schemaErrorCap_(schemaErrorCap), prevStructured_(xmlStructuredError),
      prevStructuredCtx_(xmlStructuredErrorContext), prevGeneric_(xmlGenericError),
      prevGenericCtx_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, &TXmlErrorScope::onError);
    xmlSetGenericErrorFunc(this, &dropGeneric);
}

TXmlErrorScope::~TXmlErrorScope() {
    xmlSetStructuredErrorFunc(prevStructuredCtx_, prevStructured_);
    xmlSetGenericErrorFunc(prevGenericCtx_, prevGeneric_);
}

// The context is an untyped pointer, so the installed function is compared first: the cast is
// right just when the handler is this class's own. The result is the innermost scope, or null when
// none is active or another handler has been set since.
TXmlErrorScope *TXmlErrorScope::current() {
    if (xmlStructuredError != &TXmlErrorScope::onError)
        return nullptr;
    return static_cast<TXmlErrorScope *>(xmlStructuredErrorContext);
}

// Forgets the errors but leaves the handlers installed and the cap as it was, so one scope can
// serve several passes.
void TXmlErrorScope::clear() {
    parseError_ = TXmlParseError();
    schemaErrors_.clear();
    schemaErrorCount_ = 0;
    otherErrors_.clear();
}

// The first error stays, as in onError, so an error libxml2 has already reported is not
// overwritten by a later one.
void TXmlErrorScope::setParseError(const TXmlParseError &error) {
    if (!parseError_.failed())
        parseError_ = error;
}

QString TXmlErrorScope::messageOf(const xmlError *err) {
    QString msg = err && err->message ? QString::fromUtf8(err->message) : QString();
    // libxml2 ends its messages with a line break, which would split the sentences they are put
    // into.
    while (msg.endsWith(QLatin1Char('\n')) || msg.endsWith(QLatin1Char('\r')))
        msg.chop(1);
    return msg;
}

QString TXmlErrorScope::schemaMessage(const xmlError *err) {
    const QString raw = messageOf(err);
    static const QRegularExpression head(
        QStringLiteral("^Element '(?:\\{[^}]*\\})?([^']*)'(?:, attribute '([^']*)')?: (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(raw);
    QString where = err && err->line > 0 ? QStringLiteral("Linia %1").arg(err->line) : QString();
    QString polish;
    if (m.hasMatch()) {
        if (!where.isEmpty())
            where += QStringLiteral(", ");
        where += QStringLiteral("element ") + m.captured(1);
        if (!m.captured(2).isEmpty())
            where += QStringLiteral(", atrybut ") + m.captured(2);
        polish = polishDetail(m.captured(3));
    }
    if (polish.isEmpty())
        return where.isEmpty() ? raw : where + QStringLiteral(": ") + raw;
    return where + QStringLiteral(": ") + polish + QStringLiteral(". Szczegóły: ") + raw;
}

// Called by libxml2 with the scope as context. Warnings are dropped, as they are below
// XML_ERR_ERROR.
void TXmlErrorScope::onError(void *self, xmlErrorPtr err) {
    auto *scope = static_cast<TXmlErrorScope *>(self);
    if (!err || err->level < XML_ERR_ERROR)
        return;
    if (err->domain == XML_FROM_SCHEMASV) {
        // All schema errors are counted, but the texts stop at the cap: with a cap of 100 and 250
        // errors, the count is 250 and the list holds 100.
        ++scope->schemaErrorCount_;
        if (scope->schemaErrors_.size() < scope->schemaErrorCap_)
            scope->schemaErrors_.append(schemaMessage(err));
        return;
    }
    if (isParserDomain(err->domain)) {
        // Later parser errors are often just consequences of the first, so that one is kept.
        if (scope->parseError_.failed())
            return;
        TXmlParseError &pe = scope->parseError_;
        // A code of 0 would read as no error in sentence(), so -1 stands in for it.
        pe.errorCode = err->code ? err->code : -1;
        pe.reason = messageOf(err);
        pe.line = err->line;
        // For parser errors libxml2 passes the column in int2.
        pe.linepos = err->int2;
        // locate reads pe.errorCode, so the code has to be set before this call. The context is
        // cast here but not used until locate has checked the domain, since other domains may pass
        // an object of another type.
        if (err->ctxt)
            locate(static_cast<xmlParserCtxtPtr>(err->ctxt), err->domain, pe);
        return;
    }
    scope->otherErrors_.append(messageOf(err));
}

void TXmlErrorScope::locate(xmlParserCtxtPtr ctxt, int domain, TXmlParseError &pe) {
    // A parser error carries its parser context: the byte it stopped at,
    // and whether elements were still open (a file cut short).
    if (!ctxt || (domain != XML_FROM_PARSER && domain != XML_FROM_NAMESPACE && domain != XML_FROM_I18N))
        return;
    // xmlByteConsumed gives -1 when it cannot tell, which is stored as position 0.
    const long consumed = xmlByteConsumed(ctxt);
    pe.filepos = consumed >= 0 ? consumed : 0;
    // Elements still open at the end of the input: the file was cut
    // short (a reader reports that as extra content at the end).
    const bool atEnd = !ctxt->input || ctxt->input->cur >= ctxt->input->end;
    // These codes name a fault of their own, so even at the very end of the input they do not
    // count as a file that ran out.
    const bool ranOut = pe.errorCode != XML_ERR_TAG_NAME_MISMATCH && pe.errorCode != XML_ERR_INVALID_CHAR &&
                        pe.errorCode != XML_ERR_INVALID_ENCODING && domain == XML_FROM_PARSER;
    // nameNr is the number of elements still open. A file that ends after "<JPK><Naglowek>" has 2
    // and is marked as cut short. Stray text after the closing root tag also gives
    // XML_ERR_DOCUMENT_END, but with 0 open elements, so it stays an error about extra data.
    pe.truncated = ctxt->nameNr > 0 && (pe.errorCode == XML_ERR_DOCUMENT_END || (atEnd && ranOut));
}
