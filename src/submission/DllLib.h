#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// What a binding raises: one of the fixed messages of its library. Callers
// catch it and put their own stage message in its place.
class EDllLibError : public std::exception {
public:
    explicit EDllLibError(const QString &message) : message_(message), utf8_(message.toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A library loaded by file name for one call: from the program folder
// first, then by bare name through the system's search order. Unloaded when
// it goes out of scope.
class TRuntimeLibrary {
public:
    explicit TRuntimeLibrary(const QString &fileName);
    ~TRuntimeLibrary();
    TRuntimeLibrary(const TRuntimeLibrary &) = delete;
    TRuntimeLibrary &operator=(const TRuntimeLibrary &) = delete;

    bool isLoaded() const { return handle_ != nullptr; }
    // The address of an export, or null.
    void *symbol(const QString &name) const;

    // The folder searched first: the program folder (TPathInit), else the
    // executable's folder; ends with "/".
    static QString programFolder();

private:
    void *handle_ = nullptr;
};

// Bindings to the libraries loaded at run time. Each call loads its library,
// calls one function and releases the library again, on every path.
class TdllLib {
public:
    TdllLib() = delete;

    // The file name of brevik on this platform.
    static QString BrevikFileName();

    // Calls the brevik export AFuncName with three texts and returns the
    // text of its result slot. Raises EDllLibError with brevik's load,
    // missing-function or call-failure message.
    static QString GetEDeklDLLFunction(const QString &AFuncName, const QString &P1, const QString &P2,
                                       const QString &P3);
};
