#pragma once

#include "brevik/ServiceAnswer.h"

#include <string>

namespace brevik {

inline constexpr const char *kGateServiceNs = "https://bramka.e-deklaracje.mf.gov.pl/";
inline constexpr const char *kGateElementNs = "https://bramka.e-deklaracje.mf.gov.pl/xsd";

// Client of the e-Deklaracje gateway (GateServicePortType), production and
// test.
class TGateServicePortType {
public:
    // address: the endpoint; empty means the variant's configured one.
    explicit TGateServicePortType(Variant variant, std::string address = {});

    ServiceAnswer sendDocument(const std::string &document) const;
    ServiceAnswer sendUnsignDocument(const std::string &document) const;
    ServiceAnswer requestUPO(const std::string &refId) const;

    const std::string &address() const { return address_; }
    // "urn:" and the operation's name as this variant's client names it.
    std::string soapAction(const std::string &operation) const;

private:
    Variant variant_;
    std::string address_;
};

} // namespace brevik
