#pragma once

#include <QString>

// Rebuilds one stored document into a JPK_VAT file chosen by the user. The
// target is replaced only by a complete file.
class TExportJob {
public:
    // sourceConnection: the connection whose settings the job's own
    // connection copies.
    TExportJob(const QString &sourceConnection, int id, const QString &target);

    // The file a chosen name stands for: its folder, its name without the
    // extension, and ".xml".
    static QString TargetFileName(const QString &chosen);

    // The work, on a worker thread, on a connection of its own.
    void run();

    // After run(): whether the file was written, and why not (empty when
    // there is nothing more to say).
    bool Succeeded() const { return ok_; }
    QString ErrorText() const { return error_; }

private:
    QString source_;
    int id_;
    QString target_;
    bool ok_ = false;
    QString error_;
};
