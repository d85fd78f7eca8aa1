/*
 * Maps the three gateway operations onto callService, which does the SOAP exchange. The
 * constructor settles the address once, so later configuration changes do not affect an existing
 * object.
 */
#include "brevik/GateService.h"

#include "brevik/Endpoints.h"
#include "brevik/FileHelpers.h"

namespace brevik {

TGateServicePortType::TGateServicePortType(Variant variant, std::string address)
    : variant_(variant), address_(std::move(address)) {
    if (address_.empty())
        address_ = endpointUrl(variant == Variant::Test ? Endpoint::EdekTest : Endpoint::Edek);
}

std::string TGateServicePortType::soapAction(const std::string &operation) const {
    // Only the action carries the suffix: the test variant sends "urn:sendDocument_test" with the
    // element still named "sendDocument".
    return "urn:" + operation + (variant_ == Variant::Test ? "_test" : "");
}

ServiceAnswer TGateServicePortType::sendDocument(const std::string &document) const {
    // The document travels as Base64 without line breaks, and the answer's value is taken from
    // refId.
    return callService(address_, soapAction("sendDocument"), kGateElementNs, "sendDocument",
                       {"document", base64Flat(document)}, "sendDocumentResponse", "refId", "status",
                       "statusOpis");
}

ServiceAnswer TGateServicePortType::sendUnsignDocument(const std::string &document) const {
    return callService(address_, soapAction("sendUnsignDocument"), kGateElementNs, "sendUnsignDocument",
                       {"document", base64Flat(document)}, "sendUnsignDocumentResponse", "refId", "status",
                       "statusOpis");
}

ServiceAnswer TGateServicePortType::requestUPO(const std::string &refId) const {
    // The reference goes out as plain text, and the value comes from upo.
    return callService(address_, soapAction("requestUPO"), kGateElementNs, "requestUPO", {"refId", refId},
                       "requestUPOResponse", "upo", "status", "statusOpis");
}

} // namespace brevik
