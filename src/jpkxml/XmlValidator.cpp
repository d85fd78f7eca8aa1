/*
 * Checks files against the XSD schemas of one folder and words the results. The constructor maps
 * target namespaces to schema files, and a schema is compiled when first needed, under
 * schemaMutex_, and then kept. check does the work for one file: it finds the root's namespace,
 * picks the schema and makes one pass that also feeds the row store and the register totals.
 * Checks are wrapped in jobs, one per queued file, guarded by jobsMutex_; worker threads run them,
 * and a caller in take helps out while it waits. Both parseXML overloads queue, take and then turn
 * the outcome into messages.
 */
#include "jpkxml/XmlValidator.h"

#include "common/Error.h"
#include "forms/FormAdvice.h"
#include "forms/FormPeriod.h"
#include "forms/FormRegistry.h"
#include "jpkxml/RegisterScan.h"
#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlLimits.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlSchemaStream.h"
#include "jpkxml/XmlStream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {
// The form against the file's period: Rok and Miesiac as the registers'
// scan read them, else the header's DataOd (a short walk of the head).
QString periodWarning(const QString &file, const TFormDescription &form, const TRegisterTotals *totals) {
    // When totals are there, the file need not be opened again.
    if (totals)
        return TFormPeriod::warning(form, totals->header.value(QStringLiteral("Rok")),
                                    totals->header.value(QStringLiteral("Miesiac")), QString());
    QString dataOd;
    TXmlStream::walk(file, TXmlStream::Mode::Header, [&dataOd](const TXmlDumpItem &item) {
        if (item.attribute || item.name != "DataOd")
            return true;
        // The value is copied because the view ends with the call; returning false then ends the
        // walk, as one DataOd is enough.
        dataOd = QString::fromUtf8(item.value.data(), qsizetype(item.value.size()));
        return false;
    });
    return TFormPeriod::warning(form, QString(), QString(), dataOd);
}
const QString kOK = QStringLiteral("√");
const QString kErr = QStringLiteral("╳");
const QString kMissing = QStringLiteral("✗");

// At most this many schema errors of one file are listed.
constexpr int kSchemaErrorCap = 100;
// How often a thread waiting for another's check reports progress.
constexpr auto kWaitTick = std::chrono::milliseconds(100);

// The namespace is compared, not the prefix, since a schema may write xs:, xsd: or no prefix.
const xmlChar *const kXsNs = BAD_CAST "http://www.w3.org/2001/XMLSchema";

// Skips the whitespace and comment nodes that stand between elements in a tree; null when no
// element is left.
xmlNodePtr firstElement(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE)
        n = n->next;
    return n;
}

// The mark our rebuilt schema files carry: the first child of xs:schema is
// an xs:annotation whose xs:appinfo holds exactly "taliron:rebuilt". a is
// that first child.
bool markedRebuilt(xmlNodePtr a) {
    if (!a || !a->ns || !xmlStrEqual(a->ns->href, kXsNs) || !xmlStrEqual(a->name, BAD_CAST "annotation"))
        return false;
    for (xmlNodePtr c = firstElement(a->children); c; c = firstElement(c->next)) {
        // Other children, such as documentation, are passed over, and a further appinfo is still
        // tried when one holds different text.
        if (!xmlStrEqual(c->name, BAD_CAST "appinfo"))
            continue;
        XmlCharPtr text(xmlNodeGetContent(c));
        if (text && QString::fromUtf8(reinterpret_cast<const char *>(text.get())).trimmed() ==
                        QLatin1String("taliron:rebuilt"))
            return true;
    }
    return false;
}

