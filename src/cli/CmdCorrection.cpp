// correct and ksef-pending: a correction of a filed JPK_V7 document, and the
// rows filed without a KSeF number that a correction must still carry.
#include "cli/CliDatabase.h"

#include "common/Error.h"
#include "common/SystemErrorText.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/Correction.h"
#include "submission/KsefPending.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Year 2024 and month 3 give "03/2024".
QString periodText(int year, int month) {
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}
} // namespace

// correct ID [--parts both|registers|declaration] [--reason TEXT |
// --reason-file F] [--rows FILE... | --merge FILE...] [--decl P_NN=V]...
// [--allow-duplicate]: stores a correction of the filed document ID and
// prints its key last.
int cmdCorrect(CliContext &ctx) {
    // A working copy that the parser consumes from the front; the document key has to come first,
    // before the options.
    QStringList args = ctx.args;
    int key = 0;
    if (args.isEmpty() || !cliParseKey(args.takeFirst(), key))
        return cliUsage(ctx, cliCommand("correct"));
    TCorrection::Request request;
    request.original = key;
    bool reasonGiven = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // Options without a value must be handled before the common step below that takes the next
        // argument as the value.
        if (opt == QLatin1String("--allow-duplicate")) {
            request.allowDuplicate = true;
            continue;
        }
        if (opt == QLatin1String("--rows") || opt == QLatin1String("--merge")) {
            // Rows differs from Same once either option was read, so --rows and --merge exclude
            // each other and neither may be repeated.
            if (request.rows != TCorrection::Rows::Same)
                return cliUsage(ctx, cliCommand("correct"));
            // With "--rows a.xml b.xml --parts both" the files are a.xml and b.xml, and --parts is
            // read as the next option. Relative names are resolved against the current folder.
            request.rows =
                opt == QLatin1String("--rows") ? TCorrection::Rows::Replaced : TCorrection::Rows::MergedIn;
            // Files up to the next option; after "--" every argument is a
            // file, whatever its name.
            while (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
                request.files << QFileInfo(args.takeFirst()).absoluteFilePath();
            // The rest of the line is used up here, so the option loop ends with it; other options
            // have to stand before "--".
            if (!args.isEmpty() && args.first() == QLatin1String("--")) {
                args.removeFirst();
                while (!args.isEmpty())
                    request.files << QFileInfo(args.takeFirst()).absoluteFilePath();
            }
            if (request.files.isEmpty())
                return cliUsage(ctx, cliCommand("correct"));
            continue;
        }
        if (args.isEmpty())
            return cliUsage(ctx, cliCommand("correct"));
        // Taken before the option is known to be valid; an unknown option reaches the last branch
        // and ends in the usage message.
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--parts")) {
            if (value == QLatin1String("both"))
                request.parts = TCorrection::Parts::Both;
            else if (value == QLatin1String("registers"))
                request.parts = TCorrection::Parts::Registers;
            else if (value == QLatin1String("declaration"))
                request.parts = TCorrection::Parts::Declaration;
            else
                return cliUsage(ctx, cliCommand("correct"));
        } else if (opt == QLatin1String("--reason") && !reasonGiven) {
            request.reason = value;
            // Shared by --reason and --reason-file: a second one of either kind matches no branch
            // and is a usage error, so one text cannot silently replace another.
            reasonGiven = true;
        } else if (opt == QLatin1String("--reason-file") && !reasonGiven) {
            // The whole file, read as UTF-8, becomes the reason. An unreadable file stops the
            // command before the database is opened.
            QFile f(value);
            if (!f.open(QIODevice::ReadOnly)) {
                ctx.err << Consts::MarkErr << " Nie można odczytać pliku \"" << value
                        << "\": " << TSystemErrorText::of(f) << Qt::endl;
                return ExitRefused;
            }
            request.reason = QString::fromUtf8(f.readAll());
            reasonGiven = true;
        } else if (opt == QLatin1String("--decl") && value.contains(QLatin1Char('='))) {
            // Split at the first "=" only: "P_39=100" gives P_39 and 100, and a further "=" stays
            // in the value. Spaces are trimmed from the name, not from the value.
            request.typed.insert(value.section(QLatin1Char('='), 0, 0).trimmed(),
                                 value.section(QLatin1Char('='), 1));
        } else {
            return cliUsage(ctx, cliCommand("correct"));
        }
    }

    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::WithNotes))
        return ExitFailure;
    try {
        TCorrection correction(dm.Connection(), paths.sPathXSD, paths.sPathXSL, paths.sPathTMP);
        ctx.out << "Korygowany dokument nr " << key << ": złożony "
                << TCorrection::Filing(dm.Connection(), key) << Qt::endl;
        // Progress messages go to err, so that out holds only the result and its last line can be
        // read by a script.
        const TCorrection::Result r =
            correction.make(request, [&ctx](const QString &what) { ctx.err << what << Qt::endl; });
        // The first line reports the outcome and gets the OK mark; the lines after it are marked
        // as warnings.
        for (int i = 0; i < r.lines.size(); ++i)
            ctx.out << (i == 0 ? Consts::MarkOK : Consts::MarkWarn) << ' ' << r.lines[i] << Qt::endl;
        ctx.out << r.id << Qt::endl;
        return ExitOk;
    } catch (const TError &e) {
        // Caught here and not left to cliRun, so that the message gets the error mark; the exit
        // codes follow the same rule as there.
        ctx.err << Consts::MarkErr << ' ' << QString::fromUtf8(e.what()) << Qt::endl;
        return e.refused() ? ExitRefused : ExitFailure;
    } catch (const std::exception &e) {
        ctx.err << Consts::MarkErr << ' ' << QString::fromUtf8(e.what()) << Qt::endl;
        return ExitFailure;
    }
}

