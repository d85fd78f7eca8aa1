// The certificate chooser and the password question, driven offscreen,
// and the password typed in the chooser serving one signing only.
#include "SignerTestSupport.h"

#include "signer/CoreDumpGuard.h"
#include "signer/Pkcs12Source.h"
#include "signer/ProcessState.h"
#include "signer/VantelSignXML.h"
#include "signer_ui/CertChooser.h"
#include "signer_ui/CertSelection.h"
#include "signer_ui/PasswordPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Gives each test a store of three files: a certificate with a password, an expired one without,
// and a .p12 file that holds no certificate. The tests count on this: two rows, anna.p12 first and
// stary.pfx second.
class ChooserTest : public SignerTest {
protected:
    void SetUp() override {
        SignerTest::SetUp();
        const auto &k = TTestKeys::get();
        store = folder(QStringLiteral("Magazyn certyfikatów"));
        p12(store, QStringLiteral("anna.p12"), k.signerKey.get(), k.signerCert.get(), "hasło Anny");
        testcerts::CertSpec old;
        old.commonName = QStringLiteral("Stary Zbigniew");
        old.notBefore = QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC);
        old.notAfter = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
        old.keyUsage = QStringLiteral("digitalSignature");
        // Made with the signer's key and issued by the test CA, so it differs from the good
        // certificate in its name and dates, not in the key.
        expired = testcerts::certificate(k.signerKey.get(), old, k.caCert.get(), k.caKey.get());
        p12(store, QStringLiteral("stary.pfx"), k.signerKey.get(), expired.get(), QByteArray());
        writeFile(store + QStringLiteral("notatki.p12"), "to nie certyfikat");
    }

    // Does what a user would: selects the row, types the password and presses the button. The
    // click is handled before it returns, so the caller can check the dialog at once. The row must
    // exist in the list.
    static void choose(TCertChooser &dlg, int row, const QString &password) {
        auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("certyfikaty"));
        list->setCurrentItem(list->topLevelItem(row));
        dlg.findChild<QLineEdit *>(QStringLiteral("haslo"))->setText(password);
        dlg.findChild<QPushButton *>(QStringLiteral("wybierz"))->click();
    }

    QString store;
    // Kept for the whole test, so that the thumbprint of the chosen certificate can be compared
    // with it.
    testcerts::Cert expired;
};

} // namespace

