/*
 * Performs one SOAP call with a single field and picks three named fields from the reply.
 */
#include "brevik/ServiceAnswer.h"

namespace brevik {

ServiceAnswer callService(const std::string &url, const std::string &action, const char *ns,
                          const char *element, SoapField field, const char *responseElement,
                          const char *valueName, const char *statusName, const char *opisName) {
    SoapRequest req{url, action, ns, element, {std::move(field)}};
    const SoapReply reply = soapCall(req, responseElement);
    ServiceAnswer answer;
    // A reply without this field leaves value unset, which keeps "absent" distinct from "present
    // but empty".
    if (reply.has(valueName))
        answer.value = reply.text(valueName);
    answer.status = reply.integer(statusName);
    answer.statusOpis = reply.text(opisName);
    return answer;
}

} // namespace brevik
