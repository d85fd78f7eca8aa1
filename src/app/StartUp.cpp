/*
 * Builds the folders, first start, data module and window in member order, then lets the collected
 * state decide whether the window opens.
 */
#include "app/StartUp.h"

#include "app/DatabaseState.h"
#include "app/frmMain.h"

TStartUp::TStartUp(const QString &home, const TViewFactory &views)
    : paths_(home), firstStart_(paths_), mainWindow_(std::make_unique<TfrmMain>(views)) {
    const TDatabaseState state{dm_.isConnect(), dm_.isDBOK(),        dm_.notice(),
                               dm_.refusal(),   firstStart_.error(), welcome()};
    ok_ = state.openMainWindow(*mainWindow_);
}

// Defined here, where TfrmMain is complete, as unique_ptr's deleter needs.
TStartUp::~TStartUp() = default;
