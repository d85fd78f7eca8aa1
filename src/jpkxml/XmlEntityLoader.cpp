/*
 * Decides where libxml2 gets external resources, through one process-wide loader that install sets
 * once. The thread's t_schemaFolder selects the mode: inside a scope the bare file name is looked
 * up in that folder, outside it remote schemes are refused and the rest goes to the default
 * loader. Scopes nest by remembering the previous pointer, so they must end in reverse order on
 * the thread that made them.
 */
#include "jpkxml/XmlEntityLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

#include <mutex>

namespace {
thread_local const QString *t_schemaFolder = nullptr;
xmlExternalEntityLoader g_defaultLoader = nullptr;

bool hasRemoteScheme(const QString &url) {
    const int colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 1) // no scheme, or a drive letter
        return false;
    const QString scheme = url.left(colon).toLower();
    for (QChar c : scheme)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
              c == QLatin1Char('.')))
            return false;
    return scheme != QLatin1String("file");
}

QString fileNameOf(const QString &url) {
    QString s = url;
    const int cut = s.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        s.truncate(cut);
    const int slash = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(slash + 1);
}

xmlParserInputPtr talironLoader(const char *url, const char *id, xmlParserCtxtPtr ctxt) {
    if (!url)
        return nullptr;
    const QString u = QString::fromUtf8(url);
    if (const QString *folder = t_schemaFolder) {
        QString name = fileNameOf(u);
        if (!QFileInfo(*folder + name).isFile()) // a URI may carry the name %-escaped
            name = QUrl::fromPercentEncoding(name.toUtf8());
        const QString local = *folder + name;
        if (name.isEmpty() || !QFileInfo(local).isFile()) {
            return nullptr; // the caller reports the resource it could not load
        }
        return xmlNewInputFromFile(ctxt, QFile::encodeName(local).constData());
    }
    if (hasRemoteScheme(u)) {
        return nullptr;
    }
    return g_defaultLoader ? g_defaultLoader(url, id, ctxt) : nullptr;
}
} // namespace

void TXmlEntityLoader::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Must be read before the next line replaces it; otherwise talironLoader would be its own
        // default and call itself without end.
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(talironLoader);
    });
}

TXmlSchemaFolderScope::TXmlSchemaFolderScope(const QString &folder)
    : folder_(QDir(folder).absolutePath() + QLatin1Char('/')), previous_(t_schemaFolder) {
    TXmlEntityLoader::install();
    t_schemaFolder = &folder_;
}

TXmlSchemaFolderScope::~TXmlSchemaFolderScope() {
    t_schemaFolder = previous_;
}

const QString *TXmlSchemaFolderScope::current() {
    return t_schemaFolder;
}
