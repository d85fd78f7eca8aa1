/*
 * Runs the gateway simulator as a child process and plays the client's side of a submission
 * against it. A document is zipped, cut and encrypted by pack(), described by metadata(), signed
 * by sign(), then sent by sendPackage(), which opens the session, puts the parts, finishes the
 * upload and polls the status. readUpo() takes apart the receipt that comes back and checks its
 * signature. The stages are separate functions handing on plain values, so a test can alter what
 * passes between two of them. The simulator and the client side share the key folder that
 * keysDir() prepares on first use.
 */
#include "GatewaySim.h"

#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QThread>
#include <QUrl>

#include <httplib.h>

#include <libxml/parser.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <zip.h>

#include <atomic>
#include <mutex>

namespace gwsim {

namespace {
QString gSimBinary() {
    return TestHome::binDir() + QStringLiteral("taliron-gateway-sim");
}

} // namespace

// Must run before any other xmlsec call; sign() and readUpo() both call it, and call_once lets
// only the first call do the work, also when threads race. A failed start ends the process, since
// nothing could be signed or verified after it.
void initXmlSec() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            qFatal("xmlsec does not start");
        xmlSecErrorsDefaultCallbackEnableOutput(0); // some rows sign broken documents on purpose
    });
}

namespace {

QByteArray rand(int n) {
    QByteArray b(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n);
    return b;
}
} // namespace

