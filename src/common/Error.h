#pragma once

#include <concepts>
#include <stdexcept>
#include <string>

// The root of every exception our code throws (docs/errors.md): what() is
// the message for the user, in Polish and UTF-8, exactly as a window or
// taliron-cli shows it. A refusal is the input's fault (a file, a value, a
// choice the user can mend: taliron-cli exit 1); any other error is the
// system's (the database, the disk, the network: exit 3). Header only and
// free of Qt, so that brevik and the signing library share it; a QString
// (anything with a UTF-8 toStdString()) is taken as it is.
class TError : public std::runtime_error {
public:
    enum class Kind { Failure, Refusal };

    explicit TError(const std::string &utf8, Kind kind = Kind::Failure)
        : std::runtime_error(utf8), kind_(kind) {}
    explicit TError(const char *utf8, Kind kind = Kind::Failure) : std::runtime_error(utf8), kind_(kind) {}
    template <class Text>
    requires requires(const Text &t) {
        { t.toStdString() } -> std::convertible_to<std::string>;
    }
    explicit TError(const Text &text, Kind kind = Kind::Failure) : TError(text.toStdString(), kind) {}

    bool refused() const { return kind_ == Kind::Refusal; }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
