// The receipt (UPO): its fields as the send view, the printout and the
// command line read them, from the document itself and from a Status answer
// that carries it.
#include "submission/UpoDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TUpoDocument upo;
    TUpoDocument answer;
    for (TUpoDocument *doc : {&upo, &answer}) {
        if (doc == &upo ? !doc->load(bytes) : !doc->loadAnswer(QString::fromUtf8(bytes)))
            continue;
        for (const char *name : {"NazwaPodmiotuPrzyjmujacego", "NumerReferencyjny", "SkrotDokumentu",
                                 "SkrotZlozonejStruktury", "NazwaStrukturyLogicznej", "KodFormularza",
                                 "DataWplynieciaDokumentu", "NIP1", "NIP2", "PESEL2"})
            doc->field(QString::fromLatin1(name));
        doc->NazwaPodmiotuPrzyjmujacego();
        doc->StempelCzasu();
        doc->Identyfikator2();
        doc->xml();
    }
    TUpoDocument::DecodeStempel(QString::fromLatin1(bytes.left(4096)));
    return 0;
}
