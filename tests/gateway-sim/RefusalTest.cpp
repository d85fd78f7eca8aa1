// Broken sessions, one row per refusal: each must get the gateway's code
// and message at the stage where the real gateway gives it.

#include "GatewaySim.h"

#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

using namespace gwsim;

namespace {
// Switches the check for a qualified signature off, which works in test mode only: the production
// row with code 135 sends it too and is still refused.
const QString kFalse = QStringLiteral("?enableValidateQualifiedSignature=false");

// The 16 bytes of an MD5 become 24 Base64 characters, the form used both in the metadata's part
// hashes and in the Content-MD5 header.
QByteArray md5b64(const QByteArray &d) {
    return QCryptographicHash::hash(d, QCryptographicHash::Md5).toBase64();
}

// The first FileSignature hash becomes the second's too.
QByteArray sameHashTwice(const Package &p) {
    QByteArray m = metadata(p);
    // Needs a package of at least two parts, so the caller packs with a small part size. The
    // change is made before signing, which leaves the signature valid.
    m.replace(md5b64(p.parts[1]), md5b64(p.parts[0]));
    return m;
}

// element is the text that ends right before the character to change, and it must occur in
// signedXml: indexOf's -1 is not caught. A becomes B and anything else becomes A, so the value
// always differs and stays valid Base64. The first character is used because its six bits all
// belong to the first byte, while the last one before padding can hold unused bits.
QByteArray flipFirstCharOf(QByteArray signedXml, const QByteArray &element) {
    const qsizetype at = signedXml.indexOf(element) + element.size();
    signedXml[at] = signedXml[at] == 'A' ? 'B' : 'A';
    return signedXml;
}

// Both fields are set together, since an empty passFile would mean the password of the default
// signer. The CA behind this signer is not one the simulator trusts.
SignOptions otherSigner() {
    SignOptions o;
    o.p12 = otherKeysDir() + QStringLiteral("signer.p12");
    o.passFile = otherKeysDir() + QStringLiteral("signer.pass");
    return o;
}
} // namespace

