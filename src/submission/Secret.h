#pragma once

#include <QByteArray>
#include <QString>

// A PIN, a password or an amount (or a document holding one) in memory: its
// own buffer, never copied (only moved), overwritten when it goes. While any
// is held the process cannot dump core (PR_SET_DUMPABLE off, RLIMIT_CORE
// 0); both come back as they were when the last one goes.
class TSecret {
public:
    TSecret() = default;
    // size bytes of zeros, to be written through data().
    explicit TSecret(qsizetype size);
    TSecret(const char *bytes, qsizetype size);
    ~TSecret();
    TSecret(TSecret &&other) noexcept;
    TSecret &operator=(TSecret &&other) noexcept;
    TSecret(const TSecret &) = delete;
    TSecret &operator=(const TSecret &) = delete;

    // Takes the bytes (the text as UTF-8) and overwrites the source.
    static TSecret take(QByteArray &bytes);
    static TSecret take(QString &text);
    // The file's bytes; an empty secret when it cannot be read (why in *error).
    static TSecret readFile(const QString &path, QString *error);

    // Zero-terminated.
    const char *data() const { return data_ ? data_ : ""; }
    char *data() { return data_; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Shortens it to the text before the first zero byte.
    void cutAtZero();
    bool contains(const QByteArray &bytes) const;

    // Overwrites what a Qt container holds, and every copy sharing it.
    static void wipe(QByteArray &bytes);
    static void wipe(QString &text);
    // Whether core dumps are off now.
    static bool dumpsOff();

private:
    void release();

    char *data_ = nullptr;
    qsizetype size_ = 0;
};
