// send, status and upo: sending a document to the gateway and fetching its
// receipt without windows.
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "common/SystemErrorText.h"
#include "common/TargetFile.h"

#include "documents/XmlUnLoaderDBToDOM.h"
#include "jpkxml/XmlValidator.h"
#include "printing/UpoReport.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/AuthorizationData.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/CorrectionChain.h"
#include "submission/DllLib.h"
#include "submission/DocumentSubject.h"
#include "submission/GatewaySettings.h"
#include "submission/GetUPO.h"
#include "submission/MinistryCert.h"
#include "submission/PendingSignature.h"
#include "submission/Secret.h"
#include "submission/SendJournal.h"
#include "submission/SendOne.h"
#include "submission/SubmissionStore.h"
#include "submission/UpoCheck.h"
#include "submission/UpoDocument.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Indents for the printed text: 14 blanks open a result line, 24 open the reason or advice that
// follows under it.
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

// Writes the lines with a plain newline and flushes once at the end, so a log block goes out whole
// before the caller prints anything after it.
void printLogLines(QTextStream &out, const QList<TLogLine> &lines) {
    for (const TLogLine &l : lines)
        out << l.text << '\n';
    out.flush();
}

// How the metadata of a send is authenticated, for its stage lines.
enum class Road { Signed, AuthData, Export, Import };

// Turns the stage number from the pipeline's stageStarted signal into its progress line. Stage 0
// is the wait for another send, and a number outside 0 to 4 reads as stage 5. The road changes the
// wording of stages 2 and 3 only: stage 2 differs for each road, stage 3 merely drops the word
// "signed" when authorization data are used.
QString stageText(int stage, Road road) {
    switch (stage) {
    case 0:
        return TCodeAndSendDoc::MsgWaiting();
    case 1:
        return QStringLiteral("Etap 1/5: kompresja i szyfrowanie pliku, metadane");
    case 2:
        switch (road) {
        case Road::AuthData:
            return QStringLiteral("Etap 2/5: metadane z danymi autoryzującymi (bez podpisu)");
        case Road::Export:
            return QStringLiteral("Etap 2/5: eksport metadanych do podpisu");
        case Road::Import:
            return QStringLiteral("Etap 2/5: sprawdzanie podpisanych metadanych");
        // Leaves the inner switch for the return below it, which is the ordinary signing text.
        case Road::Signed:
            break;
        }
        return QStringLiteral("Etap 2/5: podpisywanie metadanych");
    case 3:
        return road == Road::AuthData ? QStringLiteral("Etap 3/5: wysyłanie metadanych")
                                      : QStringLiteral("Etap 3/5: wysyłanie podpisanych metadanych");
    case 4:
        return QStringLiteral("Etap 4/5: wysyłanie danych");
    default:
        return QStringLiteral("Etap 5/5: finalizacja transmisji do MF");
    }
}

// The file does not say what the control totals say: a merge's working
// file rather than a stored document.
bool lacksControlTotals(const QString &file) {
    QFile f(file);
    // A file that cannot be opened counts as having its totals, so the hint about a working file
    // is never given on a guess.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray tail;
    while (!f.atEnd()) {
        // The file is searched in pieces of 1 MiB, each with the last 16 bytes of the one before
        // put in front. The longer name, SprzedazCtrl, has 12 bytes, so at most 11 of them can lie
        // before a cut. With 16 bytes carried over, a name split between two reads is still found;
        // without them it would be missed.
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains("SprzedazCtrl") || chunk.contains("ZakupCtrl"))
            return false;
        tail = chunk.right(16);
    }
    return true;
}

// A name the gateway takes as FileName ([a-zA-Z0-9_.-], 5 to 55 characters).
bool gatewayFileName(const QString &name) {
    // Both anchors matter: the whole name has to fit, not a part of it. "JPK 1.xml" fails on the
    // blank, "a.xm" fails with 4 characters, "a.xml" passes with 5. The pattern is static, so it
    // is built once.
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z0-9_.-]{5,55}$"));
    return rule.match(name).hasMatch();
}

// A production send is a filing: on a terminal the user says so; without
// one, --yes is the answer (as --test is for the test gateway).
bool confirmFiling(CliContext &ctx, const QString &what, bool yes) {
    if (yes)
        return true;
    // Standard input is what is tested, because the answer is read from there. In a script or a
    // pipe nobody can answer, so the send is refused instead of taking a line of piped data for
    // consent.
    if (!isatty(STDIN_FILENO)) {
        ctx.err << Consts::MarkErr
                << " Wysyłka na bramkę produkcyjną to złożenie deklaracji: bez terminala potwierdź ją opcją "
                   "--yes (albo wyślij na bramkę testową: --test)."
                << Qt::endl;
        return false;
    }
    // The question goes to the error stream, which keeps it out of redirected results, and is
    // flushed because no newline follows it before the read.
    ctx.err << "Za chwilę złożysz w Ministerstwie Finansów " << what
            << " (bramka produkcyjna). To jest złożenie deklaracji. Wysłać? [t/N] " << Qt::flush;
    std::string answer;
    // On end of input or a bare Enter the answer stays empty, and that means no. Only the five
    // spellings below are consent; "t " with a trailing blank is not.
    std::getline(std::cin, answer);
    return answer == "t" || answer == "T" || answer == "tak" || answer == "Tak" || answer == "TAK";
}

