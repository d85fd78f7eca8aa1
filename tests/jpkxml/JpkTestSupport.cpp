/*
 * Finds the test data and writes altered copies of it. Paths are joined by plain concatenation, so
 * the folder strings need their closing slash. An empty string stands for absent data, which lets
 * a test skip itself.
 */
#include "JpkTestSupport.h"

#include "common/TestHome.h"

#include <QDir>
#include <QFile>

namespace jpktest {
QString fixture(const QString &relative) {
    return TestHome::fixturesDir() + relative;
}

QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString &path, const QString &text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

QString variantOf(const QTemporaryDir &dir, const QString &fixtureRel, const QString &from, const QString &to,
                  const QString &name) {
    QString text = readText(fixture(fixtureRel));
    // Replaces every occurrence; when from is not in the text, the copy is written unchanged and
    // the caller is not told.
    text.replace(from, to);
    const QString path = dir.filePath(name.isEmpty() ? QFileInfo(fixtureRel).fileName() : name);
    writeText(path, text);
    return path;
}

QString officialSchemaDir(QTemporaryDir &dir) {
    const QString ref = TestHome::referenceDir();
    // The empty check comes first: with an empty ref the second test would look for xsd under the
    // working directory.
    if (ref.isEmpty() || !QDir(ref + QStringLiteral("xsd")).exists())
        return QString();
    const QString target = dir.filePath(QStringLiteral("official-xsd")) + QLatin1Char('/');
    QDir().mkpath(target);
    // JPK_VAT and JPK_V7 with their common files: the names never clash
    for (const QString &sub : {QStringLiteral("xsd/"), QStringLiteral("v7/xsd/")})
        for (const QString &f : QDir(ref + sub).entryList({QStringLiteral("*.xsd")}, QDir::Files))
            QFile::copy(ref + sub + f, target + f);
    return target;
}

QString programSchemaDir() {
    const QString dir = TestHome::sourceDir() + QStringLiteral("data/xsd/");
    return QDir(dir).entryList({QStringLiteral("*.xsd")}, QDir::Files).isEmpty() ? QString() : dir;
}
} // namespace jpktest
