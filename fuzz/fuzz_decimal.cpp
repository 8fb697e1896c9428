// The decimal parser: any text parses or is refused, and what parses prints back to itself.
#include "data/decimal.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto d = Decimal::parse(text)) {
        const auto again = Decimal::parse(d->toString());
        if (!again || again->raw() != d->raw()) std::abort();
        (void)d->format00();
        (void)d->round2();
    }
    (void)Decimal::parseOrZero(text);
    return 0;
}