// A plain file has no description in the database, so its name stands where the document path
// prints TDocumentSubject::Describe.
QString subjectOf(const QFileInfo &file) {
    return QStringLiteral("Plik: ") + file.fileName();
}

// The second step of the trusted profile (the signed file), or giving it up.
int sendWaiting(CliContext &ctx, TSendOne &one, const QSqlDatabase &db, int key, const QString &subject,
                const QString &signedFile, bool test, bool yes) {
    const TSendJournal::TAttempt waiting = TSendOne::Waiting(db, key);
    // The gateway was settled when the metadata were exported, and waiting.test is what counts
    // from here on. With --test a waiting production attempt is refused, but without it a waiting
    // test attempt is accepted and stays on the test gateway.
    if (!waiting.found() || (test && !waiting.test)) {
        ctx.out << kBlanks14 << Consts::MarkErr << " Dokument nr: " << subject
                << (waiting.found()
                        ? " czeka na podpis na bramce produkcyjnej, nie testowej."
                        : " nie czeka na podpis: najpierw wyeksportuj go (--export-unsigned PLIK).")
                << Qt::endl;
        return ExitRefused;
    }
    // cmdSend comes here only for --import-signed or --cancel-signing, so an empty file name means
    // the user gives the signature up. Nothing is filed then, and no confirmation is asked.
    if (signedFile.isEmpty()) {
        const TSendOne::TResult r = one.GiveUpSignature(key, waiting.test);
        printLogLines(ctx.out, r.lines);
        return ExitOk;
    }
    // The export did not ask this question, so it has to come here, before the signed file is
    // handed on. An attempt on the test gateway goes through without it.
    if (!waiting.test && !confirmFiling(ctx, QStringLiteral("dokument nr ") + subject, yes))
        return ExitRefused;
    ctx.out << kBlanks14 << "Operacja w toku......Proszę czekać" << Qt::endl;
    const TSendOne::TResult r = one.ImportSigned(key, waiting.test, QFileInfo(signedFile).absoluteFilePath());
    printLogLines(ctx.out, r.lines);
    ctx.out << Qt::endl << kBlanks14 << "Operacja zakończona" << Qt::endl;
    if (r.sent) {
        // The reference number is read back from the journal by the attempt's id and printed alone
        // on the last line, where a script can pick it up.
        ctx.out << TSendJournal(db).load(r.attempt).reference << Qt::endl;
        return ExitOk;
    }
    // A file not taken is the input's; a stage that failed the system's.
    return r.fileRefused || r.attempt == 0 || r.duplicate ? ExitRefused : ExitFailure;
}

} // namespace

