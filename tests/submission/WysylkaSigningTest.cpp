// The send view's other ways to sign, through the real signing library and
// the local gateway: income authorization data for a batch of two
// companies (asked per company, the person remembered, never the amount),
// the trusted profile's round trip, and a SoftHSM token named in the
// settings.
#include "SigningTestSupport.h"
#include "SoftToken.h"
#include "WysylkaTestSupport.h"

#include "forms/V7Fixture.h"
#include "submission/AuthIdentity.h"
#include "submission/AuthorizationData.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DocumentSubject.h"
#include "submission/SendJournal.h"
#include "submission/SendOne.h"
#include "submission_ui/AuthDataDialog.h"
#include "widgets/VantelButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <openssl/pkcs12.h>

using namespace subtest;
using namespace wystest;

namespace {

// The program's data and a shown send view over one test home. Members are built in the order
// declared: paths comes before dm, which is given no path of its own, and view comes last.
// Destruction runs the other way, so the view goes while the paths and dm it was given still
// exist. Keep that order.
struct ViewOn {
    // EXPECT_TRUE and not ASSERT_TRUE, since a fatal assertion returns from the function and
    // cannot be used in a constructor. A bad database is therefore recorded as a failure, but the
    // view is still built.
    explicit ViewOn(const TestHome &home) : paths(home.path()) {
        EXPECT_TRUE(dm.isDBOK());
        view = std::make_unique<TfrmWysylka>(paths, dm);
        view->resize(1024, 700);
        view->show();
    }
    TPathInit paths;
    TdmJPK dm;
    std::unique_ptr<TfrmWysylka> view;
};

// Asks for a document's status at the test gateway through the command line program, apart from
// the view, and returns its exit code. The tests expect 0 after a send that went through. The
// output is dropped, so a failure shows just the code.
int statusOf(const TestHome &home, int id) {
    QString out, err;
    return home.runCli({"status", QString::number(id), "--test", "--wait", "60"}, &out, &err);
}

// Typed with a decimal comma, while the taxpayer list below has 98765.43 with a dot.
const char *const kAmount = "98765,43";

} // namespace

