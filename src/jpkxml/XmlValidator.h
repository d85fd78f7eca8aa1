#pragma once

#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Decides whether a JPK file may take part in a merge: first whether it is
// well-formed XML, then whether it conforms to the schema registered for the
// namespace of its root element. Every *.xsd directly in the schema folder is
// registered under its targetNamespace (a later file of the same namespace
// replaces an earlier one); imports and includes resolve to files of that
// folder by file name, never to the network. Files are read as a stream, so
// memory stays flat whatever their size.
class TXmlValidator {
public:
    // done and total in bytes of the files being checked.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Throws std::runtime_error when a schema file of the folder does not load.
    explicit TXmlValidator(const QString &sPathXSD);
    virtual ~TXmlValidator();
    TXmlValidator(const TXmlValidator &) = delete;
    TXmlValidator &operator=(const TXmlValidator &) = delete;

    // Optional; called now and then during long checks.
    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // True when the file is well-formed; otherwise ErrorMsg holds the
    // position message.
    bool IsStructureXMLValid(const QString &XmlFile, QString &ErrorMsg);
    // Structure check, then schema check, of one file; on failure outMessage
    // says why ("Błędna struktura XML" or "JPK niezgodny ze schematem XSD").
    bool parseXML(const QString &pXMLFileName, QString &outMessage);
    // Checks each file of the list, appending the report lines; true only
    // when every file exists and passes. lp: the number of the first file.
    bool parseXML(const QStringList &pXMLFileNames, QStringList &outMessages, int lp);

    virtual bool HasValidationResult() const { return bool(FValidationResultStrings); }
    // The schema errors of the last validation, each followed by CR LF.
    virtual QString GetValidationResultText() const;
    virtual QStringList &ValidationResultStrings();

    const QStringList &XSDListFiles() const { return xsdListFiles_; }
    // The schema file registered for a namespace; empty when none.
    QString schemaFileFor(const QString &ns) const;

    // The compiled schema registered for a namespace. With controlOptional
    // the control elements (SprzedazCtrl, ZakupCtrl) may be absent: a merged
    // file carries none, and they are derived from the rows. The relaxed
    // schema is made in memory from the same file, so any schema file the
    // folder holds (ours or the Ministry's) gets the same treatment. Null
    // when no schema is registered or it does not compile; why then gets
    // the reason in libxml2's words (the same as a validation reports).
    xmlSchemaPtr compiledSchema(const QString &ns, bool controlOptional, QStringList *why);

    // The element names whose declarations controlOptional relaxes.
    static const QStringList &ControlElements();

private:
    struct Schema {
        QString file;
        bool compiled = false;
        XmlDocPtr doc; // the relaxed schema's source; must outlive it
        XmlSchemaPtr schema;
        QStringList errors;
    };
    enum class Outcome { Valid, BadStructure, BadSchema };

    Schema *schemaFor(const QString &ns, bool controlOptional = false);
    Outcome check(const QString &file, TXmlParseError &parseError, qint64 base, qint64 total);

    QString folder_;
    QStringList xsdListFiles_;
    QHash<QString, std::shared_ptr<Schema>> schemaCollection_;
    QHash<QString, std::shared_ptr<Schema>> relaxedCollection_;
    std::unique_ptr<QStringList> FValidationResultStrings;
    Progress progress_;
};
