// Whole sessions, as a client that follows the Ministry's description runs
// them, and the receipt they end with.

#include "GatewaySim.h"

#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <openssl/pem.h>

#include <gtest/gtest.h>

using namespace gwsim;

namespace {
// The member names of a JSON object in the order they stand in the text.
QStringList memberOrder(const QByteArray &json, const QStringList &names) {
    // Each name is searched for as the quoted key with its colon directly behind, so a string
    // value that happens to equal a name is not taken for a member. The first match in the text
    // counts, at whatever depth it stands.
    QList<std::pair<qsizetype, QString>> at;
    for (const QString &n : names)
        at.append({json.indexOf(QByteArray('"' + n.toUtf8() + "\":")), n});
    // Pairs compare by position first, which puts the names in text order. An absent name has
    // position -1, sorts to the front and is dropped below: Upo at 40, Code at 1 and Details at -1
    // give Code, Upo.
    std::sort(at.begin(), at.end());
    QStringList out;
    for (const auto &[pos, n] : at)
        if (pos >= 0)
            out.append(n);
    // A missing member shortens the list, so comparing it with the full list of names checks
    // presence as well as order. Members outside the given names go unnoticed.
    return out;
}

// Re-encodes a PEM certificate as DER, the form in which it can be compared byte for byte with the
// signer's certificate read from a receipt.
QByteArray pemToDer(const QString &pemFile) {
    const QByteArray pem = readFile(pemFile);
    // The BIO reads straight from the bytes of pem without copying them, so pem has to stay alive
    // and unchanged until the certificate is parsed.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // With a null buf, i2d_X509 allocates the output itself and returns its length. The memory
    // then belongs to this function and has to go back through OPENSSL_free, after the QByteArray
    // has taken its copy.
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    X509_free(cert);
    return der;
}
} // namespace

