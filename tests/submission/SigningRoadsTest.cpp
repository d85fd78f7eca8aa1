// The ways to authenticate a send besides a PKCS#12 file, through the real
// signing library and the local gateway: income authorization data (200 and
// each refusal of the data with its plain meaning, a company refused before
// sending), the trusted profile's round trip (signed by xmlsec1, enveloping)
// and a SoftHSM token, from taliron-cli and the core.
#include "SigningTestSupport.h"
#include "SoftToken.h"
#include "SubmissionTestSupport.h"

#include "forms/V7Fixture.h"
#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/AuthorizationData.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/GetUPO.h"
#include "submission/PendingSignature.h"
#include "submission/Secret.h"
#include "submission/SendJournal.h"
#include "submission/SendOne.h"
#include "submission/UpoCheck.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/pkcs12.h>

#include <sys/stat.h>

using namespace subtest;

namespace {

QString lastLine(const QString &text) {
    return text.trimmed().split('\n').last().trimmed();
}

int storeFixture(const TestHome &home, const QString &fixture) {
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.xml");
    EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + fixture, file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString out, err;
    EXPECT_EQ(home.runCli({"store", file}, &out, &err), 0) << err.toStdString();
    return lastLine(out).toInt();
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int mode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A JPK_V7M(3) file whose Podmiot1 is a natural person or a company.
QString v7File(const QString &dir, bool natural) {
    v7test::File f;
    f.natural = natural;
    f.nip = natural ? "1132853869" : "5261040828";
    f.sales = {v7test::sale(f, "FV/1/2026", {{"K_19", "100.00"}, {"K_20", "23.00"}})};
    return v7test::write(f, dir + (natural ? "/JPK_V7M_osoba.xml" : "/JPK_V7M_spolka.xml"));
}

const char *const kAmount = "98765.43"; // appears nowhere but in the authorization data

} // namespace

// An AuthData send up to 200, and each refusal of the data (417, 418, 419
// from the gateway's checks, 422 both from the gateway and before sending)
// shown with its plain meaning; the amount is written nowhere.
TEST(SigningRoads, AuthorizationDataSendsAndTheirRefusals) {
    signtest::knowTaxpayers("# known to the test\n5261040828;Jan;Kowalski;1970-05-31;98765.43\n"
                            "1132853869;Anna;Nowak;1980-05-05;98765.43\n");
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    const QString good = dir.filePath("dane.xml"), rounded = dir.filePath("zaokraglona.xml"),
                  anna = dir.filePath("anna.xml");
    ASSERT_TRUE(write(good, signtest::authDocument("5261040828", "Jan", "Kowalski", "1970-05-31", kAmount)));
    ASSERT_TRUE(
        write(rounded, signtest::authDocument("5261040828", "Jan", "Kowalski", "1970-05-31", "98765")));
    ASSERT_TRUE(write(anna, signtest::authDocument("1132853869", "Anna", "Nowak", "1980-05-05", kAmount)));

    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);

