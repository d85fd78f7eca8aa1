// Encryption and the InitUpload document, through the export, checked with
// the openssl command line and the Ministry's schema and example.
#include "SignerTestSupport.h"

#include "common/TestHome.h"
#include "signer/VantelSignXML.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <functional>

// C linkage keeps the name unmangled, so that a C source can define it. The first test requires a
// result other than zero.
extern "C" int signerHeaderFromC(void);

namespace {

// What the InitUpload document says, by element path.
struct Metadata {
    // Paths leave out the root element. Text from repeated elements with the same path is joined
    // into one value.
    QMap<QString, QString> text;                 // "Document/HashValue" -> text
    // Keyed by local attribute names, without prefixes. Where a path repeats, a later element's
    // value replaces an earlier one of the same name.
    QMap<QString, QMap<QString, QString>> attrs; // path -> attributes
    QStringList shape;                           // every element path with its attribute names, in order
};

// Walks the document once with a stack of open element names. With Root, DocumentList, Document
// and FileName open, the key is "DocumentList/Document/FileName", so two documents can be compared
// path by path.
Metadata readMetadata(const QByteArray &xml) {
    Metadata m;
    QXmlStreamReader r(xml);
    QStringList path;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            // mid(1) drops the root, whose own path is therefore the empty string.
            const QString p = path.mid(1).join(QLatin1Char('/'));
            QStringList names;
            for (const QXmlStreamAttribute &a : r.attributes()) {
                m.attrs[p][a.name().toString()] = a.value().toString();
                names << a.name().toString();
            }
            // Attribute order has no meaning in XML, so the names are sorted before they go into
            // shape. FormCode gives "DocumentList/Document/FormCode[schemaVersion,systemCode]"
            // whichever attribute was written first.
            names.sort();
            m.shape << p + QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
            // An element outside the expected namespace adds an extra entry, so that a wrong
            // namespace shows as a difference in shape even where the local names agree.
            if (r.namespaceUri() != QLatin1String("http://e-dokumenty.mf.gov.pl"))
                m.shape << QStringLiteral("foreign namespace: ") + r.namespaceUri().toString();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            // Appended and not assigned, because the reader may deliver the text of one element in
            // several pieces.
            m.text[path.mid(1).join(QLatin1Char('/'))] += r.text().toString();
        } else if (r.isEndElement()) {
            path.removeLast();
        }
    }
    // atEnd() also turns true after a parse error, so malformed XML ends the loop quietly and has
    // to be caught here. What was read up to the error is still returned.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return m;
}

// Both prefixes end in a slash, so an element name can be added directly.
const QString kDoc = QStringLiteral("DocumentList/Document/");
const QString kPart = QStringLiteral("DocumentList/Document/FileSignatureList/FileSignature/");

// Base64 of the 16 raw digest bytes, not of their hex form, which makes 24 characters. The
// metadata describes the encrypted part with this hash and the JPK document with the SHA-256
// below.
QByteArray md5Base64(const QByteArray &b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Md5).toBase64();
}
QByteArray sha256Base64(const QByteArray &b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toBase64();
}

// prepare() sets work, jpkName and base, and the other helpers build their paths from these, so it
// has to run before them. encrypt() then writes meta() and aes(), which decryptWithOpenssl() reads
// back.
class InitUploadTest : public SignerTest {
protected:
    // A JPK file and its zip in a folder of their own.
    void prepare(const QByteArray &jpk, const QString &name = QStringLiteral("JPK_VAT_2018-01.xml")) {
        work = folder(QStringLiteral("Wysyłka źródłowa"));
        jpkName = name;
        // completeBaseName() cuts off the last suffix only, so "JPK_VAT_2018-01.xml" gives
        // "JPK_VAT_2018-01", from which the zip, metadata and encrypted names are built.
        base = QFileInfo(name).completeBaseName();
        writeFile(work + jpkName, jpk);
        makeZip(work + base + QStringLiteral(".zip"), jpkName, jpk);
    }
    // Returns the export's own code and checks nothing, so that the same helper serves the tests
    // that expect a refusal.
    int encrypt(const QString &keyFile) {
        return TSignerLib::DoJpkInitUploadFile(work, jpkName, base + QStringLiteral(".upload.xml"),
                                               base + QStringLiteral(".zip"),
                                               base + QStringLiteral(".zip.aes"), keyFile);
    }
    QString meta() const { return work + base + QStringLiteral(".upload.xml"); }
    QString aes() const { return work + base + QStringLiteral(".zip.aes"); }

