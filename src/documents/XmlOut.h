#pragma once

#include "common/XmlEscape.h"

#include <QString>

#include <string>
#include <string_view>

class QSaveFile;
class QVariant;

// The buffered writer of a rebuilt document: UTF-8, CR LF line ends, TAB
// indentation, texts escaped once. Written in blocks, so memory stays flat
// whatever the document's size; a write that fails throws std::runtime_error
// with the Polish message.
class TXmlOut {
public:
    explicit TXmlOut(QSaveFile &file);

    void raw(const char *s) { buf_ += s; }
    void raw(std::string_view s) { buf_ += s; }
    // Line break and indentation before an element at this depth.
    void indent(int depth) {
        buf_ += "\r\n";
        buf_.append(size_t(depth), '\t');
    }
    void open(int depth, std::string_view name) {
        indent(depth);
        tag("<", name);
    }
    void close(int depth, std::string_view name) {
        indent(depth);
        tag("</", name);
    }
    // An element with its text (UTF-8, escaped here).
    void element(int depth, std::string_view name, std::string_view utf8) {
        indent(depth);
        tag("<", name);
        XmlEscape::append(buf_, utf8, XmlEscape::Context::Text);
        tag("</", name);
        maybeFlush();
    }
    void element(int depth, std::string_view name, const QString &text);
    // Text escaped once; characters XML cannot carry are left out.
    void escaped(const QString &text, bool attribute = false);
    void maybeFlush() {
        if (buf_.size() >= kChunk)
            flush();
    }
    void flush();

    // An amount in whole units of its scale as text with two decimals,
    // exactly as TMoney gives it; scales past two go through TMoney for its
    // rounding.
    static void appendAmount(std::string &out, qint64 units, int scale);
    // A stored date as "yyyy-mm-dd" (a text that is no date stays as it is).
    static QString dateText(const QVariant &v);

private:
    void tag(const char *open, std::string_view name) {
        buf_ += open;
        buf_ += name;
        buf_ += '>';
    }

    static constexpr size_t kChunk = 1 << 16;
    QSaveFile &file_;
    std::string buf_;
};
