#include "app/StartUp.h"
#include "app/frmMain.h"
#include "companies_ui/frmFirmyBrow.h"
#include "merge_ui/JoinJPK.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission_ui/GatewayNote.h"
#include "submission_ui/frmWysylka.h"

int main(int argc, char **argv) {
    // The work views; the frame creates them once the data module is up.
    TViewFactory views;
    // Each is handed the folders and the data module.
    views.JoinJPK = [](QWidget *parent) -> QWidget * { return new TJoinJPK(*PathInit(), *dmJPK(), parent); };
    views.Wysylka = [](QWidget *parent) -> QWidget * {
        auto *view = new TfrmWysylka(*PathInit(), *dmJPK(), parent);
        // The main window's title says too where sending goes.
        auto *frame = TfrmMain::instance();
        if (auto *note = view->findChild<TGatewayNote *>(); note && frame) {
            QObject::connect(note, &TGatewayNote::titleChanged, frame, &TfrmMain::setTitleNote);
            frame->setTitleNote(note->titleNote());
        }
        return view;
    };
    views.FirmyBrow = [](QWidget *parent) -> QWidget * {
        return new TfrmFirmyBrow(*PathInit(), *dmJPK(), parent);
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
    return RunTaliron(argc, argv, views);
}
