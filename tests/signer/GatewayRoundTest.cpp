// A whole send through the exports against the local gateway, up to
// status 200 with a UPO: signed with a PKCS#12 file and with a key on a
// SoftHSM token.
#include "LocalGateway.h"
#include "SignerTestSupport.h"
#include "SoftToken.h"

#include "common/TestHome.h"
#include "signer/VantelSignXML.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/pkcs12.h>

namespace {

// A missing or non-string member reads as an empty string, so a wrong answer fails the expectation
// instead of stopping the run.
QString member(const QJsonObject &o, const char *name) {
    return o.value(QLatin1String(name)).toString();
}

// The order of calls matters. A TLocalGateway must be built first, because its constructor makes
// the key files that setUpHome() copies and names in the settings. prepare() then needs the copied
// rsa_test.pem to encrypt and the settings to find the signer, and only its results can be sent.
class GatewayRoundTest : public SignerTest {
protected:
    // The program folder as a user sets it up for the local gateway, with
    // the signing settings given.
    void setUpHome(const QString &keys, const QByteArray &certificateSettings) {
        // QFile::copy() does not overwrite: it returns false when the target exists, so the helper
        // expects a home folder without rsa_test.pem.
        ASSERT_TRUE(
            QFile::copy(keys + QStringLiteral("gateway-cert.pem"), home + QStringLiteral("rsa_test.pem")));
        // The caller's lines come last so that they fall under [Certyfikat]. CA names the same
        // ca.pem that the gateway helper hands to its own HTTPS client.
        writeFile(home + QStringLiteral("ini/taliron.ini"),
                  "[Bramka]\nCA=" + (keys + QStringLiteral("ca.pem")).toUtf8() + "\n[Certyfikat]\n" +
                      certificateSettings);
    }

    // Encrypts and signs a stored JPK file as the program's first two
    // stages do; the names of its files in work.
    void prepare(const QString &work, const QString &name) {
        const QByteArray jpk = readFile(TestHome::fixturesDir() + QStringLiteral("documents/v3-a.xml"));
        ASSERT_FALSE(jpk.isEmpty());
        // The document is stored twice, plain and as the zip's entry under the same name, because
        // the export gets both file names and refuses a zip that lacks the JPK file.
        writeFile(work + name + QStringLiteral(".xml"), jpk);
        makeZip(work + name + QStringLiteral(".zip"), name + QStringLiteral(".xml"), jpk);
        ASSERT_EQ(TSignerLib::DoJpkInitUploadFile(
                      work, name + QStringLiteral(".xml"), name + QStringLiteral(".upload.xml"),
                      name + QStringLiteral(".zip"), name + QStringLiteral(".zip.aes"),
                      home + QStringLiteral("rsa_test.pem")),
                  VANTEL_INIT_OK);
        // The answer is a row of fields parted by '#', and the first is the id that the signing
        // export takes. It is empty when no certificate could be opened.
        const QString id = TSignerLib::SelectX509Certificate().section(QLatin1Char('#'), 0, 0);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_EQ(TSignerLib::DoSignXMLFile_WithSerial(work + name + QStringLiteral(".upload.xml"),
                                                       work + name + QStringLiteral(".upload.xades.xml"), id),
                  VANTEL_SIGN_OK);
    }
};

} // namespace

