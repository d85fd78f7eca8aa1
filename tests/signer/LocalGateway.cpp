/*
 * Runs the gateway simulator as a child process and plays an upload session against it, partly
 * through the signer's exports and partly with an HTTPS client of its own. The constructor starts
 * the program and takes its address from the first line it prints; the address stays empty if the
 * program is absent or does not get that far, so callers check it before sending. A session posts
 * the metadata, uploads the encrypted part, finishes and then polls the status, each step using
 * what the first answer returned. The destructor stops the process.
 */
#include "LocalGateway.h"

#include "SignerTestSupport.h"

#include "common/TestHome.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>

#include <httplib.h>

TLocalGateway::TLocalGateway(const QString &keys, const QString &data, const QString &schemas, bool makeKeys)
    : keys_(keys) {
    const QString program = TestHome::binDir() + QStringLiteral("taliron-gateway-sim");
    if (!QFileInfo::exists(program))
        return;
    if (makeKeys) {
        EXPECT_EQ(run(program, {QStringLiteral("--make-keys"), keys}), 0);
    }
    // Port 0 lets the system pick a free port, so the real address has to be read back from the
    // output.
    proc_.start(program,
                {QStringLiteral("--keys"), keys, QStringLiteral("--data"), data, QStringLiteral("--port"),
                 QStringLiteral("0"), QStringLiteral("--test-mode"), QStringLiteral("--schemas"),
                 schemas.isEmpty() ? TestHome::sourceDir() + QStringLiteral("data/xsd") : schemas});
    if (!proc_.waitForStarted(10000))
        return;
    // One wait may bring only part of a line, hence the test for a whole one. Gives up after about
    // 100 * 100 ms = 10 seconds.
    for (int i = 0; i < 100 && !proc_.canReadLine(); ++i)
        proc_.waitForReadyRead(100);
    const QString line = QString::fromUtf8(proc_.readLine()).trimmed();
    // The prefix is 13 characters long, so mid(13) is the address alone.
    if (line.startsWith(QLatin1String("listening on ")))
        url_ = line.mid(13);
}

TLocalGateway::~TLocalGateway() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        // Asked to stop first, and killed only if it is still running after 5 seconds.
        if (!proc_.waitForFinished(5000))
            proc_.kill();
    }
}

bool TLocalGateway::isBuilt() {
    return QFileInfo::exists(TestHome::binDir() + QStringLiteral("taliron-gateway-sim"));
}

namespace {
QString member(const QJsonObject &o, const char *name) {
    return o.value(QLatin1String(name)).toString();
}
} // namespace

QJsonObject TLocalGateway::send(const QString &meta, const QString &aes, const QString &query) {
    const QString init = url_ + QStringLiteral("/api/Storage/InitUploadSigned") + query;
    const QJsonObject session =
        QJsonDocument::fromJson(TSignerLib::SendStreamHttpsUni(init, meta).toUtf8()).object();
    const QString ref = member(session, "ReferenceNumber");
    // No reference number means that no session was opened, and the refusal itself goes back to
    // the caller.
    if (ref.isEmpty())
        return session;
    const QJsonObject upload =
        session.value(QStringLiteral("RequestToUploadFileList")).toArray().first().toObject();
    EXPECT_EQ(TSignerLib::SendJpkBlobToAzure(member(upload, "Url"), aes), 0);

    // The program finishes the upload itself.
    const QUrl base(url_);
    httplib::SSLClient client(base.host().toStdString(), base.port());
    const std::string ca = QString(keys_ + QStringLiteral("ca.pem")).toStdString();
    client.set_ca_cert_path(ca.c_str());
    client.enable_server_certificate_verification(true);
    const QJsonObject finish{{QStringLiteral("ReferenceNumber"), ref},
                             {QStringLiteral("AzureBlobNameList"), QJsonArray{member(upload, "BlobName")}}};
    const auto finished = client.Post("/api/Storage/FinishUpload",
                                      QJsonDocument(finish).toJson().toStdString(), "application/json");
    EXPECT_TRUE(finished && finished->status == 200);

    QJsonObject status;
    // A Code below 200 counts as still in progress. After 100 tries the last answer is returned as
    // it is, so callers must check its Code.
    for (int i = 0; i < 100; ++i) {
        status = QJsonDocument::fromJson(
                     TSignerLib::HttpsGetUni(url_ + QStringLiteral("/api/Storage/Status/") + ref).toUtf8())
                     .object();
        if (status.value(QStringLiteral("Code")).toInt() >= 200)
            break;
        QThread::msleep(100);
    }
    return status;
}