// Both cases run on one simulator and follow the same path: pack, sign the metadata, send, then
// compare the answers, the receipt and the stored files with what was sent. The expected hashes
// are computed here from the sent bytes, not taken from the gateway.
TEST(GatewaySimSession, WholeSessionsEndWithASignedUpoAndTheFiledDocument) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());

    struct Case {
        const char *name;
        QByteArray document;
        QString systemCode, schemaVersion;
        bool enveloping;
        // 512 splits the first document into several parts, while 60 << 20 is 62,914,560 bytes and
        // leaves the second one whole.
        qsizetype partSize;
        // An empty kodUrzedu means that the receipt must not contain the element at all.
        QString nip, kodUrzedu;
    };
    const QList<Case> cases{{"JPK_VAT(3), enveloped, three parts", uniqueDocument(),
                             QStringLiteral("JPK_VAT (3)"), QStringLiteral("1-1"), false, 512,
                             QStringLiteral("5261040828"), QString()},
                            {"JPK_VAT(1), enveloping, one part",
                             readFile(TestHome::fixturesDir() + QStringLiteral("documents/v1-a.xml")),
                             QStringLiteral("JPK_VAT (1)"), QStringLiteral("1-0"), true, 60 << 20,
                             QStringLiteral("1132853869"), QStringLiteral("1435")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Package p = pack(c.document, QStringLiteral("JPK_2018-01.xml"), c.partSize);
        // The form code and schema version have to be set before metadata(p) is called, because
        // the metadata is what declares them to the gateway.
        p.systemCode = c.systemCode;
        p.schemaVersion = c.schemaVersion;
        SignOptions so;
        so.enveloping = c.enveloping;
        // The signed bytes are kept because the receipt's hash and the stored metadata.xml are
        // both compared with exactly these bytes.
        const QByteArray meta = sign(metadata(p), so);
        const Session s = sendPackage(sim, p, meta);

        ASSERT_EQ(s.init.status, 200) << s.init.body.constData();
        // The order is checked on the raw body, since a parsed QJsonObject keeps its keys sorted
        // and no longer knows how they stood in the text.
        EXPECT_EQ(memberOrder(s.init.body, {QStringLiteral("ReferenceNumber"), QStringLiteral("TimeoutInSec"),
                                            QStringLiteral("RequestToUploadFileList")}),
                  QStringList({QStringLiteral("ReferenceNumber"), QStringLiteral("TimeoutInSec"),
                               QStringLiteral("RequestToUploadFileList")}));
        const QJsonArray uploads = s.init.json().value(QStringLiteral("RequestToUploadFileList")).toArray();
        // The gateway has to hand out one upload entry for each declared part.
        ASSERT_EQ(uploads.size(), p.parts.size());
        for (const QJsonValue &u : uploads) {
            EXPECT_TRUE(u[QStringLiteral("Url")].toString().startsWith(sim.url() + QLatin1Char('/') + s.ref));
            EXPECT_EQ(u[QStringLiteral("Method")].toString(), QStringLiteral("PUT"));
            EXPECT_EQ(u[QStringLiteral("HeaderList")].toArray().size(), 2);
        }

        const QJsonObject st = s.lastStatus;
        ASSERT_EQ(st.value(QStringLiteral("Code")).toInt(), 200) << QJsonDocument(st).toJson().constData();
        EXPECT_EQ(st.value(QStringLiteral("Description")).toString(),
                  QStringLiteral("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO."));
        // The status is fetched once more for its raw text; lastStatus is already parsed and has
        // lost the member order.
        const QByteArray raw =
            request("GET", sim.url() + QStringLiteral("/api/Storage/Status/") + s.ref).body;
        const QStringList members{QStringLiteral("Code"), QStringLiteral("Description"),
                                  QStringLiteral("Details"), QStringLiteral("Upo"),
                                  QStringLiteral("Timestamp")};
        EXPECT_EQ(memberOrder(raw, members), members);

        // The receipt travels as a JSON string. Turned back into UTF-8 bytes, it serves for
        // reading the fields, for the check of the letters and for the comparison with the stored
        // upo.xml.
        const QByteArray upoText = st.value(QStringLiteral("Upo")).toString().toUtf8();
        const Upo upo = readUpo(upoText);
        EXPECT_TRUE(upo.signatureValid);
        // A valid signature alone would not tell who signed, so the certificate must also be the
        // one in the simulator's key folder.
        EXPECT_EQ(upo.signerCert, pemToDer(keysDir() + QStringLiteral("gateway-cert.pem")));
        QStringList order{QStringLiteral("NazwaPodmiotuPrzyjmujacego"),
                          QStringLiteral("NumerReferencyjny"),
                          QStringLiteral("SkrotDokumentu"),
                          QStringLiteral("SkrotZlozonejStruktury"),
                          QStringLiteral("NazwaStrukturyLogicznej"),
                          QStringLiteral("DataWplyniecia"),
                          QStringLiteral("StempelCzasu"),
                          QStringLiteral("NIP1"),
                          QStringLiteral("KodUrzedu"),
                          QStringLiteral("KodFormularza"),
                          QStringLiteral("Przyjeto")};
        if (c.kodUrzedu.isEmpty())
            order.removeAll(QStringLiteral("KodUrzedu")); // JPK_VAT(3) has no tax office in its header
        EXPECT_EQ(upo.order, order);
        EXPECT_TRUE(upoText.contains("Ministerstwo Finansów")); // real letters, not a character reference
        EXPECT_EQ(upo.fields.value(QStringLiteral("NazwaPodmiotuPrzyjmujacego")),
                  QStringLiteral("Ministerstwo Finansów"));
        EXPECT_EQ(upo.fields.value(QStringLiteral("NumerReferencyjny")), s.ref);
        // The hash covers the document as it was before packing, not the uploaded parts. Base64
        // turns the 32 bytes of SHA-256 into 44 characters.
        EXPECT_EQ(
            upo.fields.value(QStringLiteral("SkrotDokumentu")),
            QString::fromLatin1(QCryptographicHash::hash(c.document, QCryptographicHash::Sha256).toBase64()));
        // This hash covers the metadata with its signature, as posted.
        EXPECT_EQ(upo.fields.value(QStringLiteral("SkrotZlozonejStruktury")),
                  QString::fromLatin1(QCryptographicHash::hash(meta, QCryptographicHash::Sha256).toBase64()));
        EXPECT_TRUE(upo.fields.value(QStringLiteral("NazwaStrukturyLogicznej"))
                        .startsWith(QLatin1String("Schemat_JPK_VAT(")));
        // The stamp is the Base64 of the arrival time's own text, so decoding it must give
        // DataWplyniecia again; the text 2018, for instance, would be encoded as MjAxOA==.
        EXPECT_EQ(QString::fromUtf8(
                      QByteArray::fromBase64(upo.fields.value(QStringLiteral("StempelCzasu")).toLatin1())),
                  upo.fields.value(QStringLiteral("DataWplyniecia")));
        EXPECT_TRUE(
            QDateTime::fromString(upo.fields.value(QStringLiteral("DataWplyniecia")), Qt::ISODateWithMs)
                .isValid());
        EXPECT_EQ(upo.fields.value(QStringLiteral("NIP1")), c.nip);
        // Where the element is absent, value() returns an empty string, which equals the empty
        // kodUrzedu of that case.
        EXPECT_EQ(upo.fields.value(QStringLiteral("KodUrzedu")), c.kodUrzedu);
        EXPECT_EQ(upo.fields.value(QStringLiteral("KodFormularza")), QStringLiteral("JPK_VAT"));
        // The element's text is JPK_VAT in both cases; the kodSystemowy attribute carries the
        // version of the form.
        EXPECT_EQ(upo.formCodeAttrs.value(QStringLiteral("kodSystemowy")), c.systemCode);
        EXPECT_EQ(upo.fields.value(QStringLiteral("Przyjeto")), QStringLiteral("true"));

        // What was "filed" stays in the data folder.
        EXPECT_EQ(readFile(sim.dataDir() + s.ref + QStringLiteral("/document/JPK_2018-01.xml")), c.document);
        // The stored receipt has to match the served one byte for byte, as any change to the text
        // could break its signature.
        EXPECT_EQ(readFile(sim.dataDir() + s.ref + QStringLiteral("/upo.xml")), upoText);
        EXPECT_EQ(readFile(sim.dataDir() + s.ref + QStringLiteral("/metadata.xml")), meta);
    }
}