    enum class Tamper { None, Undecryptable, NotTheSchema };
    const struct {
        const char *name;
        const char *fixture;
        QString auth;
        Tamper tamper;
        int code;
        const char *meaning;
    } cases[] = {
        {"the taxpayer's own data", "documents/v1-a.xml", good, Tamper::None, 200, "UPO dostępne"},
        {"a rounded amount", "documents/v1-b.xml", rounded, Tamper::None, 419,
         "Błąd w danych autoryzujących: nie zgadzają się"},
        {"data the session's key does not open", "documents/v2-a.xml", good, Tamper::Undecryptable, 417,
         "Błąd odszyfrowania danych autoryzujących"},
        {"data not of the schema", "documents/v2-b.xml", good, Tamper::NotTheSchema, 418,
         "Dane autoryzujące niezgodne ze schematem XSD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = storeFixture(real.home, c.fixture);
        ASSERT_GT(id, 0);
        QString out, err;
        if (c.tamper == Tamper::None) {
            ASSERT_EQ(real.home.runCli({"send", QString::number(id), "--test", "--auth", c.auth}, &out, &err),
                      0)
                << out.toStdString() << err.toStdString();
            EXPECT_TRUE(err.contains("Etap 2/5: metadane z danymi autoryzującymi (bez podpisu)"))
                << err.toStdString();
            // JPK_VAT does not say who the taxpayer is: said, and sent.
            EXPECT_TRUE(out.contains("nie mówi, czy podatnik jest osobą fizyczną")) << out.toStdString();
        } else {
            // The data are changed between encryption and sending, as no user can.
            TDocumentClaim claim(dm.Connection());
            TCodeAndSendDoc pipeline(settings,
                                     TCodeAndSendDoc::DefaultWorkFolder(dm.Connection().databaseName()));
            QString why;
            pipeline.setAuthData(TAuthorizationData::Read(c.auth, &why));
            pipeline.setFaultHook([&](const TSendState &s) {
                if (s.stage != 1)
                    return;
                const QByteArray meta = read(s.work(".upload.xml"));
                QByteArray sealed;
                if (c.tamper == Tamper::Undecryptable) {
                    sealed = QByteArray(15, 'x').toBase64();
                } else {
                    const signtest::SessionKey k = signtest::sessionKeyOf(meta);
                    sealed = signtest::aes256Cbc(read(c.auth).replace("<Kwota>", "<Kwota>x"), k.key, k.iv)
                                 .toBase64();
                }
                ASSERT_TRUE(write(s.work(".upload.xml"), signtest::withAuthData(meta, sealed)));
            });
            TSendOne one(dm.Connection(), pipeline, settings, claim);
            const TSendOne::TResult r = one.Send(id, true);
            ASSERT_TRUE(r.sent) << r.lines.value(1).text.toStdString();
        }
        ASSERT_EQ(real.home.runCli({"status", QString::number(id), "--test", "--wait", "60"}, &out, &err),
                  c.code == 200 ? 0 : 1)
            << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QString("Kod: %1").arg(c.code))) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.meaning))) << out.toStdString();
        if (c.code == 419) {
            // Which year's return the amount comes from.
            EXPECT_TRUE(out.contains(QString("za rok %1").arg(QDate::currentDate().year() - 2)))
                << out.toStdString();
        }
        EXPECT_FALSE(out.contains(kAmount) || err.contains(kAmount));
    }

    // A company may not use authorization data: refused before anything is sent.
    const QString company = v7File(dir.path(), false);
    QString out, err;
    EXPECT_EQ(real.home.runCli({"send", company, "--test", "--auth", good}, &out, &err), 1)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("Podatnik (Podmiot1) nie jest osobą fizyczną")) << out.toStdString();
    EXPECT_FALSE(err.contains("Etap 1/5")) << err.toStdString();
    // So is a stored one: no attempt is opened for it.
    ASSERT_EQ(real.home.runCli({"store", company}, &out, &err), 0) << out.toStdString() << err.toStdString();
    const int stored = lastLine(out).toInt();
    EXPECT_EQ(real.home.runCli({"send", QString::number(stored), "--test", "--auth", good}, &out, &err), 1)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("nie wysłano z danymi autoryzującymi")) << out.toStdString();
    EXPECT_TRUE(out.contains("Podatnik (Podmiot1) nie jest osobą fizyczną")) << out.toStdString();
    EXPECT_TRUE(TSendJournal(dm.Connection()).history(stored).isEmpty());
    // A natural person's JPK_V7M goes.
    ASSERT_EQ(real.home.runCli({"send", v7File(dir.path(), true), "--test", "--auth", anna}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    const QString natural = lastLine(out);
    // The gateway's own 422, for a sender that asked nobody.
    QTemporaryDir work;
    TCodeAndSendDoc direct(settings, work.path());
    QString why;
    direct.setAuthData(TAuthorizationData::Read(good, &why));
    QString message;
    ASSERT_TRUE(direct.sendJPK(company, message, true)) << message.toStdString();
    const auto finalCode = [&](const QString &ref) {
        QString code;
        for (int i = 0; i < 100 && !TUpoCheck::IsFinal(code); ++i) {
            if (i > 0)
                QThread::msleep(100);
            TGetUPO get(settings);
            get.GetUpo(ref, true);
            code = get.getResultUPOCode();
        }
        return code;
    };
    EXPECT_EQ(finalCode(natural), "200");
    const QString code = finalCode(direct.GetReferenceNumber());
    EXPECT_EQ(code, "422");
    EXPECT_TRUE(
        TUpoCheck::MeaningLine(code).text.contains("może złożyć wyłącznie podatnik, będący osobą fizyczną"));

    // The amount is in no file of the program's: folders, database, work files.
    EXPECT_EQ(signtest::filesHolding(real.home.path(), kAmount), QStringList());
    EXPECT_EQ(signtest::filesHolding(TCodeAndSendDoc::DefaultWorkFolder(), kAmount), QStringList());
}

// The trusted profile from the command line: the unsigned metadata out, a
// file signing other metadata refused and the send still waiting, the right
// file signed elsewhere (xmlsec1, enveloping) sent from stage 3 as the same
// attempt; a production import wants --yes; a waiting send given up.
TEST(SigningRoads, TrustedProfileRoundTripFromTheCommandLine) {
    if (!signtest::haveXmlsec())
        GTEST_SKIP() << "xmlsec1 is not installed";
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    const int a = storeFixture(real.home, "documents/v3-a.xml");
    const int b = storeFixture(real.home, "documents/v3-b.xml");
    const QString ka = QString::number(a), kb = QString::number(b);
    QTemporaryDir user;
    const QString outA = user.filePath("do podpisu A.xml"), outB = user.filePath("B.xml");
    QString out, err, why;

    ASSERT_EQ(real.home.runCli({"send", ka, "--test", "--export-unsigned", outA}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_EQ(lastLine(out), outA);
    ASSERT_EQ(real.home.runCli({"send", kb, "--test", "--export-unsigned", outB}, &out, &err), 0);

    // Kept owner-only beside the user's data: the encrypted part and the
    // metadata, byte for byte what the user got; never the document in clear.
    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    const TSendJournal::TAttempt waiting = TSendOne::Waiting(dm.Connection(), a);
    ASSERT_TRUE(waiting.found());
    const TPendingSignature pending(
        TPendingSignature::DefaultRoot(paths.dataFolder(), dm.Connection().databaseName()));
    const QString kept = pending.Find(waiting.id);
    ASSERT_FALSE(kept.isEmpty());
    const QStringList files = QDir(kept).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(mode(kept), 0700);
    for (const QString &f : files) {
        EXPECT_EQ(mode(kept + f), 0600) << f.toStdString();
        EXPECT_TRUE(f.endsWith(".upload.xml") || f.endsWith(".zip.aes")) << f.toStdString();
    }
    EXPECT_EQ(read(kept + TPendingSignature::KeptName(kept) + ".upload.xml"), read(outA));
    ASSERT_EQ(real.home.runCli({"history", ka}, &out, &err), 0);
    EXPECT_TRUE(out.contains("1/5\tczeka na podpis (profil zaufany)")) << out.toStdString();

    // B's metadata signed, offered for A: refused, A still waits.
    const QString signedB = user.filePath("B podpisany.xml"), signedA = user.filePath("A podpisany.xml");
    ASSERT_TRUE(signtest::signEnveloping(outB, signedB, &why)) << why.toStdString();
    EXPECT_EQ(real.home.runCli({"send", ka, "--import-signed", signedB}, &out, &err), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("podpisuje inne metadane niż wyeksportowane")) << out.toStdString();
    EXPECT_TRUE(TSendOne::Waiting(dm.Connection(), a).found());

    ASSERT_TRUE(signtest::signEnveloping(outA, signedA, &why)) << why.toStdString();
    ASSERT_EQ(real.home.runCli({"send", ka, "--import-signed", signedA}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    const QString ref = lastLine(out);
    EXPECT_TRUE(TCodeAndSendDoc::IsReferenceNumber(ref)) << out.toStdString();
    EXPECT_TRUE(err.contains("Etap 2/5: sprawdzanie podpisanych metadanych")) << err.toStdString();
    EXPECT_FALSE(err.contains("Etap 1/5")) << err.toStdString();
    ASSERT_EQ(real.home.runCli({"status", ka, "--test", "--wait", "60"}, &out, &err), 0) << out.toStdString();
    // One attempt from export to receipt; its kept files gone.
    const QList<TSendJournal::TAttempt> history = TSendJournal(dm.Connection()).history(a);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().id, waiting.id);
    EXPECT_EQ(history.first().reference, ref);
    EXPECT_EQ(int(history.first().state), int(TSendJournal::State::Filed));
    EXPECT_FALSE(QFileInfo::exists(kept));

    // Production: the import is the filing, and it wants its confirmation.
    ASSERT_EQ(real.home.runCli({"send", kb, "--cancel-signing"}, &out, &err), 0) << out.toStdString();
    ASSERT_EQ(real.home.runCli({"send", kb, "--export-unsigned", outB}, &out, &err), 0) << out.toStdString();
    ASSERT_TRUE(signtest::signEnveloping(outB, signedB, &why)) << why.toStdString();
    EXPECT_EQ(real.home.runCli({"send", kb, "--import-signed", signedB}, &out, &err), 1);
    EXPECT_TRUE(err.contains("--yes")) << err.toStdString();
    EXPECT_EQ(real.home.runCli({"send", kb, "--test", "--import-signed", signedB}, &out, &err), 1);
    EXPECT_TRUE(out.contains("czeka na podpis na bramce produkcyjnej")) << out.toStdString();
    const int waitingB = TSendOne::Waiting(dm.Connection(), b).id;
    ASSERT_EQ(real.home.runCli({"send", kb, "--cancel-signing"}, &out, &err), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("porzucono")) << out.toStdString();
    EXPECT_FALSE(TSendOne::Waiting(dm.Connection(), b).found());
    EXPECT_TRUE(pending.Find(waitingB).isEmpty());
    EXPECT_EQ(real.home.runCli({"send", kb, "--import-signed", signedB, "--yes"}, &out, &err), 1);
    EXPECT_TRUE(out.contains("nie czeka na podpis")) << out.toStdString();
}

// A send signed by a SoftHSM token chosen by its label, its PIN in a file;
// a wrong PIN stops the send at stage 2 with what to do.
TEST(SigningRoads, TokenSendFromTheCommandLine) {
    if (const QString missing = TSoftToken::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    TSoftToken tokens(dir.path() + "/softhsm");
    ASSERT_TRUE(tokens.create("Karta Taliron", "4321"));
    {
        // The gateway's signer on the card.
        const QByteArray p12 = read(keysDir() + "signer.p12");
        const unsigned char *p = reinterpret_cast<const unsigned char *>(p12.constData());
        PKCS12 *bag = d2i_PKCS12(nullptr, &p, long(p12.size()));
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        ASSERT_TRUE(bag && PKCS12_parse(bag, read(keysDir() + "signer.pass").trimmed().constData(), &key,
                                        &cert, nullptr));
        PKCS12_free(bag);
        EXPECT_TRUE(tokens.put("Karta Taliron", "4321", "\x01", key, cert));
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    const QString pin = dir.filePath("pin"), wrong = dir.filePath("zly-pin");
    ASSERT_TRUE(write(pin, "4321\n") && write(wrong, "1111\n"));
    const int id = storeFixture(real.home, "documents/v3-a.xml");
    const QString key = QString::number(id);
    QString out, err;

    EXPECT_EQ(real.home.runCli({"send", key, "--test", "--token", "Karta Taliron", "--pin-file", wrong,
                                "--module", TSoftToken::modulePath()},
                               &out, &err),
              3);
    EXPECT_TRUE(out.contains(TCodeAndSendDoc::MsgStage2())) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(TSendOne::StageAdvice(2))) << out.toStdString();
    EXPECT_FALSE(out.contains("1111") || err.contains("1111"));

    ASSERT_EQ(real.home.runCli({"send", key, "--test", "--token", "Karta Taliron", "--pin-file", pin,
                                "--module", TSoftToken::modulePath()},
                               &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    ASSERT_EQ(real.home.runCli({"status", key, "--test", "--wait", "60"}, &out, &err), 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains("Kod: 200")) << out.toStdString();
}

// While a secret is held the process cannot dump core; the source of one is
// overwritten; the last one gone, dumps are as they were.
TEST(SigningRoads, SecretsKeepCoreDumpsOffAndWipeTheirSources) {
    const bool before = TSecret::dumpsOff();
    QString amount = QString::fromLatin1(kAmount);
    const QString shared = amount; // the same buffer, as a line edit's text is
    {
        TSecret first = TSecret::take(amount);
        EXPECT_TRUE(TSecret::dumpsOff());
        EXPECT_EQ(QByteArray(first.data()), QByteArray(kAmount));
        EXPECT_TRUE(amount.isEmpty());
        EXPECT_FALSE(shared.contains(QLatin1String(kAmount)));
        const TSecret moved = std::move(first);
        EXPECT_TRUE(first.isEmpty());
        EXPECT_TRUE(moved.contains(kAmount));
        { const TSecret second(qsizetype(8)); }
        // One gone, one still held.
        EXPECT_TRUE(TSecret::dumpsOff());
    }
    EXPECT_EQ(TSecret::dumpsOff(), before);
}
