// Faults that make one stage misbehave, set on the command line or at run
// time through the loopback admin endpoint.

#include "GatewaySim.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace gwsim;

// Drives a simulator process over HTTP with faults set, and checks both the misbehaviour and the
// recovery. The first test opens one upload session and walks a table of rows, each pairing a
// fault with the request it should spoil and a check of the answer. The rows share that session,
// so their order counts: the part has to be stored before the finish, and the finish made before
// the status is final. The second test sets faults at start-up.
TEST(GatewaySimFault, EachFaultMisbehavesOnceWhereItIsSet) {
    Simulator sim({QStringLiteral("--test-mode")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    const QString admin = sim.url() + QStringLiteral("/admin/faults");
    const Package p = pack(uniqueDocument());
    const QByteArray meta = sign(metadata(p));

    // A session to misbehave on: opened, part not yet uploaded.
    const Answer init = initUpload(sim, meta);
    ASSERT_EQ(init.status, 200) << init.body.constData();
    const QString ref = init.json().value(QStringLiteral("ReferenceNumber")).toString();
    const QJsonObject upload =
        init.json().value(QStringLiteral("RequestToUploadFileList")).toArray().first().toObject();
    const std::multimap<std::string, std::string> blobHeaders{{"x-ms-blob-type", "BlockBlob"}};
    // Names the one blob of the session. The put below sends parts[0] alone, so the package has to
    // fit in one part.
    const QByteArray finishBody =
        QJsonDocument(QJsonObject{{QStringLiteral("ReferenceNumber"), ref},
                                  {QStringLiteral("AzureBlobNameList"),
                                   QJsonArray{upload.value(QStringLiteral("BlobName"))}}})
            .toJson(QJsonDocument::Compact);

    // Packs and signs a new document on every call, so no init row sends one that was used before.
    auto initAgain = [&] { return initUpload(sim, sign(metadata(pack(uniqueDocument())))); };
    auto put = [&] {
        return request("PUT", upload.value(QStringLiteral("Url")).toString(), p.parts[0], blobHeaders);
    };
    auto finish = [&] {
        return request("POST", sim.url() + QStringLiteral("/api/Storage/FinishUpload"), finishBody, {},
                       "application/json");
    };
    auto status = [&] { return request("GET", sim.url() + QStringLiteral("/api/Storage/Status/") + ref); };

    struct Row {
        QString fault;
        std::function<Answer()> act;
        std::function<void(const Answer &)> check;
    };
    // Makes a checker for one HTTP status: init:html is expected with 200, init:html=503 with 503.
    auto isHtml = [](int http) {
        return [http](const Answer &a) {
            EXPECT_EQ(a.status, http);
            EXPECT_TRUE(a.body.startsWith("<!DOCTYPE html>"));
            EXPECT_FALSE(a.isJson());
        };
    };
    auto isServerError = [](const Answer &a) {
        EXPECT_EQ(a.status, 500);
        // The space before the closing quote belongs to the expected text; the comparison is
        // exact.
        EXPECT_EQ(a.json().value(QStringLiteral("Message")).toString(),
                  QStringLiteral("Wewnętrzny błąd systemu "));
    };
    // Declared outside the table because one lambda of the slow row starts it and another reads
    // it.
    QElapsedTimer slow;
    const QList<Row> rows{
        {QStringLiteral("init:500"), initAgain, isServerError},
        {QStringLiteral("init:html"), initAgain, isHtml(200)},
        {QStringLiteral("init:html=503"), initAgain, isHtml(503)},
        {QStringLiteral("init:drop"), initAgain, [](const Answer &a) { EXPECT_EQ(a.status, -1); }},
        {QStringLiteral("init:noblobname"), initAgain,
         [](const Answer &a) {
             EXPECT_EQ(a.status, 200);
             EXPECT_FALSE(a.json().value(QStringLiteral("ReferenceNumber")).toString().isEmpty());
             const QJsonObject u =
                 a.json().value(QStringLiteral("RequestToUploadFileList")).toArray().first().toObject();
             // The blob name alone is left out, while the upload address next to it stays.
             EXPECT_FALSE(u.contains(QStringLiteral("BlobName")));
             EXPECT_TRUE(u.contains(QStringLiteral("Url")));
         }},
        {QStringLiteral("blob:500"), put,
         [](const Answer &a) {
             EXPECT_EQ(a.status, 500);
             EXPECT_TRUE(a.body.contains("<Code>InternalError</Code>"));
         }},
        {QStringLiteral("blob:slow=1"),
         [&] {
             slow.start();
             return put();
         },
         [&](const Answer &a) {
             // Late, but stored: the finish rows further down count on this upload having worked.
             EXPECT_EQ(a.status, 201);
             // slow=1 means one second, so at least 1000 ms pass on the clock started just before
             // the PUT.
             EXPECT_GE(slow.elapsed(), 1000);
         }},
        {QStringLiteral("finish:500"), finish, isServerError},
        {QStringLiteral("finish:body= {} "), finish,
         [](const Answer &a) {
             EXPECT_EQ(a.status, 200);
             // What follows body= comes back byte for byte, so the spaces around the braces must
             // survive too.
             EXPECT_EQ(a.body, QByteArray(" {} "));
         }},
        {QStringLiteral("status:html"), status, isHtml(200)},
        {QStringLiteral("status:nocode"), status,
         [](const Answer &a) {
             EXPECT_TRUE(a.isJson());
             EXPECT_FALSE(a.json().contains(QStringLiteral("Code")));
             EXPECT_TRUE(a.json().contains(QStringLiteral("Description")));
         }},
        {QStringLiteral("status:code=301"), status,
         [](const Answer &a) { EXPECT_EQ(a.json().value(QStringLiteral("Code")).toInt(), 301); }},
    };
    for (const Row &row : rows) {
        // Adds the fault's name to each failure in this round; the shared checkers would not tell
        // which row failed.
        SCOPED_TRACE(row.fault.toStdString());
        const Answer set =
            request("POST", admin + QStringLiteral("?times=1"), row.fault.toUtf8(), {}, "text/plain");
        // Ends the test if the fault was refused, since the row's check would then judge an
        // ordinary answer.
        ASSERT_EQ(set.status, 200) << set.body.constData();
        row.check(row.act());
        // Set for one request only: the stage is sound again.
        EXPECT_EQ(request("GET", admin).body, QByteArray("[]"));
    }
    // The session went on underneath: a finish with a different body was still a finish.
    EXPECT_EQ(pollStatus(sim, ref).value(QStringLiteral("Code")).toInt(), 200);

    // A kind of fault that the stage does not know is refused with 400.
    EXPECT_EQ(request("POST", admin, "init:teapot", {}, "text/plain").status, 400);
    // Sent without times, so the fault is not used up by the first status request, as the two
    // reads below show.
    EXPECT_EQ(request("POST", admin, "status:code=302", {}, "text/plain").status, 200);
    EXPECT_EQ(status().json().value(QStringLiteral("Code")).toInt(), 302);
    EXPECT_EQ(status().json().value(QStringLiteral("Code")).toInt(), 302); // until cleared
    EXPECT_EQ(request("DELETE", admin).status, 200);
    // With the fault cleared the session's own code is back: 302 replaced it in the answers and
    // not in the session.
    EXPECT_EQ(status().json().value(QStringLiteral("Code")).toInt(), 200);
}

TEST(GatewaySimFault, FaultsGivenOnTheCommandLineLastUntilCleared) {
    Simulator sim({QStringLiteral("--fault"), QStringLiteral("init:500"), QStringLiteral("--fault"),
                   QStringLiteral("status:code=301")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.firstLine());
    // Two rounds, because a fault that ended after one request would pass the first.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(initUpload(sim, sign(metadata(pack(uniqueDocument())))).status, 500);
        // The reference x was not given out by any init here; the fault sets the code all the
        // same.
        EXPECT_EQ(request("GET", sim.url() + QStringLiteral("/api/Storage/Status/x"))
                      .json()
                      .value(QStringLiteral("Code"))
                      .toInt(),
                  301);
    }

    // An unknown fault keeps the program from starting when it comes from the command line,
    // whereas the admin endpoint answers 400 and runs on.
    Simulator bad({QStringLiteral("--fault"), QStringLiteral("blob:fast")});
    EXPECT_FALSE(bad.started());
}
