/*
 * Checks the Ministry certificates behind a send: which file is used for each gateway, what an
 * import takes, when an expiry is announced and how the target of a send is worded. certificate()
 * makes certificates with a validity counted in days from now, so those cases do not age; the
 * check of data/rsa.pem expects fixed values. Folders gives a case its own set of places with a
 * TMinistryCerts over them. The last tests look at the same rules from outside, through the
 * TGatewayNote widget and through taliron-cli.
 */
#include "SubmissionTestSupport.h"

#include "common/TestHome.h"
#include "submission/GatewaySettings.h"
#include "submission/GatewayTarget.h"
#include "submission/MinistryCert.h"
#include "submission/MinistryCerts.h"
#include "submission_ui/GatewayNote.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// These deleters let unique_ptr release OpenSSL objects through their own free functions, also
// when an ASSERT leaves a test early.
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509 *c) const { X509_free(c); }
};
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};

// A self-signed certificate like the Ministry's, valid between the two
// days from now, as PEM (or DER) bytes.
QByteArray certificate(EVP_PKEY *key, int fromDays, int toDays, bool der = false) {
    std::unique_ptr<X509, CertFree> cert(X509_new());
    // X.509 counts versions from 0, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 77);
    // The offset is in seconds from now: -800 and -1 days give a certificate that ended 86400
    // seconds ago, 5 and 700 one that starts in five days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(toDays) * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("jpk@mf.gov.pl"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Signed last, because the signature covers what was set above; a later change would spoil it.
    X509_sign(cert.get(), key, EVP_sha256());
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (der)
        i2d_X509_bio(out.get(), cert.get());
    else
        PEM_write_bio_X509(out.get(), cert.get());
    char *data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    // data points into the BIO's own buffer, which goes when out does, so the bytes are copied
    // here. The length is given because DER may contain zero bytes.
    return QByteArray(data, int(n));
}

// Made on first use and then shared, since generating an RSA key is slow. The static pointer owns
// it, so callers must not free it or wrap it in a unique_ptr.
EVP_PKEY *rsa2048() {
    static std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(2048));
    return key.get();
}

// A failed ASSERT leaves only this helper, not the test that called it. The file is closed on
// return, so its bytes are there for the next reader.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A missing file and an empty one both read as empty, so a useful comparison needs contents that
// are not.
QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's folder, the one for every user and the shipped one.
struct Folders {
    // tmp has to come first: the folder names below are built from it. They end in / because file
    // names are simply appended, and write() makes the folders as they are needed.
    QTemporaryDir tmp;
    QString user = tmp.path() + "/dane/", system = tmp.path() + "/etc/", shipped = tmp.path() + "/share/";
    TMinistryCerts certs{user, system, shipped};
};

} // namespace

// The first file found wins: the user's, then the one for every user, then
// the shipped one; with none at all the shipped place is named (its error
// says which file is missing). A program folder is one place.
TEST(MinistryCerts, LookupOrder) {
    using W = TMinistryCerts::Where;
    struct Case {
        bool user, system, shipped;
        W expected;
    };
    const Case cases[] = {
        {true, true, true, W::User},  {false, true, true, W::System},  {false, false, true, W::Shipped},
        {true, false, true, W::User}, {false, true, false, W::System}, {false, false, false, W::Shipped},
    };
    for (const Case &c : cases) {
        Folders f;
        for (const bool test : {false, true}) {
            const QString name = TMinistryCerts::fileName(test);
            if (c.user)
                write(f.user + name, "u");
            if (c.system)
                write(f.system + name, "s");
            if (c.shipped)
                write(f.shipped + name, "p");
            const TMinistryCerts::Place p = f.certs.find(test);
            EXPECT_EQ(p.where, c.expected) << c.user << c.system << c.shipped;
            EXPECT_EQ(QFileInfo(p.path).fileName(), name);
        }
    }
    QTemporaryDir one;
    const QString folder = one.path() + "/";
    // User and shipped are the same folder and the one for every user is left out, so the three
    // collapse into one place. It is reported as ProgramFolder even though no file was written to
    // it.
    const TMinistryCerts programFolder(folder, QString(), folder);
    ASSERT_EQ(programFolder.places(false).size(), 1);
    EXPECT_EQ(programFolder.find(false).path, folder + "rsa.pem");
    EXPECT_EQ(programFolder.find(false).where, W::ProgramFolder);
}

