/*
 * Gives the signer tests their fixtures: keys and certificates made with OpenSSL, calls into the
 * signing library, child processes, zips and an isolated environment. A call to one of the
 * library's exports turns its strings into buffers with packed(), opens the library through a
 * Loaded object, casts the symbol to its C signature and copies a returned string before the
 * library is released. TTestKeys builds its keys once, and SignerTest writes them into a temporary
 * folder and announces them through environment variables. The environment and stderr belong to
 * the whole process, so TearDown clears those variables and StderrCapture puts descriptor 2 back.
 */
#include "SignerTestSupport.h"

#include "common/TestHome.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zip.h>

namespace testcerts {

Key rsaKey(int bits) {
    return Key(EVP_RSA_gen(unsigned(bits)));
}

Key ecKey() {
    return Key(EVP_EC_gen("P-256"));
}

namespace {

// An empty value adds no entry, so a CertSpec without an organization gives a subject without O.
// The first -1 lets OpenSSL measure the string, the second appends the entry after the ones
// already there.
void addName(X509_NAME *name, const char *field, const QString &value) {
    if (!value.isEmpty())
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(value.toUtf8().constData()), -1,
                                   -1, 0);
}

void setTime(ASN1_TIME *t, const QDateTime &when) {
    ASN1_TIME_set(t, time_t(when.toSecsSinceEpoch()));
}

// The context names the issuer's certificate, or cert itself when self-signed. X509_add_ext stores
// a copy, so ext is freed here. A failed ASSERT leaves just this function: the test is marked
// failed, but certificate() carries on.
void addExt(X509 *cert, X509 *issuer, int nid, const QByteArray &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    ASSERT_TRUE(ext) << value.constData();
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

struct BioFree {
    void operator()(BIO *b) const { BIO_free_all(b); }
};

// Null when the file cannot be opened, which is why the writers test bio first. The file is closed
// when the pointer goes out of scope.
std::unique_ptr<BIO, BioFree> fileBio(const QString &path) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_file(QFile::encodeName(path).constData(), "wb"));
}

} // namespace

