#pragma once

#include "jpkxml/XmlParseError.h"

#include <libxml/xmlschemas.h>

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The schema check of a SAX pass on a thread of its own: the parser's
// thread records the events the check needs (as xmlSchemaSAXPlug would
// hand them over) and goes on parsing, this thread replays them into a
// plugged validation context. A file checked while the other cores are
// idle is then checked in about the time of the check alone. The same
// events in the same order, each with the parser's line at the time, give
// the same verdict and the same messages as the plug in the parser's
// thread. Names are the parser's dictionary strings: the parser context
// must outlive finish().
class TXmlSchemaReplay {
public:
    // Throws TError when the validation context cannot be made.
    TXmlSchemaReplay(xmlSchemaPtr schema, const char *fileName, int schemaErrorCap);
    ~TXmlSchemaReplay();
    TXmlSchemaReplay(const TXmlSchemaReplay &) = delete;
    TXmlSchemaReplay &operator=(const TXmlSchemaReplay &) = delete;

    void startElement(int line, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
                      int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int nbDefaulted,
                      const xmlChar **attributes);
    void endElement(int line, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri);
    void text(int line, bool cdata, const xmlChar *ch, int len);

    // Waits until everything recorded is checked; the schema errors go to
    // into (the caller's scope). True when the check passed.
    bool finish(TXmlErrorScope *into);

private:
    enum class Kind : unsigned char { Start, End, Text, CData };
    struct Event {
        Kind kind;
        int line;
        const xmlChar *name[3]; // localname, prefix, URI
        int nbNamespaces = 0;
        int nbAttributes = 0;
        int nbDefaulted = 0;
        size_t pointers = 0; // into Batch::pointers: 2 per namespace, then 3 per attribute
        size_t bytes = 0;    // into Batch::bytes: text, or the attribute values
        size_t length = 0;
    };
    struct Batch {
        std::vector<Event> events;
        std::vector<const xmlChar *> pointers;
        std::string bytes;
        std::vector<size_t> valueEnds; // per attribute, its value's end in bytes
        bool last = false;
        void clear() {
            events.clear();
            pointers.clear();
            bytes.clear();
            valueEnds.clear();
            last = false;
        }
    };

    Event &add(Kind kind, int line);
    void send(bool last);
    void run();
    void replay(const Batch &b);

    xmlSchemaPtr schema_;
    std::string fileName_;
    int cap_;
    std::unique_ptr<Batch> filling_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_;
    std::atomic<size_t> queued_{0}; // full_.size(), for looking without the lock
    std::vector<std::unique_ptr<Batch>> spare_;
    bool done_ = false;
    bool finished_ = false;

    // Filled by the checking thread, read once it ended.
    bool valid_ = false;
    QStringList schemaErrors_;
    int schemaErrorCount_ = 0;
    QStringList otherErrors_;
    TXmlParseError parseError_;
    std::string failure_;

    // The checking thread's own: the event being replayed, for the locator.
    int line_ = 0;
    xmlSAXHandlerPtr sax_ = nullptr;
    void *userData_ = nullptr;
    std::vector<const xmlChar *> attributes_;
    size_t valueIndex_ = 0;

    std::thread thread_;
};
