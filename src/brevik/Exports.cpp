// The C boundary: every export turns its inputs into bytes, calls the C++
// side and stores the text in the slot only when everything succeeded.
#include "brevik/brevik.h"

#include "brevik/Error.h"
#include "brevik/FileHelpers.h"
#include "brevik/GateService.h"
#include "brevik/Text.h"
#include "brevik/UslugiUBD.h"

#include <filesystem>
#include <new>
#include <string>

namespace fs = std::filesystem;
using namespace brevik;

namespace {

std::u16string_view in(BSTR s) {
    return sysstring::view(s);
}
std::string utf8(BSTR s) {
    return toUtf8(in(s));
}

// Runs make and turns its outcome into a status code. No exception may cross into a C caller, so
// every export has to do its throwing work inside make. The allocation sits within the try block
// as well, so a failure there is also reported as a status and *result keeps its earlier value.
template <class Make> int guarded(BSTR *result, Make &&make) noexcept {
    if (!result)
        return BREVIK_E_ARGUMENT;
    try {
        const std::u16string text = make();
        *result = sysstring::alloc(text);
        return BREVIK_OK;
    } catch (const Error &e) {
        return e.status();
    } catch (const std::bad_alloc &) {
        return BREVIK_E_MEMORY;
    } catch (const fs::filesystem_error &) {
        return BREVIK_E_FILE;
    } catch (...) {
        return BREVIK_E_INTERNAL;
    }
}

// The prefix is joined to the names without a separator: "/a/b/" leads to "/a/b/tmp.xml", but
// "/a/b" to "/a/btmp.xml". The same prefix also serves as the base folder for entry names.
std::u16string zipContent(BSTR prefix) {
    const std::string p = utf8(prefix);
    return fromBytes(zipFiles(p, p + "tmp.xml", p + "tmp.zip"));
}

// The three fields joined by "*"; the gateway's texts end with one more.
std::u16string joined(const ServiceAnswer &a, bool finalStar) {
    // A missing value becomes an empty field, so the separators stay in place. With status 200 and
    // the text "ok" the result is "*200*ok", or "*200*ok*" with finalStar.
    std::u16string t = fromUtf8(a.value.value_or(std::string()));
    t += u'*';
    t += fromUtf8(std::to_string(a.status));
    t += u'*';
    t += fromUtf8(a.statusOpis);
    if (finalStar)
        t += u'*';
    return t;
}

// Shared body of the four gateway send exports. The client is built inside the lambda because its
// constructor looks up the address, and a failure there must become a status too.
int gateSend(BSTR *result, BSTR document, Variant v, bool signedDoc) {
    return guarded(result, [&] {
        // The documents declare UTF-8; their bytes go as UTF-8.
        const TGateServicePortType gate(v);
        const std::string bytes = utf8(document);
        return joined(signedDoc ? gate.sendDocument(bytes) : gate.sendUnsignDocument(bytes), true);
    });
}

int gateUpo(BSTR *result, BSTR refId, Variant v) {
    return guarded(result, [&] { return joined(TGateServicePortType(v).requestUPO(utf8(refId)), true); });
}

int ubdSend(BSTR *result, BSTR document, Variant v, bool signedDoc) {
    return guarded(result, [&] {
        const TUslugiUBD ubd(v);
        // The signed document goes through trimmed before conversion; the unsigned one is
        // converted exactly as received.
        if (signedDoc)
            return joined(ubd.WyslijDokumentZbiorczy(toUtf8(trimmed(in(document)))), false);
        return joined(ubd.WyslijNiepodpisanyDokumentZbiorczy(utf8(document)), false);
    });
}

int ubdUpo(BSTR *result, BSTR refId, Variant v) {
    return guarded(result, [&] { return joined(TUslugiUBD(v).PobierzUpo(utf8(refId)), false); });
}

} // namespace

extern "C" {

int ZipContent_ext(BSTR *result, BSTR baseDir, BSTR fileToAdd, BSTR archivePath) {
    // An empty baseDir is accepted and makes entry names relative to the folder of fileToAdd.
    return guarded(result,
                   [&] { return fromBytes(zipFiles(utf8(baseDir), utf8(fileToAdd), utf8(archivePath))); });
}

int ZipContent(BSTR *result, BSTR prefix) {
    return guarded(result, [&] { return zipContent(prefix); });
}

int Base64Content(BSTR *result, BSTR text) {
    // What gets encoded is the UTF-8 form of the text, not its UTF-16 units: "ą" is the bytes C4
    // 85 and gives "xIU=".
    return guarded(result, [&] { return fromBytes(base64Lines(utf8(text))); });
}

// Writes the same tmp.zip as ZipContent, but returns its bytes as Base64 lines.
int ZipAndBase64Content(BSTR *result, BSTR prefix) {
    return guarded(result, [&] {
        const std::string p = utf8(prefix);
        return fromBytes(base64Lines(zipFiles(p, p + "tmp.xml", p + "tmp.zip")));
    });
}

int MD5FromFileContent(BSTR *result, BSTR prefix) {
    // Hashes the archive on disk and does not create it, so a call with the same prefix to
    // ZipContent or ZipAndBase64Content has to come first, unless tmp.zip already exists.
    // Otherwise the result is BREVIK_E_FILE.
    return guarded(result, [&] { return fromBytes(md5FileHex(utf8(prefix) + "tmp.zip")); });
}

int SendEDocument(BSTR *result, BSTR document) {
    return gateSend(result, document, Variant::Production, true);
}
int SendUnsignedEDocument(BSTR *result, BSTR document) {
    return gateSend(result, document, Variant::Production, false);
}
int GetConfirm(BSTR *result, BSTR refId) {
    return gateUpo(result, refId, Variant::Production);
}
int SendEDocument_test(BSTR *result, BSTR document) {
    return gateSend(result, document, Variant::Test, true);
}
int SendUnsignedEDocument_test(BSTR *result, BSTR document) {
    return gateSend(result, document, Variant::Test, false);
}
int GetConfirm_test(BSTR *result, BSTR refId) {
    return gateUpo(result, refId, Variant::Test);
}

// The UDB exports mirror the gateway ones but go through TUslugiUBD, and their texts carry no
// closing "*": "id*200*ok" here against "id*200*ok*" there.
int UDBSendEDocument(BSTR *result, BSTR document) {
    return ubdSend(result, document, Variant::Production, true);
}
int UDBSendUnsignedEDocument(BSTR *result, BSTR document) {
    return ubdSend(result, document, Variant::Production, false);
}
int UDBGetConfirm(BSTR *result, BSTR refId) {
    return ubdUpo(result, refId, Variant::Production);
}
int UDBSendEDocument_test(BSTR *result, BSTR document) {
    return ubdSend(result, document, Variant::Test, true);
}
int UDBSendUnsignedEDocument_test(BSTR *result, BSTR document) {
    return ubdSend(result, document, Variant::Test, false);
}
int UDBGetConfirm_test(BSTR *result, BSTR refId) {
    return ubdUpo(result, refId, Variant::Test);
}

} // extern "C"
