#ifndef BREVIK_H
#define BREVIK_H

/*
 * brevik: zip, Base64 and MD5 helpers and the e-Deklaracje SOAP clients.
 *
 * Calling form of every export:
 *   - C linkage, the platform's standard calling convention;
 *   - the first argument is the caller's result slot; the text inputs
 *     follow;
 *   - texts are system wide strings (common/sysstring.h): the caller owns
 *     the inputs (null means empty text); on success the library stores a
 *     new string in the slot without freeing what was there, and the caller
 *     frees it with SysFreeString;
 *   - the return value is a status: BREVIK_OK (0) on success, one of the
 *     other codes below on failure. On failure the slot keeps what it held.
 *     No C++ exception leaves the library.
 *
 * Bytes turned into text (the archive content returned by ZipContent and
 * ZipContent_ext) map each byte to the character of the same number
 * (U+0000..U+00FF), so the bytes can be recovered exactly.
 *
 * Endpoints of the SOAP services: the Ministry's hosts by default. Another
 * address may be named, first match wins:
 *   1. the environment variables BREVIK_EDEK_URL, BREVIK_EDEK_TEST_URL,
 *      BREVIK_UBD_URL, BREVIK_UBD_TEST_URL;
 *   2. a settings file: the one named by BREVIK_INI, else "ini/brevik.ini"
 *      beside the library, with lines such as "EdekUrl=http://..." (keys
 *      EdekUrl, EdekTestUrl, UbdUrl, UbdTestUrl; "#" and ";" start comments,
 *      section headers are ignored).
 */

#include "common/sysstring.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BREVIK_BUILDING)
#define BREVIK_API __attribute__((visibility("default")))
#else
#define BREVIK_API
#endif

enum BrevikStatus {
    BREVIK_OK = 0,
    BREVIK_E_ARGUMENT = 1, /* a null result slot or unusable input */
    BREVIK_E_FILE = 2,     /* a file could not be found, read or written */
    BREVIK_E_ZIP = 3,      /* the archive could not be made */
    BREVIK_E_NETWORK = 4,  /* no answer: connection, TLS, timeout, dropped connection */
    BREVIK_E_HTTP = 5,     /* an HTTP status other than 200 without a SOAP fault */
    BREVIK_E_FAULT = 6,    /* the service answered with a SOAP fault */
    BREVIK_E_RESPONSE = 7, /* the answer is not the expected SOAP message */
    BREVIK_E_MEMORY = 8,
    BREVIK_E_INTERNAL = 9
};

/* ---- File helpers ---- */

/* Packs fileToAdd into a new archive at archivePath, replacing any archive
 * of that name. fileToAdd may be a mask with "*" and "?" in its last part:
 * then the matching files of that folder and of its subfolders are added.
 * Entries are named relative to baseDir (a file directly inside baseDir: its
 * bare name; a file outside it: relative to the folder searched); the
 * archive itself is never added. Deflate at level 6 (libdeflate's: a little
 * smaller than zip -6, in under half its time), no encryption, no Zip64;
 * names that are not ASCII are stored as UTF-8 with the language encoding
 * flag. Result: the archive's bytes as text (see
 * above). Fails when nothing matches, leaving an existing archive as it
 * was. */
BREVIK_API int ZipContent_ext(BSTR *result, BSTR baseDir, BSTR fileToAdd, BSTR archivePath);

/* ZipContent_ext(prefix, prefix + "tmp.xml", prefix + "tmp.zip"). The
 * prefix is joined without a separator, so it normally ends with "/". */
BREVIK_API int ZipContent(BSTR *result, BSTR prefix);

/* Base64 (RFC 4648, "=" padding) of the UTF-8 bytes of text, in lines of 76
 * characters joined by CR LF, with no break after the last line. */
BREVIK_API int Base64Content(BSTR *result, BSTR text);

/* ZipContent(prefix), then the Base64 of the archive's bytes as
 * Base64Content lays it out. */
BREVIK_API int ZipAndBase64Content(BSTR *result, BSTR prefix);

/* MD5 of the file prefix + "tmp.zip" as 32 upper-case hex digits. A missing
 * file fails. */
BREVIK_API int MD5FromFileContent(BSTR *result, BSTR prefix);

/* ---- e-Deklaracje gateway (GateService), production and test ----
 * The document is sent as its UTF-8 bytes. Results:
 *   send:   refId "*" status "*" statusOpis "*"
 *   UPO:    upo "*" status "*" statusOpis "*"
 * An absent refId or upo gives an empty first field. A status the service
 * reports is a successful call; a SOAP fault or no answer fails.
 * SOAP 1.1, document/literal, elements of https://bramka.e-deklaracje.mf.gov.pl/xsd;
 * SOAPAction "urn:" and the operation (sendDocument, sendUnsignDocument,
 * requestUPO), with "_test" appended for the test exports. */
BREVIK_API int SendEDocument(BSTR *result, BSTR document);
BREVIK_API int SendUnsignedEDocument(BSTR *result, BSTR document);
BREVIK_API int GetConfirm(BSTR *result, BSTR refId);
BREVIK_API int SendEDocument_test(BSTR *result, BSTR document);
BREVIK_API int SendUnsignedEDocument_test(BSTR *result, BSTR document);
BREVIK_API int GetConfirm_test(BSTR *result, BSTR refId);

/* ---- UBD service (UslugiUBD), production and test ----
 * Results without a final separator:
 *   send:   refId "*" status "*" statusOpis
 *   UPO:    Upo "*" Status "*" StatusOpis
 * UDBSendEDocument trims blanks and control characters from both ends of
 * the document first; UDBSendUnsignedEDocument sends it unchanged.
 * Elements of http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05
 * (WyslijDokumentZbiorczyPytanie, WyslijNiepodpisanyDokumentZbiorczyPytanie,
 * PobierzUpoPytanie); SOAPAction "urn:" and the operation. */
BREVIK_API int UDBSendEDocument(BSTR *result, BSTR document);
BREVIK_API int UDBSendUnsignedEDocument(BSTR *result, BSTR document);
BREVIK_API int UDBGetConfirm(BSTR *result, BSTR refId);
BREVIK_API int UDBSendEDocument_test(BSTR *result, BSTR document);
BREVIK_API int UDBSendUnsignedEDocument_test(BSTR *result, BSTR document);
BREVIK_API int UDBGetConfirm_test(BSTR *result, BSTR refId);

#ifdef __cplusplus
}
#endif

#endif