// The target namespace of a schema file and whether it carries the mark.
// The whole file is read (it must be well-formed) by the SAX pass, which
// builds no tree; only a file whose first child looks like the mark is
// read again as a tree to check it exactly. False when it does not parse
// (the error is in the active TXmlErrorScope).
bool readSchemaHead(const QString &path, QString &ns, bool &rebuilt) {
    bool candidate = false, annotation = false, haveNs = false;
    int children = 0;
    const TXmlStream::Sink sink = [&](const TXmlDumpItem &item) {
        if (item.depth == 0) {
            // The root's own attribute is wanted, so namespace declarations are left out, as one
            // could have the same local name as prefix. Without the attribute ns is left as the
            // caller passed it.
            if (item.attribute && !item.namespaceDecl && item.name == "targetNamespace" && !haveNs) {
                ns = QString::fromUtf8(item.value.data(), qsizetype(item.value.size()));
                haveNs = true;
            }
            return true;
        }
        if (item.attribute)
            return true;
        if (item.depth == 1) {
            // False just stops the lines; the parser still goes through the rest of the file, so a
            // fault further down is found.
            if (++children > 1)
                return false; // past the first child: nothing more to look at
            annotation = item.name == "annotation";
        } else if (annotation && item.depth == 2 && item.name == "appinfo") {
            // An appinfo directly under a first child named annotation makes the file a candidate.
            // Its namespace and text are not looked at here, which is why the tree is read below.
            candidate = true;
        }
        return true;
    };
    if (TXmlSchemaStream::run(path, nullptr, sink, {}, nullptr) != TXmlSchemaStream::Result::Read)
        return false;
    if (candidate) {
        XmlDocPtr doc(TXmlParseGuard::readFile(path, XML_PARSE_NONET));
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        // Set only for a candidate, so the caller must start with rebuilt as false.
        rebuilt = root && markedRebuilt(firstElement(root->children));
    }
    return true;
}
} // namespace

QString TXmlValidator::rebuiltNote() {
    return QStringLiteral("(schemat odtworzony — ostateczną weryfikację wykona bramka Ministerstwa)");
}

TXmlValidator::TXmlValidator(const QString &sPathXSD) {
    TXmlEntityLoader::install();
    folder_ = QDir(sPathXSD).absolutePath() + QLatin1Char('/');
    // Sorting by name settles which file wins when two share a namespace: of a.xsd and b.xsd,
    // b.xsd is used.
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.xsd")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &fi : files) {
        const QString path = fi.absoluteFilePath();
        TXmlErrorScope errors;
        // Streamed: building every schema file's tree only to read its
        // root cost more than the check of a small file.
        QString ns;
        bool rebuilt = false;
        // A single unreadable schema file makes the constructor throw, so a validator exists only
        // if each .xsd file listed could be parsed. Compile errors come later, in schemaFor.
        if (!readSchemaHead(path, ns, rebuilt) || errors.parseError().failed()) {
            TXmlParseError pe = errors.parseError();
            if (!pe.failed())
                pe = TXmlParseError::make(TXmlParseError::kCannotRead,
                                          QStringLiteral("failed to load \"%1\"").arg(path));
            throw TError(QStringLiteral("Nie można wczytać pliku schematu \"%1\": %2")
                             .arg(fi.fileName(), pe.positionMessage())
                             .toStdString());
        }
        xsdListFiles_.append(path);
        auto schema = std::make_shared<Schema>();
        schema->file = path;
        schema->rebuilt = rebuilt;
        schemaCollection_.insert(ns, schema); // a later file of the namespace replaces the earlier
    }
}