// send ID|FILE [--test | --yes] [--cert P12 --pass-file F | --token L --pin-file F [--module M] |
//      --auth FILE]; send ID [--test] --export-unsigned FILE | --import-signed FILE [--yes] |
//      --cancel-signing
int cmdSend(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--test"},
                                   {"--yes"},
                                   {"--cancel-signing"},
                                   {"--cert", Option::Value},
                                   {"--pass-file", Option::Value},
                                   {"--token", Option::Value},
                                   {"--pin-file", Option::Value},
                                   {"--module", Option::Value},
                                   {"--auth", Option::Value},
                                   {"--export-unsigned", Option::Value},
                                   {"--import-signed", Option::Value}});
    if (!args.ok() || args.operands().size() > 1) {
        ctx.err << (args.ok() ? QStringLiteral("Nadmiarowy argument: ") + args.operands().at(1)
                              : args.error())
                << Qt::endl;
        return cliUsage(ctx, cliCommand("send"));
    }
    const QString target = args.operands().value(0), cert = args.value("--cert"),
                  passFile = args.value("--pass-file"), token = args.value("--token"),
                  pinFile = args.value("--pin-file"), module = args.value("--module"),
                  authFile = args.value("--auth"), exportFile = args.value("--export-unsigned"),
                  importFile = args.value("--import-signed");
    const bool test = args.has("--test");
    const bool yes = args.has("--yes");
    const bool cancelSigning = args.has("--cancel-signing");
    // Counts the ways of authenticating or of handling a signature, which exclude each other.
    // --cert together with --auth gives 2 and ends in the usage text. None at all gives 0, which
    // is allowed and takes the signed road.
    const int ways = int(!cert.isEmpty()) + int(!token.isEmpty()) + int(!authFile.isEmpty()) +
                     int(!exportFile.isEmpty()) + int(!importFile.isEmpty()) + int(cancelSigning);
    // The comparisons of two isEmpty() results demand both options of a pair or neither: a
    // certificate with its password file, a token with its PIN file. A module makes sense only
    // with a token. --test and --yes contradict each other, since --yes confirms a production
    // filing.
    if (target.isEmpty() || cert.isEmpty() != passFile.isEmpty() || token.isEmpty() != pinFile.isEmpty() ||
        (!module.isEmpty() && token.isEmpty()) || (test && yes) || ways > 1)
        return cliUsage(ctx, cliCommand("send"));
    // Input files are checked before any settings or database are opened. The export file is left
    // out because it is still to be written, and the module because it need not be a path to an
    // existing file.
    for (const QString &f : {cert, passFile, pinFile, authFile, importFile})
        if (!f.isEmpty() && !QFileInfo(f).isFile()) {
            ctx.err << Consts::MarkErr << " Nie ma pliku: \"" << f << "\"" << Qt::endl;
            return ExitRefused;
        }
    // These settings travel as environment variables of this process, so they have to be in place
    // before the pipeline does any signing. Paths are made absolute, which keeps them valid
    // whatever the current folder is later.
    if (!cert.isEmpty()) {
        // The signing library takes the certificate from these, with no dialog.
        qputenv("TALIRON_CERT_FILE", QFile::encodeName(QFileInfo(cert).absoluteFilePath()));
        qputenv("TALIRON_CERT_PASSWORD_FILE", QFile::encodeName(QFileInfo(passFile).absoluteFilePath()));
    }
    if (!token.isEmpty()) {
        // The token's only (or first valid) certificate, its PIN from the file.
        qputenv("TALIRON_PKCS11_TOKEN", token.toUtf8());
        qputenv("TALIRON_PKCS11_PIN_FILE", QFile::encodeName(QFileInfo(pinFile).absoluteFilePath()));
        // A module that exists as a file is passed as an absolute path. Anything else, such as a
        // bare library name, is passed on exactly as typed.
        if (!module.isEmpty())
            qputenv("TALIRON_PKCS11_MODULE", QFileInfo(module).exists()
                                                 ? QFile::encodeName(QFileInfo(module).absoluteFilePath())
                                                 : module.toUtf8());
    }
    // The authorization data hold an amount: read into memory of their own, never echoed.
    std::shared_ptr<const TSecret> authData;
    if (!authFile.isEmpty()) {
        QString why;
        authData = TAuthorizationData::Read(authFile, &why);
        if (!authData) {
            ctx.err << Consts::MarkErr << ' ' << why << Qt::endl;
            return ExitRefused;
        }
    }
    // These three options work on an attempt kept in the send journal, so further down they
    // require a document number and refuse a file.
    const bool trustedProfile = !exportFile.isEmpty() || !importFile.isEmpty() || cancelSigning;
    // The road only selects the wording of the stage lines. At most one way was accepted above, so
    // the order of these tests decides nothing; --cancel-signing ends up as Signed.
    const Road road = authData                ? Road::AuthData
                      : !exportFile.isEmpty() ? Road::Export
                      : !importFile.isEmpty() ? Road::Import
                                              : Road::Signed;

    TPathInit paths(ctx.home);
    const TGatewaySettings settings = TGatewaySettings::load(paths);
    // An expiring key is only a warning on the error stream; the send goes on. The key file is the
    // one for the chosen gateway.
    const QString expiry =
        TMinistryCert(settings.keyFile(test)).expiryWarning(test, QDateTime::currentDateTime());
    if (!expiry.isEmpty())
        ctx.err << "Uwaga: " << expiry << Qt::endl;
    int key = 0;
    // An existing file wins over a document number: with a file named "12" in the current folder,
    // "send 12" sends that file and not document 12.
    const bool byKey = cliParseKey(target, key) && !QFileInfo(target).isFile();
    if (trustedProfile && !byKey) {
        ctx.err << Consts::MarkErr
                << " Podpis profilem zaufanym dotyczy dokumentu z bazy danych: podaj jego numer (taliron-cli "
                   "list)."
                << Qt::endl;
        return ExitUsage;
    }
    // The database is opened only for a document number, so a plain file can be sent without one.
    // The pointer stays null in that case, and this also decides below which name the work folder
    // is derived from. Being declared before the pipeline, the connection outlives it.
    std::unique_ptr<TdmJPK> dm;
    if (byKey) {
        dm = std::make_unique<TdmJPK>();
        if (!cliReady(ctx, *dm, CliReadyReport::ConnectionOnly))
            return ExitFailure;
    }
    // The --test option is the user's answer to the test-send question.
    TCodeAndSendDoc pipeline(
        settings, TCodeAndSendDoc::DefaultWorkFolder(dm ? dm->Connection().databaseName() : paths.sPathEXE),
        [](const QString &) { return true; });
    if (pipeline.WorkFolder().isEmpty()) {
        ctx.err << Consts::MarkErr << " Nie można utworzyć folderu roboczego w folderze tymczasowym"
                << Qt::endl;
        return ExitFailure;
    }
    // The lambda holds references to ctx and road. Both were there before the pipeline and outlive
    // it, so the connection never reaches a dead variable. Progress goes to the error stream and
    // leaves the standard output to the result.
    QObject::connect(&pipeline, &TCodeAndSendDoc::stageStarted,
                     [&](int stage) { ctx.err << stageText(stage, road) << Qt::endl; });
    // Called on every path: without --auth the pointer is null and the metadata take one of the
    // other roads.
    pipeline.setAuthData(authData);
    // A stop signal ends a wait for another send.
    pipeline.setWaiting([&ctx] { return ctx.stopSignal() == 0; });

    if (byKey) {
        TSubmissionStore store(dm->Connection());
        if (!store.Load(key).found) {
            ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
            return ExitRefused;
        }
        const QString subject = TDocumentSubject::Describe(dm->Connection(), key);
        TDocumentClaim claim(dm->Connection());
        TSendOne one(dm->Connection(), pipeline, settings, claim);
        one.setSignatureFolder(
            TPendingSignature::DefaultRoot(paths.dataFolder(), dm->Connection().databaseName()));
        // Import and cancel continue an attempt that already exists, so they branch off before the
        // checks below, which are meant for starting a new one. For a cancel importFile is empty,
        // and sendWaiting takes that as its sign.
        if (trustedProfile && exportFile.isEmpty())
            return sendWaiting(ctx, one, dm->Connection(), key, subject, importFile, test, yes);
        // The check is made for the chosen gateway and comes before the filing question, so the
        // user is not asked to confirm something that would be refused anyway.
        if (const QString why = TSendOne::Refusal(dm->Connection(), key, test); !why.isEmpty()) {
            ctx.out << kBlanks14 << Consts::MarkErr << " Dokument nr: " << subject
                    << " posiada już numer referencyjny: " << why << "." << Qt::endl;
            return ExitRefused;
        }
        // An unfinished earlier attempt is only reported; it does not stop this send.
        if (const QString note = TSendOne::UnfinishedNote(dm->Connection(), key, test); !note.isEmpty())
            ctx.out << note << Qt::endl;
        if (!exportFile.isEmpty()) {
            // Nothing is sent yet: the filing's question comes with the signed file.
            const QString out = QFileInfo(exportFile).absoluteFilePath();
            ctx.out << kBlanks14 << "Operacja w toku......Proszę czekać" << Qt::endl;
            const TSendOne::TResult r = one.ExportUnsigned(key, test, out);
            printLogLines(ctx.out, r.lines);
            ctx.out << Qt::endl << kBlanks14 << "Operacja zakończona" << Qt::endl;
            // Success here means that the attempt now waits for its signature, not that it was
            // sent. Attempt 0 means no attempt was recorded, which is reported as a refusal; with
            // an attempt number the failure came while it was under way.
            if (!r.waiting)
                return r.attempt == 0 ? ExitRefused : ExitFailure;
            ctx.out << out << Qt::endl;
            return ExitOk;
        }
        if (!test && !confirmFiling(ctx, QStringLiteral("dokument nr ") + subject, yes))
            return ExitRefused;
        ctx.out << kBlanks14 << "Operacja w toku......Proszę czekać" << Qt::endl;
        const TSendOne::TResult r = one.Send(key, test);
        printLogLines(ctx.out, r.lines);
        ctx.out << Qt::endl << kBlanks14 << "Operacja zakończona" << Qt::endl;
        if (!r.sent) {
            // A refusal of ours (taken already, held elsewhere) is the input's;
            // a failed stage the system's.
            return r.attempt == 0 || r.duplicate ? ExitRefused : ExitFailure;
        }
        // The reference number alone on the last line of output, for scripts; the readable result
        // was printed above it.
        ctx.out << pipeline.GetReferenceNumber() << Qt::endl;
        return ExitOk;
    }

    const QFileInfo info(target);
    if (!info.isFile()) {
        ctx.err << Consts::MarkErr << " Nie ma pliku: \"" << target << "\"" << Qt::endl;
        return ExitRefused;
    }
    TXmlValidator validator(paths.sPathXSD);
    QString message;
    // The file is validated before the filing question and before anything is sent. On failure the
    // validator's message is printed, followed by a hint if the control totals are missing, since
    // such a file has to go through the database first.
    if (!validator.parseXML(info.absoluteFilePath(), message)) {
        ctx.out << Consts::MarkErr << " Niepoprawny JPK: \"" << info.absoluteFilePath() << "\"" << Qt::endl
                << message << Qt::endl;
        if (lacksControlTotals(info.absoluteFilePath()))
            ctx.out << "Plik nie zawiera sum kontrolnych (SprzedazCtrl, ZakupCtrl): to roboczy plik "
                       "scalania. "
                       "Zapisz go w bazie danych (taliron-cli store PLIK) i wyślij według numeru dokumentu "
                       "(taliron-cli send NR)."
                    << Qt::endl;
        return ExitRefused;
    }
    if (authData) {
        // A refusal the gateway would give (422) comes before anything is sent.
        QString note;
        if (const QString why = TAuthorizationData::Refusal(info.absoluteFilePath(), &note); !why.isEmpty()) {
            ctx.out << kBlanks14 << Consts::MarkErr
                    << " Nie wysłano z danymi autoryzującymi: " << subjectOf(info) << Qt::endl
                    << kBlanks24 << why << Qt::endl;
            return ExitRefused;
        }
        // A note, unlike a refusal, does not stop the send.
        if (!note.isEmpty())
            ctx.out << kBlanks24 << note << Qt::endl;
    }
    if (!test && !confirmFiling(ctx, QStringLiteral("plik ") + info.fileName(), yes))
        return ExitRefused;
    QString fileToSend = info.absoluteFilePath();
    // Declared outside the block below because the temporary file is deleted with this object, and
    // it has to exist until sendJPK has read it. The folder and the name are joined without a
    // separator, so the folder must end with one. The six X become random characters, giving a
    // name of 14 characters that fits the gateway's rule.
    QTemporaryFile work(pipeline.WorkFolder() + QStringLiteral("JPK_XXXXXX.xml"));
    if (!gatewayFileName(info.fileName())) {
        // The gateway takes only plain letters, digits, "_", "." and "-".
        QFile src(fileToSend);
        bool copied = work.open() && src.open(QIODevice::ReadOnly);
        // Copies in pieces of 1 MiB, so a large file is never held in memory whole. The first
        // failed write clears the flag and ends the loop.
        while (copied && !src.atEnd())
            copied = work.write(src.read(1 << 20)) >= 0;
        // Closing writes out what is still buffered and keeps the file on disk, ready to be read
        // under its own name by the send.
        work.close();
        if (!copied) {
            ctx.err << Consts::MarkErr << " Nie można skopiować pliku do folderu roboczego" << Qt::endl;
            return ExitFailure;
        }
        fileToSend = work.fileName();
    }
    // The subject keeps the name the user gave, even when a renamed copy is what goes out.
    const QString subject = subjectOf(info);

    ctx.out << kBlanks14 << "Operacja w toku......Proszę czekać" << Qt::endl;
    pipeline.startTransaction();
    // A plain file goes straight to the pipeline, without the TSendOne that handles documents. No
    // return may come between the start and stop calls, or the transaction would stay open.
    const bool sent = pipeline.sendJPK(fileToSend, message, test);
    pipeline.stopTransaction();
    const TSendState &state = pipeline.LastState();
    // The number counts only once the state has reached stage 3, the sending of the metadata.
    // After an earlier failure the brackets are printed empty.
    const QString reference = state.stage >= 3 ? state.referenceNumber : QString();
    if (sent) {
        ctx.out << kBlanks14 << Consts::MarkOK << " Wysłano "
                << " - " << subject << " - "
                << "Numer Referencyjny: "
                << "[" << reference << "]" << Qt::endl;
    } else {
        ctx.out << kBlanks14 << Consts::MarkErr << " Błąd przesłania dokumentu: "
                << " - " << subject << " - "
                << "Numer Referencyjny: "
                << "[" << reference << "]" << Qt::endl
                << kBlanks24 << message << Qt::endl;
        // The advice is for the stage after the one recorded: with state.stage at 2, it is asked
        // for stage 3.
        if (const QString advice = TSendOne::StageAdvice(state.stage + 1); !advice.isEmpty())
            ctx.out << kBlanks24 << advice << Qt::endl;
    }
    ctx.out << Qt::endl << kBlanks14 << "Operacja zakończona" << Qt::endl;
    if (!sent)
        return ExitFailure;
    ctx.out << reference << Qt::endl;
    return ExitOk;
}

