/*
 * Moves the schema check off the parser's thread. The parser's thread appends SAX events to the
 * batch it is filling, and a full batch goes through a bounded queue to the checking thread, which
 * rebuilds each call and hands it to the plugged validation context. Emptied batches come back
 * through a spare list for reuse. One mutex guards the queue and the spare list, while a batch
 * itself belongs to one thread at a time and needs no lock. finish() sends the last batch and
 * joins the thread, and only then are the verdict and the errors read.
 */
#include "jpkxml/XmlSchemaReplay.h"

#include "common/Error.h"
#include "jpkxml/XmlPtr.h"

#include <libxml/parser.h>

#include <cstring>
#include <exception>

namespace {
// A batch goes over once it holds this many events or bytes; at most
// kInFlight wait, so memory stays small whichever thread is quicker.
constexpr size_t kBatchEvents = 4096;
constexpr size_t kBatchBytes = 1 << 17;
constexpr size_t kInFlight = 16;
// A thread that would wait looks again this many times first: the other
// one is rarely more than a batch away, and a thread put to sleep on a
// busy machine may wait long for its core again.
constexpr int kSpins = 4000;

// Gives up after kSpins looks whether or not ready() holds, so a caller must still wait on the
// condition afterwards.
template <class Ready> void spinFor(Ready ready) {
    for (int i = 0; i < kSpins && !ready(); ++i)
        __builtin_ia32_pause();
}

struct Unplug {
    void operator()(xmlSchemaSAXPlugPtr p) const { xmlSchemaSAXUnplug(p); }
};
} // namespace

// The validation context is made on the new thread, so a failure to make it comes out of finish(),
// not from here.
TXmlSchemaReplay::TXmlSchemaReplay(xmlSchemaPtr schema, const char *fileName, int schemaErrorCap)
    : schema_(schema), fileName_(fileName ? fileName : ""), cap_(schemaErrorCap),
      filling_(std::make_unique<Batch>()) {
    // libxml2's global state has to be set up before a second thread uses the library.
    xmlInitParser();
    thread_ = std::thread([this] { run(); });
}

// A thread still joinable when destroyed would end the program, so an unfinished check is run to
// its end here and its result dropped.
TXmlSchemaReplay::~TXmlSchemaReplay() {
    if (!finished_) {
        try {
            finish(nullptr);
        } catch (...) {
        }
    }
}

// The limits are tested before the event goes in, so a batch may pass them: one holding 131071
// bytes still takes a text of any length.
TXmlSchemaReplay::Event &TXmlSchemaReplay::add(Kind kind, int line) {
    Batch &b = *filling_;
    if (b.events.size() >= kBatchEvents || b.bytes.size() >= kBatchBytes)
        send(false);
    // send() may have swapped the batch, so filling_ is read afresh; b can refer to one already
    // handed over.
    Event &e = filling_->events.emplace_back();
    e.kind = kind;
    e.line = line;
    // Offsets, not addresses: both buffers may move as they grow, so addresses are taken only in
    // replay().
    e.pointers = filling_->pointers.size();
    e.bytes = filling_->bytes.size();
    return e;
}

void TXmlSchemaReplay::startElement(int line, const xmlChar *localname, const xmlChar *prefix,
                                    const xmlChar *uri, int nbNamespaces, const xmlChar **namespaces,
                                    int nbAttributes, int nbDefaulted, const xmlChar **attributes) {
    Event &e = add(Kind::Start, line);
    Batch &b = *filling_;
    e.name[0] = localname;
    e.name[1] = prefix;
    e.name[2] = uri;
    e.nbNamespaces = nbNamespaces;
    e.nbAttributes = nbAttributes;
    e.nbDefaulted = nbDefaulted;
    for (int i = 0; i < 2 * nbNamespaces; ++i)
        b.pointers.push_back(namespaces[i]);
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar **at = attributes + 5 * i;
        b.pointers.push_back(at[0]);
        b.pointers.push_back(at[1]);
        b.pointers.push_back(at[2]);
        // The value lies in the parser's input: copied.
        b.bytes.append(reinterpret_cast<const char *>(at[3]), size_t(at[4] - at[3]));
        b.valueEnds.push_back(b.bytes.size());
    }
}

void TXmlSchemaReplay::endElement(int line, const xmlChar *localname, const xmlChar *prefix,
                                  const xmlChar *uri) {
    Event &e = add(Kind::End, line);
    e.name[0] = localname;
    e.name[1] = prefix;
    e.name[2] = uri;
}

void TXmlSchemaReplay::text(int line, bool cdata, const xmlChar *ch, int len) {
    Event &e = add(cdata ? Kind::CData : Kind::Text, line);
    filling_->bytes.append(reinterpret_cast<const char *>(ch), size_t(len));
    e.length = size_t(len);
}

void TXmlSchemaReplay::send(bool last) {
    filling_->last = last;
    spinFor([&] { return queued_.load(std::memory_order_acquire) < kInFlight; });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return full_.size() < kInFlight || done_; });
    full_.push_back(std::move(filling_));
    // Stored under the lock, but read without it by spinning threads as a hint; the wait on full_
    // decides.
    queued_.store(full_.size(), std::memory_order_release);
    // A spare batch has been cleared but its vectors keep their capacity, which saves allocating
    // again.
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        filling_ = std::make_unique<Batch>();
    }
    lock.unlock();
    changed_.notify_all();
}

