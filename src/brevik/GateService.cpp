#include "brevik/GateService.h"

#include "brevik/Endpoints.h"
#include "brevik/FileHelpers.h"
#include "brevik/SoapClient.h"

namespace brevik {

namespace {

ServiceAnswer call(const std::string &url, const std::string &action, const char *ns, const char *element,
                   SoapField field, const char *responseElement, const char *valueName,
                   const char *statusName, const char *opisName) {
    SoapRequest req{url, action, ns, element, {std::move(field)}};
    const SoapReply reply = soapCall(req, responseElement);
    ServiceAnswer answer;
    if (reply.has(valueName))
        answer.value = reply.text(valueName);
    answer.status = reply.integer(statusName);
    answer.statusOpis = reply.text(opisName);
    return answer;
}

} // namespace

TGateServicePortType::TGateServicePortType(Variant variant, std::string address)
    : variant_(variant), address_(std::move(address)) {
    if (address_.empty())
        address_ = endpointUrl(variant == Variant::Test ? Endpoint::EdekTest : Endpoint::Edek);
}

std::string TGateServicePortType::soapAction(const std::string &operation) const {
    return "urn:" + operation + (variant_ == Variant::Test ? "_test" : "");
}

ServiceAnswer TGateServicePortType::sendDocument(const std::string &document) const {
    return call(address_, soapAction("sendDocument"), kGateElementNs, "sendDocument",
                {"document", base64Flat(document)}, "sendDocumentResponse", "refId", "status", "statusOpis");
}

ServiceAnswer TGateServicePortType::sendUnsignDocument(const std::string &document) const {
    return call(address_, soapAction("sendUnsignDocument"), kGateElementNs, "sendUnsignDocument",
                {"document", base64Flat(document)}, "sendUnsignDocumentResponse", "refId", "status",
                "statusOpis");
}

ServiceAnswer TGateServicePortType::requestUPO(const std::string &refId) const {
    return call(address_, soapAction("requestUPO"), kGateElementNs, "requestUPO", {"refId", refId},
                "requestUPOResponse", "upo", "status", "statusOpis");
}

TUslugiUBD::TUslugiUBD(Variant variant, std::string address) : address_(std::move(address)) {
    if (address_.empty())
        address_ = endpointUrl(variant == Variant::Test ? Endpoint::UbdTest : Endpoint::Ubd);
}

ServiceAnswer TUslugiUBD::WyslijDokumentZbiorczy(const std::string &document) const {
    return call(address_, "urn:WyslijDokumentZbiorczy", kUbdElementNs, "WyslijDokumentZbiorczyPytanie",
                {"Dokument", base64Flat(document)}, "WyslijDokumentZbiorczyOdpowiedz", "refId", "status",
                "statusOpis");
}

ServiceAnswer TUslugiUBD::WyslijNiepodpisanyDokumentZbiorczy(const std::string &document) const {
    return call(address_, "urn:WyslijNiepodpisanyDokumentZbiorczy", kUbdElementNs,
                "WyslijNiepodpisanyDokumentZbiorczyPytanie", {"Dokument", base64Flat(document)},
                "WyslijNiepodpisanyDokumentZbiorczyOdpowiedz", "refId", "status", "statusOpis");
}

ServiceAnswer TUslugiUBD::PobierzUpo(const std::string &numerReferencyjny) const {
    return call(address_, "urn:PobierzUpo", kUbdElementNs, "PobierzUpoPytanie",
                {"NumerReferencyjny", numerReferencyjny}, "PobierzUpoOdpowiedz", "Upo", "Status",
                "StatusOpis");
}

} // namespace brevik
