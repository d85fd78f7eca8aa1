// The trusted-profile round trip: the unsigned metadata exported, signed
// outside the program (here by xmlsec1, enveloping, as the signing page
// may), imported back byte for byte and sent; a signed file of other
// metadata or one changed after signing refused at import.
#include "LocalGateway.h"
#include "SignerTestSupport.h"

#include "common/TestHome.h"
#include "signer/VantelSignXML.h"

#include <openssl/bn.h>

#include <QJsonDocument>
#include <QStandardPaths>

namespace {

// With buf null, i2d_X509 allocates the buffer itself and returns the length. The bytes are copied
// into the QByteArray before OPENSSL_free releases them, so the caller owns nothing but the
// result.
QByteArray certDer(X509 *cert) {
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

// An enveloping XAdES-BES template holding the file in Base64, as the
// Ministry's enveloping example does.
QByteArray envelopingTemplate(const QByteArray &file, X509 *cert) {
    // One DER encoding serves both places in the template: Base64 in X509Certificate and hashed in
    // CertDigest. The two must describe the same certificate, or the XAdES properties would
    // contradict KeyInfo.
    const QByteArray der = certDer(cert);
    char issuer[512];
    // The name is written into the fixed buffer, cut to its size if longer, and goes into the XML
    // unescaped, so the test certificate's issuer must hold no markup characters.
    X509_NAME_oneline(X509_get_issuer_name(cert), issuer, sizeof issuer);
    // X509SerialNumber takes a decimal integer, and a serial may be longer than 64 bits, hence the
    // detour through BIGNUM. BN_bn2dec allocates its string, which is copied before it is freed.
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char *serial = BN_bn2dec(bn);
    const QByteArray serialText(serial);
    OPENSSL_free(serial);
    BN_free(bn);
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(der.constData(), size_t(der.size()), md, &len, EVP_sha256(), nullptr);
    const QByteArray certDigest = QByteArray(reinterpret_cast<const char *>(md), int(len)).toBase64();
    // The empty DigestValue elements and SignatureValue are for xmlsec1 to fill; CertDigest is no
    // Reference, so its value is computed above. The base64 transform makes the first digest cover
    // the file's decoded bytes, not their Base64 text. Each "#" value must match an Id further
    // down: o-id-1 on the Object with the file, xades-id-pz on SignedProperties, id-pz on the
    // Signature.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"id-pz\"><ds:SignedInfo>"
           "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
           "<ds:Reference Id=\"r-id-1\" URI=\"#o-id-1\"><ds:Transforms><ds:Transform "
           "Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"/></ds:Transforms>"
           "<ds:DigestMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/></ds:Reference>"
           "<ds:Reference Type=\"http://uri.etsi.org/01903#SignedProperties\" "
           "URI=\"#xades-id-pz\"><ds:Transforms>"
           "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></ds:Transforms>"
           "<ds:DigestMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/></ds:Reference>"
           "</ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data><ds:X509Certificate>" +
           der.toBase64() +
           "</ds:X509Certificate></ds:X509Data></ds:KeyInfo><ds:Object><xades:QualifyingProperties "
           "xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Target=\"#id-pz\"><xades:SignedProperties "
           "Id=\"xades-id-pz\"><xades:SignedSignatureProperties><xades:SigningTime>2026-03-01T10:00:00Z"
           "</xades:SigningTime><xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>" +
           certDigest + "</ds:DigestValue></xades:CertDigest><xades:IssuerSerial><ds:X509IssuerName>" +
           issuer + "</ds:X509IssuerName><ds:X509SerialNumber>" + serialText +
           "</ds:X509SerialNumber></xades:IssuerSerial></xades:Cert></xades:SigningCertificate>"
           "</xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties></"
           "ds:Object>"
           "<ds:Object Id=\"o-id-1\">" +
           file.toBase64() + "</ds:Object></ds:Signature>";
}

// Holds the two steps the test runs twice, once for the metadata it sends and once for another
// send's: encrypt() makes the metadata and signElsewhere() signs it.
class TrustedProfileTest : public SignerTest {
protected:
    // xmlsec1 signs file into out, enveloping, with the test signer's key.
    bool signElsewhere(const QString &file, const QString &out) {
        const QString dir = folder(QStringLiteral("Strona podpisu"));
        const auto &k = TTestKeys::get();
        testcerts::writePrivateKeyPem(dir + QStringLiteral("key.pem"), k.signerKey.get());
        // xmlsec1 signs with the key written above while the template already names the
        // certificate, so both must come from the same pair or the signature would not verify
        // against KeyInfo.
        writeFile(dir + QStringLiteral("template.xml"),
                  envelopingTemplate(readFile(file), k.signerCert.get()));
        QByteArray err;
        // The template has no DTD, so --id-attr tells xmlsec1 that Id is an identifier on these
        // two elements. Without it the references to #xades-id-pz and #o-id-1 could not be
        // resolved.
        const int rc =
            run(QStringLiteral("xmlsec1"),
                {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), dir + QStringLiteral("key.pem"),
                 QStringLiteral("--id-attr:Id"), QStringLiteral("SignedProperties"),
                 QStringLiteral("--id-attr:Id"), QStringLiteral("Object"), QStringLiteral("--output"), out,
                 dir + QStringLiteral("template.xml")},
                nullptr, &err);
        // EXPECT rather than ASSERT, because ASSERT macros need a void function; the caller
        // asserts on the returned bool instead.
        EXPECT_EQ(rc, 0) << err.constData();
        return rc == 0;
    }

    // Stage one of a send of the stored test document, in work.
    void encrypt(const QString &work, const QString &meta) {
        const QByteArray jpk = readFile(TestHome::fixturesDir() + QStringLiteral("documents/v3-a.xml"));
        // The same bytes go into the plain file and into the archive, so the two names handed to
        // the library stand for one document.
        writeFile(work + QStringLiteral("JPK_VAT_2018-01.xml"), jpk);
        makeZip(work + QStringLiteral("JPK_VAT_2018-01.zip"), QStringLiteral("JPK_VAT_2018-01.xml"), jpk);
        // rsa_test.pem has to be in home before this call. A failed ASSERT leaves only this
        // method; the test that called it goes on with its next line.
        ASSERT_EQ(TSignerLib::DoJpkInitUploadFile(work, QStringLiteral("JPK_VAT_2018-01.xml"), meta,
                                                  QStringLiteral("JPK_VAT_2018-01.zip"),
                                                  QStringLiteral("JPK_VAT_2018-01.zip.aes"),
                                                  home + QStringLiteral("rsa_test.pem")),
                  VANTEL_INIT_OK);
    }
};

} // namespace