// Keys are made once per build of the simulator and shared by the test
// processes: four RSA keys take a while.
static QString sharedKeys(const QString &name) {
    // The lock file stands beside the keys folder, not in it, so removing old keys leaves the lock
    // in place.
    const QString dir =
        TestHome::binDir() + QStringLiteral("../tests/gateway-sim-keys/") + name + QLatin1Char('/');
    QDir().mkpath(dir);
    QLockFile lock(dir + QStringLiteral("lock"));
    // Zero means that a lock never goes stale by age. Making keys may take up to the 60 seconds
    // allowed below, longer than QLockFile's default of 30, after which a waiting process could
    // break in and delete keys still being written.
    lock.setStaleLockTime(0);
    lock.lock();
    // Checked under the lock: a process that waited here finds the fresh certificate and makes
    // nothing. Keys older than the simulator binary are made anew, so a rebuild replaces them on
    // the next use.
    const QFileInfo made(dir + QStringLiteral("keys/tls-cert.pem"));
    if (!made.exists() || made.lastModified() < QFileInfo(gSimBinary()).lastModified()) {
        QDir(dir + QStringLiteral("keys")).removeRecursively();
        QProcess p;
        p.start(gSimBinary(), {QStringLiteral("--make-keys"), dir + QStringLiteral("keys")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("--make-keys failed: %s", p.readAllStandardError().constData());
    }
    return dir + QStringLiteral("keys/");
}

// The static keeps the path for the life of the process, so the lock and the date check run once,
// at the first call.
QString keysDir() {
    static const QString keys = sharedKeys(QStringLiteral("main"));
    return keys;
}

// A second set, made the same way in a folder of its own. The simulator is started with keysDir(),
// so keys from here are ones it was not given, for instance as encryptionCert in pack() or p12 in
// SignOptions.
QString otherKeysDir() {
    static const QString keys = sharedKeys(QStringLiteral("other"));
    return keys;
}

QString schemasDir() {
    return TestHome::sourceDir() + QStringLiteral("data/xsd");
}

// A file that cannot be opened gives the same empty bytes as an empty file, so callers get no
// separate sign of failure.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are initialised in the order of their declaration, so data_ must be declared before
// dataDir_, which takes its path from it. A caller's own dataDir lets a second simulator start on
// the data an earlier one left.
Simulator::Simulator(const QStringList &extraArgs, const QString &dataDir)
    : dataDir_(dataDir.isEmpty() ? data_.path() + QLatin1Char('/') : dataDir) {
    process_.setProgram(gSimBinary());
    process_.setArguments(QStringList{QStringLiteral("--keys"), keysDir(), QStringLiteral("--data"), dataDir_,
                                      QStringLiteral("--schemas"), schemasDir(), QStringLiteral("--port"),
                                      QStringLiteral("0")} +
                          extraArgs);
    process_.start();
    QElapsedTimer t;
    t.start();
    // Waits for one whole line, for the process to end, or for 20 seconds, whichever comes first.
    // The state check keeps a simulator that quits at once from costing the full wait.
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && t.elapsed() < 20000)
        process_.waitForReadyRead(200);
    firstLine_ = QString::fromUtf8(process_.readLine()).trimmed();
    // The prefix is 13 characters long, and what follows is the address. With any other first line
    // url_ is left unset and the constructor still returns; firstLine_ then holds what the program
    // said instead.
    if (firstLine_.startsWith(QLatin1String("listening on ")))
        url_ = firstLine_.mid(13);
}

Simulator::~Simulator() {
    // Asks the program to end and gives it 5 seconds before killing it. The second wait collects
    // the killed process, so that it is gone before process_ and the data folder are destroyed.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

bool Answer::isJson() const {
    QJsonParseError err;
    QJsonDocument::fromJson(body, &err);
    return err.error == QJsonParseError::NoError;
}

Answer request(const char *method, const QString &url, const QByteArray &body,
               const std::multimap<std::string, std::string> &headers, const char *contentType) {
    // The URL is cut in two, because httplib takes scheme, host and port in the client and path
    // with query in each call. The second half stays percent-encoded, as it goes into the request
    // line.
    const QUrl u(url);
    auto cli = std::make_unique<httplib::Client>(
        u.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toStdString());
    if (u.scheme() == QLatin1String("https")) {
        // The server's certificate is checked against the CA of the shared test keys, which the
        // system's own store does not know.
        cli->set_ca_cert_path(QString(keysDir() + QStringLiteral("ca.pem")).toStdString().c_str());
        cli->enable_server_certificate_verification(true);
    }
    cli->set_read_timeout(60, 0);
    const std::string target =
        u.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toStdString();
    httplib::Headers h(headers.begin(), headers.end());
    const std::string b = body.toStdString();
    // A method other than GET, PUT or DELETE is sent as POST. A null contentType becomes
    // octet-stream for PUT and XML for POST.
    httplib::Result r =
        std::string(method) == "GET" ? cli->Get(target.c_str(), h)
        : std::string(method) == "PUT"
            ? cli->Put(target.c_str(), h, b, contentType ? contentType : "application/octet-stream")
        : std::string(method) == "DELETE"
            ? cli->Delete(target.c_str(), h)
            : cli->Post(target.c_str(), h, b, contentType ? contentType : "application/xml");
    Answer a;
    // Without an answer (connection refused, timeout, failed TLS) nothing is filled in, and the
    // caller sees an Answer as it was constructed.
    if (r) {
        a.status = r->status;
        a.body = QByteArray::fromStdString(r->body);
        a.headers.insert(r->headers.begin(), r->headers.end());
    }
    return a;
}

QByteArray uniqueDocument() {
    static std::atomic<int> counter{0};
    QByteArray doc = readFile(TestHome::fixturesDir() + QStringLiteral("documents/v3-a.xml"));
    // The counter tells apart documents of one process, the 12 random hex digits those of test
    // processes running side by side. The replacement needs the fixture to hold exactly this
    // element text; otherwise every call would return the same document.
    doc.replace("<NazwaSystemu>System A</NazwaSystemu>",
                QByteArray("<NazwaSystemu>Test " + QByteArray::number(++counter) + ' ' + rand(6).toHex() +
                           "</NazwaSystemu>"));
    return doc;
}

QByteArray zipOf(const QString &name, const QByteArray &content) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    // zip_close() gives up the archive's reference to the source. This extra one keeps the buffer
    // alive, so that the finished archive can be read back from it below.
    zip_source_keep(src);
    // The last argument 0 leaves ownership with the caller and libzip reads the bytes only in
    // zip_close(), so content must live until then.
    zip_source_t *file = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t idx = zip_file_add(za, name.toUtf8().constData(), file, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
    zip_close(za);
    QByteArray out;
    zip_source_open(src);
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
        out.append(buf, qsizetype(n));
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

QByteArray aesEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    // CBC with PKCS#7 padding adds 1 to 16 bytes, so 16 spare bytes are always enough. For 20
    // bytes of input the update writes 16 and the final step another 16, and the result is cut to
    // 32; 16 bytes of input also give 32.
    QByteArray out(plain.size() + 16, '\0');
    int l1 = 0, l2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    EVP_EncryptUpdate(ctx, o, &l1, reinterpret_cast<const unsigned char *>(plain.constData()),
                      int(plain.size()));
    EVP_EncryptFinal_ex(ctx, o + l1, &l2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(l1 + l2);
    return out;
}

static QByteArray rsaEncrypt(const QString &certFile, const QByteArray &data) {
    const QByteArray pem = readFile(certFile);
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(cert), nullptr);
    EVP_PKEY_encrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    size_t len = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    // The first call, with no output buffer, only asks for the size; the second one encrypts. The
    // padding must stay PKCS#1, which metadata() declares for the key.
    EVP_PKEY_encrypt(ctx, nullptr, &len, in, size_t(data.size()));
    QByteArray out(int(len), '\0');
    EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &len, in, size_t(data.size()));
    EVP_PKEY_CTX_free(ctx);
    X509_free(cert);
    return out;
}

Package pack(const QByteArray &document, const QString &fileName, qsizetype partSize,
             const QString &encryptionCert) {
    Package p;
    p.fileName = fileName;
    p.document = document;
    p.zip = zipOf(fileName, document);
    p.aesKey = rand(32);
    p.iv = rand(16);
    p.encryptedKey = rsaEncrypt(
        encryptionCert.isEmpty() ? keysDir() + QStringLiteral("gateway-cert.pem") : encryptionCert, p.aesKey);
    // Each part is encrypted by itself from the same key and IV, so each carries its own padding.
    // A zip of 2500 bytes with partSize 1000 is cut into 1000, 1000 and 500 bytes, which become
    // 1008, 1008 and 512. partSize must be above zero, or the loop would not advance.
    for (qsizetype at = 0; at < p.zip.size(); at += partSize)
        p.parts.append(aesEncrypt(p.aesKey, p.iv, p.zip.mid(at, partSize)));
    return p;
}

QByteArray metadata(const Package &p) {
    auto b64 = [](const QByteArray &raw) { return raw.toBase64(); };
    auto sha256 = [](const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha256); };
    auto md5 = [](const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Md5); };
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<InitUpload xmlns=\"http://e-dokumenty.mf.gov.pl\">\n";
    x += "  <DocumentType>JPK</DocumentType>\n  <Version>01.02.01.20160617</Version>\n";
    x += "  <EncryptionKey algorithm=\"RSA\" mode=\"ECB\" padding=\"PKCS#1\" encoding=\"Base64\">" +
         b64(p.encryptedKey) + "</EncryptionKey>\n";
    x += "  <DocumentList>\n    <Document>\n";
    x += "      <FormCode systemCode=\"" + p.systemCode.toUtf8() + "\" schemaVersion=\"" +
         p.schemaVersion.toUtf8() + "\">JPK_VAT</FormCode>\n";
    x += "      <FileName>" + p.fileName.toUtf8() + "</FileName>\n";
    // Length and SHA-256 here describe the plain document, before zipping. The length and MD5 of
    // each part further down describe the encrypted bytes, as they are uploaded.
    x += "      <ContentLength>" + QByteArray::number(p.document.size()) + "</ContentLength>\n";
    x += "      <HashValue algorithm=\"SHA-256\" encoding=\"Base64\">" + b64(sha256(p.document)) +
         "</HashValue>\n";
    x += "      <FileSignatureList filesNumber=\"" + QByteArray::number(p.parts.size()) + "\">\n";
    x += "        <Packaging>\n          <SplitZip type=\"split\" mode=\"zip\"/>\n        </Packaging>\n";
    x += "        <Encryption>\n          <AES size=\"256\" block=\"16\" mode=\"CBC\" padding=\"PKCS#7\">\n";
    x += "            <IV bytes=\"16\" encoding=\"Base64\">" + b64(p.iv) +
         "</IV>\n          </AES>\n        </Encryption>\n";
    for (int i = 0; i < p.parts.size(); ++i) {
        x += "        <FileSignature>\n          <OrdinalNumber>" + QByteArray::number(i + 1) +
             "</OrdinalNumber>\n";
        // Parts are numbered from 1 with three digits: the first part of a.xml is
        // a.xml.zip.001.aes. completeSession() reads the number back from this name, so the two
        // must change together.
        x += "          <FileName>" + p.fileName.toUtf8() + ".zip." +
             QByteArray::number(i + 1).rightJustified(3, '0') + ".aes</FileName>\n";
        x += "          <ContentLength>" + QByteArray::number(p.parts[i].size()) + "</ContentLength>\n";
        x += "          <HashValue algorithm=\"MD5\" encoding=\"Base64\">" + b64(md5(p.parts[i])) +
             "</HashValue>\n";
        x += "        </FileSignature>\n";
    }
    x += "      </FileSignatureList>\n    </Document>\n  </DocumentList>\n</InitUpload>\n";
    return x;
}