TEST(GatewaySimRefusal, InitUploadSignedRefusesInTheGatewaysOrder) {
    Simulator test({QStringLiteral("--test-mode")});
    Simulator production;
    ASSERT_TRUE(test.started()) << qPrintable(test.firstLine());
    ASSERT_TRUE(production.started()) << qPrintable(production.firstLine());

    // A document already filed, for the duplicate.
    const Package filed = pack(uniqueDocument());
    // Must get as far as 200, since only a processed document counts as filed. The last row packs
    // the same document again and expects this session's reference in the message.
    const Session first = sendPackage(test, filed, sign(metadata(filed)));
    ASSERT_EQ(first.lastStatus.value(QStringLiteral("Code")).toInt(), 200);

    struct Row {
        int code;
        const char *what;
        // Called with a newly packed document for each row, so no row runs into the duplicate
        // check by accident. Rows that need a special package ignore the argument and make their
        // own.
        std::function<QByteArray(const Package &)> body;
        QString message;
        // Null means the simulator in test mode.
        const Simulator *sim = nullptr;
        QString query = kFalse;
    };
    // As long as a real MD5 in Base64, so the metadata still gets through the schema check (140)
    // and fails only when the hash is decoded (160).
    const QString badHash = QStringLiteral("************************");
    // Rows follow the order of the gateway's checks, and each must get past the earlier ones. That
    // decides whether the metadata is changed before or after sign(): a wrong Version is put in
    // before, so that the signature holds and 140 is reached, while the rows for 130 change it
    // afterwards to break a digest.
    const QList<Row> rows{
        {99, "a byte that is not UTF-8",
         [](const Package &p) {
             // A lone 0xb3 after an ASCII letter is a continuation byte with no lead byte, which
             // UTF-8 does not allow. The change also breaks the signature, but the encoding is
             // checked first.
             return sign(metadata(p)).replace("JPK</DocumentType>", "JPK\xb3</DocumentType>");
         },
         QStringLiteral("Dokument nie jest zakodowany w UTF-8")},
        {100, "not well-formed", [](const Package &p) { return sign(metadata(p)).chopped(20); },
         QStringLiteral("Niepoprawny XML")},
        {101, "another encoding declared",
         [](const Package &p) {
             QByteArray s = sign(metadata(p));
             // Replaces everything up to and including the declaration's closing mark, two
             // characters long. Canonical XML leaves the declaration out, so the signature does
             // not cover this change.
             return s.replace(0, s.indexOf("?>") + 2, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
         },
         QStringLiteral(
             "Niepoprawna deklaracja XML. Wymagana deklaracja: <?xml version=\"1.0\" encoding=\"utf-8\"?>")},
        {101, "a single-quoted declaration",
         [](const Package &p) {
             QByteArray s = sign(metadata(p));
             // To an XML parser this declaration means the same as the required one; the expected
             // refusal shows that the quotes count, so the gateway looks at the text itself.
             return s.replace(0, s.indexOf("?>") + 2, "<?xml version='1.0' encoding='utf-8'?>");
         },
         QStringLiteral(
             "Niepoprawna deklaracja XML. Wymagana deklaracja: <?xml version=\"1.0\" encoding=\"utf-8\"?>")},
        {110, "not signed", [](const Package &p) { return metadata(p); },
         QStringLiteral("Niepodpisany dokument")},
        {111, "XML-DSig without XAdES properties",
         [](const Package &p) {
             SignOptions o;
             // Leaves a sound XML-DSig signature without the qualifying properties, so that only
             // the format is at fault.
             o.xades = false;
             return sign(metadata(p), o);
         },
         QStringLiteral("Podpis jest złożony w innym formacie niż XAdES-BES")},
        {112, "an unreadable certificate",
         [](const Package &p) {
             QByteArray s = sign(metadata(p));
             // 20 is the length of the start tag, so from points at the first character of the
             // certificate.
             const qsizetype from = s.indexOf("<ds:X509Certificate>") + 20;
             // AAAA is valid Base64 for three zero bytes, so decoding works and it is reading them
             // as a certificate that fails.
             return s.replace(from, s.indexOf("</ds:X509Certificate>") - from, "AAAA");
         },
         QStringLiteral("Niepoprawnie złożony podpis. Niemożliwa weryfikacja")},
        {112, "a reference that leaves part of the metadata out",
         [](const Package &p) {
             // Swaps the enveloped-signature transform for an XPath filter that also drops
             // EncryptionKey, so the signature would not cover that element. The digest is not
             // recomputed, yet the code is 112 and not 130: the transform is refused before
             // digests are compared.
             return sign(metadata(p))
                 .replace(
                     "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
                     "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><ds:XPath>"
                     "not(ancestor-or-self::ds:Signature) and "
                     "not(ancestor-or-self::*[local-name()='EncryptionKey'])"
                     "</ds:XPath></ds:Transform>");
         },
         QStringLiteral("Niepoprawnie złożony podpis. Niemożliwa weryfikacja")},
        {113, "a detached reference",
         [](const Package &p) { return sign(metadata(p)).replace("URI=\"\"", "URI=\"InitUpload.xml\""); },
         QStringLiteral("Podpis złożony w nieobsługiwanym formacie zewnętrznym (detached)")},
        {120, "a changed signature value",
         [](const Package &p) { return flipFirstCharOf(sign(metadata(p)), "<ds:SignatureValue>"); },
         QStringLiteral("Podpis negatywnie zweryfikowany")},
        {120, "a signing certificate other than the one in KeyInfo",
         [](const Package &p) {
             // The long pattern is needed because DigestValue occurs in several places and only
             // the one under CertDigest names the signing certificate. That digest lies inside the
             // signed properties, so their own reference no longer matches either; 120 instead of
             // 130 shows which check comes first.
             return flipFirstCharOf(
                 sign(metadata(p)),
                 "<xades:CertDigest><ds:DigestMethod "
                 "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>");
         },
         QStringLiteral("Podpis negatywnie zweryfikowany")},
        {130, "metadata changed after signing",
         [](const Package &p) {
             // JPKAH is also allowed by the schema, so the metadata stays valid and only the
             // digest of the signed data gives the change away.
             return sign(metadata(p)).replace("<DocumentType>JPK<", "<DocumentType>JPKAH<");
         },
         QStringLiteral("Referencje w podpisie zostały negatywnie zweryfikowane. Dane prawdopodobnie zostały "
                        "zmodyfikowane")},
        {130, "signed properties changed after signing",
         [](const Package &p) {
             // Turns a year such as 2018 into 1018, still a valid date, so that just the reference
             // to the signed properties fails.
             return sign(metadata(p)).replace("<xades:SigningTime>2", "<xades:SigningTime>1");
         },
         QStringLiteral("Referencje w podpisie zostały negatywnie zweryfikowane. Dane prawdopodobnie zostały "
                        "zmodyfikowane")},
        {135, "test gateway asked to check the qualified signature",
         [](const Package &p) { return sign(metadata(p), otherSigner()); },
         QStringLiteral("Dokument z podpisem niekwalifikowanym"), nullptr, QString()},
        {135, "production gateway, a signer outside the trusted CAs",
         [](const Package &p) { return sign(metadata(p), otherSigner()); },
         QStringLiteral("Dokument z podpisem niekwalifikowanym"), &production},
        {136, "a signature and authorizing data", [](const Package &p) { return sign(withAuthData(p)); },
         QStringLiteral("Dokument zawiera więcej niż jeden podpis")},
        {136, "two signatures", [](const Package &p) { return sign(sign(metadata(p))); },
         QStringLiteral("Dokument zawiera więcej niż jeden podpis")},
        {140, "a wrong Version",
         [](const Package &p) { return sign(metadata(p).replace("01.02.01.20160617", "01.02.01.20160618")); },
         QStringLiteral("Przesłany plik jest niezgodny ze schematem XSD")},
        {150, "an unknown form",
         [](const Package &p) { return sign(metadata(p).replace("JPK_VAT (3)", "JPK_VAT (9)")); },
         QStringLiteral("Nieobsługiwany kod formularza: „JPK_VAT (9)”")},
        {155, "two parts with one hash",
         [](const Package &) {
             // The package handed in may have a single part, so this row packs its own in parts of
             // 512 bytes to have two hashes to make equal.
             return sign(sameHashTwice(pack(uniqueDocument(), QStringLiteral("JPK.xml"), 512)));
         },
         QStringLiteral(
             "Przesłany plik jest niepoprawny. Zadeklarowano co najmniej dwa pliki cząstkowe o takim samym "
             "skrócie.")},
        {160, "a hash that is not Base64",
         [&](const Package &p) { return sign(metadata(p).replace(md5b64(p.parts[0]), badHash.toLatin1())); },
         QStringLiteral("Wartość „%1” nie jest zakodowana w Base64").arg(badHash)},
        {170, "a document filed before",
         [&](const Package &) { return sign(metadata(pack(filed.document))); },
         QStringLiteral("Przesłano duplikat przetworzonego dokumentu. Numer referencyjny oryginału: %1")
             .arg(first.ref)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.what);
        const Simulator &sim = row.sim ? *row.sim : test;
        const Answer a =
            request("POST", sim.url() + QStringLiteral("/api/Storage/InitUploadSigned") + row.query,
                    row.body(pack(uniqueDocument())));
        EXPECT_EQ(a.status, 400);
        // Stops here when the body is not JSON: json() would give an empty object, and the checks
        // below would report a misleading code 0.
        ASSERT_TRUE(a.isJson()) << a.body.constData();
        EXPECT_EQ(a.json().value(QStringLiteral("Code")).toInt(), row.code) << a.body.constData();
        EXPECT_EQ(a.json().value(QStringLiteral("Message")).toString(), row.message);
        // A refusal must not hand out a reference number, as no session was opened.
        EXPECT_FALSE(a.json().contains(QStringLiteral("ReferenceNumber")));
    }

    // The same signer is accepted where its CA is trusted, and a signer
    // from elsewhere on the test gateway when told not to check.
    const Package ok = pack(uniqueDocument());
    // The empty query leaves the check on, so the default signer is accepted on its own merits.
    // This is the counterpart of the production row with code 135.
    EXPECT_EQ(sendPackage(production, ok, sign(metadata(ok)), QString()).init.status, 200);
    const Package ok2 = pack(uniqueDocument());
    EXPECT_EQ(sendPackage(test, ok2, sign(metadata(ok2), otherSigner())).init.status, 200);
}

TEST(GatewaySimRefusal, BlobStoreAndFinishUploadRefuseBrokenUploads) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    // Parts of 512 bytes give at least two: the first goes through all the refusals, the second
    // stays back so that FinishUpload has a blob to miss.
    const Package p = pack(uniqueDocument(), QStringLiteral("JPK.xml"), 512);
    const Answer init = request("POST", sim.url() + QStringLiteral("/api/Storage/InitUploadSigned") + kFalse,
                                sign(metadata(p)));
    ASSERT_EQ(init.status, 200) << init.body.constData();
    const QString ref = init.json().value(QStringLiteral("ReferenceNumber")).toString();
    // The entries come in the order of the declared parts, so the first URL takes parts[0] and the
    // second parts[1].
    const QJsonArray uploads = init.json().value(QStringLiteral("RequestToUploadFileList")).toArray();
    const QString url1 = uploads[0][QStringLiteral("Url")].toString();
    const QString url2 = uploads[1][QStringLiteral("Url")].toString();
    const std::string md5 = md5b64(p.parts[0]).toStdString();
    using Headers = std::multimap<std::string, std::string>;
    // The MD5 belongs to parts[0], so sending parts[1] with these headers is what makes the
    // Md5Mismatch row.
    const Headers good{{"x-ms-blob-type", "BlockBlob"}, {"Content-MD5", md5}};

    struct Row {
        const char *what;
        QString url;
        QByteArray body;
        Headers headers;
        int status;
        const char *azureCode;
    };
    QString wrongToken = url1;
    // Puts an x in front of the signature value, so sig=abc becomes sig=xabc and the rest of the
    // URL stays valid.
    wrongToken.replace(QStringLiteral("&sig="), QStringLiteral("&sig=x"));
    // The order matters, because the rows share one session and one URL. The refused uploads must
    // not use up the token, which the 201 in the fifth row proves; that success does use it up, so
    // the same request then gets 403.
    const QList<Row> rows{
        {"a wrong token", wrongToken, p.parts[0], good, 403, "AuthenticationFailed"},
        {"no x-ms-blob-type", url1, p.parts[0], {{"Content-MD5", md5}}, 400, "MissingRequiredHeader"},
        {"another blob type", url1, p.parts[0], {{"x-ms-blob-type", "PageBlob"}}, 400, "InvalidHeaderValue"},
        {"a body that is not the declared one", url1, p.parts[1], good, 400, "Md5Mismatch"},
        {"the good upload", url1, p.parts[0], good, 201, ""},
        {"the token used again", url1, p.parts[0], good, 403, "AuthenticationFailed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const Answer a = request("PUT", row.url, row.body, row.headers);
        EXPECT_EQ(a.status, row.status) << a.body.constData();
        // The row that succeeds has an empty code, and its body is not looked at. The pointer
        // itself must not be null.
        if (*row.azureCode) {
            EXPECT_TRUE(a.body.contains(QByteArray(QByteArray("<Code>") + row.azureCode + "</Code>")))
                << a.body.constData();
        }
    }

    const QString finishUrl = sim.url() + QStringLiteral("/api/Storage/FinishUpload");
    auto finish = [&](const QString &r, const QStringList &names) {
        const QJsonObject o{{QStringLiteral("ReferenceNumber"), r},
                            {QStringLiteral("AzureBlobNameList"), QJsonArray::fromStringList(names)}};
        return request("POST", finishUrl, QJsonDocument(o).toJson(QJsonDocument::Compact), {},
                       "application/json");
    };
    const QStringList both{uploads[0][QStringLiteral("BlobName")].toString(),
                           uploads[1][QStringLiteral("BlobName")].toString()};
    struct FinishRow {
        const char *what;
        Answer answer;
        const char *error;
    };
    // The requests are sent while this list is being built, top to bottom, and the loop below only
    // looks at the stored answers. At this point just the first blob is uploaded, which is why
    // finishing with both names is refused.
    const QList<FinishRow> finishRows{
        {"an unknown reference", finish(QStringLiteral("0123456789abcdef0123456789abcdef"), both),
         "Nieprawidłowy numer referencyjny"},
        {"a declared blob not uploaded", finish(ref, both), "Nie przesłano bloba"},
        {"a body without a reference", request("POST", finishUrl, "{}", {}, "application/json"),
         "Reference number jest wymagany"},
    };
    for (const FinishRow &row : finishRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.answer.status, 400);
        ASSERT_TRUE(row.answer.isJson()) << row.answer.body.constData();
        EXPECT_EQ(row.answer.json().value(QStringLiteral("Message")).toString(),
                  QStringLiteral("Żądanie jest nieprawidłowe"));
        // Only the beginning of the first error is compared, so the gateway may add details such
        // as a blob's name after it.
        EXPECT_TRUE(row.answer.json()
                        .value(QStringLiteral("Errors"))
                        .toArray()
                        .first()
                        .toString()
                        .startsWith(QString::fromUtf8(row.error)))
            << row.answer.body.constData();
    }
    // The refused FinishUpload calls above must leave the session open, or the second part could
    // no longer be sent.
    const Answer open = request("GET", sim.url() + QStringLiteral("/api/Storage/Status/") + ref);
    EXPECT_EQ(open.json().value(QStringLiteral("Code")).toInt(), 101); // still open: one of two parts
    // Sent without Content-MD5, which is optional: the upload is accepted on the blob type alone.
    EXPECT_EQ(request("PUT", url2, p.parts[1], {{"x-ms-blob-type", "BlockBlob"}}).status, 201);
    // The very call refused above now succeeds, as both blobs are there. Its empty object says
    // only that the upload was taken; the outcome of processing comes from Status.
    EXPECT_EQ(finish(ref, both).body, QByteArray("{}"));
    EXPECT_EQ(pollStatus(sim, ref).value(QStringLiteral("Code")).toInt(), 200);
}

