// send, status and upo: sending a document to the gateway and fetching its
// receipt without windows.
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "common/TargetFile.h"

#include "documents/XmlUnLoaderDBToDOM.h"
#include "jpkxml/XmlValidator.h"
#include "printing/UpoReport.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DllLib.h"
#include "submission/GatewaySettings.h"
#include "submission/GetUPO.h"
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

namespace {

const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

const CliCommand &self(const char *name) {
    for (int i = 0; i < cliCommandCount(); ++i)
        if (qstrcmp(cliCommands()[i].name, name) == 0)
            return cliCommands()[i];
    return cliCommands()[0];
}

bool parseKey(const QString &text, int &key) {
    bool ok = false;
    key = text.toInt(&ok);
    return ok && key > 0;
}

bool ready(CliContext &ctx, const TdmJPK &dm) {
    if (!dm.isConnect()) {
        ctx.err << Consts::MsgNoConnection << Qt::endl;
        if (!dm.lastError().isEmpty())
            ctx.err << "Przyczyna: " << dm.lastError() << Qt::endl;
        return false;
    }
    if (!dm.isDBOK()) {
        ctx.err << Consts::MsgUpgradeFailed << Qt::endl;
        return false;
    }
    return true;
}

void printLogLines(QTextStream &out, const QList<TLogLine> &lines) {
    for (const TLogLine &l : lines)
        out << l.text << '\n';
    out.flush();
}

QString stageText(int stage) {
    switch (stage) {
    case 1:
        return QStringLiteral("Etap 1/5: kompresja i szyfrowanie pliku, metadane");
    case 2:
        return QStringLiteral("Etap 2/5: podpisywanie metadanych");
    case 3:
        return QStringLiteral("Etap 3/5: wysyłanie podpisanych metadanych");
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
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains("SprzedazCtrl") || chunk.contains("ZakupCtrl"))
            return false;
        tail = chunk.right(16);
    }
    return true;
}

// A name the gateway takes as FileName ([a-zA-Z0-9_.-], 5 to 55 characters).
bool gatewayFileName(const QString &name) {
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z0-9_.-]{5,55}$"));
    return rule.match(name).hasMatch();
}

} // namespace

