#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

// The schemas folder: InitUpload.xsd for the metadata and the JPK schemas,
// each known by what its KodFormularza fixes: the kodSystemowy, the
// wersjaSchemy and the one code its text may hold. Imports by URL
// resolve to the file of the same name in the folder, never to the network.
class SchemaSet {
public:
    struct Form {
        QString systemCode;    // "JPK_VAT (3)"
        QString schemaVersion; // "1-1"
        QString formCode;      // "JPK_VAT": KodFormularza's text; empty when the schema leaves it open
        QString file;          // full path
        QString fileName;      // "Schemat_JPK_VAT(3)_v1-1.xsd"
    };

    explicit SchemaSet(const QString &folder);
    ~SchemaSet();
    SchemaSet(const SchemaSet &) = delete;
    SchemaSet &operator=(const SchemaSet &) = delete;

    // Empty when the folder is usable; otherwise what is wrong.
    QString error() const { return error_; }
    QString folder() const { return folder_; }

    // Empty list when valid.
    QStringList validateInitUpload(xmlDoc *doc) const;
    // Against SIG-2008_v2-0.xsd of the folder (the authorization data);
    // without that file only the root element is checked.
    QStringList validateAuthData(xmlDoc *doc) const;
    const Form *form(const QString &systemCode) const;
    QList<Form> forms() const { return forms_.values(); }
    // Compiled on first use; null (with the reason in *why) when it does not compile.
    xmlSchema *jpkSchema(const QString &systemCode, QString *why);

private:
    struct SchemaFree {
        void operator()(xmlSchema *s) const { xmlSchemaFree(s); }
    };
    using SchemaPtr = std::unique_ptr<xmlSchema, SchemaFree>;
    static SchemaPtr compile(const QString &file, QStringList *errors);

    QString folder_;
    QString error_;
    SchemaPtr initUpload_;
    SchemaPtr authData_;
    QHash<QString, Form> forms_;
    QHash<QString, std::shared_ptr<xmlSchema>> compiled_;
    std::mutex mutex_;
};
