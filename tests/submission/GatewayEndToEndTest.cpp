// Whole sends through the real signing library and brevik to the local
// gateway over real HTTPS with its own keys.
#include "SubmissionTestSupport.h"

#include "documents/XmlUnLoaderDBToDOM.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DllLib.h"
#include "submission/GetUPO.h"
#include "submission/SendJournal.h"
#include "submission/SubmissionStore.h"
#include "submission/UpoCheck.h"
#include "submission/UpoDocument.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <httplib.h>

using namespace subtest;

namespace {

// The SHA-256 of the file's raw bytes in Base64, the form the receipt holds in SkrotDokumentu. A
// file that does not open is reported, but a digest of no data is still returned.
QString sha256Base64(const QString &file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toBase64());
}

// The store command prints the document key on its last line; text that is no number gives 0.
int storedKey(const QString &cliOut) {
    return cliOut.trimmed().split('\n').last().trimmed().toInt();
}

} // namespace

// A merged variant 3 document the way the send view sends it: rebuilt into
// the work folder, sent, its reference stored, its UPO fetched and kept.
TEST(GatewayEndToEnd, MergedVariant3ThroughTheCore) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    QString out, err;
    const QString merged = dir.filePath("scalony.xml");
    ASSERT_EQ(real.home.runCli({"merge", "-o", merged, TestHome::fixturesDir() + "documents/v3-a.xml",
                                TestHome::fixturesDir() + "documents/v3-b.xml"},
                               &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    ASSERT_EQ(real.home.runCli({"store", merged}, &out, &err), 0) << err.toStdString();
    const int id = storedKey(out);

    // Made before the rest: the settings are read from its sPathEXE, and TdmJPK is given no folder
    // of its own. Both work on the folder the commands above used.
    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);
    QTemporaryDir work;
    TCodeAndSendDoc send(settings, work.path());
    // WorkFolder() is joined directly to the name, so it has to end in a separator. The document
    // is written out from the database because the merge's own file lacks the control totals a
    // send needs.
    const QString file = send.WorkFolder() + "temp1234.xml";
    TXmlUnLoaderDBToDOM unloader(id, dm.Connection());
    ASSERT_GT(unloader.SaveDocToXML(id, file), 0) << unloader.errorText().toStdString();
    // Taken before the send from the very bytes that go out, to be compared with the receipt at
    // the end.
    const QString digest = sha256Base64(file);

    send.startTransaction();
    QString message;
    ASSERT_TRUE(send.sendJPK(file, message, true)) << message.toStdString();
    send.stopTransaction();
    const QString ref = send.GetReferenceNumber();
    ASSERT_FALSE(ref.isEmpty());
    TSubmissionStore store(dm.Connection());
    // Looks for work files by pattern, because temp1234.xml belongs to the caller and is not the
    // send's to remove.
    EXPECT_EQ(QDir(work.path()).entryList({"*.zip", "*.aes", "*.upload.*"}, QDir::Files), QStringList());

    QString code;
    // Processing takes the gateway a while, so the status is asked for up to 40 times with a pause
    // of 250 ms, about ten seconds of waiting at most. It stops at the first 200.
    for (int i = 0; i < 40 && code != "200"; ++i) {
        TUpoCheck check(dm.Connection(), settings);
        check.CheckUpo(id, ref, true);
        code = check.Code();
        if (code != "200")
            QThread::msleep(250);
    }
    ASSERT_EQ(code, "200");
    // A test filing is the journal's; the document's columns tell of
    // production alone.
    EXPECT_EQ(store.Load(id).reference, QString());
    // The true asks for test attempts; the receipt is then read from what the journal stored, not
    // from the gateway.
    const TSendJournal::TAttempt filed = TSendJournal(dm.Connection()).latestWithReference(id, true);
    EXPECT_EQ(filed.reference, ref);
    EXPECT_EQ(int(filed.state), int(TSendJournal::State::Filed));

    TUpoDocument upo;
    ASSERT_TRUE(upo.load(filed.upo));
    EXPECT_EQ(upo.field("NumerReferencyjny"), ref);
    EXPECT_EQ(upo.field("NIP1"), "5261040828");
    EXPECT_EQ(upo.field("KodUrzedu"), QString()); // variant 3 names no office
    // Equal only if the digest in the receipt was made over the same bytes as the file, so
    // zipping, encrypting and uploading changed nothing.
    EXPECT_EQ(upo.field("SkrotDokumentu"), digest);
    EXPECT_EQ(upo.NazwaPodmiotuPrzyjmujacego(), "Ministerstwo Finansów");
}