TXmlValidator::~TXmlValidator() {
    {
        std::lock_guard lock(jobsMutex_);
        // Set under the lock, so that a worker cannot test the flag, miss the change and then
        // sleep through the wake-up. The flag is also the cancel signal of a running check, which
        // keeps the joins below short.
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

TXmlValidator::Facts TXmlValidator::factsOf(const QString &file) const {
    // Returns a copy, so the caller holds no lock while using it; a file not checked yet gives
    // default facts.
    std::lock_guard lock(factsMutex_);
    return facts_.value(file);
}

void TXmlValidator::remember(const QString &file, const Checked &c) {
    std::lock_guard lock(factsMutex_);
    facts_.insert(file, c.facts);
}

QString TXmlValidator::schemaFileFor(const QString &ns) const {
    const auto it = schemaCollection_.constFind(ns);
    return it == schemaCollection_.constEnd() ? QString() : (*it)->file;
}

const QStringList &TXmlValidator::ControlElements() {
    // The names that relaxControls looks for in the schema's element declarations.
    static const QStringList names = {QStringLiteral("SprzedazCtrl"), QStringLiteral("ZakupCtrl")};
    return names;
}

namespace {
// minOccurs="0" on every element declaration named like a control element.
void relaxControls(xmlNodePtr node) {
    static const xmlChar *const xsNs = BAD_CAST "http://www.w3.org/2001/XMLSchema";
    // Goes along the siblings and recurses into their children, so declarations at any depth are
    // reached. It changes the tree in memory, not the schema file.
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (n->ns && xmlStrEqual(n->ns->href, xsNs) && xmlStrEqual(n->name, BAD_CAST "element")) {
            XmlCharPtr name(xmlGetProp(n, BAD_CAST "name"));
            if (name && TXmlValidator::ControlElements().contains(
                            QString::fromUtf8(reinterpret_cast<const char *>(name.get()))))
                xmlSetProp(n, BAD_CAST "minOccurs", BAD_CAST "0");
        }
        relaxControls(n->children);
    }
}
} // namespace

// The caller must hold schemaMutex_, since this may compile and store. The pointer stays good
// after the lock is released: the collections own the entries, and a compiled entry is not changed
// again. Null means that no file declares the namespace; a schema that failed to compile comes
// back as an entry with a null schema and its errors.
TXmlValidator::Schema *TXmlValidator::schemaFor(const QString &ns, bool controlOptional) {
    const auto it = schemaCollection_.find(ns);
    if (it == schemaCollection_.end())
        return nullptr;
    Schema *s = it->get();
    if (controlOptional) {
        // The relaxed variant is a separate entry for the same file, so making the controls
        // optional does not affect the strict schema used by check.
        std::shared_ptr<Schema> &relaxed = relaxedCollection_[ns];
        if (!relaxed) {
            relaxed = std::make_shared<Schema>();
            relaxed->file = s->file;
        }
        s = relaxed.get();
    }
    if (!s->compiled) {
        // Set before the attempt, so a schema that fails is not compiled again for each file; its
        // errors are kept and repeated instead.
        s->compiled = true;
        TXmlSchemaFolderScope folder(folder_);
        TXmlErrorScope errors;
        XmlSchemaParserCtxtPtr ctxt;
        if (controlOptional) {
            // The tree is kept in the entry because libxml2 leaves a document passed in this way
            // to its caller, and the compiled schema still refers to it.
            s->doc.reset(TXmlParseGuard::readFile(s->file, XML_PARSE_NONET));
            if (s->doc) {
                relaxControls(xmlDocGetRootElement(s->doc.get()));
                ctxt.reset(xmlSchemaNewDocParserCtxt(s->doc.get()));
            }
        } else {
            ctxt.reset(xmlSchemaNewParserCtxt(QFile::encodeName(s->file).constData()));
        }
        if (ctxt)
            s->schema.reset(xmlSchemaParse(ctxt.get()));
        if (!s->schema) {
            if (errors.parseError().failed())
                s->errors.append(errors.parseError().positionMessage());
            s->errors.append(errors.otherErrors());
            // An entry without a schema must have at least one error line, as check takes a file
            // with no lines for a valid one.
            if (s->errors.isEmpty())
                s->errors.append(QStringLiteral("Nie można skompilować schematu \"%1\"")
                                     .arg(QFileInfo(s->file).fileName()));
        }
    }
    return s;
}

// The result belongs to the validator and must not be freed or used after it is gone. On null, why
// gets the reason if it was given.
xmlSchemaPtr TXmlValidator::compiledSchema(const QString &ns, bool controlOptional, QStringList *why) {
    std::lock_guard lock(schemaMutex_);
    Schema *s = schemaFor(ns, controlOptional);
    if (!s) {
        if (why)
            why->append(
                QStringLiteral("Brak schematu XSD dla przestrzeni nazw \"%1\" w folderze schematów").arg(ns));
        return nullptr;
    }
    if (!s->schema && why)
        why->append(s->errors);
    return s->schema.get();
}

QString TXmlValidator::GetValidationResultText() const {
    QString text;
    if (FValidationResultStrings)
        for (const QString &l : *FValidationResultStrings)
            text += l + QStringLiteral("\r\n");
    return text;
}

QStringList &TXmlValidator::ValidationResultStrings() {
    // Created at the first use, so a validator that has checked nothing holds no list.
    if (!FValidationResultStrings)
        FValidationResultStrings = std::make_unique<QStringList>();
    return *FValidationResultStrings;
}

TXmlValidator::Checked TXmlValidator::check(const QString &file, TXmlJoinedRows *rows,
                                            std::atomic<qint64> *bytes,
                                            const std::function<void()> &progress) {
    Checked r;
    QString ns, local;
    // The root is read first because its namespace decides which schema the full pass needs.
    if (!TXmlStream::rootElement(file, &ns, &local, &r.parseError)) {
        r.outcome = Outcome::BadStructure;
        // A value beyond the parser's limits is reported as a schema error, here and again after
        // the full pass.
        if (TXmlLimits::isLimit(r.parseError)) {
            r.outcome = Outcome::BadSchema;
            r.lines.append(TXmlLimits::message(r.parseError));
        }
        return r;
    }
    Schema *schema = nullptr;
    {
        std::lock_guard lock(schemaMutex_);
        // The lock covers the lookup and a possible compile, not the pass over the file, so
        // several threads can check files at the same time with one compiled schema.
        schema = schemaFor(ns);
    }

    r.facts.form = TFormRegistry::byNamespace(ns);
    r.facts.rebuiltSchema = schema && schema->rebuilt;
    // Opened after the root was read, so it holds just the errors of the full pass. Those past the
    // cap are still counted, which the summary line below relies on.
    TXmlErrorScope errors(kSchemaErrorCap);
    // May be null, either because no rows are wanted or because startFile gave none. Once there is
    // an entry, each return below calls finish on it first and tells it whether the file was
    // valid.
    const std::shared_ptr<TXmlJoinedRows::File> joined = rows ? rows->startFile(file, r.facts.form) : nullptr;
    // The registers of a form with a declaration are added up in the same pass.
    std::unique_ptr<TRegisterScan> scan;
    if (r.facts.form && (r.facts.form->advice || r.facts.form->hasDeclaration))
        scan = std::make_unique<TRegisterScan>(*r.facts.form);
    TXmlStream::Sink sink;
    bool joining = bool(joined);
    if (joined && scan)
        sink = [&](const TXmlDumpItem &item) {
            // When the row store refuses a line, it gets no more, but the scan still needs the
            // rest. So this sink returns true whatever the store says; with a single consumer its
            // own answer is passed on.
            joining = joining && joined->item(item);
            scan->item(item);
            return true;
        };
    else if (joined)
        sink = [&joined](const TXmlDumpItem &item) { return joined->item(item); };
    else if (scan)
        sink = [&scan](const TXmlDumpItem &item) { return scan->item(item); };
    bool valid = false;
    // With no usable schema the pass still runs and checks well-formedness, so a broken file is
    // reported as such before the missing schema is.
    const TXmlSchemaStream::Result read = TXmlSchemaStream::run(
        file, schema && schema->schema ? schema->schema.get() : nullptr, sink,
        [&](qint64 consumed) {
            if (bytes)
                *bytes = consumed;
            if (progress)
                progress();
        },
        &valid, &stopping_);
    // Must come before the general test below, which would take the same parse error for a bad
    // structure.
    if (TXmlLimits::isLimit(errors.parseError())) {
        // Well-formed, perhaps, but no schema allows such a value: said as a
        // schema error, in the words the store uses.
        if (joined)
            joined->finish(false);
        r.outcome = Outcome::BadSchema;
        r.lines = errors.schemaErrors(); // those raised before it
        r.lines.append(TXmlLimits::message(errors.parseError()));
        return r;
    }
    if (read != TXmlSchemaStream::Result::Read || errors.parseError().failed()) {
        if (joined)
            joined->finish(false);
        r.outcome = Outcome::BadStructure;
        r.parseError = errors.parseError();
        if (!r.parseError.failed())
            r.parseError = TXmlParseError::make(TXmlParseError::kCannotRead,
                                                read == TXmlSchemaStream::Result::CannotOpen
                                                    ? QStringLiteral("failed to load \"%1\"").arg(file)
                                                    : QStringLiteral("failed to read \"%1\"").arg(file));
        return r;
    }

    // From here on the file is well-formed, and a line added to r.lines is what makes it invalid.
    if (!schema) {
        // libxml2's own words for a root that no schema declares.
        r.lines.append(QStringLiteral("element %1: element główny nie należy do żadnego znanego schematu "
                                      "(sprawdź przestrzeń nazw pliku: %2)")
                           .arg(local, ns.isEmpty() ? QStringLiteral("brak") : ns));
    } else if (!schema->schema) {
        r.lines.append(schema->errors);
    } else {
        r.lines.append(errors.schemaErrors());
        // With 250 errors, 100 are listed and this line gives 250 as the sum.
        if (errors.schemaErrorCount() > errors.schemaErrors().size())
            r.lines.append(QStringLiteral("... (łącznie błędów: %1)").arg(errors.schemaErrorCount()));
        // The check may fail without a message; without this line the file would pass as valid.
        if (r.lines.isEmpty() && !valid)
            r.lines.append(QStringLiteral("element %1: plik jest niezgodny ze schematem").arg(local));
    }
    QString text;
    for (const QString &l : r.lines)
        text += l + QStringLiteral("\r\n");
    // The outcome follows from the text alone: lines that hold nothing but blanks count as no
    // error.
    r.outcome = text.trimmed().isEmpty() ? Outcome::Valid : Outcome::BadSchema;
    if (joined)
        joined->finish(r.outcome == Outcome::Valid);
    // Totals and advice are made only for a valid file, as figures from a faulty one could
    // mislead. The totals are shared and const, so copies of the facts point to the same object.
    if (scan && r.outcome == Outcome::Valid) {
        scan->finish();
        r.facts.warnings = TFormAdvice::lines(*r.facts.form, scan->totals());
        r.facts.totals = std::make_shared<const TRegisterTotals>(scan->totals());
    }
    if (r.facts.form && r.outcome == Outcome::Valid) {
        // The totals are null when the form needed no scan; periodWarning then reads the date from
        // the file itself. The period comes first among the warnings.
        const QString period = periodWarning(file, *r.facts.form, r.facts.totals.get());
        if (!period.isEmpty())
            r.facts.warnings.prepend(period);
    }
    return r;
}

// ---- checks on several threads ----------------------------------------------

void TXmlValidator::run(Job &job, const std::function<void()> &progress) {
    const QFileInfo info(job.file);
    // Size and time are noted before the check, so a change made while the file is being read
    // shows up when take compares them.
    job.size = info.size();
    job.modified = info.lastModified().toMSecsSinceEpoch();
    try {
        job.result = check(job.file, job.rows, &job.bytes, progress);
    } catch (...) {
        // An exception leaving a worker thread would end the program, so it is stored and thrown
        // again in the thread that takes the result.
        job.failure = std::current_exception();
    }
    // A finished job counts with its full size, even if the pass stopped early at a fault, so the
    // progress sum can reach its end.
    job.bytes = job.size;
}

void TXmlValidator::startWorkers() {
    if (!workers_.empty())
        return;
    // One thread fewer than the processor offers, because the caller checks files too: 8 gives 7
    // workers. With 1 there are none, and take does the work itself.
    const int n = std::max(0, QThread::idealThreadCount() - 1);
    for (int i = 0; i < n; ++i)
        workers_.emplace_back([this] { work(); });
}

void TXmlValidator::work() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        std::shared_ptr<Job> job;
        // The first pending job in the list is taken, so files are started in the order they were
        // queued. The test runs under the lock, so two threads cannot pick the same job.
        jobsChanged_.wait(lock, [&] {
            if (stopping_)
                return true;
            for (const auto &j : jobs_)
                if (j->state == Job::State::Pending) {
                    job = j;
                    return true;
                }
            return false;
        });
        if (stopping_)
            return;
        job->state = Job::State::Running;
        // The lock is free during the check. The shared pointer keeps the job alive even if the
        // list drops it meanwhile.
        lock.unlock();
        run(*job, {});
        lock.lock();
        job->state = Job::State::Done;
        // Workers and callers in take wait on the same condition, so all are woken and test their
        // own case.
        jobsChanged_.notify_all();
    }
}

