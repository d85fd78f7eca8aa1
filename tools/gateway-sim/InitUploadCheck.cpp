/*
 * Decides whether an upload request is accepted, working from the raw bytes to a filled
 * UploadMetadata or a numbered refusal with a Polish message. The checks run from the outside in:
 * encoding, XML and declaration, then signature or authorizing data, then schema, form code and
 * hashes. Signed and unsigned requests take separate branches that both end by handing over
 * metadataDoc, so the later checks don't care which one it was. The caller supplies the lookup for
 * duplicates, so no record of accepted documents is kept here.
 */
#include "InitUploadCheck.h"

#include "SchemaSet.h"
#include "XadesVerifier.h"
#include "XmlUtil.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <openssl/x509_vfy.h>

#include <algorithm>

namespace {
// Builds a refusal whose meta and signer stay empty. The detail, when there is one, becomes the
// single entry in errors, while arg goes into the message itself.
InitUploadCheck::Result refuse(int code, const QString &detail = QString(), const QString &arg = QString()) {
    InitUploadCheck::Result r;
    r.code = code;
    r.message = InitUploadCheck::messageFor(code);
    // QString::arg warns when the text has no place marker, so messages without %1 are left alone.
    if (r.message.contains(QLatin1String("%1")))
        r.message = r.message.arg(arg);
    if (!detail.isEmpty())
        r.errors.append(detail);
    return r;
}

bool isUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end of the input an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call is lazy: decoding happens on conversion to QString, so hasError() means something
    // only after this line.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The declaration the gateway wants: version 1.0 and UTF-8, double quotes.
bool declarationOk(const QByteArray &bytes) {
    // The order version, encoding, standalone is fixed, and the letters of UTF may be in either
    // case. A declaration with version='1.0' in single quotes is valid XML but doesn't match,
    // which gives 101.
    static const QRegularExpression re(
        QStringLiteral("^(?:\\x{FEFF})?<\\?xml\\s+version=\"1\\.0\"\\s+encoding=\"[Uu][Tt][Ff]-8\"(?:\\s+"
                       "standalone=\"(?:yes|no)\")?\\s*\\?>"));
    // The cut at 256 bytes may split a character, which does no harm after the declaration. A
    // declaration that doesn't close within them is refused.
    return re.match(QString::fromUtf8(bytes.left(256))).hasMatch();
}

// Checks that a chain leads from signer to a certificate in trusted; others merely help to build
// it. On false, why holds OpenSSL's reason, but it stays untouched if the context couldn't be set
// up.
bool qualified(X509 *signer, const QList<QByteArray> &others, const QList<QByteArray> &trusted,
               QString *why) {
    std::unique_ptr<X509_STORE, crypto::Free> store(X509_STORE_new());
    // The store takes its own reference to each certificate, so ca may go at the end of each pass.
    // Entries that don't parse are skipped.
    for (const QByteArray &der : trusted)
        if (crypto::X509Ptr ca = crypto::certificateFromDer(der))
            X509_STORE_add_cert(store.get(), ca.get());
    // Unlike the store, sk_X509_push takes no reference, hence the release() below: without it the
    // stack would hold freed certificates.
    crypto::X509StackPtr chain(sk_X509_new_null());
    for (const QByteArray &der : others)
        if (crypto::X509Ptr c = crypto::certificateFromDer(der))
            sk_X509_push(chain.get(), c.release());
    // The context borrows the store and the chain, so it's declared last and destroyed first.
    std::unique_ptr<X509_STORE_CTX, crypto::Free> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, chain.get()) != 1)
        return false;
    if (X509_verify_cert(ctx.get()) == 1)
        return true;
    *why = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get())));
    return false;
}

QString trimmed(xmlNode *n) {
    return xml::text(n).trimmed();
}

