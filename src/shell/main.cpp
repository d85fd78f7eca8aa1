#include "companies/frmFirmyBrow.h"
#include "merge/JoinJPK.h"
#include "shell/StartUp.h"

int main(int argc, char **argv) {
    // The work views; the send view has no window of its own yet, so its
    // slot stays empty and the frame shows an empty host there.
    TViewFactory views;
    views.JoinJPK = [](QWidget *parent) -> QWidget * { return new TJoinJPK(parent); };
    views.FirmyBrow = [](QWidget *parent) -> QWidget * { return new TfrmFirmyBrow(parent); };
    return RunTaliron(argc, argv, views);
}
