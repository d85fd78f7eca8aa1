#pragma once

#include <QByteArray>
#include <QString>

// Writes JSON with the members in the order they are written: the gateway's
// answers have a fixed member order that QJsonObject (sorted) would lose.
class JsonWriter {
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(const char *name);
    JsonWriter &value(const QString &text);
    JsonWriter &value(qint64 number);
    QByteArray result() const { return out_; }

    static QByteArray quote(const QString &text);

private:
    void separate();
    QByteArray out_;
    bool needComma_ = false;
};
