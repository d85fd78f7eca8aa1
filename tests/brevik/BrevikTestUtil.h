#pragma once

#include "brevik/brevik.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>

inline sysstring::Ptr bstr(const QString &s) {
    return sysstring::Ptr(sysstring::alloc(s.toStdU16String()));
}

inline QString qs(const char16_t *s) {
    const auto v = sysstring::view(s);
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

// The bytes behind a result that maps each byte to one character.
inline std::string bytesOf(const char16_t *s) {
    std::string out;
    for (const char16_t c : sysstring::view(s)) {
        EXPECT_LE(unsigned(c), 0xFFu);
        out += char(c);
    }
    return out;
}

// A result slot that starts out holding a known string, so a test sees
// whether a failed call left it alone.
class Slot {
public:
    Slot() : sentinel_(sysstring::alloc(u"before")), value_(sentinel_) {}
    ~Slot() {
        if (value_ != sentinel_)
            SysFreeString(value_);
        SysFreeString(sentinel_);
    }
    BSTR *ptr() { return &value_; }
    BSTR get() const { return value_; }
    QString text() const { return qs(value_); }
    bool untouched() const { return value_ == sentinel_ && qs(value_) == QStringLiteral("before"); }

private:
    BSTR sentinel_;
    BSTR value_;
};

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
