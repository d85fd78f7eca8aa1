/*
 * Makes and checks enveloped XAdES signatures with libxml2 and xmlsec. sign() parses the input,
 * hangs a signature template under its root, adds the signed properties, lets xmlsec compute
 * digests and signature, and verifies the serialized result before returning it. When the key
 * lives on a token, xmlsec signs with a temporary key and the token's signature then replaces that
 * value. verify() repeats the check on finished bytes, using the certificate found in the
 * signature. Everything that is digested must be in the tree before signing starts.
 */
#include "signer/XadesSigner.h"

#include "common/LibXmlPtr.h"
#include "signer/OpenSslPtr.h"
#include "signer/XmlSecSession.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/membuf.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>

using namespace signer;

namespace {

constexpr const char *kXadesNs = "http://uri.etsi.org/01903/v1.3.2#";
constexpr const char *kSignedPropertiesType = "http://uri.etsi.org/01903#SignedProperties";

using DocPtr = XmlDocPtr;
using NodePtr = std::unique_ptr<xmlNode, TXmlRelease<xmlFreeNode>>;
using KeyPtr = std::unique_ptr<xmlSecKey, TXmlRelease<xmlSecKeyDestroy>>;
using KeyDataPtr = std::unique_ptr<xmlSecKeyData, TXmlRelease<xmlSecKeyDataDestroy>>;
using DsigPtr = std::unique_ptr<xmlSecDSigCtx, TXmlRelease<xmlSecDSigCtxDestroy>>;

const xmlChar *X(const char *s) {
    return reinterpret_cast<const xmlChar *>(s);
}

// Parsed without network, entities or DTD: the metadata carries none.
DocPtr parse(const QByteArray &xml) {
    // The upper limit of 64 MiB also keeps the size within the int that xmlReadMemory takes.
    if (xml.isEmpty() || xml.size() > 64 * 1024 * 1024)
        return nullptr;
    DocPtr doc(xmlReadMemory(xml.constData(), int(xml.size()), "document.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // intSubset is set when the document has a DOCTYPE; such a document is refused like malformed
    // XML, with a null result.
    if (!doc || doc->intSubset || !xmlDocGetRootElement(doc.get()))
        return nullptr;
    return doc;
}

xmlNode *addText(xmlNode *parent, xmlNs *ns, const char *name, const QByteArray &text) {
    // xmlNewTextChild escapes markup characters, so an issuer name such as "A & B" stays valid;
    // xmlNewChild would read the "&" as the start of an entity.
    return xmlNewTextChild(parent, ns, X(name), X(text.constData()));
}

void setId(xmlDoc *doc, xmlNode *node, const QByteArray &id) {
    xmlAttr *attr = xmlSetProp(node, X("Id"), X(id.constData()));
    xmlAddID(nullptr, doc, X(id.constData()), attr); // so "#id" resolves
}

// The certificate and key as xmlsec holds them; the key's certificate also
// goes into KeyInfo.
KeyPtr xmlsecKey(EVP_PKEY *pkey, X509 *cert) {
    // Each adopt takes ownership only when it succeeds.
    KeyPtr key(xmlSecKeyCreate());
    if (!key || !EVP_PKEY_up_ref(pkey))
        return nullptr;
    // Holds the extra reference just taken, so destroying the xmlsec key later leaves the caller's
    // pkey alive.
    PkeyPtr held(pkey);
    KeyDataPtr value(xmlSecOpenSSLEvpKeyAdopt(held.get()));
    if (!value)
        return nullptr;
    held.release();
    if (xmlSecKeySetValue(key.get(), value.get()) < 0)
        return nullptr;
    value.release();
    // Verification passes no certificate, as the public key alone is enough there.
    if (cert) {
        KeyDataPtr x509(xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id));
        if (!x509)
            return nullptr;
        // Two copies, because each of the two adopt calls below takes one for itself; the caller's
        // certificate stays the caller's.
        X509Ptr keyCert(X509_dup(cert)), listed(X509_dup(cert));
        if (!keyCert || !listed || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509.get(), keyCert.get()) < 0)
            return nullptr;
        keyCert.release();
        if (xmlSecOpenSSLKeyDataX509AdoptCert(x509.get(), listed.get()) < 0)
            return nullptr;
        listed.release();
        if (xmlSecKeyAdoptData(key.get(), x509.get()) < 0)
            return nullptr;
        x509.release();
    }
    return key;
}

// ds:Object/xades:QualifyingProperties with the SignedProperties.
void addQualifyingProperties(xmlDoc *doc, xmlNode *signature, xmlNs *ds, const QByteArray &sigId,
                             const QByteArray &propsId, const QByteArray &dataRefId, X509 *cert,
                             const QDateTime &signingTime) {
    xmlNode *object = xmlSecTmplSignatureAddObject(signature, nullptr, nullptr, nullptr);
    if (!object)
        throw TXadesSigner::Error("no ds:Object", false);
    // With a null namespace the new node inherits ds from its parent. The xades namespace is
    // declared on the node itself, so it can be set only once the node exists.
    xmlNode *qp = xmlNewChild(object, nullptr, X("QualifyingProperties"), nullptr);
    xmlNs *xades = xmlNewNs(qp, X(kXadesNs), X("xades"));
    xmlSetNs(qp, xades);
    xmlSetProp(qp, X("Target"), X(QByteArray("#" + sigId).constData()));

    xmlNode *props = xmlNewChild(qp, xades, X("SignedProperties"), nullptr);
    // This Id is the target of the second reference in SignedInfo, which puts the signing time and
    // the certificate's digest under the signature.
    setId(doc, props, propsId);
    xmlNode *sigProps = xmlNewChild(props, xades, X("SignedSignatureProperties"), nullptr);
    // The "Z" is literal text, so the time has to be converted first: 14:00 at +02:00 is written
    // as 12:00:00Z.
    addText(sigProps, xades, "SigningTime",
            signingTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1());
    xmlNode *certNode = xmlNewChild(xmlNewChild(sigProps, xades, X("SigningCertificate"), nullptr), xades,
                                    X("Cert"), nullptr);
    xmlNode *certDigest = xmlNewChild(certNode, xades, X("CertDigest"), nullptr);
    xmlNode *method = xmlNewChild(certDigest, ds, X("DigestMethod"), nullptr);
    xmlSetProp(method, X("Algorithm"), xmlSecHrefSha256);
    addText(certDigest, ds, "DigestValue", base64(digest(EVP_sha256(), derOf(cert))));
    xmlNode *issuerSerial = xmlNewChild(certNode, xades, X("IssuerSerial"), nullptr);
    addText(issuerSerial, ds, "X509IssuerName", nameText(X509_get_issuer_name(cert)));
    addText(issuerSerial, ds, "X509SerialNumber", serialText(cert));

    xmlNode *dataProps = xmlNewChild(props, xades, X("SignedDataObjectProperties"), nullptr);
    xmlNode *format = xmlNewChild(dataProps, xades, X("DataObjectFormat"), nullptr);
    // Points at the Id of the reference that covers the document, so the MIME type below describes
    // that data.
    xmlSetProp(format, X("ObjectReference"), X(QByteArray("#" + dataRefId).constData()));
    addText(format, xades, "MimeType", "text/xml");
}

QByteArray serialize(xmlDoc *doc) {
    xmlChar *mem = nullptr;
    int size = 0;
    // Not reformatted: the digests cover the text as it stands.
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "utf-8", 0);
    // Frees libxml's buffer on return; the QByteArray has its own copy. An empty result means
    // failure, which sign() turns into an error.
    const XmlCharPtr owned(mem);
    if (!mem)
        return {};
    return QByteArray(reinterpret_cast<const char *>(mem), size);
}

} // namespace

