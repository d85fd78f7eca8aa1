// The readers of what the gateway and the signing library answer: the
// InitUploadSigned answer, the Status answer with its UPO, the certificate
// choice.
#include "submission/CodeAndSendDoc.h"
#include "submission/DllLib.h"
#include "submission/GatewaySettings.h"
#include "submission/GetUPO.h"
#include "submission/UpoDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    static TGatewaySettings settings;
    static TCodeAndSendDoc send(settings);
    send.ReadUploadAnswer(text);
    send.GetReferenceNumber();

    TGetUPO::ReadStatusCode(text);
    TGetUPO::ReadDescription(text);
    const QByteArray upo = TGetUPO::ReadUpo(text);
    TdllLib::ParseCertificateAnswer(text);

    for (const QByteArray &xml : {bytes, upo}) {
        TUpoDocument doc;
        if (doc.load(xml)) {
            doc.NazwaPodmiotuPrzyjmujacego();
            doc.StempelCzasu();
            doc.Identyfikator2();
            doc.field(QStringLiteral("NumerReferencyjny"));
        }
    }
    TUpoDocument answer;
    answer.loadAnswer(text);
    return 0;
}
