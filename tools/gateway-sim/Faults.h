#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// Faults that make one stage misbehave, for the program's error paths:
//   init:500  init:html[=HTTP]  init:drop  init:noblobname
//   blob:500  blob:slow=S
//   finish:500  finish:body=TEXT
//   status:html[=HTTP]  status:nocode  status:code=N
// A stage has at most one fault; a later one replaces it. A fault lasts
// until cleared, or for the given number of requests of its stage.
class Faults {
public:
    struct Fault {
        QString stage; // init, blob, finish, status
        QString kind;  // 500, html, drop, noblobname, slow, body, nocode, code
        QString arg;
        int remaining = -1; // -1: until cleared
    };

    // Nullopt with the reason in *why when the text names no known fault.
    static std::optional<Fault> parse(const QString &text, QString *why);

    void set(const Fault &f);
    void clear();
    // The fault for this request of the stage, if any (counts it down).
    std::optional<Fault> take(const QString &stage);
    QByteArray describe() const; // JSON list, for the admin endpoint

private:
    mutable std::mutex mutex_;
    QHash<QString, Fault> faults_;
};