// An installed program's settings: the user's taliron.ini over the one for
// every user; the key files found by the lookup unless a setting names one.
TEST(MinistryCerts, GatewaySettingsOfAnInstalledProgramUseTheLookup) {
    Folders f;
    write(f.shipped + "rsa.pem", certificate(rsa2048(), -1, 400));
    write(f.shipped + "rsa_test.pem", certificate(rsa2048(), -1, 400));
    write(f.system + "rsa_test.pem", certificate(rsa2048(), -1, 400));
    write(f.system + "taliron.ini", "[Bramka]\nTest=https://127.0.0.1:8443\nCA=ca.pem\n");
    write(f.tmp.path() + "/config/taliron.ini", "[Bramka]\nCA=moje/ca.pem\n");
    // Settings and data are separate folders: the user's taliron.ini is read from config/, while a
    // relative CA in it is resolved against dane/. Test stands only in the system file and is
    // taken from there; CA stands in both and the user's wins. rsa.pem is only shipped, and the
    // system's rsa_test.pem comes before the shipped one.
    const TGatewaySettings s = TGatewaySettings::load(f.tmp.path() + "/config/", f.system, f.user, f.shipped);
    EXPECT_EQ(s.keyFile(false), f.shipped + "rsa.pem");
    EXPECT_EQ(s.keyFile(true), f.system + "rsa_test.pem");
    EXPECT_EQ(s.testUrl, "https://127.0.0.1:8443");
    EXPECT_EQ(s.caFile, f.user + "moje/ca.pem"); // the user's, against the user's data
}

// What the import takes and what it refuses, each refusal with its reason
// and nothing changed.
TEST(MinistryCerts, ImportChecksTheCertificate) {
    std::unique_ptr<EVP_PKEY, KeyFree> shortKey(EVP_RSA_gen(1024));
    std::unique_ptr<EVP_PKEY, KeyFree> ecKey(EVP_EC_gen("P-256"));
    std::unique_ptr<BIO, BioFree> pub(BIO_new(BIO_s_mem()));
    // The public half of the good 2048-bit key, so the only thing wrong with this file is that it
    // holds no certificate.
    PEM_write_bio_PUBKEY(pub.get(), rsa2048());
    char *pubData = nullptr;
    const long pubSize = BIO_get_mem_data(pub.get(), &pubData);
    const QByteArray bareKey(pubData, int(pubSize));

    struct Refusal {
        const char *what;
        QByteArray file;
        const char *reason;
    };
    // Each file is wrong in a single way, so the reason must name that one: the expired
    // certificate has a good key, and the short and EC keys come in certificates within their
    // dates.
    const Refusal refusals[] = {
        {"expired", certificate(rsa2048(), -800, -1), "wygasł"},
        {"not valid yet", certificate(rsa2048(), 5, 700), "ważny dopiero od"},
        {"short key", certificate(shortKey.get(), -1, 700), "1024 bitów"},
        {"not RSA", certificate(ecKey.get(), -1, 700), "nie jest kluczem RSA"},
        {"a bare public key", bareKey, "nie zawiera certyfikatu"},
        {"not a certificate", "to nie jest certyfikat\n", "nie zawiera certyfikatu"},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const Refusal &r : refusals) {
        Folders f;
        write(f.user + "rsa.pem", "dotychczasowy");
        write(f.tmp.path() + "/nowy.pem", r.file);
        QString installed, error;
        EXPECT_FALSE(f.certs.import(f.tmp.path() + "/nowy.pem", false, now, &installed, &error)) << r.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.reason))) << r.what << ": " << error.toStdString();
        EXPECT_EQ(read(f.user + "rsa.pem"), "dotychczasowy") << r.what;
        // No .old either: the checks come before the installed file is moved aside.
        EXPECT_FALSE(QFileInfo::exists(f.user + "rsa.pem.old")) << r.what;
    }
    Folders f;
    QString installed, error;
    EXPECT_FALSE(f.certs.import(f.tmp.path() + "/brak.pem", true, now, &installed, &error));
    EXPECT_TRUE(error.contains("Nie ma pliku")) << error.toStdString();

    // A good one, even as DER, goes in as PEM; the one it replaces stays as .old.
    const QByteArray der = certificate(rsa2048(), -1, 700, true);
    write(f.tmp.path() + "/nowy.cer", der);
    write(f.user + "rsa_test.pem", "dotychczasowy");
    ASSERT_TRUE(f.certs.import(f.tmp.path() + "/nowy.cer", true, now, &installed, &error))
        << error.toStdString();
    EXPECT_EQ(installed, f.user + "rsa_test.pem");
    EXPECT_TRUE(read(installed).startsWith("-----BEGIN CERTIFICATE-----"));
    // The fingerprint belongs to the certificate and not to its encoding, so the PEM installed and
    // the DER it came from must agree.
    EXPECT_EQ(TMinistryCert(installed).fingerprint(), TMinistryCert("der", der).fingerprint());
    EXPECT_EQ(read(f.user + "rsa_test.pem.old"), "dotychczasowy");
    EXPECT_EQ(f.certs.find(true).where, TMinistryCerts::Where::User);
    EXPECT_EQ(f.certs.find(false).where, TMinistryCerts::Where::Shipped); // the other gateway's stays
}

