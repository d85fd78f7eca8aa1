// certs: the Ministry's encryption certificates of the two gateways, where
// each is read from, and putting in a new one without a new release.
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"

#include "shell/PathInit.h"
#include "submission/GatewaySettings.h"
#include "submission/MinistryCert.h"
#include "submission/MinistryCerts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Finds this command's own entry for the usage message, wherever the table places it.
const CliCommand &self() {
    for (int i = 0; i < cliCommandCount(); ++i)
        if (qstrcmp(cliCommands()[i].name, "certs") == 0)
            return cliCommands()[i];
    return cliCommands()[0];
}

QString gatewayTitle(bool test) {
    return test ? QStringLiteral("Bramka testowa") : QStringLiteral("Bramka produkcyjna");
}

QString day(const QDateTime &t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("?");
}

void describe(QTextStream &out, const TMinistryCert &cert, const QDateTime &now) {
    // A file that gave no subject has nothing more to show than its problem. One that was read but
    // cannot be used gets its details first and the problem at the end.
    if (!cert.isUsable() && cert.subject().isEmpty()) {
        out << "      " << cert.problem() << Qt::endl;
        return;
    }
    out << "      podmiot:         " << cert.subject() << Qt::endl;
    out << "      numer seryjny:   " << cert.serial() << Qt::endl;
    out << "      ważny:           " << day(cert.notBefore()) << " – " << day(cert.notAfter());
    const qint64 left = cert.daysLeft(now);
    // An end date equal to now already counts as expired, the same test listGateway uses for its
    // result. With no valid end date neither remark is printed, so the day count is not shown
    // either.
    if (cert.notAfter().isValid() && cert.notAfter() <= now)
        out << " (wygasł)";
    else if (cert.notAfter().isValid())
        out << " (jeszcze " << left << (left == 1 ? " dzień)" : " dni)");
    out << Qt::endl;
    out << "      odcisk SHA-256:  " << cert.fingerprint() << Qt::endl;
    if (!cert.isUsable())
        out << "      " << cert.problem() << Qt::endl;
}

// One gateway: the file in use first, then the others the lookup passes
// over. True when the one in use can encrypt (present, usable, valid).
bool listGateway(CliContext &ctx, const TPathInit &paths, const TGatewaySettings &settings, bool test,
                 const QDateTime &now) {
    const TMinistryCerts certs(paths.dataFolder(), paths.systemFolder(), paths.shareFolder());
    // Cleaned so that it can be compared as text with the paths of the lookup: "/a/./b.pem" and
    // "/a/b.pem" would otherwise count as two files.
    const QString used = QDir::cleanPath(settings.keyFile(test));
    ctx.out << gatewayTitle(test) << " (" << settings.baseUrl(test) << "):" << Qt::endl;

    struct Shown {
        QString path;
        QString where;
    };
    QList<Shown> shown;
    // Stays true only if no lookup place has the path in use; the path must then have come from
    // the settings, and gets an entry of its own ahead of the places.
    bool fromSetting = true;
    for (const TMinistryCerts::Place &p : certs.places(test))
        if (p.path == used)
            fromSetting = false;
    if (fromSetting)
        shown.append({used, QStringLiteral("wskazany w ustawieniach: [Bramka] ") +
                                (test ? QStringLiteral("KluczTest") : QStringLiteral("KluczProdukcja"))});
    // A place without a file is left out unless it is the one in use; that one is listed even when
    // missing, so that the reader sees which path the program expects.
    for (const TMinistryCerts::Place &p : certs.places(test))
        if (QFileInfo(p.path).isFile() || p.path == used)
            shown.append({p.path, TMinistryCerts::whereText(p.where)});

    bool usable = false;
    for (const Shown &s : shown) {
        const bool inUse = s.path == used;
        ctx.out << (inUse ? "  * " : "    ") << s.path << " (" << s.where
                << (inUse ? ", używany" : ", pominięty") << ")" << Qt::endl;
        const TMinistryCert cert(s.path);
        describe(ctx.out, cert, now);
        if (inUse) {
            // Only the file in use decides the result; passed-over files are described but do not
            // count. A certificate without a valid end date is not treated as expired here.
            usable = cert.isUsable() && !(cert.notAfter().isValid() && cert.notAfter() <= now);
            const QString warning = cert.expiryWarning(test, now);
            if (!warning.isEmpty())
                ctx.out << "      Uwaga: " << warning << Qt::endl;
        }
    }
    return usable;
}

