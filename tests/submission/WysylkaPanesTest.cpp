// The send view's detail pane at 1024×700: every page of a JPK_VAT and a
// JPK_V7 document fits the pane's width (no sideways scrolling, so no
// caption or number is cut off at its edge).
#include "WysylkaTestSupport.h"

#include "documents_ui/HTMLViewerIECh.h"

#include <QRadioButton>
#include <QTextBrowser>

using namespace wystest;

TEST(WysylkaPanes, EveryPageFitsTheDetailPaneAt1024) {
    TestHome home(TestHome::Db::Upgraded);
    const int ids[] = {storeFixture(home, {"documents/v3-a.xml"}),
                       storeFixture(home, {"documents/v7m3.xml"})};
    TPathInit paths(home.path());
    TdmJPK dm;
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    // The view as the main window holds it at 1024×700 (its tabs and status
    // line take the rest).
    TfrmWysylka view(paths, dm);
    view.resize(1016, 630);
    view.show();
    QTextBrowser *page = view.HTMLViewerIECh()->WebBrowser1();
    for (const int id : ids) {
        ASSERT_TRUE(view.selectDocument(id));
        for (QRadioButton *choice : {view.rbInfo(), view.rbNaglowek(), view.rbSumy(), view.rbVat7()}) {
            SCOPED_TRACE(QString("%1 %2").arg(id).arg(choice->text()).toStdString());
            choice->click();
            const int pane = page->viewport()->width();
            EXPECT_LE(pane, 300); // as narrow as the program's pane
            // The page laid out at the pane's width is no wider.
            EXPECT_LE(page->document()->size().width(), pane)
                << "wider by " << page->document()->size().width() - pane << " px";
        }
    }
}
