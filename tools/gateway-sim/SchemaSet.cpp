/*
 * Loads a folder of XSD files, finds out which form each one describes and validates documents
 * with libxml2. The constructor installs a process-wide loader, compiles the fixed schemas and
 * fills forms_, stopping with error_ set at the first failure, so error() has to be checked before
 * the other methods are used. After that forms_ no longer changes, while compiled_ grows under the
 * mutex as jpkSchema() compiles form schemas on demand.
 */
#include "SchemaSet.h"

#include "XmlUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace {
// The one folder the entity loader serves; set once before the server starts.
QString gSchemaFolder;

// Only the file name of a request counts: one ending in /types/Common.xsd is answered with
// Common.xsd from the folder. Returning null makes the load fail, so a name without .xsd or a file
// that is not there is not looked for elsewhere.
xmlParserInputPtr schemaOnlyLoader(const char *url, const char *, xmlParserCtxtPtr ctxt) {
    if (!url || gSchemaFolder.isEmpty())
        return nullptr;
    const QString u = QString::fromUtf8(url);
    const QString name = QFileInfo(QUrl(u).path().isEmpty() ? u : QUrl(u).path()).fileName();
    if (!name.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
        return nullptr;
    const QString path = gSchemaFolder + name;
    if (!QFileInfo(path).isFile())
        return nullptr;
    return xmlNewInputFromFile(ctxt, QFile::encodeName(path).constData());
}
// The value of a global simple type with a single enumeration (the form
// code's text, TKodFormularza); empty for any other type.
QString onlyEnumeration(xmlNode *schema, const QString &typeName) {
    const char *xs = "http://www.w3.org/2001/XMLSchema";
    for (xmlNode *t : xml::children(schema, xs, "simpleType")) {
        if (xml::attr(t, "name") != typeName)
            continue;
        const QList<xmlNode *> values = xml::descendants(t, xs, "enumeration");
        // With several values the schema does not settle the code, so the caller's formCode stays
        // empty.
        return values.size() == 1 ? xml::attr(values.first(), "value") : QString();
    }
    return QString();
}
} // namespace

SchemaSet::SchemaSet(const QString &folder) {
    // The trailing slash is needed: file names are appended to this string directly, here and in
    // the loader.
    folder_ = QDir(folder).absolutePath() + QLatin1Char('/');
    gSchemaFolder = folder_;
    // Has to be in place before the first compile(), whose imports go through it. Loader and
    // folder are global, so a second SchemaSet would redirect the later compiles of the first.
    xmlSetExternalEntityLoader(schemaOnlyLoader);

    const QString initUpload = folder_ + QStringLiteral("InitUpload.xsd");
    if (!QFileInfo(initUpload).isFile()) {
        error_ = QStringLiteral("brak pliku InitUpload.xsd w folderze schematów %1").arg(folder_);
        return;
    }
    QStringList errors;
    initUpload_ = compile(initUpload, &errors);
    if (!initUpload_) {
        error_ =
            QStringLiteral("nie można skompilować InitUpload.xsd: %1").arg(errors.join(QStringLiteral("; ")));
        return;
    }

    const QString authData = folder_ + QStringLiteral("SIG-2008_v2-0.xsd");
    // The file is optional: when absent, authData_ stays null and validateAuthData() falls back to
    // the root element. When present but not compiling, it makes the whole folder unusable.
    if (QFileInfo(authData).isFile()) {
        authData_ = compile(authData, &errors);
        if (!authData_) {
            error_ = QStringLiteral("nie można skompilować SIG-2008_v2-0.xsd: %1")
                         .arg(errors.join(QStringLiteral("; ")));
            return;
        }
    }

    // A JPK schema names its form in KodFormularza's fixed attributes.
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        QFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        xml::DocPtr doc = xml::parse(f.readAll());
        if (!doc)
            continue;
        const char *xs = "http://www.w3.org/2001/XMLSchema";
        for (xmlNode *el : xml::descendants(xmlDocGetRootElement(doc.get()), xs, "element")) {
            if (xml::attr(el, "name") != QLatin1String("KodFormularza"))
                continue;
            Form form;
            for (xmlNode *a : xml::descendants(el, xs, "attribute")) {
                if (xml::attr(a, "name") == QLatin1String("kodSystemowy"))
                    form.systemCode = xml::attr(a, "fixed");
                else if (xml::attr(a, "name") == QLatin1String("wersjaSchemy"))
                    form.schemaVersion = xml::attr(a, "fixed");
            }
            // The base type's prefix is cut off, so "tns:TKodFormularza" is looked up as
            // "TKodFormularza". The lookup covers this file only; a type defined in an imported
            // schema leaves formCode empty.
            if (const QList<xmlNode *> ext = xml::descendants(el, xs, "extension"); !ext.isEmpty())
                form.formCode = onlyEnumeration(xmlDocGetRootElement(doc.get()),
                                                xml::attr(ext.first(), "base").section(QLatin1Char(':'), -1));
            if (!form.systemCode.isEmpty()) {
                form.file = fi.absoluteFilePath();
                form.fileName = fi.fileName();
                // Files come in name order and insert() replaces, so of two schemas fixing the
                // same kodSystemowy the later file name wins.
                forms_.insert(form.systemCode, form);
            }
            break;
        }
    }
    if (forms_.isEmpty())
        error_ = QStringLiteral("w folderze schematów %1 nie ma żadnego schematu JPK").arg(folder_);
}