QByteArray TXadesSigner::sign(const QByteArray &xml, const TSigningKey &signingKey,
                              const QDateTime &signingTime) {
    // The certificate is needed in both cases; the private key may be in memory or on a token.
    if ((!signingKey.key && !signingKey.token) || !signingKey.cert)
        throw Error("no key", false);
    // Declared first, so it is destroyed after the documents, keys and contexts below.
    const TXmlSecSession session;
    DocPtr doc = parse(xml);
    // The one error here that passes true: the input is at fault. The others pass false.
    if (!doc)
        throw Error("the file to sign is not XML", true);
    xmlNode *root = xmlDocGetRootElement(doc.get());

    const QByteArray token = randomBytes(16).toHex();
    // Both Ids start with a letter because an XML ID may not start with a digit, which the 32
    // hexadecimal digits of the token may do.
    const QByteArray sigId = QByteArray("id-") + token;
    const QByteArray propsId = QByteArray("xades-id-") + token;
    const QByteArray dataRefId = "r-id-1";

    NodePtr made(xmlSecTmplSignatureCreateNsPref(doc.get(), xmlSecTransformInclC14NId,
                                                 xmlSecTransformRsaSha256Id, X(sigId.constData()), X("ds")));
    // Until the template is attached, made still owns it and frees it if this throws.
    if (!made || !xmlAddChild(root, made.get()))
        throw Error("no signature template", false);
    xmlNode *signature = made.release(); // the document's now
    xmlNs *ds = xmlSearchNsByHref(doc.get(), signature, xmlSecDSigNs);

    // The empty URI means the whole document that contains the signature.
    xmlNode *dataRef = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id,
                                                       X(dataRefId.constData()), X(""), nullptr);
    // Refers to an element that does not exist yet; addQualifyingProperties() creates it with this
    // Id before the signing.
    xmlNode *propsRef =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr,
                                        X(QByteArray("#" + propsId).constData()), X(kSignedPropertiesType));
    // Transforms run in the order they are added: the enveloped one first takes the signature
    // itself out, as a digest could not cover its own value, then C14N turns the rest into bytes.
    if (!dataRef || !propsRef || !xmlSecTmplReferenceAddTransform(dataRef, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(dataRef, xmlSecTransformInclC14NId) ||
        !xmlSecTmplReferenceAddTransform(propsRef, xmlSecTransformInclC14NId))
        throw Error("no references", false);
    if (xmlNode *value = xmlSecFindChild(signature, xmlSecNodeSignatureValue, xmlSecDSigNs))
        xmlSetProp(value, X("Id"), X(QByteArray("value-" + sigId).constData()));
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    xmlNode *x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    // Only an empty element here; xmlsec fills in the certificate attached to the signing key.
    if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
        throw Error("no KeyInfo", false);
    addQualifyingProperties(doc.get(), signature, ds, sigId, propsId, dataRefId, signingKey.cert.get(),
                            signingTime);

    DsigPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        throw Error("no signature context", false);
    // A key on a token cannot be handed to xmlsec: xmlsec makes the
    // references and SignedInfo with a key of its own for the moment, and
    // the token signs the SignedInfo xmlsec signed.
    PkeyPtr standIn;
    if (!signingKey.key) {
        standIn.reset(EVP_RSA_gen(2048));
        if (!standIn)
            throw Error("no stand-in key", false);
        // Makes xmlsec keep the canonical SignedInfo bytes, which the token needs below.
        ctx->flags |= XMLSEC_DSIG_FLAGS_STORE_SIGNATURE;
    }
    // The real certificate goes along even with the temporary key, so KeyInfo names the true
    // signer. The context owns the key from here on and frees it.
    ctx->signKey =
        xmlsecKey(signingKey.key ? signingKey.key.get() : standIn.get(), signingKey.cert.get()).release();
    // Fills in the digests, the SignatureValue and KeyInfo within the tree.
    if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        throw Error("signing failed", false);
    if (!signingKey.key) {
        xmlSecBufferPtr signedInfo =
            ctx->preSignMemBufMethod ? xmlSecTransformMemBufGetBuffer(ctx->preSignMemBufMethod) : nullptr;
        xmlNode *value = xmlSecFindChild(signature, xmlSecNodeSignatureValue, xmlSecDSigNs);
        if (!signedInfo || !value)
            throw Error("no SignedInfo to sign", false);
        const QByteArray c14n(reinterpret_cast<const char *>(xmlSecBufferGetData(signedInfo)),
                              qsizetype(xmlSecBufferGetSize(signedInfo)));
        // The token gets the full canonical bytes, not their digest, since signSha256() does the
        // hashing. Its ECertRefused passes through to the caller.
        const QByteArray signatureValue = base64(signingKey.token->signSha256(c14n));
        // Replacing the value breaks no digest: SignatureValue lies outside SignedInfo, and the
        // document's reference leaves the whole signature out.
        xmlNodeSetContent(value, X(signatureValue.constData()));
    }

    QByteArray out = serialize(doc.get());
    if (out.isEmpty())
        throw Error("no output", false);
    // A signature the gateway would refuse is found here, not there.
    {
        // Parsed again from the output bytes, so a change made by serialization would show. The
        // public key comes from the certificate, so a token key that does not belong to it fails
        // here too.
        DocPtr check = parse(out);
        xmlNode *sig =
            check ? xmlSecFindNode(xmlDocGetRootElement(check.get()), xmlSecNodeSignature, xmlSecDSigNs)
                  : nullptr;
        X509Ptr cert(X509_dup(signingKey.cert.get()));
        PkeyPtr pub(cert ? X509_get_pubkey(cert.get()) : nullptr);
        DsigPtr vctx(xmlSecDSigCtxCreate(nullptr));
        if (!sig || !pub || !vctx)
            throw Error("self-check failed", false);
        const xmlChar *ids[] = {X("Id"), nullptr};
        // Without a DTD the new tree knows no Id attributes, and the "#xades-id-..." reference
        // would not resolve.
        xmlSecAddIDs(check.get(), xmlDocGetRootElement(check.get()), ids);
        vctx->signKey = xmlsecKey(pub.get(), nullptr).release();
        // The return value tells only whether the processing ran; whether the signature matches is
        // in status, so both are tested.
        if (!vctx->signKey || xmlSecDSigCtxVerify(vctx.get(), sig) < 0 ||
            vctx->status != xmlSecDSigStatusSucceeded)
            throw Error("the signature does not verify", false);
    }
    return out;
}