TEST(WysylkaSigning, AuthorizationDataForABatchOfTwoCompanies) {
    // The handler below types these same people and amounts, so the two must be changed together.
    signtest::knowTaxpayers("1132853869;Jan;Kowalski;1970-05-31;98765.43\n"
                            "90010112349;Anna;Nowak;1990-01-01;0.00\n");
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    const int sosna = storeFixture(real.home, {"documents/v1-a.xml"});
    const int zaklad = storeFixture(real.home, {"documents/v2-a.xml"});
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    const QSqlDatabase db = on.dm.Connection();
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);

    // The first company's person: a birth date the library refuses keeps
    // the dialog open with the amount typed; the second is a PESEL.
    QStringList asked, helps, errors;
    // Runs once per company while the menu action is still going on. The first call tries a bad
    // date and then a good one; the second replaces the offered NIP with a PESEL.
    dialogs.onExec = [&](QDialog *d) {
        auto *a = qobject_cast<TAuthDataDialog *>(d);
        if (!a)
            return int(QDialog::Rejected);
        asked << a->identifier()->text();
        helps << a->amountHelp()->text();
        // The identifier was appended just above, so the size is 1 in the first call and 2 in the
        // second.
        const bool first = asked.size() == 1;
        if (!first)
            a->identifier()->setText("90010112349");
        a->firstName()->setText(first ? "Jan" : "Anna");
        a->surname()->setText(first ? "Kowalski" : "Nowak");
        a->birthDate()->setText(first ? "31.05.1970" : "1990-01-01");
        a->amount()->setText(first ? kAmount : "0");
        // For the first company this click is refused because of 31.05.1970. The dialog then stays
        // Rejected, shows the error and keeps the amount, so correcting the date is enough for the
        // next click to pass.
        a->ok()->Click();
        if (first) {
            errors << a->errorText()->text();
            EXPECT_EQ(a->result(), int(QDialog::Rejected));
            EXPECT_EQ(a->amount()->text(), kAmount);
            a->birthDate()->setText("1970-05-31");
            a->ok()->Click();
        }
        // Once the data are accepted the amount is wiped from the field, for both companies.
        EXPECT_TRUE(a->amount()->text().isEmpty());
        return a->result();
    };
    view.menuItem("ZaznaczAll1")->trigger();
    view.checkWysylkaTestowa()->setChecked(true);
    dialogs.answers = {true};
    // The dialogs are answered inside trigger(), but the sending runs on as a job, so the log is
    // read after waitForJob.
    view.menuItem("WyslijDanymiAutoryzujacymi1")->trigger();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_EQ(asked, QStringList({"1132853869", "7251801126"})); // each company's NIP offered
    EXPECT_EQ(helps.value(0), TAuthorizationData::AmountHelp());
    // The year is worked out from today's date, as the help text must do: a run in 2026 expects
    // 2024.
    EXPECT_TRUE(helps.value(0).contains(QString("za rok %1").arg(QDate::currentDate().year() - 2)));
    EXPECT_EQ(errors, QStringList{TAuthorizationData::FieldError(TAuthorizationData::Field::BirthDate)});
    EXPECT_EQ(dialogs.questions.last(), TCodeAndSendDoc::ConfirmTestText());
    const QString log = logText(view);
    // One match per document. The count is case-sensitive, so a lower-case "wysłano" would not add
    // to it.
    EXPECT_EQ(log.count("Wysłano"), 2) << log.toStdString();
    EXPECT_EQ(statusOf(real.home, sosna), 0);
    EXPECT_EQ(statusOf(real.home, zaklad), 0);

    // The person is remembered per company; the amount nowhere.
    const TAuthIdentity jan = TAuthIdentity::Load(db, TAuthIdentity::CompanyOf(db, sosna));
    // What was kept is the corrected entry: the date is the one from the second click, not the
    // refused text.
    EXPECT_EQ(jan.identifier, "1132853869");
    EXPECT_EQ(jan.surname, "Kowalski");
    EXPECT_EQ(jan.birthDate, QDate(1970, 5, 31));
    // The PESEL typed over the offered NIP is what is remembered for this company.
    EXPECT_EQ(TAuthIdentity::Load(db, TAuthIdentity::CompanyOf(db, zaklad)).identifier, "90010112349");
    // Both spellings are searched for, as typed and with a dot, in the home and in the work
    // folder. The second company's amount, 0, is left out because it would match far too much.
    for (const char *amount : {"98765.43", "98765,43"}) {
        EXPECT_EQ(signtest::filesHolding(real.home.path(), amount), QStringList());
        EXPECT_EQ(signtest::filesHolding(TCodeAndSendDoc::DefaultWorkFolder(), amount), QStringList());
    }

    // The next batch offers the person again, the amount empty; giving up
    // sends nothing.
    QStringList offered;
    dialogs.onExec = [&](QDialog *d) {
        auto *a = qobject_cast<TAuthDataDialog *>(d);
        offered << a->identifier()->text() << a->firstName()->text() << a->birthDate()->text()
                << a->amount()->text();
        a->cancel()->Click();
        return a->result();
    };
    view.checkWysylkaTestowa()->setChecked(false);
    // Marked again, because a finished send clears the marks.
    view.menuItem("ZaznaczAll1")->trigger();
    view.menuItem("WyslijDanymiAutoryzujacymi1")->trigger();
    // Checked straight after trigger() without waiting: cancelling must not start a job at all.
    EXPECT_FALSE(view.isBusy());
    // Four values mean one dialog: giving up at the first company ends the batch, and the second
    // is not asked about.
    EXPECT_EQ(offered, QStringList({"1132853869", "Jan", "1970-05-31", ""}));
    EXPECT_TRUE(logText(view).contains("Wysyłkę anulowano: niczego nie wysłano."))
        << logText(view).toStdString();
}

