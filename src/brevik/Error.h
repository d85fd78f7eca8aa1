#pragma once

#include "brevik/brevik.h"
#include "common/Error.h"

#include <string>

namespace brevik {

// A failed export: the status it returns and, for debugging, why.
class Error : public TError {
public:
    Error(BrevikStatus status, const std::string &what) : TError(what), status_(status) {}
    BrevikStatus status() const { return status_; }

private:
    BrevikStatus status_;
};

} // namespace brevik
