// JPK_V7M and JPK_V7K at the gateway: each form judged against its own
// schema, the validator's words in a refusal, the form codes it knows and
// a receipt that names the form.

#include "GatewaySim.h"

#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace gwsim;

namespace {
// Ties a corpus folder to what the metadata declares for that form and to the schema file name
// expected on the receipt.
struct Form {
    const char *folder; // in the schema corpus
    QString systemCode, schemaVersion, schemaFile;
};

// The list is built on the first call, which C++ makes safe even when threads race for it, and it
// then lives until the program ends. References to its entries therefore stay valid everywhere in
// these tests.
const QList<Form> &v7Forms() {
    static const QList<Form> forms{
        {"v7m1", QStringLiteral("JPK_V7M (1)"), QStringLiteral("1-2E"),
         QStringLiteral("Schemat_JPK_V7M(1)_v1-2E.xsd")},
        {"v7k1", QStringLiteral("JPK_V7K (1)"), QStringLiteral("1-2E"),
         QStringLiteral("Schemat_JPK_V7K(1)_v1-2E.xsd")},
        {"v7m2", QStringLiteral("JPK_V7M (2)"), QStringLiteral("1-0E"),
         QStringLiteral("Schemat_JPK_V7M(2)_v1-0E.xsd")},
        {"v7k2", QStringLiteral("JPK_V7K (2)"), QStringLiteral("1-0E"),
         QStringLiteral("Schemat_JPK_V7K(2)_v1-0E.xsd")},
        {"v7m3", QStringLiteral("JPK_V7M (3)"), QStringLiteral("1-0E"),
         QStringLiteral("Schemat_JPK_V7M(3)_v1-0E.xsd")},
        {"v7k3", QStringLiteral("JPK_V7K (3)"), QStringLiteral("1-0E"),
         QStringLiteral("Schemat_JPK_V7K(3)_v1-0E.xsd")},
    };
    return forms;
}

// Finds a form by comparing the folder text, not the pointers. An unknown folder is a mistake in
// the test itself and ends the process through qFatal, which never returns, so no value is needed
// after the loop.
const Form &formOf(const char *folder) {
    for (const Form &f : v7Forms())
        if (qstrcmp(f.folder, folder) == 0)
            return f;
    qFatal("no form %s", folder);
}

// The trailing slash lets callers append a file name directly, as in schema-corpus/v7m3/ followed
// by good-full.xml.
QString corpusDir(const Form &f) {
    return TestHome::fixturesDir() + QStringLiteral("schema-corpus/") + QLatin1String(f.folder) +
           QLatin1Char('/');
}

// An unreadable or empty corpus file is reported here by folder and name; otherwise it would show
// up later as a puzzling refusal by the gateway. The test goes on after the report.
QByteArray corpusFile(const char *folder, const char *name) {
    const QByteArray doc = readFile(corpusDir(formOf(folder)) + QLatin1String(name));
    EXPECT_FALSE(doc.isEmpty()) << folder << '/' << name;
    return doc;
}

// The form is declared independently of what the document contains, and the tests that declare a
// document as another form rely on that. The default part size of 60 << 20 bytes, 62,914,560,
// keeps the small corpus files in one part.
Package packAs(const QByteArray &document, const Form &f, qsizetype partSize = 60 << 20) {
    Package p = pack(document, QStringLiteral("JPK_V7.xml"), partSize);
    p.systemCode = f.systemCode;
    p.schemaVersion = f.schemaVersion;
    return p;
}

// Gives the hash in the form the receipt prints it, Base64 rather than hexadecimal.
QString sha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64());
}

const QString kInvalid = QStringLiteral("Weryfikacja negatywna – dokument niezgodny ze schematem XSD.");

// The ways the metadata is authorized: a signature inside the document, a signature wrapped around
// it, or a person's authorizing data in place of a signature made by sign().
enum class Auth { Enveloped, Enveloping, AuthData };
struct Filing {
    const char *name;
    const char *folder;
    QByteArray document;
    Auth auth;
    qsizetype partSize;
    // The values the receipt must repeat; they have to agree with those written in the document.
    QString nip, kodUrzedu;
};

