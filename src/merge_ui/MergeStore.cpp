#include "merge_ui/MergeStore.h"

#include "documents/AddDoc.h"
#include "shell/BackgroundTask.h"
#include "store/ThreadConnection.h"
#include "uikit/Dialogs.h"

#include <QSqlDatabase>

#include <optional>

TMergeJob::StoreDoc TMergeStore::make(const QString &connectionName, const QString &sPathXSD,
                                      const QString &sPathXSL, TBackgroundTask *task, QWidget *owner,
                                      std::shared_ptr<QString> warning) {
    return [connectionName, sPathXSD, sPathXSL, task, owner,
            warning](const QString &file, std::function<void(qint64, qint64)> progress) {
        std::optional<TThreadConnection> connection;
        if (!connectionName.isEmpty())
            connection.emplace(connectionName);
        TAddDoc add(connection ? connection->database() : QSqlDatabase(), sPathXSD, sPathXSL);
        add.setDeleteAfterStore(true); // the merged work file is ours
        add.setConfirmDuplicate([task, owner](int existing) {
            return task->ask([owner, existing] {
                return GetDecision(
                    QStringLiteral("Dokument o tej samej treści jest już zapisany w bazie danych "
                                   "(nr %1).\r\nCzy zapisać go ponownie?")
                        .arg(existing),
                    owner);
            });
        });
        const int id = add.AddDocsToDB(file, std::move(progress));
        if (warning)
            *warning = add.warning();
        return id;
    };
}
