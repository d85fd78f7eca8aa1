#pragma once

#include <QSqlDatabase>
#include <QString>

// What a send waiting for a trusted-profile signature keeps between its two
// steps: the encrypted part (N.zip.aes) and the metadata with the wrapped key
// (N.upload.xml); never the document in clear. One folder per journal
// attempt under a root of the user's own, each level owner-only, in the
// user's data folder rather than the temporary one, so that a signature made
// tomorrow still finds them. The folder goes when the send finishes or is
// given up; a sweep takes the folders of attempts that no longer wait.
class TPendingSignature {
public:
    // root: the folder for one database's attempts (ends with "/").
    explicit TPendingSignature(const QString &root);

    // <dataFolder>/do-podpisu/<database's own name>/
    static QString DefaultRoot(const QString &dataFolder, const QString &databaseName);

    // The attempt's folder (ends with "/"), made owner-only; empty when it
    // cannot be had safely (not ours, open to others).
    QString Make(int attempt) const;
    // The attempt's folder when it holds both files; else empty.
    QString Find(int attempt) const;
    // N of the kept files in a folder; empty when they are not there.
    static QString KeptName(const QString &folder);
    void Remove(int attempt) const;
    // Removes the folders of attempts that no longer wait for a signature.
    void Sweep(const QSqlDatabase &db) const;

    QString Root() const { return root_; }

private:
    QString folderOf(int attempt) const;

    QString root_;
};