// Files the document and reads the receipt the way a client does.
void expectReceiptNamingTheForm(const Simulator &sim, const Filing &c) {
    SCOPED_TRACE(c.name);
    const Form &form = formOf(c.folder);
    const Package p = packAs(c.document, form, c.partSize);
    SignOptions so;
    // For AuthData these options are not used, since withAuthData builds the metadata without
    // them.
    so.enveloping = c.auth == Auth::Enveloping;
    const QByteArray meta = c.auth == Auth::AuthData ? withAuthData(p) : sign(metadata(p), so);
    const Session s = sendPackage(sim, p, meta);
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's loop
    // still goes on to its next filing.
    ASSERT_EQ(s.init.status, 200) << s.init.body.constData();
    ASSERT_EQ(s.lastStatus.value(QStringLiteral("Code")).toInt(), 200)
        << QJsonDocument(s.lastStatus).toJson().constData();

    const Upo upo = readUpo(s.lastStatus.value(QStringLiteral("Upo")).toString().toUtf8());
    EXPECT_TRUE(upo.signatureValid);
    EXPECT_EQ(upo.fields.value(QStringLiteral("NumerReferencyjny")), s.ref);
    EXPECT_EQ(upo.fields.value(QStringLiteral("NIP1")), c.nip);
    EXPECT_EQ(upo.fields.value(QStringLiteral("KodUrzedu")), c.kodUrzedu);
    // Both hashes are recomputed from the bytes that were sent: the plain document here, the
    // authorized metadata in the next line.
    EXPECT_EQ(upo.fields.value(QStringLiteral("SkrotDokumentu")), sha256(c.document));
    EXPECT_EQ(upo.fields.value(QStringLiteral("SkrotZlozonejStruktury")), sha256(meta));
    // The whole file name has to match, so a receipt that names the schema of another V7 version
    // fails here.
    EXPECT_EQ(upo.fields.value(QStringLiteral("NazwaStrukturyLogicznej")), form.schemaFile);
    // The form code reads JPK_VAT for the V7 forms too. What tells them apart are the attributes
    // kodSystemowy and wersjaSchemy, checked next.
    EXPECT_EQ(upo.fields.value(QStringLiteral("KodFormularza")), QStringLiteral("JPK_VAT"));
    EXPECT_EQ(upo.formCodeAttrs.value(QStringLiteral("kodSystemowy")), form.systemCode);
    EXPECT_EQ(upo.formCodeAttrs.value(QStringLiteral("wersjaSchemy")), form.schemaVersion);
    EXPECT_EQ(upo.fields.value(QStringLiteral("Przyjeto")), QStringLiteral("true"));
    EXPECT_EQ(readFile(sim.dataDir() + s.ref + QStringLiteral("/document/JPK_V7.xml")), c.document);
}
} // namespace

// Files at least one document of each V7 form on a single gateway and varies the authorization and
// the number of parts along the way. It ends with the one combination that has to be refused.
TEST(GatewaySimV7, FiledFormsEndWithAReceiptNamingTheForm) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    const QString company = QStringLiteral("5252248481");
    const QString office = QStringLiteral("1471");
    const QList<Filing> cases{
        {"V7M(3), a company, enveloped, three parts", "v7m3", corpusFile("v7m3", "good-full.xml"),
         Auth::Enveloped, 512, company, office},
        {"V7K(3), a natural person with authorizing data", "v7k3",
         corpusFile("v7k3", "good-osoba-fizyczna.xml"), Auth::AuthData, 60 << 20,
         QStringLiteral("7792345678"), office},
        {"V7M(3), registers only, enveloping", "v7m3", corpusFile("v7m3", "good-registers-only.xml"),
         Auth::Enveloping, 60 << 20, company, office},
        {"V7M(2)", "v7m2", corpusFile("v7m2", "good-full.xml"), Auth::Enveloped, 60 << 20, company, office},
        {"V7K(2)", "v7k2", corpusFile("v7k2", "good-full.xml"), Auth::Enveloped, 60 << 20, company, office},
        {"V7M(1)", "v7m1", corpusFile("v7m1", "good-full.xml"), Auth::Enveloped, 60 << 20, company, office},
        {"V7K(1)", "v7k1", corpusFile("v7k1", "good-full.xml"), Auth::Enveloped, 60 << 20, company, office},
    };
    for (const Filing &c : cases)
        expectReceiptNamingTheForm(sim, c);

    // Authorizing data are a natural person's: a company's V7M(3) is refused.
    const Package company3 = packAs(corpusFile("v7m3", "good-declaration-only.xml"), formOf("v7m3"));
    // The corpus test below expects this same document to be accepted when it is signed, so the
    // refusal here comes from the kind of authorization. Its code 422 differs from the 401 given
    // for a schema error.
    const QJsonObject st = sendPackage(sim, company3, withAuthData(company3)).lastStatus;
    EXPECT_EQ(st.value(QStringLiteral("Code")).toInt(), 422) << QJsonDocument(st).toJson().constData();
}