// The warning starts 60 days before the end, and says what to do.
TEST(MinistryCerts, ExpiryWarningsFromSixtyDaysOn) {
    const QDateTime now = QDateTime::currentDateTime();
    // The three lie around the limits: 61 days left gives no warning, 59 gives one, and -2 is
    // already past the end.
    const TMinistryCert far("a", certificate(rsa2048(), -300, 61));
    const TMinistryCert near("b", certificate(rsa2048(), -300, 59));
    const TMinistryCert gone("c", certificate(rsa2048(), -300, -2));
    EXPECT_TRUE(far.expiryWarning(false, now).isEmpty());
    const QString soon = near.expiryWarning(false, now);
    EXPECT_TRUE(soon.contains("bramkę produkcyjną wygasa")) << soon.toStdString();
    // The certificate's time has no fractions of a second and now does, so slightly less than 59
    // full days may be left, which counts as 58.
    EXPECT_TRUE(soon.contains("za 59 dni") || soon.contains("za 58 dni")) << soon.toStdString();
    EXPECT_TRUE(soon.contains("taliron-cli certs --import PLIK --production"));
    const QString expired = gone.expiryWarning(true, now);
    EXPECT_TRUE(expired.contains("bramkę testową wygasł")) << expired.toStdString();
    EXPECT_TRUE(expired.contains("--test"));
    // The shipped certificates read as the ones KEYS.md describes.
    const TMinistryCert shipped(TestHome::sourceDir() + "data/rsa.pem");
    EXPECT_TRUE(shipped.isUsable()) << shipped.problem().toStdString();
    // These values belong to one particular file: whoever replaces data/rsa.pem has to change them
    // with it.
    EXPECT_EQ(shipped.serial(), "3802D1E094E5D51C35E745F9A559EB5D");
    EXPECT_EQ(shipped.notAfter().date(), QDate(2027, 7, 7));
    EXPECT_EQ(shipped.keyBits(), 2048);
}

// Where a send goes, in words, for each kind of target.
TEST(GatewayTarget, NamesEverythingButAFiling) {
    TGatewaySettings s;
    s.productionUrl = TGatewaySettings::DefaultProductionUrl();
    s.testUrl = TGatewaySettings::DefaultTestUrl();
    EXPECT_TRUE(TGatewayTarget(s, false).isFiling());
    EXPECT_TRUE(TGatewayTarget(s, false).titleNote().isEmpty());
    EXPECT_TRUE(TGatewayTarget(s, false).banner().isEmpty());
    EXPECT_EQ(TGatewayTarget(s, true).titleNote(), "WYSYŁKA TESTOWA");
    EXPECT_TRUE(TGatewayTarget(s, true).banner().contains("bramkę testową Ministerstwa Finansów"));

    s.testUrl = "https://127.0.0.1:8443";
    EXPECT_EQ(TGatewayTarget(s, true).titleNote(), "WYSYŁKA TESTOWA – bramka 127.0.0.1:8443");
    EXPECT_TRUE(TGatewayTarget(s, true).banner().contains("to nie jest bramka Ministerstwa"));
    s.productionUrl = "https://127.0.0.1:8443";
    // Being asked for production is not enough: at another address the send is no filing, and the
    // title names the host.
    EXPECT_FALSE(TGatewayTarget(s, false).isFiling());
    EXPECT_TRUE(TGatewayTarget(s, false).titleNote().contains("127.0.0.1:8443"));
    // The Ministry's address written another way is still the Ministry's.
    s.productionUrl = "HTTPS://E-Dokumenty.mf.gov.pl/";
    EXPECT_TRUE(TGatewayTarget(s, false).isFiling());
}

