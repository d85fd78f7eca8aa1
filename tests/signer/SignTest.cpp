// The XAdES-BES signature through the exports: the certificate named by
// the settings, xmlsec1 --verify on the result, and the refusals.
#include "SignerTestSupport.h"

#include "signer/VantelSignXML.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>

namespace {

// Paths in this test hold local names without a prefix, so the namespaces are compared separately.
const QString kDs = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kXades = QStringLiteral("http://uri.etsi.org/01903/v1.3.2#");

// One element of the signed document: its path of local names, its
// attributes and its text.
struct Node {
    // Names from the root down joined with "/": a ds:Signature directly under the root reads
    // "InitUpload/Signature".
    QString path;
    QString ns;
    QXmlStreamAttributes attrs;
    QString text;
};

// Walks the XML once and returns its elements in the order of their start tags. path and open grow
// at a start tag and shrink at an end tag, so their last entries describe the innermost open
// element. Malformed input ends the loop and fails the test, and the nodes read up to there are
// still returned.
QList<Node> nodesOf(const QByteArray &xml) {
    QList<Node> nodes;
    QList<int> open;
    QStringList path;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            nodes.append(
                {path.join(QLatin1Char('/')), r.namespaceUri().toString(), r.attributes(), QString()});
            // An index is kept and not a pointer, because a later append may move the nodes in
            // memory.
            open << int(nodes.size() - 1);
        } else if (r.isCharacters() && !open.isEmpty()) {
            nodes[open.last()].text += r.text().toString();
        } else if (r.isEndElement()) {
            path.removeLast();
            open.removeLast();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return nodes;
}

// Plain suffix match on the path, so a caller adds as many parents as it needs to tell elements
// apart: "DigestMethod" gathers those of the references and of the certificate digest, while
// "Cert/CertDigest/DigestValue" leaves out the references. The result keeps document order, on
// which value(0) and refs[1] below depend.
QList<Node> find(const QList<Node> &nodes, const QString &pathEnd) {
    QList<Node> found;
    for (const Node &n : nodes)
        if (n.path.endsWith(pathEnd))
            found << n;
    return found;
}

// For elements that must occur exactly once. EXPECT_EQ records a wrong count without leaving the
// function, so the empty case needs its own answer; with several matches the first one's text is
// returned.
QString one(const QList<Node> &nodes, const QString &pathEnd) {
    const QList<Node> f = find(nodes, pathEnd);
    EXPECT_EQ(f.size(), 1) << pathEnd.toStdString();
    return f.isEmpty() ? QString() : f.first().text.trimmed();
}

QByteArray derOf(X509 *cert) {
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return der;
}

class SignTest : public SignerTest {
protected:
    void SetUp() override {
        // The base fixture comes first: it makes home, where gatewayCertFile() writes its file,
        // and clears the certificate variables.
        SignerTest::SetUp();
        work = folder(QStringLiteral("Podpis źródło"));
        certs = folder(QStringLiteral("Certyfikaty żółte"));
        // Metadata as the first stage makes it.
        const QString name = QStringLiteral("JPK_VAT_2018-01.xml");
        writeFile(work + name, smallJpk());
        makeZip(work + QStringLiteral("JPK_VAT_2018-01.zip"), name, smallJpk());
        // Signing gets real upload metadata as its input, made by the library's own first stage. A
        // failure here stops the test before it can be mistaken for a signing failure.
        ASSERT_EQ(TSignerLib::DoJpkInitUploadFile(work, name, QStringLiteral("JPK_VAT_2018-01.upload.xml"),
                                                  QStringLiteral("JPK_VAT_2018-01.zip"),
                                                  QStringLiteral("JPK_VAT_2018-01.zip.aes"),
                                                  gatewayCertFile()),
                  VANTEL_INIT_OK);
        in = work + QStringLiteral("JPK_VAT_2018-01.upload.xml");
        out = work + QStringLiteral("JPK_VAT_2018-01.upload.xades.xml");
        caPem = certs + QStringLiteral("ca.pem");
        testcerts::writePem(caPem, TTestKeys::get().caCert.get());
    }

