/*
 * Runs HTTPS requests on libcurl and hands back status and body. get, post and putFile build a
 * Request, which sets the shared options, then add those of their own method and call perform,
 * which fills the Answer from the Sink that collect has appended to. The CA bundle is read once in
 * the client's constructor and lent to the handles by address. Redirects are handled in get, with
 * a fresh Request per hop, since curl's own following is switched off.
 */
#include "signer/HttpsClient.h"

#include "common/CurlPtr.h"
#include "signer/OpenSslPtr.h"
#include "signer/UserNotice.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <QFile>
#include <QUrl>

#include <memory>

using namespace signer;

namespace {

constexpr int kMaxRedirects = 5;
constexpr const char *kUserAgent = "Taliron VantelSignXML/1.0";

using SlistPtr = CurlSlistPtr;

// overflow tells the size cap apart from other failures: when collect returns 0 for a non-empty
// block, curl itself reports just a write error.
struct Sink {
    QByteArray body;
    bool overflow = false;
};

size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // Summed in 64 bits before appending, so the body cannot grow past the cap. With 32 << 20 =
    // 33554432 bytes, a body of exactly that size passes and one more byte sets overflow.
    if (qint64(sink->body.size()) + qint64(n) > THttpsClient::kMaxAnswer) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

size_t readFile(char *buffer, size_t size, size_t count, void *user) {
    const qint64 n = static_cast<QFile *>(user)->read(buffer, qint64(size * count));
    // Zero tells curl the upload is complete, so a read error needs the abort code; a plain cast
    // of -1 would become a huge byte count.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// Adds the bundle's certificates to the store curl has filled with the
// system's.
CURLcode addCaBundle(CURL *, void *sslCtx, void *user) {
    const QByteArray &pem = *static_cast<const QByteArray *>(user);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslCtx));
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    int added = 0;
    // Stops at the first block that does not read as a certificate, be it the end or a damaged
    // entry; those after it are not added.
    while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1)
            ++added;
        // The store holds its own reference to an added certificate, so this one is released
        // whether or not the add succeeded.
        X509_free(cert);
    }
    ERR_clear_error(); // the end of the bundle reads as an error
    // A bundle that yields no certificate fails the connection instead of quietly going on with
    // the system's alone.
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// One curl handle with the common options.
class Request {
public:
    Request(const QByteArray &url, const QByteArray &caPem, long stall, long total)
        : curl_(curl_easy_init()) {
        if (!curl_)
            return;
        CURL *c = curl_.get();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        // get must see the 3xx itself to put the target through mayFollow.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, THttpsClient::kConnectTimeoutSec);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, total);
        curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        // curl keeps this address, so a Request has to stay where it was built until perform is
        // done.
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink_);
        if (!caPem.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addCaBundle);
            // Also kept as an address: the array must outlive the transfer. Callers pass the
            // client's caPem_, which does.
            curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &caPem);
        }
    }

    CURL *handle() const { return curl_.get(); }

    void setHeaders(const QList<QByteArray> &lines) {
        for (const QByteArray &line : lines) {
            curl_slist *l = curl_slist_append(headers_.get(), line.constData());
            if (!l)
                return;
            // Appending to a non-empty list returns the same head, so reset without release would
            // free the list it has just been given. On failure the old list is still owned by
            // headers_.
            headers_.release();
            headers_.reset(l);
        }
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers_.get());
    }

    THttpsClient::Answer perform() {
        THttpsClient::Answer a;
        if (!curl_)
            return a;
        const CURLcode rc = curl_easy_perform(curl_.get());
        // An error status such as 404 is still an answer here: rc speaks of the transfer, not of
        // the HTTP result.
        if (rc != CURLE_OK || sink_.overflow) {
            UserNotice::note(
                QStringLiteral("Brak odpowiedzi serwera: %1")
                    .arg(QString::fromUtf8(sink_.overflow ? "odpowiedź za duża" : curl_easy_strerror(rc))));
            return a;
        }
        a.answered = true;
        curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &a.status);
        a.body = std::move(sink_.body);
        return a;
    }

    QByteArray redirectTarget() const {
        char *location = nullptr;
        // curl resolves a relative Location against the current address. The string belongs to the
        // handle, hence the copy.
        curl_easy_getinfo(curl_.get(), CURLINFO_REDIRECT_URL, &location);
        return location ? QByteArray(location) : QByteArray();
    }

