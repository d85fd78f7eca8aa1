// Saves PNGs of the merge view and its companions for reviewing the look
// (run offscreen or under Xvfb; not a test):
//   taliron-merge-screenshots OUTPUT_DIR

#include "MergeTestSupport.h"
#include "common/Screenshots.h"

#include "common/TestHome.h"
#include "merge/GroupTreeModel.h"
#include "merge_ui/FileBrowser.h"
#include "merge_ui/GroupTreeView.h"
#include "merge_ui/JoinJPK.h"
#include "merge_ui/NameCityParam.h"
#include "merge_ui/ShowDocList.h"
#include "uikit/WorkProgress.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/PolishTranslations.h"
#include "uikit/ScriptedDialogs.h"
#include <QRadioButton>
#include <QTest>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Kept at namespace scope so that the captureless onExec lambda in main can save through it too.
TScreenshots shots;

} // namespace

int main(int argc, char **argv) {
    // Has to run before the QApplication is built, because that is when Qt picks its platform
    // plugin. A platform or display already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallPolishTranslations(); // Qt's own texts as the program shows them
    shots.setFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    TestHome home;
    TPathInit paths(home.path());
    TdmJPK dm; // no database: nothing is stored here
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QTemporaryDir dir;
    const QString a =
        mergetest::copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), QStringLiteral("a.xml"));
    const QString b =
        mergetest::copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-2.xml"), QStringLiteral("b.xml"));

    TJoinJPK view(paths, dm);
    view.resize(1200, 760);
    shots.save(&view, QStringLiteral("JoinJPK-empty"));
    // The third path is never created, so the group is shown with a file that does not exist as
    // well.
    view.AddFiles({a, b, dir.filePath(QStringLiteral("missing.xml"))});
    mergetest::waitIdle(view);
    view.AddFiles({}); // nothing
    shots.save(&view, QStringLiteral("JoinJPK-group"));
    auto *tree = mergetest::child<TGroupTreeView>(&view, QStringLiteral("TreeView1"));
    QStandardItem *file = tree->groupModel()->item(0)->child(0);
    auto select = [&](QStandardItem *item) {
        // A preview may start a little after the selection changes. Waiting for idle straight away
        // could succeed before the work has begun, and the shot would show the old pane. So up to
        // 500 ms are given for the view to become busy; if it never does, the run simply goes on.
        tree->selectionModel()->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect);
        (void)QTest::qWaitFor([&] { return view.isBusy(); }, 500);
        mergetest::waitIdle(view);
    };
    // The name must be the object name of an existing radio button, since child gives null for an
    // unknown one and the click would go through it.
    auto choose = [&](const char *name) {
        mergetest::child<QRadioButton>(&view, QString::fromLatin1(name))->click();
        mergetest::waitIdle(view);
    };
    select(file);
    shots.save(&view, QStringLiteral("JoinJPK-preview"));
    choose("Sumy");
    shots.save(&view, QStringLiteral("JoinJPK-preview-sums"));
    choose("vat7");
    shots.save(&view, QStringLiteral("JoinJPK-preview-vat7"));
    choose("naglowek");
    view.dodajPlikiClick();
    shots.save(&view, QStringLiteral("JoinJPK-browser"));
    view.FileBrowser()->cancelClick();

    // A large group being checked: the progress line with "Przerwij".
    view.AddFiles({mergetest::bigJpk(dir, QStringLiteral("duzy.xml"), 200000)});
    (void)QTest::qWaitFor([&] {
        // Past 10 percent the line is visibly part filled. The result of the wait is ignored, so a
        // slow check delays the shot but does not prevent it.
        auto *p = mergetest::child<TWorkProgress>(&view, QStringLiteral("WorkProgress"));
        return p->percent() > 10;
    });
    shots.save(&view, QStringLiteral("JoinJPK-checking"));
    // Stops the long check instead of sitting through some 200000 rows; the wait then lets the
    // work wind down before the next windows are shown.
    view.cancelWork();
    mergetest::waitIdle(view);

    TNameCityParam choice;
    choice.setQuestion(QStringLiteral("Wybierz pełną nazwę podmiotu"));
    choice.setValues(
        {QStringLiteral("Firma Testowa Sp. z o.o."), QStringLiteral("FIRMA TESTOWA SPÓŁKA Z O.O.")});
    shots.save(&choice, QStringLiteral("TNameCityParam"));

    // Set before the list is opened: the handler saves the dialog it is given and answers
    // Rejected, so nobody has to close it.
    dialogs.onExec = [](QDialog *d) {
        shots.save(d, QStringLiteral("TShowDocList"));
        return int(QDialog::Rejected);
    };
    TShowDocList list;
    list.PokazListeDokumentow(a, home.path() + QStringLiteral("xsd/jpk-list-doc-sale.xsl"), 3, 0.75,
                              TShowDocList::Source::SaleRows);
    return 0;
}
