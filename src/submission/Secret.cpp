#include "submission/Secret.h"

#include "common/SystemErrorText.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// How many secrets are held, and how core dumps were before the first.
std::mutex guardMutex;
int held = 0;
int savedDumpable = 1;
rlim_t savedCore = 0;

void hold() {
    const std::lock_guard lock(guardMutex);
    if (held++ > 0)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    savedCore = limit.rlim_cur;
    savedDumpable = prctl(PR_GET_DUMPABLE);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
    prctl(PR_SET_DUMPABLE, 0);
}

void letGo() {
    const std::lock_guard lock(guardMutex);
    if (--held > 0)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = savedCore;
    setrlimit(RLIMIT_CORE, &limit);
    prctl(PR_SET_DUMPABLE, savedDumpable > 0 ? savedDumpable : 1);
}

void clear(void *p, size_t n) {
    if (p && n)
        explicit_bzero(p, n);
}

} // namespace

TSecret::TSecret(qsizetype size) {
    if (size <= 0)
        return;
    hold();
    data_ = static_cast<char *>(std::calloc(size_t(size) + 1, 1));
    if (!data_) {
        letGo();
        throw std::bad_alloc();
    }
    mlock(data_, size_t(size) + 1); // best effort: kept out of swap where allowed
    size_ = size;
}

TSecret::TSecret(const char *bytes, qsizetype size) : TSecret(size) {
    if (size_ > 0)
        std::memcpy(data_, bytes, size_t(size));
}

TSecret::~TSecret() {
    release();
}

void TSecret::release() {
    if (!data_)
        return;
    clear(data_, size_t(size_) + 1);
    munlock(data_, size_t(size_) + 1);
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    letGo();
}

TSecret::TSecret(TSecret &&other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

TSecret &TSecret::operator=(TSecret &&other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

TSecret TSecret::take(QByteArray &bytes) {
    TSecret s(bytes.constData(), bytes.size());
    wipe(bytes);
    bytes.clear();
    return s;
}

TSecret TSecret::take(QString &text) {
    QByteArray utf8 = text.toUtf8();
    wipe(text);
    text.clear();
    return take(utf8);
}

TSecret TSecret::readFile(const QString &path, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = TSystemErrorText::of(f);
        return {};
    }
    const qint64 size = f.size();
    // A DaneAutoryzujace document or a PIN is small; a larger file is no such thing.
    if (size <= 0 || size > 64 * 1024) {
        if (error)
            *error = size <= 0 ? QStringLiteral("plik jest pusty") : QStringLiteral("plik jest za duży");
        return {};
    }
    TSecret s{qsizetype(size)};
    if (f.read(s.data(), size) != size) {
        if (error)
            *error = TSystemErrorText::of(f);
        return {};
    }
    return s;
}

void TSecret::cutAtZero() {
    if (data_)
        size_ = qsizetype(std::strlen(data_));
}

bool TSecret::contains(const QByteArray &bytes) const {
    if (bytes.isEmpty() || !data_)
        return false;
    return memmem(data_, size_t(size_), bytes.constData(), size_t(bytes.size())) != nullptr;
}

// Every copy that shares the bytes is overwritten too (a line edit's text
// and the copy it gave); data that is not the heap's (a literal) is left.
void TSecret::wipe(QByteArray &bytes) {
    auto &d = bytes.data_ptr();
    if (d.isMutable())
        clear(const_cast<char *>(d.data()), size_t(d.size));
}

void TSecret::wipe(QString &text) {
    auto &d = text.data_ptr();
    if (d.isMutable())
        clear(const_cast<char16_t *>(d.data()), size_t(d.size) * sizeof(char16_t));
}

bool TSecret::dumpsOff() {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    return prctl(PR_GET_DUMPABLE) == 0 && limit.rlim_cur == 0;
}