QByteArray withAuthData(const Package &p) {
    const QByteArray auth =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DaneAutoryzujace "
        "xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\"><NIP>5261040828</NIP>"
        "<ImiePierwsze>JAN</ImiePierwsze><Nazwisko>TESTOWY</Nazwisko>"
        "<DataUrodzenia>1970-01-01</DataUrodzenia><Kwota>0.00</Kwota></DaneAutoryzujace>";
    QByteArray m = metadata(p);
    // The authorising data is encrypted with the package's own key and IV. It has to go in before
    // sign(), because the signature covers the whole InitUpload element.
    m.replace("</InitUpload>", QByteArray("<AuthData>" + aesEncrypt(p.aesKey, p.iv, auth).toBase64() +
                                          "</AuthData></InitUpload>"));
    return m;
}

QByteArray sign(const QByteArray &initUpload, const SignOptions &o) {
    initXmlSec();
    // The signer's key and certificate from the PKCS#12 file.
    const QByteArray p12Bytes = readFile(o.p12.isEmpty() ? keysDir() + QStringLiteral("signer.p12") : o.p12);
    const QByteArray pass =
        readFile(o.passFile.isEmpty() ? keysDir() + QStringLiteral("signer.pass") : o.passFile).trimmed();
    const unsigned char *pp = reinterpret_cast<const unsigned char *>(p12Bytes.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &pp, long(p12Bytes.size()));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    if (!p12 || PKCS12_parse(p12, pass.constData(), &key, &cert, nullptr) != 1)
        qFatal("cannot read the signer's PKCS#12");
    PKCS12_free(p12);
    unsigned char *derBuf = nullptr;
    const int derLen = i2d_X509(cert, &derBuf);
    const QByteArray der(reinterpret_cast<const char *>(derBuf), derLen);
    OPENSSL_free(derBuf);
    char issuer[512];
    X509_NAME_oneline(X509_get_issuer_name(cert), issuer, sizeof issuer);
    BIGNUM *serialBn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char *serial = BN_bn2dec(serialBn);
    const QByteArray serialText(serial);
    OPENSSL_free(serial);
    BN_free(serialBn);
    X509_free(cert);

    const QByteArray c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    const QByteArray sha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
    // Only a null dataUri selects the default; an empty string that is not null counts as the
    // caller's choice. The default points at the wrapped object in the enveloping form and at the
    // document itself otherwise.
    const QByteArray dataUri =
        !o.dataUri.isNull() ? o.dataUri.toUtf8() : QByteArray(o.enveloping ? "#obj-1" : "");
    QByteArray s =
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"sig-1\"><ds:SignedInfo>";
    s += "<ds:CanonicalizationMethod Algorithm=\"" + c14n + "\"/>";
    s += "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>";
    s += "<ds:Reference Id=\"ref-1\" URI=\"" + dataUri + "\"><ds:Transforms>";
    // Takes the signature out of the data before hashing, as its values are not known yet. The
    // enveloping form must do without it: there the signed object lies inside the signature and
    // would be removed too.
    if (!o.enveloping)
        s += "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>";
    s += "<ds:Transform Algorithm=\"" + c14n + "\"/></ds:Transforms>";
    // DigestValue and SignatureValue are left empty as places for xmlsec to fill in when it signs.
    s += "<ds:DigestMethod Algorithm=\"" + sha256 + "\"/><ds:DigestValue/></ds:Reference>";
    if (o.xades) {
        s +=
            "<ds:Reference Type=\"http://uri.etsi.org/01903#SignedProperties\" URI=\"#sp-1\"><ds:Transforms>";
        s += "<ds:Transform Algorithm=\"" + c14n + "\"/></ds:Transforms>";
        s += "<ds:DigestMethod Algorithm=\"" + sha256 + "\"/><ds:DigestValue/></ds:Reference>";
    }
    s += "</ds:SignedInfo><ds:SignatureValue/>";
    s += "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>" + der.toBase64() +
         "</ds:X509Certificate></ds:X509Data></ds:KeyInfo>";
    if (o.xades) {
        s += "<ds:Object><xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" "
             "Target=\"#sig-1\">";
        s += "<xades:SignedProperties Id=\"sp-1\"><xades:SignedSignatureProperties><xades:SigningTime>" +
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + "</xades:SigningTime>";
        // The digest is taken over the same DER bytes that KeyInfo carries, which ties the signed
        // properties to that certificate.
        s += "<xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm=\"" +
             sha256 + "\"/><ds:DigestValue>" +
             QCryptographicHash::hash(der, QCryptographicHash::Sha256).toBase64() +
             "</ds:DigestValue></xades:CertDigest><xades:IssuerSerial><ds:X509IssuerName>" +
             QByteArray(issuer) + "</ds:X509IssuerName><ds:X509SerialNumber>" + serialText +
             "</ds:X509SerialNumber></xades:IssuerSerial></xades:Cert></xades:SigningCertificate>";
        s += "</xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties></"
             "ds:Object>";
    }
    QByteArray body = initUpload;
    if (o.enveloping) {
        // An XML declaration may stand only at the start of a document, so it is cut off before
        // the element is wrapped, and a new one is put in front of the signature.
        body = body.mid(body.indexOf("<InitUpload"));
        s += "<ds:Object Id=\"obj-1\">" + body + "</ds:Object></ds:Signature>";
        body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + s;
    } else {
        body.insert(body.lastIndexOf("</InitUpload>"), s + "</ds:Signature>");
    }

    xmlDocPtr doc =
        xmlReadMemory(body.constData(), int(body.size()), "metadata.xml", nullptr, XML_PARSE_NONET);
    // No DTD says that Id is an identifier. Without this registration the references to #obj-1 and
    // #sp-1 would find nothing and signing would fail.
    const xmlChar *ids[] = {BAD_CAST "Id", nullptr};
    xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
    xmlNodePtr sigNode = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature,
                                        BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = xmlSecKeyCreate();
    // Adopting hands the key over to xmlsec, and destroying the context frees it, so key must not
    // be freed here.
    xmlSecKeySetValue(ctx->signKey, xmlSecOpenSSLEvpKeyAdopt(key));
    if (xmlSecDSigCtxSign(ctx, sigNode) < 0)
        qFatal("xmlsec could not sign the metadata");
    xmlSecDSigCtxDestroy(ctx);
    xmlChar *out = nullptr;
    int size = 0;
    // Written without reformatting: added white space would change the signed content and break
    // the digests. The same holds for whatever a caller does with the result.
    xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
    const QByteArray result(reinterpret_cast<const char *>(out), size);
    xmlFree(out);
    xmlFreeDoc(doc);
    return result;
}