// Pass issuer and issuerKey together: issuer supplies the issuer name, issuerKey the signature,
// and without issuerKey the certificate is signed with its own key.
Cert certificate(EVP_PKEY *key, const CertSpec &spec, X509 *issuer, EVP_PKEY *issuerKey,
                 const QStringList &altNames) {
    Cert cert(X509_new());
    // X.509 versions count from zero: 2 means v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), spec.serial);
    setTime(X509_getm_notBefore(cert.get()), spec.notBefore);
    setTime(X509_getm_notAfter(cert.get()), spec.notAfter);
    X509_set_pubkey(cert.get(), key);
    // This pointer leads into the certificate itself, so the entries added below need no call to
    // set the subject. They must be in place before the name is copied as the issuer of a
    // self-signed certificate.
    X509_NAME *name = X509_get_subject_name(cert.get());
    addName(name, "C", QStringLiteral("PL"));
    addName(name, "O", spec.organization);
    addName(name, "CN", spec.commonName);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    if (!spec.keyUsage.isEmpty())
        addExt(cert.get(), issuer, NID_key_usage, "critical," + spec.keyUsage.toLatin1());
    // Marks just a self-signed certificate as a CA. The "keyCertSign,cRLSign" of the test CA gets
    // CA:TRUE; a certificate with the same usage but another issuer would not.
    if (!issuer && spec.keyUsage.contains(QLatin1String("keyCertSign")))
        addExt(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
    if (!altNames.isEmpty())
        addExt(cert.get(), issuer, NID_subject_alt_name, altNames.join(QLatin1Char(',')).toLatin1());
    // Comes last because the signature covers the fields and extensions set above; a change after
    // it would make the certificate fail verification.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

void writePem(const QString &path, X509 *cert) {
    auto bio = fileBio(path);
    ASSERT_TRUE(bio && PEM_write_bio_X509(bio.get(), cert)) << path.toStdString();
}

void writeDer(const QString &path, X509 *cert) {
    auto bio = fileBio(path);
    ASSERT_TRUE(bio && i2d_X509_bio(bio.get(), cert)) << path.toStdString();
}

void writePublicKeyPem(const QString &path, EVP_PKEY *key) {
    auto bio = fileBio(path);
    ASSERT_TRUE(bio && PEM_write_bio_PUBKEY(bio.get(), key)) << path.toStdString();
}

// No cipher is given, so the key is written unencrypted and sessionKeyOf can read it back without
// a password.
void writePrivateKeyPem(const QString &path, EVP_PKEY *key) {
    auto bio = fileBio(path);
    ASSERT_TRUE(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr));
}

// The zeros leave the algorithms and iteration counts to OpenSSL's defaults. The password is taken
// as a C string and ends at its first zero byte.
void writePkcs12(const QString &path, EVP_PKEY *key, X509 *cert, const QByteArray &password) {
    PKCS12 *p12 = PKCS12_create(password.constData(), "test", key, cert, nullptr, 0, 0, 0, 0, 0);
    ASSERT_TRUE(p12);
    auto bio = fileBio(path);
    ASSERT_TRUE(bio && i2d_PKCS12_bio(bio.get(), p12));
    PKCS12_free(p12);
}

// SHA-1 gives 20 bytes, so the result has 40 hex digits.
QByteArray sha1Thumbprint(X509 *cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    X509_digest(cert, EVP_sha1(), md, &len);
    return QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex().toUpper();
}

namespace {
QByteArray pemOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Finds both elements by pattern rather than by parsing XML, so they must appear without a
// namespace prefix; attributes are allowed, and the first match counts. The wrapped key is decoded
// from Base64 and decrypted with the private key, while the IV is merely decoded.
SessionKey sessionKeyOf(const QByteArray &meta, const QString &gatewayKeyPem) {
    static const QRegularExpression ek(QStringLiteral("<EncryptionKey[^>]*>([^<]+)</EncryptionKey>"));
    static const QRegularExpression ivRe(QStringLiteral("<IV[^>]*>([^<]+)</IV>"));
    const QString text = QString::fromUtf8(meta);
    const QByteArray wrapped = QByteArray::fromBase64(ek.match(text).captured(1).toLatin1());
    const QByteArray pem = pemOf(gatewayKeyPem);
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    // Room for an RSA key of up to 4096 bits. len goes in as the capacity and comes back as the
    // real length: a wrapped 32-byte AES key turns 512 into 32, and the resize drops the rest.
    QByteArray key(512, '\0');
    size_t len = size_t(key.size());
    EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(key.data()), &len,
                     reinterpret_cast<const unsigned char *>(wrapped.constData()), size_t(wrapped.size()));
    key.resize(qsizetype(len));
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return {key, QByteArray::fromBase64(ivRe.match(text).captured(1).toLatin1())};
}

// The key must hold 32 bytes and the IV 16, since OpenSSL reads that many whatever the arrays'
// sizes.
QByteArray aes256Cbc(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough. For 100 bytes of input, the update
    // writes 96 and the final step 16, giving 112; for 16 bytes the result is 32, as a full block
    // of padding follows.
    QByteArray out(plain.size() + 32, '\0');
    int n = 0, last = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + last);
    return out;
}

} // namespace testcerts

// A reader of bytes stops at the first zero, and a reader of 16-bit units finds a zero unit at the
// end. "abc" takes 3 + 1 bytes, already even, plus 2, so 6; "ab" takes 2 + 1, one more to make it
// even, plus 2, also 6.
QByteArray packed(const QString &text) {
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    if (bytes.size() % 2)
        bytes.append('\0');
    bytes.append(2, '\0'); // also a well-formed wide string
    return bytes;
}

