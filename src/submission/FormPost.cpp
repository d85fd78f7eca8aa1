/*
 * Sends one form body over HTTPS with libcurl and returns the answer as a value. EncodeForm
 * prepares the body, and Post sets up a fresh handle, runs the transfer in the calling thread and
 * fills a Result. Failures are reported in Result.error and not thrown. An HTTP error status still
 * counts as a completed exchange, so callers have to check completed first and status after it.
 */
#include "submission/FormPost.h"

#include "common/CurlPtr.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// call_once keeps threads that post at the same time from initializing libcurl twice or using it
// half initialized.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *body = static_cast<QByteArray *>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the cap; exactly 1048576 bytes still
    // pass. With 1048000 collected, a block of 1000 would make 1049000 and ends the transfer.
    if (body->size() + qsizetype(n) > TFormPost::MaxAnswer)
        return 0; // ends the transfer with a write error
    body->append(data, qsizetype(n));
    return n;
}

// The system's CA bundle followed by the extra one, so both are trusted.
QByteArray caBundle(const QString &caFile) {
    QByteArray pem;
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // The cainfo field exists only in version structures of that age or newer, hence the age test
    // before it is read.
    const char *systemFile = (info && info->age >= CURLVERSION_SEVENTH && info->cainfo)
                                 ? info->cainfo
                                 : "/etc/ssl/certs/ca-certificates.crt";
    QFile sys(QString::fromLocal8Bit(systemFile));
    // The added newline keeps the last line of the system file apart from the first line of the
    // extra one. A file that cannot be opened is simply left out.
    if (sys.open(QIODevice::ReadOnly))
        pem = sys.readAll() + '\n';
    QFile extra(caFile);
    if (extra.open(QIODevice::ReadOnly))
        pem += extra.readAll();
    return pem;
}

} // namespace

QByteArray TFormPost::EncodeForm(const QList<QPair<QString, QString>> &fields) {
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Encoding each part by itself keeps "&" and "=" inside a value from being read as
        // separators: name "a b" with value "x&y" gives "a%20b=x%26y".
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

TFormPost::Result TFormPost::Post(const QString &url, const QByteArray &body, const QString &caFile,
                                  int timeoutSeconds, int stallSeconds) {
    globalInit();
    Result result;
    CurlPtr curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("curl_easy_init");
        return result;
    }
    CurlSlistPtr headers(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    const QByteArray target = url.toUtf8();
    // Declared outside the block below because libcurl is told not to copy it (CURL_BLOB_NOCOPY)
    // and reads it during the transfer.
    QByteArray bundle;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, target.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the body, so it must stay alive until the
    // transfer ends. The explicit size below saves it from measuring the body up to a zero byte.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        bundle = caBundle(caFile);
        curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_NOCOPY};
        // Takes the place of libcurl's default CA file, which is why the bundle starts with the
        // system's certificates.
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Connecting gets at most 30 seconds of the total: a limit of 300 gives 30, a limit of 10
    // gives 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMin(timeoutSeconds, 30)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(stallSeconds));
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Taliron");
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        result.error = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(rc));
        // Drops a partly received answer so that it cannot be taken for a whole one; status stays
        // 0 as well.
        result.body.clear();
        return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.completed = true;
    return result;
}