// Run after schema validation, which is what vouches for the structure. A number that can't be
// converted becomes 0 without an error.
UploadMetadata readMetadata(xmlNode *root) {
    using namespace xml;
    UploadMetadata m;
    m.documentType = trimmed(firstChild(root, kNsMf, "DocumentType"));
    m.encryptionKey = trimmed(firstChild(root, kNsMf, "EncryptionKey"));
    m.authData = trimmed(firstChild(root, kNsMf, "AuthData"));
    xmlNode *doc = firstChild(firstChild(root, kNsMf, "DocumentList"), kNsMf, "Document");
    xmlNode *form = firstChild(doc, kNsMf, "FormCode");
    m.formCode = trimmed(form);
    m.systemCode = attr(form, "systemCode").trimmed();
    m.schemaVersion = attr(form, "schemaVersion").trimmed();
    m.fileName = trimmed(firstChild(doc, kNsMf, "FileName"));
    m.length = trimmed(firstChild(doc, kNsMf, "ContentLength")).toLongLong();
    m.sha256 = trimmed(firstChild(doc, kNsMf, "HashValue"));
    xmlNode *list = firstChild(doc, kNsMf, "FileSignatureList");
    m.iv = trimmed(firstChild(firstChild(firstChild(list, kNsMf, "Encryption"), kNsMf, "AES"), kNsMf, "IV"));
    for (xmlNode *fs : children(list, kNsMf, "FileSignature")) {
        UploadMetadata::Part p;
        p.ordinal = trimmed(firstChild(fs, kNsMf, "OrdinalNumber")).toInt();
        p.fileName = trimmed(firstChild(fs, kNsMf, "FileName"));
        p.length = trimmed(firstChild(fs, kNsMf, "ContentLength")).toLongLong();
        p.md5 = trimmed(firstChild(fs, kNsMf, "HashValue"));
        m.parts.append(p);
    }
    // Parts may be listed in another order than their ordinals; users of the metadata get them
    // ascending.
    std::sort(m.parts.begin(), m.parts.end(),
              [](const auto &a, const auto &b) { return a.ordinal < b.ordinal; });
    return m;
}

QString subjectOf(X509 *cert) {
    char buf[512];
    X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
    return QString::fromUtf8(buf);
}
} // namespace

InitUploadCheck::InitUploadCheck(SchemaSet &schemas, const QList<QByteArray> &trustedDer)
    : schemas_(schemas), trusted_(trustedDer) {}

// Codes 150, 160 and 170 carry a %1 that refuse() fills in. Codes from XadesVerifier are looked up
// here too, and one without a case gets the general text at the end.
QString InitUploadCheck::messageFor(int code) {
    switch (code) {
    case 99:
        return QStringLiteral("Dokument nie jest zakodowany w UTF-8");
    case 100:
        return QStringLiteral("Niepoprawny XML");
    case 101:
        return QStringLiteral(
            "Niepoprawna deklaracja XML. Wymagana deklaracja: <?xml version=\"1.0\" encoding=\"utf-8\"?>");
    case 110:
        return QStringLiteral("Niepodpisany dokument");
    case 111:
        return QStringLiteral("Podpis jest złożony w innym formacie niż XAdES-BES");
    case 112:
        return QStringLiteral("Niepoprawnie złożony podpis. Niemożliwa weryfikacja");
    case 113:
        return QStringLiteral("Podpis złożony w nieobsługiwanym formacie zewnętrznym (detached)");
    case 114:
        return QStringLiteral("Problem z odczytaniem podpisanego obiektu");
    case 120:
        return QStringLiteral("Podpis negatywnie zweryfikowany");
    case 130:
        return QStringLiteral("Referencje w podpisie zostały negatywnie zweryfikowane. Dane prawdopodobnie "
                              "zostały zmodyfikowane");
    case 135:
        return QStringLiteral("Dokument z podpisem niekwalifikowanym");
    case 136:
        return QStringLiteral("Dokument zawiera więcej niż jeden podpis");
    case 140:
        return QStringLiteral("Przesłany plik jest niezgodny ze schematem XSD");
    case 150:
        return QStringLiteral("Nieobsługiwany kod formularza: „%1”");
    case 155:
        return QStringLiteral("Przesłany plik jest niepoprawny. Zadeklarowano co najmniej dwa pliki "
                              "cząstkowe o takim samym skrócie.");
    case 160:
        return QStringLiteral("Wartość „%1” nie jest zakodowana w Base64");
    case 170:
        return QStringLiteral(
            "Przesłano duplikat przetworzonego dokumentu. Numer referencyjny oryginału: %1");
    }
    return QStringLiteral("Żądanie jest nieprawidłowe");
}

