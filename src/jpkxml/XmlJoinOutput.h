#pragma once

#include <QFileDevice>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Buffered writer of a merged file or of a spill of rows. The target
// appears only on commit; a spill is a temporary file that is read back.
class TXmlJoinOutput {
public:
    // Stands in a spill for a row number that is written when the spill is
    // copied (no XML text can hold it).
    static constexpr char kNumberMark = '\0';

    // The target (replaced on commit), or with an empty path a temporary
    // spill file in spillFolder (the system's temporary folder when empty).
    explicit TXmlJoinOutput(const QString &path, const QString &spillFolder = QString());
    ~TXmlJoinOutput();
    TXmlJoinOutput(const TXmlJoinOutput &) = delete;
    TXmlJoinOutput &operator=(const TXmlJoinOutput &) = delete;

    // False also when the target is no regular file (TTargetFile).
    bool open();
    bool targetRefused() const { return !refusal_.isEmpty(); }
    // A full disk or a target that is no file in the user's words; Qt's own
    // text otherwise.
    QString errorString() const;

    std::string &buf() { return buf_; }
    void tabs(int n) { buf_.append(size_t(n), '\t'); }
    void endLine() {
        buf_ += "\r\n";
        if (buf_.size() >= kFlushAt)
            flush();
    }
    void line(int indent, std::string_view text) {
        tabs(indent);
        buf_ += text;
        endLine();
    }
    // <name>value</name> with value already fit for element content; the
    // line of nearly every row value, so written in one go.
    void element(int indent, std::string_view name, std::string_view value) {
        const size_t at = buf_.size();
        buf_.resize(at + size_t(indent) + 2 * name.size() + value.size() + 7);
        char *p = buf_.data() + at;
        for (int i = 0; i < indent; ++i)
            *p++ = '\t';
        *p++ = '<';
        p = copyShort(p, name);
        *p++ = '>';
        p = copyShort(p, value);
        *p++ = '<';
        *p++ = '/';
        p = copyShort(p, name);
        *p++ = '>';
        *p++ = '\r';
        *p = '\n';
        if (buf_.size() >= kFlushAt)
            flush();
    }
    void escapedElement(int indent, std::string_view name, std::string_view value);

    bool flush();
    bool commit();
    bool failed() const { return failed_; }
    // Bytes written so far.
    qint64 size() const;

    // Moves everything a spill holds to the end of out. A spill is read
    // once: the part copied is given back to the file system as the copy
    // goes, so the merged file takes the pages the spill leaves rather
    // than as many again. False on a second call.
    bool appendTo(TXmlJoinOutput &out);
    // The same, writing number, number + 1, ... in place of each
    // kNumberMark; number is left at the next one. progress gets the bytes
    // read from this spill so far. keep: the spill is read again later (a
    // file merged with itself), so its bytes stay.
    bool copyNumbered(TXmlJoinOutput &out, long long &number, const std::function<void(qint64)> &progress,
                      bool keep = false);

private:
    static constexpr size_t kFlushAt = 1 << 20;

    // Names and values are mostly a few bytes: copied in two overlapping
    // words rather than through a call.
    static char *copyShort(char *to, std::string_view from) {
        const size_t n = from.size();
        const char *s = from.data();
        if (n >= 8 && n <= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(to, &a, 8);
            std::memcpy(to + n - 8, &b, 8);
        } else if (n >= 4 && n < 8) {
            std::uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 4, &b, 4);
        } else if (n > 0) {
            std::memcpy(to, s, n);
        }
        return to + n;
    }

    std::unique_ptr<QFileDevice> file_;
    std::string buf_;
    void fail();
    void release(qint64 upTo);

    qint64 written_ = 0;
    bool failed_ = false;
    bool noSpace_ = false;
    bool moved_ = false;
    qint64 released_ = 0;
    QString refusal_;
};
