#pragma once

#include "submission/BatchJob.h"
#include "submission/GatewaySettings.h"

#include <QList>
#include <QString>

// UPO checks of the send view, one document after another: the gateway's
// status of each reference number is asked, logged and stored (with 200
// the UPO is kept byte for byte). A document whose UPO is kept already can
// be shown from the kept copy without asking the gateway again.
class TUpoBatch : public TBatchJob {
    Q_OBJECT
public:
    struct TItem {
        int id = 0;
        QString reference;
        bool test = false;
    };
    // useStored: a kept UPO answers for its document.
    TUpoBatch(const QString &sourceConnection, const TGatewaySettings &settings, const QList<TItem> &items,
              bool useStored, QObject *parent = nullptr);

signals:
    // The outcome of one document: the code and the text of the check (with
    // 200: the whole answer, or the kept UPO).
    void checked(int id, const QString &code, const QString &text);

protected:
    void work(QSqlDatabase db) override;

private:
    TGatewaySettings settings_;
    QList<TItem> items_;
    bool useStored_;
};
