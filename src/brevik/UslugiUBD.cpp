/*
 * Maps the three operations of the bulk document service onto callService, each with one request
 * field and the names of the answer's members. The two send operations pass the document through
 * base64Flat, while the UPO query sends the reference number as it is.
 */
#include "brevik/UslugiUBD.h"

#include "brevik/Endpoints.h"
#include "brevik/FileHelpers.h"

namespace brevik {

TUslugiUBD::TUslugiUBD(Variant variant, std::string address) : address_(std::move(address)) {
    // A given address wins, and the variant then plays no part.
    if (address_.empty())
        address_ = endpointUrl(variant == Variant::Test ? Endpoint::UbdTest : Endpoint::Ubd);
}

ServiceAnswer TUslugiUBD::WyslijDokumentZbiorczy(const std::string &document) const {
    return callService(address_, "urn:WyslijDokumentZbiorczy", kUbdElementNs, "WyslijDokumentZbiorczyPytanie",
                       {"Dokument", base64Flat(document)}, "WyslijDokumentZbiorczyOdpowiedz", "refId",
                       "status", "statusOpis");
}

ServiceAnswer TUslugiUBD::WyslijNiepodpisanyDokumentZbiorczy(const std::string &document) const {
    return callService(address_, "urn:WyslijNiepodpisanyDokumentZbiorczy", kUbdElementNs,
                       "WyslijNiepodpisanyDokumentZbiorczyPytanie", {"Dokument", base64Flat(document)},
                       "WyslijNiepodpisanyDokumentZbiorczyOdpowiedz", "refId", "status", "statusOpis");
}

ServiceAnswer TUslugiUBD::PobierzUpo(const std::string &numerReferencyjny) const {
    // The answer's names start with capitals here, unlike those of the send operations. SoapReply
    // compares names exactly, so the case must stay.
    return callService(address_, "urn:PobierzUpo", kUbdElementNs, "PobierzUpoPytanie",
                       {"NumerReferencyjny", numerReferencyjny}, "PobierzUpoOdpowiedz", "Upo", "Status",
                       "StatusOpis");
}

} // namespace brevik