// JPK_V7 documents say who the taxpayer is: a company is refused before
// anything is asked, a person's data are offered from the document.
TEST(WysylkaSigning, AuthorizationDataOfJpkV7Documents) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    QString out, err;
    QList<int> ids;
    // The person is stored first, so ids[0] is the person's document and ids[1] the company's.
    for (const bool natural : {true, false}) {
        v7test::File f;
        f.natural = natural;
        f.nip = natural ? "1132853869" : "5261040828";
        f.sales = {v7test::sale(f, "FV/1/2026", {{"K_19", "100.00"}, {"K_20", "23.00"}})};
        const QString file = v7test::write(f, dir.filePath(natural ? "osoba.xml" : "spolka.xml"));
        ASSERT_EQ(real.home.runCli({"store", file}, &out, &err), 0) << out.toStdString() << err.toStdString();
        // The id is the last line that the store command prints: output ending in "12" and a
        // newline gives 12.
        ids << out.trimmed().split('\n').last().trimmed().toInt();
    }
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QStringList offered;
    dialogs.onExec = [&](QDialog *d) {
        auto *a = qobject_cast<TAuthDataDialog *>(d);
        offered << a->identifier()->text() << a->firstName()->text() << a->surname()->text()
                << a->birthDate()->text();
        a->cancel()->Click();
        return a->result();
    };
    view.menuItem("ZaznaczAll1")->trigger();
    view.menuItem("WyslijDanymiAutoryzujacymi1")->trigger();
    // One company among the marked documents stops the whole batch. The message names that
    // document and not the person's, and no dialog opens.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.last().contains("podatnik nie jest osobą fizyczną"));
    EXPECT_TRUE(
        dialogs.messages.last().contains("nr " + TDocumentSubject::Describe(on.dm.Connection(), ids[1])));
    EXPECT_FALSE(
        dialogs.messages.last().contains("nr " + TDocumentSubject::Describe(on.dm.Connection(), ids[0])));
    EXPECT_TRUE(offered.isEmpty());

    // The mark is changed in the database behind the view's back, hence the refreshList() before
    // the next try.
    QSqlQuery unmark(on.dm.Connection());
    unmark.prepare("UPDATE JPKDOKUMENTY SET CZY_ZAZNACZONO = 0 WHERE ID = ?");
    unmark.addBindValue(ids[1]);
    ASSERT_TRUE(unmark.exec());
    view.refreshList();
    view.menuItem("WyslijDanymiAutoryzujacymi1")->trigger();
    // Nobody has typed these data in this home, so they can come only from the document. The birth
    // date is 1980-05-05, unlike the 1970 one typed in the test above.
    EXPECT_EQ(offered, QStringList({"1132853869", "Jan", "Kowalski", "1980-05-05"}));
}

TEST(WysylkaSigning, TrustedProfileRoundTrip) {
    // The signing outside the program needs this tool, so without it the test is skipped and not
    // failed.
    if (!signtest::haveXmlsec())
        GTEST_SKIP() << "xmlsec1 is not installed";
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    const int id = storeFixture(real.home, {"documents/v3-b.xml"});
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    // Export and import work on the selected document; unlike the batch sends, nothing is marked
    // here.
    ASSERT_TRUE(view.selectDocument(id));
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QTemporaryDir user;
    const QString out = user.filePath("do podpisu.xml"), signedFile = user.filePath("podpisany.xml");

    // Nothing waits yet: the import says what to do first.
    view.menuItem("ImportujPodpisany1")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.last().contains("najpierw wybierz „Eksportuj do podpisu”"));

    // The box as it stands at the export decides the gateway for the whole round trip.
    view.checkWysylkaTestowa()->setChecked(true);
    dialogs.saveNames = {out};
    view.menuItem("EksportujDoPodpisu1")->trigger();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_TRUE(logText(view).contains("Wyeksportowano do podpisu")) << logText(view).toStdString();
    EXPECT_TRUE(QFileInfo::exists(out));
    view.allClick();
    EXPECT_TRUE(view.DetailHTML().contains("czeka na podpis (profil zaufany)"))
        << view.DetailHTML().toStdString();

    QString why;
    // Stands in for the trusted profile: the exported file is signed outside the program and saved
    // under another name, as a user would bring it back.
    ASSERT_TRUE(signtest::signEnveloping(out, signedFile, &why)) << why.toStdString();
    // The import goes to the export's gateway, whatever the box says now.
    view.checkWysylkaTestowa()->setChecked(false);
    dialogs.files = {{signedFile}};
    dialogs.answers = {true};
    view.menuItem("ImportujPodpisany1")->trigger();
    ASSERT_TRUE(waitForJob(view));
    // The question is still the test one although the box is now unticked, which shows that the
    // export's choice was kept.
    EXPECT_EQ(dialogs.questions.last(), TCodeAndSendDoc::ConfirmTestText());
    EXPECT_TRUE(logText(view).contains("Wysłano")) << logText(view).toStdString();
    const QList<TSendJournal::TAttempt> attempts = TSendJournal(on.dm.Connection()).history(id);
    // Export and import make one attempt in the journal, not two, and it has reached stage 5, the
    // last.
    ASSERT_EQ(attempts.size(), 1);
    EXPECT_TRUE(attempts.first().test);
    EXPECT_EQ(attempts.first().stage, 5);
    EXPECT_EQ(statusOf(real.home, id), 0);
}

