/*
 * Binds the exports of four shared libraries that are loaded at run time. Each binding passes
 * callExport a file name, an export name and a lambda; callExport loads the library, looks up the
 * address, runs the lambda and releases the library. Two calling conventions meet here. The
 * signing library takes pointers into texts already packed by PackUtf8 and answers with an integer
 * or a borrowed UTF-16 pointer. The other three take BSTR copies and fill a result slot, which
 * takeSlot owns and reads. No state is kept between calls, so a binding depends on nothing but its
 * arguments and the library file.
 */
#include "submission/DllLib.h"

#include "submission/RuntimeLibrary.h"

#include "brevik/brevik.h"
#include "common/sysstring.h"
#include "signer/VantelSignXML.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

// Used for the brevik and signing libraries; %1 becomes the file name that was asked for.
const QString kLoad = QStringLiteral("Błąd ładowania biblioteki \"%1\"");
// The two outside libraries that are not ours begin with a small letter.
const QString kLoadSmall = QStringLiteral("błąd ładowania biblioteki \"%1\"");
// %1 is the export and %2 the library file. Both are filled by a single arg() call, which replaces
// them in one pass, so a percent sign in a function name given by a caller is not taken for a
// marker.
const QString kMissing = QStringLiteral("Brak funkcji \"%1\" w bibliotece \"%2\"");
// Covers an exception during the call as well as a result-slot export that reports a status other
// than 0.
const QString kCall = QStringLiteral("Nie można wywołać funkcji \"%1\" z biblioteki \"%2\"");

// The function types come from the libraries' own headers (included for
// their types only: the libraries are loaded at run time).
using EDeklFunction = decltype(&::ZipContent_ext); // result slot first, three texts; 0 is success
using SlotFunction2 = int (*)(BSTR *, void *, BSTR, BSTR);
using SlotFunction1 = int (*)(BSTR *, void *, BSTR);

using HttpsGetFunction = decltype(&::HttpsGetUni);
using InitUploadFunction = decltype(&::DoJpkInitUploadFile);
using SendStreamFunction = decltype(&::SendStreamHttpsUni);
using SignFunction = decltype(&::DoSignXMLFile);
using SignWithSerialFunction = decltype(&::DoSignXMLFile_WithSerial);
using SelectCertificateFunction = decltype(&::SelectX509Certificate);
using BlobFunction = decltype(&::SendJpkBlobToAzure);
using InitUploadAuthFunction = decltype(&::DoJpkInitUploadFileWithAuthData);
using BuildAuthFunction = decltype(&::BuildJpkAuthData);
using TaxpayerKindFunction = decltype(&::JpkTaxpayerKind);
using ExportUnsignedFunction = decltype(&::DoExportUnsignedMetadata);
using ImportSignedFunction = decltype(&::DoImportSignedMetadata);

// A packed text as the signing library reads it: its UTF-8 bytes.
const char *bytes(const QString &packed) {
    // Converts nothing: the pointer looks into the string's own storage and holds only while that
    // string lives unchanged, which the bindings' reference parameters guarantee for the length of
    // a call. A text that was not packed would be read wrongly: on a little-endian machine "ab" is
    // stored as 61 00 62 00, so the library would see just "a".
    return reinterpret_cast<const char *>(packed.utf16());
}

// The length is passed explicitly, in UTF-16 units. The copy belongs to the returned Ptr, so the
// bindings keep it in a named local until the export has returned.
sysstring::Ptr toSysString(const QString &s) {
    return sysstring::Ptr(sysstring::alloc(
        std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()))));
}

// A text pointer owned by the library, copied; null reads as empty.
QString copyText(const char16_t *text) {
    // Tested first because fromUtf16 without a length walks the text up to its zero unit.
    if (!text)
        return QString();
    return QString::fromUtf16(text);
}

// Loads file, looks func up and runs call(address) under a guard; raises
// the library's messages. The library is released on every path.
template <typename Fn, typename Call>
auto callExport(const QString &file, const QString &func, const QString &loadMessage, Call &&call) {
    // Declared first, so it is destroyed last: the lambda's locals and the copied result are
    // finished with the library still loaded.
    TRuntimeLibrary lib(file);
    if (!lib.isLoaded())
        throw EDllLibError(loadMessage.arg(file));
    // The cast checks nothing. Fn has to match the export's real signature, or the call itself is
    // undefined.
    const auto fn = reinterpret_cast<Fn>(lib.symbol(func));
    if (!fn)
        throw EDllLibError(kMissing.arg(func, file));
    // Whatever goes wrong inside the call, the caller learns only that the
    // call failed; the result is copied while the library is still loaded.
    try {
        return call(fn);
    } catch (...) {
        // Also replaces the EDllLibError that takeSlot raises with an empty text, so that one
        // never reaches a caller as it is. The load and lookup errors above are thrown outside the
        // try and keep their own messages.
        throw EDllLibError(kCall.arg(func, file));
    }
}

