#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QDialog;

namespace mergetest {
// tests/fixtures/<relative>
QString fixture(const QString &relative);
QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
// A copy of a fixture in dir under name, with each pair of texts replaced.
QString copyFixture(const QTemporaryDir &dir, const QString &fixtureRel, const QString &name,
                    const QList<QPair<QString, QString>> &replacements = {});
// Lets pending events run until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms = 5000);
} // namespace mergetest