TEST(WysylkaSigning, TokenNamedInTheSettings) {
    // missing() gives the reason why a token cannot be used, or an empty text when it can; the
    // reason becomes the skip message.
    if (const QString missing = TSoftToken::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir dir;
    TSoftToken tokens(dir.path() + "/softhsm");
    ASSERT_TRUE(tokens.create("Karta", "2468"));
    {
        QFile p12(keysDir() + "signer.p12"), pass(keysDir() + "signer.pass");
        ASSERT_TRUE(p12.open(QIODevice::ReadOnly) && pass.open(QIODevice::ReadOnly));
        const QByteArray bytes = p12.readAll();
        // d2i_PKCS12 moves the pointer it is given past what it has read, so it gets a separate
        // one. The bytes must stay alive until it returns.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        PKCS12 *bag = d2i_PKCS12(nullptr, &p, long(bytes.size()));
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        ASSERT_TRUE(bag && PKCS12_parse(bag, pass.readAll().trimmed().constData(), &key, &cert, nullptr));
        // The bag can go at once: PKCS12_parse has handed out a key and a certificate that the
        // caller owns and frees below.
        PKCS12_free(bag);
        // EXPECT_TRUE and not ASSERT_TRUE, so that the key and certificate are freed even when
        // this fails.
        EXPECT_TRUE(tokens.put("Karta", "2468", "\x07", key, cert));
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    QFile pin(dir.filePath("pin"));
    ASSERT_TRUE(pin.open(QIODevice::WriteOnly));
    // The PIN ends with a newline, as a text editor would leave it, so the reader has to drop it.
    // Closing the file writes it out before the send reads it.
    pin.write("2468\n");
    pin.close();
    {
        // The block ends the QSettings object, which writes the file before the view is built.
        QSettings ini(real.home.file("ini/taliron.ini"), QSettings::IniFormat);
        // With the certificate file and its password file gone from the settings, the send can
        // pass only by signing with the token.
        ini.remove("Certyfikat/Plik");
        ini.remove("Certyfikat/PlikHasla");
        ini.setValue("Certyfikat/ModulPKCS11", TSoftToken::modulePath());
        ini.setValue("Certyfikat/Token", "Karta");
        ini.setValue("Certyfikat/PlikPIN", pin.fileName());
    }
    const int id = storeFixture(real.home, {"documents/v3-a.xml"});
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    view.menuItem("ZaznaczAll1")->trigger();
    view.checkWysylkaTestowa()->setChecked(true);
    dialogs.answers = {true};
    view.button("btnWyslij")->Click();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_TRUE(logText(view).contains("Wysłano")) << logText(view).toStdString();
    EXPECT_EQ(statusOf(real.home, id), 0);
}
