#pragma once

#include "merge/MergeJob.h"

#include <QString>

#include <memory>

class QWidget;
class TBackgroundTask;

// The store a merge of the merge view hands its work file to: TAddDoc on a
// connection of the worker thread's own (a copy of the data module's),
// deleting the work file once stored, and asking on the GUI thread before
// a second copy of a document already stored (a cancel answers no; "Nie"
// throws TDuplicateDeclined).
class TMergeStore {
public:
    // connectionName: the data module's connection (none: the store fails
    // with "brak połączenia z bazą danych"). warning: where a store that
    // could not remove the work file says so.
    static TMergeJob::StoreDoc make(const QString &connectionName, const QString &sPathXSD,
                                    const QString &sPathXSL, TBackgroundTask *task, QWidget *owner,
                                    std::shared_ptr<QString> warning);
};
