/*
 * Prepares input files for the merge tests and tools and waits for the view to finish with them. A
 * fixture is read whole, changed in memory and written under a new name, so the original stays
 * untouched.
 */
#include "MergeTestSupport.h"

#include "common/TestHome.h"
#include "merge_ui/JoinJPK.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

namespace mergetest {
QString fixture(const QString &relative) {
    return TestHome::fixturesDir() + relative;
}

// An unreadable file and an empty one both give an empty array, so callers can't tell them apart.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString copyFixture(const QTemporaryDir &dir, const QString &fixtureRel, const QString &name,
                    const QList<QPair<QString, QString>> &replacements) {
    QString text = QString::fromUtf8(readBytes(fixture(fixtureRel)));
    // Pairs apply in order, each to the text the earlier ones left.
    for (const auto &[from, to] : replacements)
        text.replace(from, to);
    const QString path = QDir(dir.path()).filePath(name);
    writeBytes(path, text.toUtf8());
    return path;
}

QString bigJpk(const QTemporaryDir &dir, const QString &name, int rows) {
    QByteArray text = readBytes(fixture(QStringLiteral("merge/zero-pairs-v3/in-1.xml")));
    const qsizetype from = text.indexOf("<SprzedazWiersz>");
    // The sizeof counts the closing NUL, hence the minus one; the end tag belongs to the row.
    const qsizetype to = text.indexOf("</SprzedazWiersz>") + qsizetype(sizeof "</SprzedazWiersz>" - 1);
    const QByteArray row = text.mid(from, to - from) + "\n  ";
    QByteArray many;
    many.reserve(row.size() * rows);
    for (int i = 0; i < rows; ++i)
        many += row;
    text.insert(from, many);
    const QString path = QDir(dir.path()).filePath(name);
    writeBytes(path, text);
    return path;
}

bool waitIdle(const TJoinJPK &view, int ms) {
    // Events are processed while waiting; false means the time ran out.
    return QTest::qWaitFor([&] { return !view.isBusy(); }, ms);
}

} // namespace mergetest