// status ID|REF [--test] [--wait [SECONDS]]: exits 0 only with a checked
// receipt; 1 for a refusal the gateway will not change; 3 while it is
// pending, without an answer, or with a UPO that does not hold.
int cmdStatus(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--test"}, {"--wait", Option::OptionalCount}});
    if (!args.ok() || args.operands().size() > 1) {
        ctx.err << (args.ok() ? QStringLiteral("Nadmiarowy argument: ") + args.operands().at(1)
                              : args.error())
                << Qt::endl;
        return cliUsage(ctx, cliCommand("status"));
    }
    const QString target = args.operands().value(0);
    bool test = args.has("--test");
    const bool wait = args.has("--wait");
    // A bare --wait means 600 seconds. "--wait 0" asks once, as the first pause of 2 seconds
    // already exceeds the limit.
    const int waitSeconds = args.value("--wait").isEmpty() ? 600 : args.value("--wait").toInt();
    if (target.isEmpty())
        return cliUsage(ctx, cliCommand("status"));

    TPathInit paths(ctx.home);
    const TGatewaySettings settings = TGatewaySettings::load(paths);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::ConnectionOnly))
        return ExitFailure;
    TSendJournal journal(dm.Connection());
    int key = 0;
    TSendJournal::TAttempt attempt;
    // Whatever parses as a document number is taken as one; any other text is a reference number.
    // A reference the journal does not know leaves attempt not found, and the loop then asks the
    // gateway directly.
    if (cliParseKey(target, key)) {
        if (!TSubmissionStore(dm.Connection()).Load(key).found) {
            ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
            return ExitRefused;
        }
        // The document's latest attempt with a number: production first
        // unless --test asks for the test gateway's.
        attempt = journal.latestWithReference(key, test);
        if (!attempt.found() && !test)
            attempt = journal.latestWithReference(key, true);
        if (!attempt.found()) {
            // Nothing was sent under a number yet, so the gateway has nothing to be asked. The
            // message is built by TUpoCheck to look like the result of a real check.
            printLogLines(ctx.out,
                          TUpoCheck::LogLines(QString(), TGetUPO::MsgNoReference(),
                                              TDocumentSubject::Describe(dm.Connection(), key), QString()));
            return ExitRefused;
        }
    } else {
        attempt = journal.byReference(target);
    }

    QElapsedTimer clock;
    clock.start();
    int pause = 2;
    QString code, text;
    bool receipt = false;
    QString refusal;
    try {
        for (;;) {
            if (attempt.found()) {
                TUpoCheck check(dm.Connection(), settings);
                text = check.CheckAttempt(attempt.id);
                code = check.Code();
                receipt = check.Receipt();
                refusal = check.Refusal();
                // After a 407 the original's attempt is the one to ask again.
                attempt = journal.load(check.Attempt());
                // Gives up before a pause that would pass the limit, not after it. With "--wait
                // 10" and instant answers the queries fall at 0, 2 and 6 seconds; the next pause
                // is 8, and 6 + 8 is over 10, so the third answer is the last. The log lines are
                // printed for that last answer only.
                if (!wait || TUpoCheck::IsFinal(code) || clock.elapsed() / 1000 + pause > waitSeconds) {
                    printLogLines(ctx.out, check.Lines());
                    break;
                }
            } else {
                TGetUPO get(settings);
                text = get.GetUpo(target, test);
                code = get.getResultUPOCode();
                if (!wait || TUpoCheck::IsFinal(code) || clock.elapsed() / 1000 + pause > waitSeconds) {
                    // A number the database does not know: nothing is kept,
                    // so its UPO is no receipt of ours.
                    if (code != QStringLiteral("200"))
                        ctx.out << text << Qt::endl;
                    break;
                }
            }
            ctx.err << "Kod: " << (code.isEmpty() ? QStringLiteral("-") : code) << " - "
                    << TUpoCheck::Meaning(code) << "; ponowne zapytanie za " << pause << " s" << Qt::endl;
            // On a stop signal the check's log lines are skipped, but the last code is still
            // printed below and decides the exit status.
            if (ctx.stopSignal())
                break;
            QThread::sleep(static_cast<unsigned long>(pause));
            // The pauses grow 2, 4, 8, 16, 32 and then stay at 60 seconds, so a long wait does not
            // flood the gateway.
            pause = qMin(pause * 2, 60);
        }
    } catch (const EDllLibError &e) {
        ctx.err << Consts::MarkErr << " " << e.message() << Qt::endl;
        return ExitFailure;
    }
    ctx.out << "Kod: " << (code.isEmpty() ? QStringLiteral("-") : code) << " - " << TUpoCheck::Meaning(code)
            << Qt::endl;
    if (receipt)
        return ExitOk;
    // Tested before the code, because a refusal reported by the check has to give this status even
    // when the code itself is final.
    if (!refusal.isEmpty())
        return ExitFailure;
    // A final code other than 200 is the gateway's own last word. Code 200 without a receipt, as
    // for a reference the database does not know, falls through to the failure below.
    if (code != QStringLiteral("200") && TUpoCheck::IsFinal(code))
        return ExitRefused;
    return ExitFailure;
}

