/*
 * Tells whether an InitUpload document can be sent out for signing, and whether the file that
 * comes back is that same document with a valid signature. The check first settles the shape: a
 * single signature, either inside InitUpload or wrapped around it, with a reference that covers
 * the whole metadata. Then xmlsec verifies the signature, and last the metadata is taken out and
 * compared with the export in canonical form. The steps depend on this order, since extraction
 * relies on the element found during the coverage step. The first failed step decides the verdict
 * and the message.
 */
#include "signer/SignedMetadata.h"

#include "signer/OpenSslPtr.h"
#include "signer/XmlSecSession.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <QList>
#include <QRegularExpression>

#include <memory>

using namespace signer;

namespace {

constexpr const char *kMf = "http://e-dokumenty.mf.gov.pl";
constexpr const char *kDs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char *kXades = "http://uri.etsi.org/01903/v1.3.2#";

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
struct DsigFree {
    void operator()(xmlSecDSigCtx *c) const { xmlSecDSigCtxDestroy(c); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

using Verdict = TSignedMetadata::Verdict;
using Result = TSignedMetadata::Result;

Result fail(Verdict v, const QString &why) {
    return {v, why};
}

DocPtr parse(const QByteArray &xml) {
    // The size limit also keeps the cast to int below in range.
    if (xml.isEmpty() || xml.size() > 64 * 1024 * 1024)
        return nullptr;
    DocPtr doc(xmlReadMemory(xml.constData(), int(xml.size()), "metadata.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A document with a DOCTYPE is refused, so no entities or attribute defaults declared there
    // can change the content. Callers can rely on a root element when the result is not null.
    if (!doc || doc->intSubset || !xmlDocGetRootElement(doc.get()))
        return nullptr;
    return doc;
}

// Compares the namespace URI, not the prefix, so "ds:Signature" and a "Signature" under a default
// namespace are the same. A null node gives false.
bool is(xmlNode *n, const char *ns, const char *name) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns) &&
           xmlStrEqual(n->name, BAD_CAST name);
}

// Direct children only, in document order. A null parent gives an empty list, whose value(0) is
// null again, so lookups can be chained without checks in between.
QList<xmlNode *> children(xmlNode *parent, const char *ns, const char *name) {
    QList<xmlNode *> out;
    for (xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (is(c, ns, name))
            out.append(c);
    return out;
}

// Visits n, its subtree and also the siblings that follow n, adding matches in document order.
// Starting at the root covers the whole document.
void descendants(xmlNode *n, const char *ns, const char *name, QList<xmlNode *> &out) {
    for (; n; n = n->next) {
        if (is(n, ns, name))
            out.append(n);
        descendants(n->children, ns, name, out);
    }
}

// A missing attribute and an empty one both give an empty string; a caller that must tell them
// apart needs xmlHasProp.
QString attr(xmlNode *n, const char *name) {
    xmlChar *v = xmlGetNoNsProp(n, BAD_CAST name);
    const QString s = v ? QString::fromUtf8(reinterpret_cast<const char *>(v)) : QString();
    xmlFree(v);
    return s;
}

QByteArray text(xmlNode *n) {
    xmlChar *v = xmlNodeGetContent(n);
    const QByteArray s = v ? QByteArray(reinterpret_cast<const char *>(v)) : QByteArray();
    xmlFree(v);
    return s;
}

// Changes the tree in place: "<a> <b>1</b><!--x--></a>" becomes "<a><b>1</b></a>". Text with any
// visible character is kept whole, blanks included.
void dropBlanks(xmlNode *n) {
    while (n) {
        // Read before the node may be freed.
        xmlNode *next = n->next;
        if (n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else {
            dropBlanks(n->children);
        }
        n = next;
    }
}

// The metadata as data: exclusive C14N without the blanks between elements
// (InitUpload has no mixed content), so a signer that adds a line break
// before its signature still signs the same metadata.
QByteArray canonical(xmlDoc *doc) {
    // This alters the caller's document, so canonical() has to be the last use of it.
    dropBlanks(doc->children);
    xmlChar *out = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &out);
    const QByteArray c = n > 0 ? QByteArray(reinterpret_cast<const char *>(out), n) : QByteArray();
    xmlFree(out);
    return c;
}

// A reference may change the form of what it covers, never leave a part out.
bool transformsOk(xmlNode *reference, bool enveloped) {
    static const QStringList c14n{
        QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"),
        QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments"),
        QStringLiteral("http://www.w3.org/2006/12/xml-c14n11"),
        QStringLiteral("http://www.w3.org/2006/12/xml-c14n11#WithComments"),
        QStringLiteral("http://www.w3.org/2001/10/xml-exc-c14n#"),
        QStringLiteral("http://www.w3.org/2001/10/xml-exc-c14n#WithComments")};
    // Matched after all whitespace is removed. The anchors admit this one expression with any
    // prefix, so "not(ancestor-or-self::ds:Signature)" passes, and the same with "and ..." added
    // does not.
    static const QRegularExpression notSignature(
        QStringLiteral("^not\\(ancestor-or-self::[A-Za-z_][\\w.-]*:Signature\\)$"));
    // Each transform has to be on the list for its kind of signature; a reference without
    // transforms passes, as it covers its target unchanged.
    for (xmlNode *t : children(children(reference, kDs, "Transforms").value(0), kDs, "Transform")) {
        const QString alg = attr(t, "Algorithm");
        if (c14n.contains(alg))
            continue;
        // Leaving the signature out makes sense only when it sits inside the metadata, and base64
        // decoding only when the metadata sits inside the signature.
        if (enveloped && alg == QLatin1String("http://www.w3.org/2000/09/xmldsig#enveloped-signature"))
            continue;
        if (!enveloped && alg == QLatin1String("http://www.w3.org/2000/09/xmldsig#base64"))
            continue;
        if (enveloped && alg == QLatin1String("http://www.w3.org/TR/1999/REC-xpath-19991116")) {
            QString expr = QString::fromUtf8(text(children(t, kDs, "XPath").value(0)));
            expr.remove(QRegularExpression(QStringLiteral("\\s")));
            if (notSignature.match(expr).hasMatch())
                continue;
        }
        return false;
    }
    return true;
}

// Depth-first search through n, its following siblings and their subtrees; the first element in
// document order with this Id is returned.
xmlNode *elementWithId(xmlNode *n, const QString &id) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (attr(n, "Id") == id)
            return n;
        if (xmlNode *found = elementWithId(n->children, id))
            return found;
    }
    return nullptr;
}

// Whether the signature verifies with one of the certificates of its KeyInfo.
bool verifies(xmlDoc *doc, xmlNode *signature) {
    const xmlChar *ids[] = {BAD_CAST "Id", nullptr};
    // Without a DTD libxml2 does not know that "Id" is an ID attribute, and references such as
    // "#data" would not resolve.
    xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
    QList<xmlNode *> certNodes;
    descendants(children(signature, kDs, "KeyInfo").value(0), kDs, "X509Certificate", certNodes);
    for (xmlNode *c : certNodes) {
        QByteArray b64 = text(c);
        b64.replace('\n', "").replace('\r', "").replace(' ', "");
        const QByteArray der = QByteArray::fromBase64(b64);
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
        X509Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
        EVP_PKEY *pub = cert ? X509_get_pubkey(cert.get()) : nullptr;
        if (!pub)
            continue;
        std::unique_ptr<xmlSecDSigCtx, DsigFree> ctx(xmlSecDSigCtxCreate(nullptr));
        // On success the key data owns pub, so it is freed by hand only when this fails.
        xmlSecKeyDataPtr value = ctx ? xmlSecOpenSSLEvpKeyAdopt(pub) : nullptr;
        if (!value) {
            EVP_PKEY_free(pub);
            continue;
        }
        ctx->signKey = xmlSecKeyCreate();
        // Ownership moves once more: after a successful call the key owns value, and the context
        // frees the key.
        if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, value) < 0) {
            xmlSecKeyDataDestroy(value);
            continue;
        }
        // Only the document itself may be referenced, so verification fetches no files or network
        // addresses.
        ctx->enabledReferenceUris =
            xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
        // Both tests are needed: the call also returns 0 when it ran properly but found the
        // signature invalid, and only the status tells that.
        if (xmlSecDSigCtxVerify(ctx.get(), signature) >= 0 && ctx->status == xmlSecDSigStatusSucceeded)
            return true;
    }
    return false;
}

} // namespace

