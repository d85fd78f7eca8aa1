#pragma once

#include <QString>

#include <exception>

// Why a certificate cannot be used, in words for the user.
class ECertRefused : public std::exception {
public:
    explicit ECertRefused(const QString &why) : why_(why) {}
    const QString &why() const { return why_; }
    const char *what() const noexcept override { return "certificate refused"; }

private:
    QString why_;
};
