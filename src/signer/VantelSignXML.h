#ifndef VANTELSIGNXML_H
#define VANTELSIGNXML_H

/*
 * libVantelSignXML.so: encryption of a JPK file for the Ministry's document
 * gateway, its InitUpload metadata, the XAdES-BES signature of the metadata,
 * the choice of a signing certificate, and the HTTPS requests of a send.
 *
 * Calling form of every export
 * ----------------------------
 * - C linkage, the C calling convention. No C++ exception leaves the
 *   library. The program loads the library for one call and unloads it
 *   again; nothing of the library's own code or data is needed afterwards.
 * - Text arguments (URLs, file names, paths, identifiers) are UTF-8: the
 *   caller places the UTF-8 bytes and a zero byte into the buffer of a wide
 *   string (two bytes of UTF-8 in each 16-bit unit) and passes that buffer;
 *   the library reads it as a zero-terminated 8-bit string. A buffer that
 *   plainly holds UTF-16 instead (its second byte zero, its third not) is
 *   read as UTF-16, so an unpacked wide string works too. Null is the empty
 *   text.
 * - Returned texts are zero-terminated UTF-16, owned by the library and
 *   valid until its next call or its unloading; the caller copies them at
 *   once and never frees them. The pointer is never null.
 *
 * Program folder and settings
 * ---------------------------
 * The program folder is $TALIRON_HOME when set and not empty, else the folder
 * this library file lies in. Settings come from ini/taliron.ini there
 * (INI format); relative paths in it resolve against the program folder;
 * the environment wins over the file. Installed (PREFIX/lib/taliron beside
 * PREFIX/share/taliron), the library reads the user's
 * ~/.config/Taliron/taliron.ini over /etc/taliron/taliron.ini and resolves
 * against ~/.local/share/Taliron/, as the program does:
 *   [Bramka] CA            TALIRON_GATEWAY_CA   PEM CA bundle trusted besides
 *                                               the system's
 *   [Certyfikat] Magazyn                        folder of PKCS#12 signing
 *                                               certificates (default: the
 *                                               user's data folder +
 *                                               "/certyfikaty")
 *   [Certyfikat] Plik      TALIRON_CERT_FILE    PKCS#12 file chosen without a
 *                                               dialog
 *   [Certyfikat] PlikHasla TALIRON_CERT_PASSWORD_FILE  file holding its
 *                                               password (first line)
 *   [Certyfikat] ModulPKCS11 TALIRON_PKCS11_MODULE  a PKCS#11 module (a card's
 *                                               or a cloud signature's
 *                                               driver) besides those p11-kit
 *                                               knows: a path, or a bare name
 *                                               in p11-kit's module folder
 *   [Certyfikat] Token     TALIRON_PKCS11_TOKEN the label of the token whose
 *                                               only (else first valid)
 *                                               certificate is chosen without
 *                                               a dialog
 *   [Certyfikat] PlikPIN   TALIRON_PKCS11_PIN_FILE  file holding that token's
 *                                               PIN (first line); without it
 *                                               the PIN is asked in a dialog
 * A token named in the environment comes before a PKCS#12 file of the ini
 * file; otherwise the PKCS#12 file named comes first.
 *
 * Certificates on tokens
 * ----------------------
 * The chooser lists the PKCS#12 files and, beside them, the certificates
 * of every token of the PKCS#11 modules registered with p11-kit and of
 * the module the settings name: subject, issuer, serial number, validity
 * and the token's label. It asks for the token's PIN; the key never leaves
 * the token, which signs the SignedInfo. A certificate chosen in the
 * chooser is listed by its thumbprint like a file's.
 *
 * Dialogs and messages
 * --------------------
 * Dialogs (the certificate chooser, the password question, warnings) are
 * shown only in a program with a QApplication on a visible display (not
 * the "offscreen" or "minimal" platforms). A call from a thread other than
 * the application's is answered on the application's thread, so that
 * thread must keep running its event loop meanwhile. Without dialogs,
 * warnings go to the standard error stream and only the certificate named
 * by the settings can be chosen.
 *
 * Secrets
 * -------
 * Passwords, PINs and amounts are never written to a file, a log, the
 * standard error stream or a command line; the library's copies are
 * overwritten after use. While the library holds one (also a PIN typed in
 * the chooser and kept for the signing that follows) the process cannot
 * dump core (PR_SET_DUMPABLE off, RLIMIT_CORE 0); both are restored when
 * it is used. A caller that holds an amount (the authorization data)
 * should do the same and overwrite its buffers.
 */

