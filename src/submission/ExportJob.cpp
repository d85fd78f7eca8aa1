/*
 * Exports one document to XML as a job that can run away from the main thread. The constructor
 * only stores the request; run() does the work and leaves its outcome in two fields, which are
 * meaningful once it has returned.
 */
#include "submission/ExportJob.h"

#include "documents/XmlUnLoaderDBToDOM.h"
#include "store/ThreadConnection.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

TExportJob::TExportJob(const QString &sourceConnection, int id, const QString &target)
    : source_(sourceConnection), id_(id), target_(target) {}

QString TExportJob::TargetFileName(const QString &chosen) {
    // Only the last extension is replaced: "a.b.txt" becomes "a.b.xml", and "raport" becomes
    // "raport.xml".
    const QFileInfo info(chosen);
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".xml"));
}

void TExportJob::run() {
    // Qt allows a database connection to be used only in the thread that created it, so the job
    // opens its own here instead of in the constructor.
    const TThreadConnection connection(source_);
    const QSqlDatabase db = connection.opened();
    try {
        TXmlUnLoaderDBToDOM unloader(id_, db);
        ok_ = unloader.SaveDocToXML(id_, target_) > 0;
        error_ = unloader.errorText();
    } catch (const std::exception &e) {
        // Exceptions from the unloader end here as a failed result with their text.
        ok_ = false;
        error_ = QString::fromUtf8(e.what());
    }
}
