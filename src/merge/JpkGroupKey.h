#pragma once

#include <QString>
#include <QStringList>

// What decides a JPK file's group, read from its header alone: one
// taxpayer, one form and one period, and the other header fields the form
// wants equal in a group (the purpose of the filing among them), so that a
// group made of files of one key passes the header check's basic
// comparisons. A file whose header cannot give a key fits no group; the
// reason says why.
struct TJpkGroupKey {
    QString key;    // empty: the file fits no group
    QString name;   // the group's name: "Firma X — 2026-03, JPK_V7M"
    QString reason; // why the file fits no group

    bool fits() const { return !key.isEmpty(); }

    // Reads the file's header (not its rows).
    static TJpkGroupKey of(const QString &path);
    // The same from a header dump as TXmlDumper gives it (name=value lines).
    static TJpkGroupKey ofHeader(const QStringList &dump);
};
