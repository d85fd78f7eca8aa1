#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DllLib.h"
#include "submission_ui/GuiDecision.h"
#include "uikit/ScriptedDialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <httplib.h>

using namespace subtest;

namespace {

// A program folder with brevik and the stand-in signing library, a work
// folder with Polish letters in its path, a document to send and a gateway.
class PipelineTest : public ::testing::Test {
public:
    void SetUp() override {
        paths = std::make_unique<TPathInit>(fake.path());
        // Ends in a slash, since file names are joined to it directly, here and in the expected
        // lines of the call log.
        work = workDir.path() + QString("/Zażółć gęślą/");
        ASSERT_TRUE(QDir().mkpath(work));
        // The dots inside the name matter: the work files must be named after JPK_VAT.marzec.2018,
        // not after JPK_VAT.
        document = work + "JPK_VAT.marzec.2018.xml";
        QFile::copy(TestHome::fixturesDir() + "documents/v3-a.xml", document);
    }

    // With no confirm function a test send goes out unasked. The object is a QObject and cannot be
    // copied or moved, so it has to be built in the return statement itself, where the caller's
    // variable is constructed directly.
    TCodeAndSendDoc pipeline(TCodeAndSendDoc::TDecision confirm = nullptr) {
        return TCodeAndSendDoc(gateway.settings(fake.path()), work, std::move(confirm));
    }

    // Files the send left in the work folder, besides the document.
    QStringList leftovers() const {
        QStringList files = QDir(work).entryList(QDir::Files | QDir::Hidden);
        files.removeAll("JPK_VAT.marzec.2018.xml");
        // The lock file may stay behind. QDir::Hidden above makes it show up, so it is taken out
        // here, or checks for an empty list could fail on it.
        files.removeAll(".send.lock");
        return files;
    }

    FakeHome fake;
    std::unique_ptr<TPathInit> paths;
    TestGateway gateway;
    QTemporaryDir workDir;
    QString work;
    QString document;
};

// A logged call is the function name followed by its arguments, parted by bars. Asking for the
// name plus a bar, or for the name alone, keeps longer names out: DoSignXMLFile does not match a
// DoSignXMLFile_WithSerial call.
QStringList callsOf(const QStringList &calls, const QString &function) {
    QStringList r;
    for (const QString &c : calls)
        if (c.startsWith(function + "|") || c == function)
            r << c;
    return r;
}

} // namespace