SchemaSet::~SchemaSet() = default;

SchemaSet::SchemaPtr SchemaSet::compile(const QString &file, QStringList *errors) {
    // Opened before the parser so that its messages are collected. They replace *errors even when
    // the compile succeeds.
    xml::ErrorScope scope;
    SchemaPtr schema;
    if (xml::SchemaParserPtr ctxt{xmlSchemaNewParserCtxt(QFile::encodeName(file).constData())})
        schema.reset(xmlSchemaParse(ctxt.get()));
    if (errors)
        *errors = scope.messages();
    return schema;
}

QStringList SchemaSet::validateInitUpload(xmlDoc *doc) const {
    xml::ErrorScope scope;
    xml::SchemaValidPtr ctxt(xmlSchemaNewValidCtxt(initUpload_.get()));
    // 0 means valid, a positive code invalid, and -1 an internal failure or a context that could
    // not be made; whatever is not 0 counts as a refusal.
    const int rc = ctxt ? xmlSchemaValidateDoc(ctxt.get(), doc) : -1;
    if (rc == 0)
        return {};
    QStringList errors = scope.messages();
    // An empty list means valid to the caller, so a failure without messages needs a text of its
    // own.
    if (errors.isEmpty())
        errors.append(QStringLiteral("dokument niezgodny ze schematem InitUpload.xsd"));
    return errors;
}

QStringList SchemaSet::validateAuthData(xmlDoc *doc) const {
    if (!authData_) {
        xmlNode *root = xmlDocGetRootElement(doc);
        if (xml::is(root, "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/", "DaneAutoryzujace"))
            return {};
        return {QStringLiteral("element główny nie jest DaneAutoryzujace")};
    }
    xml::ErrorScope scope;
    xml::SchemaValidPtr ctxt(xmlSchemaNewValidCtxt(authData_.get()));
    const int rc = ctxt ? xmlSchemaValidateDoc(ctxt.get(), doc) : -1;
    if (rc == 0)
        return {};
    QStringList errors = scope.messages();
    if (errors.isEmpty())
        errors.append(QStringLiteral("dane autoryzujące niezgodne ze schematem SIG-2008_v2-0.xsd"));
    return errors;
}

// The pointer leads into forms_, which is filled only in the constructor, so it stays good as long
// as the SchemaSet and needs no lock.
const SchemaSet::Form *SchemaSet::form(const QString &systemCode) const {
    auto it = forms_.constFind(systemCode);
    return it == forms_.constEnd() ? nullptr : &*it;
}

xmlSchema *SchemaSet::jpkSchema(const QString &systemCode, QString *why) {
    // Held during the compile too, so two sessions asking for the same form compile it once. A
    // failed compile is not remembered and is tried again on the next call.
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = compiled_.constFind(systemCode); it != compiled_.constEnd())
        return it->get();
    const Form *f = form(systemCode);
    if (!f) {
        *why = QStringLiteral("nieznany kod formularza %1").arg(systemCode);
        return nullptr;
    }
    QStringList errors;
    SchemaPtr schema = compile(f->file, &errors);
    if (!schema) {
        *why = QStringLiteral("schemat %1 nie kompiluje się: %2")
                   .arg(f->fileName, errors.join(QStringLiteral("; ")));
        return nullptr;
    }
    // QHash needs copyable values, which a unique_ptr is not. The caller gets a borrowed pointer:
    // compiled_ keeps the ownership and drops no entry before the SchemaSet goes.
    std::shared_ptr<xmlSchema> shared(schema.release(), SchemaFree());
    compiled_.insert(systemCode, shared);
    return shared.get();
}
