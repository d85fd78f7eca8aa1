// A stand-in for the signing library, for the tests of the bindings and of
// the pipeline's stage logic. It speaks real HTTPS (libcurl, trusting
// TALIRON_GATEWAY_CA) to whatever gateway the test runs, and is steered by
// environment variables read at each call:
//   FAKE_VANTEL_LOG    file that gets one line per call: name|arg|arg...
//   FAKE_VANTEL_INIT   ok (default), fail, noaes
//   FAKE_VANTEL_CERT   the answer of SelectX509Certificate
//   FAKE_VANTEL_SIGN   ok (default), fail, nofile; an empty identifier gives 1
//   FAKE_VANTEL_THROW  name of a function that throws instead
// Arguments are read as zero-terminated UTF-8, as the real library reads them.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string env(const char *name, const char *fallback = "") {
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

void log(const std::string &line) {
    const std::string file = env("FAKE_VANTEL_LOG");
    if (file.empty())
        return;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
}

void enter(const char *func, std::initializer_list<const char *> args) {
    std::string line = func;
    for (const char *a : args)
        line += std::string("|") + (a ? a : "");
    log(line);
    if (env("FAKE_VANTEL_THROW") == func)
        throw std::runtime_error("fake failure");
}

bool exists(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return bool(f);
}

// The last text handed out; valid until the next call.
std::u16string g_answer;

const char16_t *answer(const std::string &utf8) {
    // Test answers are ASCII or UTF-8; a plain decoder is enough here.
    g_answer.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            g_answer += char16_t(0xD800 + (cp >> 10));
            g_answer += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            g_answer += char16_t(cp);
        }
    }
    return g_answer.c_str();
}

size_t collect(char *data, size_t size, size_t n, void *user) {
    static_cast<std::string *>(user)->append(data, size * n);
    return size * n;
}

// One request; the body of any HTTP answer, or nothing when there was none.
bool request(const char *method, const std::string &url, const std::string *body, const char *contentType,
             std::string &out, long &status) {
    CURL *c = curl_easy_init();
    if (!c)
        return false;
    curl_slist *headers = nullptr;
    if (contentType)
        headers = curl_slist_append(headers, contentType);
    if (std::strcmp(method, "PUT") == 0)
        headers = curl_slist_append(headers, "x-ms-blob-type: BlockBlob");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    if (body) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    const std::string ca = env("TALIRON_GATEWAY_CA");
    if (!ca.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
    const bool ok = curl_easy_perform(c) == CURLE_OK;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return ok;
}

} // namespace

FAKE_EXPORT const char16_t *HttpsGetUni(const char *url) {
    enter("HttpsGetUni", {url});
    std::string body;
    long status = 0;
    if (!request("GET", url, nullptr, nullptr, body, status))
        body.clear();
    return answer(body);
}

FAKE_EXPORT int DoJpkInitUploadFile(const char *folder, const char *xml, const char *metadata,
                                    const char *zip, const char *aes, const char *keyFile) {
    enter("DoJpkInitUploadFile", {folder, xml, metadata, zip, aes, keyFile});
    const std::string mode = env("FAKE_VANTEL_INIT", "ok");
    const std::string dir = folder;
    if (mode == "fail" || !exists(dir + zip) || exists(dir + aes) || exists(dir + metadata))
        return 5;
    if (mode != "noaes" && !writeFile(dir + aes, "AES:" + readFile(dir + zip)))
        return 6;
    return writeFile(dir + metadata, "<InitUpload/>") ? 0 : 6;
}

FAKE_EXPORT const char16_t *SendStreamHttpsUni(const char *url, const char *file) {
    enter("SendStreamHttpsUni", {url, file});
    const std::string content = readFile(file);
    std::string body;
    long status = 0;
    if (!request("POST", url, &content, "Content-Type: application/xml", body, status))
        body.clear();
    return answer(body);
}

FAKE_EXPORT int DoSignXMLFile(const char *p1, const char *p2) {
    enter("DoSignXMLFile", {p1, p2});
    return 0;
}

FAKE_EXPORT int DoSignXMLFile_WithSerial(const char *in, const char *out, const char *serial) {
    enter("DoSignXMLFile_WithSerial", {in, out, serial});
    const std::string mode = env("FAKE_VANTEL_SIGN", "ok");
    if (!serial || !*serial)
        return 1;
    if (mode == "fail")
        return 7;
    if (mode == "nofile")
        return 0;
    return writeFile(out, readFile(in) + "<!-- " + serial + " -->") ? 0 : 7;
}

FAKE_EXPORT const char16_t *SelectX509Certificate() {
    enter("SelectX509Certificate", {});
    return answer(env("FAKE_VANTEL_CERT", "A1B2C3#Jan Kowalski#Certum CA"));
}

FAKE_EXPORT int SendJpkBlobToAzure(const char *url, const char *file) {
    enter("SendJpkBlobToAzure", {url, file});
    const std::string content = readFile(file);
    std::string body;
    long status = 0;
    if (!request("PUT", url, &content, "Content-Type: application/octet-stream", body, status))
        return 2;
    return status == 201 || status == 200 ? 0 : 3;
}
