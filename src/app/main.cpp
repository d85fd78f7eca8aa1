#include "app/StartUp.h"
#include "companies_ui/frmFirmyBrow.h"
#include "merge_ui/JoinJPK.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission_ui/frmWysylka.h"

int main(int argc, char **argv) {
    // The work views; the frame creates them once the data module is up.
    TViewFactory views;
    // Each is handed the folders and the data module.
    views.JoinJPK = [](QWidget *parent) -> QWidget * { return new TJoinJPK(*PathInit(), *dmJPK(), parent); };
    views.Wysylka = [](QWidget *parent) -> QWidget * {
        return new TfrmWysylka(*PathInit(), *dmJPK(), parent);
    };
    views.FirmyBrow = [](QWidget *parent) -> QWidget * {
        return new TfrmFirmyBrow(*PathInit(), *dmJPK(), parent);
    };
    views.selectLastDocument = [](QWidget *view) {
        if (auto *wysylka = qobject_cast<TfrmWysylka *>(view))
            wysylka->selectLastDocument();
    };
    return RunTaliron(argc, argv, views);
}