    // The zip back from the encrypted file: the key through the gateway's
    // private key, then AES, both with the openssl command line.
    QByteArray decryptWithOpenssl(const Metadata &m) {
        // The private key goes into a folder of its own and not among the upload's files in work.
        const QString keyPem = folder(QStringLiteral("klucz")) + QStringLiteral("gateway-key.pem");
        testcerts::writePrivateKeyPem(keyPem, TTestKeys::get().gatewayKey.get());
        QByteArray aesKey;
        // The encrypted key goes in through standard input as raw bytes, so it is decoded from
        // Base64 first. The padding named here has to match the one used for encryption, PKCS#1
        // v1.5.
        EXPECT_EQ(run(QStringLiteral("openssl"),
                      {QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"),
                       keyPem, QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pkcs1")},
                      &aesKey, nullptr,
                      QByteArray::fromBase64(m.text.value(QStringLiteral("EncryptionKey")).toLatin1())),
                  0);
        // 32 bytes are the 256 bits that aes-256-cbc needs.
        EXPECT_EQ(aesKey.size(), 32);
        const QByteArray iv = QByteArray::fromBase64(
            m.text.value(kDoc + QStringLiteral("FileSignatureList/Encryption/AES/IV")).toLatin1());
        const QString out = work + QStringLiteral("odszyfrowany.zip");
        // openssl takes -K and -iv as hex digits. It strips the block padding by default, so the
        // output can be compared with the zip byte for byte.
        EXPECT_EQ(
            run(QStringLiteral("openssl"),
                {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
                 QStringLiteral("-K"), QString::fromLatin1(aesKey.toHex()), QStringLiteral("-iv"),
                 QString::fromLatin1(iv.toHex()), QStringLiteral("-in"), aes(), QStringLiteral("-out"), out}),
            0);
        return readFile(out);
    }

    QString work, jpkName, base;
};

} // namespace

