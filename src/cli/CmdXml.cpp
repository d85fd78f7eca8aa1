// validate, check and merge: the merge window's checks and merge (the same
// cores, TGroupCheck and TMergeJob) without windows.
#include "cli/CliArgs.h"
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

const CliCommand &self(const char *name) {
    for (int i = 0; i < cliCommandCount(); ++i)
        if (qstrcmp(cliCommands()[i].name, name) == 0)
            return cliCommands()[i];
    return cliCommands()[0];
}
} // namespace

int cmdValidate(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().isEmpty())
        return cliUsage(ctx, self("validate"));
    return validateFiles(ctx, absolutePaths(args.operands())) ? ExitOk : ExitRefused;
}

int cmdCheck(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().isEmpty())
        return cliUsage(ctx, self("check"));
    TPathInit paths(ctx.home);
    TGroupCheck check(paths.sPathXSD);
    const TGroupCheck::GroupVerdict verdict =
        check.checkGroup(absolutePaths(args.operands()),
                         [&](int, const TGroupCheck::FileVerdict &v) { printLines(ctx.out, v.lines); });
    printInLogOrder(ctx.out, verdict.lines);
    return verdict.filesOk && verdict.headersOk ? ExitOk : ExitRefused;
}

int cmdMerge(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"-o", Option::Value},
                                   {"--output", Option::Value},
                                   {"--city", Option::Value},
                                   {"--name", Option::Value}});
    if (!args.ok()) {
        ctx.err << args.error() << Qt::endl;
        return cliUsage(ctx, self("merge"));
    }
    QString outFile = args.has("-o") ? args.value("-o") : args.value("--output");
    QString city = args.value("--city"), name = args.value("--name");
    QStringList files = args.operands();
    if (outFile.isEmpty() || files.isEmpty())
        return cliUsage(ctx, self("merge"));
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
    {"validate", "[--] PLIK...", cmdValidate},
    {"check", "[--] PLIK...", cmdCheck},
    {"merge", "-o WYNIK [--city TEKST] [--name TEKST] [--] PLIK...", cmdMerge},
};
} // namespace

const CliCommand *xmlCliCommands() {
    return kXmlCommands;
}
int xmlCliCommandCount() {
    return int(std::size(kXmlCommands));
}