Answer initUpload(const Simulator &sim, const QByteArray &signedMetadata, const QString &query) {
    return request("POST", sim.url() + QStringLiteral("/api/Storage/InitUploadSigned") + query,
                   signedMetadata);
}

Session sendPackage(const Simulator &sim, const Package &p, const QByteArray &signedMetadata,
                    const QString &query, const PutHook &beforePut) {
    return completeSession(sim, p, initUpload(sim, signedMetadata, query), beforePut);
}

// Stops at the first answer that is not the expected one: 200 for the opening, 201 for each part,
// 200 for the finish. The session then still holds the opening answer and its reference number,
// while lastStatus stays unset.
Session completeSession(const Simulator &sim, const Package &p, const Answer &initAnswer,
                        const PutHook &beforePut) {
    Session s;
    s.init = initAnswer;
    const QJsonObject init = s.init.json();
    s.ref = init.value(QStringLiteral("ReferenceNumber")).toString();
    if (s.init.status != 200)
        return s;
    QJsonArray blobNames;
    const QJsonArray uploads = init.value(QStringLiteral("RequestToUploadFileList")).toArray();
    for (int i = 0; i < uploads.size(); ++i) {
        const QJsonObject u = uploads[i].toObject();
        std::multimap<std::string, std::string> headers;
        for (const QJsonValue &h : u.value(QStringLiteral("HeaderList")).toArray())
            headers.emplace(h[QStringLiteral("Key")].toString().toStdString(),
                            h[QStringLiteral("Value")].toString().toStdString());
        // Matched by file name, as the interface asks.
        const int part =
            u.value(QStringLiteral("FileName")).toString().section(QLatin1Char('.'), -2, -2).toInt() - 1;
        // A copy, so the hook may change the bytes or headers that are sent while the package
        // stays as it was. The name a.xml.zip.001.aes gives "001" and index 0; a name without a
        // number gives index -1 and an empty body.
        QByteArray body = p.parts.value(part);
        if (beforePut)
            beforePut(body, headers);
        const Answer put = request("PUT", u.value(QStringLiteral("Url")).toString(), body, headers);
        if (put.status != 201)
            return s;
        blobNames.append(u.value(QStringLiteral("BlobName")));
    }
    const QJsonObject finish{{QStringLiteral("ReferenceNumber"), s.ref},
                             {QStringLiteral("AzureBlobNameList"), blobNames}};
    const Answer fin = request("POST", sim.url() + QStringLiteral("/api/Storage/FinishUpload"),
                               QJsonDocument(finish).toJson(QJsonDocument::Compact), {}, "application/json");
    if (fin.status != 200)
        return s;
    s.lastStatus = pollStatus(sim, s.ref);
    return s;
}