TEST_F(InitUploadTest, EncryptsForEveryKeyFileFormAndDescribesTheUpload) {
    ASSERT_TRUE(signerHeaderFromC());
    const QByteArray jpk = smallJpk();
    prepare(jpk);
    const QString keys = folder(QStringLiteral("Klucze ministerstwa"));
    const auto &k = TTestKeys::get();
    testcerts::writeDer(keys + QStringLiteral("rsa.der"), k.gatewayCert.get());
    testcerts::writePublicKeyPem(keys + QStringLiteral("klucz.pem"), k.gatewayKey.get());

    // A PEM certificate, a DER certificate and a bare public key. decryptWithOpenssl() uses the
    // one gateway private key for all three, so a success shows that the right public key was
    // taken from each form.
    for (const QString &keyFile : QStringList{gatewayCertFile(), keys + QStringLiteral("rsa.der"),
                                              keys + QStringLiteral("klucz.pem")}) {
        SCOPED_TRACE(keyFile.toStdString());
        // Without this, files left from the round before could satisfy the checks of a round that
        // wrote nothing.
        QFile::remove(meta());
        QFile::remove(aes());
        ASSERT_EQ(encrypt(keyFile), VANTEL_INIT_OK);
        EXPECT_TRUE(TSignerLib::isUnloaded());

        const QByteArray xml = readFile(meta());
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << xml.left(60).constData();
        const Metadata m = readMetadata(xml);
        EXPECT_EQ(m.text.value(kDoc + QStringLiteral("FormCode")), QStringLiteral("JPK_VAT"));
        EXPECT_EQ(m.attrs.value(kDoc + QStringLiteral("FormCode")).value(QStringLiteral("systemCode")),
                  QStringLiteral("JPK_VAT (3)"));
        EXPECT_EQ(m.attrs.value(kDoc + QStringLiteral("FormCode")).value(QStringLiteral("schemaVersion")),
                  QStringLiteral("1-1"));
        EXPECT_EQ(m.text.value(kDoc + QStringLiteral("FileName")), jpkName);
        // Length and SHA-256 belong to the JPK document itself, before it was zipped, while the
        // part's entries below belong to the encrypted file.
        EXPECT_EQ(m.text.value(kDoc + QStringLiteral("ContentLength")).toLongLong(), jpk.size());
        EXPECT_EQ(m.text.value(kDoc + QStringLiteral("HashValue")).toLatin1(), sha256Base64(jpk));

        const QByteArray encrypted = readFile(aes());
        // CBC with padding gives whole blocks of 16 bytes: a zip of 100 bytes becomes 112, and one
        // of 96 also becomes 112, because a full block is added when the length already fits.
        EXPECT_EQ(encrypted.size() % 16, 0);
        EXPECT_EQ(m.text.value(kPart + QStringLiteral("FileName")), base + QStringLiteral(".zip.aes"));
        EXPECT_EQ(m.text.value(kPart + QStringLiteral("ContentLength")).toLongLong(), encrypted.size());
        EXPECT_EQ(m.text.value(kPart + QStringLiteral("HashValue")).toLatin1(), md5Base64(encrypted));
        // An RSA key of 2048 bits gives a block of 256 bytes. Base64 turns each started group of 3
        // bytes into 4 characters: 256 / 3 rounds up to 86, and 86 * 4 = 344.
        EXPECT_EQ(m.text.value(QStringLiteral("EncryptionKey")).size(), 344);

        const QByteArray zip = decryptWithOpenssl(m);
        // Equal bytes show that key, IV and ciphertext belong together. The unzip below then shows
        // that the chain leads back to the document and its file name.
        EXPECT_EQ(zip, readFile(work + base + QStringLiteral(".zip")));
        QString entry;
        EXPECT_EQ(unzipOne(work + QStringLiteral("odszyfrowany.zip"), &entry), jpk);
        EXPECT_EQ(entry, jpkName);
    }
    // Each call draws a fresh key and IV.
    const QByteArray first = readFile(aes());
    ASSERT_EQ(encrypt(gatewayCertFile()), VANTEL_INIT_OK);
    // The document, zip and key file are the same as in the last round of the loop, so only a new
    // key or IV can make the ciphertext differ.
    EXPECT_NE(readFile(aes()), first);

    const QString ref = TestHome::referenceDir();
    // The skip comes after the checks that need no reference data, so those have run in either
    // case.
    if (ref.isEmpty())
        GTEST_SKIP()
            << "no reference data beside the repository: the Ministry's initupload.xsd is not checked";
    QByteArray err;
    // --nonet keeps xmllint from fetching anything over the network. The exit code is 0 only when
    // the document is valid, and the metadata checked is that of the latest encrypt().
    EXPECT_EQ(run(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                   ref + QStringLiteral("/gateway/initupload.xsd"), meta()},
                  nullptr, &err),
              0)
        << err.constData();
}