bool TXmlSchemaReplay::finish(TXmlErrorScope *into) {
    if (!finished_) {
        // Set before sending, so a later call, or the destructor after a throw, doesn't send or
        // join twice.
        finished_ = true;
        send(true);
        thread_.join();
    }
    if (!failure_.empty())
        throw TError(failure_);
    if (into) {
        if (parseError_.failed())
            into->setParseError(parseError_);
        into->absorb(schemaErrors_, schemaErrorCount_, otherErrors_);
    }
    return valid_;
}

void TXmlSchemaReplay::replay(const Batch &b) {
    for (const Event &e : b.events) {
        line_ = e.line;
        switch (e.kind) {
        case Kind::Start: {
            const xmlChar *const *p = b.pointers.data() + e.pointers;
            attributes_.resize(size_t(5 * e.nbAttributes));
            size_t from = e.bytes;
            // With 2 namespaces, p[0] to p[3] are their prefixes and URIs, and the attributes'
            // names start at p[4], three pointers each.
            const xmlChar *const *at = p + 2 * e.nbNamespaces;
            for (int i = 0; i < e.nbAttributes; ++i) {
                attributes_[size_t(5 * i)] = at[3 * i];
                attributes_[size_t(5 * i + 1)] = at[3 * i + 1];
                attributes_[size_t(5 * i + 2)] = at[3 * i + 2];
                // One end per attribute of the batch, in their order.
                const size_t to = b.valueEnds[valueIndex_++];
                // Values lie back to back: from byte 10, "ab" and "c" have the ends 12 and 13, so
                // they span 10 to 12 and 12 to 13.
                attributes_[size_t(5 * i + 3)] = reinterpret_cast<const xmlChar *>(b.bytes.data() + from);
                attributes_[size_t(5 * i + 4)] = reinterpret_cast<const xmlChar *>(b.bytes.data() + to);
                from = to;
            }
            if (sax_->startElementNs)
                sax_->startElementNs(userData_, e.name[0], e.name[1], e.name[2], e.nbNamespaces,
                                     const_cast<const xmlChar **>(p), e.nbAttributes, e.nbDefaulted,
                                     attributes_.data());
            break;
        }
        case Kind::End:
            if (sax_->endElementNs)
                sax_->endElementNs(userData_, e.name[0], e.name[1], e.name[2]);
            break;
        case Kind::Text:
            if (sax_->characters)
                sax_->characters(userData_, reinterpret_cast<const xmlChar *>(b.bytes.data() + e.bytes),
                                 int(e.length));
            break;
        case Kind::CData:
            if (sax_->cdataBlock)
                sax_->cdataBlock(userData_, reinterpret_cast<const xmlChar *>(b.bytes.data() + e.bytes),
                                 int(e.length));
            break;
        }
    }
}

void TXmlSchemaReplay::run() {
    TXmlErrorScope errors(cap_);
    XmlSchemaValidCtxtPtr vctxt(xmlSchemaNewValidCtxt(schema_));
    std::unique_ptr<xmlSchemaSAXPlugStruct, Unplug> plug;
    if (vctxt)
        plug.reset(xmlSchemaSAXPlug(vctxt.get(), &sax_, &userData_));
    // Without a plug the loop below still runs and empties the queue; otherwise the parser's
    // thread would block once kInFlight batches wait.
    if (!plug)
        failure_ = "nie można rozpocząć sprawdzania zgodności ze schematem XSD";
    else
        xmlSchemaValidateSetLocator(
            vctxt.get(),
            [](void *c, const char **file, unsigned long *line) {
                auto *self = static_cast<TXmlSchemaReplay *>(c);
                if (file)
                    *file = self->fileName_.empty() ? nullptr : self->fileName_.c_str();
                if (line)
                    *line = static_cast<unsigned long>(self->line_);
                return 0;
            },
            this);
    for (;;) {
        std::unique_ptr<Batch> b;
        spinFor([&] { return queued_.load(std::memory_order_acquire) > 0; });
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !full_.empty(); });
            b = std::move(full_.front());
            full_.pop_front();
            queued_.store(full_.size(), std::memory_order_release);
        }
        changed_.notify_all();
        // Read now, because clear() resets it.
        const bool last = b->last;
        // valueEnds starts anew in each batch, so its index does too.
        valueIndex_ = 0;
        if (plug) {
            try {
                replay(*b);
            } catch (const std::exception &e) {
                failure_ = e.what();
                // Ends the replay but not the loop: later batches are taken and discarded, and the
                // verdict becomes false.
                plug.reset();
            }
        }
        b->clear();
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(b));
        }
        if (last)
            break;
    }
    valid_ = plug && xmlSchemaIsValid(vctxt.get()) == 1;
    // The plug points to the validation context, so it goes first.
    plug.reset();
    vctxt.reset();
    schemaErrors_ = errors.schemaErrors();
    schemaErrorCount_ = errors.schemaErrorCount();
    otherErrors_ = errors.otherErrors();
    parseError_ = errors.parseError();
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}