std::shared_ptr<TXmlValidator::Job> TXmlValidator::enqueue(const QString &file) {
    // Called with jobsMutex_ held.
    for (const auto &j : jobs_)
        if (j->file == file)
            return j;
    auto job = std::make_shared<Job>();
    job->file = file;
    job->size = std::max<qint64>(0, QFileInfo(file).size());
    // Set only when the job is made; a file already queued keeps the row store it was queued with.
    job->rows = joinAhead_;
    jobs_.push_back(job);
    return job;
}

void TXmlValidator::checkAhead(const QStringList &files) {
    {
        std::lock_guard lock(jobsMutex_);
        // Results nobody asked for are dropped: a file may change before
        // it is asked for again.
        std::erase_if(jobs_, [&](const std::shared_ptr<Job> &j) {
            // A running job stays, since a thread is at work on it and a later request can still
            // use its result.
            return j->state != Job::State::Running && !files.contains(j->file);
        });
        for (const QString &f : files)
            if (QFileInfo(f).isFile())
                enqueue(f);
        startWorkers();
    }
    jobsChanged_.notify_all();
}

// Returns the result of a job and removes it from the list, so the next request for the file
// starts a new check. It may run other files' checks in the calling thread, and an exception
// caught during the check of this job is thrown here.
TXmlValidator::Checked TXmlValidator::take(const std::shared_ptr<Job> &job,
                                           const std::function<void()> &tick) {
    std::unique_lock lock(jobsMutex_);
    while (job->state != Job::State::Done) {
        // Waiting for another thread: this one checks a file still waiting
        // (the one asked for first), or reports progress now and then.
        std::shared_ptr<Job> next;
        if (job->state == Job::State::Pending)
            next = job;
        else
            for (const auto &j : jobs_)
                if (j->state == Job::State::Pending) {
                    next = j;
                    break;
                }
        // Having run a pending job, the loop tests its own job again, which may have been that one
        // or may have finished meanwhile.
        if (next) {
            next->state = Job::State::Running;
            lock.unlock();
            run(*next, tick);
            lock.lock();
            next->state = Job::State::Done;
            jobsChanged_.notify_all();
            continue;
        }
        // The wait ends after 100 ms at the latest, so progress goes on while another thread does
        // the work. tick runs without the lock, so a slow callback does not hold up the workers.
        jobsChanged_.wait_for(lock, kWaitTick);
        lock.unlock();
        if (tick)
            tick();
        lock.lock();
    }
    std::erase(jobs_, job);
    lock.unlock();
    // No lock is needed from here on: a job that is done is not run again.
    if (job->failure)
        std::rethrow_exception(job->failure);
    // A file changed since it was checked is checked again.
    const QFileInfo info(job->file);
    if (info.size() != job->size || info.lastModified().toMSecsSinceEpoch() != job->modified) {
        // A local job that is not in the list, so no other thread can see it and it runs at once
        // in this thread.
        Job again;
        again.file = job->file;
        again.rows = job->rows;
        run(again, tick);
        if (again.failure)
            std::rethrow_exception(again.failure);
        return again.result;
    }
    return job->result;
}

