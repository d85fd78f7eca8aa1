#pragma once

#include <optional>
#include <string>

// Clients of the e-Deklaracje gateway (GateServicePortType) and of the bulk
// document service (UslugiUBD), production and test.
namespace brevik {

enum class Variant { Production, Test };

// What the send and UPO operations of both services answer: the optional
// first member (refId or upo), the status and its description (UTF-8).
struct ServiceAnswer {
    std::optional<std::string> value;
    int status = 0;
    std::string statusOpis;
};

inline constexpr const char *kGateServiceNs = "https://bramka.e-deklaracje.mf.gov.pl/";
inline constexpr const char *kGateElementNs = "https://bramka.e-deklaracje.mf.gov.pl/xsd";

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

inline constexpr const char *kUbdServiceNs = "http://www.mf.gov.pl/uslugiBiznesowe/DI/UslugiUBD/2013/11/05";
inline constexpr const char *kUbdElementNs = "http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05";

class TUslugiUBD {
public:
    explicit TUslugiUBD(Variant variant, std::string address = {});

    ServiceAnswer WyslijDokumentZbiorczy(const std::string &document) const;
    ServiceAnswer WyslijNiepodpisanyDokumentZbiorczy(const std::string &document) const;
    ServiceAnswer PobierzUpo(const std::string &numerReferencyjny) const;

    const std::string &address() const { return address_; }

private:
    std::string address_;
};

} // namespace brevik