// Codes 100, 101 and 120 count as still in progress and are asked for again after 20 ms. Any other
// code ends the loop, also the 0 that stands for a missing Code. After 20 seconds the last answer
// is returned even if it is still in progress, so the caller has to look at the code.
QJsonObject pollStatus(const Simulator &sim, const QString &ref) {
    QElapsedTimer t;
    t.start();
    QJsonObject last;
    while (t.elapsed() < 20000) {
        last = request("GET", sim.url() + QStringLiteral("/api/Storage/Status/") + ref).json();
        const int code = last.value(QStringLiteral("Code")).toInt();
        if (code != 100 && code != 101 && code != 120)
            break;
        QThread::msleep(20);
    }
    return last;
}

Upo readUpo(const QByteArray &text) {
    Upo u;
    initXmlSec();
    xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "upo.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return u;
    const xmlChar *ids[] = {BAD_CAST "Id", nullptr};
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlSecAddIDs(doc, root, ids);
    xmlNodePtr certNode = xmlSecFindNode(root, BAD_CAST "X509Certificate", xmlSecDSigNs);
    xmlChar *certText = certNode ? xmlNodeGetContent(certNode) : nullptr;
    // With no certificate in the text certText is null and the bytes come out empty. d2i_X509 then
    // fails and the signature check is skipped, but the fields are still read.
    u.signerCert = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char *>(certText)));
    xmlFree(certText);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(u.signerCert.constData());
    X509 *cert = d2i_X509(nullptr, &p, long(u.signerCert.size()));
    if (cert) {
        EVP_PKEY *pub = X509_get_pubkey(cert);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = xmlSecKeyCreate();
        xmlSecKeySetValue(ctx->signKey, xmlSecOpenSSLEvpKeyAdopt(pub));
        // The root itself must be the ds:Signature element. Besides a correct signature exactly
        // two references are required, so one that covers a single object does not count as valid
        // here, even if its digest is right.
        u.signatureValid = xmlSecDSigCtxVerify(ctx, root) == 0 && ctx->status == xmlSecDSigStatusSucceeded &&
                           xmlSecPtrListGetSize(&ctx->signedInfoReferences) == 2;
        xmlSecDSigCtxDestroy(ctx);
        X509_free(cert);
    }
    xmlNodePtr upo = xmlSecFindNode(root, BAD_CAST "Potwierdzenie", nullptr);
    // Walks the direct children only and skips the white space between them. The order list keeps
    // the names as they follow in the document, which the lookup by name need not show.
    for (xmlNodePtr c = upo ? upo->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(c->name));
        xmlChar *v = xmlNodeGetContent(c);
        u.order.append(name);
        u.fields.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(v)));
        xmlFree(v);
        if (name == QLatin1String("KodFormularza"))
            for (xmlAttrPtr a = c->properties; a; a = a->next) {
                xmlChar *av = xmlNodeListGetString(doc, a->children, 1);
                u.formCodeAttrs.insert(QString::fromUtf8(reinterpret_cast<const char *>(a->name)),
                                       QString::fromUtf8(reinterpret_cast<const char *>(av)));
                xmlFree(av);
            }
    }
    xmlFreeDoc(doc);
    return u;
}

} // namespace gwsim
