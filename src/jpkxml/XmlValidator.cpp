#include "jpkxml/XmlValidator.h"

#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {
const QString kOK = QStringLiteral("√");
const QString kErr = QStringLiteral("╳");
const QString kMissing = QStringLiteral("✗");

// At most this many schema errors of one file are listed.
constexpr int kSchemaErrorCap = 100;
constexpr int kProgressEvery = 16384;

QString elementName(const QString &ns, const QString &local) {
    return ns.isEmpty() ? local : QLatin1Char('{') + ns + QLatin1Char('}') + local;
}
} // namespace

TXmlValidator::TXmlValidator(const QString &sPathXSD) {
    TXmlEntityLoader::install();
    folder_ = QDir(sPathXSD).absolutePath() + QLatin1Char('/');
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.xsd")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &fi : files) {
        const QString path = fi.absoluteFilePath();
        TXmlErrorScope errors;
        XmlDocPtr doc(TXmlParseGuard::readFile(path, XML_PARSE_NONET));
        if (!doc || errors.parseError().failed()) {
            throw std::runtime_error(QStringLiteral("Nie można wczytać pliku schematu \"%1\": %2")
                                         .arg(fi.fileName(), errors.parseError().positionMessage())
                                         .toStdString());
        }
        QString ns;
        if (xmlNodePtr root = xmlDocGetRootElement(doc.get())) {
            XmlCharPtr tns(xmlGetProp(root, BAD_CAST "targetNamespace"));
            if (tns)
                ns = QString::fromUtf8(reinterpret_cast<const char *>(tns.get()));
        }
        xsdListFiles_.append(path);
        auto schema = std::make_shared<Schema>();
        schema->file = path;
        schemaCollection_.insert(ns, schema); // a later file of the namespace replaces the earlier
    }
}

TXmlValidator::~TXmlValidator() = default;

QString TXmlValidator::schemaFileFor(const QString &ns) const {
    const auto it = schemaCollection_.constFind(ns);
    return it == schemaCollection_.constEnd() ? QString() : (*it)->file;
}

const QStringList &TXmlValidator::ControlElements() {
    static const QStringList names = {QStringLiteral("SprzedazCtrl"), QStringLiteral("ZakupCtrl")};
    return names;
}

namespace {
// minOccurs="0" on every element declaration named like a control element.
void relaxControls(xmlNodePtr node) {
    static const xmlChar *const xsNs = BAD_CAST "http://www.w3.org/2001/XMLSchema";
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (n->ns && xmlStrEqual(n->ns->href, xsNs) && xmlStrEqual(n->name, BAD_CAST "element")) {
            XmlCharPtr name(xmlGetProp(n, BAD_CAST "name"));
            if (name && TXmlValidator::ControlElements().contains(
                            QString::fromUtf8(reinterpret_cast<const char *>(name.get()))))
                xmlSetProp(n, BAD_CAST "minOccurs", BAD_CAST "0");
        }
        relaxControls(n->children);
    }
}
} // namespace

TXmlValidator::Schema *TXmlValidator::schemaFor(const QString &ns, bool controlOptional) {
    const auto it = schemaCollection_.find(ns);
    if (it == schemaCollection_.end())
        return nullptr;
    Schema *s = it->get();
    if (controlOptional) {
        std::shared_ptr<Schema> &relaxed = relaxedCollection_[ns];
        if (!relaxed) {
            relaxed = std::make_shared<Schema>();
            relaxed->file = s->file;
        }
        s = relaxed.get();
    }
    if (!s->compiled) {
        s->compiled = true;
        TXmlSchemaFolderScope folder(folder_);
        TXmlErrorScope errors;
        XmlSchemaParserCtxtPtr ctxt;
        if (controlOptional) {
            s->doc.reset(TXmlParseGuard::readFile(s->file, XML_PARSE_NONET));
            if (s->doc) {
                relaxControls(xmlDocGetRootElement(s->doc.get()));
                ctxt.reset(xmlSchemaNewDocParserCtxt(s->doc.get()));
            }
        } else {
            ctxt.reset(xmlSchemaNewParserCtxt(QFile::encodeName(s->file).constData()));
        }
        if (ctxt)
            s->schema.reset(xmlSchemaParse(ctxt.get()));
        if (!s->schema) {
            if (errors.parseError().failed())
                s->errors.append(errors.parseError().positionMessage());
            s->errors.append(errors.otherErrors());
            if (s->errors.isEmpty())
                s->errors.append(QStringLiteral("Nie można skompilować schematu \"%1\"")
                                     .arg(QFileInfo(s->file).fileName()));
        }
    }
    return s;
}

