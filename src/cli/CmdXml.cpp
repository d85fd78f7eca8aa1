// validate, check and merge: the merge window's checks and merge (the same
// cores, TGroupCheck and TMergeJob) without windows.
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"

#include "forms/FormRegistry.h"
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
    // The loop works on a copy of each entry, because the steps below edit it.
    for (QString l : lines) {
        // CR LF goes first: the loop below strips only LF at the end. "A\r\nB\r\n" becomes
        // "A\nB\n", then "A\nB", and one break is written after it, so breaks inside an entry
        // stay.
        l.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        while (l.endsWith(QLatin1Char('\n')))
            l.chop(1);
        out << l << '\n';
    }
    out.flush();
}

// Lists built by inserting at the top read in order when shown last line first.
void printInLogOrder(QTextStream &out, QStringList lines) {
    // The list was passed by value, so the caller's order is untouched. An entry of several lines
    // moves as a whole and keeps its inner order.
    std::reverse(lines.begin(), lines.end());
    printLines(out, lines);
}

// Resolves each name against the current folder and keeps the order of the list. cmdMerge and
// mergeV7 compare file names as text, so both sides of a comparison must have gone through the
// same absoluteFilePath().
QStringList absolutePaths(const QStringList &files) {
    QStringList r;
    for (const QString &f : files)
        r << QFileInfo(f).absoluteFilePath();
    return r;
}

// The report is printed whatever the verdict; the caller turns the returned flag into the exit
// code.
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
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    // Operands are read only when parsing succeeded. A call with no files is a usage mistake too,
    // not a group that passes for being empty.
    if (!args.ok() || args.operands().isEmpty())
        return cliUsage(ctx, cliCommand("validate"));
    return validateFiles(ctx, absolutePaths(args.operands())) ? ExitOk : ExitRefused;
}

int cmdCheck(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().isEmpty())
        return cliUsage(ctx, cliCommand("check"));
    TPathInit paths(ctx.home);
    TGroupCheck check(paths.sPathXSD);
    // Results come by two ways: the callback prints the lines of a single file, while what
    // concerns the group is returned in the verdict and printed below.
    const TGroupCheck::GroupVerdict verdict =
        check.checkGroup(absolutePaths(args.operands()),
                         [&](int, const TGroupCheck::FileVerdict &v) { printLines(ctx.out, v.lines); });
    printInLogOrder(ctx.out, verdict.lines);
    // Both must hold: files that pass one by one are still refused as a group when their headers
    // do not agree.
    return verdict.filesOk && verdict.headersOk ? ExitOk : ExitRefused;
}

