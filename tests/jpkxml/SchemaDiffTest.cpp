/*
 * Runs one set of XML files through the same validator class twice, once with the official schemas
 * and once with the program's own, and expects equal verdicts. The official verdict is also held
 * against what a file's name or folder promises. Without official schemas the test is skipped at
 * once; without own schemas the official half still runs before the skip.
 */
#include "JpkTestSupport.h"

#include "common/TestHome.h"
#include "jpkxml/XmlValidator.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
struct CorpusFile {
    QString path;
    int expected; // 1 valid, 0 invalid, -1 not told by its name
};

// The schema corpus (a folder per variant, good-*/bad-* names), the official
// samples and the merge inputs (all valid).
QList<CorpusFile> corpus() {
    QList<CorpusFile> files;
    auto add = [&](const QString &dir, int defaultVerdict) {
        QDirIterator it(dir, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString name = it.fileInfo().fileName();
            int expected = defaultVerdict;
            // The name outranks the folder: a bad-*.xml under a folder added with 1 still counts
            // as 0.
            if (name.startsWith(QLatin1String("good")))
                expected = 1;
            else if (name.startsWith(QLatin1String("bad")))
                expected = 0;
            // In a merge case this is the joined result, not an input.
            if (name == QLatin1String("expected.xml"))
                continue;
            files.append({p, expected});
        }
    };
    add(fixture(QStringLiteral("schema-corpus")), -1);
    add(TestHome::referenceDir() + QStringLiteral("samples"), 1);
    add(fixture(QStringLiteral("merge")), 1);
    // QDirIterator promises no order, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end(),
              [](const CorpusFile &a, const CorpusFile &b) { return a.path < b.path; });
    return files;
}
} // namespace

// The program's own schema files give every file the verdict the official
// schemas give it, through the same validator.
TEST(SchemaDiff, ProgramSchemasAgreeWithOfficialOnes) {
    QTemporaryDir tmp;
    const QString official = officialSchemaDir(tmp);
    if (official.isEmpty())
        GTEST_SKIP() << "the official reference schemas are absent";
    const QString own = programSchemaDir();

    TXmlValidator officialValidator(official);
    std::unique_ptr<TXmlValidator> ownValidator;
    if (!own.isEmpty())
        ownValidator = std::make_unique<TXmlValidator>(own);

    const QList<CorpusFile> files = corpus();
    ASSERT_FALSE(files.isEmpty());
    int compared = 0;
    for (const CorpusFile &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        QString officialMsg;
        const bool officialOk = officialValidator.parseXML(f.path, officialMsg);
        // A file with -1 skips only this check; the two schema sets are still compared on it.
        if (f.expected >= 0) {
            EXPECT_EQ(officialOk, f.expected == 1) << officialMsg.toStdString();
        }
        if (!ownValidator)
            continue;
        QString ownMsg;
        const bool ownOk = ownValidator->parseXML(f.path, ownMsg);
        EXPECT_EQ(ownOk, officialOk) << "official: " << officialMsg.toStdString()
                                     << "\nown: " << ownMsg.toStdString();
        ++compared;
    }
    // Placed after the loop so the official checks have run; a failure recorded there still fails
    // the test.
    if (!ownValidator)
        GTEST_SKIP() << "data/xsd holds no schema files yet; checked " << files.size()
                     << " files against the official schemas only";
    EXPECT_EQ(compared, files.size());
}
