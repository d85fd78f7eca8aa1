#include "app/DatabaseState.h"

#include "app/frmMain.h"
#include "uikit/Dialogs.h"

bool TDatabaseState::openMainWindow(TfrmMain &window) const {
    // What the start mended (a compaction cut short), and why the database
    // was refused (a full disk, a compaction running, another program
    // folder's database), before the program's own message.
    if (!startError.isEmpty())
        GetMessage(startError, &window);
    if (!notice.isEmpty())
        GetMessage(notice, &window);
    if (!refusal.isEmpty() && !(isConnect && isDBOK))
        GetMessage(refusal, &window);
    return window.FormCreate(isConnect, isDBOK);
}
