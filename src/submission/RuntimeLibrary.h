#pragma once

#include <QString>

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