    // xmlsec1's verdict on a signed file, trusting the test CA.
    int xmlsecVerify(const QString &file, QByteArray *err = nullptr) {
        // Hands on run()'s result: xmlsec1's exit code, where 0 means verified, or -1 when the
        // program could not be started or did not finish, so a missing xmlsec1 fails the checks
        // that expect 0.
        return run(QStringLiteral("xmlsec1"),
                   {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), caPem, file}, nullptr, err);
    }

    QString work, certs, in, out, caPem;
};

} // namespace

// The steps build on one another: the settings name a PKCS#12 file, Select answers with its
// identifier, and signing takes that identifier. The signed file is then checked by xmlsec1,
// element by element, and as altered copies.
TEST_F(SignTest, SignsWithTheCertificateOfTheSettingsAndXmlsecVerifiesIt) {
    const auto &k = TTestKeys::get();
    const QByteArray password = "hasło ąę 1";
    useCertificate(p12(certs, QStringLiteral("podpis.p12"), k.signerKey.get(), k.signerCert.get(), password),
                   password);
    StderrCapture err;

    const QString answer = TSignerLib::SelectX509Certificate();
    // The answer has three parts split by "#": the certificate's SHA-1 thumbprint, the subject's
    // common name, and the issuer with the expiry date.
    const QStringList fields = answer.split(QLatin1Char('#'));
    ASSERT_EQ(fields.size(), 3) << answer.toStdString();
    const QByteArray thumb = testcerts::sha1Thumbprint(k.signerCert.get());
    EXPECT_EQ(fields[0].toLatin1(), thumb);
    EXPECT_EQ(fields[1], QStringLiteral("Jan Kowalski-Żółć"));
    EXPECT_TRUE(fields[2].startsWith(QStringLiteral("Taliron Test CA, ważny do ")))
        << fields[2].toStdString();

    // Two seconds of slack: a signing time written in whole seconds can lie before a clock reading
    // that has milliseconds, as 10:00:05 lies before 10:00:05.700.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    ASSERT_EQ(TSignerLib::DoSignXMLFile_WithSerial(in, out, fields[0]), VANTEL_SIGN_OK);
    EXPECT_TRUE(TSignerLib::isUnloaded());
    QByteArray xmlsecErr;
    EXPECT_EQ(xmlsecVerify(out, &xmlsecErr), 0) << xmlsecErr.constData();

    // The document itself is kept byte for byte; the signature is the last
    // child of its root.
    const QByteArray input = readFile(in), signedXml = readFile(out);
    EXPECT_TRUE(signedXml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    // body and end bound the input from its root tag up to, but without, the closing tag. The
    // signed file must hold the same bytes between its root tag and "<ds:Signature": from
    // "<InitUpload>x</InitUpload>" both sides give "<InitUpload>x".
    const qsizetype body = input.indexOf("<InitUpload"), end = input.lastIndexOf("</InitUpload>");
    const qsizetype sig = signedXml.indexOf("<ds:Signature");
    ASSERT_GT(sig, 0);
    EXPECT_EQ(signedXml.mid(signedXml.indexOf("<InitUpload"), sig - signedXml.indexOf("<InitUpload")),
              input.mid(body, end - body));
    EXPECT_TRUE(signedXml.mid(sig).trimmed().endsWith("</ds:Signature></InitUpload>"));

    // The shape of the Ministry's signed example.
    const QList<Node> n = nodesOf(signedXml);
    const QList<Node> sigNode = find(n, QStringLiteral("InitUpload/Signature"));
    ASSERT_EQ(sigNode.size(), 1);
    EXPECT_EQ(sigNode[0].ns, kDs);
    const QString sigId = sigNode[0].attrs.value(QStringLiteral("Id")).toString();
    EXPECT_FALSE(sigId.isEmpty());
    // value(0) gives an empty Node when nothing was found, so a missing element shows up as a
    // failed comparison and not as a read past the list's end.
    EXPECT_EQ(find(n, QStringLiteral("SignedInfo/CanonicalizationMethod"))
                  .value(0)
                  .attrs.value(QStringLiteral("Algorithm"))
                  .toString(),
              QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    EXPECT_EQ(find(n, QStringLiteral("SignedInfo/SignatureMethod"))
                  .value(0)
                  .attrs.value(QStringLiteral("Algorithm"))
                  .toString(),
              QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"));
    const QList<Node> refs = find(n, QStringLiteral("SignedInfo/Reference"));
    ASSERT_EQ(refs.size(), 2);
    // An empty URI refers to the whole document that holds the signature. The enveloped-signature
    // transform checked next takes the signature itself out of that digest, which could otherwise
    // never match.
    EXPECT_EQ(refs[0].attrs.value(QStringLiteral("URI")).toString(), QString());
    EXPECT_EQ(find(n, QStringLiteral("Reference/Transforms/Transform"))
                  .value(0)
                  .attrs.value(QStringLiteral("Algorithm"))
                  .toString(),
              QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    // The second reference covers the signed properties, which puts the signing time and the
    // certificate digest under the signature as well.
    EXPECT_EQ(refs[1].attrs.value(QStringLiteral("Type")).toString(),
              QStringLiteral("http://uri.etsi.org/01903#SignedProperties"));
    for (const Node &m : find(n, QStringLiteral("DigestMethod")))
        EXPECT_EQ(m.attrs.value(QStringLiteral("Algorithm")).toString(),
                  QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256"));
    EXPECT_EQ(QByteArray::fromBase64(one(n, QStringLiteral("KeyInfo/X509Data/X509Certificate")).toLatin1()),
              derOf(k.signerCert.get()));

    const QList<Node> qp = find(n, QStringLiteral("Object/QualifyingProperties"));
    ASSERT_EQ(qp.size(), 1);
    EXPECT_EQ(qp[0].ns, kXades);
    EXPECT_EQ(qp[0].attrs.value(QStringLiteral("Target")).toString(), QString(QStringLiteral("#") + sigId));
    const Node props = find(n, QStringLiteral("QualifyingProperties/SignedProperties")).value(0);
    EXPECT_EQ(refs[1].attrs.value(QStringLiteral("URI")).toString(),
              QString(QStringLiteral("#") + props.attrs.value(QStringLiteral("Id")).toString()));
    const QDateTime signingTime =
        QDateTime::fromString(one(n, QStringLiteral("SignedSignatureProperties/SigningTime")), Qt::ISODate);
    EXPECT_TRUE(signingTime >= before && signingTime <= QDateTime::currentDateTimeUtc())
        << signingTime.toString().toStdString();
    EXPECT_EQ(one(n, QStringLiteral("Cert/CertDigest/DigestValue")).toLatin1(),
              QCryptographicHash::hash(derOf(k.signerCert.get()), QCryptographicHash::Sha256).toBase64());
    // certificate() adds C, O and CN in that order, and the string form lists them from the last
    // to the first.
    EXPECT_EQ(one(n, QStringLiteral("IssuerSerial/X509IssuerName")),
              QStringLiteral("CN=Taliron Test CA,O=Taliron,C=PL"));
    EXPECT_EQ(one(n, QStringLiteral("IssuerSerial/X509SerialNumber")), QStringLiteral("7001"));
    EXPECT_EQ(find(n, QStringLiteral("DataObjectFormat"))
                  .value(0)
                  .attrs.value(QStringLiteral("ObjectReference"))
                  .toString(),
              QString(QStringLiteral("#") + refs[0].attrs.value(QStringLiteral("Id")).toString()));

    // A changed byte, in the document or in the signed properties, breaks it.
    for (const auto &[from, to] :
         {std::pair{QByteArray("<DocumentType>JPK<"), QByteArray("<DocumentType>JPKAH<")},
          std::pair{QByteArray("<xades:SigningTime>2"), QByteArray("<xades:SigningTime>1")}}) {
        // A fresh copy per round, so one change alone has to break the signature. Both changes
        // leave the XML well formed: the first hits the reference to the document, the second
        // turns a year such as 2025 into 1025 and hits the reference to the signed properties.
        QByteArray tampered = signedXml;
        ASSERT_TRUE(tampered.contains(from));
        tampered.replace(from, to);
        const QString bad = work + QStringLiteral("zmieniony.xml");
        writeFile(bad, tampered);
        EXPECT_NE(xmlsecVerify(bad), 0) << from.constData();
    }

    // Signing again with the certificate chosen last.
    QFile::remove(out);
    // No identifier is passed, and the library was unloaded after the first signing, so the choice
    // cannot come from its static data.
    EXPECT_EQ(TSignerLib::DoSignXMLFile(in, out), VANTEL_SIGN_OK);
    EXPECT_EQ(xmlsecVerify(out), 0);
    EXPECT_FALSE(err.text().contains(password));
}

// Table of cases run through Select and then through signing. The lambdas capture the certificates
// and the password by reference, so the loop has to stay within this function.
TEST_F(SignTest, RefusesClearlyAndWritesNothing) {
    const auto &k = TTestKeys::get();
    // Same key and CA as the good certificate, with a different key usage, which is what these
    // rows test. An empty string leaves the extension out.
    auto signerWith = [&](const QString &usage) {
        testcerts::CertSpec spec;
        spec.commonName = QStringLiteral("Anna Nowak");
        spec.keyUsage = usage;
        return testcerts::certificate(k.signerKey.get(), spec, k.caCert.get(), k.caKey.get());
    };
    const auto encipherOnly = signerWith(QStringLiteral("keyEncipherment"));
    const auto nonRepudiation = signerWith(QStringLiteral("nonRepudiation"));
    const auto noUsage = signerWith(QString());
    const auto ecKey = testcerts::ecKey();
    testcerts::CertSpec ecSpec;
    ecSpec.commonName = QStringLiteral("EC");
    ecSpec.keyUsage = QStringLiteral("digitalSignature");
    const auto ecCert = testcerts::certificate(ecKey.get(), ecSpec);
    // Select answers nothing for a refused certificate, so those rows pass a thumbprint
    // themselves; an empty identifier would give VANTEL_SIGN_NO_CERTIFICATE and hide the refusal
    // under test.
    const QByteArray thumb = testcerts::sha1Thumbprint(k.signerCert.get());
    const QByteArray password = "tajne-ąę";

    struct Row {
        const char *what;
        std::function<void()> setUp;
        std::function<QString()> id; // the identifier passed; default: what Select answered
        QString input;               // default: the metadata
        int expected;
    };
    const QList<Row> rows{
        {"the right password",
         [&] {
             useCertificate(
                 p12(certs, QStringLiteral("a.p12"), k.signerKey.get(), k.signerCert.get(), password),
                 password);
         },
         nullptr, QString(), VANTEL_SIGN_OK},
        {"non-repudiation only (a qualified certificate)",
         [&] {
             useCertificate(
                 p12(certs, QStringLiteral("b.p12"), k.signerKey.get(), nonRepudiation.get(), password),
                 password);
         },
         nullptr, QString(), VANTEL_SIGN_OK},
        {"no key usage extension",
         [&] {
             useCertificate(p12(certs, QStringLiteral("c.p12"), k.signerKey.get(), noUsage.get(), password),
                            password);
         },
         nullptr, QString(), VANTEL_SIGN_OK},
        {"a wrong password",
         [&] {
             const QString f =
                 p12(certs, QStringLiteral("d.p12"), k.signerKey.get(), k.signerCert.get(), password);
             // The file was encrypted with password, and the password file gets another text.
             useCertificate(f, "inne hasło");
         },
         [&] { return QString::fromLatin1(thumb); }, QString(), VANTEL_SIGN_E_CERTIFICATE},
        {"a missing certificate file", [&] { useCertificate(certs + QStringLiteral("brak.p12"), password); },
         [&] { return QString::fromLatin1(thumb); }, QString(), VANTEL_SIGN_E_CERTIFICATE},
        {"a certificate without its key",
         [&] {
             // A null key gives a PKCS#12 file that holds the certificate alone.
             useCertificate(p12(certs, QStringLiteral("e.p12"), nullptr, k.signerCert.get(), password),
                            password);
         },
         [&] { return QString::fromLatin1(thumb); }, QString(), VANTEL_SIGN_E_CERTIFICATE},
        {"key encipherment only",
         [&] {
             useCertificate(
                 p12(certs, QStringLiteral("f.p12"), k.signerKey.get(), encipherOnly.get(), password),
                 password);
         },
         [&] { return QString::fromLatin1(testcerts::sha1Thumbprint(encipherOnly.get())); }, QString(),
         VANTEL_SIGN_E_CERTIFICATE},
        {"an EC key",
         [&] {
             useCertificate(p12(certs, QStringLiteral("g.p12"), ecKey.get(), ecCert.get(), password),
                            password);
         },
         [&] { return QString::fromLatin1(testcerts::sha1Thumbprint(ecCert.get())); }, QString(),
         VANTEL_SIGN_E_CERTIFICATE},
        {"no certificate named and no dialog", [] {}, nullptr, QString(), VANTEL_SIGN_NO_CERTIFICATE},
        {"an identifier no certificate has",
         [&] {
             // Select succeeds here; the identifier passed to signing is what fails.
             useCertificate(
                 p12(certs, QStringLiteral("h.p12"), k.signerKey.get(), k.signerCert.get(), password),
                 password);
         },
         [] { return QStringLiteral("00112233445566778899AABBCCDDEEFF00112233"); }, QString(),
         VANTEL_SIGN_NO_CERTIFICATE},
        {"a missing file to sign",
         [&] {
             useCertificate(
                 p12(certs, QStringLiteral("i.p12"), k.signerKey.get(), k.signerCert.get(), password),
                 password);
         },
         nullptr, QStringLiteral("brak.upload.xml"), VANTEL_SIGN_E_INPUT},
        {"a file to sign that is not XML",
         [&] {
             useCertificate(
                 p12(certs, QStringLiteral("j.p12"), k.signerKey.get(), k.signerCert.get(), password),
                 password);
             writeFile(work + QStringLiteral("zły.upload.xml"), "to nie jest <XML");
         },
         nullptr, QStringLiteral("zły.upload.xml"), VANTEL_SIGN_E_INPUT},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // useCertificate() leaves its variables set, so without clearing them the row with no
        // certificate would inherit the one before it.
        qunsetenv("TALIRON_CERT_FILE");
        qunsetenv("TALIRON_CERT_PASSWORD_FILE");
        // A result left by an earlier row would make a refusal look as if it had written a file.
        QFile::remove(out);
        row.setUp();
        StderrCapture err;
        const QString answer = TSignerLib::SelectX509Certificate();
        // Select refuses exactly the certificates signing refuses.
        EXPECT_EQ(answer.isEmpty(), row.expected == VANTEL_SIGN_E_CERTIFICATE ||
                                        !qEnvironmentVariableIsSet("TALIRON_CERT_FILE"))
            << answer.toStdString();
        // An answer "AB12#Name#Issuer" gives "AB12"; an empty answer gives an empty identifier.
        const QString id = row.id ? row.id() : answer.section(QLatin1Char('#'), 0, 0);
        const QString file = row.input.isEmpty() ? in : work + row.input;
        EXPECT_EQ(TSignerLib::DoSignXMLFile_WithSerial(file, out, id), row.expected);
        EXPECT_EQ(QFile::exists(out), row.expected == VANTEL_SIGN_OK);
        const QByteArray said = err.text();
        EXPECT_FALSE(said.contains(password)) << said.constData();
        if (row.expected == VANTEL_SIGN_E_CERTIFICATE) {
            EXPECT_FALSE(said.isEmpty()) << "a refusal says why";
        }
    }
    // The last row's settings still name a usable certificate, so this shows that an empty
    // identifier is refused by itself.
    EXPECT_EQ(TSignerLib::DoSignXMLFile_WithSerial(in, out, QString()), VANTEL_SIGN_NO_CERTIFICATE);
}