// A natural person's V7M(3), with a BOM before the declaration.
TEST(GatewaySimV7, TheMinistrysV7M3ExampleIsFiled) {
    // The reference folder is optional. Without the check for an empty path, the name below would
    // be looked up relative to the working directory.
    const QString reference = TestHome::referenceDir();
    const QByteArray example =
        reference.isEmpty()
            ? QByteArray()
            : readFile(reference + QStringLiteral("v7/samples/jpk_v7m3_mf_przyklad_osoba_fizyczna.xml"));
    // An absent folder and an absent file both end here with an empty example. GTEST_SKIP returns
    // from the test, so no simulator is started for nothing.
    if (example.isEmpty())
        GTEST_SKIP() << "the Ministry's V7M(3) example (reference v7/samples) is absent";
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    expectReceiptNamingTheForm(sim, {"the Ministry's V7M(3) example", "v7m3", example, Auth::Enveloped,
                                     60 << 20, QStringLiteral("1010000000"), QStringLiteral("1215")});
}

// Every file of every V7 form's corpus: good-* filed, bad-* refused with
// 401 and the validator's messages. One thread per form, on one gateway.
TEST(GatewaySimV7, EachFormsCorpusGetsItsSchemasVerdict) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    // Made once, before the threads need them.
    initXmlSec();
    keysDir();

    // The threads fill in plain records and the main thread judges them afterwards. That keeps the
    // expectations under SCOPED_TRACE, which works for the current thread only, so a failure names
    // its file.
    struct Verdict {
        QString file;
        int code = 0;
        QString description, details, structure;
    };
    // The vector gets its full size before the threads start. Each thread appends to its own
    // element and the vector itself never grows, so no lock is needed.
    std::vector<QList<Verdict>> verdicts(size_t(v7Forms().size()));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // The simulator and the verdicts are captured by reference and outlive the threads, which are
    // joined below.
    for (qsizetype i = 0; i < v7Forms().size(); ++i)
        threads.emplace_back([&sim, &verdicts, i] {
            const Form &form = v7Forms()[i];
            const QString dir = corpusDir(form);
            // Sorting by name gives the verdicts the same order on every run.
            for (const QString &name :
                 QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
                const Package p = packAs(readFile(dir + name), form);
                const QJsonObject st = sendPackage(sim, p, sign(metadata(p))).lastStatus;
                // A refused document has no receipt, so readUpo is given an empty text there; the
                // structure name is compared for the good files alone.
                verdicts[size_t(i)].append({name, st.value(QStringLiteral("Code")).toInt(),
                                            st.value(QStringLiteral("Description")).toString(),
                                            st.value(QStringLiteral("Details")).toString(),
                                            readUpo(st.value(QStringLiteral("Upo")).toString().toUtf8())
                                                .fields.value(QStringLiteral("NazwaStrukturyLogicznej"))});
            }
        });
    // All threads must have ended before the verdicts are read, as nothing else guards them.
    for (std::thread &t : threads)
        t.join();

    for (qsizetype i = 0; i < v7Forms().size(); ++i) {
        const Form &form = v7Forms()[i];
        // The counters guard against a missing or empty folder, for which the loop would check
        // nothing and the test would pass.
        int good = 0, bad = 0;
        for (const Verdict &v : verdicts[size_t(i)]) {
            SCOPED_TRACE(QString(QLatin1String(form.folder) + QLatin1Char('/') + v.file).toStdString());
            if (v.file.startsWith(QLatin1String("good"))) {
                ++good;
                EXPECT_EQ(v.code, 200) << qPrintable(v.details);
                EXPECT_EQ(v.structure, form.schemaFile);
            } else {
                ++bad;
                EXPECT_EQ(v.code, 401) << qPrintable(v.details);
                EXPECT_EQ(v.description, kInvalid);
                // The validator's message begins with the line of the fault, which shows that its
                // own words are passed on to the client.
                EXPECT_TRUE(v.details.startsWith(QLatin1String("line "))) << qPrintable(v.details);
            }
        }
        EXPECT_GT(good, 0) << form.folder;
        EXPECT_GT(bad, 0) << form.folder;
    }
}