namespace {
// Every option that settles a header choice of some form (--city, --name, --kod-urzedu ...).
QStringList choiceOptions() {
    // Gathered over every registered form, because cmdMerge reads its options before it knows
    // which form the files hold. Forms may share an option, so each is listed once.
    QStringList r;
    for (const TFormDescription &f : TFormRegistry::forms())
        for (const TFormDescription::Choice &c : f.header.settle)
            if (!r.contains(c.option))
                r << c.option;
    return r;
}

// Shows an open choice and the option that settles it. The numbers only help reading: the callers
// pass on the option's text as typed and do not turn "2" into the second value.
void offer(QTextStream &out, const QString &what, const QString &option, const QStringList &choices) {
    out << what << " (" << option << "):" << '\n';
    for (int i = 0; i < choices.size(); ++i)
        out << "  " << (i + 1) << ". " << choices[i] << '\n';
    out.flush();
}

// A JPK_V7 group after its checks: the header's choices by options, the
// declaration from the files, --decl-from or --decl, then the join.
int mergeV7(CliContext &ctx, TMergeJob &job, const QStringList &files, const QString &outFile,
            const QMap<QString, QString> &options, const QStringList &decls, const QString &declFrom,
            bool noDecl) {
    // Keyed by the header field, while options is keyed by the option's name; the loop translates
    // one into the other.
    QMap<QString, QString> choices;
    bool missing = false;
    for (const TMergeJob::HeaderChoice &c : job.headerChoices()) {
        if (options.contains(c.choice.option)) {
            choices.insert(c.choice.field, options.value(c.choice.option));
            continue;
        }
        offer(ctx.out, c.choice.question, c.choice.option, c.values);
        // The loop goes on after a gap, so one run shows every choice still open instead of one
        // per attempt.
        missing = true;
    }
    if (missing)
        return ExitRefused;

    // A reference into the job: what is set here is what the job's later calls work with.
    TDeclarationRebuild &d = job.declaration();
    if (!declFrom.isEmpty()) {
        // The position in files serves as the index into d.inputs(), so the two must keep the same
        // order. A file outside the group gives -1, and the test below stops before indexing with
        // it.
        const int i = int(files.indexOf(QFileInfo(declFrom).absoluteFilePath()));
        if (i < 0 || !d.inputs()[i].hasDeclaration) {
            ctx.err << "--decl-from: " << declFrom << " nie jest plikiem grupy z deklaracją" << Qt::endl;
            return ExitUsage;
        }
        d.setFromInput(i);
    }
    for (const QString &decl : decls) {
        // Only the first "=" divides name from value: "P_1=a=b" gives the name "P_1" and, further
        // down, the value "a=b".
        const QString name = decl.section(QLatin1Char('='), 0, 0).trimmed();
        const TFormDescription::Position *pos = job.form()->position(name);
        // Without "=" the name is the whole argument and could match a position, so the sign is
        // tested separately.
        if (!decl.contains(QLatin1Char('=')) || !pos) {
            ctx.err << "--decl: nieznana pozycja deklaracji " << job.form()->declaration.kodSystemowy << ": "
                    << decl << Qt::endl;
            return ExitUsage;
        }
        if (pos->rule != TFormDescription::Rule::User) {
            ctx.err << "--decl: " << name << " wynika z ewidencji albo ze wzoru, nie wpisuje się go"
                    << Qt::endl;
            return ExitUsage;
        }
        QString value = decl.section(QLatin1Char('='), 1).trimmed();
        if (TDeclarationRebuild::isAmount(pos->type)) // "1 234,00" as well as "1234.00"
            value.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        d.setTyped(name, value);
    }
    // Comes after --decl-from and every --decl have been applied, and before conflicts() is read.
    d.rebuild();
    // --no-decl wins over everything. Otherwise a declaration is written when some input has one,
    // or when --decl gave a value although none has.
    const bool writeDeclaration = !noDecl && (job.anyDeclaration() || !decls.isEmpty());
    // Differences matter only if a declaration will be written, so --no-decl gets past them.
    if (writeDeclaration && !d.conflicts().isEmpty()) {
        ctx.out << "Pliki różnią się w polach deklaracji wypełnianych przez podatnika "
                   "(--decl POZYCJA=WARTOŚĆ albo --decl-from PLIK):"
                << '\n';
        for (const TDeclarationRebuild::Conflict &c : d.conflicts()) {
            ctx.out << "  " << c.name << ":";
            for (const TDeclarationRebuild::Difference &v : c.values)
                ctx.out << " " << d.inputs()[v.input].name << "="
                        << (v.value.isEmpty() ? QStringLiteral("(brak)") : v.value);
            ctx.out << '\n';
        }
        ctx.out.flush();
        return ExitRefused;
    }
    // Notes inform and do not stop the merge.
    for (const QString &note : job.declarationNotes(writeDeclaration))
        ctx.out << "Uwaga: " << note << '\n';
    // Runs before the join, so a header or declaration that breaks the schema is reported before
    // outFile is handed to the job.
    const QStringList headErrors = job.checkHead(choices, writeDeclaration);
    if (!headErrors.isEmpty()) {
        printLines(ctx.out,
                   {QStringLiteral("╳ Nagłówek albo deklaracja scalonego pliku niezgodne ze schematem "
                                   "XSD:")});
        printLines(ctx.out, headErrors);
        return ExitRefused;
    }
    QStringList joinLines;
    if (!job.joinV7To(outFile, choices, writeDeclaration, joinLines)) {
        printInLogOrder(ctx.out, joinLines);
        printLines(ctx.out,
                   {QStringLiteral("╳ Scalenie nie może być wykonane.\r\nBłąd przy zapisywaniu pliku")});
        // A join the job itself refused exits as a refusal, anything else as a failure of the
        // system.
        return job.joinRefused() ? ExitRefused : ExitFailure;
    }
    printLines(ctx.out, joinLines);
    printLines(ctx.out, job.declarationLines(writeDeclaration));
    return ExitOk;
}
} // namespace

