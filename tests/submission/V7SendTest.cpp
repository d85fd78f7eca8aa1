// JPK_V7 documents sent as a user sends them from the command line, to the
// local gateway over real HTTPS: the receipts, a refusal, a correction of
// the registers and the rows still waiting for a KSeF number.
#include "SubmissionTestSupport.h"

#include "store/StoreTestUtil.h"
#include "submission/UpoDocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace subtest;

namespace {

QString sha256Base64(const QString &file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toBase64());
}

QString lastLine(const QString &out) {
    return out.trimmed().split('\n').last().trimmed();
}

QByteArray readAll(const QString &file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A program folder pointed at a running local gateway, with its commands.
struct Desk {
    SimGateway sim;
    RealHome real{sim.url()};
    QTemporaryDir dir;
    QString out, err;

    int cli(const QStringList &args) { return real.home.runCli(args, &out, &err); }
    std::string said() const { return QString(out + err).toStdString(); }

    QString store(const QString &file) {
        EXPECT_EQ(cli({"store", file}), 0) << said();
        return lastLine(out);
    }
    // Sent to the test gateway and its receipt fetched; the receipt's path.
    QString file(const QString &key) {
        EXPECT_EQ(cli({"send", key, "--test"}), 0) << said();
        EXPECT_EQ(cli({"status", key, "--test", "--wait", "60"}), 0) << said();
        EXPECT_TRUE(out.contains("Kod: 200")) << said();
        const QString upo = dir.filePath("upo-" + key + ".xml");
        EXPECT_EQ(cli({"upo", key, "--xml", upo}), 0) << said();
        return upo;
    }
    QString exported(const QString &key) {
        const QString path = dir.filePath("wyslany-" + key + ".xml");
        EXPECT_EQ(cli({"export", key, path}), 0) << said();
        return path;
    }
};

} // namespace

// V7M(3) and V7K(3): stored, sent, the receipt naming the taxpayer, the
// form with its system code and the document's digest.
TEST(V7Send, MonthlyAndQuarterlyFormsAreFiledWithTheirReceipts) {
    const struct {
        const char *file;
        const char *systemCode;
        const char *nip;
    } rows[] = {
        {"documents/v7m3.xml", "JPK_V7M (3)", "5261040828"},
        {"schema-corpus/v7k3/good-full.xml", "JPK_V7K (3)", "5252248481"},
    };
    Desk desk;
    ASSERT_FALSE(desk.sim.url().isEmpty()) << "the local gateway did not start";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        const QString key = desk.store(TestHome::fixturesDir() + row.file);
        const QByteArray upoBytes = readAll(desk.file(key));
        TUpoDocument upo;
        ASSERT_TRUE(upo.load(upoBytes));
        EXPECT_EQ(upo.field("NIP1"), row.nip);
        EXPECT_EQ(upo.field("KodFormularza"), "JPK_VAT");
        EXPECT_TRUE(upoBytes.contains(QByteArray(QByteArray("kodSystemowy=\"") + row.systemCode + "\"")))
            << upoBytes.constData();
        EXPECT_EQ(upo.field("SkrotDokumentu"), sha256Base64(desk.exported(key)));
        // The list names the form and the period.
        ASSERT_EQ(desk.cli({"history", key}), 0) << desk.said();
        EXPECT_TRUE(desk.out.contains(QStringLiteral("testowa"))) << desk.said();
    }
}

