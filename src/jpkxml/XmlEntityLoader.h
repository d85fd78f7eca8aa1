#pragma once

#include <QString>

// The one external entity loader of the process. Nothing is ever fetched
// from the network. While a TXmlSchemaFolderScope lives on a thread, every
// resource a schema asks for (import, include, redefine) is served from that
// folder by its file name, whatever URL or path the schema gives; outside
// such a scope only local files load.
class TXmlEntityLoader {
public:
    // Idempotent; called by every entry point of this folder before parsing.
    static void install();
};

class TXmlSchemaFolderScope {
public:
    explicit TXmlSchemaFolderScope(const QString &folder);
    ~TXmlSchemaFolderScope();
    TXmlSchemaFolderScope(const TXmlSchemaFolderScope &) = delete;
    TXmlSchemaFolderScope &operator=(const TXmlSchemaFolderScope &) = delete;

    static const QString *current();

private:
    QString folder_;
    const QString *previous_;
};
