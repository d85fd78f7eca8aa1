// The send view on a real database: a batch through the local gateway with
// one document failing and one hidden by the filter, the refusals, the bin,
// the export and the filter bar.
#include "WysylkaTestSupport.h"
#include "submission/SendJournal.h"

#include <QLabel>

#include "jpkxml/XMLToList.h"
#include "store/DocumentClaim.h"
#include "store/QueryModel.h"
#include "submission/CodeAndSendDoc.h"
#include "submission_ui/CorrectionDialog.h"
#include "submission_ui/FiltrSend.h"
#include "submission_ui/KsefPendingDialog.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

using namespace subtest;
using namespace wystest;

namespace {

const QString kAskDeleteOne = "Usunąć wybrany dokument ?";

// The program folders, the data module and the send view on a home.
struct ViewOn {
    explicit ViewOn(const TestHome &home) : paths(home.path()) {
        EXPECT_TRUE(dm.isDBOK()) << dm.lastError().toStdString();
        view = std::make_unique<TfrmWysylka>(paths, dm);
        view->resize(1000, 600);
        view->show();
    }
    TPathInit paths;
    TdmJPK dm;
    std::unique_ptr<TfrmWysylka> view;
};

QStringList items(const QComboBox *c) {
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

void choose(QComboBox *combo, int position) {
    combo->setCurrentIndex(position);
    emit combo->activated(position);
}

// Filed by another workstation: the gateway has taken it (120).
void sendBehindTheViewsBack(const QSqlDatabase &db, int id) {
    TSendJournal journal(db);
    const int attempt = journal.open(id, false, "https://127.0.0.1:1", QString());
    journal.setReference(attempt, "ffff0000ffff0000ffff0000ffff0000", 900);
    journal.setStage(attempt, 5);
    journal.setStatus(attempt, 120, "Trwa weryfikacja", TSendJournal::State::Sent);
}

} // namespace

// Four documents, the filter showing the three of one company, all marked
// by "Zaznacz niewysłane dokumenty" (the hidden one too). The batch sends
// the three shown; the gateway refuses the first: two are stored as sent,
// the first keeps its unsent state with its message, the hidden one is not
// touched, and no work file stays behind.
TEST(WysylkaBatch, ThreeShownOneFailingTheHiddenOneUntouched) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir tmp;
    EnvScope tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const int a = storeFixture(real.home, {"documents/v3-a.xml"});
    const int b = storeFixture(real.home, {"documents/v3-b.xml"});
    const int c = storeFixture(real.home, {"documents/v3-a.xml", "documents/v3-b.xml"});
    const int hidden = storeFixture(real.home, {"documents/v1-a.xml"});
    ASSERT_TRUE(a > 0 && b > a && c > b && hidden > c);

    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    const QSqlDatabase db = on.dm.Connection();

    TFiltrSend *filter = view.FiltrSend();
    const QString firm =
        scalar(db,
               "SELECT F.NAZWA_SKR FROM JPKFIRMY F JOIN JPKDOKUMENTY D ON D.ID_FIRMA = F.ID WHERE D.ID = ?",
               {a})
            .toString()
            .trimmed();
    choose(filter->cbFiltrFirmy(), filter->cbFiltrFirmy()->findText(firm));
    filter->cbFiltr()->setChecked(true);
    ASSERT_EQ(shownIds(view), (QList<int>{a, b, c}));

    view.menuItem("ZaznaczNiewyslane1")->trigger();
    for (const int id : {a, b, c, hidden})
        EXPECT_EQ(docState(db, id).marked, 1) << id;
    const DocState hiddenBefore = docState(db, hidden);
    const DocState failingBefore = docState(db, a);

