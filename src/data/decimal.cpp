/*
 * Implements Decimal's arithmetic, parsing and formatting on a raw int64 count of ten-thousandths.
 * Sums and differences use checked builtins; products and quotients are formed in __int128 and
 * brought back to four decimals by divRoundEven, which rounds half to even and throws
 * DecimalOverflow when the result leaves int64. Parsing keeps five decimals and rounds the fifth
 * away, and formatting rounds in 128 bits with no range check.
 */
#include "data/decimal.h"

namespace {

// Throws instead of wrapping; operator+ and += both come through here.
int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw DecimalOverflow();
    return r;
}

// a / b rounded half to even, wide; b > 0.
__int128 divRoundEvenWide(__int128 a, __int128 b) {
    // Division truncates toward zero, so q and r share a's sign. Example: 35/10 gives q 3, r 5,
    // twice 10 == b and q odd, so q becomes 4; -35/10 gives -4; 25/10 stays 2.
    __int128 q = a / b;
    __int128 r = a % b;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > b || (twice == b && (q % 2 != 0));
        if (away) q += (a < 0) ? -1 : 1;
    }
    return q;
}

// a / b rounded half to even, with a wide numerator.
int64_t divRoundEven(__int128 a, __int128 b) {
    if (b == 0) throw DecimalError(QStringLiteral("除数不可为零！"));
    // Moves the sign into the numerator so that divRoundEvenWide gets the positive divisor it
    // needs.
    if (b < 0) { a = -a; b = -b; }
    const __int128 q = divRoundEvenWide(a, b);
    if (q > INT64_MAX || q < INT64_MIN) throw DecimalOverflow();
    return static_cast<int64_t>(q);
}

// Raw units in one step of the last kept decimal: 0 decimals gives 10000, 2 gives 100, 4 gives 1.
int64_t unitOf(int decimals) {
    int64_t unit = 1;
    for (int k = decimals; k < 4; ++k) unit *= 10;
    return unit;
}

} // namespace

Decimal Decimal::fromInt(int64_t whole) {
    int64_t r;
    if (__builtin_mul_overflow(whole, Scale, &r)) throw DecimalOverflow();
    return fromRaw(r);
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    QStringView s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    bool neg = false;
    qsizetype i = 0;
    if (s[0] == u'-' || s[0] == u'+') { neg = s[0] == u'-'; ++i; }
    __int128 intPart = 0;
    int intDigits = 0;
    // Only ASCII digits count, because isDigit also accepts other Unicode digits that '0'
    // subtraction would misread.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        intPart = intPart * 10 + (s[i].unicode() - '0');
        ++intDigits;
        // Stops at once on a long run of digits, before the __int128 accumulator itself could
        // overflow.
        if (intPart > INT64_MAX) return std::nullopt;
    }
    __int128 frac = 0;      // the first five decimals, in hundred-thousandths
    int fracDigits = 0;
    bool sticky = false;    // any non-zero digit beyond the fifth
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
            int d = s[i].unicode() - '0';
            if (fracDigits < 5) { frac = frac * 10 + d; ++fracDigits; }
            else if (d != 0) sticky = true;
        }
    }
    // Refuses trailing characters, and text with no digit at all such as "-" or ".".
    if (i != s.size() || (intDigits == 0 && fracDigits == 0)) return std::nullopt;
    while (fracDigits < 5) { frac *= 10; ++fracDigits; }
    // Round the fifth decimal away, half to even, with the sticky digits.
    __int128 q = frac / 10;
    int last = static_cast<int>(frac % 10);
    __int128 whole = intPart * Scale + q;
    // Example: "0.00005" gives whole 0, even, so it stays 0; "0.00015" gives 1, odd, so 2;
    // "0.000051" is sticky, so 1. The rounding acts on the magnitude, before the sign is applied.
    if (last > 5 || (last == 5 && (sticky || whole % 2 != 0))) whole += 1;
    if (neg) whole = -whole;
    if (whole > INT64_MAX || whole < INT64_MIN) return std::nullopt;
    return fromRaw(static_cast<int64_t>(whole));
}

