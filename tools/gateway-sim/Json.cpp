/*
 * Appends JSON to one buffer, with a flag telling whether the next item needs a comma before it:
 * values and closing brackets set it, separate uses it up. Nesting isn't checked, so the caller
 * must pair begin and end calls and follow each key with one value.
 */
#include "Json.h"

void JsonWriter::separate() {
    if (needComma_)
        out_ += ',';
    needComma_ = false;
}

JsonWriter &JsonWriter::beginObject() {
    separate();
    out_ += '{';
    return *this;
}

JsonWriter &JsonWriter::endObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}

JsonWriter &JsonWriter::beginArray() {
    separate();
    out_ += '[';
    return *this;
}

JsonWriter &JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

// Leaves the comma flag cleared, so the value after the colon gets no comma.
JsonWriter &JsonWriter::key(const char *name) {
    separate();
    out_ += quote(QString::fromUtf8(name));
    out_ += ':';
    return *this;
}

JsonWriter &JsonWriter::value(const QString &text) {
    separate();
    out_ += quote(text);
    needComma_ = true;
    return *this;
}

JsonWriter &JsonWriter::value(qint64 number) {
    separate();
    out_ += QByteArray::number(number);
    needComma_ = true;
    return *this;
}

QByteArray JsonWriter::quote(const QString &text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    return out + '"';
}