namespace {

// Loads, looks up and releases, like the program's bindings.
class Loaded {
public:
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here with a
    // message and not in the middle of a call. EXPECT is used because a constructor cannot return
    // early as ASSERT needs; handle_ then stays null and fn() copes with that.
    Loaded() : handle_(dlopen(QFile::encodeName(TSignerLib::path()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_TRUE(handle_) << dlerror();
    }
    ~Loaded() {
        if (handle_)
            dlclose(handle_);
    }
    // Returns null, with the failure recorded, when the library or the symbol is absent; callers
    // then fall back to -1 or an empty string. Nothing checks F against the real function, so it
    // must match the exported signature exactly.
    template <class F> F fn(const char *name) {
        void *f = handle_ ? dlsym(handle_, name) : nullptr;
        EXPECT_TRUE(f) << name;
        return reinterpret_cast<F>(f);
    }

private:
    void *handle_;
};

// A null result becomes a visible marker, which keeps it apart from an empty string returned by
// the library.
QString copied(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

} // namespace

// The name is appended directly, so binDir() has to end with a slash.
QString TSignerLib::path() {
    return TestHome::binDir() + QStringLiteral("libVantelSignXML.so");
}

// The returned text is copied while lib is still in scope. Returning the raw pointer instead could
// leave it pointing into an unloaded library.
QString TSignerLib::HttpsGetUni(const QString &url) {
    const QByteArray a = packed(url);
    Loaded lib;
    auto f = lib.fn<const char16_t *(*)(const char *)>("HttpsGetUni");
    return f ? copied(f(a.constData())) : QString();
}

// Hands over the UTF-16 units themselves. In an ASCII URL every second byte is zero, so a callee
// reading plain bytes would see one letter at most.
QString TSignerLib::HttpsGetUniUtf16(const QString &url) {
    const std::u16string wide = url.toStdU16String();
    Loaded lib;
    auto f = lib.fn<const char16_t *(*)(const char *)>("HttpsGetUni");
    return f ? copied(f(reinterpret_cast<const char *>(wide.c_str()))) : QString();
}

// The packed arrays are named variables so that their buffers outlive the call. A result of -1 may
// mean that the function was not found, in which case the test has already been marked failed.
int TSignerLib::DoJpkInitUploadFile(const QString &folder, const QString &jpk, const QString &meta,
                                    const QString &zip, const QString &aes, const QString &key) {
    const QByteArray a1 = packed(folder), a2 = packed(jpk), a3 = packed(meta), a4 = packed(zip),
                     a5 = packed(aes), a6 = packed(key);
    Loaded lib;
    auto f =
        lib.fn<int (*)(const char *, const char *, const char *, const char *, const char *, const char *)>(
            "DoJpkInitUploadFile");
    return f ? f(a1.constData(), a2.constData(), a3.constData(), a4.constData(), a5.constData(),
                 a6.constData())
             : -1;
}

QString TSignerLib::SendStreamHttpsUni(const QString &url, const QString &file) {
    const QByteArray a1 = packed(url), a2 = packed(file);
    Loaded lib;
    auto f = lib.fn<const char16_t *(*)(const char *, const char *)>("SendStreamHttpsUni");
    return f ? copied(f(a1.constData(), a2.constData())) : QString();
}

int TSignerLib::DoSignXMLFile(const QString &in, const QString &out) {
    const QByteArray a1 = packed(in), a2 = packed(out);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *)>("DoSignXMLFile");
    return f ? f(a1.constData(), a2.constData()) : -1;
}

int TSignerLib::DoSignXMLFile_WithSerial(const QString &in, const QString &out, const QString &id) {
    const QByteArray a1 = packed(in), a2 = packed(out), a3 = packed(id);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *, const char *)>("DoSignXMLFile_WithSerial");
    return f ? f(a1.constData(), a2.constData(), a3.constData()) : -1;
}

QString TSignerLib::SelectX509Certificate() {
    Loaded lib;
    auto f = lib.fn<const char16_t *(*)()>("SelectX509Certificate");
    return f ? copied(f()) : QString();
}

int TSignerLib::SendJpkBlobToAzure(const QString &url, const QString &file) {
    const QByteArray a1 = packed(url), a2 = packed(file);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *)>("SendJpkBlobToAzure");
    return f ? f(a1.constData(), a2.constData()) : -1;
}

// authData goes in as plain bytes, unlike the packed arguments, and matches what BuildJpkAuthData
// puts in *document. The callee gets no length, so the text ends at the first zero byte.
int TSignerLib::DoJpkInitUploadFileWithAuthData(const QString &folder, const QString &jpk,
                                                const QString &meta, const QString &zip, const QString &aes,
                                                const QString &key, const QByteArray &authData) {
    const QByteArray a1 = packed(folder), a2 = packed(jpk), a3 = packed(meta), a4 = packed(zip),
                     a5 = packed(aes), a6 = packed(key);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *, const char *, const char *, const char *,
                            const char *, const char *)>("DoJpkInitUploadFileWithAuthData");
    return f ? f(a1.constData(), a2.constData(), a3.constData(), a4.constData(), a5.constData(),
                 a6.constData(), authData.constData())
             : -1;
}