// Breaks good documents in one place or declares them as another form, then looks for the
// validator's exact wording in the status details.
TEST(GatewaySimV7, InvalidDocumentsAreRefusedInTheValidatorsWords) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    const QByteArray v7m3 = corpusFile("v7m3", "good-full.xml");
    const QByteArray v7k3 = corpusFile("v7k3", "good-full.xml");
    // The document is taken by value, so the good original stays usable for the next row. The
    // check for the old text matters: an edit that matched nothing would send a valid document.
    // All occurrences are replaced, not just the first.
    auto edited = [](QByteArray doc, const QByteArray &from, const QByteArray &to) {
        EXPECT_TRUE(doc.contains(from)) << from.constData();
        return doc.replace(from, to);
    };
    // The validator writes element names with their namespace in braces in front. This one belongs
    // to V7M(3); the V7K(3) row below shows a different one.
    const QByteArray m3 = "{http://crd.gov.pl/wzor/2025/12/19/14090/}";

    struct Row {
        const char *what;
        QByteArray document;
        // The folder of the form put into the metadata, which two rows set to a form other than
        // the document's own.
        const char *declaredAs;
        QByteArray words;
    };
    // The edits contain no line breaks, so the line numbers of the corpus files still hold. In the
    // first row the removed marker leaves GTU_12 standing where NrKSeF, OFF, BFK or DI is due, and
    // the message names that element. In the third row the ten-digit NIP 5252248481 loses its last
    // digit and no longer fits the pattern. A wrongly declared document already fails at its root
    // element.
    const QList<Row> rows{
        {"a sale row without its KSeF marker",
         edited(v7m3, "<NrKSeF>5252248481-20260205-8F3A21-C90B47-5D</NrKSeF>", ""), "v7m3",
         "line 50: Element '" + m3 + "GTU_12': This element is not expected. Expected is one of ( " + m3 +
             "NrKSeF, " + m3 + "OFF, " + m3 + "BFK, " + m3 + "DI )."},
        {"a position of the (2) declaration in a (3) one",
         edited(v7m3, "<P_51>115</P_51>", "<P_51>115</P_51><P_57>1</P_57>"), "v7m3",
         "Element '" + m3 + "P_57': This element is not expected."},
        {"a NIP out of its pattern", edited(v7m3, "<NIP>5252248481</NIP>", "<NIP>525224848</NIP>"), "v7m3",
         "[facet 'pattern'] The value '525224848' is not accepted by the pattern"},
        {"a V7K(3) document declared as V7M(3)", v7k3, "v7m3",
         "line 3: Element '{http://crd.gov.pl/wzor/2025/12/19/14089/}JPK': No matching global declaration "
         "available for the validation root."},
        {"a V7M(3) document declared as V7M(2)", v7m3, "v7m2",
         "Element '" + m3 + "JPK': No matching global declaration available for the validation root."},
        {"not well-formed", edited(v7k3, "</Ewidencja>", "</Ewidencj>"), "v7k3",
         "Opening and ending tag mismatch: Ewidencja"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const Package p = packAs(row.document, formOf(row.declaredAs));
        const QJsonObject st = sendPackage(sim, p, sign(metadata(p))).lastStatus;
        EXPECT_EQ(st.value(QStringLiteral("Code")).toInt(), 401) << QJsonDocument(st).toJson().constData();
        EXPECT_EQ(st.value(QStringLiteral("Description")).toString(), kInvalid);
        // A substring is enough, since the details may hold more than these words, such as a line
        // number in front or further messages.
        EXPECT_TRUE(st.value(QStringLiteral("Details")).toString().contains(QString::fromUtf8(row.words)))
            << qPrintable(st.value(QStringLiteral("Details")).toString());
        // A refused document must come without a receipt; an absent member also reads as an empty
        // string.
        EXPECT_EQ(st.value(QStringLiteral("Upo")).toString(), QString());
    }
}

