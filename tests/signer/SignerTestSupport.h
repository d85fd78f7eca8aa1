#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

// Test certificates made with OpenSSL, written as files.
namespace testcerts {

struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509 *c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key rsaKey(int bits);
Key ecKey();

struct CertSpec {
    QString commonName;
    QString organization;
    QString keyUsage; // OpenSSL's form, "digitalSignature,nonRepudiation"; empty: no extension
    QDateTime notBefore = QDateTime::currentDateTimeUtc().addDays(-1);
    QDateTime notAfter = QDateTime::currentDateTimeUtc().addDays(365);
    long serial = 4242;
};
// Self-signed when issuer is null.
Cert certificate(EVP_PKEY *key, const CertSpec &spec, X509 *issuer = nullptr, EVP_PKEY *issuerKey = nullptr,
                 const QStringList &altNames = {});

void writePem(const QString &path, X509 *cert);
void writeDer(const QString &path, X509 *cert);
void writePublicKeyPem(const QString &path, EVP_PKEY *key);
void writePrivateKeyPem(const QString &path, EVP_PKEY *key);
void writePkcs12(const QString &path, EVP_PKEY *key, X509 *cert, const QByteArray &password);

QByteArray sha1Thumbprint(X509 *cert); // upper-case hex

// The session's AES key and IV of an InitUpload metadata file, as the
// gateway's private key (gatewayKeyPem) reveals them.
struct SessionKey {
    QByteArray key, iv;
};
SessionKey sessionKeyOf(const QByteArray &metadata, const QString &gatewayKeyPem);
QByteArray aes256Cbc(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);

} // namespace testcerts

// The library as the program uses it: loaded for one call, released after.
class TSignerLib {
public:
    static QString path();

    static QString HttpsGetUni(const QString &url);
    // The URL as a plain wide string, not packed.
    static QString HttpsGetUniUtf16(const QString &url);
    static int DoJpkInitUploadFile(const QString &folder, const QString &jpk, const QString &meta,
                                   const QString &zip, const QString &aes, const QString &key);
    static QString SendStreamHttpsUni(const QString &url, const QString &file);
    static int DoSignXMLFile(const QString &in, const QString &out);
    static int DoSignXMLFile_WithSerial(const QString &in, const QString &out, const QString &id);
    static QString SelectX509Certificate();
    static int SendJpkBlobToAzure(const QString &url, const QString &file);
    static int DoJpkInitUploadFileWithAuthData(const QString &folder, const QString &jpk, const QString &meta,
                                               const QString &zip, const QString &aes, const QString &key,
                                               const QByteArray &authData);
    // The status; the document in *document when built.
    static int BuildJpkAuthData(const QStringList &fields, QByteArray *document = nullptr);
    static int JpkTaxpayerKind(const QString &jpk);
    static int DoExportUnsignedMetadata(const QString &meta, const QString &out);
    static int DoImportSignedMetadata(const QString &exported, const QString &signedFile, const QString &out);

    // True when no copy of the library stays loaded.
    static bool isUnloaded();
};

// UTF-8 bytes and a zero packed into a wide buffer, as the program passes
// its arguments.
QByteArray packed(const QString &text);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Runs a program; the exit code, or -1 when it did not run.
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr,
        const QByteArray &input = QByteArray());
// A zip holding one file under its bare name, made with libzip.
void makeZip(const QString &zipPath, const QString &entryName, const QByteArray &content);
// The one file of a zip, read with libzip.
QByteArray unzipOne(const QString &zipPath, QString *entryName = nullptr);

// A small JPK_VAT(3) document.
QByteArray smallJpk();

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Keys made once per test program: the gateway's encryption pair and a
// small CA with a signing certificate.
struct TTestKeys {
    testcerts::Key gatewayKey;
    testcerts::Cert gatewayCert;
    testcerts::Key caKey;
    testcerts::Cert caCert;
    testcerts::Key signerKey;
    testcerts::Cert signerCert; // digitalSignature, issued by the CA

    static const TTestKeys &get();
};

// A program folder and a work folder, both with Polish letters in their
// paths; TALIRON_HOME points at the program folder, and no certificate or
// CA setting comes from outside.
class SignerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder under the temporary one, made on demand, ending with "/".
    QString folder(const QString &name) const;
    // The gateway certificate as the program ships it.
    QString gatewayCertFile() const;
    // A PKCS#12 file of key and cert with this password in folder dir.
    QString p12(const QString &dir, const QString &name, EVP_PKEY *key, X509 *cert,
                const QByteArray &password) const;
    // Names a certificate for the non-interactive choice.
    void useCertificate(const QString &p12File, const QByteArray &password) const;

    QTemporaryDir tmp;
    QString home;
};

// Captures what the process writes to stderr meanwhile.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    QByteArray text();

private:
    int saved_ = -1;
    QString file_;
    QTemporaryDir dir_;
};
