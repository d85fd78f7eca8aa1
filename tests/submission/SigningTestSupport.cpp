/*
 * Produces signed and authorization documents for signing tests from the key material in
 * subtest::keysDir(). The first signature opens the gateway's PKCS#12 file and caches its
 * certificate and key for the rest of the process. signEnveloping() puts them into an XML template
 * with blank digests and hands that to the xmlsec1 tool, which fills in the blanks. The remaining
 * helpers recover a session key, swap or build authorization data, and search folders for bytes.
 */
#include "SigningTestSupport.h"

#include "SubmissionTestSupport.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace signtest {
namespace {

// A file that cannot be opened reads as empty bytes, just like an empty file, so a caller that
// cares must notice it later, as signer() does when parsing fails.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the whole array was accepted, since write() returns -1 or a short count
// otherwise. The QFile closes on return, which flushes the bytes before another process opens the
// path.
bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The gateway's signer: its certificate (DER, issuer, serial) and key (PEM).
struct Signer {
    // The serial is decimal text, ready for XML. All four stay empty if the PKCS#12 file does not
    // open.
    QByteArray der, issuer, serial, keyPem;
};

const Signer &signer() {
    static const Signer s = [] {
        Signer out;
        const QByteArray p12 = readAll(subtest::keysDir() + "signer.p12");
        // Trimmed because a line end after the password would otherwise count as part of it.
        const QByteArray pass = readAll(subtest::keysDir() + "signer.pass").trimmed();
        // d2i_PKCS12 advances the pointer it is given, so it gets a copy and not the array's own.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(p12.constData());
        PKCS12 *bag = d2i_PKCS12(nullptr, &p, long(p12.size()));
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        if (!bag || !PKCS12_parse(bag, pass.constData(), &key, &cert, nullptr)) {
            // A non-fatal failure, since this lambda must return a value. The empty signer stays
            // cached, so later calls neither retry nor report again.
            ADD_FAILURE() << "the gateway's signer.p12 does not open";
            PKCS12_free(bag);
            return out;
        }
        PKCS12_free(bag);
        // Given a null buffer, i2d_X509 allocates one and leaves buf at its start. QByteArray
        // copies the bytes, so the buffer can be freed at once.
        unsigned char *buf = nullptr;
        const int len = i2d_X509(cert, &buf);
        out.der = QByteArray(reinterpret_cast<const char *>(buf), len);
        OPENSSL_free(buf);
        char issuer[512];
        X509_NAME_oneline(X509_get_issuer_name(cert), issuer, sizeof issuer);
        out.issuer = issuer;
        // A serial may be wider than any built-in integer, so it goes through a BIGNUM to become
        // decimal: bytes 01 00 give "256".
        BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
        char *serial = BN_bn2dec(bn);
        out.serial = serial;
        OPENSSL_free(serial);
        BN_free(bn);
        // The PEM is written without a cipher, so xmlsec1 needs no passphrase. BIO_get_mem_data
        // points into the BIO's own memory, hence the copy before BIO_free.
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        out.keyPem = QByteArray(data, int(n));
        BIO_free(bio);
        EVP_PKEY_free(key);
        X509_free(cert);
        return out;
    }();
    return s;
}

} // namespace

bool haveXmlsec() {
    return !QStandardPaths::findExecutable("xmlsec1").isEmpty();
}