// A stored document the gateway finds against its schema: 401 with the
// validator's words; the command line says it was refused.
TEST(V7Send, AnInvalidDocumentIsRefusedWith401) {
    Desk desk;
    ASSERT_FALSE(desk.sim.url().isEmpty()) << "the local gateway did not start";
    // A tax office code no list knows: the stored document rebuilds, the
    // gateway's schema refuses it.
    QByteArray doc = readAll(TestHome::fixturesDir() + "documents/v7m3.xml");
    const QString key = desk.store(writeFile(desk.dir, "v7m3.xml", doc));
    {
        TestDb db(desk.real.home);
        db.exec("UPDATE JPK_NAGLOWKI SET KODURZEDU = '0000' WHERE ID_DOKUMENTU = " + key);
    }
    ASSERT_EQ(desk.cli({"send", key, "--test"}), 0) << desk.said();
    EXPECT_EQ(desk.cli({"status", key, "--test", "--wait", "60"}), 1) << desk.said();
    EXPECT_TRUE(desk.out.contains("Kod: 401")) << desk.said();
    // The validator's words, which the user mends the document by, in the
    // answer and in the journal.
    EXPECT_TRUE(desk.out.contains("Szczegóły: line ")) << desk.said();
    EXPECT_TRUE(desk.out.contains("KodUrzedu")) << desk.said();
    ASSERT_EQ(desk.cli({"history", key}), 0);
    EXPECT_TRUE(desk.out.contains("KodUrzedu")) << desk.said();
}

// A correction of the registers alone: no declaration, CelZlozenia 2,
// valid against the form's schema and filed; the journal shows the chain.
TEST(V7Send, ACorrectionOfTheRegistersIsFiled) {
    Desk desk;
    ASSERT_FALSE(desk.sim.url().isEmpty()) << "the local gateway did not start";
    const QString original = desk.store(TestHome::fixturesDir() + "documents/v7m3.xml");

    // Not filed yet: nothing to correct.
    EXPECT_EQ(desk.cli({"correct", original, "--parts", "registers"}), 1);
    EXPECT_TRUE(desk.err.contains("nie został złożony")) << desk.said();
    desk.file(original);

    ASSERT_EQ(desk.cli({"correct", original, "--parts", "registers"}), 0) << desk.said();
    const QString correction = lastLine(desk.out);
    EXPECT_TRUE(desk.out.contains("tylko ewidencja")) << desk.said();
    const QString xml = desk.exported(correction);
    const QByteArray bytes = readAll(xml);
    EXPECT_FALSE(bytes.contains("<Deklaracja>"));
    EXPECT_TRUE(bytes.contains("<CelZlozenia poz=\"P_7\">2</CelZlozenia>"));
    EXPECT_TRUE(bytes.contains("<DowodSprzedazy>RK/2/02/2026</DowodSprzedazy>"));
    EXPECT_EQ(desk.cli({"validate", xml}), 0) << desk.said();

    const QByteArray upo = readAll(desk.file(correction));
    EXPECT_TRUE(upo.contains("kodSystemowy=\"JPK_V7M (3)\"")) << upo.constData();

    ASSERT_EQ(desk.cli({"history", correction}), 0) << desk.said();
    EXPECT_TRUE(desk.out.contains(original + "\tJPK_V7M (3) 02/2026\tzłożony\ttestowa")) << desk.said();
    EXPECT_TRUE(desk.out.contains(correction + "*\tJPK_V7M (3) 02/2026 korekta\tkorekta dokumentu nr " +
                                  original + "\ttestowa"))
        << desk.said();
}

// What a correction refuses, each for its reason.
TEST(V7Send, CorrectionsRefuseWhatCannotBeFiled) {
    Desk desk;
    ASSERT_FALSE(desk.sim.url().isEmpty()) << "the local gateway did not start";
    const QString v7 = desk.store(TestHome::fixturesDir() + "documents/v7m3.xml");
    desk.file(v7);
    const QString vat = desk.store(TestHome::fixturesDir() + "documents/v3-a.xml");
    desk.file(vat);
    const struct {
        QStringList args;
        const char *words;
    } rows[] = {
        {{"correct", vat, "--parts", "registers"}, "korekty tworzy się do dokumentów JPK_V7M i JPK_V7K"},
        {{"correct", v7}, "wymaga uzasadnienia przyczyn korekty (P_ORDZU)"},
        {{"correct", v7, "--parts", "registers", "--reason", "x"},
         "tylko wtedy, gdy korekta obejmuje deklarację"},
        {{"correct", v7, "--reason", QString(3501, 'a')}, "P_ORDZU mieści najwyżej 3500"},
        {{"correct", v7, "--parts", "registers", "--rows",
          TestHome::fixturesDir() + "schema-corpus/v7k3/good-full.xml"},
         "wymaga JPK_V7M (3)"},
        {{"correct", "999"}, "Nie ma dokumentu nr 999"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.words);
        EXPECT_EQ(desk.cli(row.args), 1) << desk.said();
        EXPECT_TRUE(desk.err.contains(QString::fromUtf8(row.words))) << desk.said();
    }
    ASSERT_EQ(desk.cli({"list"}), 0);
    EXPECT_EQ(desk.out.trimmed().split('\n').size(), 2) << "a refused correction stores nothing";
}

