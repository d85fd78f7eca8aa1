#pragma once

#include "common/Error.h"

#include <QString>

// Why a certificate cannot be used, in words for the user.
class ECertRefused : public TError {
public:
    explicit ECertRefused(const QString &why) : TError(why, Kind::Refusal), why_(why) {}
    const QString &why() const { return why_; }

private:
    QString why_;
};