// ---- the public checks --------------------------------------------------------

bool TXmlValidator::IsStructureXMLValid(const QString &XmlFile, QString &ErrorMsg) {
    TXmlParseError early;
    // Tried first, because it has clearer words for an empty file than the full pass.
    if (!TXmlStream::rootElement(XmlFile, nullptr, nullptr, &early)) {
        ErrorMsg = early.positionMessage();
        return false;
    }
    TXmlErrorScope errors;
    // Without schema, sink or progress this is a plain test of well-formedness through to the end
    // of the file.
    const TXmlSchemaStream::Result read = TXmlSchemaStream::run(XmlFile, nullptr, {}, {}, nullptr);
    if (read == TXmlSchemaStream::Result::Read && !errors.parseError().failed())
        return true;
    TXmlParseError pe = errors.parseError();
    if (!pe.failed())
        pe = TXmlParseError::make(TXmlParseError::kCannotRead,
                                  QStringLiteral("failed to load \"%1\"").arg(XmlFile));
    ErrorMsg = pe.positionMessage();
    return false;
}

bool TXmlValidator::parseXML(const QString &pXMLFileName, QString &outMessage) {
    const qint64 total = QFileInfo(pXMLFileName).size();
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(jobsMutex_);
        // No worker is started or woken for a single file: take runs the check in this thread
        // unless another has already begun or finished it.
        job = enqueue(pXMLFileName);
    }
    const Checked c = take(job, [&] {
        if (progress_)
            progress_(std::min<qint64>(job->bytes, total), total);
    });
    // Must be set before the messages are built, as GetValidationResultText reads this list.
    ValidationResultStrings() = c.lines;
    // The facts are kept whatever the outcome. The form's warnings are not put into outMessage
    // here; factsOf gives them.
    remember(pXMLFileName, c);
    switch (c.outcome) {
    case Outcome::BadStructure:
        outMessage = QStringLiteral("Błędna struktura XML\r\n") + c.parseError.positionMessage();
        return false;
    case Outcome::BadSchema:
        outMessage = QStringLiteral("JPK niezgodny ze schematem XSD") +
                     (c.facts.rebuiltSchema ? QLatin1Char(' ') + rebuiltNote() : QString()) +
                     QStringLiteral("\r\n") + GetValidationResultText();
        return false;
    case Outcome::Valid:
        break;
    }
    if (progress_)
        progress_(total, total);
    return true;
}