// send ID|FILE [--test] [--cert P12 --pass-file F]
int cmdSend(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--test"}, {"--cert", Option::Value}, {"--pass-file", Option::Value}});
    if (!args.ok() || args.operands().size() > 1) {
        ctx.err << (args.ok() ? QStringLiteral("Nadmiarowy argument: ") + args.operands().at(1)
                              : args.error())
                << Qt::endl;
        return cliUsage(ctx, self("send"));
    }
    const QString target = args.operands().value(0), cert = args.value("--cert"),
                  passFile = args.value("--pass-file");
    const bool test = args.has("--test");
    if (target.isEmpty() || cert.isEmpty() != passFile.isEmpty())
        return cliUsage(ctx, self("send"));
    if (!cert.isEmpty()) {
        for (const QString &f : {cert, passFile})
            if (!QFileInfo(f).isFile()) {
                ctx.err << Consts::MarkErr << " Nie ma pliku: \"" << f << "\"" << Qt::endl;
                return ExitRefused;
            }
        // The signing library takes the certificate from these, with no dialog.
        qputenv("TALIRON_CERT_FILE", QFile::encodeName(QFileInfo(cert).absoluteFilePath()));
        qputenv("TALIRON_CERT_PASSWORD_FILE", QFile::encodeName(QFileInfo(passFile).absoluteFilePath()));
    }

    TPathInit paths(ctx.home);
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);
    // The --test option is the user's answer to the test-send question.
    TCodeAndSendDoc pipeline(settings, QString(), [](const QString &) { return true; });
    if (pipeline.WorkFolder().isEmpty()) {
        ctx.err << Consts::MarkErr << " Nie można utworzyć folderu roboczego w folderze tymczasowym"
                << Qt::endl;
        return ExitFailure;
    }
    QObject::connect(&pipeline, &TCodeAndSendDoc::stageStarted,
                     [&](int stage) { ctx.err << stageText(stage) << Qt::endl; });

    int key = 0;
    const bool byKey = parseKey(target, key) && !QFileInfo(target).isFile();
    std::unique_ptr<TdmJPK> dm;
    // Held while the document is sent: no other workstation sends it too.
    std::unique_ptr<TDocumentClaim> claim;
    QString fileToSend;
    QString subject;
    QTemporaryFile work(pipeline.WorkFolder() + QStringLiteral("JPK_XXXXXX.xml"));
    if (byKey) {
        dm = std::make_unique<TdmJPK>();
        if (!ready(ctx, *dm))
            return ExitFailure;
        TSubmissionStore store(dm->Connection());
        const TSubmissionStore::Document doc = store.Load(key);
        if (!doc.found) {
            ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
            return ExitRefused;
        }
        if (!doc.reference.isEmpty()) {
            ctx.out << kBlanks14 << Consts::MarkErr << " Dokument nr: " << key
                    << " posiada już numer referencyjny " << Qt::endl;
            return ExitRefused;
        }
        claim = std::make_unique<TDocumentClaim>(dm->Connection());
        if (!claim->claim(key)) {
            if (!claim->error().isEmpty()) {
                ctx.err << Consts::MarkErr << " " << claim->error() << Qt::endl;
                return ExitFailure;
            }
            ctx.out << kBlanks14 << Consts::MarkErr << " Dokument nr: " << key
                    << " jest właśnie wysyłany z innego stanowiska " << Qt::endl;
            return ExitRefused;
        }
        if (!work.open()) {
            ctx.err << Consts::MarkErr << " " << work.errorString() << Qt::endl;
            return ExitFailure;
        }
        work.close();
        TXmlUnLoaderDBToDOM unloader(key, dm->Connection());
        if (unloader.SaveDocToXML(key, work.fileName()) == 0) {
            ctx.out << kBlanks14 << Consts::MarkErr << " Dokument nr: " << key
                    << " błąd exportu danych/tworzenia pliku JPK !!! " << Qt::endl;
            if (!unloader.errorText().isEmpty())
                ctx.out << kBlanks24 << unloader.errorText() << Qt::endl;
            return ExitRefused;
        }
        fileToSend = work.fileName();
        subject = QStringLiteral("Dokument: ") + QString::number(key);
    } else {
        const QFileInfo info(target);
        if (!info.isFile()) {
            ctx.err << Consts::MarkErr << " Nie ma pliku: \"" << target << "\"" << Qt::endl;
            return ExitRefused;
        }
        TXmlValidator validator(paths.sPathXSD);
        QString message;
        if (!validator.parseXML(info.absoluteFilePath(), message)) {
            ctx.out << Consts::MarkErr << " Niepoprawny JPK: \"" << info.absoluteFilePath() << "\""
                    << Qt::endl
                    << message << Qt::endl;
            if (lacksControlTotals(info.absoluteFilePath()))
                ctx.out
                    << "Plik nie zawiera sum kontrolnych (SprzedazCtrl, ZakupCtrl): to roboczy plik "
                       "scalania. "
                       "Zapisz go w bazie danych (taliron-cli store PLIK) i wyślij według numeru dokumentu "
                       "(taliron-cli send NR)."
                    << Qt::endl;
            else if (validator.HasValidationResult())
                ctx.out << validator.GetValidationResultText().trimmed() << Qt::endl;
            return ExitRefused;
        }
        fileToSend = info.absoluteFilePath();
        if (!gatewayFileName(info.fileName())) {
            // The gateway takes only plain letters, digits, "_", "." and "-".
            QFile src(fileToSend);
            bool copied = work.open() && src.open(QIODevice::ReadOnly);
            while (copied && !src.atEnd())
                copied = work.write(src.read(1 << 20)) >= 0;
            work.close();
            if (!copied) {
                ctx.err << Consts::MarkErr << " Nie można skopiować pliku do folderu roboczego" << Qt::endl;
                return ExitFailure;
            }
            fileToSend = work.fileName();
        }
        subject = QStringLiteral("Plik: ") + info.fileName();
    }

    ctx.out << kBlanks14 << "Operacja w toku......Proszę czekać" << Qt::endl;
    pipeline.startTransaction();
    QString message;
    const bool sent = pipeline.sendJPK(fileToSend, message, test);
    pipeline.stopTransaction();
    const QString reference = sent ? pipeline.GetReferenceNumber() : QString();
    if (sent) {
        ctx.out << kBlanks14 << Consts::MarkOK << " Wysłano "
                << " - " << subject << " - "
                << "Numer Referencyjny: "
                << "[" << reference << "]" << Qt::endl;
        if (dm) {
            try {
                TSubmissionStore(dm->Connection())
                    .SaveSent(key, reference, QDateTime::currentDateTime(), test);
            } catch (const std::exception &e) {
                ctx.err << Consts::MarkErr << " Nie zapisano numeru referencyjnego w bazie danych: "
                        << QString::fromUtf8(e.what()) << Qt::endl;
                ctx.out << reference << Qt::endl;
                return ExitFailure;
            }
        }
    } else {
        ctx.out << kBlanks14 << Consts::MarkErr << " Błąd przesłania dokumentu: "
                << " - " << subject << " - "
                << "Numer Referencyjny: "
                << "["
                << "]" << Qt::endl
                << kBlanks24 << message << Qt::endl;
    }
    ctx.out << Qt::endl << kBlanks14 << "Operacja zakończona" << Qt::endl;
    if (!sent)
        return ExitFailure;
    ctx.out << reference << Qt::endl;
    return ExitOk;
}

