#include "brevik/SoapClient.h"

#include "brevik/Error.h"
#include "common/CurlPtr.h"
#include "common/LibXmlPtr.h"
#include "common/XmlEscape.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

namespace brevik {

namespace {

// Accepted in answers only; soapEnvelope writes its requests in the 1.1 namespace.
constexpr const char *kSoap12Envelope = "http://www.w3.org/2003/05/soap-envelope";
// A UPO is a few kilobytes; this only stops a runaway answer.
constexpr size_t kMaxAnswer = 64u << 20;

// A SOAP message carries no document type declaration; the parse stops at
// one, before any entity it declares is read.
void stopAtDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlStopParser(ctxt);
    // readAnswer tests this flag after the parse, so clearing it makes the half-read document be
    // dropped and null returned.
    ctxt->wellFormed = 0;
}

xmlDoc *readAnswer(std::string_view body) {
    XmlParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(body.data(), int(body.size())));
    if (!ctxt)
        return nullptr;
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ctxt->sax->internalSubset = stopAtDoctype;
    ctxt->sax->externalSubset = stopAtDoctype;
    xmlParseDocument(ctxt.get());
    if (!ctxt->wellFormed)
        return nullptr;
    xmlDoc *doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    return doc;
}

// Reached from both soapCall and parseSoapReply, whichever runs first. call_once makes threads
// that arrive together wait until both libraries are ready.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        xmlInitParser();
    });
}

void appendEscaped(std::string &out, std::string_view text, XmlEscape::Context context) {
    if (!XmlEscape::append(out, text, context, XmlEscape::Controls::Refuse))
        throw Error(BREVIK_E_ARGUMENT, "a control character cannot be sent in XML");
}

// Compares the namespace itself, so the prefix chosen by the service does not matter.
bool isSoapEnvelopeNs(const xmlNode *n) {
    if (!n->ns || !n->ns->href)
        return false;
    const char *href = reinterpret_cast<const char *>(n->ns->href);
    return std::strcmp(href, kSoap11Envelope) == 0 || std::strcmp(href, kSoap12Envelope) == 0;
}

bool named(const xmlNode *n, const char *local) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(n->name), local) == 0;
}

// Skips the whitespace and comments that may stand between tags. A null node gives null, so
// parseSoapReply can pass on a Body it did not find.
const xmlNode *firstElement(const xmlNode *n) {
    for (const xmlNode *c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// libcurl hands over the answer in pieces, so the limit is tested on the running total: 67108864
// bytes still pass, one more does not. A refused piece surfaces in soapCall as BREVIK_E_NETWORK.
size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *out = static_cast<std::string *>(user);
    const size_t n = size * count;
    if (out->size() + n > kMaxAnswer)
        return 0; // makes the transfer fail
    out->append(data, n);
    return n;
}

} // namespace

bool SoapReply::has(std::string_view name) const {
    for (const auto &f : fields_)
        if (f.first == name)
            return true;
    return false;
}

// Fields keep document order, so the first of several children with the same name wins. Use has()
// to tell an absent child from an empty one.
std::string SoapReply::text(std::string_view name) const {
    for (const auto &f : fields_)
        if (f.first == name)
            return f.second;
    return {};
}

int SoapReply::integer(std::string_view name) const {
    if (!has(name))
        throw Error(BREVIK_E_RESPONSE, "the answer lacks " + std::string(name));
    std::string t = text(name);
    // from_chars takes neither surrounding blanks nor a plus sign, though xs:int allows both. A
    // text of blank, plus, 12, line feed is therefore cut down to 12 before it is read.
    const size_t b = t.find_first_not_of(" \t\r\n");
    const size_t e = t.find_last_not_of(" \t\r\n");
    t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    if (!t.empty() && t.front() == '+')
        t.erase(0, 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be used up: 12a stops at the letter and is refused, and so is a number
    // too large for int.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw Error(BREVIK_E_RESPONSE, std::string(name) + " is not a number: " + t);
    return value;
}

std::string soapEnvelope(const SoapRequest &request) {
    std::string xml;
    size_t size = 256;
    // A size estimate to avoid regrowth. A field named Upo with 100 characters counts 100 + 6 + 16
    // = 122, and its unescaped form takes 117; escapes that need more just make the string grow.
    for (const auto &f : request.fields)
        size += f.text.size() + 2 * f.name.size() + 16;
    xml.reserve(size);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<soapenv:Envelope xmlns:soapenv=\"";
    xml += kSoap11Envelope;
    xml += "\" xmlns:ns=\"";
    appendEscaped(xml, request.ns, XmlEscape::Context::Attribute);
    xml += "\"><soapenv:Body><ns:";
    // Element and field names go in unescaped, so they must already be valid XML names; the field
    // texts and the namespace are escaped.
    xml += request.element;
    xml += '>';
    for (const auto &f : request.fields) {
        xml += "<ns:" + f.name + '>';
        appendEscaped(xml, f.text, XmlEscape::Context::Text);
        xml += "</ns:" + f.name + '>';
    }
    xml += "</ns:" + request.element + "></soapenv:Body></soapenv:Envelope>";
    return xml;
}

SoapReply parseSoapReply(long httpStatus, std::string_view body, std::string_view responseElement) {
    initOnce();
    XmlDocPtr doc;
    if (!body.empty() && body.size() < size_t(INT32_MAX))
        doc.reset(readAnswer(body));
    const xmlNode *root = doc && !doc->intSubset ? xmlDocGetRootElement(doc.get()) : nullptr;
    const xmlNode *bodyNode = nullptr;
    if (root && named(root, "Envelope") && isSoapEnvelopeNs(root))
        for (const xmlNode *c = root->children; c && !bodyNode; c = c->next)
            if (named(c, "Body") && isSoapEnvelopeNs(c))
                bodyNode = c;
    const xmlNode *payload = firstElement(bodyNode);
    if (payload && named(payload, "Fault") && isSoapEnvelopeNs(payload))
        throw Error(BREVIK_E_FAULT, "SOAP fault");
    if (httpStatus != 200)
        throw Error(BREVIK_E_HTTP, "HTTP status " + std::to_string(httpStatus));
    const std::string expected(responseElement);
    if (!payload || !named(payload, expected.c_str()))
        throw Error(BREVIK_E_RESPONSE, "the answer is not " + expected);

    SoapReply reply;
    for (const xmlNode *c = payload->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        XmlCharPtr content(xmlNodeGetContent(c));
        reply.add(reinterpret_cast<const char *>(c->name),
                  content ? std::string(reinterpret_cast<const char *>(content.get())) : std::string());
    }
    return reply;
}

SoapReply soapCall(const SoapRequest &request, std::string_view responseElement) {
    initOnce();
    const std::string envelope = soapEnvelope(request);

    CurlPtr curl(curl_easy_init());
    if (!curl)
        throw Error(BREVIK_E_INTERNAL, "cannot start an HTTP client");
    CurlSlistPtr headers;
    for (const std::string &h : {std::string("Content-Type: text/xml; charset=utf-8"),
                                 "SOAPAction: \"" + request.soapAction + "\"", std::string("Expect:")}) {
        curl_slist *l = curl_slist_append(headers.get(), h.c_str());
        if (!l)
            throw std::bad_alloc();
        headers.release();
        headers.reset(l);
    }
    std::string answer;
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "brevik/1.0");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // No overall limit (a large document may take long to upload), but a
    // connection that stalls for two minutes is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        throw Error(BREVIK_E_NETWORK, curl_easy_strerror(rc));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return parseSoapReply(status, answer, responseElement);
}

} // namespace brevik
