#pragma once

#include <string>

namespace brevik {

enum class Endpoint { Edek, EdekTest, Ubd, UbdTest };

// The address of a service: an environment variable, else the settings file,
// else the Ministry's host. Read at every call; nothing is kept.
std::string endpointUrl(Endpoint which);

// The built-in address.
std::string defaultEndpointUrl(Endpoint which);

} // namespace brevik