#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VANTELSIGNXML_BUILDING)
#define VANTELSIGNXML_API __attribute__((visibility("default")))
#else
#define VANTELSIGNXML_API
#endif

/* Results of DoJpkInitUploadFile. */
enum VantelInitUploadStatus {
    VANTEL_INIT_OK = 0,
    VANTEL_INIT_E_ARGUMENT = 1, /* a name is not a bare file name, or the gateway's name rule
                                   ([a-zA-Z0-9_.-], 5 to 55 characters) refuses it */
    VANTEL_INIT_E_ZIP = 2,      /* the zip is missing, unreadable, or lacks the JPK file */
    VANTEL_INIT_E_KEY = 3,      /* the key file is missing or not an RSA key of 2048 bits or more */
    VANTEL_INIT_E_DOCUMENT = 4, /* the JPK file is not XML or has no KodFormularza */
    VANTEL_INIT_E_WRITE = 5,    /* an output file could not be written */
    VANTEL_INIT_E_AUTHDATA = 6, /* the authorization data are not a valid DaneAutoryzujace document */
    VANTEL_INIT_E_INTERNAL = 9
};

/* Results of DoSignXMLFile and DoSignXMLFile_WithSerial. */
enum VantelSignStatus {
    VANTEL_SIGN_OK = 0,
    VANTEL_SIGN_NO_CERTIFICATE = 1, /* none chosen, unknown identifier, password question cancelled */
    VANTEL_SIGN_E_CERTIFICATE = 2,  /* wrong password or PIN, no private key, a key not fit for signing,
                                       a token that is not connected or refuses to sign */
    VANTEL_SIGN_E_INPUT = 3,        /* the file to sign is missing or not XML */
    VANTEL_SIGN_E_WRITE = 4,        /* the signed file could not be written */
    VANTEL_SIGN_E_INTERNAL = 9
};

/* Results of BuildJpkAuthData: which field breaks the SIG-2008 schema's rules. */
enum VantelAuthStatus {
    VANTEL_AUTH_OK = 0,
    VANTEL_AUTH_E_IDENTIFIER =
        1, /* neither a NIP (10 digits, its check digit right) nor a PESEL (11 digits) */
    VANTEL_AUTH_E_FIRST_NAME = 2, /* first name empty or over 30 characters */
    VANTEL_AUTH_E_SURNAME = 3,    /* surname empty or over 81 characters */
    VANTEL_AUTH_E_BIRTH_DATE = 4, /* not YYYY-MM-DD, before 1900-01-01 or in the future */
    VANTEL_AUTH_E_AMOUNT = 5,   /* not zloty with at most 2 decimals and 14 digits before them, or negative */
    VANTEL_AUTH_E_DOCUMENT = 6, /* (a whole document) not a DaneAutoryzujace document of that schema */
    VANTEL_AUTH_E_BUFFER = 7,   /* the output buffer is too small (1024 bytes always suffice) */
    VANTEL_AUTH_E_INTERNAL = 9
};

/* Results of JpkTaxpayerKind: who Podmiot1 of a JPK file is. */
enum VantelTaxpayerKind {
    VANTEL_TAXPAYER_UNKNOWN = 0,            /* the form does not say (JPK_VAT before JPK_V7) */
    VANTEL_TAXPAYER_NATURAL_PERSON = 1,     /* Podmiot1/OsobaFizyczna */
    VANTEL_TAXPAYER_NOT_NATURAL_PERSON = 2, /* Podmiot1/OsobaNiefizyczna: authorization data refused (422) */
    VANTEL_TAXPAYER_E_FILE = 3              /* missing, unreadable or not XML */
};