TEST(GatewaySimRefusal, ProcessingRejectsWhatTheMetadataDoesNotDescribe) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());

    struct Row {
        int code;
        const char *what;
        // Runs a whole session when the loop calls it. Each one must pass InitUploadSigned and the
        // uploads, since these faults show only in processing.
        std::function<Session()> run;
        QString description;
        // Looked for as a part of Details; the empty default is contained in any text, so such a
        // row does not check Details.
        const char *details = "";
    };
    // Shared by the SHA-256 and MD5 rows, which only Details tells apart.
    const QString checksum = QStringLiteral("Suma kontrolna dokumentu niezgodna z deklarowana wartością.");
    const QList<Row> rows{
        {412, "the key encrypted for another gateway",
         [&] {
             // The AES key is encrypted for the certificate of the other keys folder, so the
             // simulator's private key cannot recover it. The metadata stays well-formed and
             // signed, and nothing is noticed before decryption.
             const Package p = pack(uniqueDocument(), QStringLiteral("JPK.xml"), 60 << 20,
                                    otherKeysDir() + QStringLiteral("gateway-cert.pem"));
             return sendPackage(sim, p, sign(metadata(p)));
         },
         QStringLiteral("Dokument nieprawidłowo zaszyfrowany.")},
        {413, "a document other than the declared SHA-256",
         [&] {
             const Package p = pack(uniqueDocument());
             QByteArray m = metadata(p);
             // Swaps the declared hash for that of another text before signing. The signature and
             // the parts are in order, so the mismatch comes out only once the document is
             // unpacked and hashed.
             m.replace(QCryptographicHash::hash(p.document, QCryptographicHash::Sha256).toBase64(),
                       QCryptographicHash::hash("inny", QCryptographicHash::Sha256).toBase64());
             return sendPackage(sim, p, sign(m));
         },
         checksum, "SHA-256"},
        {413, "a part other than its declared MD5 (sent without Content-MD5)",
         [&] {
             const Package p = pack(uniqueDocument());
             return sendPackage(sim, p, sign(metadata(p)), kFalse, [](QByteArray &body, auto &headers) {
                 // Flips the lowest bit of the last byte, so the length still agrees with the
                 // metadata and only the hash differs.
                 body[body.size() - 1] = char(body[body.size() - 1] ^ 1);
                 // With the header left in, the blob store would refuse the upload with
                 // Md5Mismatch, and processing would never see the changed part.
                 headers.erase("Content-MD5");
             });
         },
         checksum, "MD5"},
        {410, "parts that are not a ZIP archive",
         [&] {
             Package p = pack(uniqueDocument());
             // Encrypts the bare document with the package's own key and IV, so decryption works
             // and gives something that is no ZIP. metadata() is called after the swap and
             // describes the new part, which keeps the checksum check (413) out of the way.
             p.parts = {aesEncrypt(p.aesKey, p.iv, p.document)};
             return sendPackage(sim, p, sign(metadata(p)));
         },
         QStringLiteral("Przesłane pliki nie są prawidłowym archiwum ZIP.")},
        {401, "a document against its schema",
         [&] {
             QByteArray doc = uniqueDocument();
             // Taking DataOd out leaves DataDo where the schema expects the missing element, so
             // the error in Details names DataDo.
             doc.replace("<DataOd>2018-01-01</DataOd>", "");
             const Package p = pack(doc);
             return sendPackage(sim, p, sign(metadata(p)));
         },
         QStringLiteral("Weryfikacja negatywna – dokument niezgodny ze schematem XSD."), "DataDo"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.what);
        const QJsonObject st = row.run().lastStatus;
        EXPECT_EQ(st.value(QStringLiteral("Code")).toInt(), row.code)
            << QJsonDocument(st).toJson().constData();
        EXPECT_EQ(st.value(QStringLiteral("Description")).toString(), row.description);
        EXPECT_TRUE(st.value(QStringLiteral("Details")).toString().contains(QLatin1String(row.details)))
            << qPrintable(st.value(QStringLiteral("Details")).toString());
        // A rejected document must get no receipt. toString() gives an empty string for a missing
        // field too, so either form passes.
        EXPECT_EQ(st.value(QStringLiteral("Upo")).toString(), QString());
    }

    // One document in two open sessions: the one finished later is the duplicate.
    const QByteArray doc = uniqueDocument();
    const Package a = pack(doc), b = pack(doc);
    // Both sessions are opened before either is finished. Once the first had ended with 200,
    // InitUploadSigned would refuse the same document with 170, and the check during processing
    // would not be reached.
    const Answer initA = initUpload(sim, sign(metadata(a)));
    const Answer initB = initUpload(sim, sign(metadata(b)));
    ASSERT_EQ(initB.status, 200) << initB.body.constData();
    const Session first = completeSession(sim, a, initA);
    EXPECT_EQ(first.lastStatus.value(QStringLiteral("Code")).toInt(), 200);
    const QJsonObject dup = completeSession(sim, b, initB).lastStatus;
    // 407 is the duplicate found in processing, as against 170 at the start of a session; the
    // description must name the session that finished first.
    EXPECT_EQ(dup.value(QStringLiteral("Code")).toInt(), 407);
    EXPECT_EQ(dup.value(QStringLiteral("Description")).toString(),
              QStringLiteral("Przesłałeś duplikat dokumentu. Numer referencyjny oryginału to ") + first.ref);

    const Answer unknown =
        request("GET", sim.url() + QStringLiteral("/api/Storage/Status/0123456789abcdef0123456789abcdef"));
    // The unknown reference is reported through Code in the body; the HTTP status is not checked
    // here.
    EXPECT_EQ(unknown.json().value(QStringLiteral("Code")).toInt(), 300);
    EXPECT_EQ(unknown.json().value(QStringLiteral("Description")).toString(),
              QStringLiteral("Nieprawidłowy numer referencyjny."));

    // Authorizing data stand in for the signature.
    const Package authorized = pack(uniqueDocument());
    // The metadata goes out without sign(): with a signature added to the authorizing data it
    // would be refused with 136, as the row in the first test shows.
    EXPECT_EQ(sendPackage(sim, authorized, withAuthData(authorized))
                  .lastStatus.value(QStringLiteral("Code"))
                  .toInt(),
              200);
}
