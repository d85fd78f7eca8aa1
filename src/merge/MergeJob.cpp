/*
 * Takes one group of files through checking, joining and storing, and keeps what each step finds
 * for the next. The schema check leaves facts about each file and the rows joined ahead; the
 * header check supplies the form and the dates. A join uses up those rows and records its target
 * in joinFile_, which the store then receives. For a form with a declaration, one rebuilt
 * declaration is shared by the caller, the notes, the head check and the join, so what the user
 * enters there reaches the file. The checks must therefore come before everything that plans or
 * rebuilds.
 */
#include "merge/MergeJob.h"

#include "common/SystemErrorText.h"
#include "forms/FormAdvice.h"
#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlValidator.h"
#include "merge/TempFileName.h"
#include "shell/Consts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    // With files of 100 and 300 bytes, 400 done of 800 is placed at byte 200 of 400, inside the
    // second file. The index counts from 0, hence the 1 added for the text.
    const int i = bytes_.fileAt(at);
    // The file name goes in last, so a "%1" within it is not taken for a place to fill.
    progress_(format.arg(i + 1).arg(bytes_.count()).arg(bytes_.fileName(i)), done, total);
}

bool TMergeJob::validate(QStringList &report) {
    validator_ = std::make_unique<TXmlValidator>(sPathXSD_);
    TXmlValidator &validator = *validator_;
    // The parameter report hides the method of that name, so the call needs this->.
    validator.setProgress([this](qint64 done, qint64 total) {
        this->report(QStringLiteral("Scalanie: sprawdzanie pliku %1 z %2: %3"), done, total);
    });
    // One pass: the rows are joined (and added up) while the files are checked.
    rows_ = std::make_unique<TXmlJoinedRows>(sPathTMP_);
    // The validator gets a plain pointer while rows_ keeps ownership. It is taken back after the
    // pass because the validator is kept and the rows may be freed before it.
    validator.setJoinAhead(rows_.get());
    const bool valid = validator.parseXML(files_, report, 1);
    validator.setJoinAhead(nullptr);
    validator.setProgress({});
    // The declaration was built from the facts of an earlier check; dropping it makes
    // declaration() build a new one. References to the old one end here, and so do the entries
    // made on it.
    declaration_.reset();
    // Rows from a group that failed the check must not reach a join.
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
    // The name comes with an empty file already on disk, so each failure after this point has to
    // remove it.
    joinFile_ = TTempFileName::Create(sPathTMP_, QStringLiteral("temp"), QStringLiteral(".xml"));
    if (joinFile_.isEmpty()) {
        // The disk failed, not the group; this also clears the answer left by an earlier join.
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
    QFile::remove(joinFile_);
    return false;
}

bool TMergeJob::joinTo(const QString &target, const QString &city, const QString &fullName, bool skipOptional,
                       QStringList &messages) {
    // Unlike join(), nothing is removed on failure: a file of this name may have been there before
    // the join.
    joinFile_ = target;
    return joinInto(target, city, fullName, skipOptional, messages);
}

bool TMergeJob::joinInto(const QString &target, const QString &city, const QString &fullName,
                         bool skipOptional, QStringList &messages) {
    TXmlJoiner joiner;
    joiner.setProgress([this](qint64 done, qint64 total) {
        report(QStringLiteral("Scalanie pliku %1 z %2: %3"), done, total);
    });
    joiner.setJoinedRows(rows_.get());
    // The dates are those the header check settled, so checkHeaders has to run before this.
    const bool ok = joiner.JoinXML(files_, messages, headers_->DateOd(), headers_->DateDo(), target, city,
                                   fullName, skipOptional);
    // The rows serve one join, whether it succeeds or not; a later join without a new check gets a
    // null pointer here.
    rows_.reset();
    joinRefused_ = !ok && joiner.refused();
    return ok;
}

int TMergeJob::store(const StoreDoc &storeDoc) {
    const QString storing = QStringLiteral("Zapisywanie dokumentu w bazie danych");
    if (progress_)
        progress_(storing, 0, 0);
    try {
        // The callback refers to the local text storing, so it may be called only until storeDoc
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

// ---- JPK_V7: the header's choices and the declaration -------------------------

QList<TMergeJob::HeaderChoice> TMergeJob::headerChoices() {
    QList<HeaderChoice> r;
    for (const TFormDescription::Choice &c : headers_->requiredChoices())
        r << HeaderChoice{c, headers_->choiceValues(files_, c.field)};
    return r;
}

bool TMergeJob::anyDeclaration() const {
    if (!validator_)
        return false;
    // One file with a declaration is enough; files without totals are passed over.
    for (const QString &f : files_)
        if (const auto totals = validator_->factsOf(f).totals; totals && totals->hasDeclaration)
            return true;
    return false;
}

TDeclarationRebuild &TMergeJob::declaration() {
    // Built on first use and then kept, because the caller edits this very object; a new one for
    // each call would lose the user's entries.
    if (!declaration_) {
        if (!form() || !validator_)
            throw std::logic_error("declaration before the checks");
        TRegisterTotals merged;
        QList<TDeclarationRebuild::Input> inputs;
        // Each file adds an input, even one without totals, so the inputs follow the order of
        // files_ and can be named by index in declarationLines().
        for (const QString &f : files_) {
            const TXmlValidator::Facts facts = validator_->factsOf(f);
            TDeclarationRebuild::Input in;
            in.name = QFileInfo(f).fileName();
            if (facts.totals) {
                merged.addRows(*facts.totals);
                in.hasDeclaration = facts.totals->hasDeclaration;
                in.values = facts.totals->declaration;
            }
            inputs << in;
        }
        declaration_ = std::make_unique<TDeclarationRebuild>(*form(), merged, inputs);
    }
    return *declaration_;
}

// Gathers what the joiner writes ahead of the rows and the control figures for them. It reads
// validator_ without a test, so callers check it first.
TXmlV7Joiner::Plan TMergeJob::plan(const QMap<QString, QString> &choices, bool writeDeclaration) {
    TXmlV7Joiner::Plan p;
    p.form = form();
    TRegisterTotals merged;
    for (int i = 0; i < files_.size(); ++i) {
        const TXmlValidator::Facts facts = validator_->factsOf(files_[i]);
        if (!facts.totals)
            continue;
        // The header and the kind of taxpayer come from the first file alone, while the rows of
        // all files are added up.
        if (i == 0) {
            p.header = facts.totals->header;
            p.naturalPerson = facts.totals->naturalPerson;
        }
        merged.addRows(*facts.totals);
    }
    // Inserted after the file's own header, so a chosen value replaces the one read from the file.
    for (auto it = choices.begin(); it != choices.end(); ++it)
        p.header.insert(it.key(), it.value());
    p.writeDeclaration = writeDeclaration;
    TDeclarationRebuild &d = declaration();
    // Rebuilt before the entries are read, so that they reflect what the caller has set since the
    // last time.
    d.rebuild();
    for (const TDeclarationRebuild::Entry &e : d.entries())
        if (e.written)
            p.declaration << qMakePair(e.position.name, e.text);
    // Whole-number division gives the quarter: month 3 gives 5 / 3 = 1, month 4 gives 6 / 3 = 2
    // and month 12 gives 14 / 3 = 4. A missing month gives 0. The month is read after the choices
    // are in, so a chosen one counts.
    p.quarter = (p.header.value(QStringLiteral("Miesiac")).trimmed().toInt() + 2) / 3;
    p.saleRows = merged.saleRows;
    p.purchaseRows = merged.purchaseRows;
    p.saleTotal = TFormAdvice::controlTotal(*p.form, merged, true);
    p.purchaseTotal = TFormAdvice::controlTotal(*p.form, merged, false);
    return p;
}

QStringList TMergeJob::declarationNotes(bool writeDeclaration) {
    if (!writeDeclaration || !rebuildsDeclaration())
        return {};
    TDeclarationRebuild &d = declaration();
    d.rebuild();
    QStringList notes = d.notes();
    // Takes the month out of a yyyy-MM-dd date: 2026-02-01 gives 2, which leaves 2 on division by
    // 3 and brings the warning. Months 3, 6, 9 and 12 leave 0 and bring none.
    const int month = headers_->DateOd().mid(5, 2).toInt();
    if (form()->declaration.quarterly && month % 3 != 0)
        notes << QStringLiteral(
                     "Deklarację %1 składa się za ostatni miesiąc kwartału; miesiąc %2 nim nie jest")
                     .arg(form()->declaration.kodFormularza)
                     .arg(month);
    return notes;
}

QStringList TMergeJob::checkHead(const QMap<QString, QString> &choices, bool writeDeclaration) {
    // An empty list is also the answer when the form has no declaration or validate() has not run,
    // so callers have to do the checks first.
    if (!rebuildsDeclaration() || !validator_)
        return {};
    QStringList why;
    xmlSchemaPtr schema = validator_->compiledSchema(form()->ns, false, &why);
    if (!schema)
        return why;
    // The schema is not freed here: the validator keeps the compiled schemas.
    return TXmlV7Joiner::checkHead(plan(choices, writeDeclaration), schema);
}

bool TMergeJob::joinV7To(const QString &target, const QMap<QString, QString> &choices, bool writeDeclaration,
                         QStringList &messages) {
    joinFile_ = target;
    joinRefused_ = false;
    if (!rebuildsDeclaration() || !validator_) {
        // A group that was not checked counts as refused, not as a file that could not be written.
        joinRefused_ = true;
        messages = QStringList{Consts::MarkErr + QStringLiteral(" Grupa nie została sprawdzona")};
        return false;
    }
    TXmlV7Joiner joiner;
    joiner.setProgress([this](qint64 done, qint64 total) {
        report(QStringLiteral("Scalanie pliku %1 z %2: %3"), done, total);
    });
    joiner.setJoinedRows(rows_.get());
    const bool ok = joiner.join(files_, plan(choices, writeDeclaration), target, messages);
    rows_.reset();
    joinRefused_ = !ok && joiner.refused();
    return ok;
}

bool TMergeJob::writeHeadTo(const QString &target, const QMap<QString, QString> &choices,
                            QStringList &messages) {
    if (!rebuildsDeclaration() || !validator_) {
        messages = QStringList{Consts::MarkErr + QStringLiteral(" Grupa nie została sprawdzona")};
        return false;
    }
    // The head leaves the root element open for the rows to follow; with no rows, the closing tag
    // is added here.
    const std::string text = TXmlV7Joiner::head(plan(choices, true)) + "</JPK>\r\n";
    // QSaveFile replaces the target only in commit(), so a short write or a failed commit leaves
    // an existing file as it was. joinFile_ is not changed by this method.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit()) {
        messages = QStringList{
            Consts::MarkErr +
            QStringLiteral(" Nie można zapisać pliku \"%1\": %2").arg(target, TSystemErrorText::of(out))};
        return false;
    }
    return true;
}

bool TMergeJob::joinV7(const QMap<QString, QString> &choices, bool writeDeclaration, QStringList &messages) {
    const QString target = TTempFileName::Create(sPathTMP_, QStringLiteral("temp"), QStringLiteral(".xml"));
    if (target.isEmpty()) {
        // Cleared so that joinFile() does not go on naming the file of an earlier join.
        joinFile_.clear();
        joinRefused_ = false;
        messages = QStringList{Consts::MarkErr +
                                   QStringLiteral(" Nie powiodło się utworzenie połączonego pliku JPK: "),
                               sPathTMP_};
        return false;
    }
    try {
        if (joinV7To(target, choices, writeDeclaration, messages))
            return true;
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    // Needed even when the join stopped before writing, since the empty file made with the name is
    // still there.
    QFile::remove(target);
    return false;
}

QStringList TMergeJob::declarationLines(bool writeDeclaration) {
    if (!rebuildsDeclaration())
        return {};
    if (!writeDeclaration)
        return {QStringLiteral("Deklaracja: nie zapisano (na życzenie)")};
    TDeclarationRebuild &d = declaration();
    d.rebuild();
    QStringList lines{QStringLiteral("Deklaracja %1:").arg(form()->declaration.kodSystemowy)};
    for (const TDeclarationRebuild::Entry &e : d.entries()) {
        // A position that is not written still gets a line when some file differs on it, so the
        // log shows what was left out.
        if (!e.written && e.differs.isEmpty())
            continue;
        // A negative width pads on the right and a positive one on the left: names fill ten
        // columns and values line up at the right edge of fourteen.
        QString line = QStringLiteral("  %1 %2 %3")
                           .arg(e.position.name, -10)
                           .arg(e.written ? e.text : QStringLiteral("—"), 14)
                           .arg(e.written ? d.sourceText(e) : QStringLiteral("nie zapisano"));
        for (const TDeclarationRebuild::Difference &diff : e.differs)
            line += QStringLiteral("; w pliku %1: %2")
                        .arg(d.inputs()[diff.input].name,
                             diff.value.isEmpty() ? QStringLiteral("brak") : diff.value);
        lines << line;
    }
    return lines;
}