    // A production batch: one question first, naming the documents.
    sim.fault("init:500");
    view.checkWysylkaTestowa()->setChecked(false);
    dialogs.answers = {true};
    // While the batch runs: what the button bar says, and that the window
    // goes on handling events with the send command refused.
    QStringList progress;
    bool sendRefused = true;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!view.isBusy())
            return;
        if (!progress.contains(view.progressText()))
            progress << view.progressText();
        sendRefused = sendRefused && !view.button("btnWyslij")->isEnabled() &&
                      !view.menuItem("WyslijZaznaczone2")->isEnabled() &&
                      !view.menuItem("DeleteDoc1")->isEnabled();
    });
    probe.start();
    view.button("btnWyslij")->Click();
    EXPECT_TRUE(view.isBusy());
    ASSERT_TRUE(waitForJob(view));
    probe.stop();

    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith(
        QString("Za chwilę złożysz w Ministerstwie Finansów 3 dokumentów (bramka produkcyjna): nr %1 (")
            .arg(a)))
        << dialogs.questions[0].toStdString();
    EXPECT_TRUE(dialogs.questions[0].endsWith("). To jest złożenie deklaracji. Wysłać?"));
    EXPECT_TRUE(dialogs.questions[0].contains("NIP 5261040828, 01/2018"));
    EXPECT_TRUE(sendRefused);
    EXPECT_FALSE(progress.isEmpty());
    for (const QString &p : progress)
        EXPECT_TRUE(p.startsWith("Wysyłka ") && p.contains(" z 3 (nr ")) << p.toStdString();
    EXPECT_TRUE(view.button("btnWyslij")->isEnabled());

    // The log: a line per document, in list order.
    const QStringList lines = view.messageBox()->lines();
    const QString log = lines.join('\n');
    EXPECT_FALSE(log.contains("Operacja w toku")); // gone once the work ended
    EXPECT_TRUE(lines.last().endsWith("              Operacja zakończona"));
    EXPECT_TRUE(log.contains(QString("╳ Błąd przesłania dokumentu:  - Dokument: %1 (").arg(a)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QString(24, ' ') + TCodeAndSendDoc::MsgStage3Server()));
    for (const int id : {b, c}) {
        const DocState s = docState(db, id);
        EXPECT_FALSE(s.reference.isEmpty());
        EXPECT_TRUE(s.sent);
        EXPECT_EQ(s.test, 0);
        EXPECT_EQ(s.marked, 0); // sent: unmarked
        EXPECT_TRUE(log.contains(QString("√ Wysłano  - Dokument: %1 (").arg(id))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString(" - Numer Referencyjny: [%1]").arg(s.reference)))
            << log.toStdString();
    }
    EXPECT_EQ(log.count("√ Wysłano"), 2);
    EXPECT_EQ(docState(db, a), failingBefore);
    EXPECT_FALSE(failingBefore.sent);
    EXPECT_EQ(docState(db, hidden), hiddenBefore);
    EXPECT_FALSE(log.contains(QString("Dokument: %1 (").arg(hidden)));

    // The work files and the rebuilt documents are gone.
    const QString work = tmp.path() + QString("/Taliron-%1/").arg(getuid());
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    for (const QString &own : QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_EQ(QDir(work + own).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList())
            << own.toStdString();

    // The list shows the outcome; the current document's send information
    // names its reference number.
    ASSERT_TRUE(view.selectDocument(b));
    EXPECT_TRUE(view.rbInfo()->isChecked());
    EXPECT_TRUE(view.DetailHTML().contains(docState(db, b).reference));
}

// A program folder with two stored documents of two companies.
class WysylkaView : public ::testing::Test {
protected:
    TestHome home{TestHome::Db::Upgraded};
    int first = storeFixture(home, {"documents/v3-a.xml"});
    int second = storeFixture(home, {"documents/v1-a.xml"});
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    std::unique_ptr<ViewOn> on = std::make_unique<ViewOn>(home);
    TfrmWysylka &view = *on->view;
    QSqlDatabase db() const { return on->dm.Connection(); }
};

// A small window: the NIP keeps every digit, the company name gives way.
TEST_F(WysylkaView, TheNipKeepsEveryDigitInASmallWindow) {
    TVantelDBGrid *grid = view.dbgDokumenty();
    const int nip = grid->IndexOfColumn("F_NIP");
    ASSERT_GE(nip, 0);
    for (int width : {1000, 760}) {
        view.resize(width, 600);
        QCoreApplication::processEvents();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex i = grid->model()->index(row, nip);
            const QFont f =
                i.data(Qt::FontRole).isValid() ? i.data(Qt::FontRole).value<QFont>() : grid->font();
            EXPECT_GE(grid->columnWidth(nip), QFontMetrics(f).horizontalAdvance(i.data().toString()) + 2)
                << width << " " << i.data().toString().toStdString();
        }
    }
}