static void printAttempts(CliContext &ctx, const QList<TSendJournal::TAttempt> &attempts);
static void printChain(CliContext &ctx, const QSqlDatabase &db, int key);

// history ID: the document's send journal, one attempt a line, and the
// chain of corrections it belongs to.
int cmdHistory(CliContext &ctx) {
    int key = 0;
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().size() != 1 || !cliParseKey(args.operands().first(), key))
        return cliUsage(ctx, cliCommand("history"));
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::ConnectionOnly))
        return ExitFailure;
    if (!TSubmissionStore(dm.Connection()).Load(key).found) {
        ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
        return ExitRefused;
    }
    ctx.out << "Dokument nr " << TDocumentSubject::Describe(dm.Connection(), key) << Qt::endl;
    const QList<TSendJournal::TAttempt> attempts = TSendJournal(dm.Connection()).history(key);
    if (attempts.isEmpty())
        ctx.out << "Dokumentu nie wysyłano." << Qt::endl;
    else
        printAttempts(ctx, attempts);
    printChain(ctx, dm.Connection(), key);
    return ExitOk;
}

// The attempts of one document, one a line.
static void printAttempts(CliContext &ctx, const QList<TSendJournal::TAttempt> &attempts) {
    ctx.out << "nr\tpoczątek\tbramka\tnumer referencyjny\tetap\tstan\tkod\topis" << Qt::endl;
    for (const TSendJournal::TAttempt &a : attempts) {
        const QString state = TSendJournal::describe(a);
        // An error takes the place of the description; the number of the original and the UPO
        // warning are added to whichever was chosen.
        QString note = a.error.isEmpty() ? a.description : a.error;
        if (!a.original.isEmpty())
            note += QStringLiteral(" (oryginał: ") + a.original + QLatin1Char(')');
        if (!a.upoWarning.isEmpty())
            note += QStringLiteral(" Uwaga: ") + a.upoWarning;
        // The output is a table with tabs between columns and one attempt a line, so a tab or
        // newline inside the free text would shift or break a row.
        note.replace(QLatin1Char('\n'), QLatin1Char(' '));
        note.replace(QLatin1Char('\t'), QLatin1Char(' '));
        ctx.out << a.id << '\t' << a.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
                << (a.test ? "testowa" : "produkcyjna") << '\t'
                << (a.reference.isEmpty() ? QStringLiteral("-") : a.reference) << '\t' << a.stage << "/5"
                << '\t' << state << '\t' << (a.code ? QString::number(*a.code) : QStringLiteral("-")) << '\t'
                << note.trimmed() << Qt::endl;
    }
}

