#pragma once

#include "app/DatabaseState.h"
#include "app/ViewFactory.h"

class QThread;
class TPathInit;

// What the program loads once its window shows (ViewModuleFile, beside the
// executable): the data module and the work views, with the database,
// XML, printing and network libraries they bring. The program itself links
// none of them and reaches them only through this interface.
class TViewModule {
public:
    virtual ~TViewModule() = default;

    // GUI thread, before the database engine's first use in the process:
    // the engine's folders (its environment, which no other thread may be
    // reading while it changes).
    virtual void prepare(const TPathInit &paths) = 0;
    // Any thread: the data module connects and upgrades the database; its
    // connections then belong to owner (the GUI thread), which alone uses
    // and frees it from then on.
    virtual TDatabaseState openDatabase(QThread *owner) = 0;
    // GUI thread, after openDatabase: the views on these folders and the
    // data module, which live as long as this object.
    virtual TViewFactory views(const TPathInit &paths) = 0;
};

// The module file and the one function it exports (returns a new module).
inline constexpr const char *ViewModuleFile = "libTalironViews.so";
inline constexpr const char *ViewModuleEntry = "TalironViewModule";
using TViewModuleEntry = TViewModule *(*)();