// Walks one session by hand through codes 100, 101, 120 and 200, then starts a second simulator on
// the same data folder to see that the receipt and the knowledge of the filed document are still
// there.
TEST(GatewaySimSession, StatusFollowsTheSessionAndSurvivesARestart) {
    // Declared before both simulators and so destroyed after them; the folder is deleted when this
    // object goes.
    QTemporaryDir data;
    const QString dataDir = data.path() + QLatin1Char('/');
    const Package p = pack(uniqueDocument(), QStringLiteral("JPK_VAT.xml"), 512);
    // With a single part there would be no state in which one part has arrived and others are
    // still awaited.
    ASSERT_GE(p.parts.size(), 2);
    // The reference and the receipt live outside the block because they are needed after the first
    // simulator is gone.
    QString ref;
    QByteArray upo;
    {
        // The delay keeps code 120 visible long enough to be asked for.
        Simulator sim({QStringLiteral("--test-mode"), QStringLiteral("--delay-status"), QStringLiteral("2")},
                      dataDir);
        ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
        // The lambda captures ref by reference, as it is still empty here and is filled in after
        // the session opens. It uses EXPECT because ASSERT cannot be used in a function that
        // returns a value. The lower-case path also shows that the gateway accepts either
        // spelling.
        auto status = [&] {
            const Answer a = request("GET", sim.url() + QStringLiteral("/api/storage/status/") + ref);
            EXPECT_EQ(a.status, 200);
            return std::make_pair(a.json().value(QStringLiteral("Code")).toInt(),
                                  a.json().value(QStringLiteral("Description")).toString());
        };
        const Answer init =
            request("POST",
                    sim.url() + QStringLiteral(
                                    "/api/storage/inituploadsigned?enableValidateQualifiedSignature=false"),
                    sign(metadata(p)));
        ASSERT_EQ(init.status, 200) << init.body.constData();
        ref = init.json().value(QStringLiteral("ReferenceNumber")).toString();
        EXPECT_EQ(status().first, 100);
        const QJsonArray uploads = init.json().value(QStringLiteral("RequestToUploadFileList")).toArray();
        QStringList names;
        for (int i = 0; i < uploads.size(); ++i) {
            std::multimap<std::string, std::string> h{{"x-ms-blob-type", "BlockBlob"}};
            // Part i belongs to upload entry i, so the two lists have to be walked with the same
            // index.
            ASSERT_EQ(request("PUT", uploads[i][QStringLiteral("Url")].toString(), p.parts[i], h).status,
                      201);
            names.append(uploads[i][QStringLiteral("BlobName")].toString());
            if (i == 0) {
                EXPECT_EQ(
                    status(),
                    std::make_pair(
                        101, QStringLiteral("Odebrano 1 z %1 zadeklarowanych plików.").arg(p.parts.size())));
            }
        }
        // The form body some clients send instead of JSON.
        const Answer finish = request("POST", sim.url() + QStringLiteral("/api/Storage/FinishUpload"),
                                      ("ReferenceNumber=" + ref + QStringLiteral("&AzureBlobNameList=") +
                                       names.join(QStringLiteral("&AzureBlobNameList=")))
                                          .toUtf8(),
                                      {}, "application/x-www-form-urlencoded");
        // The form body repeats its key for each blob: names a and b give
        // AzureBlobNameList=a&AzureBlobNameList=b.
        EXPECT_EQ(finish.status, 200);
        EXPECT_EQ(finish.body, QByteArray("{}"));
        QThread::msleep(300); // processed by now; the delay still holds the answer
        // Asked twice, to show that a query does not itself move the session on.
        EXPECT_EQ(status().first, 120);
        EXPECT_EQ(status().first, 120);
        const QJsonObject done = pollStatus(sim, ref);
        ASSERT_EQ(done.value(QStringLiteral("Code")).toInt(), 200);
        upo = done.value(QStringLiteral("Upo")).toString().toUtf8();
    }
    // The first simulator ended with the block above, so the two never share the folder at the
    // same time. This one runs without the delay.
    Simulator again({QStringLiteral("--test-mode")}, dataDir);
    ASSERT_TRUE(again.started());
    EXPECT_EQ(request("GET", again.url() + QStringLiteral("/api/Storage/Status/") + ref)
                  .json()
                  .value(QStringLiteral("Upo"))
                  .toString()
                  .toUtf8(),
              upo);
    // The same document is packed anew with the default part size, and still it is recognised as
    // filed, even though another process received it.
    const Answer dup = request(
        "POST",
        again.url() + QStringLiteral("/api/Storage/InitUploadSigned?enableValidateQualifiedSignature=false"),
        sign(metadata(pack(p.document, QStringLiteral("JPK_VAT.xml")))));
    EXPECT_EQ(dup.json().value(QStringLiteral("Code")).toInt(), 170);
    // The refusal ends with the reference of the earlier session, which leads the client to the
    // existing receipt.
    EXPECT_TRUE(dup.json().value(QStringLiteral("Message")).toString().endsWith(ref));
}