// A variant 1 document as a user sends it from the command line.
TEST(GatewayEndToEnd, Variant1FromTheCommandLine) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    QString out, err;
    const QString file = dir.filePath("v1.xml");
    ASSERT_TRUE(QFile::copy(TestHome::fixturesDir() + "documents/v1-a.xml", file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(real.home.runCli({"store", file}, &out, &err), 0) << err.toStdString();
    const QString key = QString::number(storedKey(out));

    // A test send needs no --yes.
    ASSERT_EQ(real.home.runCli({"send", key, "--test"}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    const QString ref = out.trimmed().split('\n').last().trimmed();
    EXPECT_TRUE(out.contains("√ Wysłano  - Dokument: " + key + " (")) << out.toStdString();
    EXPECT_TRUE(out.contains(") - Numer Referencyjny: [" + ref + "]")) << out.toStdString();
    ASSERT_EQ(real.home.runCli({"status", key, "--wait", "60"}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("Kod: 200")) << out.toStdString();

    const QString exported = dir.filePath("wyslany.xml");
    ASSERT_EQ(real.home.runCli({"export", key, exported}, &out, &err), 0);
    const QString xml = dir.filePath("upo.xml");
    ASSERT_EQ(real.home.runCli({"upo", key, "--xml", xml}, &out, &err), 0) << err.toStdString();
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TUpoDocument upo;
    ASSERT_TRUE(upo.load(f.readAll()));
    EXPECT_EQ(upo.field("NumerReferencyjny"), ref);
    EXPECT_EQ(upo.field("NIP1"), "1132853869");
    // Unlike the variant 3 document above, this one names an office, so the field is filled.
    EXPECT_EQ(upo.field("KodUrzedu"), "1435");
    // The sent file is not kept, so the document is exported again. The check therefore also needs
    // the export to give the same bytes as the send did.
    EXPECT_EQ(upo.field("SkrotDokumentu"), sha256Base64(exported));
}

// One row per failure the local gateway can be made to show, or a missing
// library: the stage's message, no work file left, no reference stored.
TEST(GatewayEndToEnd, FailuresFromTheGatewayAndMissingLibraries) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    QString out, err;
    const QString source = dir.filePath("v3.xml");
    ASSERT_TRUE(QFile::copy(TestHome::fixturesDir() + "documents/v3-a.xml", source));
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(real.home.runCli({"store", source}, &out, &err), 0) << err.toStdString();
    const int id = storedKey(out);

    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    TSubmissionStore store(dm.Connection());
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);
    QTemporaryDir work;
    // The library rows have to stay last: a removed library is not put back until this loop is
    // over, so a row after them would fail in stage 1 whatever its fault.
    const struct {
        const char *fault; // a gateway fault, or "-lib" to take a library away
        QString message;
        // True where the gateway had answered with a number before the failure, as with
        // init:noblobname, where just the blob name is missing.
        bool referenceGiven;
    } rows[] = {
        {"init:500", TCodeAndSendDoc::MsgStage3Server(), false},
        {"init:html", TCodeAndSendDoc::MsgStage3Server(), false},
        {"init:drop", TCodeAndSendDoc::MsgStage3Server(), false},
        {"init:noblobname", TCodeAndSendDoc::MsgStage3Server(), true},
        {"blob:500", TCodeAndSendDoc::MsgStage4(), true},
        {"finish:500", TCodeAndSendDoc::MsgStage5(), true},
        {"finish:body= {} ", TCodeAndSendDoc::MsgStage5(), true},
        {"-libbrevik.so", TCodeAndSendDoc::MsgStage1Generate(), false},
        {"-libVantelSignXML.so", TCodeAndSendDoc::MsgStage1Generate(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fault);
        const QString fault = row.fault;
        // An empty fault clears the one set by the row before, so a library row meets a gateway
        // that works.
        sim.fault(fault.startsWith('-') ? QString() : fault);
        if (fault.startsWith('-'))
            QFile::remove(real.home.file(fault.mid(1)));
        TCodeAndSendDoc send(settings, work.path());
        const QString file = send.WorkFolder() + "temp0001.xml";
        TXmlUnLoaderDBToDOM unloader(id, dm.Connection());
        ASSERT_GT(unloader.SaveDocToXML(id, file), 0);
        QString message;
        const bool sent = send.sendJPK(file, message, true);
        if (sent)
            store.SaveSent(id, send.GetReferenceNumber(), QDateTime::currentDateTime(), true);
        // The caller's own file goes first, so that the folder listing below shows nothing but
        // what the send left.
        QFile::remove(file);
        EXPECT_FALSE(sent);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(send.GetReferenceNumber().isEmpty(), !row.referenceGiven);
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList());
        EXPECT_EQ(store.Load(id).reference, QString());
    }

    // The receipt side: an HTML page, no code, a pending code.
    for (const QString &lib : {TdllLib::BrevikFileName(), TdllLib::VantelSignFileName()})
        QFile::copy(TestHome::binDir() + lib, real.home.file(lib));
    // The libraries taken away above are back by now, so in these rows the gateway's answer alone
    // decides the result.
    const struct {
        const char *fault;
        QString code;
        // An empty text means it is not compared, not that GetUpo must return nothing.
        QString text;
    } status[] = {
        {"status:html", "", "Serwer MF niedostępny"},
        {"status:nocode", "", ""},
        {"status:code=301", "301", ""},
    };
    for (const auto &row : status) {
        SCOPED_TRACE(row.fault);
        sim.fault(row.fault);
        TGetUPO get(settings);
        // The number belongs to no send; the fault set on the gateway determines the answer. A
        // page or a reply without a code leaves the result code empty, while 301 is passed on as
        // it came.
        const QString text = get.GetUpo("0123456789abcdef0123456789abcdef", true);
        EXPECT_EQ(get.getResultUPOCode(), row.code);
        if (!row.text.isEmpty()) {
            EXPECT_EQ(text, row.text);
        }
    }
}
