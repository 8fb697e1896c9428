// Amount in capitals: every amount the fixed-point type holds, as raw value or as typed
// text, gives a text of the capitals table only.
#include "domain/admin/capitals.h"

#include <cstdlib>
#include <cstring>

namespace {
void expectCapitals(const QString& s) {
    static const QString allowed = QStringLiteral("零壹贰叁肆伍陆柒捌玖分角圆拾佰仟万亿整负");
    if (s.isEmpty()) std::abort();
    for (QChar c : s)
        if (!allowed.contains(c)) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 8) {
        int64_t raw;
        std::memcpy(&raw, data, 8);
        try {
            expectCapitals(amountInCapitals(Decimal::fromRaw(raw)));
        } catch (const DecimalOverflow&) {
            // the one amount without an absolute value
        }
    }
    if (const auto d = Decimal::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        try {
            expectCapitals(amountInCapitals(*d));
        } catch (const DecimalOverflow&) {
        }
    }
    return 0;
}
