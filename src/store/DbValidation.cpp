#include "store/DbValidation.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

TDbValidation::TDbValidation(QString host, QString databaseFile, QString password)
    : host_(std::move(host)), file_(std::move(databaseFile)), password_(std::move(password)) {}

bool TDbValidation::runTool(const QString &program, const QStringList &args, QString *output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password_);
    p.setProcessEnvironment(env);
    // Messages on stderr must reach the text that run() searches.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        error_ = QStringLiteral("Nie można uruchomić programu %1: %2").arg(program, p.errorString());
        return false;
    }
    // No time limit: the calling thread is blocked until the tool ends, which can take long on a
    // large database.
    p.waitForFinished(-1);
    *output = QString::fromLocal8Bit(p.readAll());
    // Only a crash counts as a failure here, not a nonzero exit code. The output is handed over
    // before this test, so that run() can still use it.
    if (p.exitStatus() != QProcess::NormalExit) {
        error_ =
            QStringLiteral("program %1 przerwał pracę: %2").arg(program, output->simplified().right(300));
        return false;
    }
    return true;
}

void TDbValidation::sweep() {
    // Garbage collection of what dead transactions left; it runs beside
    // other attachments.
    QString out;
    const bool ran = host_.isEmpty()
                         ? runTool(QStringLiteral("gfix"), {QStringLiteral("-sweep"), file_}, &out)
                         : runTool(QStringLiteral("fbsvcmgr"),
                                   {host_ + QStringLiteral(":service_mgr"), QStringLiteral("action_repair"),
                                    QStringLiteral("dbname"), file_, QStringLiteral("rpr_sweep_db")},
                                   &out);
    if (!ran)
        sweepError_ = error_;
    else if (!out.trimmed().isEmpty())
        sweepError_ = out.simplified();
    error_.clear();
}

void TDbValidation::readSummary(const QString &output) {
    // "Summary of validation errors" and one line per kind with a count:
    // "Number of index page warnings : 1", "Number of data page errors : 2".
    static const QRegularExpression count(
        QStringLiteral("^Number of (.+) (errors|warnings)\\s*:\\s*(\\d+)$"));
    bool otherWarnings = false;
    for (const QString &raw : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.simplified();
        if (line.isEmpty() || line.contains(QLatin1String("Summary of validation errors")))
            continue;
        const QRegularExpressionMatch m = count.match(line);
        if (!m.hasMatch()) {
            damage_ << line; // not the summary: the engine could not check, or says why
            continue;
        }
        if (m.captured(2) == QLatin1String("errors")) {
            damage_ << line;
            continue;
        }
        reclaimable_ << line;
        const QString kind = m.captured(1);
        if (kind == QLatin1String("database page") || kind == QLatin1String("index page"))
            reclaimablePages_ += m.captured(3).toLongLong();
        if (kind != QLatin1String("database page"))
            otherWarnings = true;
    }
    orphansOnly_ = !reclaimable_.isEmpty() && !otherWarnings && damage_.isEmpty();
}

bool TDbValidation::run() {
    damage_.clear();
    reclaimable_.clear();
    reclaimablePages_ = 0;
    orphansOnly_ = released_ = false;
    error_.clear();
    sweepError_.clear();
    sweep();
    QString out;
    if (host_.isEmpty()) {
        method_ = QStringLiteral("gfix -v -full");
        if (!runTool(QStringLiteral("gfix"),
                     {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), file_}, &out))
            return false;
        // A full check needs the database to itself; with others attached
        // the online check stands in.
        if (!out.contains(QLatin1String("secondary server attachments"))) {
            readSummary(out);
            // Orphan pages and nothing else: the engine's check releases
            // them when allowed to update (it never does while it finds
            // anything else).
            if (orphansOnly_) {
                QString again;
                released_ = runTool(QStringLiteral("gfix"),
                                    {QStringLiteral("-v"), QStringLiteral("-full"), file_}, &again);
                error_.clear();
            }
            return true;
        }
    }
    method_ = QStringLiteral("walidacja online menedżera usług");
    const QString service =
        host_.isEmpty() ? QStringLiteral("service_mgr") : host_ + QStringLiteral(":service_mgr");
    // The embedded fbsvcmgr may die while its engine shuts down, after the
    // check has finished and said so: the finished report counts.
    const bool ran =
        runTool(QStringLiteral("fbsvcmgr"),
                {service, QStringLiteral("action_validate"), QStringLiteral("dbname"), file_}, &out);
    if (!ran && out.isEmpty())
        return false;
    if (!out.contains(QLatin1String("Validation finished"))) {
        error_ = QStringLiteral("Sprawdzenie nie zakończyło się: ") + out.simplified();
        return false;
    }
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("Error")))
            damage_ << line.simplified();
        else if (line.contains(QLatin1String("Warning")))
            reclaimable_ << line.simplified();
    }
    return true;
}