// The result slot of a brevik-style export: ours after the call whatever
// the status; a status other than 0 is a failed call.
QString takeSlot(int status, BSTR slot) {
    // Ownership is taken before the status is looked at, so a text left in the slot by a failed
    // call is released too.
    const sysstring::Ptr owned(slot);
    if (status != 0)
        throw EDllLibError(QString());
    // The view carries its own length, so a zero unit inside the text does not cut it short,
    // unlike in copyText.
    const std::u16string_view text = sysstring::view(owned.get());
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

QString TdllLib::BrevikFileName() {
    return QStringLiteral("libbrevik.so");
}
QString TdllLib::VantelSignFileName() {
    return QStringLiteral("libVantelSignXML.so");
}
QString TdllLib::TalironFileName() {
    return QStringLiteral("libTaliron.so");
}
QString TdllLib::EpuapFileName() {
    return QStringLiteral("libepuap.so");
}

// The result is a byte container in the shape of a QString, not readable text: its size() is half
// the byte count, and changing or converting it as text would spoil the bytes.
QString TdllLib::PackUtf8(const QString &text) {
    QByteArray bytes = text.toUtf8();
    // The terminator comes first, the padding after it, so the library stops at the right place.
    // "ab" is 2 bytes, 3 with the zero, padded to 4 and so 2 units; "abc" is 4 with its zero and
    // needs no padding; an empty text becomes one zero unit.
    bytes.append('\0');
    if (bytes.size() % 2)
        bytes.append('\0');
    QString packed(bytes.size() / 2, Qt::Uninitialized);
    // Fills the string completely: it was created uninitialized with exactly half as many two-byte
    // units as there are bytes.
    std::memcpy(packed.data(), bytes.constData(), size_t(bytes.size()));
    return packed;
}

// The export is chosen by name at run time, so a misspelt AFuncName shows up as the
// missing-function message, not at build time.
QString TdllLib::GetEDeklDLLFunction(const QString &AFuncName, const QString &P1, const QString &P2,
                                     const QString &P3) {
    return callExport<EDeklFunction>(BrevikFileName(), AFuncName, kLoad, [&](EDeklFunction fn) {
        const sysstring::Ptr a1 = toSysString(P1);
        const sysstring::Ptr a2 = toSysString(P2);
        const sysstring::Ptr a3 = toSysString(P3);
        // Starts as null so that takeSlot has a defined value to own even if the export fails
        // before writing to it.
        BSTR slot = nullptr;
        const int status = fn(&slot, a1.get(), a2.get(), a3.get());
        return takeSlot(status, slot);
    });
}

QString TdllLib::HttpsGetUni(const QString &P1) {
    return callExport<HttpsGetFunction>(VantelSignFileName(), QStringLiteral("HttpsGetUni"), kLoad,
                                        [&](HttpsGetFunction fn) { return copyText(fn(bytes(P1))); });
}

int TdllLib::DoJpkInitUploadFile(const QString &P1, const QString &P2, const QString &P3, const QString &P4,
                                 const QString &P5, const QString &P6) {
    return callExport<InitUploadFunction>(
        VantelSignFileName(), QStringLiteral("DoJpkInitUploadFile"), kLoad, [&](InitUploadFunction fn) {
            return fn(bytes(P1), bytes(P2), bytes(P3), bytes(P4), bytes(P5), bytes(P6));
        });
}

// copyText runs inside the lambda because the returned pointer belongs to the library and would
// dangle once callExport releases it.
QString TdllLib::SendStreamHttpsUni(const QString &P1, const QString &P2) {
    return callExport<SendStreamFunction>(
        VantelSignFileName(), QStringLiteral("SendStreamHttpsUni"), kLoad,
        [&](SendStreamFunction fn) { return copyText(fn(bytes(P1), bytes(P2))); });
}

int TdllLib::DoSignXMLFile(const QString &P1, const QString &P2) {
    return callExport<SignFunction>(VantelSignFileName(), QStringLiteral("DoSignXMLFile"), kLoad,
                                    [&](SignFunction fn) { return fn(bytes(P1), bytes(P2)); });
}

// The export has a different name from this method, and error messages show the export's name.
int TdllLib::DoSignXMLFile2(const QString &P1, const QString &P2, const QString &P3) {
    return callExport<SignWithSerialFunction>(
        VantelSignFileName(), QStringLiteral("DoSignXMLFile_WithSerial"), kLoad,
        [&](SignWithSerialFunction fn) { return fn(bytes(P1), bytes(P2), bytes(P3)); });
}

int TdllLib::SendJpkBlobToAzure(const QString &P1, const QString &P2) {
    return callExport<BlobFunction>(VantelSignFileName(), QStringLiteral("SendJpkBlobToAzure"), kLoad,
                                    [&](BlobFunction fn) { return fn(bytes(P1), bytes(P2)); });
}

int TdllLib::DoJpkInitUploadFileWithAuthData(const QString &P1, const QString &P2, const QString &P3,
                                             const QString &P4, const QString &P5, const QString &P6,
                                             const char *authData) {
    return callExport<InitUploadAuthFunction>(
        VantelSignFileName(), QStringLiteral("DoJpkInitUploadFileWithAuthData"), kLoad,
        [&](InitUploadAuthFunction fn) {
            return fn(bytes(P1), bytes(P2), bytes(P3), bytes(P4), bytes(P5), bytes(P6), authData);
        });
}

int TdllLib::BuildJpkAuthData(const QString &P1, const QString &P2, const QString &P3, const QString &P4,
                              const char *amount, char *out, int outSize) {
    return callExport<BuildAuthFunction>(
        VantelSignFileName(), QStringLiteral("BuildJpkAuthData"), kLoad, [&](BuildAuthFunction fn) {
            // Only the four identity texts are packed strings. amount and out are plain byte
            // pointers handed through, and outSize must be the true size of the caller's buffer,
            // as nothing here checks it.
            return fn(bytes(P1), bytes(P2), bytes(P3), bytes(P4), amount, out, outSize);
        });
}

int TdllLib::JpkTaxpayerKind(const QString &P1) {
    return callExport<TaxpayerKindFunction>(VantelSignFileName(), QStringLiteral("JpkTaxpayerKind"), kLoad,
                                            [&](TaxpayerKindFunction fn) { return fn(bytes(P1)); });
}

int TdllLib::DoExportUnsignedMetadata(const QString &P1, const QString &P2) {
    return callExport<ExportUnsignedFunction>(
        VantelSignFileName(), QStringLiteral("DoExportUnsignedMetadata"), kLoad,
        [&](ExportUnsignedFunction fn) { return fn(bytes(P1), bytes(P2)); });
}

int TdllLib::DoImportSignedMetadata(const QString &P1, const QString &P2, const QString &P3) {
    return callExport<ImportSignedFunction>(
        VantelSignFileName(), QStringLiteral("DoImportSignedMetadata"), kLoad,
        [&](ImportSignedFunction fn) { return fn(bytes(P1), bytes(P2), bytes(P3)); });
}

// A null answer from the library becomes an empty text, which the parser turns into an empty list,
// so callers see no certificate instead of an error.
QStringList TdllLib::GetCert() {
    const QString answer = callExport<SelectCertificateFunction>(
        VantelSignFileName(), QStringLiteral("SelectX509Certificate"), kLoad,
        [](SelectCertificateFunction fn) { return copyText(fn()); });
    return ParseCertificateAnswer(answer);
}

QStringList TdllLib::ParseCertificateAnswer(const QString &answer) {
    // "77#Anna#CA" splits into 77, Anna and CA and comes back as "Anna - CA$77". An empty answer
    // splits into one field, and a "#" inside a field makes four, so both give an empty list. The
    // id goes last, after the "$".
    const QStringList fields = answer.split(QLatin1Char('#'));
    if (fields.size() != 3)
        return {};
    return {fields.at(1) + QStringLiteral(" - ") + fields.at(2) + QLatin1Char('$') + fields.at(0)};
}

QString TdllLib::OpenTalironDll(const QString &PathXSD, const QString &PathJoinXML, void *appHandle) {
    return callExport<SlotFunction2>(
        TalironFileName(), QStringLiteral("OpenTalironDll"), kLoadSmall, [&](SlotFunction2 fn) {
            const sysstring::Ptr a1 = toSysString(PathXSD), a2 = toSysString(PathJoinXML);
            BSTR slot = nullptr;
            // appHandle goes between the slot and the texts, unlike in brevik's form, and is
            // passed on without being looked at.
            const int status = fn(&slot, appHandle, a1.get(), a2.get());
            return takeSlot(status, slot);
        });
}

QString TdllLib::CheckXMLDll(const QString &PathXSD, const QString &XMLFile, void *appHandle) {
    return callExport<SlotFunction2>(
        TalironFileName(), QStringLiteral("CheckXMLDll"), kLoadSmall, [&](SlotFunction2 fn) {
            const sysstring::Ptr a1 = toSysString(PathXSD), a2 = toSysString(XMLFile);
            BSTR slot = nullptr;
            const int status = fn(&slot, appHandle, a1.get(), a2.get());
            return takeSlot(status, slot);
        });
}

// Bound to the export OpenURL, which takes one text after the handle instead of two.
QString TdllLib::OpenEpuapDll(const QString &url, void *appHandle) {
    return callExport<SlotFunction1>(EpuapFileName(), QStringLiteral("OpenURL"), kLoadSmall,
                                     [&](SlotFunction1 fn) {
                                         const sysstring::Ptr a1 = toSysString(url);
                                         BSTR slot = nullptr;
                                         const int status = fn(&slot, appHandle, a1.get());
                                         return takeSlot(status, slot);
                                     });
}
