/*
 * Builds a signed receipt by writing an XML signature template as text, parsing it and letting
 * xmlsec fill in the digests and the signature value. The receipt sits in one ds:Object and the
 * XAdES properties in another, each covered by its own reference. A reference finds its target
 * through matching Id and URI strings, so these must change together. Key and certificate are held
 * as plain pointers and must outlive the writer.
 */
#include "UpoWriter.h"

#include "XmlSec.h"
#include "XmlUtil.h"

#include <QTimeZone>

#include <openssl/bn.h>

namespace {
// Only the value is escaped; name goes in as it is and must already be a valid tag name.
QByteArray element(const char *name, const QString &value) {
    return QByteArray("<") + name + '>' + xml::escape(value) + "</" + name + '>';
}

// Clearing ESC_MSB keeps non-ASCII letters as UTF-8 instead of backslash escapes. The text lies in
// the BIO's own buffer, so it is copied into the QString before the BIO is freed.
QString issuerText(X509 *cert) {
    std::unique_ptr<BIO, crypto::Free> bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, len);
}

// Goes through BIGNUM because a certificate serial can be longer than 64 bits. An unreadable
// serial gives an empty string.
QString serialText(X509 *cert) {
    std::unique_ptr<BIGNUM, crypto::Free> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    char *dec = bn ? BN_bn2dec(bn.get()) : nullptr;
    const QString out = dec ? QString::fromLatin1(dec) : QString();
    OPENSSL_free(dec);
    return out;
}
} // namespace

UpoWriter::UpoWriter(EVP_PKEY *key, X509 *cert) : key_(key), cert_(cert) {}

// Local time with milliseconds and a numeric offset. An offset of -12600 seconds gives 210 minutes
// and so "-03:30"; the sign is written separately because the division works on the absolute
// value.
QString UpoWriter::dateTimeText(const QDateTime &t) {
    const QDateTime local = t.toTimeZone(QTimeZone::systemTimeZone());
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray UpoWriter::write(const Fields &f, QString *why) const {
    const QString received = dateTimeText(f.received);
    QByteArray upo = "<Potwierdzenie>";
    upo += element("NazwaPodmiotuPrzyjmujacego", QStringLiteral("Ministerstwo Finansów"));
    upo += element("NumerReferencyjny", f.referenceNumber);
    upo += element("SkrotDokumentu", f.documentSha256);
    upo += element("SkrotZlozonejStruktury", f.receivedSha256);
    upo += element("NazwaStrukturyLogicznej", f.structureName);
    upo += element("DataWplyniecia", received);
    // Holds the Base64 of the very text in DataWplyniecia, so both fields always name the same
    // moment.
    upo += element("StempelCzasu", QString::fromLatin1(received.toUtf8().toBase64()));
    upo += element("NIP1", f.nip1);
    if (!f.kodUrzedu.isEmpty())
        upo += element("KodUrzedu", f.kodUrzedu);
    upo += "<KodFormularza kodSystemowy=\"" + xml::escape(f.systemCode) + "\" wersjaSchemy=\"" +
           xml::escape(f.schemaVersion) + "\">" + xml::escape(f.formCode) + "</KodFormularza>";
    upo += element("Przyjeto", QStringLiteral("true"));
    upo += "</Potwierdzenie>";

    // One random value ties together the Ids of the signature, its value and the signed
    // properties. It is used behind prefixes such as "id-" because an XML Id may not begin with a
    // digit, which hex text can.
    const QByteArray id = crypto::randomHex(16).toLatin1();
    const QByteArray der = crypto::certificateDer(cert_);
    const char *c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    const char *sha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
    QByteArray x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The signature namespace is bound to a prefix, not made the default, which keeps the
    // unprefixed Potwierdzenie inside it in no namespace.
    x += "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"id-" + id + "\">";
    x += "<ds:SignedInfo><ds:CanonicalizationMethod Algorithm=\"" + QByteArray(c14n) + "\"/>";
    x += "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>";
    x += "<ds:Reference Id=\"r-id-1\" Type=\"http://www.w3.org/2000/09/xmldsig#Object\" URI=\"#o-id-1\">";
    x += "<ds:Transforms><ds:Transform Algorithm=\"" + QByteArray(c14n) + "\"/></ds:Transforms>";
    // Digest and signature values stay empty in the template; xmlsec computes them during signing,
    // the digests first, since SignedInfo contains them.
    x += "<ds:DigestMethod Algorithm=\"" + QByteArray(sha256) +
         "\"/><ds:DigestValue></ds:DigestValue></ds:Reference>";
    x += "<ds:Reference Type=\"http://uri.etsi.org/01903#SignedProperties\" URI=\"#xades-id-" + id + "\">";
    x += "<ds:Transforms><ds:Transform Algorithm=\"" + QByteArray(c14n) + "\"/></ds:Transforms>";
    x += "<ds:DigestMethod Algorithm=\"" + QByteArray(sha256) +
         "\"/><ds:DigestValue></ds:DigestValue></ds:Reference>";
    x += "</ds:SignedInfo><ds:SignatureValue Id=\"value-id-" + id + "\"></ds:SignatureValue>";
    x += "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>" + der.toBase64() +
         "</ds:X509Certificate></ds:X509Data></ds:KeyInfo>";
    x += "<ds:Object><xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" "
         "Target=\"#id-" +
         id + "\">";
    x += "<xades:SignedProperties Id=\"xades-id-" + id + "\"><xades:SignedSignatureProperties>";
    // The same instant as DataWplyniecia, but in UTC and without milliseconds.
    x += "<xades:SigningTime>" + f.received.toUTC().toString(Qt::ISODate).toLatin1() + "</xades:SigningTime>";
    // Names the signing certificate by the SHA-256 of its DER bytes, the same bytes that stand in
    // KeyInfo, so a verifier can match the two.
    x += "<xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm=\"" +
         QByteArray(sha256) + "\"/><ds:DigestValue>" + crypto::sha256(der).toBase64() +
         "</ds:DigestValue></xades:CertDigest>";
    x += "<xades:IssuerSerial><ds:X509IssuerName>" + xml::escape(issuerText(cert_)) +
         "</ds:X509IssuerName><ds:X509SerialNumber>" + serialText(cert_).toLatin1() +
         "</ds:X509SerialNumber></xades:IssuerSerial></xades:Cert></xades:SigningCertificate>";
    x += "</xades:SignedSignatureProperties><xades:SignedDataObjectProperties>";
    x += "<xades:DataObjectFormat ObjectReference=\"#r-id-1\"><xades:MimeType>text/xml</xades:MimeType>";
    x += "</xades:DataObjectFormat></xades:SignedDataObjectProperties></xades:SignedProperties>";
    x += "</xades:QualifyingProperties></ds:Object>";
    x += "<ds:Object Id=\"o-id-1\">" + upo + "</ds:Object></ds:Signature>";

    xml::DocPtr doc = xml::parse(x);
    // Without a DTD libxml does not know that Id attributes are identifiers. They have to be
    // registered before signing, or the "#..." references find nothing.
    if (!doc || !xmlsec::registerIds(doc.get())) {
        *why = QStringLiteral("szablon UPO nie jest poprawnym XML");
        return {};
    }
    xmlsec::DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    // The context owns signKey and destroys it with itself, hence the release.
    ctx->signKey = xmlsec::keyFrom(key_).release();
    if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), xmlDocGetRootElement(doc.get())) < 0) {
        *why = QStringLiteral("xmlsec nie podpisał UPO");
        return {};
    }
    return xml::serialize(doc.get());
}
