#include "app/DatabaseViews.h"

#include "app/FirstStart.h"
#include "shell/PathInit.h"
#include "store/FbEnvironment.h"
#include "store/dmJPK.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>

TDatabaseViews::TDatabaseViews(TMakeViews makeViews) : makeViews_(std::move(makeViews)) {}

TDatabaseViews::~TDatabaseViews() = default;

void TDatabaseViews::prepare(const TPathInit &paths) {
    FbEnvironment::useFolder(paths.sPathFB);
    paths_ = &paths;
}

TDatabaseState TDatabaseViews::openDatabase(QThread *owner) {
    // An installed program's first start makes the user's database first.
    QString startError, welcome;
    if (paths_) {
        const TFirstStart first(*paths_);
        startError = first.error();
        if (first.created())
            welcome = first.message();
    }
    dm_ = std::make_unique<TdmJPK>();
    const TDatabaseState state{dm_->isConnect(), dm_->isDBOK(), dm_->notice(),
                               dm_->refusal(),   startError,    welcome};
    // A connection is used only on the thread of its driver: the drivers go
    // to the owner with the module (and its models).
    if (owner != QThread::currentThread()) {
        for (const QSqlDatabase &db : {dm_->Connection(), dm_->memory()})
            if (db.isValid() && db.driver() && db.driver()->thread() == QThread::currentThread())
                db.driver()->moveToThread(owner);
        dm_->moveToThread(owner);
    }
    return state;
}

TViewFactory TDatabaseViews::views(const TPathInit &paths) {
    return makeViews_ && dm_ ? makeViews_(paths, *dm_) : TViewFactory{};
}
