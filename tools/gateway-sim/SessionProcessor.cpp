/*
 * Turns the stored parts of a finished upload into a status code and, when it gets that far, the
 * unpacked document. process() runs its stages in a fixed order and returns at the first failure:
 * part sizes and MD5s, AES key and IV, decryption, unzipping, document size and SHA-256,
 * authorization data, schema, duplicate. That order decides which code is reported when several
 * things are wrong. checkAuthData() and validate() carry out two of the stages, both drawing on
 * the shared SchemaSet.
 */
#include "SessionProcessor.h"

#include "SchemaSet.h"
#include "XmlUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/xmlreader.h>

#include <zip.h>

namespace {
// Starts from a fresh Result, so a rejection carries no document, nip1 or kodUrzedu unless the
// caller adds them.
SessionProcessor::Result rejected(int code, const QString &details) {
    SessionProcessor::Result r;
    r.code = code;
    r.details = details;
    return r;
}

// Larger documents than this are not unpacked whatever the metadata says.
constexpr qint64 kDocumentCap = qint64(4) << 30;

struct ZipFree {
    // Discard rather than close: the archive is opened read-only and there is nothing to write
    // back.
    void operator()(zip_t *z) const { zip_discard(z); }
};

// The one file of the archive, read up to limit + 1 bytes; nullopt when the
// bytes are not such an archive.
std::optional<QByteArray> unzipSingle(const QByteArray &zipBytes, qint64 limit, QString *why) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer. It works on the caller's bytes, which therefore
    // have to outlive the archive.
    zip_source_t *src =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &err);
    if (!src) {
        *why = QString::fromUtf8(zip_error_strerror(&err));
        zip_error_fini(&err);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, ZipFree> za(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        // The archive takes over the source only when opening succeeds; after a failure it still
        // has to be freed here.
        zip_source_free(src);
        *why = QString::fromUtf8(zip_error_strerror(&err));
        zip_error_fini(&err);
        return std::nullopt;
    }
    zip_error_fini(&err);
    const zip_int64_t entries = zip_get_num_entries(za.get(), 0);
    if (entries != 1) {
        *why = QStringLiteral("archiwum ma %1 plików zamiast jednego").arg(entries);
        return std::nullopt;
    }
    zip_stat_t st;
    if (zip_stat_index(za.get(), 0, 0, &st) != 0 ||
        ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)) {
        *why = QStringLiteral("nieczytelny lub zaszyfrowany plik w archiwum");
        return std::nullopt;
    }
    zip_file_t *zf = zip_fopen_index(za.get(), 0, 0);
    if (!zf) {
        *why = QString::fromUtf8(zip_strerror(za.get()));
        return std::nullopt;
    }
    QByteArray out;
    char buf[1 << 16];
    zip_int64_t n = 0;
    // Reads in 64 KiB chunks and stops once the limit is passed, so a small archive that unpacks
    // to something huge does not fill the memory. A document longer than declared comes back
    // larger than meta.length and process() answers 413 instead of accepting a cut-off copy.
    while ((n = zip_fread(zf, buf, sizeof buf)) > 0) {
        out.append(buf, qsizetype(n));
        if (out.size() > limit)
            break;
    }
    // After the early break n is still positive, so only a real read error counts. Its text has to
    // be fetched before zip_fclose() releases the file.
    const bool readFailed = n < 0;
    if (readFailed)
        *why = QString::fromUtf8(zip_file_strerror(zf));
    zip_fclose(zf);
    if (readFailed)
        return std::nullopt;
    return out;
}
} // namespace

// The key and the schema set are borrowed and have to outlive the processor; the taxpayer table is
// its own.
SessionProcessor::SessionProcessor(EVP_PKEY *gatewayKey, SchemaSet &schemas, KnownTaxpayers taxpayers)
    : key_(gatewayKey), schemas_(schemas), taxpayers_(std::move(taxpayers)) {}