TEST_F(InitUploadTest, ReproducesTheMinistrysTestVectorAndTheShapeOfItsExample) {
    const QString ref = TestHome::referenceDir();
    if (ref.isEmpty())
        GTEST_SKIP() << "no reference data beside the repository: the Ministry's test vector is absent";
    QByteArray jpk = readFile(ref + QStringLiteral("/samples/vat1/JPK-VAT-TEST-0000.xml"));
    ASSERT_FALSE(jpk.isEmpty());
    // Brings every line end to CRLF, because the hash and length depend on the exact bytes. Going
    // through LF first keeps existing pairs whole: "a\r\nb\n" becomes "a\nb\n" and then
    // "a\r\nb\r\n", where a single replacement would have left "\r\r\n" after a.
    jpk.replace("\r\n", "\n").replace("\n", "\r\n");
    prepare(jpk, QStringLiteral("JPK-VAT-TEST-0000.xml"));
    ASSERT_EQ(encrypt(gatewayCertFile()), VANTEL_INIT_OK);

    const Metadata ours = readMetadata(readFile(meta()));
    const Metadata ministry =
        readMetadata(readFile(ref + QStringLiteral("/gateway/examples/InitUpload.xml")));
    // The hash is written out here, so this check does not depend on the example file that the
    // next ones read.
    EXPECT_EQ(ours.text.value(kDoc + QStringLiteral("HashValue")),
              QStringLiteral("ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ="));
    // Only values that follow from the document are compared. The key, the IV and the encrypted
    // part's hash differ from call to call, so for the rest the attributes and the shape have to
    // do.
    for (const QString &same :
         QStringList{QStringLiteral("DocumentType"), QStringLiteral("Version"),
                     kDoc + QStringLiteral("FormCode"), kDoc + QStringLiteral("FileName"),
                     kDoc + QStringLiteral("ContentLength"), kDoc + QStringLiteral("HashValue")})
        EXPECT_EQ(ours.text.value(same), ministry.text.value(same)) << same.toStdString();
    EXPECT_EQ(ours.attrs, ministry.attrs);
    EXPECT_EQ(ours.shape, ministry.shape);
}

// Every JPK_V7 form: FormCode from the document's own KodFormularza, the
// metadata valid against the Ministry's InitUpload schema and shaped like
// its V7M(3) example.
TEST_F(InitUploadTest, V7FormsAreDescribedByTheirOwnFormCode) {
    // One row for each form: its folder in the corpus, then the two FormCode attributes expected.
    // The version (1) forms have schemaVersion 1-2E, the others 1-0E.
    const struct {
        const char *corpus, *systemCode, *schemaVersion;
    } rows[] = {
        {"v7m3", "JPK_V7M (3)", "1-0E"}, {"v7k3", "JPK_V7K (3)", "1-0E"}, {"v7m2", "JPK_V7M (2)", "1-0E"},
        {"v7k2", "JPK_V7K (2)", "1-0E"}, {"v7m1", "JPK_V7M (1)", "1-2E"}, {"v7k1", "JPK_V7K (1)", "1-2E"},
    };
    const QString ref = TestHome::referenceDir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.corpus);
        const QByteArray jpk = readFile(TestHome::fixturesDir() + QStringLiteral("schema-corpus/") +
                                        QLatin1String(row.corpus) + QStringLiteral("/good-full.xml"));
        ASSERT_FALSE(jpk.isEmpty());
        prepare(jpk, QStringLiteral("JPK_V7_2026-02.xml"));
        ASSERT_EQ(encrypt(gatewayCertFile()), VANTEL_INIT_OK);
        const Metadata m = readMetadata(readFile(meta()));
        // The element's text stays JPK_VAT for the V7 forms too; only its attributes tell them
        // apart.
        EXPECT_EQ(m.text.value(kDoc + QStringLiteral("FormCode")), QStringLiteral("JPK_VAT"));
        EXPECT_EQ(m.attrs.value(kDoc + QStringLiteral("FormCode")).value(QStringLiteral("systemCode")),
                  QLatin1String(row.systemCode));
        EXPECT_EQ(m.attrs.value(kDoc + QStringLiteral("FormCode")).value(QStringLiteral("schemaVersion")),
                  QLatin1String(row.schemaVersion));
        // Goes on to the next row instead of skipping here, since GTEST_SKIP leaves the whole test
        // and the remaining forms would not be looked at.
        if (ref.isEmpty())
            continue;
        QByteArray err;
        EXPECT_EQ(run(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                       ref + QStringLiteral("/gateway/initupload.xsd"), meta()},
                      nullptr, &err),
                  0)
            << err.constData();
        // The example describes this one form, so only this row is compared with it, and only in
        // FormCode and Version.
        if (QLatin1String(row.corpus) == QLatin1String("v7m3")) {
            const Metadata ministry =
                readMetadata(readFile(ref + QStringLiteral("/gateway/examples/initupload-jpk_v7m-3.xml")));
            EXPECT_EQ(m.attrs.value(kDoc + QStringLiteral("FormCode")),
                      ministry.attrs.value(kDoc + QStringLiteral("FormCode")));
            EXPECT_EQ(m.text.value(kDoc + QStringLiteral("FormCode")),
                      ministry.text.value(kDoc + QStringLiteral("FormCode")));
            EXPECT_EQ(m.text.value(QStringLiteral("Version")),
                      ministry.text.value(QStringLiteral("Version")));
        }
    }
    if (ref.isEmpty())
        GTEST_SKIP()
            << "no reference data beside the repository: the Ministry's initupload.xsd and its V7M(3) "
               "example are not checked";
}

