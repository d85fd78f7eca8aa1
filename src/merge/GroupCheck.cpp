/*
 * Runs the validator over one file or a whole group and turns its byte counts into progress for
 * the caller. A group is first checked file by file, and its headers are compared only when each
 * file has passed.
 */
#include "merge/GroupCheck.h"

#include "jpkxml/XmlValidator.h"
#include "jpkxml/XmlValidatorHeaders.h"
#include "merge/GroupBytes.h"
#include "shell/Consts.h"

#include <QFileInfo>

#include <exception>

namespace {
qint64 sizeOf(const QString &path) {
    return qMax<qint64>(0, QFileInfo(path).size());
}
} // namespace

TGroupCheck::TGroupCheck(const QString &sPathXSD) : validator_(std::make_unique<TXmlValidator>(sPathXSD)) {}

TGroupCheck::~TGroupCheck() = default;

TGroupCheck::FileVerdict TGroupCheck::checkFile(const QString &path, int n) {
    const QString text = QStringLiteral("Sprawdzanie pliku: ") + QFileInfo(path).fileName();
    if (progress_) {
        progress_(text, 0, sizeOf(path));
        // The lambda refers to locals of this call, so it is taken off again before the return.
        validator_->setProgress([&](qint64 done, qint64 total) { progress_(text, done, total); });
    }
    FileVerdict v;
    v.ok = validator_->parseXML(QStringList{path}, v.lines, n);
    v.exists = QFileInfo::exists(path);
    validator_->setProgress({});
    return v;
}

TGroupCheck::GroupVerdict TGroupCheck::checkGroup(const QStringList &files, const FileDone &fileDone) {
    GroupVerdict g;
    validator_->checkAhead(files); // the files are checked on every core, reported one by one
    const TGroupBytes bytes(files);
    g.filesOk = true;
    // Bytes of the files already finished. With files of 100 and 50 bytes, 25 bytes into the
    // second are reported as 125 of 150.
    qint64 base = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString text = files.size() > 1 ? QStringLiteral("Sprawdzanie pliku %1 z %2: %3")
                                                    .arg(i + 1)
                                                    .arg(files.size())
                                                    .arg(bytes.fileName(i))
                                              : QStringLiteral("Sprawdzanie pliku: ") + bytes.fileName(i);
        if (progress_) {
            progress_(text, base, bytes.total());
            validator_->setProgress(
                [&](qint64 done, qint64) { progress_(text, base + done, bytes.total()); });
        }
        FileVerdict v;
        v.ok = validator_->parseXML(QStringList{files[i]}, v.lines, i + 1);
        v.exists = QFileInfo::exists(files[i]);
        validator_->setProgress({});
        // One bad file settles the result, but the loop goes on so that fileDone gets a verdict
        // for each file.
        g.filesOk = v.ok && g.filesOk;
        if (fileDone)
            fileDone(i, v);
        base += sizeOf(files[i]);
    }
    // The group's lines say only that some file failed; the details went out through fileDone.
    if (!g.filesOk) {
        g.lines = QStringList{QStringLiteral("Nie wszystkie pliki w grupie są poprawne"),
                              Consts::MarkErr + QStringLiteral(" Grupa niepoprawna")};
        return g;
    }
    if (progress_)
        progress_(QStringLiteral("Sprawdzanie nagłówków grupy"), bytes.total(), bytes.total());
    TxmlValidatorHeaders headers;
    try {
        g.headersOk = headers.CheckHeaderXMLFiles(files, g.lines);
    } catch (const std::exception &e) {
        // A date that cannot be read: the group cannot be merged.
        g.lines =
            QStringList{QString::fromUtf8(e.what()), Consts::MarkErr + QStringLiteral(" Grupa niepoprawna")};
    }
    // Added after the lines of the header check, so the verdict stands last.
    if (g.headersOk)
        g.lines << Consts::MarkOK + QStringLiteral(" Grupa poprawna");
    return g;
}