// The texts for 101 and 407 are returned with their %1 and %2 unfilled; the caller has the values
// to put in. A code without a text here gets a generic one with its number.
QString SessionProcessor::description(int code) {
    switch (code) {
    case 100:
        return QStringLiteral("Rozpoczęto sesję przesyłania plików.");
    case 101:
        return QStringLiteral("Odebrano %1 z %2 zadeklarowanych plików.");
    case 120:
        return QStringLiteral("Sesja została poprawnie zakończona. Dane zostały poprawnie zapisane. Trwa "
                              "weryfikacja dokumentu.");
    case 200:
        return QStringLiteral("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO.");
    case 300:
        return QStringLiteral("Nieprawidłowy numer referencyjny.");
    case 301:
        return QStringLiteral(
            "Dokument w trakcie przetwarzania, sprawdź wynik następnej weryfikacji dokumentu.");
    case 401:
        return QStringLiteral("Weryfikacja negatywna – dokument niezgodny ze schematem XSD.");
    case 407:
        return QStringLiteral("Przesłałeś duplikat dokumentu. Numer referencyjny oryginału to %1");
    case 408:
        return QStringLiteral("Dokument zawiera błędy uniemożliwiające jego przetworzenie.");
    case 410:
        return QStringLiteral("Przesłane pliki nie są prawidłowym archiwum ZIP.");
    case 412:
        return QStringLiteral("Dokument nieprawidłowo zaszyfrowany.");
    case 413:
        return QStringLiteral("Suma kontrolna dokumentu niezgodna z deklarowana wartością.");
    case 417:
        return QStringLiteral(
            "Dokument nieprawidłowo zaszyfrowany. Błąd odszyfrowania danych autoryzujących");
    case 418:
        return QStringLiteral("Weryfikacja negatywna - dane autoryzujące niezgodne ze schematem XSD");
    case 419:
        return QStringLiteral("Weryfikacja negatywna – błąd w danych autoryzujących");
    case 420:
        return QStringLiteral("Brak aktualnego pełnomocnictwa/upoważnienia do podpisywania dokumentu");
    case 422:
        return QStringLiteral("Weryfikacja negatywna – dokument złożony z użyciem danych autoryzujących może "
                              "złożyć wyłącznie podatnik, będący osobą fizyczną");
    case 423:
        return QStringLiteral("Dokument z certyfikatem bez wymaganych atrybutów");
    case 424:
        return QStringLiteral(
            "Weryfikacja negatywna – dokument nie może być podpisany z użyciem danych autoryzujących");
    case 425:
        return QStringLiteral("Weryfikacja negatywna - niespójne dane");
    case 426:
        return QStringLiteral("Nieprawidłowe kodowanie znaków w danych autoryzujących");
    }
    return QStringLiteral("Status %1.").arg(code);
}

// acceptedRef is given the declared SHA-256 and returns the reference of an already accepted
// session with that document, or an empty string when there is none.
SessionProcessor::Result
SessionProcessor::process(const UploadMetadata &meta, const QStringList &partFiles,
                          const std::function<QString(const QString &)> &acceptedRef) const {
    // The parts as stored against the lengths and MD5s declared for them.
    QList<QByteArray> parts;
    for (int i = 0; i < meta.parts.size(); ++i) {
        // value() gives an empty name when partFiles is shorter than the declared parts; that does
        // not open and ends in 408.
        QFile f(partFiles.value(i));
        if (!f.open(QIODevice::ReadOnly))
            return rejected(408, QStringLiteral("brak części %1").arg(meta.parts[i].fileName));
        const QByteArray bytes = f.readAll();
        if (bytes.size() != meta.parts[i].length)
            return rejected(413, QStringLiteral("część %1 ma %2 bajtów, zadeklarowano %3")
                                     .arg(meta.parts[i].fileName)
                                     .arg(bytes.size())
                                     .arg(meta.parts[i].length));
        // The Base64 texts themselves are compared, so the declared value has to be in the same
        // padded standard form as toBase64() writes.
        if (QString::fromLatin1(crypto::md5(bytes).toBase64()) != meta.parts[i].md5)
            return rejected(413, QStringLiteral("skrót MD5 części %1 nie zgadza się z zadeklarowanym")
                                     .arg(meta.parts[i].fileName));
        parts.append(bytes);
    }

    const auto wrappedKey = crypto::fromBase64(meta.encryptionKey);
    const auto aesKey = wrappedKey ? crypto::rsaDecryptPkcs1(key_, *wrappedKey) : std::nullopt;
    // AES-256 needs exactly 32 bytes. A key of another length is refused like one that cannot be
    // decrypted.
    if (!aesKey || aesKey->size() != 32)
        return rejected(
            412, QStringLiteral("nie można odszyfrować klucza (EncryptionKey) kluczem prywatnym bramki"));
    const auto iv = crypto::fromBase64(meta.iv);
    if (!iv || iv->size() != 16)
        return rejected(412, QStringLiteral("wektor IV nie ma 16 bajtów"));
    QByteArray zipBytes;
    for (int i = 0; i < parts.size(); ++i) {
        // Each part is a CBC run of its own, starting from the same IV and ending in its own
        // padding, so the parts are decrypted singly and the plain pieces joined. Decrypting the
        // joined parts in one go would garble the archive at every seam.
        const auto plain = crypto::aes256CbcDecrypt(*aesKey, *iv, parts[i]);
        if (!plain)
            return rejected(412, QStringLiteral("nie można odszyfrować części %1 (AES-256-CBC, PKCS#7)")
                                     .arg(meta.parts[i].fileName));
        zipBytes += *plain;
    }

    QString why;
    // The lower of the declared length and the cap of 4 GiB applies: a declared 1000 bytes limits
    // the unpacking to about one chunk.
    const auto document = unzipSingle(zipBytes, std::min(meta.length, kDocumentCap), &why);
    if (!document)
        return rejected(410, why);
    if (document->size() != meta.length)
        return rejected(
            413,
            QStringLiteral("dokument ma %1 bajtów, zadeklarowano %2").arg(document->size()).arg(meta.length));
    if (QString::fromLatin1(crypto::sha256(*document).toBase64()) != meta.sha256)
        return rejected(413, QStringLiteral("skrót SHA-256 dokumentu nie zgadza się z zadeklarowanym"));

    // Authorization data are optional and sealed with the same key and IV as the parts. They are
    // checked before the schema, so their codes take precedence over a 401.
    if (!meta.authData.isEmpty()) {
        const auto sealed = crypto::fromBase64(meta.authData);
        const auto plain = sealed ? crypto::aes256CbcDecrypt(*aesKey, *iv, *sealed) : std::nullopt;
        if (!plain)
            return rejected(417, QStringLiteral("nie można odszyfrować AuthData kluczem i IV sesji"));
        QString details;
        if (const int code = checkAuthData(*plain, *document, &details))
            return rejected(code, details);
    }

    Result r = validate(meta, *document);
    // Set for a schema rejection as well, so the caller can still get at the document that failed.
    r.document = *document;
    if (r.code != 200)
        return r;
    // Asked last, so only a document that would otherwise be accepted is reported as a duplicate.
    // By now meta.sha256 is known to match the content.
    if (const QString original = acceptedRef(meta.sha256); !original.isEmpty()) {
        Result dup = rejected(407, QString());
        dup.originalRef = original;
        dup.document = *document;
        return dup;
    }
    return r;
}