xmlSchemaPtr TXmlValidator::compiledSchema(const QString &ns, bool controlOptional, QStringList *why) {
    Schema *s = schemaFor(ns, controlOptional);
    if (!s) {
        if (why)
            why->append(
                QStringLiteral("Brak schematu XSD dla przestrzeni nazw \"%1\" w folderze schematów").arg(ns));
        return nullptr;
    }
    if (!s->schema && why)
        why->append(s->errors);
    return s->schema.get();
}

QString TXmlValidator::GetValidationResultText() const {
    QString text;
    if (FValidationResultStrings)
        for (const QString &l : *FValidationResultStrings)
            text += l + QStringLiteral("\r\n");
    return text;
}

QStringList &TXmlValidator::ValidationResultStrings() {
    if (!FValidationResultStrings)
        FValidationResultStrings = std::make_unique<QStringList>();
    return *FValidationResultStrings;
}

TXmlValidator::Outcome TXmlValidator::check(const QString &file, TXmlParseError &parseError, qint64 base,
                                            qint64 total) {
    QStringList &result = ValidationResultStrings();
    result.clear();
    parseError = TXmlParseError();

    QString ns, local;
    if (!TXmlStream::rootElement(file, &ns, &local, &parseError))
        return Outcome::BadStructure;
    Schema *schema = schemaFor(ns);

    TXmlErrorScope errors(kSchemaErrorCap);
    // The validation context must outlive the reader that is plugged into it.
    XmlSchemaValidCtxtPtr vctxt;
    XmlTextReaderPtr reader(TXmlStream::openReader(file, true));
    if (!reader) {
        parseError = errors.parseError();
        if (!parseError.failed())
            parseError = TXmlParseError::make(TXmlParseError::kCannotRead,
                                              QStringLiteral("failed to load \"%1\"").arg(file));
        return Outcome::BadStructure;
    }
    if (schema && schema->schema) {
        vctxt.reset(xmlSchemaNewValidCtxt(schema->schema.get()));
        if (!vctxt || xmlTextReaderSchemaValidateCtxt(reader.get(), vctxt.get(), 0) != 0)
            throw std::runtime_error("nie można rozpocząć sprawdzania zgodności ze schematem XSD");
    }
    int ret;
    long nodes = 0;
    while ((ret = xmlTextReaderRead(reader.get())) == 1) {
        if (progress_ && (++nodes % kProgressEvery) == 0)
            progress_(base + xmlTextReaderByteConsumed(reader.get()), total);
    }
    if (ret != 0 || errors.parseError().failed()) {
        parseError = errors.parseError();
        if (!parseError.failed())
            parseError = TXmlParseError::make(TXmlParseError::kCannotRead,
                                              QStringLiteral("failed to read \"%1\"").arg(file));
        return Outcome::BadStructure;
    }

    if (!schema) {
        // libxml2's own words for a root that no schema declares.
        result.append(QStringLiteral("element %1: element główny nie należy do żadnego znanego schematu "
                                     "(sprawdź przestrzeń nazw pliku). Szczegóły: Element '%2': No matching "
                                     "global declaration available for the validation root.")
                          .arg(local, elementName(ns, local)));
    } else if (!schema->schema) {
        result.append(schema->errors);
    } else {
        result.append(errors.schemaErrors());
        if (errors.schemaErrorCount() > errors.schemaErrors().size())
            result.append(QStringLiteral("... (łącznie błędów: %1)").arg(errors.schemaErrorCount()));
        if (result.isEmpty() && xmlTextReaderIsValid(reader.get()) != 1)
            result.append(QStringLiteral("element %1: plik jest niezgodny ze schematem. Szczegóły: Element "
                                         "'%2': This element is not valid.")
                              .arg(local, elementName(ns, local)));
    }
    return GetValidationResultText().trimmed().isEmpty() ? Outcome::Valid : Outcome::BadSchema;
}

