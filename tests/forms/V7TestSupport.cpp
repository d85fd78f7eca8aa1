/*
 * Finds the schemas and the sample document that the JPK_V7 tests read, in the source tree or in
 * the reference folder, and answers an empty string where the reference data is absent.
 */
#include "forms/V7TestSupport.h"

#include "common/TestHome.h"

#include <QDir>
#include <QFile>

namespace v7test {
QString ownSchemas() {
    return TestHome::sourceDir() + QStringLiteral("data/xsd/");
}

QString officialSchemas(QTemporaryDir &dir) {
    const QString ref = TestHome::referenceDir();
    if (ref.isEmpty() || !QDir(ref + QStringLiteral("v7/xsd")).exists())
        return QString();
    const QString target = dir.filePath(QStringLiteral("official")) + QLatin1Char('/');
    QDir().mkpath(target);
    // Both folders land flat in one target. QFile::copy does not overwrite, so a name present in
    // both keeps the file from xsd/, which is copied first.
    for (const QString &sub : {QStringLiteral("xsd/"), QStringLiteral("v7/xsd/")})
        for (const QString &f : QDir(ref + sub).entryList({QStringLiteral("*.xsd")}, QDir::Files))
            QFile::copy(ref + sub + f, target + f);
    return target;
}

QString ministryExample() {
    const QString ref = TestHome::referenceDir();
    const QString f = ref + QStringLiteral("v7/samples/jpk_v7m3_mf_przyklad_osoba_fizyczna.xml");
    return !ref.isEmpty() && QFile::exists(f) ? f : QString();
}

QString text(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace v7test