namespace {
constexpr const char *kNsPodpis = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

bool isUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so the variable is needed although its
    // text is not read; without it hasError() would have nothing to report.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The encoding the XML declaration names; empty without one.
QString declaredEncoding(const QByteArray &bytes) {
    static const QRegularExpression re(
        QStringLiteral("^(?:\\x{FEFF})?<\\?xml[^>]*encoding=[\"']([^\"']+)[\"']"));
    // Latin-1 turns each byte into one character, so this works before the encoding is known. Only
    // the first 200 bytes are searched.
    return re.match(QString::fromLatin1(bytes.left(200))).captured(1);
}

// The first child element of the document's Podmiot1.
QString subjectKind(const QByteArray &document) {
    xml::ReaderPtr reader(xmlReaderForMemory(document.constData(), int(document.size()), "document.xml",
                                             nullptr,
                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Depth of Podmiot1 once it has been seen, -1 before. The root has depth 0, so Podmiot1 is
    // accepted at 1 and the element looked for is at 2. If the next element is not at 2, Podmiot1
    // has no child element and the result is empty.
    int podmiot = -1;
    while (reader && xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
            continue;
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader.get())));
        const int depth = xmlTextReaderDepth(reader.get());
        if (podmiot < 0 && depth == 1 && name == QLatin1String("Podmiot1"))
            podmiot = depth;
        else if (podmiot >= 0)
            return depth == podmiot + 1 ? name : QString();
    }
    return QString();
}
} // namespace

