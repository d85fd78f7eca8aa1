/*
 * Checks an XAdES signature over an InitUpload document and returns the signed content with the
 * signer's certificate. The structure is examined first, to establish which reference covers the
 * document and which certificate the signed properties name; only then does xmlsec do the
 * cryptography, with that certificate's key. The content returned is a separate copy made from the
 * part that the accepted reference covers. The order of checks decides which code is reported when
 * several things are wrong.
 */
#include "XadesVerifier.h"

#include "XmlSec.h"

#include <QRegularExpression>

#include <openssl/bn.h>

#include <xmlsec/openssl/crypto.h>
#include <xmlsec/transforms.h>

namespace {
const char *kSignedPropertiesType = "http://uri.etsi.org/01903#SignedProperties";

XadesVerifier::Result fail(int code, const QString &detail) {
    XadesVerifier::Result r;
    r.code = code;
    r.detail = detail;
    return r;
}

// Serves the certificate digest in the signed properties only; digests of references are governed
// by enableTransforms, whose list is different. An unknown URI gives null, which verify turns into
// 112.
const EVP_MD *digestFor(const QString &uri) {
    if (uri == QLatin1String("http://www.w3.org/2000/09/xmldsig#sha1"))
        return EVP_sha1();
    if (uri == QLatin1String("http://www.w3.org/2001/04/xmlenc#sha256"))
        return EVP_sha256();
    if (uri == QLatin1String("http://www.w3.org/2001/04/xmldsig-more#sha384"))
        return EVP_sha384();
    if (uri == QLatin1String("http://www.w3.org/2001/04/xmlenc#sha512"))
        return EVP_sha512();
    return nullptr;
}

// Base64 in XML is often wrapped over several lines, and XPath text may be indented; both are
// compared or decoded without whitespace.
QString compact(QString s) {
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

bool isC14n(const QString &uri) {
    static const QStringList known{
        QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"),
        QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments"),
        QStringLiteral("http://www.w3.org/2006/12/xml-c14n11"),
        QStringLiteral("http://www.w3.org/2006/12/xml-c14n11#WithComments"),
        QStringLiteral("http://www.w3.org/2001/10/xml-exc-c14n#"),
        QStringLiteral("http://www.w3.org/2001/10/xml-exc-c14n#WithComments")};
    return known.contains(uri);
}

// What a reference is meant to cover, which decides the transforms it may use besides
// canonicalisation.
enum class Covers { Enveloped, Enveloping, SignedProperties };

// A reference may only change the form of what it covers, never leave a
// part of it out: the enveloped form leaves the signature out by the
// enveloped-signature transform or by the XPath filter the Ministry's
// example uses; the enveloping form may carry the metadata in Base64.
bool transformsOk(xmlNode *reference, Covers covers, QString *why) {
    xmlNode *transforms = xml::firstChild(reference, xml::kNsDs, "Transforms");
    for (xmlNode *t : xml::children(transforms, xml::kNsDs, "Transform")) {
        const QString alg = xml::attr(t, "Algorithm");
        if (isC14n(alg))
            continue;
        if (covers == Covers::Enveloped &&
            alg == QLatin1String("http://www.w3.org/2000/09/xmldsig#enveloped-signature"))
            continue;
        if (covers == Covers::Enveloping && alg == QLatin1String("http://www.w3.org/2000/09/xmldsig#base64"))
            continue;
        if (covers == Covers::Enveloped &&
            alg == QLatin1String("http://www.w3.org/TR/1999/REC-xpath-19991116")) {
            // Anchored at both ends, so the filter must be this one condition: "not(
            // ancestor-or-self::ds:Signature )" passes once its spaces are gone, but the same text
            // followed by "and ..." does not. A prefix is required because in XPath 1.0 an
            // unprefixed name means no namespace.
            static const QRegularExpression re(
                QStringLiteral("^not\\(ancestor-or-self::[A-Za-z_][\\w.-]*:Signature\\)$"));
            const QString expr = compact(xml::text(xml::firstChild(t, xml::kNsDs, "XPath")));
            if (re.match(expr).hasMatch())
                continue;
            *why =
                QStringLiteral("przekształcenie XPath \"%1\" wyłącza z podpisu część metadanych").arg(expr);
            return false;
        }
        *why = QStringLiteral("niedozwolone przekształcenie %1").arg(alg);
        return false;
    }
    return true;
}

// Depth-first search through node, its descendants and its following siblings; the first match in
// document order wins. Pass a parent's children to stay inside that parent.
xmlNode *elementWithId(xmlNode *node, const QString &id) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (xml::attr(node, "Id") == id)
            return node;
        if (xmlNode *found = elementWithId(node->children, id))
            return found;
    }
    return nullptr;
}