// status ID|REF [--test] [--wait [SECONDS]]
int cmdStatus(CliContext &ctx) {
    using Option = TCliArgs::Option;
    const TCliArgs args(ctx.args, {{"--test"}, {"--wait", Option::OptionalCount}});
    if (!args.ok() || args.operands().size() > 1) {
        ctx.err << (args.ok() ? QStringLiteral("Nadmiarowy argument: ") + args.operands().at(1)
                              : args.error())
                << Qt::endl;
        return cliUsage(ctx, self("status"));
    }
    const QString target = args.operands().value(0);
    bool test = args.has("--test");
    const bool wait = args.has("--wait");
    const int waitSeconds = args.value("--wait").isEmpty() ? 600 : args.value("--wait").toInt();
    if (target.isEmpty())
        return cliUsage(ctx, self("status"));

    TPathInit paths(ctx.home);
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);
    TdmJPK dm;
    if (!ready(ctx, dm))
        return ExitFailure;
    TSubmissionStore store(dm.Connection());
    int key = 0;
    TSubmissionStore::Document doc = parseKey(target, key) ? store.Load(key) : store.FindByReference(target);
    if (parseKey(target, key) && !doc.found) {
        ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
        return ExitRefused;
    }
    const QString reference = doc.found ? doc.reference : target;
    if (doc.found)
        test = doc.test;

    QElapsedTimer clock;
    clock.start();
    int pause = 2;
    QString code, text;
    try {
        for (;;) {
            if (doc.found) {
                TUpoCheck check(dm.Connection(), settings);
                text = check.CheckUpo(doc.id, reference, test);
                code = check.Code();
                if (!wait || TUpoCheck::IsFinal(code) || clock.elapsed() / 1000 + pause > waitSeconds ||
                    reference.isEmpty()) {
                    printLogLines(ctx.out, check.Lines());
                    break;
                }
            } else {
                TGetUPO get(settings);
                text = get.GetUpo(reference, test);
                code = get.getResultUPOCode();
                if (!wait || TUpoCheck::IsFinal(code) || clock.elapsed() / 1000 + pause > waitSeconds) {
                    if (code != QStringLiteral("200"))
                        ctx.out << text << Qt::endl;
                    break;
                }
            }
            ctx.err << "Kod: " << (code.isEmpty() ? QStringLiteral("-") : code) << " - "
                    << TUpoCheck::Meaning(code) << "; ponowne zapytanie za " << pause << " s" << Qt::endl;
            QThread::sleep(static_cast<unsigned long>(pause));
            pause = qMin(pause * 2, 60);
        }
    } catch (const EDllLibError &e) {
        ctx.err << Consts::MarkErr << " " << e.message() << Qt::endl;
        return ExitFailure;
    }
    ctx.out << "Kod: " << (code.isEmpty() ? QStringLiteral("-") : code) << " - " << TUpoCheck::Meaning(code)
            << Qt::endl;
    if (code == QStringLiteral("200"))
        return ExitOk;
    if (TUpoCheck::IsFinal(code) || reference.isEmpty())
        return ExitRefused;
    if (code.isEmpty() || wait)
        return ExitFailure;
    return ExitOk;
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
    if (!args.ok() || args.operands().size() != 1 || !parseKey(args.operands().first(), key))
        return cliUsage(ctx, self("upo"));
    const QString out = args.value("--xml"), pdf = args.value("--pdf");

    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!ready(ctx, dm))
        return ExitFailure;
    TSubmissionStore store(dm.Connection());
    const TSubmissionStore::Document doc = store.Load(key);
    if (!doc.found) {
        ctx.err << Consts::MarkErr << " Nie ma dokumentu nr " << key << " w bazie danych." << Qt::endl;
        return ExitRefused;
    }
    const QByteArray upo = store.LoadUpo(key);
    if (upo.isEmpty()) {
        ctx.err << Consts::MarkErr << " Dokument nr " << key << " nie ma zapisanego UPO." << Qt::endl;
        return ExitRefused;
    }
    if (!pdf.isEmpty()) {
        TUpoDocument parsed;
        if (!parsed.load(upo)) {
            ctx.err << Consts::MarkErr << " Zapisanego UPO dokumentu nr " << key << " nie można odczytać."
                    << Qt::endl;
            return ExitFailure;
        }
        const QString path = QFileInfo(pdf).absoluteFilePath();
        QString error;
        if (!TUpoReport::writePdf(upoFields(parsed, dm.Connection(), doc.companyName), path, &error)) {
            ctx.err << Consts::MarkErr << ' ' << error << Qt::endl;
            return ExitFailure;
        }
        ctx.out << Consts::MarkOK << " Zapisano wydruk UPO dokumentu nr " << key << ": \"" << path << "\""
                << Qt::endl;
        if (out.isEmpty())
            return ExitOk;
    }
    if (out.isEmpty()) {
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
    if (!file.open(QIODevice::WriteOnly) || file.write(upo) != upo.size() || !file.commit()) {
        ctx.err << Consts::MarkErr << " Nie można zapisać pliku \"" << path << "\": " << file.errorString()
                << Qt::endl;
        return ExitFailure;
    }
    ctx.out << Consts::MarkOK << " Zapisano UPO dokumentu nr " << key << ": \"" << path << "\"" << Qt::endl;
    return ExitOk;
}
