#include "MergeTestSupport.h"

#include "common/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace mergetest {
QString fixture(const QString &relative) {
    return TestHome::fixturesDir() + relative;
}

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
    for (const auto &[from, to] : replacements)
        text.replace(from, to);
    const QString path = QDir(dir.path()).filePath(name);
    writeBytes(path, text.toUtf8());
    return path;
}

bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
} // namespace mergetest