TEST_F(ChooserTest, ListsTheStoreMarksExpiredOnesAndChecksThePassword) {
    const TPkcs12Source source = TPkcs12Source::folder(store);
    TCertChooser dlg(source, store);
    dlg.show();
    auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("certyfikaty"));
    ASSERT_EQ(list->topLevelItemCount(), 2); // the file that is no certificate is not offered
    // Sorted by file name: anna.p12 hides its details behind the password;
    // stary.pfx has none and shows them, marked as expired.
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("anna.p12"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Stary Zbigniew"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Taliron Test CA"));
    EXPECT_EQ(list->topLevelItem(1)->text(4), QStringLiteral("2021-01-01 (wygasł)"));
    // Expiry is shown by colour as well as by the text in the date column.
    EXPECT_NE(list->topLevelItem(1)->foreground(0).color(), list->topLevelItem(0)->foreground(0).color());

    auto *error = dlg.findChild<QLabel *>(QStringLiteral("blad"));
    // A wrong password keeps the dialog open, shows the error and empties the field, so the next
    // attempt starts afresh.
    choose(dlg, 0, QStringLiteral("złe hasło"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(error->isVisibleTo(&dlg));
    EXPECT_TRUE(error->text().contains(QStringLiteral("Błędne hasło"))) << error->text().toStdString();
    EXPECT_TRUE(dlg.findChild<QLineEdit *>(QStringLiteral("haslo"))->text().isEmpty());

    choose(dlg, 0, QStringLiteral("hasło Anny"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.chosen());
    // The thumbprint proves which certificate was opened; the list showed only a file name for it.
    EXPECT_EQ(dlg.chosen()->info.thumbprint, testcerts::sha1Thumbprint(TTestKeys::get().signerCert.get()));
    EXPECT_EQ(dlg.password(), QByteArray("hasło Anny"));

    // An expired certificate may still be chosen: the gateway decides.
    TCertChooser again(source, store);
    again.show();
    choose(again, 1, QString());
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.chosen()->info.thumbprint, testcerts::sha1Thumbprint(expired.get()));
}

// A certificate kept outside the store folder is taken from its file; a
// file that holds none says so and the dialog stays open.
TEST_F(ChooserTest, ACertificateFileOutsideTheFolderCanBeChosen) {
    const auto &k = TTestKeys::get();
    const QString elsewhere = folder(QStringLiteral("Pendrive klienta"));
    p12(elsewhere, QStringLiteral("jan.pfx"), k.signerKey.get(), k.signerCert.get(), "hasło Jana");
    writeFile(elsewhere + QStringLiteral("lista.txt"), "to nie certyfikat");
    const TPkcs12Source source = TPkcs12Source::folder(store);
    TCertChooser dlg(source, store);
    // One path for each click: first a file with no certificate, then a good one; the empty string
    // after that stands for a cancelled file dialog. The picker holds a reference to this list,
    // which must therefore outlive the clicks.
    QStringList picks{elsewhere + QStringLiteral("lista.txt"), elsewhere + QStringLiteral("jan.pfx")};
    dlg.setFilePicker([&](QWidget *) { return picks.isEmpty() ? QString() : picks.takeFirst(); });
    dlg.show();
    auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("certyfikaty"));
    auto *fromFile = dlg.findChild<QPushButton *>(QStringLiteral("zPliku"));
    ASSERT_NE(fromFile, nullptr);
    fromFile->click();
    // The refused file adds no row, and the error names it.
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(
        dlg.findChild<QLabel *>(QStringLiteral("blad"))->text().contains(QStringLiteral("lista.txt")));
    fromFile->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The new row goes to the end and is selected at once. It shows the file's name, because the
    // details are still behind the password.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("jan.pfx"));
    choose(dlg, 2, QStringLiteral("hasło Jana"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.chosen());
    // The certificate is used from where it lies; its location is not moved to the store folder.
    EXPECT_EQ(dlg.chosen()->info.location, elsewhere + QStringLiteral("jan.pfx"));
    fromFile->click(); // cancelled: nothing changes
    EXPECT_EQ(list->topLevelItemCount(), 3);
}

TEST_F(ChooserTest, AnEmptyStoreSaysWhereToPutCertificates) {
    const QString empty = folder(QStringLiteral("Pusty magazyn"));
    const TPkcs12Source source = TPkcs12Source::folder(empty);
    TCertChooser dlg(source, empty);
    dlg.show();
    // With nothing to choose, the button is off from the start, and the label names the kind of
    // file expected.
    EXPECT_FALSE(dlg.findChild<QPushButton *>(QStringLiteral("wybierz"))->isEnabled());
    EXPECT_TRUE(dlg.findChild<QLabel *>(QStringLiteral("blad"))->text().contains(QStringLiteral("*.p12")));
}

TEST_F(ChooserTest, ThePasswordQuestionAsksAgainAfterAWrongOne) {
    const TPkcs12Source source = TPkcs12Source::folder(store);
    // The store is sorted by file name, so the first entry is anna.p12, the one that needs a
    // password.
    const TCertInfo anna = source.certificates().value(0);
    TPasswordPrompt prompt(source, anna);
    prompt.show();
    auto *edit = prompt.findChild<QLineEdit *>(QStringLiteral("haslo"));
    auto *ok = prompt.findChild<QPushButton *>(QStringLiteral("wybierz"));
    edit->setText(QStringLiteral("nie to"));
    // The wrong password neither closes the question nor unlocks anything; the same dialog takes
    // the next attempt.
    ok->click();
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_FALSE(prompt.unlocked());
    edit->setText(QStringLiteral("hasło Anny"));
    ok->click();
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.unlocked());
}

TEST_F(ChooserTest, ThePasswordTypedInTheChooserServesOneSigningOnly) {
    const QByteArray thumb = testcerts::sha1Thumbprint(TTestKeys::get().signerCert.get());
    // What the chooser leaves behind when the user picks anna.p12.
    ProcessState::setValue("certificatePlaces",
                           thumb + '\t' + (store + QStringLiteral("anna.p12")).toUtf8() + '\n');
    ProcessState::setValue("heldPassword", thumb + "\nhasło Anny");
    // Set before the settings are loaded below, so that load() already sees the test's home.
    qputenv("TALIRON_HOME", home.toUtf8());
    TCertSelection selection(TSignerSettings::load());

    int status = -1;
    // The first call finds the file by its recorded place, opens it with the held password and
    // removes that password from the process state.
    EXPECT_TRUE(selection.keyFor(thumb, status));
    EXPECT_EQ(status, VANTEL_SIGN_OK);
    EXPECT_TRUE(ProcessState::value("heldPassword").isEmpty());
    // The next signing has no password: offscreen nobody can be asked.
    EXPECT_FALSE(selection.keyFor(thumb, status));
    EXPECT_EQ(status, VANTEL_SIGN_E_CERTIFICATE);
}

TEST_F(ChooserTest, NoCoreDumpWhileAPasswordIsHeldForTheSigning) {
    // The test is about a change, so dumps must be allowed at the start.
    ASSERT_FALSE(TCoreDumpGuard::dumpsOff());
    {
        const TCoreDumpGuard guard;
        EXPECT_TRUE(TCoreDumpGuard::dumpsOff());
        ProcessState::setValue("heldPassword", "thumb\nhasło"); // what the chooser leaves for the signing
    }
    // The guard's scope has ended, but a password is still held, so dumps stay off until a later
    // guard ends with none held.
    EXPECT_TRUE(TCoreDumpGuard::dumpsOff()); // held across calls
    {
        const TCoreDumpGuard guard;
        // take() removes the entry as it returns it, so nothing is held when this guard ends. The
        // copy in hand is wiped as well, before dumps are allowed again.
        QByteArray taken = ProcessState::take("heldPassword");
        signer::wipe(taken);
    }
    EXPECT_FALSE(TCoreDumpGuard::dumpsOff());
}
