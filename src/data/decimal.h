#pragma once
// Fixed-point number with four fractional digits: money, prices and quantities.
#include "data/error.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// A result that cannot be held. It is reported like an engine error, so that every window
// that shows those, and every transaction that rolls back on them, handles it too.
class DecimalError : public Db::Error {
public:
    using Db::Error::Error;
};
class DecimalOverflow : public DecimalError {
public:
    DecimalOverflow() : DecimalError(QStringLiteral("数值超出范围！")) {}
};

class Decimal {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Decimal() = default;
    static constexpr Decimal fromRaw(int64_t raw) { Decimal d; d.v_ = raw; return d; }
    static Decimal fromInt(int64_t whole);
    constexpr int64_t raw() const { return v_; }

    // Exact parse of typed text ("12.5", "-3", ".25", "+1"); more than four decimals
    // are rounded half to even. Empty, malformed or out-of-range text gives nullopt.
    static std::optional<Decimal> parse(QStringView text);
    // Like parse, but empty or invalid text reads as 0 (an emptied number box).
    static Decimal parseOrZero(QStringView text);
    // The one reading of a typed number, as its box shows it once left: blank, "-", "." and
    // "-." read 0; more than two decimals are rounded to two, half to even; anything else
    // exactly. Text that is no number, or out of range, gives nullopt.
    static std::optional<Decimal> fromTyped(QStringView text);

    Decimal operator+(Decimal o) const;
    Decimal operator-(Decimal o) const;
    Decimal operator-() const;
    Decimal operator*(Decimal o) const;   // rounded half to even to four decimals
    Decimal operator/(Decimal o) const;   // rounded half to even; division by zero throws DecimalError
    Decimal& operator+=(Decimal o) { return *this = *this + o; }
    Decimal& operator-=(Decimal o) { return *this = *this - o; }
    auto operator<=>(const Decimal&) const = default;

    bool isZero() const { return v_ == 0; }
    bool isNegative() const { return v_ < 0; }
    Decimal abs() const { return v_ < 0 ? -*this : *this; }

    // Rounded to two decimals, half to even on the magnitude: what "0.00" shows.
    Decimal round2() const;
    // Rounded to n decimals (0..4), half to even on the magnitude.
    Decimal rounded(int decimals) const;
    // The "0.00" pattern: "0.125" -> "0.12", "-0.125" -> "-0.12", "3" -> "3.00".
    // Formatting never throws, whatever a stored row holds.
    QString format00() const;
    // Shortest form: no trailing zeros, no trailing point ("7.5", "-3", "0").
    QString toString() const;
    // Fixed number of decimals (rounded half to even), e.g. 4 for "1.2500".
    QString toFixed(int decimals) const;

    // Number of decimals actually used (0..4).
    int decimalsUsed() const;

private:
    int64_t v_ = 0;
};

// The ranges of typed numbers. A quantity times a price, a slip's total of such lines, and
// the due, paid and debt amounts made from it stay well inside the 64-bit count of
// ten-thousandths (about 9.2 × 10^14).
namespace Limits {
inline constexpr Decimal Quantity = Decimal::fromRaw(99'999'999'999LL);       // 9 999 999.9999
inline constexpr Decimal Price = Decimal::fromRaw(99'999'999'999LL);          // 9 999 999.9999
inline constexpr Decimal Money = Decimal::fromRaw(999'999'999'999'999'999LL); // 10^14 − 0.0001
} // namespace Limits
