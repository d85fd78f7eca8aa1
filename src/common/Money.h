#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// An exact amount: a 128-bit count of millionths. Parsed from and formatted
// to decimal text with "." as separator; never passes through a binary
// floating-point number. Every amount the JPK schemas allow (18 digits) and
// every sum of such amounts a document can hold fits; arithmetic is checked
// all the same, and a result out of range throws std::overflow_error.
class TMoney {
public:
    __extension__ using Scaled = __int128;
    static constexpr int kScale = 6;
    static constexpr std::int64_t kUnit = 1000000;

    constexpr TMoney() = default;
    static constexpr TMoney fromScaled(Scaled scaled) {
        TMoney m;
        m.v_ = scaled;
        return m;
    }
    // units counts 10^-decimals (0..6): fromUnits(123, 2) is 1.23.
    static constexpr TMoney fromUnits(std::int64_t units, int decimals) {
        Scaled v = units;
        for (int d = decimals; d < kScale; ++d)
            v *= 10;
        return fromScaled(v);
    }

    // "123", "-0.5", "+1.25", "1." ; at most 6 decimals; blanks around are
    // allowed. Empty, anything else, or a number out of range: nullopt.
    static std::optional<TMoney> parse(std::string_view text) {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        if (text.empty())
            return std::nullopt;
        bool negative = false;
        if (text.front() == '-' || text.front() == '+') {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        // Up to 19 characters hold at most 19 digits: they fit 64 bits, so
        // the common amount needs no overflow check per digit.
        if (text.size() <= 19) {
            const auto d = parseDigits<std::uint64_t, false>(text);
            if (!d)
                return std::nullopt;
            static constexpr std::int64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
            const Scaled v = Scaled(d->first) * kTens[kScale - d->second];
            return fromScaled(negative ? -v : v);
        }
        const auto d = parseDigits<Scaled, true>(text);
        if (!d)
            return std::nullopt;
        Scaled v = d->first;
        for (int f = d->second; f < kScale; ++f)
            if (__builtin_mul_overflow(v, Scaled(10), &v))
                return std::nullopt;
        return fromScaled(negative ? -v : v);
    }

    constexpr Scaled scaled() const { return v_; }
    constexpr bool isZero() const { return v_ == 0; }
    constexpr bool isNegative() const { return v_ < 0; }

    // The amount in units of 10^-decimals (0..6) when that is exact and fits
    // a 64-bit integer; nullopt otherwise.
    std::optional<std::int64_t> toUnits(int decimals) const {
        Scaled step = 1;
        for (int d = decimals; d < kScale; ++d)
            step *= 10;
        if (v_ % step != 0)
            return std::nullopt;
        const Scaled units = v_ / step;
        if (units > Scaled(INT64_MAX) || units < Scaled(INT64_MIN))
            return std::nullopt;
        return std::int64_t(units);
    }

    // Significant digits as an XML Schema decimal counts them (leading zeros
    // of the whole part and trailing zeros of the fraction do not count).
    int totalDigits() const {
        unsigned __int128 mag = magnitude();
        int fraction = kScale;
        while (fraction > 0 && mag % 10 == 0) {
            mag /= 10;
            --fraction;
        }
        int n = 0;
        for (; mag != 0; mag /= 10)
            ++n;
        // Zeros between the point and the first digit count; zero itself is one digit.
        return std::max(std::max(n, fraction), 1);
    }

    // Fixed decimals (0..6), rounded half away from zero, no grouping.
    std::string format(int decimals = 2) const {
        if (decimals < 0)
            decimals = 0;
        if (decimals > kScale)
            decimals = kScale;
        unsigned __int128 step = 1;
        for (int d = decimals; d < kScale; ++d)
            step *= 10;
        unsigned __int128 mag = (magnitude() + step / 2) / step;
        unsigned __int128 pow = 1;
        for (int d = 0; d < decimals; ++d)
            pow *= 10;
        std::string out = digitsOf(mag / pow);
        if (decimals > 0) {
            const std::string f = digitsOf(mag % pow);
            out += '.';
            out += std::string(std::size_t(decimals) - f.size(), '0') + f;
        }
        if (v_ < 0 && mag != 0)
            out.insert(out.begin(), '-');
        return out;
    }

    // False (and no change) when the result would leave the range.
    [[nodiscard]] bool add(TMoney o) {
        Scaled r;
        if (__builtin_add_overflow(v_, o.v_, &r))
            return false;
        v_ = r;
        return true;
    }
    [[nodiscard]] bool subtract(TMoney o) {
        Scaled r;
        if (__builtin_sub_overflow(v_, o.v_, &r))
            return false;
        v_ = r;
        return true;
    }

    TMoney operator+(TMoney o) const {
        TMoney r = *this;
        r += o;
        return r;
    }
    TMoney operator-(TMoney o) const {
        TMoney r = *this;
        r -= o;
        return r;
    }
    TMoney operator-() const { return TMoney() - *this; }
    TMoney &operator+=(TMoney o) {
        Scaled r;
        if (__builtin_add_overflow(v_, o.v_, &r))
            throw std::overflow_error("przekroczony zakres kwoty");
        v_ = r;
        return *this;
    }
    TMoney &operator-=(TMoney o) {
        Scaled r;
        if (__builtin_sub_overflow(v_, o.v_, &r))
            throw std::overflow_error("przekroczony zakres kwoty");
        v_ = r;
        return *this;
    }
    constexpr bool operator==(const TMoney &o) const = default;
    constexpr auto operator<=>(const TMoney &o) const = default;

private:
    // The whole number the digits of text spell (a dot left out) and how
    // many of them follow the dot; nullopt for anything else, more than
    // kScale decimals, no digit, or (checked) a number out of range.
    template <typename T, bool kChecked>
    static std::optional<std::pair<T, int>> parseDigits(std::string_view text) {
        T v = 0;
        int digits = 0;
        int fracDigits = 0;
        bool dot = false;
        for (char c : text) {
            if (c == '.' && !dot) {
                dot = true;
                continue;
            }
            if (c < '0' || c > '9')
                return std::nullopt;
            if (dot && ++fracDigits > kScale)
                return std::nullopt;
            if constexpr (kChecked) {
                if (__builtin_mul_overflow(v, T(10), &v) || __builtin_add_overflow(v, T(c - '0'), &v))
                    return std::nullopt;
            } else {
                v = v * 10 + T(c - '0');
            }
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return std::pair<T, int>{v, fracDigits};
    }

    unsigned __int128 magnitude() const {
        // Unsigned negation, so the most negative value cannot overflow.
        return v_ < 0 ? (unsigned __int128)0 - (unsigned __int128)v_ : (unsigned __int128)v_;
    }
    static std::string digitsOf(unsigned __int128 n) {
        std::string s;
        do {
            s.insert(s.begin(), char('0' + int(n % 10)));
            n /= 10;
        } while (n != 0);
        return s;
    }

    Scaled v_ = 0;
};