// Covers the program's start-up choices: plain HTTP, the refusal to overwrite keys and the
// complaint about a missing option.
TEST(GatewaySimSession, CommandLineServesPlainHttpAndKeepsExistingKeys) {
    Simulator plain({QStringLiteral("--plain")});
    ASSERT_TRUE(plain.url().startsWith(QLatin1String("http://127.0.0.1:"))) << qPrintable(plain.firstLine());
    // A reference that was never issued is answered with code 300.
    EXPECT_EQ(request("GET", plain.url() + QStringLiteral("/api/Storage/Status/x"))
                  .json()
                  .value(QStringLiteral("Code"))
                  .toInt(),
              300);

    // Read before the run, so that the comparison afterwards proves the key file was left as it
    // was.
    const QByteArray keyBefore = readFile(keysDir() + QStringLiteral("gateway-key.pem"));
    QProcess p;
    p.start(TestHome::binDir() + QStringLiteral("taliron-gateway-sim"),
            {QStringLiteral("--make-keys"), keysDir()});
    // The exit code and the collected error output are complete once the process has ended, and
    // the same QProcess can be started again only then. The limit is 30 seconds.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("zawiera już klucze"));
    EXPECT_EQ(readFile(keysDir() + QStringLiteral("gateway-key.pem")), keyBefore);

    p.start(TestHome::binDir() + QStringLiteral("taliron-gateway-sim"),
            {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Leaving out --keys ends with 2, which tells a faulty command line from the 1 given for
    // existing keys.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("--keys"));
}
