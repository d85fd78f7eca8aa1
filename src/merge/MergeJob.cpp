/*
 * Carries a group of JPK files through a merge: check the files, check their headers, join them
 * into one document and hand that to a storing callback. The steps share state, so their order
 * matters. Validation leaves the joined rows for the join, which uses them up; the header check
 * works on the object that later supplies the period's dates; the join sets the path that the
 * store reads.
 */
#include "merge/MergeJob.h"

#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlValidator.h"
#include "merge/TempFileName.h"
#include "shell/Consts.h"

#include <QFile>

#include <exception>

TMergeJob::TMergeJob(const QStringList &files, const QString &sPathXSD, const QString &sPathTMP)
    : files_(files), sPathXSD_(sPathXSD), sPathTMP_(sPathTMP), bytes_(files),
      headers_(std::make_unique<TxmlValidatorHeaders>()) {}

TMergeJob::~TMergeJob() = default;

// format takes the file's number, the number of files and its name.
void TMergeJob::report(const QString &format, qint64 done, qint64 total) {
    if (!progress_)
        return;
    // Some steps read files more than once: the share done, placed on the
    // group's bytes, names the file.
    const qint64 at = total > 0 ? qint64(double(done) / double(total) * double(bytes_.total())) : 0;
    // With files of 100 and 300 bytes, done 400 of 800 is half, so byte 200 of the group: the text
    // names file 2 of 2. The caller still gets the unscaled done and total.
    const int i = bytes_.fileAt(at);
    progress_(format.arg(i + 1).arg(bytes_.count()).arg(bytes_.fileName(i)), done, total);
}

bool TMergeJob::validate(QStringList &report) {
    TXmlValidator validator(sPathXSD_);
    // The parameter named report hides the method, hence this->.
    validator.setProgress([this](qint64 done, qint64 total) {
        this->report(QStringLiteral("Scalanie: sprawdzanie pliku %1 z %2: %3"), done, total);
    });
    // One pass: the rows are joined while the files are checked.
    rows_ = std::make_unique<TXmlJoinedRows>(sPathTMP_);
    validator.setJoinAhead(rows_.get());
    const bool valid = validator.parseXML(files_, report, 1);
    // Rows from a failed check must not reach a join; joinInto then passes a null pointer.
    if (!valid)
        rows_.reset();
    return valid;
}

bool TMergeJob::checkHeaders(QStringList &messages) {
    if (progress_)
        progress_(QStringLiteral("Scalanie: sprawdzanie nagłówków"), 0, 0);
    try {
        return headers_->CheckHeaderXMLFiles(files_, messages);
    } catch (const std::exception &e) {
        // A date that cannot be read: the group cannot be merged.
        messages =
            QStringList{QString::fromUtf8(e.what()), Consts::MarkErr + QStringLiteral(" Grupa niepoprawna")};
        return false;
    }
}

bool TMergeJob::join(const QString &city, const QString &fullName, bool skipOptional, QStringList &messages) {
    joinFile_ = TTempFileName::Create(sPathTMP_, QStringLiteral("temp"), QStringLiteral(".xml"));
    if (joinFile_.isEmpty()) {
        // No work file could be made, so the joiner never ran and cannot have refused.
        joinRefused_ = false;
        messages = QStringList{Consts::MarkErr +
                                   QStringLiteral(" Nie powiodło się utworzenie połączonego pliku JPK: "),
                               sPathTMP_};
        return false;
    }
    try {
        if (joinInto(joinFile_, city, fullName, skipOptional, messages))
            return true;
    } catch (...) {
        // Stopped on the way: the work file is ours.
        QFile::remove(joinFile_);
        throw;
    }
    // A join that returns false leaves no work file either; only a successful one keeps it, for
    // store.
    QFile::remove(joinFile_);
    return false;
}

// Writes to the path the caller chose and, unlike join, removes nothing on failure.
bool TMergeJob::joinTo(const QString &target, const QString &city, const QString &fullName, bool skipOptional,
                       QStringList &messages) {
    joinFile_ = target;
    return joinInto(target, city, fullName, skipOptional, messages);
}

bool TMergeJob::joinInto(const QString &target, const QString &city, const QString &fullName,
                         bool skipOptional, QStringList &messages) {
    TXmlJoiner joiner;
    joiner.setProgress([this](qint64 done, qint64 total) {
        report(QStringLiteral("Scalanie pliku %1 z %2: %3"), done, total);
    });
    // The joiner gets a plain pointer while this object keeps ownership, so the rows may be
    // dropped only after JoinXML.
    joiner.setJoinedRows(rows_.get());
    const bool ok = joiner.JoinXML(files_, messages, headers_->DateOd(), headers_->DateDo(), target, city,
                                   fullName, skipOptional);
    rows_.reset();
    // Tells a refusal by the joiner from other failures; a successful join clears it.
    joinRefused_ = !ok && joiner.refused();
    return ok;
}

int TMergeJob::store(const StoreDoc &storeDoc) {
    const QString storing = QStringLiteral("Zapisywanie dokumentu w bazie danych");
    if (progress_)
        progress_(storing, 0, 0);
    try {
        // The callback captures storing by reference, so storeDoc may call it only until it
        // returns.
        return storeDoc(joinFile_, [this, &storing](qint64 done, qint64 total) {
            if (progress_)
                progress_(storing, done, total);
        });
    } catch (...) {
        // The work file is ours; the user's files were never touched.
        QFile::remove(joinFile_);
        throw;
    }
}
