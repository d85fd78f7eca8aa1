#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An exact amount: a 64-bit count of millionths, the scale of the
// database's NUMERIC(18,6). Parsed from and formatted to decimal text with
// "." as separator; never passes through a binary floating-point number.
class TMoney {
public:
    static constexpr int kScale = 6;
    static constexpr std::int64_t kUnit = 1000000;

    constexpr TMoney() = default;
    static constexpr TMoney fromScaled(std::int64_t scaled) {
        TMoney m;
        m.v_ = scaled;
        return m;
    }

    // "123", "-0.5", "+1.25", "1." ; at most 6 decimals; blanks around are
    // allowed. Empty or anything else: nullopt.
    static std::optional<TMoney> parse(std::string_view text) {
        while (!text.empty() &&
               (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
            text.remove_prefix(1);
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
            text.remove_suffix(1);
        if (text.empty())
            return std::nullopt;
        bool negative = false;
        if (text.front() == '-' || text.front() == '+') {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        std::int64_t whole = 0;
        int wholeDigits = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
            if (whole > (INT64_MAX / kUnit) / 10)
                return std::nullopt;
            whole = whole * 10 + (text[i] - '0');
        }
        std::int64_t frac = 0;
        int fracDigits = 0;
        if (i < text.size() && text[i] == '.') {
            for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
                if (++fracDigits > kScale)
                    return std::nullopt;
                frac = frac * 10 + (text[i] - '0');
            }
        }
        if (i != text.size() || wholeDigits + fracDigits == 0)
            return std::nullopt;
        for (int d = fracDigits; d < kScale; ++d)
            frac *= 10;
        const std::int64_t v = whole * kUnit + frac;
        return fromScaled(negative ? -v : v);
    }

    constexpr std::int64_t scaled() const { return v_; }
    constexpr bool isZero() const { return v_ == 0; }

    // Fixed decimals (0..6), rounded half away from zero, no grouping.
    std::string format(int decimals = 2) const {
        if (decimals < 0)
            decimals = 0;
        if (decimals > kScale)
            decimals = kScale;
        std::int64_t step = 1;
        for (int d = decimals; d < kScale; ++d)
            step *= 10;
        const bool negative = v_ < 0;
        // Work on the magnitude as unsigned so INT64_MIN cannot overflow.
        std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(v_) : std::uint64_t(v_);
        mag = (mag + std::uint64_t(step) / 2) / std::uint64_t(step);
        std::uint64_t pow = 1;
        for (int d = 0; d < decimals; ++d)
            pow *= 10;
        std::string out = std::to_string(mag / pow);
        if (decimals > 0) {
            std::string f = std::to_string(mag % pow);
            out += '.';
            out += std::string(std::size_t(decimals) - f.size(), '0') + f;
        }
        if (negative && mag != 0)
            out.insert(out.begin(), '-');
        return out;
    }

    constexpr TMoney operator+(TMoney o) const { return fromScaled(v_ + o.v_); }
    constexpr TMoney operator-(TMoney o) const { return fromScaled(v_ - o.v_); }
    constexpr TMoney operator-() const { return fromScaled(-v_); }
    constexpr TMoney &operator+=(TMoney o) {
        v_ += o.v_;
        return *this;
    }
    constexpr TMoney &operator-=(TMoney o) {
        v_ -= o.v_;
        return *this;
    }
    constexpr bool operator==(const TMoney &o) const = default;
    constexpr auto operator<=>(const TMoney &o) const = default;

private:
    std::int64_t v_ = 0;
};
