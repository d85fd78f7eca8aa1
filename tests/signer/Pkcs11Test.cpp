// Certificates on PKCS#11 tokens (SoftHSM tokens made here): listing,
// the PIN, signing with a key that stays on the token, the choice without
// a dialog, the chooser.
#include "SignerTestSupport.h"
#include "SoftToken.h"

#include "signer/CertSources.h"
#include "signer/Pkcs11Source.h"
#include "signer/VantelSignXML.h"
#include "signer/XadesSigner.h"
#include "signer_ui/CertChooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {

const QByteArray kPin = "2468";

// Each test gets two new tokens: "Karta Jana" with the signer's key and certificate, and "Pusta
// karta" with the same certificate but no key. The settings travel through environment variables,
// which belong to the whole process and are therefore cleared both before and after a test.
class Pkcs11Test : public SignerTest {
protected:
    void SetUp() override {
        SignerTest::SetUp();
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs, then with
        // tokens still null.
        if (const QString why = TSoftToken::missing(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Values from the developer's own shell would otherwise point the tests at another module
        // or token.
        for (const char *var : {"TALIRON_PKCS11_MODULE", "TALIRON_PKCS11_TOKEN", "TALIRON_PKCS11_PIN_FILE"})
            qunsetenv(var);
        tokens = std::make_unique<TSoftToken>(tmp.path() + QStringLiteral("/softhsm"));
        const auto &k = TTestKeys::get();
        // The signer's key and certificate, and the CA's certificate, which
        // is not offered; a second token has the certificate without its key.
        ASSERT_TRUE(tokens->create(QStringLiteral("Karta Jana"), kPin));
        ASSERT_TRUE(
            tokens->put(QStringLiteral("Karta Jana"), kPin, "\x11", k.signerKey.get(), k.signerCert.get()));
        ASSERT_TRUE(tokens->put(QStringLiteral("Karta Jana"), kPin, "\x22", nullptr, k.caCert.get()));
        ASSERT_TRUE(tokens->create(QStringLiteral("Pusta karta"), kPin));
        ASSERT_TRUE(tokens->put(QStringLiteral("Pusta karta"), kPin, "\x33", nullptr, k.signerCert.get()));
        thumb = testcerts::sha1Thumbprint(k.signerCert.get());
    }
    void TearDown() override {
        for (const char *var : {"TALIRON_PKCS11_MODULE", "TALIRON_PKCS11_TOKEN", "TALIRON_PKCS11_PIN_FILE"})
            qunsetenv(var);
        // The token object goes before the base fixture is torn down, because its folder lies
        // under tmp.
        tokens.reset();
        SignerTest::TearDown();
    }

    // Without a match the result is an empty TCertInfo, so the caller's comparisons fail on blank
    // fields.
    static TCertInfo on(const QList<TCertInfo> &list, const QString &token) {
        for (const TCertInfo &c : list)
            if (c.token == token)
                return c;
        return {};
    }

    // The settings of batch work: module, token and PIN file.
    void useToken(const QString &token, const QByteArray &pin) {
        // Batch work gets the path of a PIN file and not the PIN itself. The newline added below
        // is not part of the PIN.
        const QString pinFile = folder(QStringLiteral("Tajne")) + QStringLiteral("pin");
        writeFile(pinFile, pin + "\n");
        qputenv("TALIRON_PKCS11_MODULE", TSoftToken::modulePath().toUtf8());
        qputenv("TALIRON_PKCS11_TOKEN", token.toUtf8());
        qputenv("TALIRON_PKCS11_PIN_FILE", pinFile.toUtf8());
    }

    std::unique_ptr<TSoftToken> tokens;
    QByteArray thumb;
};

// Turns the exception into its message so that it can be compared. An empty string means that
// open() succeeded; any other kind of exception passes through and fails the test.
QString refusal(const TCertSource &source, const TCertInfo &cert, const QByteArray &pin) {
    try {
        source.open(cert, pin);
    } catch (const ECertRefused &e) {
        return e.why();
    }
    return QString();
}

} // namespace

TEST_F(Pkcs11Test, TokensShowTheirSigningCertificatesAndTheKeyOpensWithThePinOnly) {
    const TPkcs11Source source{QString()}; // p11-kit finds the module
    const QList<TCertInfo> all = source.certificates();
    // Three certificates were stored: the signer's on both tokens and the CA's on one. Two are
    // left, and the token without the key is still listed; its lack shows only on opening.
    ASSERT_EQ(all.size(), 2); // the CA certificate is not offered
    const TCertInfo jan = on(all, QStringLiteral("Karta Jana"));
    EXPECT_FALSE(jan.locked);
    EXPECT_EQ(jan.subject, QStringLiteral("Jan Kowalski-Żółć"));
    EXPECT_EQ(jan.issuer, QStringLiteral("Taliron Test CA"));
    EXPECT_EQ(jan.serial, QStringLiteral("7001"));
    EXPECT_EQ(jan.thumbprint, thumb);
    EXPECT_TRUE(jan.notAfter.isValid());

    // A wrong PIN, no PIN, and the right PIN on a token without the key each get a message of
    // their own. The third uses the correct PIN so that the missing key is the only reason left.
    EXPECT_EQ(refusal(source, jan, "1111"), QStringLiteral("Błędny PIN tokenu „Karta Jana”."));
    EXPECT_TRUE(refusal(source, jan, QByteArray()).contains(QStringLiteral("Podaj PIN")));
    EXPECT_EQ(
        refusal(source, on(all, QStringLiteral("Pusta karta")), kPin),
        QStringLiteral("Token „Pusta karta” nie zawiera klucza prywatnego certyfikatu „Jan Kowalski-Żółć”."));

    // The failed attempts above do not stand in the way: the right PIN still opens the token.
    const TSigningKey key = source.open(jan, kPin);
    ASSERT_TRUE(key.token);
    EXPECT_FALSE(key.key); // the key never leaves the token
    // Signing has to go through the token, since key.key is empty.
    const QByteArray signedXml = TXadesSigner::sign(smallJpk(), key, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(TXadesSigner::verify(signedXml));
}

TEST_F(Pkcs11Test, BatchWorkSignsWithTheNamedTokenAndXmlsec1VerifiesTheSignature) {
    // Has to come before the first export call, which reads the token choice from these settings
    // instead of asking in a dialog.
    useToken(QStringLiteral("Karta Jana"), kPin);
    const QString answer = TSignerLib::SelectX509Certificate();
    // The first field is the certificate's SHA-1 thumbprint, the same id that is passed to the
    // signing export below.
    EXPECT_EQ(answer.section(QLatin1Char('#'), 0, 0).toLatin1(), thumb);

    const QString work = folder(QStringLiteral("Podpis z karty"));
    writeFile(work + QStringLiteral("meta.xml"), smallJpk());
    StderrCapture err;
    ASSERT_EQ(TSignerLib::DoSignXMLFile_WithSerial(work + QStringLiteral("meta.xml"),
                                                   work + QStringLiteral("meta.xades.xml"),
                                                   QString::fromLatin1(thumb)),
              VANTEL_SIGN_OK);
    const QByteArray said = err.text();
    // What signing writes to standard error must not contain the PIN.
    EXPECT_FALSE(said.contains(kPin));

    if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty())
        GTEST_SKIP() << "xmlsec1 is not installed";
    testcerts::writePem(work + QStringLiteral("ca.pem"), TTestKeys::get().caCert.get());
    QByteArray out, xerr;
    // Without a DTD xmlsec1 does not know which attributes are IDs. --id-attr names Id on
    // SignedProperties, so that the signature's reference to that element can be resolved. The
    // test CA is given as the trusted root for the signer's certificate.
    EXPECT_EQ(run(QStringLiteral("xmlsec1"),
                  {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                   work + QStringLiteral("ca.pem"), QStringLiteral("--id-attr:Id"),
                   QStringLiteral("SignedProperties"), work + QStringLiteral("meta.xades.xml")},
                  &out, &xerr),
              0)
        << xerr.constData();
}

TEST_F(Pkcs11Test, BatchWorkRefusesAWrongPinATokenWithoutTheKeyAndAMissingTokenClearly) {
    // The text to look for may be just the start of the message, as in the second row, because it
    // is searched for with contains().
    const struct {
        const char *token;
        QByteArray pin;
        const char *said;
    } cases[] = {
        {"Karta Jana", "0000", "Błędny PIN tokenu „Karta Jana”."},
        {"Pusta karta", kPin, "Token „Pusta karta” nie zawiera klucza prywatnego"},
        {"Karta Anny", kPin, "Token „Karta Anny” nie jest podłączony."},
    };
    const QString work = folder(QStringLiteral("Odmowy"));
    writeFile(work + QStringLiteral("meta.xml"), smallJpk());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        useToken(QString::fromUtf8(c.token), c.pin);
        StderrCapture err;
        EXPECT_TRUE(TSignerLib::SelectX509Certificate().isEmpty());
        // Signing is tried with a valid thumbprint although the selection gave nothing, so the
        // token has to be refused here as well and not only when choosing. The capture covers both
        // calls.
        EXPECT_EQ(TSignerLib::DoSignXMLFile_WithSerial(work + QStringLiteral("meta.xml"),
                                                       work + QStringLiteral("out.xml"),
                                                       QString::fromLatin1(thumb)),
                  VANTEL_SIGN_E_CERTIFICATE);
        const QString said = QString::fromUtf8(err.text());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        // Holds for the wrong PIN too: neither the rejected nor the correct one may be repeated in
        // a message.
        EXPECT_FALSE(said.contains(QString::fromLatin1(c.pin)));
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("out.xml")));
    }
}

