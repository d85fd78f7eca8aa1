/*
 * Calls every SOAP export against an HTTP server on the loopback address and checks both the
 * request sent and the text built from the answer. SetUp starts the server on its own thread and
 * points the endpoint variables at it; a test then sets op and reply, calls an export, and reads
 * the recorded request through lastSeen(). kOperations describes what each export should send and
 * receive, so the tests loop over it or pick a row by index. The server thread and the test share
 * the list of requests, guarded by a mutex.
 */
#include "BrevikTestUtil.h"

#include <QTemporaryDir>

#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr const char *kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char *kGateNs = "https://bramka.e-deklaracje.mf.gov.pl/xsd";
constexpr const char *kUbdNs = "http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05";

using Export = int (*)(BSTR *, BSTR);

// What one export must put on the wire and how its answer is shaped: request is the element inside
// the SOAP body, field its single child, and response the element that wraps the answer.
struct Operation {
    const char *name;
    Export fn;
    const char *path;       // where the environment points this export
    const char *soapAction; // as sent, without the quotes
    const char *ns;
    const char *request;
    const char *field;
    bool document; // the field carries the Base64 of the input
    const char *response;
    // Names of the answer elements whose texts are joined with "*" to form the result.
    const char *first, *status, *opis;
    // Whether the result ends in one more "*" after the description.
    bool finalStar;
};

// Tests pick rows 0, 2 and 3 by index, so new rows belong at the end. The _test rows differ from
// their counterparts in path and, for the /edek-test/ ones, in the SOAPAction as well; finalStar
// is true for the /edek rows and false for the /ubd ones.
const Operation kOperations[] = {
    {"SendEDocument", SendEDocument, "/edek/", "urn:sendDocument", kGateNs, "sendDocument", "document", true,
     "sendDocumentResponse", "refId", "status", "statusOpis", true},
    {"SendUnsignedEDocument", SendUnsignedEDocument, "/edek/", "urn:sendUnsignDocument", kGateNs,
     "sendUnsignDocument", "document", true, "sendUnsignDocumentResponse", "refId", "status", "statusOpis",
     true},
    {"GetConfirm", GetConfirm, "/edek/", "urn:requestUPO", kGateNs, "requestUPO", "refId", false,
     "requestUPOResponse", "upo", "status", "statusOpis", true},
    {"SendEDocument_test", SendEDocument_test, "/edek-test/", "urn:sendDocument_test", kGateNs,
     "sendDocument", "document", true, "sendDocumentResponse", "refId", "status", "statusOpis", true},
    {"SendUnsignedEDocument_test", SendUnsignedEDocument_test, "/edek-test/", "urn:sendUnsignDocument_test",
     kGateNs, "sendUnsignDocument", "document", true, "sendUnsignDocumentResponse", "refId", "status",
     "statusOpis", true},
    {"GetConfirm_test", GetConfirm_test, "/edek-test/", "urn:requestUPO_test", kGateNs, "requestUPO", "refId",
     false, "requestUPOResponse", "upo", "status", "statusOpis", true},
    {"UDBSendEDocument", UDBSendEDocument, "/ubd", "urn:WyslijDokumentZbiorczy", kUbdNs,
     "WyslijDokumentZbiorczyPytanie", "Dokument", true, "WyslijDokumentZbiorczyOdpowiedz", "refId", "status",
     "statusOpis", false},
    {"UDBSendUnsignedEDocument", UDBSendUnsignedEDocument, "/ubd", "urn:WyslijNiepodpisanyDokumentZbiorczy",
     kUbdNs, "WyslijNiepodpisanyDokumentZbiorczyPytanie", "Dokument", true,
     "WyslijNiepodpisanyDokumentZbiorczyOdpowiedz", "refId", "status", "statusOpis", false},
    {"UDBGetConfirm", UDBGetConfirm, "/ubd", "urn:PobierzUpo", kUbdNs, "PobierzUpoPytanie",
     "NumerReferencyjny", false, "PobierzUpoOdpowiedz", "Upo", "Status", "StatusOpis", false},
    {"UDBSendEDocument_test", UDBSendEDocument_test, "/ubd-test", "urn:WyslijDokumentZbiorczy", kUbdNs,
     "WyslijDokumentZbiorczyPytanie", "Dokument", true, "WyslijDokumentZbiorczyOdpowiedz", "refId", "status",
     "statusOpis", false},
    {"UDBSendUnsignedEDocument_test", UDBSendUnsignedEDocument_test, "/ubd-test",
     "urn:WyslijNiepodpisanyDokumentZbiorczy", kUbdNs, "WyslijNiepodpisanyDokumentZbiorczyPytanie",
     "Dokument", true, "WyslijNiepodpisanyDokumentZbiorczyOdpowiedz", "refId", "status", "statusOpis", false},
    {"UDBGetConfirm_test", UDBGetConfirm_test, "/ubd-test", "urn:PobierzUpo", kUbdNs, "PobierzUpoPytanie",
     "NumerReferencyjny", false, "PobierzUpoOdpowiedz", "Upo", "Status", "StatusOpis", false},
};

