// Income authorization data: the DaneAutoryzujace document built to its
// schema, the taxpayer's kind, and sends through the local gateway that
// end in 200 or in each of its refusals of the data.
#include "LocalGateway.h"
#include "SignerTestSupport.h"

#include "common/TestHome.h"
#include "signer/AuthData.h"
#include "signer/VantelSignXML.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Whether xml is valid against the schema file; false also when it does not compile.
bool validates(const QString &schemaFile, const QByteArray &xml) {
    // The compiled schema does not depend on its parser context, which is freed at once, also when
    // parsing failed.
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(QFile::encodeName(schemaFile).constData());
    xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
    xmlSchemaFreeParserCtxt(pc);
    if (!schema)
        return false;
    // The document is read from memory with no network access. Text that is not well formed gives
    // a null doc, which counts as not valid below.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "a.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidErrors(vc, nullptr, nullptr, nullptr);
    // libxml2 returns 0 only for a valid document; a positive number is a validation error and -1
    // an internal one. The validation context refers to the schema, so it is freed before it.
    const bool ok = doc && xmlSchemaValidateDoc(vc, doc) == 0;
    xmlSchemaFreeValidCtxt(vc);
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    return ok;
}

QString ourSchema() {
    return TestHome::sourceDir() + QStringLiteral("data/xsd/SIG-2008_v2-0.xsd");
}

// Returns an empty string when the reference data are absent; callers test for that and leave out
// the comparison.
QString publishedSchema() {
    const QString f = TestHome::referenceDir() + QStringLiteral("gateway/authdata/SIG-2008_v2-0.xsd");
    return QFileInfo::exists(f) ? f : QString();
}

// The declaration is only a label: nothing is converted here, so the caller must pass children
// whose bytes are already in the encoding it names.
QByteArray doc(const QByteArray &children,
               const QByteArray &declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return declaration +
           "<p:DaneAutoryzujace xmlns:p=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\">" +
           children + "</p:DaneAutoryzujace>";
}

// The valid starting point from which the tests below make their variants, each by replacing one
// piece of text. The replaced strings must match this text exactly, or the variant stays valid.
// The PESEL begins with 900101, in step with the birth date 1990-01-01.
const QByteArray kValidChildren =
    "<p:PESEL>90010112349</p:PESEL><p:ImiePierwsze>Anna</p:ImiePierwsze>"
    "<p:Nazwisko>Żółkiewska</p:Nazwisko><p:DataUrodzenia>1990-01-01</p:DataUrodzenia>"
    "<p:Kwota>123456.78</p:Kwota>";

} // namespace