// BN_dec2bn returns how many characters it used, so comparing that with the length demands that
// the whole text is a number: "12a" uses 2 of 3 and fails. BIGNUM is used because serials can
// exceed 64 bits.
bool serialMatches(X509 *cert, const QString &decimal) {
    BIGNUM *declared = nullptr;
    const QByteArray d = decimal.trimmed().toLatin1();
    if (d.isEmpty() || BN_dec2bn(&declared, d.constData()) != d.size())
        return false;
    std::unique_ptr<BIGNUM, crypto::Free> declaredOwner(declared);
    std::unique_ptr<BIGNUM, crypto::Free> actual(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    return actual && BN_cmp(actual.get(), declared) == 0;
}

// xmlsec allows every transform while a list is empty; once something is added, only the listed
// ones work. Canonicalisation goes into both lists because it appears both in a reference's
// Transforms and as the CanonicalizationMethod. Digest methods count as reference transforms, RSA
// and ECDSA methods as signature transforms.
void enableTransforms(xmlSecDSigCtx *ctx) {
    for (xmlSecTransformId id : {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
                                 xmlSecTransformInclC14N11Id, xmlSecTransformInclC14N11WithCommentsId,
                                 xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId}) {
        xmlSecDSigCtxEnableReferenceTransform(ctx, id);
        xmlSecDSigCtxEnableSignatureTransform(ctx, id);
    }
    for (xmlSecTransformId id :
         {xmlSecTransformEnvelopedId, xmlSecTransformBase64Id, xmlSecTransformXPathId,
          xmlSecOpenSSLTransformSha256Id, xmlSecOpenSSLTransformSha384Id, xmlSecOpenSSLTransformSha512Id})
        xmlSecDSigCtxEnableReferenceTransform(ctx, id);
    for (xmlSecTransformId id : {xmlSecOpenSSLTransformRsaSha256Id, xmlSecOpenSSLTransformRsaSha384Id,
                                 xmlSecOpenSSLTransformRsaSha512Id, xmlSecOpenSSLTransformEcdsaSha256Id,
                                 xmlSecOpenSSLTransformEcdsaSha384Id, xmlSecOpenSSLTransformEcdsaSha512Id})
        xmlSecDSigCtxEnableSignatureTransform(ctx, id);
}
} // namespace