// True means that the signature matches the key of the certificate it carries; the certificate's
// issuer and validity dates are not examined.
bool TXadesSigner::verify(const QByteArray &signedXml) {
    try {
        const TXmlSecSession session;
        DocPtr doc = parse(signedXml);
        xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        xmlNode *sig = root ? xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs) : nullptr;
        xmlNode *certNode = sig ? xmlSecFindNode(sig, xmlSecNodeX509Certificate, xmlSecDSigNs) : nullptr;
        if (!certNode)
            return false;
        const XmlCharPtr b64(xmlNodeGetContent(certNode));
        // fromBase64 skips characters outside the alphabet, so line breaks in the element do no
        // harm.
        const QByteArray der = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char *>(b64.get())));
        // d2i_X509 moves the pointer it is given, hence a separate variable. Bytes that are no
        // certificate give null, which ends in false below.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
        X509Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
        PkeyPtr pub(cert ? X509_get_pubkey(cert.get()) : nullptr);
        DsigPtr ctx(xmlSecDSigCtxCreate(nullptr));
        if (!pub || !ctx)
            return false;
        const xmlChar *ids[] = {X("Id"), nullptr};
        xmlSecAddIDs(doc.get(), root, ids);
        ctx->signKey = xmlsecKey(pub.get(), nullptr).release();
        return ctx->signKey && xmlSecDSigCtxVerify(ctx.get(), sig) >= 0 &&
               ctx->status == xmlSecDSigStatusSucceeded;
    } catch (const std::exception &) {
        // A failure of the check itself also counts as not verified; the caller cannot tell the
        // two apart.
        return false;
    }
}