InitUploadCheck::Result
InitUploadCheck::run(const QByteArray &body, bool verifyQualified,
                     const std::function<QString(const QString &)> &acceptedRef) const {
    if (!isUtf8(body))
        return refuse(99);
    QStringList parseErrors;
    xml::DocPtr doc = xml::parse(body, &parseErrors);
    // value(0) gives an empty string when the parser reported nothing, and refuse() then adds no
    // detail.
    if (!doc || !xmlDocGetRootElement(doc.get()))
        return refuse(100, parseErrors.value(0));
    if (!declarationOk(body))
        return refuse(101);

    xmlNode *root = xmlDocGetRootElement(doc.get());
    const QList<xmlNode *> signatures = xml::descendants(root, xml::kNsDs, "Signature");
    xml::DocPtr metadataDoc;
    QString signer;
    if (signatures.isEmpty()) {
        // Authorizing data stand in for a signature.
        if (!xml::is(root, xml::kNsMf, "InitUpload") || !xml::firstChild(root, xml::kNsMf, "AuthData"))
            return refuse(110);
        // Moving passes on the tree without copying it, so nodes already found in it stay valid.
        metadataDoc = std::move(doc);
    } else {
        if (signatures.size() > 1)
            return refuse(136, QStringLiteral("dokument ma %1 podpisy").arg(signatures.size()));
        XadesVerifier::Result v = XadesVerifier::verify(doc.get(), signatures.first());
        if (v.code)
            return refuse(v.code, v.detail);
        // An enveloping signature stands for a trusted profile's (Profil
        // Zaufany), which is not a qualified one.
        const bool trustedProfile = signatures.first() == root;
        QString why;
        if (verifyQualified && !trustedProfile && !qualified(v.signer.get(), v.otherCerts, trusted_, &why))
            return refuse(135, QStringLiteral("certyfikat %1: %2").arg(subjectOf(v.signer.get()), why));
        // Looked up in signedDoc, the document that the remaining checks go on to read, not in the
        // request as received.
        if (xml::firstChild(xmlDocGetRootElement(v.signedDoc.get()), xml::kNsMf, "AuthData"))
            return refuse(136, QStringLiteral("dokument ma podpis i dane autoryzujące (AuthData)"));
        metadataDoc = std::move(v.signedDoc);
        signer = subjectOf(v.signer.get());
    }

    const QStringList schemaErrors = schemas_.validateInitUpload(metadataDoc.get());
    // refuse() takes one detail, so the whole list of schema errors is put in afterwards.
    if (!schemaErrors.isEmpty()) {
        Result r = refuse(140);
        r.errors = schemaErrors;
        return r;
    }
    UploadMetadata meta = readMetadata(xmlDocGetRootElement(metadataDoc.get()));

    // A form code is the whole KodFormularza: its kodSystemowy, its
    // wersjaSchemy and its text, each as the form's schema fixes them.
    const SchemaSet::Form *form = schemas_.form(meta.systemCode);
    if (!form)
        return refuse(150, QString(), meta.systemCode);
    if (form->schemaVersion != meta.schemaVersion)
        return refuse(
            150, QStringLiteral("wersja schematu %1 zamiast %2").arg(meta.schemaVersion, form->schemaVersion),
            meta.systemCode);
    // An empty formCode in the schema's form means there is no text to compare.
    if (!form->formCode.isEmpty() && form->formCode != meta.formCode)
        return refuse(150, QStringLiteral("kod formularza %1 zamiast %2").arg(meta.formCode, form->formCode),
                      meta.formCode);
    // Compares the hashes as text, before their Base64 is checked, so two equal malformed values
    // give 155 and not 160. With hashes A, B, A for ordinals 1, 2, 3, the pair reported is 1 and
    // 3.
    for (int i = 0; i < meta.parts.size(); ++i)
        for (int j = i + 1; j < meta.parts.size(); ++j)
            if (meta.parts[i].md5 == meta.parts[j].md5)
                return refuse(
                    155,
                    QStringLiteral("części %1 i %2").arg(meta.parts[i].ordinal).arg(meta.parts[j].ordinal));
    QStringList hashes{meta.sha256};
    for (const auto &p : meta.parts)
        hashes.append(p.md5);
    for (const QString &h : hashes)
        if (!crypto::fromBase64(h))
            return refuse(160, QString(), h);
    // Asked last, so a request with any other failure gets that code even if its document is a
    // duplicate. The key is the hash text exactly as declared, and acceptedRef must be callable.
    if (const QString original = acceptedRef(meta.sha256); !original.isEmpty())
        return refuse(170, QString(), original);

    Result ok;
    ok.meta = meta;
    ok.signer = signer;
    return ok;
}
