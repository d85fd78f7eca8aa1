#pragma once

#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TXmlJoinedRows;
struct TFormDescription;
struct TRegisterTotals;

// Decides whether a JPK file may take part in a merge: first whether it is
// well-formed XML, then whether it conforms to the schema registered for the
// namespace of its root element. Every *.xsd directly in the schema folder is
// registered under its targetNamespace (a later file of the same namespace
// replaces an earlier one); imports and includes resolve to files of that
// folder by file name, never to the network. Files are read as a stream, so
// memory stays flat whatever their size, and the files of a list are checked
// on every core at once (the report keeps the list's order).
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

    // Files about to be checked one by one: they are checked on other
    // threads ahead of the calls that ask for them, so a group's files use
    // every core. A later check of such a file takes the result made ahead
    // unless the file has changed since.
    void checkAhead(const QStringList &files);
    // While set, each file checked also has its rows joined into rows, in
    // the same pass (null: no joining). rows must outlive the checks.
    void setJoinAhead(TXmlJoinedRows *rows) { joinAhead_ = rows; }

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

    // What the last check of a file found beyond its verdict.
    struct Facts {
        const TFormDescription *form = nullptr;        // the form of its root's namespace
        bool rebuiltSchema = false;                    // the verdict rests on a rebuilt schema
        QStringList warnings;                          // the checks beyond the schema (they block nothing)
        std::shared_ptr<const TRegisterTotals> totals; // its registers, for a form with a declaration
    };
    Facts factsOf(const QString &file) const;
    // Said of every verdict that rests on a rebuilt schema.
    static QString rebuiltNote();

private:
    struct Schema {
        QString file;
        bool rebuilt = false; // marked as rebuilt (no published file at hand)
        bool compiled = false;
        XmlDocPtr doc; // the relaxed schema's source; must outlive it
        XmlSchemaPtr schema;
        QStringList errors;
    };
    enum class Outcome { Valid, BadStructure, BadSchema };
    // What checking one file gave.
    struct Checked {
        Outcome outcome = Outcome::Valid;
        TXmlParseError parseError;
        QStringList lines; // the schema errors
        Facts facts;
    };
    void remember(const QString &file, const Checked &c);
    // One file's check, on whichever thread runs it.
    struct Job {
        QString file;
        qint64 size = 0;
        qint64 modified = 0;
        enum class State { Pending, Running, Done } state = State::Pending;
        std::atomic<qint64> bytes{0}; // read so far
        TXmlJoinedRows *rows = nullptr;
        Checked result;
        std::exception_ptr failure;
    };

    // Callers hold schemaMutex_.
    Schema *schemaFor(const QString &ns, bool controlOptional = false);
    // Thread-safe; progress is called now and then from the checking thread.
    Checked check(const QString &file, TXmlJoinedRows *rows, std::atomic<qint64> *bytes,
                  const std::function<void()> &progress);
    void run(Job &job, const std::function<void()> &progress);
    // The queued job of file, queued now when there is none (jobsMutex_ held).
    std::shared_ptr<Job> enqueue(const QString &file);
    // The job's result once done; this thread checks waiting files itself
    // meanwhile and calls tick now and then.
    Checked take(const std::shared_ptr<Job> &job, const std::function<void()> &tick);
    void startWorkers();
    void work();

    QString folder_;
    QStringList xsdListFiles_;
    std::mutex schemaMutex_;
    QHash<QString, std::shared_ptr<Schema>> schemaCollection_;
    QHash<QString, std::shared_ptr<Schema>> relaxedCollection_;
    std::unique_ptr<QStringList> FValidationResultStrings;
    mutable std::mutex factsMutex_;
    QHash<QString, Facts> facts_;
    Progress progress_;
    TXmlJoinedRows *joinAhead_ = nullptr;

    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
};
