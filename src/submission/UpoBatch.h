#pragma once

#include "submission/BatchEvents.h"
#include "submission/GatewaySettings.h"

#include <QList>
#include <QString>

class TBackgroundTask;

// UPO checks of the send view, one document after another, each by "check
// one receipt" (TUpoCheck) on the document's latest attempt with a
// reference number (production first, else test): asked, logged and
// journaled (a checked receipt kept byte for byte). A document whose
// receipt is kept already can be shown from the kept copy without asking
// the gateway again. A cancel of the task stops it after the document in
// hand.
class TUpoBatch {
public:
    struct TItem {
        int id = 0;
        QString reference;
        bool test = false;
    };
    // sourceConnection: the connection whose settings the batch's own
    // connection copies; useStored: a kept UPO answers for its document.
    TUpoBatch(const QString &sourceConnection, const TGatewaySettings &settings, const QList<TItem> &items,
              bool useStored);

    // The work of the task (its worker thread), on a connection of its own.
    void run(TBackgroundTask &task, const TBatchEvents &events);

private:
    QString source_;
    TGatewaySettings settings_;
    QList<TItem> items_;
    bool useStored_;
};