int cmdMerge(CliContext &ctx) {
    QString outFile, declFrom;
    QStringList files, decls;
    QMap<QString, QString> options;
    bool noDecl = false;
    const QStringList settling = choiceOptions();
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Takes the next argument as the option's value, whatever it looks like, even with a
        // leading "-". False means the command line ended first.
        auto value = [&](QString *target) {
            if (args.isEmpty())
                return false;
            *target = args.takeFirst();
            return true;
        };
        QString v;
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(&outFile))
                return cliUsage(ctx, cliCommand("merge"));
        } else if (settling.contains(a)) {
            if (!value(&v))
                return cliUsage(ctx, cliCommand("merge"));
            // A repeated option replaces its earlier value, whereas --decl below adds up.
            options.insert(a, v);
        } else if (a == QLatin1String("--decl")) {
            if (!value(&v))
                return cliUsage(ctx, cliCommand("merge"));
            decls << v;
        } else if (a == QLatin1String("--decl-from")) {
            if (!value(&declFrom))
                return cliUsage(ctx, cliCommand("merge"));
        } else if (a == QLatin1String("--no-decl")) {
            noDecl = true;
        } else if (a == QLatin1String("--")) {
            // Everything after "--" is a file, even a name starting with "-"; clearing args ends
            // the loop.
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
    // Must precede the comparison below: "a.xml" and "./a.xml" would differ as plain text.
    files = absolutePaths(files);
    outFile = QFileInfo(outFile).absoluteFilePath();
    // Writing the result over an input would destroy a source file.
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
    // Runs before the header choices are read from the job, here and in mergeV7.
    const bool headersOk = job.checkHeaders(checkLines);
    printInLogOrder(ctx.out, checkLines);
    if (!headersOk)
        return ExitRefused;
    if (job.rebuildsDeclaration())
        return mergeV7(ctx, job, files, outFile, options, decls, declFrom, noDecl);
    // Only forms without a declaration get this far, so its options are refused rather than
    // silently ignored.
    if (!decls.isEmpty() || !declFrom.isEmpty() || noDecl) {
        ctx.err << "--decl, --decl-from i --no-decl dotyczą formularzy z deklaracją (JPK_V7M, JPK_V7K)"
                << Qt::endl;
        return ExitUsage;
    }

    // An option not given yields an empty string, so an empty value counts as no answer below.
    QString city = options.value(QStringLiteral("--city")), name = options.value(QStringLiteral("--name"));
    bool skipOptional = false;
    if (files.size() > 1) {
        // A differing city or full name is settled by the user, here by an option.
        const TxmlValidatorHeaders &headers = job.headers();
        bool missing = false;
        if (headers.GetRequiredCity() && city.isEmpty()) {
            offer(ctx.out, QStringLiteral("Wybierz nazwę miejscowości"), QStringLiteral("--city"),
                  job.cityChoices());
            missing = true;
        }
        if (headers.GetRequiredFullName() && name.isEmpty()) {
            offer(ctx.out, QStringLiteral("Wybierz pełną nazwę podmiotu"), QStringLiteral("--name"),
                  job.nameChoices());
            missing = true;
        }
        if (missing)
            return ExitRefused;
        // A value nobody asked for is dropped: with --city given but the cities alike, the join
        // gets an empty city.
        if (!headers.GetRequiredCity())
            city.clear();
        if (!headers.GetRequiredFullName())
            name.clear();
        skipOptional = headers.GetSkipOptionalHeaderAtributes();
    } else {
        // A single file has nothing to differ from, so both options are ignored.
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
    {"merge",
     "-o WYNIK [--city TEKST] [--name TEKST] [--] PLIK...\n"
     "  JPK_V7: [--kod-urzedu KOD] [--cel 1|2] [--imie TEKST] [--nazwisko TEKST] [--data-urodzenia "
     "RRRR-MM-DD]\n"
     "          [--email TEKST] [--telefon TEKST] [--decl P_xx=WARTOŚĆ]... [--decl-from PLIK] [--no-decl]",
     cmdMerge},
};
} // namespace

// The pointer is to a static array and stays valid for the whole run. Use it together with
// xmlCliCommandCount(), as the array has no end marker.
const CliCommand *xmlCliCommands() {
    return kXmlCommands;
}
int xmlCliCommandCount() {
    return int(std::size(kXmlCommands));
}