TEST_F(InitUploadTest, RefusesWhatTheGatewayCannotUseAndLeavesNothingBehind) {
    const QString keys = folder(QStringLiteral("Złe klucze"));
    // Writes a certificate for the given key and returns its path, so that the two rows using it
    // differ only in the kind and size of the key.
    auto withKey = [&](testcerts::Key key, const QString &name) {
        testcerts::CertSpec spec;
        spec.commonName = QStringLiteral("jpk");
        const auto cert = testcerts::certificate(key.get(), spec);
        testcerts::writePem(keys + name, cert.get());
        return keys + name;
    };
    const QString shortKey = withKey(testcerts::rsaKey(1024), QStringLiteral("rsa1024.pem"));
    const QString ecKey = withKey(testcerts::ecKey(), QStringLiteral("ec.pem"));
    // The header looks right but the body is no certificate and the END line is absent, so a test
    // for the first line alone would accept it.
    writeFile(keys + QStringLiteral("śmieci.pem"), "-----BEGIN CERTIFICATE-----\nnie certyfikat\n");

    struct Row {
        const char *what;
        // Runs after prepare() because it changes files whose names prepare() sets. The lambdas
        // capture by reference and so see the current work, base and jpkName.
        std::function<void()> spoil; // after prepare()
        // Empty stands for the good gateway certificate, so that in those rows only the spoiled
        // zip can be the reason for the refusal.
        QString key;
        int expected;
    };
    // The rows change one thing at a time. Where the document is bad, only the zip's entry is
    // replaced and the .xml beside it stays good, so the refusal has to come from what is inside
    // the zip.
    const QList<Row> rows{
        {"a 1024-bit RSA key", [] {}, shortKey, VANTEL_INIT_E_KEY},
        {"an EC key", [] {}, ecKey, VANTEL_INIT_E_KEY},
        {"a key file that is no key", [] {}, keys + QStringLiteral("śmieci.pem"), VANTEL_INIT_E_KEY},
        {"a missing key file", [] {}, keys + QStringLiteral("brak.pem"), VANTEL_INIT_E_KEY},
        {"a missing zip", [&] { QFile::remove(work + base + QStringLiteral(".zip")); }, QString(),
         VANTEL_INIT_E_ZIP},
        {"a zip without the JPK file",
         [&] { makeZip(work + base + QStringLiteral(".zip"), QStringLiteral("inny.xml"), smallJpk()); },
         QString(), VANTEL_INIT_E_ZIP},
        {"a zip that is no zip", [&] { writeFile(work + base + QStringLiteral(".zip"), "PK nie zip"); },
         QString(), VANTEL_INIT_E_ZIP},
        {"a document without KodFormularza",
         [&] { makeZip(work + base + QStringLiteral(".zip"), jpkName, "<JPK><Naglowek/></JPK>"); }, QString(),
         VANTEL_INIT_E_DOCUMENT},
        {"a document with a DTD",
         [&] {
             // Expanding the entity would turn &a; into the form code JPK_VAT. The expected result
             // is a refusal of the document, not a form code obtained that way.
             makeZip(work + base + QStringLiteral(".zip"), jpkName,
                     "<!DOCTYPE JPK [<!ENTITY a \"JPK_VAT\">]><JPK><KodFormularza kodSystemowy=\"x\" "
                     "wersjaSchemy=\"1\">&a;</KodFormularza></JPK>");
         },
         QString(), VANTEL_INIT_E_DOCUMENT},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        prepare(smallJpk());
        row.spoil();
        // Listed after spoil(), which may itself remove a file. entryList() sorts by name, so the
        // two lists can be compared directly, and an output or temporary file left in work would
        // show as an extra name.
        const QStringList before = QDir(work).entryList(QDir::Files);
        EXPECT_EQ(encrypt(row.key.isEmpty() ? gatewayCertFile() : row.key), row.expected);
        EXPECT_EQ(QDir(work).entryList(QDir::Files), before);
        // The next row starts from an empty place, with none of this row's spoiled files.
        QDir(work).removeRecursively();
    }

    // Names the gateway refuses, and names that leave the folder.
    prepare(smallJpk());
    const QStringList before = QDir(work).entryList(QDir::Files);
    const QString zip = base + QStringLiteral(".zip");
    // Three arguments are refused in turn: a JPK name with Polish letters, a metadata name that
    // climbs out of the folder with "../", and an empty folder. The other arguments are usable, so
    // each call has a single reason to fail.
    EXPECT_EQ(TSignerLib::DoJpkInitUploadFile(work, QStringLiteral("faktury_łódź.xml"),
                                              QStringLiteral("a.upload.xml"), zip,
                                              QStringLiteral("a.zip.aes"), gatewayCertFile()),
              VANTEL_INIT_E_ARGUMENT);
    EXPECT_EQ(TSignerLib::DoJpkInitUploadFile(work, jpkName, QStringLiteral("../a.upload.xml"), zip,
                                              QStringLiteral("a.zip.aes"), gatewayCertFile()),
              VANTEL_INIT_E_ARGUMENT);
    EXPECT_EQ(TSignerLib::DoJpkInitUploadFile(QString(), jpkName, QStringLiteral("a.upload.xml"), zip,
                                              QStringLiteral("a.zip.aes"), gatewayCertFile()),
              VANTEL_INIT_E_ARGUMENT);
    EXPECT_EQ(QDir(work).entryList(QDir::Files), before);
    EXPECT_TRUE(TSignerLib::isUnloaded());
}