// At 1024 pixels (the view 1018 wide in the main window) every title but
// the company's reads whole, and so does the document's name with its period.
TEST_F(WysylkaView, TitlesAndTheDocumentsNameReadWholeAt1024) {
    TVantelDBGrid *grid = view.dbgDokumenty();
    for (int width : {1018, 1914}) {
        view.resize(width, 620);
        QCoreApplication::processEvents();
        const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
        for (const char *field :
             {"D_ID", "F_NIP", "D_NAZWA", "D_DATA_UTWORZENIA", "D_DATA_WYSYLKI", "D_STATUS_STR"}) {
            const int column = grid->IndexOfColumn(field);
            ASSERT_GE(column, 0) << field;
            const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_EQ(titles.elidedText(title, Qt::ElideRight, grid->columnWidth(column) - 4), title)
                << width << " " << field << " " << grid->columnWidth(column);
        }
        const int name = grid->IndexOfColumn("D_NAZWA");
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex i = grid->model()->index(row, name);
            EXPECT_GE(grid->columnWidth(name), grid->fontMetrics().horizontalAdvance(i.data().toString()) + 2)
                << width << " " << i.data().toString().toStdString();
        }
    }
}

// A newer document of the same NIP under a new name: the older document's
// row keeps the name it was stored with.
TEST_F(WysylkaView, AnOlderDocumentKeepsItsOwnNameAfterANewerStore) {
    QTemporaryDir dir;
    const QString renamed = dir.filePath("nowa-nazwa.xml");
    {
        QFile in(TestHome::fixturesDir() + "documents/v3-a.xml"), out(renamed);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(QString::fromUtf8(in.readAll())
                      .replace("Hurtownia Łącz &amp; Syn Sp. z o.o.", "Łącz i Synowie S.A.")
                      .replace("2018-01-31", "2018-02-28")
                      .replace("2018-01-", "2018-02-")
                      .toUtf8());
    }
    QString out, err;
    ASSERT_EQ(home.runCli({"store", renamed}, &out, &err), 0) << err.toStdString();
    const int third = out.trimmed().split('\n').last().trimmed().toInt();
    view.refreshList();
    TVantelDBGrid *grid = view.dbgDokumenty();
    const int name = grid->IndexOfColumn("D_NAZWA_PODMIOTU");
    ASSERT_GE(name, 0);
    EXPECT_EQ(grid->model()->headerData(name, Qt::Horizontal).toString(), "NAZWA FIRMY");
    auto nameOf = [&](int id) {
        const int idColumn = grid->IndexOfColumn("D_ID");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, idColumn).data().toInt() == id)
                return grid->model()->index(row, name).data().toString();
        return QString();
    };
    EXPECT_EQ(nameOf(first), QString::fromUtf8("Hurtownia Łącz & Syn Sp. z o.o."));
    EXPECT_EQ(nameOf(third), QString::fromUtf8("Łącz i Synowie S.A."));
}

TEST_F(WysylkaView, ABatchHoldingASentDocumentIsRefusedAsAWhole) {
    view.button("btnWyslij")->Click();
    EXPECT_TRUE(logText(view).contains("╳ Brak zaznaczonych dokumentów"));

    sendBehindTheViewsBack(db(), first);
    view.refreshList();
    view.menuItem("ZaznaczAll1")->trigger();
    const DocState before = docState(db(), second);
    EXPECT_EQ(before.marked, 1);
    view.button("btnWyslij")->Click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        "Tych zaznaczonych dokumentów nie można wysłać ponownie:\r\nnr " + QString::number(first) + " ("))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(
        "przyjęty przez bramkę produkcyjną (kod 120), numer referencyjny ffff0000ffff0000ffff0000ffff0000"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_FALSE(view.isBusy());
    EXPECT_FALSE(logText(view).contains("Operacja w toku"));
    EXPECT_EQ(docState(db(), second), before);
}

