#pragma once

#include "brevik/brevik.h"

#include <stdexcept>
#include <string>

namespace brevik {

// A failed export: the status it returns and, for debugging, why.
class Error : public std::runtime_error {
public:
    Error(BrevikStatus status, const std::string &what) : std::runtime_error(what), status_(status) {}
    BrevikStatus status() const { return status_; }

private:
    BrevikStatus status_;
};

} // namespace brevik