/* Results of DoExportUnsignedMetadata. */
enum VantelExportStatus {
    VANTEL_EXPORT_OK = 0,
    VANTEL_EXPORT_E_INPUT = 1, /* missing, not InitUpload, already signed or carrying AuthData */
    VANTEL_EXPORT_E_WRITE = 2,
    VANTEL_EXPORT_E_INTERNAL = 9
};

/* Results of DoImportSignedMetadata. */
enum VantelImportStatus {
    VANTEL_IMPORT_OK = 0,
    VANTEL_IMPORT_E_INPUT = 1,          /* the signed file is missing, unreadable or not XML */
    VANTEL_IMPORT_E_NOT_SIGNED = 2,     /* it carries no signature */
    VANTEL_IMPORT_E_SIGNATURE = 3,      /* more than one signature, neither enveloped nor enveloping, not
                                           covering the whole metadata, or not verifying */
    VANTEL_IMPORT_E_OTHER_METADATA = 4, /* it signs other metadata than the exported file */
    VANTEL_IMPORT_E_EXPORTED = 5,       /* the exported file is missing or not XML */
    VANTEL_IMPORT_E_WRITE = 6,
    VANTEL_IMPORT_E_INTERNAL = 9
};

/* Results of SendJpkBlobToAzure. */
enum VantelBlobStatus {
    VANTEL_BLOB_OK = 0,
    VANTEL_BLOB_E_FILE = 1,    /* the file is missing or unreadable, or the address is empty */
    VANTEL_BLOB_E_NETWORK = 2, /* no answer: connection, TLS, timeout, dropped connection */
    VANTEL_BLOB_E_HTTP = 3,    /* an answer other than 201 Created or 200 OK */
    VANTEL_BLOB_E_INTERNAL = 9
};

/* GET of url (https, or http when the URL says so). Returns the answer's
 * body whatever the HTTP status; empty when no answer came (no connection,
 * TLS failure, timeout, an answer over the size cap). */
VANTELSIGNXML_API const char16_t *HttpsGetUni(const char *url);

/* In folder: reads the zip zipName, which holds the JPK file jpkName;
 * encrypts the zip with AES-256-CBC (PKCS#7 padding) under a fresh random
 * key and IV into aesName; protects the key with RSAES-PKCS#1 v1.5 under
 * the public key of keyPath (a PEM or DER certificate, or a PEM or DER
 * public key); writes the InitUpload document metaName (form code from the
 * document's KodFormularza, SHA-256 and length of the JPK file, MD5 and
 * length of the encrypted file). Both files appear whole or not at all.
 * An expired key certificate still works; it is reported once per process
 * with where to get the current one. Result: VantelInitUploadStatus. */
VANTELSIGNXML_API int DoJpkInitUploadFile(const char *folder, const char *jpkName, const char *metaName,
                                          const char *zipName, const char *aesName, const char *keyPath);

/* Income authorization data in place of a signature, for a taxpayer who is
 * a natural person. As DoJpkInitUploadFile, and the metadata carries
 * AuthData after DocumentList: the DaneAutoryzujace document authData
 * (its bytes, zero-terminated, in the encoding its declaration names;
 * from BuildJpkAuthData or a user's file), checked by the SIG-2008 v2-0
 * schema's rules and written again in UTF-8, encrypted with AES-256-CBC
 * and PKCS#7 padding under the parts' key and the IV the metadata
 * declares, in Base64. The metadata is then sent unsigned. The library does
 * not refuse a taxpayer who is not a natural person: the caller asks
 * JpkTaxpayerKind first. Result: VantelInitUploadStatus
 * (VANTEL_INIT_E_AUTHDATA for bad data, said on stderr without the amount). */
VANTELSIGNXML_API int DoJpkInitUploadFileWithAuthData(const char *folder, const char *jpkName,
                                                      const char *metaName, const char *zipName,
                                                      const char *aesName, const char *keyPath,
                                                      const char *authData);

/* Builds the DaneAutoryzujace document into out (UTF-8, zero-terminated;
 * outSize bytes; 1024 always suffice) from identifier (a NIP, "-" and
 * spaces allowed, or a PESEL), the first name, the surname, the birth date
 * (YYYY-MM-DD) and the amount: the revenue shown in the return for the
 * year two years before the filing, in zloty with at most two decimals
 * after "." or ","; 0 when none was filed. It is written with two
 * decimals. The caller overwrites out after use. Result: VantelAuthStatus,
 * naming the first field that breaks a rule (said on stderr). */