// How the server answers: a good response with or without its first field, a SOAP fault, or a
// connection cut off halfway.
enum class Reply { WithFirst, WithoutFirst, Fault, Drop };

struct Seen {
    std::string path, soapAction, contentType, body;
};

// The fields of a request envelope that the gateway would read.
struct Parsed {
    // Stays false when the body is not XML or the Envelope, Body and operation element are not
    // found as expected; the other members are then empty.
    bool envelopeOk = false;
    std::string element, elementNs;
    std::vector<std::pair<std::string, std::string>> fields; // "ns|name", text
};

// Walks Envelope, Body and operation element, checking the namespaces of the first two, then
// collects the operation's child elements. Names and texts are copied into std::string, so the
// result outlives the document freed on return.
Parsed parseRequest(const std::string &body) {
    Parsed p;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(body.data(), int(body.size()), "req.xml", "UTF-8", XML_PARSE_NONET), &xmlFreeDoc);
    if (!doc)
        return p;
    const xmlNode *env = xmlDocGetRootElement(doc.get());
    auto nsOf = [](const xmlNode *n) {
        return n->ns ? std::string(reinterpret_cast<const char *>(n->ns->href)) : "";
    };
    auto nameOf = [](const xmlNode *n) { return std::string(reinterpret_cast<const char *>(n->name)); };
    // Skips text nodes, so whitespace between elements does not matter.
    auto firstEl = [](const xmlNode *n) -> const xmlNode * {
        for (const xmlNode *c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                return c;
        return nullptr;
    };
    if (!env || nameOf(env) != "Envelope" || nsOf(env) != kSoapEnv)
        return p;
    // Body must be the first element child of Envelope; a Header in front of it would count as a
    // mismatch.
    const xmlNode *body2 = firstEl(env);
    if (!body2 || nameOf(body2) != "Body" || nsOf(body2) != kSoapEnv)
        return p;
    const xmlNode *el = firstEl(body2);
    if (!el)
        return p;
    p.envelopeOk = true;
    p.element = nameOf(el);
    p.elementNs = nsOf(el);
    for (const xmlNode *c = el->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // xmlNodeGetContent returns a newly allocated string, which has to be released with
        // xmlFree after it is copied.
        xmlChar *t = xmlNodeGetContent(c);
        p.fields.emplace_back(nsOf(c) + "|" + nameOf(c), reinterpret_cast<const char *>(t));
        xmlFree(t);
    }
    return p;
}