TEST_F(GatewayRoundTest, AWholeSendThroughTheExportsReachesStatus200WithAUpo) {
    if (!TLocalGateway::isBuilt())
        GTEST_SKIP() << "taliron-gateway-sim is not built";
    const QString keys = folder(QStringLiteral("Klucze bramy"));
    // An empty url() afterwards means that the program did not start or printed no address, and
    // nothing below could work.
    TLocalGateway gateway(keys, folder(QStringLiteral("Dane bramy")));
    ASSERT_FALSE(gateway.url().isEmpty());
    setUpHome(keys, "Plik=" + (keys + QStringLiteral("signer.p12")).toUtf8() +
                        "\nPlikHasla=" + (keys + QStringLiteral("signer.pass")).toUtf8() + "\n");

    // The spaces and Polish letters in the folder's name take the exports through paths that are
    // not plain ASCII.
    const QString work = folder(QStringLiteral("Wysyłka do bramy ąę"));
    const QString name = QStringLiteral("JPK_VAT_2018-01");
    prepare(work, name);

    // Unsigned metadata: the gateway's 400 answer comes back as it is.
    const QJsonObject refused =
        gateway.send(work + name + QStringLiteral(".upload.xml"), work + name + QStringLiteral(".zip.aes"));
    // This is the Code member of the answer's JSON body, not the HTTP status. send() stops at that
    // first answer, since a refusal carries no ReferenceNumber.
    EXPECT_EQ(refused.value(QStringLiteral("Code")).toInt(), 110);

    const QJsonObject status = gateway.send(work + name + QStringLiteral(".upload.xades.xml"),
                                            work + name + QStringLiteral(".zip.aes"));
    EXPECT_EQ(status.value(QStringLiteral("Code")).toInt(), 200)
        << QJsonDocument(status).toJson().toStdString();
    EXPECT_TRUE(member(status, "Upo").contains(QStringLiteral("5261040828")));
    EXPECT_TRUE(TSignerLib::isUnloaded());
}

TEST_F(GatewayRoundTest, ASendSignedByAKeyOnASoftHsmTokenReachesStatus200) {
    if (!TLocalGateway::isBuilt())
        GTEST_SKIP() << "taliron-gateway-sim is not built";
    if (const QString why = TSoftToken::missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString keys = folder(QStringLiteral("Klucze bramy"));
    TLocalGateway gateway(keys, folder(QStringLiteral("Dane bramy")));
    ASSERT_FALSE(gateway.url().isEmpty());

    // The simulator's signing certificate moved onto a token: found through
    // p11-kit, no module named in the settings.
    const QByteArray password = readFile(keys + QStringLiteral("signer.pass")).trimmed();
    // d2i_PKCS12() moves the pointer past what it has read, so it gets p and not the array's own
    // pointer, and p12Der must live through the call.
    const QByteArray p12Der = readFile(keys + QStringLiteral("signer.p12"));
    const unsigned char *p = reinterpret_cast<const unsigned char *>(p12Der.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &p, long(p12Der.size()));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    // On success PKCS12_parse() hands over key, cert and ca, each to be freed by this test. The
    // p12 test comes first so that a failed decode is never parsed.
    ASSERT_TRUE(p12 && PKCS12_parse(p12, password.constData(), &key, &cert, &ca) == 1);
    PKCS12_free(p12);
    TSoftToken tokens(tmp.path() + QStringLiteral("/softhsm"));
    ASSERT_TRUE(tokens.create(QStringLiteral("Karta Jana"), "4711"));
    ASSERT_TRUE(tokens.put(QStringLiteral("Karta Jana"), "4711", "\x01", key, cert));
    // Freed only after put() has used them.
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    const QString pinFile = folder(QStringLiteral("Tajne")) + QStringLiteral("pin.txt");
    // The newline ends the line, as in a file written with an editor, and is not part of the PIN.
    writeFile(pinFile, "4711\n");
    setUpHome(keys, "Token=Karta Jana\nPlikPIN=" + pinFile.toUtf8() + "\n");

    const QString work = folder(QStringLiteral("Wysyłka z karty"));
    const QString name = QStringLiteral("JPK_VAT_2018-01");
    prepare(work, name);
    const QJsonObject status = gateway.send(work + name + QStringLiteral(".upload.xades.xml"),
                                            work + name + QStringLiteral(".zip.aes"));
    EXPECT_EQ(status.value(QStringLiteral("Code")).toInt(), 200)
        << QJsonDocument(status).toJson().toStdString();
    EXPECT_TRUE(TSignerLib::isUnloaded());
}
