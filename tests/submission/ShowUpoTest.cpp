/*
 * Tests the window that shows an official receipt (UPO): its labels and report fields filled from
 * a gateway answer or from the stored receipt alone, then its modal run with printing and closing.
 * The tests share one home folder and one open database, set up once for the suite. No user is
 * needed: a scripted dialogs object receives each modal window and works its buttons, and printing
 * ends in a PDF file that the test reads back.
 */
#include "SubmissionTestSupport.h"

#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission_ui/frmShowUPO.h"
#include "uikit/ScriptedDialogs.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"

#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

using namespace subtest;

namespace {

class ShowUpoTest : public ::testing::Test {
protected:
    // The order matters: the home's path feeds TPathInit, and TdmJPK takes no argument, so the
    // paths are set up before it is created.
    static void SetUpTestSuite() {
        home_ = std::make_unique<TestHome>(TestHome::Db::Upgraded);
        paths_ = std::make_unique<TPathInit>(home_->path());
        dm_ = std::make_unique<TdmJPK>();
        ASSERT_TRUE(dm_->isDBOK());
    }
    // Released in reverse order, so the database object goes before the paths and the folder
    // beneath it.
    static void TearDownTestSuite() {
        dm_.reset();
        paths_.reset();
        home_.reset();
    }

    // A missing label is recorded as a failure and read as empty text, so the test goes on without
    // a null dereference.
    static QString text(const TfrmShowUPO &w, const char *name) {
        const QLabel *l = w.label(name);
        EXPECT_NE(l, nullptr) << name;
        return l ? l->text() : QString();
    }

    static std::unique_ptr<TestHome> home_;
    static std::unique_ptr<TPathInit> paths_;
    static std::unique_ptr<TdmJPK> dm_;
};
std::unique_ptr<TestHome> ShowUpoTest::home_;
std::unique_ptr<TPathInit> ShowUpoTest::paths_;
std::unique_ptr<TdmJPK> ShowUpoTest::dm_;

// Prints into a PDF instead of asking for a printer.
class PdfDialogs : public TScriptedDialogs {
public:
    QString file;
    // The base call comes first so that the request is still counted in printRanges; returning
    // true stands for a user who accepted.
    bool printRange(QWidget *owner, QPrinter *printer, int minPage, int maxPage) override {
        TScriptedDialogs::printRange(owner, printer, minPage, maxPage);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return true;
    }
};

} // namespace

TEST_F(ShowUpoTest, LabelsFromTheAnswer) {
    TfrmShowUPO w(dm_->Connection());
    w.Fill(QString::fromStdString(statusJson(200, "ok", upoXml())), "Hurtownia Łącz & Syn");
    const std::pair<const char *, QString> expected[] = {
        {"lblIdentzfikator", "0a1b2c3d4e5f60718293a4b5c6d7e8f9"},
        {"lblNazwaPodmiotu", "Ministerstwo Finansów"},
        {"lblSkrot1", "ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ="},
        {"lblSkrot2", "d41d8cd98f00b204e9800998ecf8427e"},
        {"lblNazwa", "Schemat_JPK_VAT(3)_v1-1.xsd"},
        {"lbldnia", "2018-07-02T08:01:21.000+02:00"},
        {"lblStempel", "2018-07-02T08:01:21.000+02:00"},
        {"lblNIP1", "5261040828"},
        {"lblNIP2", "44051401458"},
        {"lblUrzadSkarbowy", "URZĄD SKARBOWY W BOLESŁAWCU"},
        {"lblOpisDeklaracji", "JPK_VAT"},
        {"lblPodatnik", "Nazwa firmy: Hurtownia Łącz & Syn"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(text(w, name), value) << name;
    EXPECT_EQ(w.NamePanel()->NameChildPanel()->Caption(), "Taliron - Urzędowe Poświadczenie Odbioru");
    // The report's identifier is expected inside single quotes, unlike the label's.
    EXPECT_EQ(w.FillReport().value("FmemIdentCRD"), "'0a1b2c3d4e5f60718293a4b5c6d7e8f9'");
    EXPECT_EQ(w.FillReport().value("memUS"), "URZĄD SKARBOWY W BOLESŁAWCU");

    // The stored UPO alone reads the same; an office not in the list shows
    // nothing; values are never read as markup.
    w.Fill(QString::fromStdString(upoXml("5261040828", "9999")), "Firma");
    EXPECT_EQ(text(w, "lblUrzadSkarbowy"), QString());
    // The XML entities decode to a literal <b>x</b>, which the label must show as typed, not as a
    // bold x.
    w.Fill(QString::fromStdString(upoXml("&lt;b&gt;x&lt;/b&gt;", "0202")), "Firma");
    EXPECT_EQ(text(w, "lblNIP1"), "<b>x</b>");
    EXPECT_EQ(w.label("lblNIP1")->textFormat(), Qt::PlainText);
}

TEST_F(ShowUpoTest, ShownModallyPrintedAndClosed) {
    QTemporaryDir dir;
    PdfDialogs dialogs;
    dialogs.file = dir.filePath("upo.pdf");
    // Declared after dialogs, so the scope ends while the object it points to still exists.
    TDialogsScope scope(&dialogs);
    QString shown;
    // Runs once per modal window, and nested: clicking print below opens the options window, which
    // enters this callback again before Click returns.
    dialogs.onExec = [&](QDialog *d) {
        // "Wydruk" goes through the print options window.
        if (auto *druk = qobject_cast<TfrmDeklaracjaNowaDruk *>(d)) {
            druk->DrukujRaport();
            return druk->result();
        }
        auto *w = qobject_cast<TfrmShowUPO *>(d);
        if (!w) {
            ADD_FAILURE() << d->metaObject()->className();
            return int(QDialog::Rejected);
        }
        shown = w->label("lblIdentzfikator")->text();
        // Shown explicitly, so that the isVisible check after the close button proves something.
        w->show();
        w->ButtonPrint()->Click();
        w->ButtonClose()->Click();
        EXPECT_FALSE(w->isVisible());
        return w->result();
    };
    TfrmShowUPO::ShowUpoWindow(nullptr, dm_->Connection(),
                               QString::fromStdString(statusJson(200, "ok", upoXml())), "Firma");
    EXPECT_EQ(shown, "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    EXPECT_EQ(dialogs.executed, (QStringList{"TfrmShowUPO", "TfrmDeklaracjaNowaDruk"}));
    EXPECT_EQ(dialogs.printRanges.size(), 1);
    QFile pdf(dialogs.file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
}