TEST_F(PipelineTest, WholeSendToTestGateway) {
    TCodeAndSendDoc send(gateway.settings(fake.path()), work);
    QList<int> stages;
    QObject::connect(&send, &TCodeAndSendDoc::stageStarted, [&](int s) { stages << s; });
    // Stale work files of an earlier run go; other files stay.
    for (const char *stale :
         {"old.zip", "old.zip.aes", "old.upload.xml", "old.upload.xades.xml", "notes.txt"}) {
        QFile f(work + stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    gateway.reference = "ABCDEF0123456789abcdef0123456789";
    // Chosen to need encoding in the form body below: the slash becomes %2F, the Polish letter its
    // two UTF-8 bytes %C4%85, and the space %20 rather than a plus sign.
    gateway.blobName = "blob/ą 1";

    // Starts with text so that the check below proves that a successful send clears it.
    QString message = "stale";
    ASSERT_TRUE(send.sendJPK(document, message, true)) << message.toStdString();
    EXPECT_EQ(message, QString());
    EXPECT_EQ(send.GetReferenceNumber(), "ABCDEF0123456789abcdef0123456789");
    EXPECT_EQ(stages, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(leftovers(), QStringList{"notes.txt"});
    EXPECT_TRUE(QFile::exists(document));

    const std::vector<Seen> seen = gateway.seen();
    // One request each to open the upload, to put the encrypted file and to finish. An assertion,
    // because the checks below index into the list.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/api/Storage/InitUploadSigned?enableValidateQualifiedSignature=false");
    EXPECT_EQ(seen[0].contentType, "application/xml");
    EXPECT_EQ(seen[1].method, "PUT");
    EXPECT_EQ(seen[2].target, "/api/Storage/FinishUpload");
    EXPECT_EQ(seen[2].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[2].body,
              "ReferenceNumber=ABCDEF0123456789abcdef0123456789&AzureBlobNameList=blob%2F%C4%85%201");
    EXPECT_EQ(seen[2].contentLength, std::to_string(seen[2].body.size()));

    // What the signing library got: the work folder and names as UTF-8, N
    // keeping all but the last extension, the test key.
    const QStringList calls = fake.calls();
    ASSERT_EQ(callsOf(calls, "DoJpkInitUploadFile").size(), 1);
    EXPECT_EQ(callsOf(calls, "DoJpkInitUploadFile").first(),
              "DoJpkInitUploadFile|" + work +
                  "|JPK_VAT.marzec.2018.xml|JPK_VAT.marzec.2018.upload.xml|JPK_VAT.marzec.2018.zip|"
                  "JPK_VAT.marzec.2018.zip.aes|" +
                  fake.path() + "rsa_test.pem");
    // The last argument is the part after the dollar sign in the chosen certificate, "Jan Kowalski
    // - Certum CA$A1B2C3".
    EXPECT_EQ(callsOf(calls, "DoSignXMLFile_WithSerial").first(),
              "DoSignXMLFile_WithSerial|" + work + "JPK_VAT.marzec.2018.upload.xml|" + work +
                  "JPK_VAT.marzec.2018.upload.xades.xml|A1B2C3");
}

TEST_F(PipelineTest, ProductionSendUsesProductionKeyAndNoQuery) {
    auto send = pipeline([](const QString &) {
        ADD_FAILURE() << "a production send asks nothing";
        return false;
    });
    // Opened just as in the test where the question does appear, so the false passed to sendJPK is
    // what keeps the confirm function from being called.
    send.startTransaction();
    QString message;
    ASSERT_TRUE(send.sendJPK(document, message, false)) << message.toStdString();
    EXPECT_EQ(gateway.seen().at(0).target, "/api/Storage/InitUploadSigned");
    EXPECT_TRUE(callsOf(fake.calls(), "DoJpkInitUploadFile").first().endsWith(fake.path() + "rsa.pem"));
}

TEST_F(PipelineTest, FileOutsideTheWorkFolderIsCopiedIn) {
    QTemporaryDir user;
    const QString mine = user.filePath("moj.jpk.xml");
    ASSERT_TRUE(QFile::copy(document, mine));
    // A .zip is removed as a stale work file when it lies in the work folder. This one lies beside
    // the user's document and has to survive.
    QFile keep(user.filePath("archiwum.zip"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    auto send = pipeline();
    QString message;
    ASSERT_TRUE(send.sendJPK(mine, message, true)) << message.toStdString();
    // The user's folder is left as it was; the copy is gone again.
    EXPECT_EQ(QDir(user.path()).entryList(QDir::Files), (QStringList{"archiwum.zip", "moj.jpk.xml"}));
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_TRUE(callsOf(fake.calls(), "DoJpkInitUploadFile").first().contains("|moj.jpk.xml|"));
}

// One row per failure: what breaks, the message, and whether the gateway
// had handed out a reference number by then.
TEST_F(PipelineTest, EveryStageFailureGivesItsMessageAndLeavesNoWorkFile) {
    using Setup = std::function<void(PipelineTest &)>;
    // Makes a setup step that sets one variable. It sets it with plain qputenv, so nothing
    // restores it until the loop below unsets it.
    const auto env = [](const char *name, const char *value) {
        return [name, value](PipelineTest &) { qputenv(name, value); };
    };
    const struct {
        const char *name;
        Setup setup;
        QString message;
        // What GetReferenceNumber must return after the failure: empty until the gateway has given
        // an acceptable number, and kept when a later step fails.
        QString reference;
    } rows[] = {
        {"no brevik", [](PipelineTest &t) { t.fake.remove(TdllLib::BrevikFileName()); },
         TCodeAndSendDoc::MsgStage1Generate(), ""},
        {"no signing library", [](PipelineTest &t) { t.fake.remove(TdllLib::VantelSignFileName()); },
         TCodeAndSendDoc::MsgStage1Generate(), ""},
        {"encryption fails", env("FAKE_VANTEL_INIT", "fail"), TCodeAndSendDoc::MsgStage1Generate(), ""},
        {"no encrypted file", env("FAKE_VANTEL_INIT", "noaes"), TCodeAndSendDoc::MsgStage1Save(), ""},
        {"no certificate", env("FAKE_VANTEL_CERT", "A1#only two"), TCodeAndSendDoc::MsgStage2NoCertificate(),
         ""},
        {"chooser fails", env("FAKE_VANTEL_THROW", "SelectX509Certificate"),
         TCodeAndSendDoc::MsgStage2NoCertificate(), ""},
        {"signing fails", env("FAKE_VANTEL_SIGN", "fail"), TCodeAndSendDoc::MsgStage2(), ""},
        {"no signed file", env("FAKE_VANTEL_SIGN", "nofile"), TCodeAndSendDoc::MsgStage2NoFile(), ""},
        {"init request fails", env("FAKE_VANTEL_THROW", "SendStreamHttpsUni"),
         TCodeAndSendDoc::MsgStage3Data(), ""},
        {"init 500 page",
         [](PipelineTest &t) {
             t.gateway.onInit = [](const httplib::Request &, httplib::Response &res) {
                 res.status = 500;
                 res.set_content("<!DOCTYPE html><html>przerwa</html>", "text/html");
             };
         },
         TCodeAndSendDoc::MsgStage3Server(), ""},
        {"init refusal",
         [](PipelineTest &t) {
             t.gateway.onInit = [](const httplib::Request &, httplib::Response &res) {
                 res.status = 400;
                 res.set_content(R"({"Message":"Dokument nie jest podpisany","Code":110})",
                                 "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage3Server(), ""},
        {"answer without BlobName",
         [](PipelineTest &t) {
             // The number is good but the upload entry has no BlobName, so the send fails while
             // REF-9 is still reported.
             t.gateway.onInit = [](const httplib::Request &, httplib::Response &res) {
                 res.set_content(
                     R"({"ReferenceNumber":"REF-9","RequestToUploadFileList":[{"Url":"https://x/y"}]})",
                     "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage3Server(), "REF-9"},
        // Hostile answers: nothing of them is taken.
        {"reference with a line break",
         [](PipelineTest &t) { t.gateway.reference = "0a1b2c3d4e5f60718293a4b5c6d7e8f9\\r\\nKod: 200"; },
         TCodeAndSendDoc::MsgStage3Reference("0a1b2c3d4e5f60718293a4b5c6d7e8f9\r\nKod: 200"), ""},
        {"reference of 5000 characters",
         [](PipelineTest &t) { t.gateway.reference = std::string(5000, 'a'); },
         TCodeAndSendDoc::MsgStage3Reference(QString(5000, 'a')), ""},
        {"upload address in clear",
         [](PipelineTest &t) {
             // The reference number is accepted before the address is looked at, so it is kept
             // although the plain http address is refused.
             t.gateway.onInit = [](const httplib::Request &, httplib::Response &res) {
                 res.set_content(
                     R"({"ReferenceNumber":"0a1b2c3d4e5f60718293a4b5c6d7e8f9","TimeoutInSec":900,)"
                     R"("RequestToUploadFileList":[{"BlobName":"b","Url":"http://127.0.0.1:9/blob"}]})",
                     "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage3Address("http://127.0.0.1:9/blob"), "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
        {"duplicate",
         [](PipelineTest &t) {
             // The original's number belongs in the message alone. It is not this send's number,
             // so GetReferenceNumber stays empty.
             t.gateway.onInit = [](const httplib::Request &, httplib::Response &res) {
                 res.status = 400;
                 res.set_content(
                     R"({"Message":"Przesłano duplikat przetworzonego dokumentu. Numer referencyjny )"
                     R"(oryginału: 99990000aaaabbbbccccddddeeeeffff","Code":170})",
                     "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage3Duplicate("99990000aaaabbbbccccddddeeeeffff"), ""},
        {"blob 500",
         [](PipelineTest &t) {
             t.gateway.onBlob = [](const httplib::Request &, httplib::Response &res) { res.status = 500; };
         },
         TCodeAndSendDoc::MsgStage4(), "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
        {"finish 500 with a message",
         [](PipelineTest &t) {
             t.gateway.onFinish = [](const httplib::Request &, httplib::Response &res) {
                 res.status = 500;
                 res.set_content(R"({"Message":"błąd"})", "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage5(), "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
        {"finish answers not exactly {}",
         [](PipelineTest &t) {
             // Stage 5 compares the answer as text: the space inside the braces is enough to fail
             // it, although the JSON means the same.
             t.gateway.onFinish = [](const httplib::Request &, httplib::Response &res) {
                 res.set_content("{ }", "application/json");
             };
         },
         TCodeAndSendDoc::MsgStage5(), "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
        {"finish connection dropped",
         [](PipelineTest &t) {
             t.gateway.onFinish = [](const httplib::Request &, httplib::Response &res) {
                 // Promises a body and closes the connection instead.
                 res.set_content_provider(100, "application/json",
                                          [](size_t, size_t, httplib::DataSink &) { return false; });
             };
         },
         TCodeAndSendDoc::MsgStage5(), "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Earlier rows may have removed either library, so both are put back before each row.
        fake.installBrevik();
        fake.installFake("full", TdllLib::VantelSignFileName());
        gateway.reset();
        // Has to follow the reset, which would otherwise undo the handler or reference the row
        // sets.
        row.setup(*this);
        // A new object for each row, because an object keeps its certificate choice, even an empty
        // one, and would carry the answer of one row into the next.
        TCodeAndSendDoc send(gateway.settings(fake.path()), work);
        QString message = "stale";
        EXPECT_FALSE(send.sendJPK(document, message, true));
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(send.GetReferenceNumber(), row.reference);
        EXPECT_EQ(leftovers(), QStringList());
        if (row.message.startsWith(TCodeAndSendDoc::MsgStage3Server()) || row.message.contains("170")) {
            EXPECT_EQ(gateway.count("/blob"), 0);
        }
        // The variables belong to the process and would break the rows after this one. A row that
        // uses a further variable needs its name added to this list.
        for (const char *name :
             {"FAKE_VANTEL_INIT", "FAKE_VANTEL_CERT", "FAKE_VANTEL_SIGN", "FAKE_VANTEL_THROW"})
            qunsetenv(name);
    }
}

TEST_F(PipelineTest, CertificateChosenOncePerObject) {
    {
        auto send = pipeline();
        QString message;
        ASSERT_TRUE(send.sendJPK(document, message, true)) << message.toStdString();
        ASSERT_TRUE(send.sendJPK(document, message, true)) << message.toStdString();
        EXPECT_EQ(callsOf(fake.calls(), "SelectX509Certificate").size(), 1);
        EXPECT_EQ(callsOf(fake.calls(), "DoSignXMLFile_WithSerial").size(), 2);
        EXPECT_EQ(send.Certificate(), QStringList{"Jan Kowalski - Certum CA$A1B2C3"});
    }
    // An empty choice is kept too: the second send asks nothing and signs
    // with an empty identifier.
    fake.clearCalls();
    gateway.clearSeen();
    EnvScope none("FAKE_VANTEL_CERT", "");
    // The first send asks, gets nothing and stops before signing. The second does not ask again
    // and goes on to sign with an empty identifier, which fails with the same message. Hence one
    // chooser call and one signing call for two sends.
    auto send = pipeline();
    for (int i = 0; i < 2; ++i) {
        QString message;
        EXPECT_FALSE(send.sendJPK(document, message, true));
        EXPECT_EQ(message, TCodeAndSendDoc::MsgStage2NoCertificate());
    }
    const QStringList calls = fake.calls();
    EXPECT_EQ(callsOf(calls, "SelectX509Certificate").size(), 1);
    ASSERT_EQ(callsOf(calls, "DoSignXMLFile_WithSerial").size(), 1);
    // The logged line ends in a bar because the identifier after it is empty.
    EXPECT_TRUE(callsOf(calls, "DoSignXMLFile_WithSerial").first().endsWith(".upload.xades.xml|"));
    EXPECT_EQ(gateway.count("/api"), 0);
}

// Through the program's dialog interface, as the send view asks it.
TEST_F(PipelineTest, TestSendConfirmedOnceRefusalFailsThatDocumentOnly) {
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    // One answer for two sends. The first send asks and is refused; the second, in the same
    // transaction, goes out without asking, so a single question is recorded.
    dialogs.answers = {false};
    auto send = pipeline([](const QString &text) { return TGuiDecision::Ask(text); });
    send.startTransaction();
    QString message;
    EXPECT_FALSE(send.sendJPK(document, message, true));
    // A refusal returns false with an empty message, which tells it apart from a failed stage.
    EXPECT_EQ(message, QString());
    EXPECT_EQ(gateway.count("/api"), 0);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_TRUE(send.sendJPK(document, message, true)) << message.toStdString();
    send.stopTransaction();
    EXPECT_EQ(dialogs.questions, QStringList{TCodeAndSendDoc::ConfirmTestText()});
    EXPECT_TRUE(dialogs.questions.first().contains("na serwer testowy Ministerstwa Finansów."));

    // From a worker thread the question still runs on this thread.
    dialogs.questions.clear();
    dialogs.answers = {true};
    send.startTransaction();
    bool sent = false;
    QThread *worker = QThread::create([&] { sent = send.sendJPK(document, message, true); });
    // Must happen before the worker starts and from this thread, since a QObject can be moved only
    // by the thread it currently lives in.
    send.moveToThread(worker);
    QEventLoop loop;
    // Connected before the start so that a quick finish is not missed. The loop keeps this thread
    // handling events while the worker sends; blocking in wait() alone would leave nothing here to
    // run the question.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The finished signal is emitted just before the thread ends, and deleting a QThread that
    // still runs aborts the program. Waiting also makes it sound to read sent and message
    // afterwards.
    worker->wait();
    delete worker;
    EXPECT_TRUE(sent) << message.toStdString();
    EXPECT_EQ(dialogs.questions.size(), 1);
}
