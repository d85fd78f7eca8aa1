/*
 * Refuses, by throwing ECertRefused, a certificate or key unfit for an RSA signature.
 * checkFitForSigning() tests the private key and its match, then leaves the rest to
 * checkCertificateFitForSigning(), which needs the certificate alone.
 */
#include "signer/CertSource.h"

#include <openssl/x509v3.h>

using namespace signer;

void checkFitForSigning(X509 *cert, EVP_PKEY *key) {
    if (!key)
        throw ECertRefused(QStringLiteral("Plik certyfikatu nie zawiera klucza prywatnego."));
    if (!cert)
        throw ECertRefused(QStringLiteral("Plik nie zawiera certyfikatu."));
    // Tested before the match, so that a key of another type is refused for its type.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        throw ECertRefused(
            QStringLiteral("Klucz certyfikatu nie jest kluczem RSA; bramka przyjmuje podpis RSA."));
    if (X509_check_private_key(cert, key) != 1)
        throw ECertRefused(QStringLiteral("Klucz prywatny w pliku nie należy do certyfikatu."));
    checkCertificateFitForSigning(cert);
}

void checkCertificateFitForSigning(X509 *cert) {
    EVP_PKEY *pub = X509_get0_pubkey(cert);
    if (!pub || EVP_PKEY_get_base_id(pub) != EVP_PKEY_RSA)
        throw ECertRefused(
            QStringLiteral("Klucz certyfikatu nie jest kluczem RSA; bramka przyjmuje podpis RSA."));
    // Qualified signature certificates often carry only non-repudiation.
    const uint32_t usage = X509_get_key_usage(cert);
    // Without a key usage extension X509_get_key_usage returns all bits set, so such a certificate
    // passes.
    if (!(usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        throw ECertRefused(QStringLiteral("Certyfikat nie służy do składania podpisu (brak użycia klucza "
                                          "\"podpis cyfrowy\")."));
}
