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
 *
 * Dialogs and messages
 * --------------------
 * Dialogs (the certificate chooser, the password question, warnings) are
 * shown only in a program with a QApplication on a visible display (not
 * the "offscreen" or "minimal" platforms). A call from a thread other than
 * the application's is answered on the application's thread, so that
 * thread must keep running its event loop meanwhile. Without dialogs,
 * warnings go to the standard error stream and only the certificate named
 * by the settings can be chosen. Passwords are never written anywhere.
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
    VANTEL_INIT_E_INTERNAL = 9
};

/* Results of DoSignXMLFile and DoSignXMLFile_WithSerial. */
enum VantelSignStatus {
    VANTEL_SIGN_OK = 0,
    VANTEL_SIGN_NO_CERTIFICATE = 1, /* none chosen, unknown identifier, password question cancelled */
    VANTEL_SIGN_E_CERTIFICATE = 2,  /* wrong password, no private key, a key not fit for signing */
    VANTEL_SIGN_E_INPUT = 3,        /* the file to sign is missing or not XML */
    VANTEL_SIGN_E_WRITE = 4,        /* the signed file could not be written */
    VANTEL_SIGN_E_INTERNAL = 9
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
 * password comes from the password file of the settings, from the choice
 * just made in the chooser, or from a question. Result: VantelSignStatus. */
VANTELSIGNXML_API int DoSignXMLFile_WithSerial(const char *inFile, const char *outFile, const char *certId);

/* Lets the user choose a signing certificate. The certificate named by the
 * settings is taken without a dialog; else the chooser lists the PKCS#12
 * files of the store folder. Returns "thumbprint#subject#issuer, valid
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