TEST_F(SignerTest, AuthorizationDataAreBuiltByTheSchemasRulesFieldByField) {
    const struct {
        // In the order the builder expects: identifier, first name, surname, birth date, amount.
        // The identifier may be a NIP, with or without dashes, or a PESEL.
        QStringList fields;
        int status;
        // The amount as it must stand in the document, with a point and two decimals: "1234,5"
        // becomes 1234.50 and "0" becomes 0.00. Empty for the refused rows, where it is not looked
        // at.
        const char *amountWritten;
    } cases[] = {
        {{"526-104-08-28", "Jan", "Kowalski", "1970-05-31", "1234,5"}, VANTEL_AUTH_OK, "1234.50"},
        {{"90010112349", " Anna  Maria ", "Żółkiewska-Nowak", "1990-01-01", "0"}, VANTEL_AUTH_OK, "0.00"},
        {{"5261040827", "Jan", "Kowalski", "1970-05-31", "1"}, VANTEL_AUTH_E_IDENTIFIER, ""}, // check digit
        {{"526104082", "Jan", "Kowalski", "1970-05-31", "1"}, VANTEL_AUTH_E_IDENTIFIER, ""},
        {{"5261040828", QString(31, QLatin1Char('J')), "Kowalski", "1970-05-31", "1"},
         VANTEL_AUTH_E_FIRST_NAME,
         ""},
        {{"5261040828", "Jan", "  ", "1970-05-31", "1"}, VANTEL_AUTH_E_SURNAME, ""},
        {{"5261040828", "Jan", "Kowalski", "1899-12-31", "1"}, VANTEL_AUTH_E_BIRTH_DATE, ""},
        {{"5261040828", "Jan", "Kowalski", "31.05.1970", "1"}, VANTEL_AUTH_E_BIRTH_DATE, ""},
        {{"5261040828", "Jan", "Kowalski", "2999-01-01", "1"}, VANTEL_AUTH_E_BIRTH_DATE, ""},
        {{"5261040828", "Jan", "Kowalski", "1970-05-31", "12.345"}, VANTEL_AUTH_E_AMOUNT, ""},
        {{"5261040828", "Jan", "Kowalski", "1970-05-31", "-5"}, VANTEL_AUTH_E_AMOUNT, ""},
        {{"5261040828", "Jan", "Kowalski", "1970-05-31", "123456789012345"}, VANTEL_AUTH_E_AMOUNT, ""},
    };
    // The NIP 5261040828 passes because its weighted digits add up to 162, and 162 mod 11 = 8, its
    // last digit. The same number ending in 7 fails on that alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields.join(QLatin1Char('|')).toStdString());
        QByteArray built;
        // Must exist before the call, so that it catches what the builder prints.
        StderrCapture err;
        EXPECT_EQ(TSignerLib::BuildJpkAuthData(c.fields, &built), c.status);
        const QByteArray said = err.text();
        // A refused amount must not be repeated in the message. Only the amount refusals are
        // checked, since in other rows the amount is just "1", which a message could contain by
        // chance.
        EXPECT_FALSE(said.contains(c.fields[4].toUtf8()) && c.status == VANTEL_AUTH_E_AMOUNT)
            << said.constData();
        if (c.status != VANTEL_AUTH_OK)
            continue;
        EXPECT_TRUE(
            built.contains(QByteArray(QByteArray("<podp:Kwota>") + c.amountWritten + "</podp:Kwota>")))
            << built.constData();
        EXPECT_TRUE(validates(ourSchema(), built)) << built.constData();
        // The reference copy is an additional check where it is present; our own schema has to
        // accept the document in either case.
        if (!publishedSchema().isEmpty()) {
            EXPECT_TRUE(validates(publishedSchema(), built)) << built.constData();
        }
    }
}