TEST_F(TrustedProfileTest, MetadataSignedElsewhereComesBackByteForByteAndIsSent) {
    if (!TLocalGateway::isBuilt())
        GTEST_SKIP() << "taliron-gateway-sim is not built";
    if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty())
        GTEST_SKIP() << "xmlsec1 is not installed";
    // The copy of gateway-cert.pem and the CA setting below both take files from the folder the
    // gateway was constructed with, so the gateway comes first.
    const QString keys = folder(QStringLiteral("Klucze bramy"));
    TLocalGateway gateway(keys, folder(QStringLiteral("Dane bramy")));
    ASSERT_FALSE(gateway.url().isEmpty());
    // encrypt() passes rsa_test.pem to stage one, so the gateway's own certificate must lie there
    // before the first encrypt().
    ASSERT_TRUE(
        QFile::copy(keys + QStringLiteral("gateway-cert.pem"), home + QStringLiteral("rsa_test.pem")));
    writeFile(home + QStringLiteral("ini/taliron.ini"),
              "[Bramka]\nCA=" + (keys + QStringLiteral("ca.pem")).toUtf8() + "\n");

    // The program's files and the user's are kept in separate folders. The user's paths hold
    // spaces and a Polish letter, so export, xmlsec1 and import are tried with such names too.
    const QString work = folder(QStringLiteral("Praca"));
    const QString user = folder(QStringLiteral("Pulpit użytkownika"));
    encrypt(work, QStringLiteral("meta.xml"));
    ASSERT_EQ(TSignerLib::DoExportUnsignedMetadata(work + QStringLiteral("meta.xml"),
                                                   user + QStringLiteral("do podpisu.xml")),
              VANTEL_EXPORT_OK);
    EXPECT_EQ(readFile(user + QStringLiteral("do podpisu.xml")), readFile(work + QStringLiteral("meta.xml")));
    ASSERT_TRUE(
        signElsewhere(user + QStringLiteral("do podpisu.xml"), user + QStringLiteral("podpisany.xml")));

    // Another send's metadata, signed the same way; and the signed file changed afterwards.
    const QString other = folder(QStringLiteral("Inna wysyłka"));
    // The same document goes through stage one again. The table below expects a refusal as other
    // metadata, so the two runs have to yield different metadata files.
    encrypt(other, QStringLiteral("meta.xml"));
    ASSERT_TRUE(signElsewhere(other + QStringLiteral("meta.xml"), user + QStringLiteral("inny.xml")));
    QByteArray changed = readFile(user + QStringLiteral("podpisany.xml"));
    // One digit of the signing time changes, from 03-01 to 03-02. That element lies in
    // SignedProperties, which the second reference covers, while the embedded metadata stays as it
    // was: the import must fail on the signature and not as other metadata. The searched text must
    // match the template's exactly, or nothing is changed.
    changed.replace("<xades:SigningTime>2026-03-01T10:00:00Z", "<xades:SigningTime>2026-03-02T10:00:00Z");
    writeFile(user + QStringLiteral("zmieniony.xml"), changed);
    // An enveloped signature of the exported metadata.
    useCertificate(p12(user, QStringLiteral("jan.p12"), TTestKeys::get().signerKey.get(),
                       TTestKeys::get().signerCert.get(), "hasło"),
                   "hasło");
    ASSERT_EQ(
        TSignerLib::DoSignXMLFile(work + QStringLiteral("meta.xml"), user + QStringLiteral("otaczany.xml")),
        VANTEL_SIGN_OK);

    // The order matters at the end: podpisany.xml comes last because the byte comparison and the
    // send after the loop use the file that the last import wrote.
    const struct {
        const char *file;
        int status;
    } imports[] = {
        {"inny.xml", VANTEL_IMPORT_E_OTHER_METADATA},
        {"zmieniony.xml", VANTEL_IMPORT_E_SIGNATURE},
        {"do podpisu.xml", VANTEL_IMPORT_E_NOT_SIGNED},
        {"otaczany.xml", VANTEL_IMPORT_OK},
        {"podpisany.xml", VANTEL_IMPORT_OK},
    };
    for (const auto &c : imports) {
        SCOPED_TRACE(c.file);
        // Clears what an earlier row left, so that the existence check below speaks of this import
        // alone.
        QFile::remove(work + QStringLiteral("meta.signed.xml"));
        EXPECT_EQ(TSignerLib::DoImportSignedMetadata(work + QStringLiteral("meta.xml"),
                                                     user + QString::fromUtf8(c.file),
                                                     work + QStringLiteral("meta.signed.xml")),
                  c.status);
        // A refused import must leave no output file that a later send could pick up.
        EXPECT_EQ(QFile::exists(work + QStringLiteral("meta.signed.xml")), c.status == VANTEL_IMPORT_OK);
    }
    EXPECT_EQ(readFile(work + QStringLiteral("meta.signed.xml")),
              readFile(user + QStringLiteral("podpisany.xml")));

    // Sent as the production gateway checks: the trusted profile's signature
    // is accepted though it is not a qualified one.
    const QJsonObject status = gateway.send(work + QStringLiteral("meta.signed.xml"),
                                            work + QStringLiteral("JPK_VAT_2018-01.zip.aes"), QString());
    EXPECT_EQ(status.value(QStringLiteral("Code")).toInt(), 200)
        << QJsonDocument(status).toJson().toStdString();
    // Checked after the last library call, so it covers the whole run of export, signing and
    // imports.
    EXPECT_TRUE(TSignerLib::isUnloaded());
}