VANTELSIGNXML_API int BuildJpkAuthData(const char *identifier, const char *firstName, const char *surname,
                                       const char *birthDate, const char *amount, char *out, int outSize);

/* Who the taxpayer (Podmiot1) of the JPK file is. Authorization data may
 * be used only for VANTEL_TAXPAYER_NATURAL_PERSON; the gateway answers 422
 * otherwise. Result: VantelTaxpayerKind. */
VANTELSIGNXML_API int JpkTaxpayerKind(const char *jpkFile);

/* Trusted profile (Profil Zaufany), first step: writes outFile, the
 * metadata metaFile of DoJpkInitUploadFile byte for byte, for the user to
 * sign in the government's signing page. Refuses metadata already signed
 * or carrying AuthData. metaFile stays in the work folder for the import.
 * Result: VantelExportStatus. */
VANTELSIGNXML_API int DoExportUnsignedMetadata(const char *metaFile, const char *outFile);

/* Trusted profile, second step: reads signedFile, the file the signing
 * page gave back, and writes it byte for byte to outFile (to be sent by
 * SendStreamHttpsUni as it is) when it carries one XAdES signature,
 * enveloped (ds:Signature in InitUpload) or enveloping (InitUpload, as XML
 * or in Base64, in a ds:Object of the root ds:Signature), that verifies
 * with the certificate in its KeyInfo and covers the whole metadata, and
 * that metadata is exactly exportedFile's (compared as canonical XML
 * without the blanks between elements). Trust in the signer is the
 * gateway's decision. Result: VantelImportStatus. */
VANTELSIGNXML_API int DoImportSignedMetadata(const char *exportedFile, const char *signedFile,
                                             const char *outFile);

/* POST of the file's content to url with Content-Type: application/xml.
 * Returns the answer's body whatever the HTTP status (the gateway explains
 * a refusal in the body of a 400 answer); empty when no answer came. The
 * upload addresses and headers of an InitUpload answer are kept for
 * SendJpkBlobToAzure. */
VANTELSIGNXML_API const char16_t *SendStreamHttpsUni(const char *url, const char *file);

/* Signs inFile into outFile with the certificate chosen last in this
 * process; asks for one when none was chosen. Result: VantelSignStatus. */
VANTELSIGNXML_API int DoSignXMLFile(const char *inFile, const char *outFile);

/* Writes outFile: inFile with an enveloped XAdES-BES signature (RSA-SHA256,
 * SHA-256 digests, inclusive C14N, the signing certificate in KeyInfo and
 * in SignedProperties) made with the certificate whose SHA-1 thumbprint is
 * certId (40 hexadecimal digits, as SelectX509Certificate returns it). The
 * password or PIN comes from the file of the settings, from the choice
 * just made in the chooser, or from a question. A wrong PIN is never tried
 * again unasked. Result: VantelSignStatus. */
VANTELSIGNXML_API int DoSignXMLFile_WithSerial(const char *inFile, const char *outFile, const char *certId);

/* Lets the user choose a signing certificate. The certificate or token named
 * by the settings is taken without a dialog; else the chooser lists the
 * PKCS#12 files of the store folder and the certificates on tokens. A
 * password or PIN typed there is kept in memory for the one signing that
 * follows. Returns "thumbprint#subject#issuer, valid
 * until YYYY-MM-DD" (no "#" inside the fields), or the empty text when
 * nothing was chosen. */
VANTELSIGNXML_API const char16_t *SelectX509Certificate(void);

/* PUT of the file's bytes to url (the "Url" of an InitUpload answer) with
 * the headers that answer's HeaderList names for that address; for an
 * address no answer of this process named, x-ms-blob-type: BlockBlob and a
 * Content-MD5 of the file. Succeeds on 201 Created (200 accepted).
 * Result: VantelBlobStatus. */
VANTELSIGNXML_API int SendJpkBlobToAzure(const char *url, const char *file);

#ifdef __cplusplus
}
#endif

#endif