TEST_F(InitUploadTest, AnExpiredGatewayCertificateWorksAndIsReportedOncePerRun) {
    testcerts::CertSpec spec;
    spec.commonName = QStringLiteral("jpk@mf.gov.pl");
    spec.notBefore = QDateTime(QDate(2022, 7, 20), QTime(0, 0), Qt::UTC);
    spec.notAfter = QDateTime(QDate(2025, 7, 18), QTime(0, 0), Qt::UTC);
    // Made for the same gateway key as the usual certificate, so that decryptWithOpenssl() can
    // still open the result. Only the name and the validity dates are chosen here.
    const auto cert = testcerts::certificate(TTestKeys::get().gatewayKey.get(), spec);
    const QString keyFile = home + QStringLiteral("rsa.pem");
    testcerts::writePem(keyFile, cert.get());
    prepare(smallJpk());

    // The capture has to begin before the first call, because the count below covers what both
    // calls wrote.
    StderrCapture err;
    EXPECT_EQ(encrypt(keyFile), VANTEL_INIT_OK);
    EXPECT_EQ(encrypt(keyFile), VANTEL_INIT_OK);
    const QString said = QString::fromUtf8(err.text());
    // Two encryptions, one warning. The date comes from the certificate's notAfter, set above to
    // 18 July 2025.
    EXPECT_EQ(said.count(QStringLiteral("wygasł 2025-07-18")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("podatki.gov.pl")));
    EXPECT_TRUE(said.contains(keyFile));
    const Metadata m = readMetadata(readFile(meta()));
    // An expired certificate brings a warning but no weaker result: the files of the second call
    // decrypt to the original zip.
    EXPECT_EQ(decryptWithOpenssl(m), readFile(work + base + QStringLiteral(".zip")));
}
