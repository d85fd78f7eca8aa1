// The loader reading a file's header and rows into a real embedded
// database; every load is rolled back.
#include "FuzzInput.h"

#include "documents/XmlLoaderDOMToDB.h"
#include "shell/PathInit.h"
#include "store/DatabaseCreator.h"
#include "store/FbTransaction.h"
#include "store/dmJPK.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

#include <exception>

namespace {
// Kept to the very end of the process on purpose: destroyed by exit(),
// after the client library has shut itself down, they would detach from a
// dead engine.
TPathInit *g_paths = nullptr;
TdmJPK *g_dm = nullptr;
int g_document = 0;

void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    const QString home = fuzz::folder() + QStringLiteral("home/");
    for (const char *sub : {"sql", "xsd"})
        copyFolder(QStringLiteral(TALIRON_SOURCE_DIR "/data/") + QLatin1String(sub),
                   home + QLatin1String(sub));
    g_paths = new TPathInit(home);
    TDatabaseCreator(g_paths->sPathSQL, g_paths->sPathFB, g_paths->sPathINI, g_paths->sPathEXE).create();
    g_dm = new TdmJPK;
    if (!g_dm->isDBOK())
        qFatal("fuzz_loader: no database");
    QSqlQuery q(g_dm->Connection());
    q.exec(QStringLiteral("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '1')"));
    q.exec(QStringLiteral("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) SELECT -1, MAX(ID) FROM JPKFIRMY "
                          "RETURNING ID"));
    q.next();
    g_document = q.value(0).toInt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString file = fuzz::one(data, size);
    QSqlDatabase db = g_dm->Connection();
    try {
        TXmlLoaderDOMToDB loader(db, g_paths->sPathXSD, g_paths->sPathXSL);
        loader.OpenFile(file);
        TFbTransaction tr(db); // rolled back at the end
        loader.LoadDocsToDB(g_document, tr);
    } catch (const std::exception &) {
        // A refusal is an answer; only a crash or a sanitizer report is a find.
    }
    return 0;
}
