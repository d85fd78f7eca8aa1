/*
 * Checks a database by running Firebird's command line tools and reading their text. With no host,
 * run() first tries the full gfix check; if that reports secondary attachments, or if a host is
 * set, it uses fbsvcmgr. runTool() does both launches and hands back the output, which run() turns
 * into findings_.
 */
#include "store/DbValidation.h"

#include <QProcess>
#include <QProcessEnvironment>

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

bool TDbValidation::run() {
    findings_.clear();
    error_.clear();
    QString out;
    if (host_.isEmpty()) {
        method_ = QStringLiteral("gfix -v -full");
        if (!runTool(QStringLiteral("gfix"),
                     {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), file_}, &out))
            return false;
        // A full check needs the database to itself; with others attached
        // the online check stands in.
        if (!out.contains(QLatin1String("secondary server attachments"))) {
            // Silent when sound; otherwise a summary of error counts.
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.trimmed().isEmpty() &&
                    !line.contains(QLatin1String("Summary of validation errors")))
                    findings_ << line.simplified();
            // Output holding only the summary heading leaves no findings, so the whole text is
            // kept as one; otherwise the database would pass as sound.
            if (!out.trimmed().isEmpty() && findings_.isEmpty())
                findings_ << out.simplified();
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
    // Without this phrase the report is incomplete, and a lack of error lines in it would prove
    // nothing.
    if (!out.contains(QLatin1String("Validation finished"))) {
        error_ = QStringLiteral("Sprawdzenie nie zakończyło się: ") + out.simplified();
        return false;
    }
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("Error")) || line.contains(QLatin1String("Warning")))
            findings_ << line.simplified();
    return true;
}