// The send view's strip follows the test box and tells the main window.
TEST(GatewayNote, FollowsTheTestBoxAndTheKeysEnd) {
    QTemporaryDir tmp;
    const QString key = tmp.path() + "/rsa_test.pem", production = tmp.path() + "/rsa.pem";
    // The test key has 20 days left and the production key 700, so switching the box must also
    // switch the expiry warning on and off.
    write(key, certificate(rsa2048(), -300, 20));
    write(production, certificate(rsa2048(), -300, 700));
    TGatewaySettings s;
    s.productionUrl = TGatewaySettings::DefaultProductionUrl();
    s.testUrl = "https://127.0.0.1:8443";
    s.productionKey = production;
    s.testKey = key;
    // Declared after s so that it goes first, taking box and note with it: the note's function
    // refers to s and must not outlive it.
    QWidget view;
    auto *box = new QCheckBox(&view);
    auto *note = new TGatewayNote([&s] { return s; }, box, &view, &view);
    QSignalSpy title(note, &TGatewayNote::titleChanged);
    view.show();
    EXPECT_TRUE(note->isHidden()); // production, the Ministry's address, key far from its end
    box->setChecked(true);
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains("https://127.0.0.1:8443"));
    EXPECT_TRUE(note->text().contains("bramkę testową wygasa")) << note->text().toStdString();
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title[0][0].toString(), "WYSYŁKA TESTOWA – bramka 127.0.0.1:8443");
    box->setChecked(false);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(note->titleNote(), "");
}

// taliron-cli certs on a program folder: the list, its exit code, and an
// import that refuses or replaces.
TEST(CliCerts, ListsAndImports) {
    TestHome home;
    QString out, err;
    // Exit code 1 goes with a missing certificate or a refused import, 0 with success and 2 with
    // wrong arguments.
    EXPECT_EQ(home.runCli({"certs"}, &out, &err), 1) << out.toStdString(); // no certificate at all
    EXPECT_TRUE(out.contains("Nie ma pliku")) << out.toStdString();
    // Certificates valid for a while yet: the list exits 0.
    for (const char *name : {"rsa.pem", "rsa_test.pem"})
        write(home.file(name), certificate(rsa2048(), -1, 700));
    const TMinistryCert listed(home.file("rsa_test.pem"));
    EXPECT_EQ(home.runCli({"certs"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Bramka produkcyjna (https://e-dokumenty.mf.gov.pl)")) << out.toStdString();
    EXPECT_TRUE(out.contains("Bramka testowa (https://test-e-dokumenty.mf.gov.pl)"));
    EXPECT_TRUE(out.contains("* " + home.file("rsa_test.pem") + " (w folderze programu, używany)"));
    EXPECT_TRUE(out.contains("CN=jpk@mf.gov.pl"));
    EXPECT_TRUE(out.contains(listed.fingerprint()));
    EXPECT_TRUE(out.contains(listed.notAfter().toLocalTime().toString("yyyy-MM-dd") + " (jeszcze "));
    EXPECT_TRUE(out.contains("podatki.gov.pl"));

    // An import must name exactly one gateway, and a gateway without an import is no command. No
    // x.pem was written, yet the code is 2 and not 1, so the arguments are judged before the file.
    for (const QStringList &usage :
         {QStringList{"certs", "--import", "x.pem"}, QStringList{"certs", "--test"},
          QStringList{"certs", "--import", "x.pem", "--test", "--production"}})
        EXPECT_EQ(home.runCli(usage), 2) << usage.join(' ').toStdString();

    const QString expired = home.file("stary.pem");
    write(expired, certificate(rsa2048(), -800, -1));
    EXPECT_EQ(home.runCli({"certs", "--import", expired, "--test"}, &out, &err), 1);
    EXPECT_TRUE(err.contains("wygasł")) << err.toStdString();

    const QString fresh = home.file("nowy.pem");
    write(fresh, certificate(rsa2048(), -1, 700));
    // Read before the import, which keeps this file as .old and puts the new one in its place.
    const QByteArray before = read(home.file("rsa_test.pem"));
    EXPECT_EQ(home.runCli({"certs", "--import", fresh, "--test"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Zainstalowano certyfikat bramki testowej: " + home.file("rsa_test.pem")))
        << out.toStdString();
    EXPECT_EQ(read(home.file("rsa_test.pem.old")), before);
    EXPECT_EQ(TMinistryCert(home.file("rsa_test.pem")).fingerprint(), TMinistryCert(fresh).fingerprint());
}