// The gateway's library cannot be had: the check ends with its error, said
// in the log and in a window, and the view is usable again at once.
TEST_F(WysylkaView, AnErrorInsideAReceiptCheckRestoresTheView) {
    sendBehindTheViewsBack(db(), first);
    view.refreshList();
    ASSERT_TRUE(view.selectDocument(first));
    view.menuItem("PobierzUPO1")->trigger();
    EXPECT_TRUE(view.isBusy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(waitForJob(view));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains("libVantelSignXML.so"))
        << dialogs.messages.first().toStdString();
    EXPECT_TRUE(logText(view).contains(dialogs.messages.first()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(view.currentDocument(), first);
    EXPECT_TRUE(view.button("btnWyslij")->isEnabled());
    EXPECT_TRUE(view.menuItem("PobierzUPO1")->isEnabled());
    EXPECT_TRUE(dialogs.executed.isEmpty()); // no receipt window
}

// The bin asks what "Usuń wybrany dokument" asks; a document sent after the
// list was read is still refused, inside the deletion; the log dropped on
// the bin is emptied.
TEST_F(WysylkaView, TheBinAsksTheSameQuestionAndDeletionRechecksTheReference) {
    const auto exists = [this](int id) {
        return scalar(db(), "SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?", {id}).toInt() == 1;
    };
    ASSERT_TRUE(view.selectDocument(first));
    dialogs.answers = {false, false};
    view.menuItem("DeleteDoc1")->trigger();
    view.ImageKoszDragDrop(view.dbgDokumenty());
    EXPECT_EQ(dialogs.questions, (QStringList{kAskDeleteOne, kAskDeleteOne}));
    EXPECT_TRUE(exists(first));

    // Sent meanwhile by another workstation: the list does not know yet.
    view.menuItem("ZaznaczAll1")->trigger();
    sendBehindTheViewsBack(db(), first);
    dialogs.answers = {true};
    view.menuItem("DeleteSelectedDoc1")->trigger();
    EXPECT_TRUE(logText(view).contains("╳ Nie można usunąć dokumentów posiadających numer referencyjny"));
    EXPECT_TRUE(exists(first) && exists(second));

    // The same through the bin, the list again behind.
    scalar(db(), "UPDATE JPKDOKUMENTY SET REF_WYSYLKI = NULL, DATA_WYSYLKI = NULL WHERE ID = ?", {first});
    scalar(db(), "DELETE FROM JPK_WYSYLKI WHERE ID_DOKUMENTU = ?", {first});
    view.refreshList();
    sendBehindTheViewsBack(db(), first);
    ASSERT_TRUE(view.selectDocument(first));
    dialogs.answers = {true};
    view.ImageKoszDragDrop(view.dbgDokumenty());
    EXPECT_EQ(dialogs.questions.last(), kAskDeleteOne);
    EXPECT_TRUE(logText(view).contains("╳ Nie można usunąć dokumentu posiadającego numer referencyjny"));
    EXPECT_TRUE(exists(first));

    ASSERT_TRUE(view.selectDocument(second));
    dialogs.answers = {true};
    view.ImageKoszDragDrop(view.dbgDokumenty());
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(shownIds(view), QList<int>{first});
    EXPECT_EQ(view.currentDocument(), first);

    view.ImageKoszDragDrop(view.messageBox());
    EXPECT_TRUE(view.messageBox()->lines().isEmpty());
    EXPECT_FALSE(view.messageBox()->isMessageWindowVisible());
}

TEST_F(WysylkaView, ExportWritesTheChosenNameWithTheXmlExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(view.selectDocument(first));
    dialogs.saveNames = {dir.filePath("raport.txt")};
    view.button("btnEksportuj")->Click();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_FALSE(QFile::exists(dir.filePath("raport.txt")));
    ASSERT_TRUE(QFile::exists(dir.filePath("raport.xml")));
    EXPECT_TRUE(logText(view).contains("√ Operacja exportu danych do pliku zakończona pomyślnie"));
    // The same bytes as the command line's export of the document.
    QString out, err;
    ASSERT_EQ(home.runCli({"export", QString::number(first), dir.filePath("cli.xml")}, &out, &err), 0);
    QFile mine(dir.filePath("raport.xml")), cli(dir.filePath("cli.xml"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), cli.readAll());

    dialogs.saveNames = {dir.filePath("brak/raport.xml")};
    view.menuItem("EksportujDoPliku")->trigger();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_TRUE(logText(view).contains("╳ Operacja exportu zakończona niepowodzeniem"));
}

// "Korekta" as a user walks it: refused before the filing, then a
// correction of the registers stored and linked, named so in the list; the
// filed document's rows without a KSeF number in their window.
TEST_F(WysylkaView, KorektaStoresALinkedCorrectionAndTheKsefWindowListsTheRows) {
    const int v7 = storeFixture(home, {"documents/v7m3.xml"});
    view.refreshList();
    ASSERT_TRUE(view.selectDocument(v7));
    view.menuItem("Korekta1")->trigger();
    EXPECT_TRUE(logText(view).contains("nie został złożony")) << logText(view).toStdString();
    EXPECT_TRUE(dialogs.executed.isEmpty());

    testdb::exec(
        db(),
        "INSERT INTO JPK_WYSYLKI (ID, ID_DOKUMENTU, CZY_TESTOWA, NR_REF, ETAP, STAN, DATA_START, "
        "DATA_ZMIANY, KOD) VALUES (GEN_ID(GEN_JPK_WYSYLKI_ID, 1), ?, 0, "
        "'0a1b2c3d4e5f60718293a4b5c6d7e8f9', 5, 'PRZYJETA', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 200)",
        {v7});
    QString refused;
    dialogs.onExec = [&refused](QDialog *d) {
        auto *k = qobject_cast<TCorrectionDialog *>(d);
        if (!k)
            return int(QDialog::Rejected);
        refused = k->incomplete(); // both parts, no reason yet
        k->setParts(TCorrection::Parts::Registers);
        return k->incomplete().isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    view.menuItem("Korekta1")->trigger();
    ASSERT_TRUE(waitForJob(view));
    EXPECT_EQ(refused, "Podaj uzasadnienie przyczyn korekty (P_ORDZU): korekta obejmuje deklarację.");
    EXPECT_TRUE(logText(view).contains("Zapisano korektę nr")) << logText(view).toStdString();
    const int correction = view.currentDocument();
    EXPECT_GT(correction, v7);
    EXPECT_EQ(scalar(db(), "SELECT ID_KORYGOWANEGO FROM JPKDOKUMENTY WHERE ID = ?", {correction}).toInt(),
              v7);
    EXPECT_EQ(scalar(db(), "SELECT D_NAZWA FROM JPK_V_DOKUMENTY WHERE D_ID = ?", {correction}).toString(),
              "JPK_V7M (3) 02/2026 korekta");
    EXPECT_TRUE(view.DetailHTML().contains("korekta dokumentu nr " + QString::number(v7)));

    ASSERT_TRUE(view.selectDocument(v7));
    QString summary;
    int rows = 0;
    dialogs.onExec = [&](QDialog *d) {
        if (auto *k = qobject_cast<TKsefPendingDialog *>(d)) {
            summary = k->summary();
            rows = k->table()->rowCount();
        }
        return int(QDialog::Rejected);
    };
    view.menuItem("WierszeBezKSeF1")->trigger();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(summary, "Wierszy bez numeru KSeF: 2, czeka na korektę: 2.");
}

// Two companies with one short name: the second entry filters by the
// second company. The choices are kept in Filtry.xml and a new view
// applies them again.
TEST_F(WysylkaView, TheSecondOfTwoEqualNamesAndTheKeptChoices) {
    scalar(db(), "UPDATE JPKFIRMY SET NAZWA_SKR = 'Firma'");
    view.hide();
    view.show(); // every show re-reads the list and the filter's lists
    // Only the first show, just after the start, keeps what the data module read.
    TQueryModel *docs = on->dm.ViewJPKDokumenty();
    ASSERT_EQ(docs->rowCount(), 2);
    for (int r = 0; r < docs->rowCount(); ++r)
        EXPECT_EQ(docs->value(r, "F_NAZWA_SKR").toString().trimmed(), "Firma");
    TFiltrSend *filter = view.FiltrSend();
    EXPECT_EQ(items(filter->cbFiltrFirmy()), (QStringList{"Firma", "Firma", "Firma"}));
    EXPECT_EQ(filter->cbFiltrDataMonth()->itemText(1), "styczeń");
    EXPECT_EQ(filter->cbFiltrDataMonth()->itemText(12), "grudzień");
    const int firmOfFirst = scalar(db(), "SELECT ID_FIRMA FROM JPKDOKUMENTY WHERE ID = ?", {first}).toInt();
    const int firmOfSecond = scalar(db(), "SELECT ID_FIRMA FROM JPKDOKUMENTY WHERE ID = ?", {second}).toInt();
    const int secondEntryDoc = firmOfSecond > firmOfFirst ? second : first;

    choose(filter->cbFiltrFirmy(), 2);
    filter->rbNoSend()->setChecked(true);
    filter->cbFiltr()->setChecked(true);
    EXPECT_TRUE(filter->Framed());
    EXPECT_EQ(shownIds(view), QList<int>{secondEntryDoc});

    // Marked and sent filters read the rows as they are now.
    filter->rbSelect()->setChecked(true);
    EXPECT_EQ(shownIds(view), QList<int>());
    view.menuItem("ZaznaczAll1")->trigger();
    EXPECT_EQ(shownIds(view), QList<int>{secondEntryDoc});

    on.reset(); // the view goes: the choices are kept
    QStringList kept;
    ASSERT_TRUE(TXMLToList::XMLToList(kept, home.file("ini/Filtry.xml")));
    EXPECT_EQ(kept, (QStringList{"cbFiltr=1", "rbFiltrDataDotyczy=1", "rbFiltrDataStworzono=0",
                                 "rbFiltrDataWyslano=0", "cbFiltrDataMonth=0", "cbFiltrFirmy=2",
                                 "cbFiltrNIP=0", "rbSend=0", "rbNoSend=1", "rbAll=0", "rbSelect=1",
                                 "rbNoSelect=0", "rbAllSelect=0"}));
    ViewOn again(home);
    EXPECT_TRUE(again.view->FiltrSend()->Framed());
    EXPECT_EQ(shownIds(*again.view), QList<int>{secondEntryDoc});
}

// Another workstation's batch holds a document: this batch leaves it to
// that one (never sent twice) and sends the rest.
TEST(WysylkaBatch, ADocumentAnotherWorkstationIsSendingIsLeftToIt) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir tmp;
    EnvScope tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const int taken = storeFixture(real.home, {"documents/v3-a.xml"});
    const int free = storeFixture(real.home, {"documents/v1-a.xml"});

    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    ViewOn on(real.home);
    TfrmWysylka &view = *on.view;
    const QSqlDatabase db = on.dm.Connection();
    TDocumentClaim other(db, "INNE-STANOWISKO");
    ASSERT_TRUE(other.claim(taken));

    view.menuItem("ZaznaczNiewyslane1")->trigger();
    view.checkWysylkaTestowa()->setChecked(false);
    dialogs.answers = {true};
    view.button("btnWyslij")->Click();
    ASSERT_TRUE(waitForJob(view));

    const QString log = logText(view);
    EXPECT_TRUE(log.contains(QString("Dokument nr: %1 (").arg(taken)));
    EXPECT_TRUE(log.contains("jest właśnie wysyłany z innego stanowiska")) << log.toStdString();
    EXPECT_FALSE(docState(db, taken).sent);
    EXPECT_TRUE(docState(db, free).sent);
    EXPECT_EQ(scalar(db, "SELECT REZERWACJA FROM JPKDOKUMENTY WHERE ID = ?", {taken}).toString(),
              "INNE-STANOWISKO");
    EXPECT_TRUE(scalar(db, "SELECT REZERWACJA FROM JPKDOKUMENTY WHERE ID = ?", {free}).isNull());
}

// The program closed during a batch: the close waits for the document in
// hand, which is sent and stored; the documents after it are not sent.
TEST(WysylkaBatch, ACloseDuringABatchWaitsForTheDocumentInHand) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    QTemporaryDir tmp;
    EnvScope tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QList<int> ids{storeFixture(real.home, {"documents/v3-a.xml"}),
                         storeFixture(real.home, {"documents/v3-b.xml"}),
                         storeFixture(real.home, {"documents/v1-a.xml"})};

    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK()) << dm.lastError().toStdString();
    QWidget program; // the main window the view is docked in
    auto *layout = new QVBoxLayout(&program);
    auto *view = new TfrmWysylka(paths, dm, &program);
    layout->addWidget(view);
    program.resize(1000, 600);
    program.show();
    view->menuItem("ZaznaczAll1")->trigger();
    view->checkWysylkaTestowa()->setChecked(false);
    dialogs.answers = {true};
    sim.fault("blob:slow=2"); // the first document's upload takes a while

    // Closed once the first document is being uploaded (its test send
    // confirmed).
    view->button("btnWyslij")->Click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->progressText().startsWith("Wysyłka 1 z 3 (nr "); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->progressText().endsWith(", etap 4/5"); }, 15000))
        << view->progressText().toStdString();
    // The close button's question says a send is running and what a close does.
    EXPECT_EQ(view->closeQuestion(),
              "Trwa wysyłanie dokumentów (1 z 3).\r\nZamknięcie programu zakończy wysyłkę\r\npo bieżącym "
              "dokumencie, pozostałe\r\nnie zostaną wysłane.\r\n\r\nNa pewno zakończyć działanie programu?");
    program.close();
    EXPECT_TRUE(program.isVisible());
    EXPECT_EQ(view->progressText(), "Zamknięcie po bieżącym dokumencie...");
    ASSERT_TRUE(waitForJob(*view));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.isVisible(); }));
    EXPECT_TRUE(view->closeQuestion().isEmpty()); // nothing sent any more

    const QSqlDatabase db = dm.Connection();
    EXPECT_TRUE(docState(db, ids[0]).sent);
    EXPECT_FALSE(docState(db, ids[0]).reference.isEmpty());
    for (const int id : {ids[1], ids[2]})
        EXPECT_FALSE(docState(db, id).sent) << id;
    // Nothing of the batch stays held in the database.
    for (const int id : ids)
        EXPECT_TRUE(scalar(db, "SELECT REZERWACJA FROM JPKDOKUMENTY WHERE ID = ?", {id}).isNull()) << id;
}

