#pragma once

#include "common/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a binding raises: one of the fixed messages of its library. Callers
// catch it and put their own stage message in its place.
class EDllLibError : public TError {
public:
    explicit EDllLibError(const QString &message) : TError(message), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Bindings to the libraries loaded at run time. Each call loads its library,
// calls one function and releases the library again, on every path. A
// failure raises EDllLibError with the library's load, missing-function or
// call-failure message; an integer result other than 0 is no failure and
// goes back to the caller.
//
// The signing library (libVantelSignXML.so) reads its text arguments as
// zero-terminated UTF-8: callers pack them with PackUtf8 first and the
// bindings pass them on unchanged. Its text results are zero-terminated
// UTF-16 owned by the library; they are copied before it is released.
//
// The calling forms are those of the libraries' headers (brevik/brevik.h,
// signer/VantelSignXML.h); libTaliron.so and libepuap.so, which have none,
// take brevik's form: result slot first, 0 = success:
//   int OpenTalironDll(BSTR *result, void *appHandle, BSTR pathXsd, BSTR pathJoinXml)
//   int CheckXMLDll(BSTR *result, void *appHandle, BSTR pathXsd, BSTR xmlFile)
//   int OpenURL(BSTR *result, void *appHandle, BSTR url)
class TdllLib {
public:
    TdllLib() = delete;

    // The file names of the libraries on this platform.
    static QString BrevikFileName();
    static QString VantelSignFileName();
    static QString TalironFileName();
    static QString EpuapFileName();

    // The UTF-8 bytes of text, a zero byte, and zero padding to a whole
    // number of UTF-16 units, laid into a text as they are: two bytes of
    // UTF-8 per unit.
    static QString PackUtf8(const QString &text);

    // Calls the brevik export AFuncName with three texts and returns the
    // text of its result slot.
    static QString GetEDeklDLLFunction(const QString &AFuncName, const QString &P1, const QString &P2,
                                       const QString &P3);

    // libVantelSignXML.so; arguments already packed.
    static QString HttpsGetUni(const QString &P1);
    static int DoJpkInitUploadFile(const QString &P1, const QString &P2, const QString &P3, const QString &P4,
                                   const QString &P5, const QString &P6);
    static QString SendStreamHttpsUni(const QString &P1, const QString &P2);
    static int DoSignXMLFile(const QString &P1, const QString &P2);
    // DoSignXMLFile_WithSerial: 0 signed, 1 no certificate chosen, other
    // failure.
    static int DoSignXMLFile2(const QString &P1, const QString &P2, const QString &P3);
    static int SendJpkBlobToAzure(const QString &P1, const QString &P2);
    // DoJpkInitUploadFileWithAuthData; authData: the DaneAutoryzujace
    // document's bytes, zero-terminated, passed as they are.
    static int DoJpkInitUploadFileWithAuthData(const QString &P1, const QString &P2, const QString &P3,
                                               const QString &P4, const QString &P5, const QString &P6,
                                               const char *authData);
    // BuildJpkAuthData: the identity fields packed, the amount as UTF-8
    // bytes; the document goes into out (a buffer of outSize bytes).
    static int BuildJpkAuthData(const QString &P1, const QString &P2, const QString &P3, const QString &P4,
                                const char *amount, char *out, int outSize);
    static int JpkTaxpayerKind(const QString &P1);
    static int DoExportUnsignedMetadata(const QString &P1, const QString &P2);
    static int DoImportSignedMetadata(const QString &P1, const QString &P2, const QString &P3);
    // SelectX509Certificate's answer "id#f1#f2" as one line
    // "f1 - f2$id"; any other shape gives an empty list.
    static QStringList GetCert();
    // The parsing of GetCert on its own.
    static QStringList ParseCertificateAnswer(const QString &answer);

    // libTaliron.so and libepuap.so: bound, called by no operation.
    static QString OpenTalironDll(const QString &PathXSD, const QString &PathJoinXML,
                                  void *appHandle = nullptr);
    static QString CheckXMLDll(const QString &PathXSD, const QString &XMLFile, void *appHandle = nullptr);
    static QString OpenEpuapDll(const QString &url, void *appHandle = nullptr);
};
