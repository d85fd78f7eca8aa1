#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// SOAP 1.1 document/literal over HTTP(S): one body element out, one back.
namespace brevik {

inline constexpr const char *kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";

struct SoapField {
    std::string name;
    std::string text; // UTF-8
};

struct SoapRequest {
    std::string url;
    std::string soapAction;
    std::string ns;      // namespace of the body element and of its fields
    std::string element; // local name of the body element
    std::vector<SoapField> fields;
};

// The children of the answer's body element, by local name.
class SoapReply {
public:
    void add(std::string name, std::string text) { fields_.emplace_back(std::move(name), std::move(text)); }
    bool has(std::string_view name) const;
    // The text of a child, empty when it is absent.
    std::string text(std::string_view name) const;
    // A child read as xs:int; throws when it is absent or no number.
    int integer(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The request envelope as it goes on the wire (UTF-8).
std::string soapEnvelope(const SoapRequest &request);

// Reads an HTTP answer: the expected body element's children, or a
// brevik::Error for a fault, an HTTP error or a malformed answer.
SoapReply parseSoapReply(long httpStatus, std::string_view body, std::string_view responseElement);

// Posts the request and reads the answer; throws brevik::Error.
SoapReply soapCall(const SoapRequest &request, std::string_view responseElement);

} // namespace brevik