// Both questions come before anything is sent, and "Nie" to either stops
// the whole batch; the test choice is kept for the next start, with its
// banner.
TEST_F(WysylkaView, TheQuestionsBeforeABatchAndTheKeptTestChoice) {
    view.menuItem("ZaznaczAll1")->trigger();
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test);
        view.checkWysylkaTestowa()->setChecked(test);
        EXPECT_EQ(view.testBanner()->isVisibleTo(&view) &&
                      view.testBanner()->text().contains("WYSYŁKA TESTOWA"),
                  test);
        dialogs.questions.clear();
        dialogs.answers = {false};
        view.button("btnWyslij")->Click();
        ASSERT_EQ(dialogs.questions.size(), 1);
        if (test)
            EXPECT_EQ(dialogs.questions[0], TCodeAndSendDoc::ConfirmTestText());
        else
            EXPECT_TRUE(dialogs.questions[0].startsWith(
                "Za chwilę złożysz w Ministerstwie Finansów 2 dokumentów (bramka produkcyjna): nr "));
        EXPECT_FALSE(view.isBusy());
        EXPECT_TRUE(logText(view).contains("Wysyłkę anulowano: niczego nie wysłano."))
            << logText(view).toStdString();
        for (const int id : {first, second}) {
            EXPECT_EQ(docState(db(), id).marked, 1);
            EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM JPK_WYSYLKI WHERE ID_DOKUMENTU = ?", {id}).toInt(),
                      0);
        }
    }
    on.reset();
    on = std::make_unique<ViewOn>(home);
    EXPECT_TRUE(on->view->checkWysylkaTestowa()->isChecked());
    EXPECT_TRUE(on->view->testBanner()->isVisibleTo(on->view.get()));
    EXPECT_TRUE(on->view->testBanner()->text().contains("WYSYŁKA TESTOWA"));
    on->view->checkWysylkaTestowa()->setChecked(false);
    on.reset();
    on = std::make_unique<ViewOn>(home);
    EXPECT_FALSE(on->view->checkWysylkaTestowa()->isChecked());
}
