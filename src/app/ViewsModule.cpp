// libTalironViews.so: the data module and the three work views, loaded by
// the program once its window shows.
#include "app/DatabaseViews.h"
#include "companies_ui/frmFirmyBrow.h"
#include "merge_ui/JoinJPK.h"
#include "submission_ui/frmWysylka.h"

extern "C" Q_DECL_EXPORT TViewModule *TalironViewModule() {
    return new TDatabaseViews([](const TPathInit &paths, TdmJPK &dm) {
        // Each view is handed the folders and the data module.
        TViewFactory views;
        views.JoinJPK = [&paths, &dm](QWidget *parent) -> QWidget * {
            return new TJoinJPK(paths, dm, parent);
        };
        views.Wysylka = [&paths, &dm](QWidget *parent) -> QWidget * {
            return new TfrmWysylka(paths, dm, parent);
        };
        views.FirmyBrow = [&paths, &dm](QWidget *parent) -> QWidget * {
            return new TfrmFirmyBrow(paths, dm, parent);
        };
        views.selectLastDocument = [](QWidget *view) {
            if (auto *wysylka = qobject_cast<TfrmWysylka *>(view))
                wysylka->selectLastDocument();
        };
        return views;
    });
}