// ksef-pending [NIP] [RRRR-MM] [--test]: per company and period, the filed
// rows marked DI or OFF without a KSeF number, and whether a newer document
// settled them. Exit 0; 1 while some row still waits.
int cmdKsefPending(CliContext &ctx) {
    // "--" ends the options; --test is the one option here.
    bool test = false, ended = false;
    QStringList args;
    // First pass: takes out --test and the first "--". After "--" even "--test" is kept as an
    // operand, which the second pass then rejects because it is neither a period nor a NIP.
    for (const QString &a : ctx.args) {
        if (!ended && a == QLatin1String("--"))
            ended = true;
        else if (!ended && a == QLatin1String("--test"))
            test = true;
        else
            args << a;
    }
    QString nip;
    // Year 0 and an empty NIP stand for "not given" and are handed to the query like that.
    int year = 0, month = 0;
    static const QRegularExpression periodRe(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    static const QRegularExpression nipRe(QStringLiteral("^\\d{10}$"));
    // Period and NIP may come in either order, since their shapes cannot be confused: "2024-03"
    // sets year 2024 and month 3, "1234567890" sets the NIP. A second value of either kind falls
    // through to the usage message.
    for (const QString &a : args) {
        if (const QRegularExpressionMatch m = periodRe.match(a); m.hasMatch() && year == 0) {
            year = m.captured(1).toInt();
            month = m.captured(2).toInt();
            if (month < 1 || month > 12)
                return cliUsage(ctx, cliCommand("ksef-pending"));
        } else if (nipRe.match(a).hasMatch() && nip.isEmpty()) {
            nip = a;
        } else {
            return cliUsage(ctx, cliCommand("ksef-pending"));
        }
    }
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::ConnectionOnly))
        return ExitFailure;
    QList<TKsefPending::Row> rows;
    try {
        rows = TKsefPending::list(dm.Connection(), nip, year, month, test);
    } catch (const TError &e) {
        ctx.err << Consts::MarkErr << ' ' << QString::fromUtf8(e.what()) << Qt::endl;
        // Exit code 1 means here that rows still wait, so every TError, a refusal too, ends as
        // ExitFailure.
        return ExitFailure;
    }
    if (rows.isEmpty()) {
        ctx.out << "Brak złożonych wierszy DI lub OFF bez numeru KSeF." << Qt::endl;
        return ExitOk;
    }
    QString group;
    int waiting = 0;
    for (const TKsefPending::Row &r : rows) {
        // A heading is printed whenever NIP or period differs from the row before, so rows of one
        // company and period must arrive next to each other to share one heading.
        const QString g = r.nip + periodText(r.year, r.month);
        if (g != group) {
            group = g;
            ctx.out << "Firma " << (r.company.isEmpty() ? QStringLiteral("-") : r.company) << " (NIP "
                    << r.nip << "), okres " << periodText(r.year, r.month) << Qt::endl;
            ctx.out << "dokument\trejestr\tlp\tdowód\tkontrahent\tnazwa\tdata\toznaczenie\tstan" << Qt::endl;
        }
        // Settled rows are still printed and counted in the total; only the others raise the exit
        // code.
        if (!r.settled())
            ++waiting;
        ctx.out << r.document << '\t' << (r.sale ? "sprzedaż" : "zakup") << '\t' << r.lp << '\t' << r.number
                << '\t' << r.party << '\t' << r.name << '\t' << r.date << '\t' << r.mark << '\t'
                << TKsefPending::stateText(r) << Qt::endl;
    }
    ctx.out << "Wierszy bez numeru KSeF: " << rows.size() << ", czeka na korektę: " << waiting << '.'
            << Qt::endl;
    return waiting > 0 ? ExitRefused : ExitOk;
}
