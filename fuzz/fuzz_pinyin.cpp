// Pinyin initials: any text, and any GBK byte sequence, gives only ASCII and the euro sign,
// within the length limit.
#include "domain/master/pinyin.h"

#include <cstdlib>

namespace {
void expectCode(const QString& code, int limit) {
    if (code.size() > limit) std::abort();
    for (QChar c : code)
        if (c.unicode() >= 0x80 && c.unicode() != 0x20AC) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int limit = size > 0 ? data[0] % 64 : 255;
    expectCode(pinyinInitialsOfGbk(bytes), 255);
    expectCode(pinyinInitialsOfGbk(bytes, limit), limit);
    expectCode(pinyinInitials(QString::fromUtf8(bytes)), 255);
    expectCode(pinyinInitials(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2)), limit),
               limit);
    return 0;
}
