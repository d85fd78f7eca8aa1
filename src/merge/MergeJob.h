#pragma once

#include "forms/DeclarationRebuild.h"
#include "forms/FormDescription.h"
#include "jpkxml/XmlV7Joiner.h"
#include "jpkxml/XmlValidatorHeaders.h"
#include "merge/GroupBytes.h"

#include <QMap>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TXmlJoinedRows;
class TXmlValidator;

// The steps of merging one group, apart from the window that asks the user
// in between: the schema check of every file, the header check, the join
// into a new work file and the store. Each step fills the report lines the
// log shows and reports its progress (what it does, which file, how far).
// The source files are only ever read. A group of a form with a
// declaration (JPK_V7) is joined with joinV7To: the header's choices and
// the declaration, rebuilt from the merged rows, are settled in between.
class TMergeJob {
public:
    // what: the progress line ("Scalanie pliku 2 z 3: b.xml").
    using Progress = std::function<void(const QString &what, qint64 done, qint64 total)>;
    // Stores a merged file and returns the new document key; throws
    // std::runtime_error (a Polish message) on failure.
    using StoreDoc = std::function<int(const QString &file, std::function<void(qint64, qint64)> progress)>;

    TMergeJob(const QStringList &files, const QString &sPathXSD, const QString &sPathTMP);
    ~TMergeJob();
    TMergeJob(const TMergeJob &) = delete;
    TMergeJob &operator=(const TMergeJob &) = delete;

    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // Every file against its schema; false with the report lines. Throws
    // std::runtime_error when the schema folder cannot be read.
    bool validate(QStringList &report);
    // The headers; false with the header check's lines. Afterwards the
    // check's flags and lists are readable through headers().
    bool checkHeaders(QStringList &messages);
    TxmlValidatorHeaders &headers() { return *headers_; }
    QStringList cityChoices() { return headers_->GetRequiredCityList(files_); }
    QStringList nameChoices() { return headers_->GetRequiredFullNameList(files_); }

    // Joins the group into a new work file under sPathTMP (a name no other
    // file has); false with the joiner's lines, and no work file is left.
    bool join(const QString &city, const QString &fullName, bool skipOptional, QStringList &messages);
    // Joins into the caller's file instead (it appears only when the join
    // succeeds; a file of that name stays as it was otherwise).
    bool joinTo(const QString &target, const QString &city, const QString &fullName, bool skipOptional,
                QStringList &messages);
    QString joinFile() const { return joinFile_; }
    // After a failed join: whether the group was refused (rather than the
    // file not written).
    bool joinRefused() const { return joinRefused_; }

    // Hands the work file to the store; on failure the work file is removed
    // and the error passed on.
    int store(const StoreDoc &storeDoc);

    // The group's form, once the headers passed (null before).
    const TFormDescription *form() const { return headers_->form(); }
    // A form whose declaration the merge rebuilds (JPK_V7).
    bool rebuildsDeclaration() const { return form() && form()->hasDeclaration; }
    // The header fields the user settles, with the values the files hold.
    struct HeaderChoice {
        TFormDescription::Choice choice;
        QStringList values;
    };
    QList<HeaderChoice> headerChoices();
    // The declaration of the merged file (after validate and checkHeaders):
    // the caller types and chooses the user's fields on it.
    TDeclarationRebuild &declaration();
    // Whether some file of the group carries a declaration (the default for
    // writing one).
    bool anyDeclaration() const;
    // Warnings about the declaration to write: the rebuild's notes, a
    // quarterly declaration outside the quarter's last month.
    QStringList declarationNotes(bool writeDeclaration);
    // The header, subject and declaration of the merged file against the
    // form's schema, before anything is written: the errors, or empty.
    QStringList checkHead(const QMap<QString, QString> &choices, bool writeDeclaration);
    // Joins a JPK_V7 group into target (which appears only when the join
    // succeeds), the header fields in choices (field -> value) chosen.
    bool joinV7To(const QString &target, const QMap<QString, QString> &choices, bool writeDeclaration,
                  QStringList &messages);
    // Joins a JPK_V7 group into a new work file under sPathTMP (as join());
    // the store takes it from there.
    bool joinV7(const QMap<QString, QString> &choices, bool writeDeclaration, QStringList &messages);
    // Writes the head alone into target (a JPK_V7 file of its declaration
    // without registers); false with the reason in messages.
    bool writeHeadTo(const QString &target, const QMap<QString, QString> &choices, QStringList &messages);
    // The declaration as written: one line per position, "P_20  1236  suma K_20".
    QStringList declarationLines(bool writeDeclaration);

private:
    void report(const QString &format, qint64 done, qint64 total);
    bool joinInto(const QString &target, const QString &city, const QString &fullName, bool skipOptional,
                  QStringList &messages);

    TXmlV7Joiner::Plan plan(const QMap<QString, QString> &choices, bool writeDeclaration);

    QStringList files_;
    QString sPathXSD_;
    QString sPathTMP_;
    TGroupBytes bytes_;
    std::unique_ptr<TxmlValidatorHeaders> headers_;
    // Kept past the check: what it found of each file, the compiled schemas.
    std::unique_ptr<TXmlValidator> validator_;
    std::unique_ptr<TDeclarationRebuild> declaration_;
    // The rows joined while the files are checked; the join copies them.
    std::unique_ptr<TXmlJoinedRows> rows_;
    QString joinFile_;
    bool joinRefused_ = false;
    Progress progress_;
};
