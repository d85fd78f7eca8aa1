#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TXmlValidator;

// The check of a group as the merge view's "Sprawdź" and "taliron-cli check"
// run it: every file against its schema, in tree order and numbered from 1,
// and, when all of them pass, the headers of the group. The lines are the
// log's: a file's lines in order, the group's lines for insert mode (the
// last one shows on top).
class TGroupCheck {
public:
    struct FileVerdict {
        bool ok = false;
        bool exists = false;
        QStringList lines;
    };
    struct GroupVerdict {
        bool filesOk = false;
        bool headersOk = false;
        QStringList lines;
    };
    // text: the progress line ("Sprawdzanie pliku 2 z 3: b.xml").
    using Progress = std::function<void(const QString &text, qint64 done, qint64 total)>;
    // After each file of a group, with its index in the group.
    using FileDone = std::function<void(int index, const FileVerdict &verdict)>;

    // Throws std::runtime_error when a schema file of the folder does not load.
    explicit TGroupCheck(const QString &sPathXSD);
    ~TGroupCheck();
    TGroupCheck(const TGroupCheck &) = delete;
    TGroupCheck &operator=(const TGroupCheck &) = delete;

    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // One file, numbered n in its lines.
    FileVerdict checkFile(const QString &path, int n);
    // Each file (fileDone after each), then the headers when all passed.
    GroupVerdict checkGroup(const QStringList &files, const FileDone &fileDone = {});

private:
    std::unique_ptr<TXmlValidator> validator_;
    Progress progress_;
};