// Always passes five strings: value(i) yields an empty one past the end of the list, so three
// fields are followed by two empty arguments. The document is cut at its first zero byte, and any
// status but 0 empties *document, so no old content survives a failed call.
int TSignerLib::BuildJpkAuthData(const QStringList &fields, QByteArray *document) {
    QList<QByteArray> a;
    for (int i = 0; i < 5; ++i)
        a.append(packed(fields.value(i)));
    char out[1024] = {};
    Loaded lib;
    auto f =
        lib.fn<int (*)(const char *, const char *, const char *, const char *, const char *, char *, int)>(
            "BuildJpkAuthData");
    const int rc = f ? f(a[0].constData(), a[1].constData(), a[2].constData(), a[3].constData(),
                         a[4].constData(), out, int(sizeof out))
                     : -1;
    if (document)
        *document = rc == 0 ? QByteArray(out) : QByteArray();
    return rc;
}

int TSignerLib::JpkTaxpayerKind(const QString &jpk) {
    const QByteArray a = packed(jpk);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *)>("JpkTaxpayerKind");
    return f ? f(a.constData()) : -1;
}

int TSignerLib::DoExportUnsignedMetadata(const QString &meta, const QString &out) {
    const QByteArray a1 = packed(meta), a2 = packed(out);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *)>("DoExportUnsignedMetadata");
    return f ? f(a1.constData(), a2.constData()) : -1;
}

int TSignerLib::DoImportSignedMetadata(const QString &exported, const QString &signedFile,
                                       const QString &out) {
    const QByteArray a1 = packed(exported), a2 = packed(signedFile), a3 = packed(out);
    Loaded lib;
    auto f = lib.fn<int (*)(const char *, const char *, const char *)>("DoImportSignedMetadata");
    return f ? f(a1.constData(), a2.constData(), a3.constData()) : -1;
}