class SoapServices : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes a POST to any path, so that a wrong path is recorded and shows up in a comparison
        // instead of as a 404.
        server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        // Binding comes before the thread starts: the system picks a free port, and the URLs below
        // need its number.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits for the accept loop, so that requests and the later stop() meet a running server.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        // The last argument 1 overwrites a value already present in the environment.
        setenv("BREVIK_EDEK_URL", (base + "/edek/").c_str(), 1);
        setenv("BREVIK_EDEK_TEST_URL", (base + "/edek-test/").c_str(), 1);
        setenv("BREVIK_UBD_URL", (base + "/ubd").c_str(), 1);
        setenv("BREVIK_UBD_TEST_URL", (base + "/ubd-test").c_str(), 1);
        // A proxy from the environment must not take loopback calls away.
        setenv("no_proxy", "127.0.0.1", 1);
        // No settings file beside the library may point elsewhere.
        setenv("BREVIK_INI", (tmp.path() + QStringLiteral("/none.ini")).toUtf8().constData(), 1);
    }

    void TearDown() override {
        // stop() makes listen_after_bind() return, and only then can join() finish. The thread
        // must be joined before the fixture is destroyed, because destroying a joinable
        // std::thread ends the program.
        server.stop();
        // When SetUp fails before the thread starts, TearDown still runs and finds nothing to
        // join.
        if (thread.joinable())
            thread.join();
        for (const char *v : {"BREVIK_EDEK_URL", "BREVIK_EDEK_TEST_URL", "BREVIK_UBD_URL",
                              "BREVIK_UBD_TEST_URL", "BREVIK_INI"})
            unsetenv(v);
    }

    // Runs on the server's threads. It records the request before choosing an answer, so even a
    // fault or a dropped reply leaves its request in seen. The two normal replies read op, which
    // must be set before the call.
    void answer(const httplib::Request &req, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(
            {req.path, req.get_header_value("SOAPAction"), req.get_header_value("Content-Type"), req.body});
        switch (reply) {
        case Reply::Fault:
            // A fault travels with HTTP status 500, yet the tests expect BREVIK_E_FAULT, so the
            // body has to be read in spite of the status.
            res.status = 500;
            res.set_content(
                std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"") + kSoapEnv +
                    "\"><s:Body><s:Fault><faultcode>s:Server</faultcode><faultstring>nie</faultstring>"
                    "</s:Fault></s:Body></s:Envelope>",
                "text/xml; charset=utf-8");
            return;
        case Reply::Drop:
            // Headers promise more than comes: the connection closes mid-answer.
            res.set_content_provider(4096, "text/xml", [](size_t, size_t, httplib::DataSink &sink) {
                sink.write("<?xml", 5);
                // Returning false aborts the transfer after 5 of the 4096 announced bytes.
                return false;
            });
            return;
        case Reply::WithFirst:
        case Reply::WithoutFirst:
            break;
        }
        std::string xml =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"") +
            kSoapEnv + "\"><soapenv:Body><ns:" + op->response + " xmlns:ns=\"" + op->ns + "\">";
        // CDATA lets a value that contains markup arrive as plain text, not as child elements.
        if (reply == Reply::WithFirst)
            xml += std::string("<ns:") + op->first + "><![CDATA[" + firstValue + "]]></ns:" + op->first + ">";
        // The description contains a "*" of its own, which must come through unchanged although
        // the result uses "*" as separator.
        xml += std::string("<ns:") + op->status + ">301</ns:" + op->status + "><ns:" + op->opis +
               ">Dokument w trakcie przetwarzania * sprawdź ponownie</ns:" + op->opis +
               "></ns:" + op->response + "></soapenv:Body></soapenv:Envelope>";
        res.set_content(xml, "text/xml; charset=utf-8");
    }

    Seen lastSeen() {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy taken under the lock; with no request recorded, its strings are empty.
        return seen.empty() ? Seen{} : seen.back();
    }

    QTemporaryDir tmp;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<Seen> seen;
    // The row whose response the server imitates, which a test may set to a different operation
    // than the one it calls.
    const Operation *op = nullptr;
    Reply reply = Reply::WithFirst;
    std::string firstValue = "<UPO>ąę</UPO>";
};

// Leading and trailing white space shows which exports trim; the "&", the unclosed tag and the
// Polish letters must survive because the document travels as Base64.
const QString kDocument = QStringLiteral(
    "\r\n <?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja>Zażółć & gęślą <jaźń></Deklaracja>\n");

} // namespace

TEST_F(SoapServices, EachExportSendsItsMessageAndBuildsItsText) {
    for (const Operation &o : kOperations) {
        SCOPED_TRACE(o.name);
        op = &o;
        reply = Reply::WithFirst;
        // Document exports get the XML text, the confirm exports a reference number of 32 hex
        // digits.
        const QString input = o.document ? kDocument : QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
        Slot slot;
        ASSERT_EQ(o.fn(slot.ptr(), bstr(input).get()), BREVIK_OK);

        const Seen s = lastSeen();
        EXPECT_EQ(s.path, o.path);
        // The SOAPAction header carries its value in double quotes, while the table holds it bare.
        EXPECT_EQ(s.soapAction, std::string("\"") + o.soapAction + "\"");
        EXPECT_EQ(s.contentType, "text/xml; charset=utf-8");
        const Parsed p = parseRequest(s.body);
        ASSERT_TRUE(p.envelopeOk) << s.body;
        EXPECT_EQ(p.element, o.request);
        EXPECT_EQ(p.elementNs, o.ns);
        ASSERT_EQ(p.fields.size(), 1u);
        EXPECT_EQ(p.fields[0].first, std::string(o.ns) + "|" + o.field);
        if (o.document) {
            // The document goes as its UTF-8 bytes; only the signed UBD
            // export trims it first.
            const bool trims = std::string(o.name).rfind("UDBSendEDocument", 0) == 0;
            // For UDBSendEDocument and its _test twin the decoded bytes must lack the outer white
            // space of kDocument; the other document exports must send it.
            const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(p.fields[0].second));
            EXPECT_EQ(sent, (trims ? kDocument.trimmed() : kDocument).toUtf8());
        } else {
            EXPECT_EQ(p.fields[0].second, input.toStdString());
        }

        // With the first field present the text reads "<UPO>ąę</UPO>*301*Dokument ...", plus a
        // closing "*" where finalStar is set.
        const QString tail = QStringLiteral("*301*Dokument w trakcie przetwarzania * sprawdź ponownie") +
                             (o.finalStar ? QStringLiteral("*") : QString());
        EXPECT_EQ(slot.text(), QString::fromStdString(firstValue) + tail);

        // Without the first field the call still succeeds and its place stays empty, so the text
        // starts with "*301*".
        reply = Reply::WithoutFirst;
        Slot without;
        ASSERT_EQ(o.fn(without.ptr(), bstr(input).get()), BREVIK_OK);
        EXPECT_EQ(without.text(), tail);
    }
}

