#pragma once

#include "brevik/SoapClient.h"

#include <optional>
#include <string>

namespace brevik {

// Which of a service's two endpoints a client speaks to.
enum class Variant { Production, Test };

// What the send and UPO operations of the e-Deklaracje services answer: the
// optional first member (refId or upo), the status and its description
// (UTF-8).
struct ServiceAnswer {
    std::optional<std::string> value;
    int status = 0;
    std::string statusOpis;
};

// One operation of a service: the request with its single field, and the
// answer's three members read by name from the response element.
ServiceAnswer callService(const std::string &url, const std::string &action, const char *ns,
                          const char *element, SoapField field, const char *responseElement,
                          const char *valueName, const char *statusName, const char *opisName);

} // namespace brevik