// RTLD_NOLOAD gives a handle just when the library is already in memory. That handle adds a
// reference, which dlclose must drop or the check itself would keep the library loaded.
bool TSignerLib::isUnloaded() {
    void *h = dlopen(QFile::encodeName(path()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h == nullptr;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open marks the test as failed but returns to the caller, which goes on without the
// file.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Also gives -1 when the program takes over 10 seconds to start or 60 to finish, or when it
// crashes; out and err stay untouched in the first two cases.
int run(const QString &program, const QStringList &args, QByteArray *out, QByteArray *err,
        const QByteArray &input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Signals end of input; a program that reads stdin to its end would otherwise wait until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void makeZip(const QString &zipPath, const QString &entryName, const QByteArray &content) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    // The final 0 means libzip neither copies nor frees the buffer. It is read during zip_close,
    // so content must stay alive and unchanged until then.
    zip_source_t *src = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
    ASSERT_TRUE(src);
    ASSERT_GE(zip_file_add(z, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Gives an empty array unless the archive has exactly one entry that can be read in full. An entry
// of zero bytes looks the same, though entryName is set for it.
QByteArray unzipOne(const QString &zipPath, QString *entryName) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!z || zip_get_num_entries(z, 0) != 1) {
        if (z)
            zip_discard(z);
        return {};
    }
    zip_stat_t st;
    zip_stat_index(z, 0, 0, &st);
    // st.name points into the archive's memory, so it is copied before zip_discard frees it.
    if (entryName)
        *entryName = QString::fromUtf8(st.name);
    QByteArray out(qsizetype(st.size), '\0');
    zip_file_t *f = zip_fopen_index(z, 0, 0);
    const zip_int64_t n = f ? zip_fread(f, out.data(), st.size) : -1;
    if (f)
        zip_fclose(f);
    zip_discard(z);
    return n == zip_int64_t(st.size) ? out : QByteArray();
}

// Lines end in CRLF and the company name has multi-byte letters, so the document's byte count
// differs from its character count.
QByteArray smallJpk() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" "
        "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\">\r\n"
        "  <Naglowek>\r\n"
        "    <KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\r\n"
        "    <WariantFormularza>3</WariantFormularza>\r\n"
        "    <CelZlozenia>0</CelZlozenia>\r\n"
        "    <DataWytworzeniaJPK>2018-02-10T10:00:00</DataWytworzeniaJPK>\r\n"
        "    <DataOd>2018-01-01</DataOd>\r\n"
        "    <DataDo>2018-01-31</DataDo>\r\n"
        "    <NazwaSystemu>Taliron</NazwaSystemu>\r\n"
        "  </Naglowek>\r\n"
        "  <Podmiot1><NIP>5261040828</NIP><PelnaNazwa>Spółka Łódź</PelnaNazwa></Podmiot1>\r\n"
        "</JPK>\r\n");
}

#include <QDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// The static is filled on the first call and kept until the program ends, so the slow RSA
// generation happens once. The CA must exist before the signer's certificate, which it signs.
const TTestKeys &TTestKeys::get() {
    static const TTestKeys keys = [] {
        TTestKeys k;
        k.gatewayKey = testcerts::rsaKey(2048);
        testcerts::CertSpec mf;
        mf.commonName = QStringLiteral("jpk@mf.gov.pl");
        mf.organization = QStringLiteral("Ministerstwo Finansów");
        mf.keyUsage = QStringLiteral("keyEncipherment");
        k.gatewayCert = testcerts::certificate(k.gatewayKey.get(), mf);
        k.caKey = testcerts::rsaKey(2048);
        testcerts::CertSpec ca;
        ca.commonName = QStringLiteral("Taliron Test CA");
        ca.organization = QStringLiteral("Taliron");
        ca.keyUsage = QStringLiteral("keyCertSign,cRLSign");
        k.caCert = testcerts::certificate(k.caKey.get(), ca);
        k.signerKey = testcerts::rsaKey(2048);
        testcerts::CertSpec signer;
        signer.commonName = QStringLiteral("Jan Kowalski-Żółć");
        signer.keyUsage = QStringLiteral("digitalSignature,nonRepudiation");
        // Differs from the default 4242 that the other two certificates keep, so a serial number
        // singles out the signer.
        signer.serial = 7001;
        k.signerCert = testcerts::certificate(k.signerKey.get(), signer, k.caCert.get(), k.caKey.get());
        return k;
    }();
    return keys;
}

// Variables inherited from the shell are removed so that they cannot steer a test. home already
// ends with "/", so "ini" becomes a folder inside it.
void SignerTest::SetUp() {
    ASSERT_TRUE(tmp.isValid());
    home = folder(QStringLiteral("Program Żółty"));
    QDir().mkpath(home + QStringLiteral("ini"));
    qputenv("TALIRON_HOME", home.toUtf8());
    for (const char *var : {"TALIRON_CERT_FILE", "TALIRON_CERT_PASSWORD_FILE", "TALIRON_GATEWAY_CA"})
        qunsetenv(var);
}

void SignerTest::TearDown() {
    for (const char *var :
         {"TALIRON_HOME", "TALIRON_CERT_FILE", "TALIRON_CERT_PASSWORD_FILE", "TALIRON_GATEWAY_CA"})
        qunsetenv(var);
}

// mkpath also succeeds for an existing folder, so asking twice for a name gives the same path and
// keeps its files.
QString SignerTest::folder(const QString &name) const {
    const QString path = tmp.path() + QLatin1Char('/') + name + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

// Written on first use in each test, as home is new each time; a file already there is kept.
QString SignerTest::gatewayCertFile() const {
    const QString path = home + QStringLiteral("rsa_test.pem");
    if (!QFile::exists(path))
        testcerts::writePem(path, TTestKeys::get().gatewayCert.get());
    return path;
}

// dir must end with "/", as the paths from folder() do.
QString SignerTest::p12(const QString &dir, const QString &name, EVP_PKEY *key, X509 *cert,
                        const QByteArray &password) const {
    const QString path = dir + name;
    testcerts::writePkcs12(path, key, cert, password);
    return path;
}

// The password travels in a file, followed by a line feed, and the environment holds just the two
// paths. For "a.p12" that file is "a.p12.hasło". Both settings last until TearDown or the next
// call.
void SignerTest::useCertificate(const QString &p12File, const QByteArray &password) const {
    const QString passFile = p12File + QStringLiteral(".hasło");
    writeFile(passFile, password + "\n");
    qputenv("TALIRON_CERT_FILE", p12File.toUtf8());
    qputenv("TALIRON_CERT_PASSWORD_FILE", passFile.toUtf8());
}

// Redirects descriptor 2 itself, so output that bypasses the C stream is caught too. The flush
// sends earlier buffered text to the real stderr before the switch.
StderrCapture::StderrCapture() {
    file_ = dir_.path() + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = ::open(QFile::encodeName(file_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    ::close(fd);
}

// Restores stderr even when a test leaves early without calling text().
StderrCapture::~StderrCapture() {
    text();
}

// The first call ends the capture, and later ones read the same file again. The flush must precede
// dup2, or text still buffered would go to the real stderr and be missing from the result.
QByteArray StderrCapture::text() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    return readFile(file_);
}