bool TXmlValidator::IsStructureXMLValid(const QString &XmlFile, QString &ErrorMsg) {
    TXmlParseError early;
    if (!TXmlStream::rootElement(XmlFile, nullptr, nullptr, &early)) {
        ErrorMsg = early.positionMessage();
        return false;
    }
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(TXmlStream::openReader(XmlFile, true));
    int ret = -1;
    if (reader)
        while ((ret = xmlTextReaderRead(reader.get())) == 1) {
        }
    if (ret == 0 && !errors.parseError().failed())
        return true;
    TXmlParseError pe = errors.parseError();
    if (!pe.failed())
        pe = TXmlParseError::make(TXmlParseError::kCannotRead,
                                  QStringLiteral("failed to load \"%1\"").arg(XmlFile));
    ErrorMsg = pe.positionMessage();
    return false;
}

bool TXmlValidator::parseXML(const QString &pXMLFileName, QString &outMessage) {
    TXmlParseError pe;
    const qint64 total = QFileInfo(pXMLFileName).size();
    switch (check(pXMLFileName, pe, 0, total)) {
    case Outcome::BadStructure:
        outMessage = QStringLiteral("Błędna struktura XML\r\n") + pe.positionMessage();
        return false;
    case Outcome::BadSchema:
        outMessage = QStringLiteral("JPK niezgodny ze schematem XSD\r\n") + GetValidationResultText();
        return false;
    case Outcome::Valid:
        break;
    }
    if (progress_)
        progress_(total, total);
    return true;
}

bool TXmlValidator::parseXML(const QStringList &pXMLFileNames, QStringList &outMessages, int lp) {
    qint64 total = 0;
    for (const QString &f : pXMLFileNames)
        total += QFileInfo(f).size();
    qint64 done = 0;
    bool allValid = true;
    for (int i = 0; i < pXMLFileNames.size(); ++i) {
        const QString &file = pXMLFileNames[i];
        const QString n = QString::number(std::max(lp, i + 1));
        const QString nameLine = QStringLiteral("Plik: \"") + QFileInfo(file).fileName() + QLatin1Char('"');
        if (!QFileInfo(file).isFile()) {
            outMessages << n + QStringLiteral(". ") + kMissing + QStringLiteral(" Niepoprawny JPK")
                        << nameLine << QStringLiteral("Nie istnieje w podanym katalogu !");
            allValid = false;
            continue;
        }
        TXmlParseError pe;
        const Outcome outcome = check(file, pe, done, total);
        done += QFileInfo(file).size();
        if (progress_)
            progress_(done, total);
        if (outcome == Outcome::Valid) {
            outMessages << n + QStringLiteral(". ") + kOK + QStringLiteral(" Poprawny JPK") << nameLine;
            continue;
        }
        allValid = false;
        outMessages << n + QStringLiteral(". ") + kErr + QStringLiteral(" Niepoprawny JPK") << nameLine;
        if (outcome == Outcome::BadStructure)
            outMessages << QStringLiteral("Błędna struktura XML\r\n") + pe.positionMessage();
        else
            outMessages << QStringLiteral("JPK niezgodny ze schematem XSD\r\n") + GetValidationResultText();
    }
    return allValid;
}