bool signEnveloping(const QString &file, const QString &out, QString *error) {
    const Signer &s = signer();
    const QByteArray certDigest = QCryptographicHash::hash(s.der, QCryptographicHash::Sha256).toBase64();
    // The first reference decodes the Base64 object before hashing, so its digest covers the
    // file's original bytes; the second covers the signed properties, canonicalized. Each URI must
    // match an Id further down. Only the certificate digest is computed here.
    const QByteArray tmpl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"id-pz\"><ds:SignedInfo>"
        "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
        "<ds:Reference Id=\"r-id-1\" URI=\"#o-id-1\"><ds:Transforms><ds:Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"/></ds:Transforms><ds:DigestMethod "
        "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/></ds:Reference>"
        "<ds:Reference Type=\"http://uri.etsi.org/01903#SignedProperties\" URI=\"#xades-id-pz\">"
        "<ds:Transforms><ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "</ds:Transforms><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
        "<ds:DigestValue/></ds:Reference></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data>"
        "<ds:X509Certificate>" +
        s.der.toBase64() +
        "</ds:X509Certificate></ds:X509Data></ds:KeyInfo><ds:Object><xades:QualifyingProperties "
        "xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Target=\"#id-pz\"><xades:SignedProperties "
        "Id=\"xades-id-pz\"><xades:SignedSignatureProperties><xades:SigningTime>2026-03-01T10:00:00Z"
        "</xades:SigningTime><xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod "
        "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>" +
        certDigest + "</ds:DigestValue></xades:CertDigest><xades:IssuerSerial><ds:X509IssuerName>" +
        s.issuer + "</ds:X509IssuerName><ds:X509SerialNumber>" + s.serial +
        "</ds:X509SerialNumber></xades:IssuerSerial></xades:Cert></xades:SigningCertificate>"
        "</xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties>"
        "</ds:Object><ds:Object Id=\"o-id-1\">" +
        readAll(file).toBase64() + "</ds:Object></ds:Signature>";
    // Holds the private key and template until return. Declared before the process, so it is
    // removed after the process object is gone.
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem"), t = dir.filePath("template.xml");
    if (!writeAll(key, s.keyPem) || !writeAll(t, tmpl)) {
        *error = "cannot write the template";
        return false;
    }
    QProcess p;
    // Without a DTD, an attribute called Id is not an XML ID. The two --id-attr options make it
    // one for these elements, or "#xades-id-pz" and "#o-id-1" would not resolve.
    p.start("xmlsec1", {"--sign", "--privkey-pem", key, "--id-attr:Id", "SignedProperties", "--id-attr:Id",
                        "Object", "--output", out, t});
    p.waitForFinished(60000);
    *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

SessionKey sessionKeyOf(const QByteArray &metadata) {
    return testcerts::sessionKeyOf(metadata, subtest::keysDir() + "gateway-key.pem");
}

QByteArray withAuthData(const QByteArray &metadata, const QByteArray &base64) {
    // [^<]* keeps a match inside one element. Metadata without a plain <AuthData> pair, such as a
    // self-closed tag, comes back unchanged.
    static const QRegularExpression authData("<AuthData>[^<]*</AuthData>");
    return QString::fromUtf8(metadata)
        .replace(authData, "<AuthData>" + QString::fromLatin1(base64) + "</AuthData>")
        .toUtf8();
}

QByteArray authDocument(const QString &identifier, const QString &first, const QString &surname,
                        const QString &birth, const QString &amount) {
    // Chosen by length alone, with no check of digits: "44051401458" has 11 characters and becomes
    // PESEL, "5261040828" has 10 and becomes NIP.
    const QString tag = identifier.size() == 11 ? "PESEL" : "NIP";
    // One arg() call fills all places in a single pass, so a "%2" inside a value is not replaced
    // again. Values go in unescaped and must already be valid XML text.
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DaneAutoryzujace "
                   "xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\"><%1>%2</%1>"
                   "<ImiePierwsze>%3</ImiePierwsze><Nazwisko>%4</Nazwisko><DataUrodzenia>%5</DataUrodzenia>"
                   "<Kwota>%6</Kwota></DaneAutoryzujace>\n")
        .arg(tag, identifier, first, surname, birth, amount)
        .toUtf8();
}

void knowTaxpayers(const QByteArray &lines) {
    EXPECT_TRUE(writeAll(subtest::keysDir() + "taxpayers.txt", lines));
}

QStringList filesHolding(const QString &folder, const QByteArray &text) {
    QStringList found;
    // Dot files are skipped unless QDir::Hidden is given. The search compares raw bytes, so text
    // that is compressed or in another encoding is not found, and an empty text matches every
    // file.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (readAll(f).contains(text))
            found << f;
    }
    return found;
}

} // namespace signtest