int SessionProcessor::checkAuthData(const QByteArray &plain, const QByteArray &document,
                                    QString *details) const {
    const QString encoding = declaredEncoding(plain);
    // Both tests are needed: pure ASCII bytes are valid UTF-8 even when the declaration names
    // windows-1250. compare() is non-zero when the names differ. The returns below use the comma
    // operator to set *details and give the code in one statement.
    if (!isUtf8(plain) ||
        (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive)))
        return *details = QStringLiteral("dane autoryzujące nie są zapisane w UTF-8"), 426;
    QStringList parseErrors;
    xml::DocPtr auth = xml::parse(plain, &parseErrors);
    if (!auth)
        return *details = parseErrors.value(0), 418;
    if (const QStringList errors = schemas_.validateAuthData(auth.get()); !errors.isEmpty())
        return *details = errors.join(QLatin1Char('\n')), 418;
    // Only this one name leads to 422. An empty result, as from a document that breaks off early,
    // passes here and is left to validate().
    if (subjectKind(document) == QLatin1String("OsobaNiefizyczna"))
        return *details = QStringLiteral("Podmiot1 dokumentu nie jest osobą fizyczną"), 422;
    if (!taxpayers_.isEmpty()) {
        xmlNode *root = xmlDocGetRootElement(auth.get());
        xmlNode *id = xml::firstChild(root, kNsPodpis, "NIP");
        if (!id)
            id = xml::firstChild(root, kNsPodpis, "PESEL");
        // Filled by position, so the order has to follow Entry: id, first name, surname, birth
        // date, amount. All are strings, and a swap would still compile.
        const KnownTaxpayers::Entry given{xml::text(id),
                                          xml::text(xml::firstChild(root, kNsPodpis, "ImiePierwsze")),
                                          xml::text(xml::firstChild(root, kNsPodpis, "Nazwisko")),
                                          xml::text(xml::firstChild(root, kNsPodpis, "DataUrodzenia")),
                                          xml::text(xml::firstChild(root, kNsPodpis, "Kwota"))};
        if (const QString why = taxpayers_.mismatch(given); !why.isEmpty())
            return *details = why, 419;
    }
    return 0;
}

SessionProcessor::Result SessionProcessor::validate(const UploadMetadata &meta,
                                                    const QByteArray &document) const {
    QString why;
    // Borrowed from schemas_, which keeps it for later sessions; it must not be freed here.
    xmlSchema *schema = schemas_.jpkSchema(meta.systemCode, &why);
    if (!schema)
        return rejected(408, why);

    Result r;
    // Opened before the reader so that parse errors and schema errors are both collected for the
    // details.
    xml::ErrorScope errors;
    xml::ReaderPtr reader(xmlReaderForMemory(document.constData(), int(document.size()), "document.xml",
                                             nullptr, XML_PARSE_NONET));
    if (!reader)
        return rejected(401, QStringLiteral("nie można odczytać dokumentu"));
    // The schema has to be attached before the first read. If that fails, the loop is skipped and
    // the document is refused although rc is still 0.
    bool wellFormed = xmlTextReaderSetSchema(reader.get(), schema) == 0;
    // Names of the elements open around the current one. KodUrzedu counts only with exactly two of
    // them, the root and Naglowek, so one deeper in the document is ignored.
    QStringList path;
    int rc = 0;
    while (wellFormed && (rc = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader.get())));
            // An empty element has no end event. Pushing it would leave its name in path for good
            // and shift the depth of what follows.
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            if (!empty) {
                if (name == QLatin1String("KodUrzedu") && path.size() == 2 &&
                    path.last() == QLatin1String("Naglowek")) {
                    // Reads the text without moving the reader on, so the element is still pushed
                    // below and its end event still removes it.
                    xml::CharPtr s(xmlTextReaderReadString(reader.get()));
                    r.kodUrzedu = QString::fromUtf8(reinterpret_cast<const char *>(s.get())).trimmed();
                } else if (name == QLatin1String("NIP") && r.nip1.isEmpty() &&
                           path.contains(QLatin1String("Podmiot1"))) {
                    // NIP may sit at any depth below Podmiot1; the first one with text is kept.
                    xml::CharPtr s(xmlTextReaderReadString(reader.get()));
                    r.nip1 = QString::fromUtf8(reinterpret_cast<const char *>(s.get())).trimmed();
                }
                path.append(name);
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT && !path.isEmpty()) {
            path.removeLast();
        }
    }
    // rc is 0 only when the end was reached; a parse error gives -1. Validity has to be asked as
    // well, since the reader goes on past schema errors, and it has to be asked before the reader
    // is released.
    const bool valid = wellFormed && rc == 0 && xmlTextReaderIsValid(reader.get()) == 1;
    reader.reset();
    if (!valid) {
        QStringList messages = errors.messages();
        // form() cannot be null here: jpkSchema() gives a schema only for a code it found in
        // forms_.
        if (messages.isEmpty())
            messages.append(QStringLiteral("dokument niezgodny ze schematem %1")
                                .arg(schemas_.form(meta.systemCode)->fileName));
        // At most the first 20 messages are passed on, so a document with 500 errors gives 20
        // lines.
        return rejected(401, messages.mid(0, 20).join(QLatin1Char('\n')));
    }
    r.code = 200;
    return r;
}
