#include "data/collation.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Collation {
namespace {

// The rules QCollator(zh_CN) used here before: numeric, case ignored (secondary strength),
// normalised, punctuation counted. One collator, opened once: ICU compares and makes keys on
// a shared collator from any thread (a long read sorts on a thread of its own meanwhile).
struct Collator {
    UCollator* c = nullptr;
    char version[4] = {};
    Collator() {
        UErrorCode e = U_ZERO_ERROR;
        c = ucol_open("zh_CN", &e);
        if (U_FAILURE(e) || !c) {
            e = U_ZERO_ERROR;
            c = ucol_open("", &e);   // the root order still sorts; without it nothing would
        }
        ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &e);
        ucol_setAttribute(c, UCOL_STRENGTH, UCOL_SECONDARY, &e);
        ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &e);
        ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &e);
        UVersionInfo v;
        ucol_getVersion(c, v);
        std::memcpy(version, v, sizeof version);
    }
    ~Collator() { ucol_close(c); }
};

const Collator& collator() {
    static const Collator c;
    return c;
}

const UChar* chars(QStringView s) { return reinterpret_cast<const UChar*>(s.utf16()); }

int sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

constexpr qsizetype VersionSize = 4;

// Code point order of UTF-16 (the order of their UTF-8): surrogates, which stand for code
// points above U+FFFF, go after U+E000–U+FFFF.
int codePointCompare(QStringView a, QStringView b) {
    auto rank = [](char16_t c) { return c >= 0xE000 ? c - 0x800 : (c >= 0xD800 ? c + 0x2000 : c); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y) return rank(x) < rank(y) ? -1 : 1;
    }
    return sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}

} // namespace

int compare(QStringView a, QStringView b) {
    const UCollationResult r = ucol_strcoll(collator().c, chars(a), int32_t(a.size()), chars(b), int32_t(b.size()));
    if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    return codePointCompare(a, b);
}

QByteArray key(QStringView text) {
    const Collator& c = collator();
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    int32_t room = int32_t(text.size()) * 4 + 32;
    for (;;) {
        out.resize(VersionSize + room + utf8.size());
        const int32_t n = ucol_getSortKey(c.c, chars(text), int32_t(text.size()),
                                          reinterpret_cast<uint8_t*>(out.data() + VersionSize), room);
        if (n <= room) {
            std::memcpy(out.data(), c.version, VersionSize);
            std::memcpy(out.data() + VersionSize + n, utf8.constData(), size_t(utf8.size()));
            out.resize(VersionSize + n + utf8.size());
            return out;
        }
        room = n;
    }
}

bool keyFits(QByteArrayView key, QByteArrayView utf8) {
    if (key.size() < VersionSize + 1 + utf8.size()) return false;
    if (std::memcmp(key.data(), collator().version, VersionSize) != 0) return false;
    // The ICU part ends at its one zero byte; the name follows it.
    const qsizetype icuEnd = key.size() - utf8.size();
    if (key[icuEnd - 1] != 0) return false;
    if (std::memchr(key.data() + VersionSize, 0, size_t(icuEnd - 1 - VersionSize))) return false;
    return std::memcmp(key.data() + icuEnd, utf8.data(), size_t(utf8.size())) == 0;
}

int SortKey::compare(const SortKey& other) const {
    const int r = std::memcmp(key_.constData(), other.key_.constData(), size_t(std::min(key_.size(), other.key_.size())));
    return r != 0 ? sign(r) : sign(int(key_.size() > other.key_.size()) - int(key_.size() < other.key_.size()));
}

} // namespace Collation
