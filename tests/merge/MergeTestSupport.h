#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QDialog;
class TJoinJPK;

namespace mergetest {
// tests/fixtures/<relative>
QString fixture(const QString &relative);
QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
// A copy of a fixture in dir under name, with each pair of texts replaced.
QString copyFixture(const QTemporaryDir &dir, const QString &fixtureRel, const QString &name,
                    const QList<QPair<QString, QString>> &replacements = {});
// A copy of the JPK_VAT(3) fixture whose first sale row is repeated until
// the file holds rows of them: a file whose check takes a while.
QString bigJpk(const QTemporaryDir &dir, const QString &name, int rows);
// Until the view's work in hand (checks, previews, a merge) is over.
bool waitIdle(const TJoinJPK &view, int ms = 15000);

// A widget of a window by its object name (null when there is none).
template <class T> T *child(const QObject *parent, const QString &name) {
    return parent->findChild<T *>(name);
}
} // namespace mergetest
