/*
 * Declares a client that holds nothing but its endpoint address, fixed at construction, so its
 * operations are const and keep no state between calls.
 */
#pragma once

#include "brevik/ServiceAnswer.h"

#include <string>

namespace brevik {

inline constexpr const char *kUbdServiceNs = "http://www.mf.gov.pl/uslugiBiznesowe/DI/UslugiUBD/2013/11/05";
// The namespace that the three operations pass to callService for their request elements.
inline constexpr const char *kUbdElementNs = "http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05";

// Client of the bulk document service (UslugiUBD), production and test.
class TUslugiUBD {
public:
    explicit TUslugiUBD(Variant variant, std::string address = {});

    ServiceAnswer WyslijDokumentZbiorczy(const std::string &document) const;
    ServiceAnswer WyslijNiepodpisanyDokumentZbiorczy(const std::string &document) const;
    ServiceAnswer PobierzUpo(const std::string &numerReferencyjny) const;

    // The reference stays valid only as long as the client object.
    const std::string &address() const { return address_; }

private:
    std::string address_;
};

} // namespace brevik