// The signature may envelop the document or sit directly under its root. sig has to belong to doc,
// since Ids and references are resolved within it. Each failure returns at once with a code and a
// detail text.
XadesVerifier::Result XadesVerifier::verify(xmlDoc *doc, xmlNode *sig) {
    xmlNode *root = xmlDocGetRootElement(doc);
    xmlNode *signedInfo = xml::firstChild(sig, xml::kNsDs, "SignedInfo");
    const QList<xmlNode *> refs = xml::children(signedInfo, xml::kNsDs, "Reference");

    // XAdES-BES: qualifying properties aimed at this signature, with the
    // signing time and certificate, covered by a reference of their own.
    const QString sigId = xml::attr(sig, "Id");
    xmlNode *qp = nullptr;
    for (xmlNode *object : xml::children(sig, xml::kNsDs, "Object"))
        if (xmlNode *q = xml::firstChild(object, xml::kNsXades, "QualifyingProperties"))
            qp = q;
    if (!qp)
        return fail(111, QStringLiteral("brak xades:QualifyingProperties (przestrzeń %1)")
                             .arg(QLatin1String(xml::kNsXades)));
    // The Id must not be empty, or a bare "#" would count as a match. For Id "s1" the Target has
    // to be exactly "#s1".
    if (sigId.isEmpty() || xml::attr(qp, "Target") != QLatin1Char('#') + sigId)
        return fail(111, QStringLiteral("xades:QualifyingProperties/@Target nie wskazuje ds:Signature/@Id"));
    xmlNode *sp = xml::firstChild(qp, xml::kNsXades, "SignedProperties");
    const QString spId = xml::attr(sp, "Id");
    xmlNode *ssp = xml::firstChild(sp, xml::kNsXades, "SignedSignatureProperties");
    if (!sp || spId.isEmpty() || !ssp)
        return fail(111, QStringLiteral(
                             "brak xades:SignedProperties z atrybutem Id i xades:SignedSignatureProperties"));
    if (!xml::firstChild(ssp, xml::kNsXades, "SigningTime"))
        return fail(111, QStringLiteral("brak xades:SigningTime"));
    xmlNode *signingCert = xml::firstChild(ssp, xml::kNsXades, "SigningCertificate");
    // The newer element is tried only when the older one is absent; both hold Cert children with a
    // CertDigest.
    if (!signingCert)
        signingCert = xml::firstChild(ssp, xml::kNsXades, "SigningCertificateV2");
    const QList<xmlNode *> certRefs = xml::children(signingCert, xml::kNsXades, "Cert");
    if (certRefs.isEmpty())
        return fail(111, QStringLiteral("brak xades:SigningCertificate/xades:Cert"));
    xmlNode *spRef = nullptr;
    // Type and URI must both fit, which ties the reference to the very SignedProperties whose time
    // and certificate are read here.
    for (xmlNode *r : refs)
        if (xml::attr(r, "Type") == QLatin1String(kSignedPropertiesType) &&
            xml::attr(r, "URI") == QLatin1Char('#') + spId)
            spRef = r;
    if (!spRef)
        return fail(111, QStringLiteral("ds:SignedInfo nie ma referencji do xades:SignedProperties"));

    // Only what the document itself holds may be signed.
    for (xmlNode *r : refs) {
        // Read directly from libxml so that a missing URI, which comes back as null, differs from
        // an empty one, which stands for the whole document.
        xml::CharPtr uri(xmlGetNoNsProp(r, BAD_CAST "URI"));
        if (!uri)
            return fail(113, QStringLiteral("referencja bez atrybutu URI"));
        const QString u = QString::fromUtf8(reinterpret_cast<const char *>(uri.get()));
        if (!u.isEmpty() && !u.startsWith(QLatin1Char('#')))
            return fail(113, QStringLiteral("referencja do danych spoza dokumentu: %1").arg(u));
    }

    // Makes "#..." URIs resolvable for xmlsec. A repeated Id is refused because xmlsec could then
    // resolve a reference to another element than the one examined below.
    if (!xmlsec::registerIds(doc))
        return fail(112, QStringLiteral("powtórzona wartość atrybutu Id"));

    // The reference that covers the whole InitUpload document.
    xmlNode *dataRef = nullptr;
    xmlNode *dataObject = nullptr;
    for (xmlNode *r : refs) {
        if (r == spRef)
            continue;
        const QString uri = xml::attr(r, "URI");
        // Enveloping form: the signature is the root. The target must be a ds:Object directly
        // under it and not the one that holds the qualifying properties. The length test skips ""
        // and a bare "#", which name no element.
        if (root == sig) {
            xmlNode *target = uri.size() > 1 ? elementWithId(sig->children, uri.mid(1)) : nullptr;
            if (target && target->parent == sig && xml::is(target, xml::kNsDs, "Object") &&
                target != qp->parent) {
                QString why;
                if (!transformsOk(r, Covers::Enveloping, &why))
                    return fail(112, why);
                dataRef = r;
                dataObject = target;
            }
        } else if (sig->parent == root && xml::is(root, xml::kNsMf, "InitUpload")) {
            // Enveloped form: the reference has to cover the root, either by an empty URI or by
            // the root's own non-empty Id. A reference to some inner element does not count, and
            // if no other fits the result is 114.
            const QString rootId = xml::attr(root, "Id");
            if (uri.isEmpty() || (!rootId.isEmpty() && uri == QLatin1Char('#') + rootId)) {
                QString why;
                // Every reference that could cover the document is tested, so one with a forbidden
                // transform fails the signature even beside an acceptable one.
                if (!transformsOk(r, Covers::Enveloped, &why))
                    return fail(112, why);
                dataRef = r;
            }
        }
    }
    if (!dataRef)
        return fail(114, QStringLiteral("podpis nie obejmuje całego dokumentu InitUpload"));
    if (QString why; !transformsOk(spRef, Covers::SignedProperties, &why))
        return fail(112, why);

    // Certificates in KeyInfo; the signer's one is named by its digest.
    std::vector<crypto::X509Ptr> certs;
    // Runs parallel to certs: the same index means the same certificate. The DER bytes are kept
    // because the declared digest is taken over them.
    QList<QByteArray> ders;
    xmlNode *keyInfo = xml::firstChild(sig, xml::kNsDs, "KeyInfo");
    for (xmlNode *data : xml::children(keyInfo, xml::kNsDs, "X509Data"))
        for (xmlNode *c : xml::children(data, xml::kNsDs, "X509Certificate")) {
            const auto der = crypto::fromBase64(compact(xml::text(c)));
            crypto::X509Ptr cert = der ? crypto::certificateFromDer(*der) : nullptr;
            // One unreadable certificate ends the check, even if it is not the signer's.
            if (!cert)
                return fail(112, QStringLiteral("nieczytelny certyfikat w ds:X509Certificate"));
            certs.push_back(std::move(cert));
            ders.append(*der);
        }
    if (certs.empty())
        return fail(112, QStringLiteral("brak certyfikatu w ds:KeyInfo/ds:X509Data"));
    // Index of the certificate the signed properties name, or -1 until one is found. The first
    // match is kept, yet the digests of later Cert entries must still be readable.
    int signerIndex = -1;
    for (xmlNode *certRef : certRefs) {
        xmlNode *certDigest = xml::firstChild(certRef, xml::kNsXades, "CertDigest");
        const EVP_MD *md =
            digestFor(xml::attr(xml::firstChild(certDigest, xml::kNsDs, "DigestMethod"), "Algorithm"));
        const auto value =
            crypto::fromBase64(compact(xml::text(xml::firstChild(certDigest, xml::kNsDs, "DigestValue"))));
        if (!md || !value)
            return fail(112, QStringLiteral("nieczytelny xades:CertDigest"));
        for (int i = 0; i < ders.size() && signerIndex < 0; ++i) {
            if (crypto::digest(md, ders[i]) != *value)
                continue;
            xmlNode *issuerSerial = xml::firstChild(certRef, xml::kNsXades, "IssuerSerial");
            xmlNode *serial = xml::firstChild(issuerSerial, xml::kNsDs, "X509SerialNumber");
            // The serial number is optional, but if present it must agree with the certificate
            // already matched by digest.
            if (serial && !serialMatches(certs[i].get(), xml::text(serial)))
                return fail(120,
                            QStringLiteral("xades:IssuerSerial nie odpowiada certyfikatowi podpisującego"));
            signerIndex = i;
        }
    }
    if (signerIndex < 0)
        return fail(
            120, QStringLiteral("żaden certyfikat z ds:KeyInfo nie odpowiada skrótowi z xades:CertDigest"));

    xmlsec::DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        return fail(112, QStringLiteral("xmlsec: nie można utworzyć kontekstu"));
    // With signKey set, xmlsec does not look for a key in KeyInfo, so the signature is tested
    // against the certificate chosen above. The context takes over the key, hence the release.
    ctx->signKey = xmlsec::keyFrom(X509_get0_pubkey(certs[signerIndex].get())).release();
    if (!ctx->signKey)
        return fail(112, QStringLiteral("nieobsługiwany klucz certyfikatu podpisującego"));
    // Repeats inside xmlsec the limit set on URIs earlier: only the empty one and references
    // within the document are resolved.
    ctx->enabledReferenceUris =
        xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
    enableTransforms(ctx.get());
    // A negative return means the signature could not be processed at all; a finished check with a
    // bad outcome shows in ctx->status instead.
    if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0)
        return fail(112, QStringLiteral(
                             "xmlsec nie może zweryfikować podpisu (algorytm, przekształcenie lub budowa)"));
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        // A reference marked invalid means the data changed after signing, reported as 130 with
        // its URI. If none is, the digests are not to blame and the signature value itself failed,
        // which gives 120.
        const xmlSecSize n = xmlSecPtrListGetSize(&ctx->signedInfoReferences);
        for (xmlSecSize i = 0; i < n; ++i) {
            auto *rc =
                static_cast<xmlSecDSigReferenceCtx *>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i));
            if (rc && rc->status == xmlSecDSigStatusInvalid)
                return fail(130, QStringLiteral("skrót referencji %1 się nie zgadza")
                                     .arg(rc->uri ? QString::fromUtf8(reinterpret_cast<const char *>(rc->uri))
                                                  : QString()));
        }
        return fail(120, QStringLiteral("wartość podpisu nie zgadza się z kluczem certyfikatu"));
    }

    // The InitUpload document as signed.
    Result r;
    // dataObject is set only for the enveloping form, so null here means the enveloped one.
    if (dataObject) {
        xmlNode *element = nullptr;
        for (xmlNode *c = dataObject->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && !element)
                element = c;
        // An element child is taken as the document itself; an object with text alone is decoded
        // from Base64 and parsed.
        if (element) {
            r.signedDoc.reset(xmlNewDoc(BAD_CAST "1.0"));
            xmlNode *copy = xmlDocCopyNode(element, r.signedDoc.get(), 1);
            xmlDocSetRootElement(r.signedDoc.get(), copy);
            // The element may use namespaces declared on its former ancestors. This declares them
            // again in the new document, so the copy does not point into doc.
            xmlReconciliateNs(r.signedDoc.get(), copy);
        } else if (const auto decoded = crypto::fromBase64(compact(xml::text(dataObject)))) {
            r.signedDoc = xml::parse(*decoded);
        }
    } else {
        // Works on a full copy, so the caller's document keeps its signature while the result has
        // the ds:Signature children of its root removed.
        r.signedDoc.reset(xmlCopyDoc(doc, 1));
        xmlNode *copyRoot = xmlDocGetRootElement(r.signedDoc.get());
        for (xmlNode *s : xml::children(copyRoot, xml::kNsDs, "Signature")) {
            xmlUnlinkNode(s);
            xmlFreeNode(s);
        }
    }
    // Needed above all for the enveloping form, where the object's content has not been looked at
    // until now. A null document means that its text was not Base64 or did not parse.
    if (!r.signedDoc || !xml::is(xmlDocGetRootElement(r.signedDoc.get()), xml::kNsMf, "InitUpload"))
        return fail(114, QStringLiteral("podpisany obiekt nie jest dokumentem InitUpload"));
    r.signer = std::move(certs[signerIndex]);
    // The remaining certificates are passed on as DER, in their KeyInfo order and without the
    // signer's.
    for (int i = 0; i < ders.size(); ++i)
        if (i != signerIndex)
            r.otherCerts.append(ders[i]);
    return r;
}