private:
    CurlPtr curl_;
    SlistPtr headers_;
    Sink sink_;
};

} // namespace

// The same scheme, host and port: a redirect never takes the answer from
// another service.
bool THttpsClient::mayFollow(const QByteArray &from, const QByteArray &to) {
    const QUrl a = QUrl::fromEncoded(from), b = QUrl::fromEncoded(to);
    return a.isValid() && b.isValid() && !b.host().isEmpty() && a.scheme() == QLatin1String("https") &&
           b.scheme() == a.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

THttpsClient::THttpsClient(const QString &caBundle) : THttpsClient(caBundle, Limits()) {}

THttpsClient::THttpsClient(const QString &caBundle, const Limits &limits) : limits_(limits) {
    // curl counts these calls; the destructor makes the matching cleanup.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (caBundle.isEmpty())
        return;
    QFile f(caBundle);
    // An unreadable bundle is reported but not fatal: caPem_ stays empty and addCaBundle is not
    // installed. At most 4 << 20 = 4194304 bytes are read.
    if (f.open(QIODevice::ReadOnly))
        caPem_ = f.read(4 << 20);
    else
        UserNotice::note(QStringLiteral("Nie można odczytać pliku certyfikatów CA %1; ufam tylko systemowym.")
                             .arg(caBundle));
}

THttpsClient::~THttpsClient() {
    curl_global_cleanup();
}

THttpsClient::Answer THttpsClient::get(const QByteArray &url) const {
    QByteArray current = url;
    for (int hop = 0;; ++hop) {
        Request r(current, caPem_, limits_.stall, limits_.total);
        curl_easy_setopt(r.handle(), CURLOPT_HTTPGET, 1L);
        Answer a = r.perform();
        // hop runs from 0 to 5, so at most six requests are sent; a 3xx at hop 5 is returned as it
        // is.
        if (!a.answered || a.status < 300 || a.status >= 400 || hop == kMaxRedirects)
            return a;
        const QByteArray next = r.redirectTarget();
        if (next.isEmpty() || !mayFollow(current, next))
            return a; // another host is not followed: its answer is the 3xx
        current = next;
    }
}

THttpsClient::Answer THttpsClient::post(const QByteArray &url, const QByteArray &body,
                                        const QByteArray &contentType) const {
    Request r(url, caPem_, limits_.stall, limits_.total);
    curl_easy_setopt(r.handle(), CURLOPT_POST, 1L);
    // curl does not copy the body; it stays valid because perform finishes within this call. The
    // explicit size lets zero bytes through.
    curl_easy_setopt(r.handle(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(r.handle(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // "Expect:" without a value removes the header curl may add for larger bodies, which would
    // make it wait for a 100 Continue.
    r.setHeaders({"Content-Type: " + contentType, "Expect:"});
    return r.perform();
}

THttpsClient::Answer THttpsClient::putFile(const QByteArray &url, const QString &file,
                                           const Headers &headers) const {
    QFile f(file);
    // An unreadable file gives the same unanswered result as a failed connection, with no request
    // sent.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Request r(url, caPem_, limits_.stall, limits_.uploadTotal);
    curl_easy_setopt(r.handle(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(r.handle(), CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(r.handle(), CURLOPT_READDATA, &f);
    // The length is announced before the body is read, so the file must not change during the
    // upload.
    curl_easy_setopt(r.handle(), CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
    QList<QByteArray> lines{"Expect:"};
    for (const auto &h : headers)
        lines << h.first + ": " + h.second;
    r.setHeaders(lines);
    return r.perform();
}
