// validate, check and merge: the merge window's checks and merge (the same
// cores, TGroupCheck and TMergeJob) without windows.
#include "cli/CliCommand.h"

#include "jpkxml/XmlValidator.h"
#include "merge/GroupCheck.h"
#include "merge/MergeJob.h"
#include "shell/PathInit.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {
// Report entries may hold CR LF; the terminal gets plain line breaks.
void printLines(QTextStream &out, const QStringList &lines) {
    for (QString l : lines) {
        l.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        while (l.endsWith(QLatin1Char('\n')))
            l.chop(1);
        out << l << '\n';
    }
    out.flush();
}

// Lists built by inserting at the top read in order when shown last line first.
void printInLogOrder(QTextStream &out, QStringList lines) {
    std::reverse(lines.begin(), lines.end());
    printLines(out, lines);
}

QStringList absolutePaths(const QStringList &files) {
    QStringList r;
    for (const QString &f : files)
        r << QFileInfo(f).absoluteFilePath();
    return r;
}

bool validateFiles(CliContext &ctx, const QStringList &files) {
    TPathInit paths(ctx.home);
    TXmlValidator validator(paths.sPathXSD);
    QStringList report;
    const bool ok = validator.parseXML(files, report, 1);
    printLines(ctx.out, report);
    return ok;
}

} // namespace

int cmdValidate(CliContext &ctx) {
    if (ctx.args.isEmpty())
        return cliUsage(ctx, cliCommand("validate"));
    return validateFiles(ctx, absolutePaths(ctx.args)) ? ExitOk : ExitRefused;
}

int cmdCheck(CliContext &ctx) {
    if (ctx.args.isEmpty())
        return cliUsage(ctx, cliCommand("check"));
    TPathInit paths(ctx.home);
    TGroupCheck check(paths.sPathXSD);
    const TGroupCheck::GroupVerdict verdict =
        check.checkGroup(absolutePaths(ctx.args),
                         [&](int, const TGroupCheck::FileVerdict &v) { printLines(ctx.out, v.lines); });
    printInLogOrder(ctx.out, verdict.lines);
    return verdict.filesOk && verdict.headersOk ? ExitOk : ExitRefused;
}

int cmdMerge(CliContext &ctx) {
    QString outFile, city, name;
    QStringList files;
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        auto value = [&](QString *target) {
            if (args.isEmpty())
                return false;
            *target = args.takeFirst();
            return true;
        };
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(&outFile))
                return cliUsage(ctx, cliCommand("merge"));
        } else if (a == QLatin1String("--city")) {
            if (!value(&city))
                return cliUsage(ctx, cliCommand("merge"));
        } else if (a == QLatin1String("--name")) {
            if (!value(&name))
                return cliUsage(ctx, cliCommand("merge"));
        } else if (a == QLatin1String("--")) {
            files << args;
            args.clear();
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            ctx.err << "Nieznana opcja: " << a << Qt::endl;
            return cliUsage(ctx, cliCommand("merge"));
        } else {
            files << a;
        }
    }
    if (outFile.isEmpty() || files.isEmpty())
        return cliUsage(ctx, cliCommand("merge"));
    files = absolutePaths(files);
    outFile = QFileInfo(outFile).absoluteFilePath();
    if (files.contains(outFile)) {
        ctx.err << "Plik wynikowy nie może być jednym z plików scalanych" << Qt::endl;
        return ExitUsage;
    }

    TPathInit paths(ctx.home);
    TMergeJob job(files, paths.sPathXSD, paths.sPathTMP);
    QStringList report;
    if (!job.validate(report)) {
        printLines(ctx.out, {QStringLiteral("╳ Scalenie nie może być wykonane"),
                             QStringLiteral("Wybrana grupa zawiera błędne pliki JPK")});
        printLines(ctx.out, report);
        return ExitRefused;
    }
    printLines(ctx.out, report);

    QStringList checkLines;
    const bool headersOk = job.checkHeaders(checkLines);
    printInLogOrder(ctx.out, checkLines);
    if (!headersOk)
        return ExitRefused;

    bool skipOptional = false;
    if (files.size() > 1) {
        // A differing city or full name is settled by the user, here by an option.
        auto offer = [&](const QString &what, const QString &option, const QStringList &choices) {
            ctx.out << what << " (" << option << "):" << '\n';
            for (int i = 0; i < choices.size(); ++i)
                ctx.out << "  " << (i + 1) << ". " << choices[i] << '\n';
            ctx.out.flush();
        };
        const TxmlValidatorHeaders &headers = job.headers();
        bool missing = false;
        if (headers.GetRequiredCity() && city.isEmpty()) {
            offer(QStringLiteral("Wybierz nazwę miejscowości"), QStringLiteral("--city"), job.cityChoices());
            missing = true;
        }
        if (headers.GetRequiredFullName() && name.isEmpty()) {
            offer(QStringLiteral("Wybierz pełną nazwę podmiotu"), QStringLiteral("--name"),
                  job.nameChoices());
            missing = true;
        }
        if (missing)
            return ExitRefused;
        if (!headers.GetRequiredCity())
            city.clear();
        if (!headers.GetRequiredFullName())
            name.clear();
        skipOptional = headers.GetSkipOptionalHeaderAtributes();
    } else {
        city.clear();
        name.clear();
    }

    QStringList joinLines;
    if (!job.joinTo(outFile, city, name, skipOptional, joinLines)) {
        printInLogOrder(ctx.out, joinLines);
        printLines(ctx.out,
                   {QStringLiteral("╳ Scalenie nie może być wykonane.\r\nBłąd przy zapisywaniu pliku")});
        return job.joinRefused() ? ExitRefused : ExitFailure;
    }
    printLines(ctx.out, joinLines);
    return ExitOk;
}

namespace {
const CliCommand kXmlCommands[] = {
    {"validate", "PLIK...", cmdValidate},
    {"check", "PLIK...", cmdCheck},
    {"merge", "-o WYNIK [--city TEKST] [--name TEKST] PLIK...", cmdMerge},
};
} // namespace

const CliCommand *xmlCliCommands() {
    return kXmlCommands;
}
int xmlCliCommandCount() {
    return int(std::size(kXmlCommands));
}