TEST_F(SoapServices, FaultOrDroppedConnectionFailsWithSlotUntouched) {
    for (const Operation &o : kOperations) {
        SCOPED_TRACE(o.name);
        op = &o;
        // Pairs each bad reply with its status: a fault that came through is told apart from an
        // answer that broke off.
        for (const auto &[r, status] :
             {std::pair{Reply::Fault, BREVIK_E_FAULT}, std::pair{Reply::Drop, BREVIK_E_NETWORK}}) {
            reply = r;
            Slot slot;
            EXPECT_EQ(o.fn(slot.ptr(), bstr(QStringLiteral("x")).get()), status);
            EXPECT_TRUE(slot.untouched());
        }
    }
}

TEST_F(SoapServices, UnreachableOrMalformedAnswerFails) {
    // Row 0 is SendEDocument, the export called below, so the first case is a control that must
    // succeed; the other cases then fail because of their URL alone.
    op = &kOperations[0];
    reply = Reply::WithFirst;
    struct Case {
        std::string url;
        int status;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(port) + "/edek/", BREVIK_OK},
        {"http://127.0.0.1:1/edek/", BREVIK_E_NETWORK},
        {"file:///etc/passwd", BREVIK_E_NETWORK}, // only http and https are spoken
    };
    for (const Case &c : cases) {
        setenv("BREVIK_EDEK_URL", c.url.c_str(), 1);
        Slot slot;
        EXPECT_EQ(SendEDocument(slot.ptr(), bstr(QStringLiteral("x")).get()), c.status) << c.url;
        // The slot must change on success and stay as it was on each failure.
        EXPECT_EQ(slot.untouched(), c.status != BREVIK_OK);
    }

    // The answer of another operation is no answer to this one.
    setenv("BREVIK_EDEK_URL", cases[0].url.c_str(), 1);
    op = &kOperations[2]; // the server now answers requestUPOResponse
    Slot wrong;
    // The envelope and namespace are right and only the response element differs, which must be
    // reported as BREVIK_E_RESPONSE and not as a network error.
    EXPECT_EQ(SendEDocument(wrong.ptr(), bstr(QStringLiteral("x")).get()), BREVIK_E_RESPONSE);
    EXPECT_TRUE(wrong.untouched());
}

TEST_F(SoapServices, SettingsFileNamesTheEndpoint) {
    op = &kOperations[3];
    // Takes away the address given by SetUp, leaving the settings file to name the endpoint.
    unsetenv("BREVIK_EDEK_TEST_URL");
    const QString ini = tmp.path() + QStringLiteral("/brevik.ini");
    // The comment line, the indented key and the spaces around "=" are there on purpose: the
    // reader of the file must cope with all three. %1 becomes the port of the running server.
    writeFile(ini, QStringLiteral("[Bramka]\n; loopback\n EdekTestUrl = http://127.0.0.1:%1/from-ini/\n")
                       .arg(port)
                       .toUtf8());
    setenv("BREVIK_INI", ini.toUtf8().constData(), 1);
    Slot slot;
    ASSERT_EQ(SendEDocument_test(slot.ptr(), bstr(QStringLiteral("x")).get()), BREVIK_OK);
    // No other setting uses /from-ini/, so this path shows that the address came from the file.
    EXPECT_EQ(lastSeen().path, "/from-ini/");
}