// Installs the file through the lookup's import, then describes the installed copy and checks
// whether the settings point elsewhere. A refused import returns before anything is reported as
// installed.
int importCert(CliContext &ctx, const TPathInit &paths, const QString &file, bool test) {
    const TMinistryCerts certs(paths.dataFolder(), paths.systemFolder(), paths.shareFolder());
    QString installed, error;
    // One moment serves both the import and the description, so the two judge validity against the
    // same time.
    const QDateTime now = QDateTime::currentDateTime();
    if (!certs.import(file, test, now, &installed, &error)) {
        ctx.err << "Nie zainstalowano certyfikatu: " << error << Qt::endl;
        return ExitRefused;
    }
    ctx.out << "Zainstalowano certyfikat " << (test ? "bramki testowej" : "bramki produkcyjnej") << ": "
            << installed << Qt::endl;
    describe(ctx.out, TMinistryCert(installed), now);
    // A key file named in the settings comes before the lookup.
    const TGatewaySettings settings = TGatewaySettings::load(paths);
    // The import itself succeeded, so this is a warning only and the exit code stays ExitOk.
    if (QDir::cleanPath(settings.keyFile(test)) != installed)
        ctx.err << "Uwaga: ustawienie [Bramka] " << (test ? "KluczTest" : "KluczProdukcja")
                << " wskazuje inny plik (" << settings.keyFile(test)
                << "); program używa tamtego, dopóki ustawienie jest." << Qt::endl;
    return ExitOk;
}

} // namespace

// certs [--import FILE --test|--production]
int cmdCerts(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--import", Option::Value}, {"--test"}, {"--production"}});
    if (!args.ok() || !args.operands().isEmpty()) {
        ctx.err << (args.ok() ? QStringLiteral("Nadmiarowy argument: ") + args.operands().first()
                              : args.error())
                << Qt::endl;
        return cliUsage(ctx, self());
    }
    const QString file = args.value("--import");
    const bool test = args.has("--test");
    // Gives 0, 1 or 2. The test below lets through two cases: no file with 0 gateways, which
    // lists, and a file with exactly 1, which imports. A file with 0, a gateway without a file, or
    // both gateways at once end in the usage message.
    const int gateways = int(test) + int(args.has("--production"));
    // An import names its gateway: the two certificates look alike.
    if (file.isEmpty() != (gateways == 0) || gateways > 1)
        return cliUsage(ctx, self());

    TPathInit paths(ctx.home);
    if (!file.isEmpty())
        return importCert(ctx, paths, file, test);

    const TGatewaySettings settings = TGatewaySettings::load(paths);
    const QDateTime now = QDateTime::currentDateTime();
    bool usable = listGateway(ctx, paths, settings, false, now);
    ctx.out << Qt::endl;
    // The call stands left of && so that the test gateway is listed even when the production one
    // is unusable; the other way round it would be skipped.
    usable = listGateway(ctx, paths, settings, true, now) && usable;
    ctx.out << Qt::endl
            << "Nowe certyfikaty Ministerstwo Finansów publikuje na stronie podatki.gov.pl (Jednolity Plik "
               "Kontrolny, pliki do pobrania);"
            << Qt::endl
            << "instalacja: taliron-cli certs --import PLIK --production (albo --test)." << Qt::endl;
    // Succeeds only if both gateways have a certificate that can encrypt now, so a script can use
    // the listing as a check.
    return usable ? ExitOk : ExitRefused;
}
