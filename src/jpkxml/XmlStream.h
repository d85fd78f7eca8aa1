#pragma once

#include "jpkxml/XmlParseError.h"

#include <libxml/xmlreader.h>

#include <QString>

#include <functional>
#include <string_view>

// One line of a dump as the streaming walker yields it: the local name of an
// element or attribute and its value (an element's value is the value of its
// first child node). The value's view stays valid only during the call; the
// name is a string of the walk's parser dictionary, valid for the whole walk
// (TXmlRowJoin keeps it while a line waits for the next).
struct TXmlDumpItem {
    std::string_view name;
    std::string_view value;
    int depth = 0;              // of the element (an attribute: of its element)
    bool attribute = false;     // attribute or namespace declaration
    bool namespaceDecl = false; // a namespace declaration (xmlns, xmlns:p)
};

// Streaming walks over a file with libxml2's reader: memory stays flat
// whatever the file size. The lines come in the order of a DOM dump: an
// element, then its attributes, then its children.
class TXmlStream {
public:
    enum class Mode {
        Full,  // every element and attribute
        Header // the root's attributes left out; among siblings, stop at the
               // first SprzedazWiersz or ZakupWiersz that is not a first child;
               // stop at a JPK_V7 file's Ewidencja
    };
    // Return false to stop the walk (the walk then still counts as a success).
    using Sink = std::function<bool(const TXmlDumpItem &)>;
    using Progress = std::function<void(qint64 bytesRead)>;

    // False when the file cannot be read or is not well-formed; error then
    // says why. Lines before the fault have been handed to sink.
    static bool walk(const QString &path, Mode mode, const Sink &sink, TXmlParseError *error = nullptr,
                     const Progress &progress = {});

    // Namespace URI and local name of the root element; false (with error)
    // when the file does not get that far.
    static bool rootElement(const QString &path, QString *nsUri, QString *localName, TXmlParseError *error);

    // Opens a reader with the options of this folder (no network, no DTD,
    // no entity expansion; whitespace-only text dropped unless keepBlanks).
    // A file with a document type declaration gets no reader: the refusal
    // is raised into the active TXmlErrorScope. The caller frees it.
    static xmlTextReaderPtr openReader(const QString &path, bool keepBlanks = false);
};