// The original and its corrections, each with its latest filing and receipt.
static void printChain(CliContext &ctx, const QSqlDatabase &db, int key) {
    const QList<TCorrectionChain::Link> chain = TCorrectionChain::of(db, key);
    // A chain of one is the document by itself, with no corrections to show.
    if (chain.size() < 2)
        return;
    ctx.out << "Korekty: dokument złożony i jego korekty" << Qt::endl;
    ctx.out << "nr	dokument	rola	bramka	numer referencyjny	stan	kod" << Qt::endl;
    const TSendJournal journal(db);
    for (const TCorrectionChain::Link &l : chain) {
        // A production filing is preferred, and the test gateway's attempt is shown only when
        // there is none. The gateway column tells them apart, and a document without either gets
        // dashes.
        TSendJournal::TAttempt a = journal.latestWithReference(l.id, false);
        if (!a.found())
            a = journal.latestWithReference(l.id, true);
        // corrects holds the number of the document being corrected; 0 marks the one that began
        // the chain.
        const QString role = l.corrects == 0 ? QStringLiteral("złożony")
                                             : QStringLiteral("korekta dokumentu nr %1").arg(l.corrects);
        // The star marks the document the user asked about: for "history 12" its row starts with
        // "12*".
        ctx.out << l.id << (l.id == key ? "*" : "") << '\t' << l.name << '\t' << role << '\t'
                << (!a.found() ? "-"
                    : a.test   ? "testowa"
                               : "produkcyjna")
                << '\t' << (a.found() ? a.reference : QStringLiteral("-")) << '\t'
                << (a.found() ? TSendJournal::describe(a) : QStringLiteral("niewysłany")) << '\t'
                << (a.code ? QString::number(*a.code) : QStringLiteral("-")) << Qt::endl;
    }
}

