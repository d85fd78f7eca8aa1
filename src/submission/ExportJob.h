#pragma once

#include "submission/BatchJob.h"

#include <QString>

// Rebuilds one stored document into a JPK_VAT file chosen by the user. The
// target is replaced only by a complete file.
class TExportJob : public TBatchJob {
    Q_OBJECT
public:
    TExportJob(const QString &sourceConnection, int id, const QString &target, QObject *parent = nullptr);

    // The file a chosen name stands for: its folder, its name without the
    // extension, and ".xml".
    static QString TargetFileName(const QString &chosen);

    bool Succeeded() const { return ok_; }
    // Why it failed (empty when there is nothing more to say).
    QString ErrorText() const { return error_; }

protected:
    void work(QSqlDatabase db) override;

private:
    int id_;
    QString target_;
    bool ok_ = false;
    QString error_;
};