TEST_F(SignerTest, AGivenDocumentIsReadInAnyEncodingAndBuiltAgainOrRefused) {
    TAuthData::Refusal r;
    // Windows-1250, as an older program may write it: written again in UTF-8.
    const QByteArray cp1250 = doc(QByteArray(kValidChildren).replace("Żółkiewska", "\xaf\xf3\xb3kiewska"),
                                  "<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
    // The bytes AF F3 B3 are "Żół" in Windows-1250. They come out right only if the declared
    // encoding is followed when the document is read.
    const QByteArray rebuilt = TAuthData::rebuild(cp1250, &r);
    EXPECT_TRUE(rebuilt.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(rebuilt.contains("Żółkiewska")) << r.why.toStdString();

    // A missing or repeated element is blamed on the document as a whole, a bad value on its own
    // field. The decimal comma is refused here, although BuildJpkAuthData takes it in a typed
    // amount.
    const struct {
        QByteArray xml;
        TAuthData::Field field;
    } refused[] = {
        {"nie XML", TAuthData::Field::Document},
        {doc(QByteArray(kValidChildren).replace("<p:ImiePierwsze>Anna</p:ImiePierwsze>", "")),
         TAuthData::Field::Document},
        {doc(kValidChildren + "<p:Kwota>1</p:Kwota>"), TAuthData::Field::Document},
        {doc(QByteArray(kValidChildren).replace("123456.78", "123456,78")), TAuthData::Field::Amount},
        {doc(QByteArray(kValidChildren).replace("90010112349", "9001011234")), TAuthData::Field::Identifier},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.xml.toStdString());
        // A refusal is an empty result with the reason in r. The same r serves all rows, so each
        // call has to set the field anew.
        EXPECT_TRUE(TAuthData::rebuild(c.xml, &r).isEmpty());
        EXPECT_EQ(r.field, c.field);
    }
}

TEST_F(SignerTest, OurAuthorizationDataSchemaGivesThePublishedOnesVerdicts) {
    if (publishedSchema().isEmpty())
        GTEST_SKIP() << "the reference data (SIG-2008_v2-0.xsd) are absent";
    // Both valid and invalid documents, most of them one change away from the valid one: length,
    // white space, date limit, decimals, sign and an unexpected attribute. The table does not say
    // which are valid, because only agreement between the two schemas is tested.
    const QByteArray docs[] = {
        doc(kValidChildren),
        doc(QByteArray(kValidChildren)
                .replace("<p:PESEL>90010112349</p:PESEL>", "<p:NIP>0261040828</p:NIP>")),
        doc(QByteArray(kValidChildren)
                .replace("<p:PESEL>90010112349</p:PESEL>", "<p:NIP> 5261040828 </p:NIP>")),
        doc(QByteArray(kValidChildren).replace("Anna", QByteArray(31, 'A'))),
        doc(QByteArray(kValidChildren).replace("Anna", "Ann\ta")),
        doc(QByteArray(kValidChildren).replace("1990-01-01", "1899-12-31")),
        doc(QByteArray(kValidChildren).replace("123456.78", "1.234")),
        doc(QByteArray(kValidChildren).replace("123456.78", "12345678901234567")),
        doc(QByteArray(kValidChildren).replace("123456.78", "-1")),
        doc(QByteArray(kValidChildren).replace("<p:Nazwisko>", "<p:Nazwisko a=\"1\">")),
        readFile(TestHome::referenceDir() + QStringLiteral("gateway/authdata/authdata-sample-dummy.xml")),
    };
    for (const QByteArray &d : docs) {
        SCOPED_TRACE(d.toStdString());
        EXPECT_EQ(validates(ourSchema(), d), validates(publishedSchema(), d));
    }
}

TEST_F(SignerTest, TheTaxpayersKindComesFromPodmiot1) {
    const QString dir = folder(QStringLiteral("Podmioty"));
    // Writes a minimal JPK with the given content of Podmiot1 and returns its path. The namespace
    // is a made-up one, so the kind has to be found without relying on that of a real JPK version.
    const auto jpk = [&](const QString &name, const QByteArray &podmiot) {
        writeFile(dir + name,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><JPK xmlns=\"urn:x\"><Naglowek/><Podmiot1>" +
                      podmiot + "</Podmiot1></JPK>");
        return dir + name;
    };
    // The kind is told by the element inside Podmiot1, even an empty one. With neither
    // OsobaFizyczna nor OsobaNiefizyczna, as in v3.xml, it is unknown, which is not an error.
    EXPECT_EQ(TSignerLib::JpkTaxpayerKind(
                  jpk(QStringLiteral("f.xml"), "<OsobaFizyczna><NIP>1</NIP></OsobaFizyczna>")),
              VANTEL_TAXPAYER_NATURAL_PERSON);
    EXPECT_EQ(TSignerLib::JpkTaxpayerKind(jpk(QStringLiteral("n.xml"), "<OsobaNiefizyczna/>")),
              VANTEL_TAXPAYER_NOT_NATURAL_PERSON);
    EXPECT_EQ(TSignerLib::JpkTaxpayerKind(
                  jpk(QStringLiteral("v3.xml"), "<NIP>5261040828</NIP><PelnaNazwa>X</PelnaNazwa>")),
              VANTEL_TAXPAYER_UNKNOWN);
    // Elements left open make the file unreadable as XML; it gets the same status as a file that
    // does not exist.
    writeFile(dir + QStringLiteral("zly.xml"), "<JPK><Podmiot1>");
    EXPECT_EQ(TSignerLib::JpkTaxpayerKind(dir + QStringLiteral("zly.xml")), VANTEL_TAXPAYER_E_FILE);
    EXPECT_EQ(TSignerLib::JpkTaxpayerKind(dir + QStringLiteral("brak.xml")), VANTEL_TAXPAYER_E_FILE);
}

namespace {} // namespace

TEST_F(SignerTest, AuthorizationDataSendsEndIn200OrInTheGatewaysRefusalOfTheData) {
    if (!TLocalGateway::isBuilt())
        GTEST_SKIP() << "taliron-gateway-sim is not built";
    const QString reference = TestHome::referenceDir();
    const QString sample = reference + QStringLiteral("v7/samples/jpk_v7m3_mf_przyklad_osoba_fizyczna.xml");
    if (!QFileInfo::exists(sample))
        GTEST_SKIP() << "the reference data (a JPK_V7M(3) sample and schema) are absent";
    // The gateway's schemas: the program's and the Ministry's JPK_V7M(3).
    const QString schemas = folder(QStringLiteral("Schematy"));
    // QFile::copy does not overwrite, so where both folders hold a schema of the same name, the
    // program's own one is kept.
    for (const QString &dir : QStringList{QString(TestHome::sourceDir() + QStringLiteral("data/xsd/")),
                                          QString(reference + QStringLiteral("v7/xsd/"))})
        for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral("*.xsd")}, QDir::Files))
            QFile::copy(fi.absoluteFilePath(), schemas + fi.fileName());
    const QString keys = folder(QStringLiteral("Klucze bramy"));
    // The keys come first: the gateway is started on this folder, and the test itself takes the
    // certificate, the CA and the private key from it.
    ASSERT_EQ(run(TestHome::binDir() + QStringLiteral("taliron-gateway-sim"),
                  {QStringLiteral("--make-keys"), keys}),
              0);
    // The one taxpayer the gateway knows. The line must agree with the fields in anna below, or
    // the last case could not end in 200.
    writeFile(keys + QStringLiteral("taxpayers.txt"),
              "# known to the test\n90010112349;Anna;Żółkiewska;1990-01-01;123456.78\n");
    TLocalGateway gateway(keys, folder(QStringLiteral("Dane bramy")), schemas, false);
    ASSERT_FALSE(gateway.url().isEmpty());
    const QString rsa = home + QStringLiteral("rsa_test.pem");
    // The upload is encrypted for the gateway's own certificate, so its private key can recover
    // the session key, both in the gateway and in this test.
    ASSERT_TRUE(QFile::copy(keys + QStringLiteral("gateway-cert.pem"), rsa));
    writeFile(home + QStringLiteral("ini/taliron.ini"),
              "[Bramka]\nCA=" + (keys + QStringLiteral("ca.pem")).toUtf8() + "\n");

    const QByteArray natural = readFile(sample);
    QByteArray company = natural;
    static const QRegularExpression person(QStringLiteral("<OsobaFizyczna>.*</OsobaFizyczna>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // The person's block spans several lines, hence the dot matching line ends too. Only the
    // taxpayer is exchanged; the etd prefix relies on its declaration in the sample.
    company = QString::fromUtf8(company)
                  .replace(person,
                           QStringLiteral("<OsobaNiefizyczna><etd:NIP>5261040828</etd:NIP><PelnaNazwa>Spółka "
                                          "z o.o.</PelnaNazwa></OsobaNiefizyczna>"))
                  .toUtf8();
    const QStringList anna{QStringLiteral("90010112349"), QStringLiteral("Anna"),
                           QStringLiteral("Żółkiewska"), QStringLiteral("1990-01-01"),
                           QStringLiteral("123456.78")};
    QStringList wrongAmount = anna;
    // A well-formed amount that the local builder accepts. Only the comparison with the 123456.78
    // known to the gateway can refuse it.
    wrongAmount[4] = QStringLiteral("123457");

    // What is done to the authorization data after the library has written the metadata. These
    // faults cannot be made through BuildJpkAuthData, which gives only documents that fit the
    // schema, in UTF-8.
    enum class Tamper { None, OtherKey, NotTheSchema, Cp1250 };
    const struct {
        const char *name;
        QByteArray jpk;
        QStringList fields;
        Tamper tamper;
        int code;
    } cases[] = {
        {"a rounded amount", natural, wrongAmount, Tamper::None, 419},
        {"a company", company, anna, Tamper::None, 422},
        {"another key", natural, anna, Tamper::OtherKey, 417},
        {"not the schema", natural, anna, Tamper::NotTheSchema, 418},
        {"not UTF-8", natural, anna, Tamper::Cp1250, 426},
        {"the taxpayer's own data", natural, anna, Tamper::None, 200}, // last: a duplicate would be refused
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so that no file of an earlier one is picked up.
        const QString work = folder(QStringLiteral("Wysyłka %1").arg(++n));
        const QString name = QStringLiteral("JPK_V7M_2026-02");
        makeZip(work + name + QStringLiteral(".zip"), name + QStringLiteral(".xml"), c.jpk);
        writeFile(work + name + QStringLiteral(".xml"), c.jpk);
        const int kind = TSignerLib::JpkTaxpayerKind(work + name + QStringLiteral(".xml"));
        EXPECT_EQ(kind, c.code == 422 ? VANTEL_TAXPAYER_NOT_NATURAL_PERSON : VANTEL_TAXPAYER_NATURAL_PERSON);
        QByteArray auth;
        // The data must pass locally in all cases, so that a refusal further down is the
        // gateway's.
        ASSERT_EQ(TSignerLib::BuildJpkAuthData(c.fields, &auth), VANTEL_AUTH_OK);
        const QString meta = work + name + QStringLiteral(".upload.xml");
        ASSERT_EQ(TSignerLib::DoJpkInitUploadFileWithAuthData(
                      work, name + QStringLiteral(".xml"), name + QStringLiteral(".upload.xml"),
                      name + QStringLiteral(".zip"), name + QStringLiteral(".zip.aes"), rsa, auth),
                  VANTEL_INIT_OK);
        QByteArray xml = readFile(meta);
        // The income amount may leave only encrypted, and data of this kind stand in place of a
        // signature, so the metadata must hold neither the plain amount nor a signature.
        EXPECT_FALSE(xml.contains("123456.78"));
        EXPECT_FALSE(xml.contains("<ds:Signature"));
        if (c.tamper != Tamper::None) {
            // To replace the data convincingly the test needs the session key and IV of this
            // upload, recovered from the metadata with the gateway's private key. AES-256 takes a
            // key of 32 bytes.
            const testcerts::SessionKey k =
                testcerts::sessionKeyOf(xml, keys + QStringLiteral("gateway-key.pem"));
            ASSERT_EQ(k.key.size(), 32);
            QByteArray plain = auth;
            QByteArray key = k.key;
            // Right data under a key that is not the one in the metadata, so the gateway cannot
            // decrypt them: 417.
            if (c.tamper == Tamper::OtherKey)
                key = QByteArray(32, 'k');
            // Decrypts well, but the amount now reads x123456.78, which the schema does not allow:
            // 418.
            if (c.tamper == Tamper::NotTheSchema)
                plain.replace("<podp:Kwota>", "<podp:Kwota>x");
            // The label and the bytes change together, so the document is still readable XML and
            // only its encoding is at fault: 426.
            if (c.tamper == Tamper::Cp1250)
                plain = plain.replace("encoding=\"UTF-8\"", "encoding=\"windows-1250\"")
                            .replace("Żółkiewska", "\xaf\xf3\xb3kiewska");
            // Base64 has no "<", so the match ends at the closing tag and covers just the
            // encrypted value.
            static const QRegularExpression authData(QStringLiteral("<AuthData>[^<]*</AuthData>"));
            xml =
                QString::fromUtf8(xml)
                    .replace(authData,
                             QStringLiteral("<AuthData>%1</AuthData>")
                                 .arg(QString::fromLatin1(testcerts::aes256Cbc(plain, key, k.iv).toBase64())))
                    .toUtf8();
            // The changed metadata must be on disk before the send, which is given only the path.
            writeFile(meta, xml);
        }
        const QJsonObject status = gateway.send(meta, work + name + QStringLiteral(".zip.aes"));
        EXPECT_EQ(status.value(QStringLiteral("Code")).toInt(), c.code)
            << QJsonDocument(status).toJson().toStdString();
    }
    // After all the sends the library must not remain loaded in the process.
    EXPECT_TRUE(TSignerLib::isUnloaded());
}
