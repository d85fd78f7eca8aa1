// libTalironViews.so: the data module and the three work views, loaded by
// the program once its window shows.
#include "app/DatabaseViews.h"
#include "app/frmMain.h"
#include "companies_ui/frmFirmyBrow.h"
#include "merge_ui/JoinJPK.h"
#include "submission_ui/GatewayNote.h"
#include "submission_ui/frmWysylka.h"

extern "C" Q_DECL_EXPORT TViewModule *TalironViewModule() {
    return new TDatabaseViews([](const TPathInit &paths, TdmJPK &dm) {
        // Each view is handed the folders and the data module.
        TViewFactory views;
        views.JoinJPK = [&paths, &dm](QWidget *parent) -> QWidget * {
            return new TJoinJPK(paths, dm, parent);
        };
        views.Wysylka = [&paths, &dm](QWidget *parent) -> QWidget * {
            auto *view = new TfrmWysylka(paths, dm, parent);
            // The main window's title says too where sending goes.
            auto *frame = TfrmMain::instance();
            if (auto *note = view->findChild<TGatewayNote *>(); note && frame) {
                QObject::connect(note, &TGatewayNote::titleChanged, frame, &TfrmMain::setTitleNote);
                frame->setTitleNote(note->titleNote());
            }
            return view;
        };
        views.FirmyBrow = [&paths, &dm](QWidget *parent) -> QWidget * {
            return new TfrmFirmyBrow(paths, dm, parent);
        };
        views.selectLastDocument = [](QWidget *view) {
            if (auto *wysylka = qobject_cast<TfrmWysylka *>(view))
                wysylka->selectLastDocument();
        };
        views.closeQuestion = [](QWidget *view) {
            auto *wysylka = qobject_cast<TfrmWysylka *>(view);
            return wysylka ? wysylka->closeQuestion() : QString();
        };
        views.openFiles = [](QWidget *view, const QStringList &files) {
            if (auto *merge = qobject_cast<TJoinJPK *>(view))
                merge->AddFiles(files);
        };
        return views;
    });
}