TEST_F(Pkcs11Test, TheChooserListsTokensBesideFilesAndAsksForThePin) {
    const auto &k = TTestKeys::get();
    const QString store = folder(QStringLiteral("Magazyn"));
    // The file holds the same certificate as both tokens but has a password of its own. The three
    // rows below show that equal certificates from different sources are not merged.
    p12(store, QStringLiteral("anna.p12"), k.signerKey.get(), k.signerCert.get(), "hasło Anny");
    const TCertSources sources(TPkcs12Source::folder(store), TSoftToken::modulePath());
    TCertChooser dlg(sources, store);
    dlg.show();
    auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("certyfikaty"));
    ASSERT_EQ(list->topLevelItemCount(), 3); // the file, then the two tokens once each
    int row = -1;
    // Found by the source text in column 5, so the test does not depend on which token is listed
    // first.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(5) == QStringLiteral("token „Karta Jana”"))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->topLevelItem(row)->text(0), QStringLiteral("Jan Kowalski-Żółć"));
    // Choosing a token's row changes the label of the input field to ask for that token's PIN.
    list->setCurrentItem(list->topLevelItem(row));
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("etykietaHasla"))->text(),
              QStringLiteral("PIN tokenu „Karta Jana”:"));

    auto *pin = dlg.findChild<QLineEdit *>(QStringLiteral("haslo"));
    auto *choose = dlg.findChild<QPushButton *>(QStringLiteral("wybierz"));
    // A wrong PIN must leave the dialog open with the reason shown, so that the user can try again
    // in the same window, as the second click does.
    pin->setText(QStringLiteral("9999"));
    choose->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(
        dlg.findChild<QLabel *>(QStringLiteral("blad"))->text().contains(QStringLiteral("Błędny PIN")));
    pin->setText(QString::fromLatin1(kPin));
    choose->click();
    // click() runs the connected slots before it returns, so the result can be read at once
    // without an event loop.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.chosen());
    // The chooser hands back the opened token key, and password() holds the PIN that worked, not
    // the first one typed.
    EXPECT_TRUE(dlg.chosen()->token);
    EXPECT_EQ(dlg.password(), kPin);
}