// The receipt's printed fields, as the receipt window shows them.
TUpoReportFields upoFields(const TUpoDocument &upo, QSqlDatabase db, const QString &company) {
    TUpoReportFields f;
    f.IdentCRD = upo.field(QStringLiteral("NumerReferencyjny"));
    f.NazwaPodmiotu = upo.NazwaPodmiotuPrzyjmujacego();
    f.Skrot = upo.field(QStringLiteral("SkrotDokumentu"));
    f.Skrot2 = upo.field(QStringLiteral("SkrotZlozonejStruktury"));
    f.Logika = upo.field(QStringLiteral("NazwaStrukturyLogicznej"));
    f.DataICzas = upo.field(QStringLiteral("DataWplyniecia"));
    f.StempelCzasu = upo.StempelCzasu();
    f.Ident1 = upo.field(QStringLiteral("NIP1"));
    f.Ident2 = upo.Identyfikator2();
    f.OpisDeklaracji = upo.field(QStringLiteral("KodFormularza"));
    f.Firma = company;
    const QString office = upo.field(QStringLiteral("KodUrzedu"));
    if (!office.isEmpty()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // If several rows share the office number, the lowest ID wins, which keeps the printout
        // the same each time. With no matching row, or a failed query, the office name is left as
        // it was.
        q.prepare(QStringLiteral("SELECT NAZWA_EDEK FROM SLO_US WHERE NUMER_EDEK = ? ORDER BY ID"));
        q.addBindValue(office);
        if (q.exec() && q.next())
            f.US = q.value(0).toString();
    }
    return f;
}

