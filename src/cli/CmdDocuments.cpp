/*
 * Stores, lists, exports and renders JPK documents from the command line. Each command parses its
 * arguments first and opens the database only when they are valid, then lets cliReady decide
 * whether to go on, and works through the data module's connection. Results go to out, progress
 * and errors to err. Where an operation tells a refusal from a failure, the exit code does so too.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"

#include "common/Error.h"
#include "documents/AddDoc.h"
#include "documents/DocumentError.h"
#include "documents/DocumentQueries.h"
#include "documents/StoredDeclaration.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "printing/DeclarationReport.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace {

// A missing time becomes "-", so that the column is not left empty.
QString stamp(const QDateTime &t) {
    if (t.isNull())
        return QStringLiteral("-");
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Text of spaces alone counts as empty; other text is printed without its outer spaces.
QString orDash(const QString &s) {
    return s.trimmed().isEmpty() ? QStringLiteral("-") : s.trimmed();
}

} // namespace

// store FILE: stores a JPK_VAT file (validated first; the file itself is
// left as it is); the last line is the new document key.
int cmdStore(CliContext &ctx) {
    const TCliArgs args(ctx.args, {{"--allow-duplicate"}});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().size() != 1)
        return cliUsage(ctx, cliCommand("store"));
    // A document already stored with the same content is stored again only
    // when asked for.
    const bool again = args.has("--allow-duplicate");
    const QString file = QFileInfo(args.operands().first()).absoluteFilePath();
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::WithNotes))
        return ExitFailure;
    TAddDoc add(dm.Connection(), paths.sPathXSD, paths.sPathXSL);
    // Nobody can be asked here, so the answer to the duplicate question is fixed beforehand by the
    // option, whichever stored document is reported.
    add.setConfirmDuplicate([again](int) { return again; });
    try {
        int lastPercent = -1;
        // Called during the store with the work done so far, which makes it the point where a stop
        // signal takes effect. The exception leaves through AddDocsToDB and is reported by the
        // handlers below. sigabbrev_np gives "TERM" for SIGTERM, so the text reads SIGTERM.
        const int key = add.AddDocsToDB(file, [&](qint64 done, qint64 total) {
            // A stop request ends the store here; its transaction rolls back.
            if (const int sig = ctx.stopSignal())
                throw TDocumentError(
                    QStringLiteral("zapis przerwany na żądanie (sygnał SIG%1); w bazie danych "
                                   "nie zapisano niczego, plik pozostał na miejscu")
                        .arg(QString::fromLatin1(sigabbrev_np(sig))),
                    false);
            // Multiplied before dividing, as whole-number division would otherwise give 0 until
            // the end: 45 of 60 gives 75. A total of 0 counts as complete and avoids a division by
            // zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            // Prints only when the tens change: after 34 a 39 stays silent, and 41 prints the next
            // line.
            if (percent / 10 != lastPercent / 10) {
                lastPercent = percent;
                ctx.err << "Zapisywanie: " << percent << "%" << Qt::endl;
            }
        });
        ctx.out << Consts::MarkOK << " Zapisano dokument w bazie danych: \"" << file << "\"" << Qt::endl;
        if (!add.warning().isEmpty())
            ctx.out << Consts::MarkWarn << " " << add.warning() << Qt::endl;
        // The key stands alone on its line, so a script can take it from the end of the output.
        ctx.out << key << Qt::endl;
        return ExitOk;
    } catch (const TError &e) {
        ctx.err << Consts::MarkErr << " " << QString::fromUtf8(e.what()) << Qt::endl;
        // A refusal and a failure share the message format but not the code, so a caller can tell
        // rejected input from an error such as a broken database.
        return e.refused() ? ExitRefused : ExitFailure;
    } catch (const std::exception &e) {
        ctx.err << Consts::MarkErr << " " << QString::fromUtf8(e.what()) << Qt::endl;
        return ExitFailure;
    }
}

// list: one line per stored document, fields separated by TAB: key, NIP,
// company, period, created, sent, reference, UPO.
int cmdList(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || !args.operands().isEmpty())
        return cliUsage(ctx, cliCommand("list"));
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::WithNotes))
        return ExitFailure;
    QList<TDocumentEntry> documents;
    TDocumentQueries queries(dm.Connection());
    // The list is filled through the reference; false means the query failed, which differs from
    // an empty list, where the command prints nothing and succeeds.
    if (!queries.documents(documents)) {
        ctx.err << "Błąd bazy danych: " << queries.lastError() << Qt::endl;
        return ExitFailure;
    }
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const TDocumentEntry &d : std::as_const(documents)) {
        // Both dates form a single field, such as "2024-03-01..2024-03-31".
        const QString period = d.from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("..") +
                               d.to.toString(QStringLiteral("yyyy-MM-dd"));
        ctx.out << d.id << '\t' << orDash(d.nip) << '\t' << orDash(d.company) << '\t' << period << '\t'
                << stamp(d.created) << '\t' << stamp(d.sent) << '\t' << orDash(d.reference) << '\t'
                << orDash(d.status) << Qt::endl;
    }
    return ExitOk;
}

// export ID OUT: rebuilds a stored document as a JPK_VAT file.
int cmdExport(CliContext &ctx) {
    int key = 0;
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    // The count is tested before the key, so operand 0 is read only when it exists.
    if (!args.ok() || args.operands().size() != 2 || !cliParseKey(args.operands().at(0), key))
        return cliUsage(ctx, cliCommand("export"));
    const QString out = QFileInfo(args.operands().at(1)).absoluteFilePath();
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::WithNotes))
        return ExitFailure;
    try {
        TXmlUnLoaderDBToDOM unloader(key, dm.Connection());
        const int rows = unloader.SaveDocToXML(key, out);
        // A row count of 0 is how the unloader reports that it did not export; its own text gives
        // the reason.
        if (rows == 0) {
            ctx.err << Consts::MarkErr << " " << unloader.errorText() << Qt::endl;
            return ExitRefused;
        }
        // Polish plural: 1 wiersz, 2-4 wiersze (not 12-14), else wierszy.
        const int last = rows % 10, lastTwo = rows % 100;
        // 1 gives "wiersz"; 22 ends in 2 and gives "wiersze"; 12 and 112 end in 12 and give
        // "wierszy", as do 5 and 21.
        const char *noun = rows == 1                                                  ? "wiersz"
                           : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? "wiersze"
                                                                                      : "wierszy";
        ctx.out << Consts::MarkOK << " Zapisano dokument nr " << key << " (" << rows << " " << noun << "): \""
                << out << "\"" << Qt::endl;
        return ExitOk;
    } catch (const std::exception &e) {
        // Every exception counts as a failure here; a refusal is reported only through the row
        // count above.
        ctx.err << Consts::MarkErr << " " << QString::fromUtf8(e.what()) << Qt::endl;
        return ExitFailure;
    }
}

// render [--pdf OUT] ID head|sum|vat7|decl: the stored fragment as a whole
// page, as the send view shows it; with --pdf the declaration of a JPK_V7
// document printed on A4 pages into OUT instead.
int cmdRender(CliContext &ctx) {
    int key = 0;
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--pdf", Option::Value}});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().size() != 2 || !cliParseKey(args.operands().at(0), key))
        return cliUsage(ctx, cliCommand("render"));
    // Lower-cased, so "DECL" works like "decl".
    const QString kind = args.operands().at(1).toLower();
    using Fragment = TDocumentQueries::Fragment;
    // Stays empty for an unknown word, which then leads to the usage message; past that test it
    // can be dereferenced.
    std::optional<Fragment> which;
    if (kind == QLatin1String("head"))
        which = Fragment::Head;
    else if (kind == QLatin1String("sum"))
        which = Fragment::Sums;
    else if (kind == QLatin1String("vat7") || kind == QLatin1String("decl"))
        which = Fragment::Vat7; // a JPK_V7 document's declaration
    if (!which)
        return cliUsage(ctx, cliCommand("render"));
    const QString pdf = args.value("--pdf");
    // Checked before the database is opened. The specific message replaces the general usage line,
    // but the exit code is the same.
    if (!pdf.isEmpty() && *which != Fragment::Vat7) {
        ctx.err << Consts::MarkErr
                << " Wydruk PDF (--pdf) jest tylko dla deklaracji: render --pdf PLIK ID decl." << Qt::endl;
        return ExitUsage;
    }
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::WithNotes))
        return ExitFailure;
    // Nothing in this branch runs on into the code below, which prints the page to out.
    if (!pdf.isEmpty()) {
        const QString path = QFileInfo(pdf).absoluteFilePath();
        try {
            // The declaration is read completely before the output file is touched, so an
            // exception in reading leaves no partly written PDF.
            const TDeclarationSheet sheet = TStoredDeclaration(dm.Connection()).read(key);
            QString error;
            int pages = 0;
            if (!TDeclarationReport::writePdf(sheet, path, &error, &pages)) {
                ctx.err << Consts::MarkErr << ' ' << error << Qt::endl;
                return ExitFailure;
            }
            ctx.out << Consts::MarkOK << " Zapisano wydruk deklaracji " << sheet.formName << " dokumentu nr "
                    << key << " (stron: " << pages << "): \"" << path << "\"" << Qt::endl;
            return ExitOk;
        } catch (const TError &e) {
            ctx.err << Consts::MarkErr << ' ' << QString::fromUtf8(e.what()) << Qt::endl;
            return e.refused() ? ExitRefused : ExitFailure;
        }
    }
    TDocumentQueries queries(dm.Connection());
    // Three outcomes: no value means the query failed, false that there is no such document, true
    // that it is stored. The first is a failure, the second a refusal.
    const std::optional<bool> stored = queries.exists(key);
    if (!stored) {
        ctx.err << "Błąd bazy danych: " << queries.lastError() << Qt::endl;
        return ExitFailure;
    }
    if (!*stored) {
        ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
        return ExitRefused;
    }
    // A document without such a fragment shows an empty page.
    const std::optional<QString> fragment = queries.fragment(*which, key);
    // Tests whether the query gave an answer, not whether the text is empty; empty text goes on to
    // the page.
    if (!fragment) {
        ctx.err << "Błąd bazy danych: " << queries.lastError() << Qt::endl;
        return ExitFailure;
    }
    // The stored fragment is only a part of a page, so it is wrapped together with the style
    // before it is printed.
    ctx.out << TXmlTransormer::WrapPage(queries.style(), *fragment) << Qt::endl;
    return ExitOk;
}