// The form codes the gateway opens a session for: the three JPK_VAT and
// the six V7 forms, each with its own schema version; anything else is 150.
TEST(GatewaySimV7, KnowsEveryFormCodeAndRefusesOthersWith150) {
    // Only the opening of a session is tried here, so the documents are never uploaded and need
    // not match the form that is declared.
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());

    struct Row {
        QString systemCode, schemaVersion, text;
        // 0 stands for a session that must open; any other value is the code expected in the
        // refusal.
        int code;
        QString named; // in the refusal's message
        // An empty detail means that the Errors list is not checked for that row.
        const char *detail = "";
    };
    const QString vat = QStringLiteral("JPK_VAT");
    // A code is refused when its version number is unknown, when it has no version number, when
    // the schema version belongs to another form, or when the element's text is not JPK_VAT. For a
    // wrong schema version the message names the system code, and for a wrong text it names that
    // text, so the last row expects JPK_V7M without a number.
    QList<Row> rows{
        {QStringLiteral("JPK_VAT (1)"), QStringLiteral("1-0"), vat, 0, {}},
        {QStringLiteral("JPK_VAT (2)"), QStringLiteral("1-0"), vat, 0, {}},
        {QStringLiteral("JPK_VAT (3)"), QStringLiteral("1-1"), vat, 0, {}},
        {QStringLiteral("JPK_V7M (4)"), QStringLiteral("1-0E"), vat, 150, QStringLiteral("JPK_V7M (4)")},
        {QStringLiteral("JPK_V7M"), QStringLiteral("1-0E"), vat, 150, QStringLiteral("JPK_V7M")},
        {QStringLiteral("JPK_V7M (3)"), QStringLiteral("1-2E"), vat, 150, QStringLiteral("JPK_V7M (3)"),
         "wersja schematu 1-2E zamiast 1-0E"},
        {QStringLiteral("JPK_V7K (1)"), QStringLiteral("1-0E"), vat, 150, QStringLiteral("JPK_V7K (1)"),
         "wersja schematu 1-0E zamiast 1-2E"},
        {QStringLiteral("JPK_VAT (3)"), QStringLiteral("1-0E"), vat, 150, QStringLiteral("JPK_VAT (3)")},
        {QStringLiteral("JPK_V7M (3)"), QStringLiteral("1-0E"), QStringLiteral("JPK_V7M"), 150,
         QStringLiteral("JPK_V7M"), "kod formularza JPK_V7M zamiast JPK_VAT"},
    };
    // The six V7 forms join the nine rows above with their proper versions, which makes fifteen in
    // all.
    for (const Form &f : v7Forms())
        rows.append({f.systemCode, f.schemaVersion, vat, 0, {}});

    for (const Row &row : rows) {
        SCOPED_TRACE(
            QString(row.systemCode + QLatin1Char(' ') + row.schemaVersion + QLatin1Char(' ') + row.text)
                .toStdString());
        // Each row gets its own document, so that no row depends on a session opened by an earlier
        // one.
        Package p = pack(uniqueDocument());
        p.systemCode = row.systemCode;
        p.schemaVersion = row.schemaVersion;
        QByteArray meta = metadata(p);
        // The text is replaced before signing, because the signature covers it and a later change
        // would make it invalid. For rows that keep JPK_VAT the replacement changes nothing.
        meta.replace(">JPK_VAT</FormCode>", QByteArray(">" + row.text.toUtf8() + "</FormCode>"));
        const Answer a = initUpload(sim, sign(meta));
        if (row.code == 0) {
            EXPECT_EQ(a.status, 200) << a.body.constData();
            EXPECT_FALSE(a.json().value(QStringLiteral("ReferenceNumber")).toString().isEmpty());
            continue;
        }
        // The refusal comes at once as HTTP 400, with the gateway's own code 150 in the body, and
        // not later through the session status.
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.json().value(QStringLiteral("Code")).toInt(), row.code) << a.body.constData();
        EXPECT_EQ(a.json().value(QStringLiteral("Message")).toString(),
                  QStringLiteral("Nieobsługiwany kod formularza: „%1”").arg(row.named));
        // The test looks at the first character, which is the terminating zero when no detail was
        // given.
        if (*row.detail) {
            EXPECT_EQ(a.json().value(QStringLiteral("Errors")).toArray().at(0).toString(),
                      QString::fromUtf8(row.detail))
                << a.body.constData();
        }
    }
}