// upo ID [--xml OUT] [--pdf OUT]: the stored UPO, byte for byte, to a file
// or stdout; with --pdf also (or only) its printout as a PDF file.
int cmdUpo(CliContext &ctx) {
    int key = 0;
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--xml", Option::Value}, {"--pdf", Option::Value}});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    if (!args.ok() || args.operands().size() != 1 || !cliParseKey(args.operands().first(), key))
        return cliUsage(ctx, cliCommand("upo"));
    const QString out = args.value("--xml"), pdf = args.value("--pdf");

    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!cliReady(ctx, dm, CliReadyReport::ConnectionOnly))
        return ExitFailure;
    TSubmissionStore store(dm.Connection());
    const TSubmissionStore::Document doc = store.Load(key);
    if (!doc.found) {
        ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
        return ExitRefused;
    }
    // The production filing's receipt, else the test gateway's (marked so).
    TSendJournal journal(dm.Connection());
    TSendJournal::TAttempt filed = journal.latestWithReference(key, false);
    // An attempt with a reference number is not enough: only the state Filed makes its receipt
    // usable. A production attempt still pending or refused therefore gives way to the test
    // gateway's latest.
    if (filed.state != TSendJournal::State::Filed)
        filed = journal.latestWithReference(key, true);
    const bool testReceipt = filed.state == TSendJournal::State::Filed && filed.test;
    // The receipt kept with the journal's attempt comes first; the one stored with the document is
    // used when there is no filed attempt or its copy is empty.
    const QByteArray upo =
        filed.state == TSendJournal::State::Filed && !filed.upo.isEmpty() ? filed.upo : store.LoadUpo(key);
    if (upo.isEmpty()) {
        ctx.err << Consts::MarkErr << " Dokument nr " << key << " nie ma zapisanego UPO." << Qt::endl;
        return ExitRefused;
    }
    // The printout is made before the XML is written, so a failure here ends the command with no
    // XML output. With --pdf alone the command is done after it; with both options it goes on.
    if (!pdf.isEmpty()) {
        TUpoDocument parsed;
        if (!parsed.load(upo)) {
            ctx.err << Consts::MarkErr << " Zapisanego UPO dokumentu nr " << key << " nie można odczytać."
                    << Qt::endl;
            return ExitFailure;
        }
        const QString path = QFileInfo(pdf).absoluteFilePath();
        QString error;
        TUpoReportFields fields = upoFields(parsed, dm.Connection(), doc.companyName);
        // Set apart from upoFields because the receipt's own fields do not carry it: the gateway
        // is known from the journal's attempt.
        fields.Testowa = testReceipt;
        if (!TUpoReport::writePdf(fields, path, &error)) {
            ctx.err << Consts::MarkErr << ' ' << error << Qt::endl;
            return ExitFailure;
        }
        ctx.out << Consts::MarkOK << " Zapisano wydruk UPO dokumentu nr " << key << ": \"" << path << "\""
                << Qt::endl;
        if (out.isEmpty())
            return ExitOk;
    }
    if (out.isEmpty()) {
        // Reached only when neither option was given. The bytes bypass the text stream, which
        // could re-encode them, so whatever the stream still holds must go out first to keep the
        // order.
        ctx.out.flush();
        std::fwrite(upo.constData(), 1, size_t(upo.size()), stdout);
        std::fflush(stdout);
        return ExitOk;
    }
    const QString path = QFileInfo(out).absoluteFilePath();
    if (const QString refused = TTargetFile::refusal(path); !refused.isEmpty()) {
        ctx.err << Consts::MarkErr << ' ' << refused << Qt::endl;
        return ExitRefused;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit. The tests run in
    // order, so a short write never reaches the commit and an existing file at that path keeps its
    // old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(upo) != upo.size() || !file.commit()) {
        ctx.err << Consts::MarkErr << " Nie można zapisać pliku \"" << path
                << "\": " << TSystemErrorText::of(file) << Qt::endl;
        return ExitFailure;
    }
    ctx.out << Consts::MarkOK << " Zapisano UPO dokumentu nr " << key << ": \"" << path << "\"" << Qt::endl;
    return ExitOk;
}