Decimal Decimal::parseOrZero(QStringView text) {
    return parse(text).value_or(Decimal());
}

std::optional<Decimal> Decimal::fromTyped(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t == u"-" || t == u"." || t == u"-.") return Decimal();
    const auto d = parse(t);
    if (!d) return std::nullopt;
    const qsizetype dot = t.indexOf(u'.');
    // Two decimals or fewer are returned exactly; "1.50000" still counts as five and goes through
    // round2.
    if (dot < 0 || t.size() - dot - 1 <= 2) return d;
    try {
        return d->round2();
    } catch (const DecimalOverflow&) {
        return std::nullopt;
    }
}

Decimal Decimal::operator+(Decimal o) const { return fromRaw(checkedAdd(v_, o.v_)); }
Decimal Decimal::operator-(Decimal o) const {
    int64_t r;
    if (__builtin_sub_overflow(v_, o.v_, &r)) throw DecimalOverflow();
    return fromRaw(r);
}
Decimal Decimal::operator-() const {
    if (v_ == INT64_MIN) throw DecimalOverflow();
    return fromRaw(-v_);
}
Decimal Decimal::operator*(Decimal o) const {
    // The product of two raw counts carries Scale twice, so one division by Scale brings it back.
    return fromRaw(divRoundEven(static_cast<__int128>(v_) * o.v_, Scale));
}
Decimal Decimal::operator/(Decimal o) const {
    // The numerator is scaled up first so that the quotient stays in ten-thousandths; a zero
    // divisor throws DecimalError.
    return fromRaw(divRoundEven(static_cast<__int128>(v_) * Scale, o.v_));
}

Decimal Decimal::rounded(int decimals) const {
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    const int64_t unit = unitOf(decimals);
    // Half to even on the magnitude, then the sign back.
    __int128 mag = v_ < 0 ? -static_cast<__int128>(v_) : v_;
    __int128 q = divRoundEven(mag, unit);
    __int128 r = q * unit;
    if (v_ < 0) r = -r;
    if (r > INT64_MAX || r < INT64_MIN) throw DecimalOverflow();
    return fromRaw(static_cast<int64_t>(r));
}

Decimal Decimal::round2() const { return rounded(2); }

QString Decimal::toFixed(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    // Rounded wide, so that a value near the limit still shows.
    const int64_t unit = unitOf(decimals);
    // Rounded to whole steps of the kept decimals and scaled back to ten-thousandths.
    const __int128 mag = divRoundEvenWide(v_ < 0 ? -static_cast<__int128>(v_) : v_, unit) * unit;
    const int64_t ip = static_cast<int64_t>(mag / Scale);
    const int64_t fp = static_cast<int64_t>(mag % Scale);
    QString s = QString::number(ip);
    if (decimals > 0) {
        // Padding to four digits keeps the zeros after the point: fp 500 becomes "0500", and two
        // decimals show "05".
        QString f = QString::number(fp).rightJustified(4, u'0').left(decimals);
        s += u'.' + f;
    }
    // A negative value that rounds to zero shows no sign, so never "-0.00".
    if (v_ < 0 && mag != 0) s.prepend(u'-');
    return s;
}

QString Decimal::format00() const { return toFixed(2); }

int Decimal::decimalsUsed() const {
    // Trailing zeros are stripped from the remainder; a negative remainder strips the same way.
    // Example: raw 12500 gives fp 2500, two zeros stripped, so 2.
    int64_t fp = v_ % Scale;
    if (fp == 0) return 0;
    int n = 4;
    while (fp % 10 == 0) { fp /= 10; --n; }
    return n;
}

QString Decimal::toString() const { return toFixed(decimalsUsed()); }