// Needs a non-null why, which is written only when the answer is false.
bool TSignedMetadata::isUnsigned(const QByteArray &metadata, QString *why) {
    DocPtr doc = parse(metadata);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!is(root, kMf, "InitUpload")) {
        *why = QStringLiteral("Plik nie jest dokumentem metadanych InitUpload.");
        return false;
    }
    QList<xmlNode *> sigs;
    // Searches at every depth, whereas AuthData below counts only directly under InitUpload.
    descendants(root, kDs, "Signature", sigs);
    if (!sigs.isEmpty()) {
        *why = QStringLiteral("Metadane są już podpisane.");
        return false;
    }
    if (!children(root, kMf, "AuthData").isEmpty()) {
        *why =
            QStringLiteral("Metadane zawierają dane autoryzujące; podpis zaufany nie może im towarzyszyć.");
        return false;
    }
    return true;
}

TSignedMetadata::Result TSignedMetadata::check(const QByteArray &exported, const QByteArray &signedFile) {
    DocPtr original = parse(exported);
    if (!original)
        return fail(Verdict::NotXml,
                    QStringLiteral("Nie można odczytać metadanych wyeksportowanych do podpisu."));
    DocPtr doc = parse(signedFile);
    if (!doc)
        return fail(Verdict::NotXml, QStringLiteral("Podpisany plik nie jest dokumentem XML."));
    xmlNode *root = xmlDocGetRootElement(doc.get());
    QList<xmlNode *> sigs;
    descendants(root, kDs, "Signature", sigs);
    if (sigs.isEmpty())
        return fail(Verdict::NotSigned, QStringLiteral("Plik nie zawiera podpisu (ds:Signature)."));
    if (sigs.size() > 1)
        return fail(Verdict::BadSignature, QStringLiteral("Plik zawiera więcej niż jeden podpis."));
    xmlNode *sig = sigs.first();
    // Two layouts are accepted: the Signature is the root and holds the metadata, or it is a
    // direct child of the InitUpload root.
    const bool enveloping = sig == root;
    if (!enveloping && !(is(root, kMf, "InitUpload") && sig->parent == root))
        return fail(
            Verdict::BadSignature,
            QStringLiteral("Podpis nie jest ani otaczany (w InitUpload), ani otaczający (InitUpload w "
                           "podpisie)."));

    // The reference that covers the whole metadata.
    xmlNode *signedInfo = children(sig, kDs, "SignedInfo").value(0);
    xmlNode *dataObject = nullptr;
    bool covered = false;
    // References that do not cover the metadata, such as one to the XAdES properties, are passed
    // over; they neither help nor fail the check here.
    for (xmlNode *r : children(signedInfo, kDs, "Reference")) {
        const QString uri = attr(r, "URI");
        if (enveloping) {
            // "#obj" looks for the Id "obj". The target must be a ds:Object directly in the
            // signature and must not hold the XAdES properties, which are data about the
            // signature.
            xmlNode *target = uri.size() > 1 ? elementWithId(sig->children, uri.mid(1)) : nullptr;
            if (target && target->parent == sig && is(target, kDs, "Object") &&
                children(target, kXades, "QualifyingProperties").isEmpty() && transformsOk(r, false)) {
                dataObject = target;
                covered = true;
            }
        } else if ((uri.isEmpty() && xmlHasProp(r, BAD_CAST "URI")) ||
                   (!attr(root, "Id").isEmpty() && uri == QLatin1Char('#') + attr(root, "Id"))) {
            covered = covered || transformsOk(r, true);
        }
    }
    if (!covered)
        return fail(Verdict::BadSignature, QStringLiteral("Podpis nie obejmuje całych metadanych."));

    {
        const TXmlSecSession session;
        // A separate parse, so the IDs registered for verification do not touch doc, which is
        // still needed below. It is declared after the session and therefore freed before it.
        DocPtr check = parse(signedFile);
        QList<xmlNode *> s;
        descendants(xmlDocGetRootElement(check.get()), kDs, "Signature", s);
        if (!verifies(check.get(), s.value(0)))
            return fail(Verdict::BadSignature,
                        QStringLiteral("Podpis nie daje się zweryfikować certyfikatem zawartym w pliku "
                                       "(plik zmieniono po podpisaniu albo podpis jest uszkodzony)."));
    }

    // The metadata as signed.
    DocPtr signedMeta;
    if (enveloping) {
        xmlNode *element = nullptr;
        // The object may hold the metadata as an element or as base64 text; the first child
        // element decides for the former.
        for (xmlNode *c = dataObject->children; c && !element; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                element = c;
        if (element) {
            signedMeta.reset(xmlNewDoc(BAD_CAST "1.0"));
            xmlNode *copy = xmlDocCopyNode(element, signedMeta.get(), 1);
            xmlDocSetRootElement(signedMeta.get(), copy);
            // The copied element may use namespaces declared on the signature around it; this
            // gives the new document its own declarations.
            xmlReconciliateNs(signedMeta.get(), copy);
        } else {
            QByteArray b64 = text(dataObject);
            b64.replace('\n', "").replace('\r', "").replace(' ', "").replace('\t', "");
            const QByteArray decoded = QByteArray::fromBase64(b64);
            // Identical bytes settle the matter. Otherwise the decoded text is parsed and compared
            // in canonical form, so a mere change of layout is still accepted.
            if (decoded == exported)
                return {};
            signedMeta = parse(decoded);
        }
    } else {
        // Works on a deep copy with the signature removed, which leaves the metadata as it was
        // before signing apart from blanks that canonical() drops.
        signedMeta.reset(xmlCopyDoc(doc.get(), 1));
        QList<xmlNode *> s;
        descendants(xmlDocGetRootElement(signedMeta.get()), kDs, "Signature", s);
        for (xmlNode *n : s) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
    }
    // Also catches decoded text that did not parse, which leaves signedMeta null.
    if (!signedMeta || !is(xmlDocGetRootElement(signedMeta.get()), kMf, "InitUpload"))
        return fail(Verdict::OtherMetadata,
                    QStringLiteral("Podpisany plik nie zawiera metadanych InitUpload."));
    // The signature only shows that the file is unchanged since signing; this comparison ties it
    // to the metadata exported for this upload.
    if (canonical(signedMeta.get()) != canonical(original.get()))
        return fail(Verdict::OtherMetadata,
                    QStringLiteral("Podpisany plik zawiera inne metadane niż wyeksportowane do podpisu tej "
                                   "wysyłki."));
    return {};
}