bool TXmlValidator::parseXML(const QStringList &pXMLFileNames, QStringList &outMessages, int lp) {
    qint64 total = 0;
    for (const QString &f : pXMLFileNames)
        total += QFileInfo(f).size();
    // Every file is queued at once; the threads take them in order.
    std::vector<std::shared_ptr<Job>> jobs(size_t(pXMLFileNames.size()));
    {
        std::lock_guard lock(jobsMutex_);
        for (int i = 0; i < pXMLFileNames.size(); ++i)
            if (QFileInfo(pXMLFileNames[i]).isFile())
                jobs[size_t(i)] = enqueue(pXMLFileNames[i]);
        if (jobs.size() > 1)
            startWorkers();
    }
    jobsChanged_.notify_all();

    qint64 reported = 0;
    auto report = [&] {
        if (!progress_)
            return;
        // Sums up all files, not just the one being waited for. With sizes 100 and 200 and bytes
        // at 100 and 50, it reports 150 of 300.
        qint64 done = 0;
        for (const auto &j : jobs)
            if (j)
                done += std::min<qint64>(j->bytes, j->size);
        // Never backwards, whatever the order the threads finish in.
        reported = std::max(reported, std::min(done, total));
        progress_(reported, total);
    };
    bool allValid = true;
    for (int i = 0; i < pXMLFileNames.size(); ++i) {
        const QString &file = pXMLFileNames[i];
        // One file with lp 3 is numbered 3; three files with lp 0 are numbered 1, 2 and 3.
        const QString n = QString::number(std::max(lp, i + 1));
        const QString nameLine = QStringLiteral("Plik: \"") + QFileInfo(file).fileName() + QLatin1Char('"');
        if (!jobs[size_t(i)]) {
            outMessages << n + QStringLiteral(". ") + kMissing + QStringLiteral(" Niepoprawny JPK")
                        << nameLine << QStringLiteral("Nie istnieje w podanym katalogu !");
            allValid = false;
            continue;
        }
        // Results are taken in the order of the list, so the messages keep that order however the
        // threads finish.
        const Checked c = take(jobs[size_t(i)], report);
        ValidationResultStrings() = c.lines;
        remember(file, c);
        report();
        const QString note = c.facts.rebuiltSchema ? QLatin1Char(' ') + rebuiltNote() : QString();
        if (c.outcome == Outcome::Valid) {
            outMessages << n + QStringLiteral(". ") + kOK + QStringLiteral(" Poprawny JPK") + note
                        << nameLine;
            outMessages << c.facts.warnings;
            continue;
        }
        allValid = false;
        // The note on a rebuilt schema is added for schema errors only, as a broken structure has
        // nothing to do with the schema.
        outMessages << n + QStringLiteral(". ") + kErr + QStringLiteral(" Niepoprawny JPK") +
                           (c.outcome == Outcome::BadSchema ? note : QString())
                    << nameLine;
        if (c.outcome == Outcome::BadStructure)
            outMessages << QStringLiteral("Błędna struktura XML\r\n") + c.parseError.positionMessage();
        else
            outMessages << QStringLiteral("JPK niezgodny ze schematem XSD\r\n") + GetValidationResultText();
    }
    // Missing and faulty files count as done too, so progress ends at the total.
    if (progress_)
        progress_(total, total);
    return allValid;
}