// The rows marked DI or OFF filed without a number; a correction carrying
// the number for the same document number settles its row.
TEST(V7Send, RowsWaitingForAKsefNumberAreSettledByANewerDocument) {
    Desk desk;
    ASSERT_FALSE(desk.sim.url().isEmpty()) << "the local gateway did not start";
    const QByteArray filed = readAll(TestHome::fixturesDir() + "documents/v7m3.xml");
    const QString original = desk.store(TestHome::fixturesDir() + "documents/v7m3.xml");

    // Stored, not filed: not listed.
    EXPECT_EQ(desk.cli({"ksef-pending", "5261040828", "2026-02", "--test"}), 0) << desk.said();
    EXPECT_TRUE(desk.out.contains("Brak złożonych wierszy")) << desk.said();
    desk.file(original);

    ASSERT_EQ(desk.cli({"ksef-pending", "5261040828", "2026-02", "--test"}), 1) << desk.said();
    EXPECT_TRUE(desk.out.contains(original +
                                  "\tsprzedaż\t2\tRK/2/02/2026\tbrak\tJan Nowak\t2026-02-10\tDI\tczeka na "
                                  "numer KSeF"))
        << desk.said();
    EXPECT_TRUE(desk.out.contains(original + "\tzakup\t2\tPAR/7/2026")) << desk.said();
    EXPECT_TRUE(desk.out.contains("Wierszy bez numeru KSeF: 2, czeka na korektę: 2.")) << desk.said();
    // Production filings alone: none.
    EXPECT_EQ(desk.cli({"ksef-pending", "5261040828", "2026-02"}), 0) << desk.said();

    // The invoice got its number: a file of that row merged into a correction.
    QByteArray numbered = filed;
    const QByteArray ksef = "5261040828-20260210-1A2B3C4D5E6F-07";
    numbered.replace("<DI>1</DI>", QByteArray("<NrKSeF>" + ksef + "</NrKSeF>"));
    const QString changes = writeFile(desk.dir, "zmiany.xml", numbered);
    ASSERT_EQ(
        desk.cli({"correct", original, "--merge", changes, "--reason", "Numer KSeF faktury RK/2/02/2026"}), 0)
        << desk.said();
    const QString correction = lastLine(desk.out);
    const QByteArray xml = readAll(desk.exported(correction));
    EXPECT_EQ(xml.count("<SprzedazWiersz>"), 3) << "the row of the same number replaced, not added";
    EXPECT_TRUE(xml.contains(QByteArray("<NrKSeF>" + ksef + "</NrKSeF>")));
    EXPECT_TRUE(xml.contains("<P_ORDZU>Numer KSeF faktury RK/2/02/2026</P_ORDZU>"));

    ASSERT_EQ(desk.cli({"ksef-pending", "5261040828", "2026-02", "--test"}), 1) << desk.said();
    EXPECT_TRUE(desk.out.contains("RK/2/02/2026\tbrak\tJan Nowak\t2026-02-10\tDI\trozliczony: dokument nr " +
                                  correction + ", numer KSeF " + ksef))
        << desk.said();
    EXPECT_TRUE(desk.out.contains("PAR/7/2026")) << desk.said();
    EXPECT_TRUE(desk.out.contains("Wierszy bez numeru KSeF: 2, czeka na korektę: 1.")) << desk.said();
}
