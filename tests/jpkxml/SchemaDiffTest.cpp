#include "JpkTestSupport.h"

#include "common/TestHome.h"
#include "jpkxml/XmlValidator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
struct CorpusFile {
    QString path;
    QString folder; // the corpus folder: the form it is written for
    int expected;   // 1 valid, 0 invalid, -1 not told by its name
};

// Forms with no published final schema. V7M(2) and V7K(2) are judged by the
// Ministry's July 2021 drafts, on copies of the files in the draft's
// namespace; V7K(3) has nothing to compare with, its files' names say the
// verdict.
struct Rebuilt {
    QString folder;
    QString finalNs;
    QString draftNs; // empty: no draft either
};
const QList<Rebuilt> &rebuiltForms() {
    static const QList<Rebuilt> forms = {
        {QStringLiteral("v7m2"), QStringLiteral("http://crd.gov.pl/wzor/2021/12/27/11148/"),
         QStringLiteral("http://crd.gov.pl/wzor/2021/07/08/07081/")},
        {QStringLiteral("v7k2"), QStringLiteral("http://crd.gov.pl/wzor/2021/12/27/11149/"),
         QStringLiteral("http://crd.gov.pl/wzor/2021/07/08/07082/")},
        {QStringLiteral("v7k3"), QStringLiteral("http://crd.gov.pl/wzor/2025/12/19/14089/"), QString()},
    };
    return forms;
}

const Rebuilt *rebuiltFor(const QString &folder) {
    for (const Rebuilt &r : rebuiltForms())
        if (r.folder == folder)
            return &r;
    return nullptr;
}

// The schema corpus (a folder per form, good-*/bad-* names), the official
// samples and the merge inputs (all valid).
QList<CorpusFile> corpus() {
    QList<CorpusFile> files;
    auto add = [&](const QString &dir, int defaultVerdict) {
        QDirIterator it(dir, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString name = it.fileInfo().fileName();
            int expected = defaultVerdict;
            if (name.startsWith(QLatin1String("good")))
                expected = 1;
            else if (name.startsWith(QLatin1String("bad")))
                expected = 0;
            if (name == QLatin1String("expected.xml"))
                continue;
            files.append({p, it.fileInfo().dir().dirName(), expected});
        }
    };
    add(fixture(QStringLiteral("schema-corpus")), -1);
    add(TestHome::referenceDir() + QStringLiteral("samples"), 1);
    add(TestHome::referenceDir() + QStringLiteral("v7/samples"), 1);
    add(fixture(QStringLiteral("merge")), 1);
    std::sort(files.begin(), files.end(),
              [](const CorpusFile &a, const CorpusFile &b) { return a.path < b.path; });
    return files;
}

// A copy of the file with one namespace swapped for another, in dir.
QString swappedCopy(const QString &path, const QString &from, const QString &to, const QTemporaryDir &dir,
                    int n) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = in.readAll();
    data.replace(from.toUtf8(), to.toUtf8());
    const QString copy = dir.filePath(QString::number(n) + QLatin1Char('-') + QFileInfo(path).fileName());
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return QString();
    return copy;
}
} // namespace

// The program's own schema files give every file the verdict the official
// schemas give it, through the same validator. For a rebuilt form the
// reference is the draft it was rebuilt from, or only the file's name.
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
    QTemporaryDir copies;
    int compared = 0, byDraft = 0, byName = 0;
    for (const CorpusFile &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        const Rebuilt *rebuilt = rebuiltFor(f.folder);
        bool haveReference = true;
        bool officialOk = false;
        QString officialMsg;
        if (!rebuilt) {
            officialOk = officialValidator.parseXML(f.path, officialMsg);
        } else if (!rebuilt->draftNs.isEmpty()) {
            const QString copy = swappedCopy(f.path, rebuilt->finalNs, rebuilt->draftNs, copies, byDraft);
            ASSERT_FALSE(copy.isEmpty());
            officialOk = officialValidator.parseXML(copy, officialMsg);
            ++byDraft;
        } else {
            haveReference = false;
            ++byName;
        }
        if (haveReference && f.expected >= 0) {
            EXPECT_EQ(officialOk, f.expected == 1) << officialMsg.toStdString();
        }
        if (!ownValidator)
            continue;
        QString ownMsg;
        const bool ownOk = ownValidator->parseXML(f.path, ownMsg);
        if (haveReference) {
            EXPECT_EQ(ownOk, officialOk)
                << "official: " << officialMsg.toStdString() << "\nown: " << ownMsg.toStdString();
        } else {
            ASSERT_GE(f.expected, 0) << "a file of a rebuilt form must say its verdict in its name";
            EXPECT_EQ(ownOk, f.expected == 1) << ownMsg.toStdString();
        }
        ++compared;
    }
    if (!ownValidator)
        GTEST_SKIP() << "data/xsd holds no schema files yet; checked " << files.size()
                     << " files against the official schemas only";
    EXPECT_EQ(compared, files.size());
    // every rebuilt form's corpus took part
    EXPECT_GT(byDraft, 0);
    EXPECT_GT(byName, 0);
}
