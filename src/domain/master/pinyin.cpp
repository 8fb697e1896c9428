#include "domain/master/pinyin.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// kPinyinInitialsByGbkCell: one letter (or '-') per double-byte GBK cell.
#include "domain/master/pinyin_table.inc"

struct PinyinPhrase {
    const char16_t* word;
    const char* initials;   // one per character of the word
};
// kPinyinPhrases: words whose polyphonic characters read otherwise than alone.
#include "domain/master/pinyin_phrases.inc"

constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFE;
constexpr int kTrails = kTrailLast - kTrailFirst + 1;   // 191
constexpr int kCells = 126 * kTrails;                    // 24,066
static_assert(sizeof(kPinyinInitialsByGbkCell) == kCells + 1, "reading table has one cell per GBK code");

// GBK row 0xA2, trail 0xA1-0xFE: small Roman numerals, numbers with a full stop, numbers in
// parentheses, circled numbers, Chinese numbers in parentheses, Roman numerals.
constexpr const char* kNumberRow[94] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                          // A1-AA ⅰ-ⅹ
    "", "", "", "", "", "",                                                     // AB-B0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                          // B1-C4 ⒈-⒛
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                          // C5-D8 ⑴-⒇
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                          // D9-E2 ①-⑩
    "", "",                                                                     // E3-E4
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                          // E5-EE ㈠-㈩
    "", "",                                                                     // EF-F0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",              // F1-FC Ⅰ-Ⅻ
    "", "",                                                                     // FD-FE
};

// GBK row 0xA6: Α-Ω at trail 0xA1-0xB8 and α-ω at 0xC1-0xD8, in alphabet order.
constexpr const char* kGreek[24] = {
    "A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
    "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O",
};

inline void appendLatin1(QString& out, const char* s) {
    for (; *s; ++s) out.append(QChar(char16_t(static_cast<unsigned char>(*s))));
}

// Rule 1 for a byte below 0x80: the character itself, a-z made upper case.
inline void appendSingle(QString& out, char16_t c) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    out.append(QChar(c));
}

// Rule 2: one double-byte character (lead 0x81-0xFE, trail 0x40-0xFE).
inline void appendDouble(QString& out, unsigned lead, unsigned trail) {
    switch (lead) {
    case 0xA2:
        if (trail >= 0xA1) appendLatin1(out, kNumberRow[trail - 0xA1]);
        return;
    case 0xA3:
        // Full-width ASCII A3A1-A3FE: the ASCII character trail - 0x80, case unchanged.
        // The row's lower cells are a user-defined area, not ASCII: they give nothing.
        if (trail >= 0xA1) out.append(QChar(char16_t(trail - 0x80)));
        return;
    case 0xA6:
        if (trail >= 0xA1 && trail <= 0xB8) appendLatin1(out, kGreek[trail - 0xA1]);
        else if (trail >= 0xC1 && trail <= 0xD8) appendLatin1(out, kGreek[trail - 0xC1]);
        return;
    default: {
        const char letter = kPinyinInitialsByGbkCell[(lead - kLeadFirst) * kTrails + (trail - kTrailFirst)];
        if (letter != '-') out.append(QChar(char16_t(letter)));
        return;
    }
    }
}

// Walks GBK bytes. In the bytes of a run of non-ASCII characters every byte below 0x80 is
// the encoder's substitute for a character outside GBK, which adds nothing; in other bytes
// (`ascii`) it is a character of its own.
void walkRun(QString& out, const unsigned char* b, qsizetype n, bool ascii = false) {
    qsizetype k = 0;
    while (k < n) {
        const unsigned lead = b[k];
        if (lead < 0x80) {
            if (ascii) appendSingle(out, char16_t(lead));
            ++k;
            continue;
        }
        if (lead < kLeadFirst || lead > kLeadLast || k + 1 >= n || b[k + 1] < kTrailFirst || b[k + 1] > kTrailLast) {
            // Single byte of the upper half: 0x80 is the euro sign of code page 936; 0xFF
            // (a private character there) and a lead without its trail add nothing.
            if (lead == 0x80) out.append(QChar(char16_t(0x20AC)));
            ++k;
            continue;
        }
        appendDouble(out, lead, b[k + 1]);
        k += 2;
    }
}

// One stateless GBK encoder per thread, opened once.
QStringEncoder& gbkEncoder() {
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

constexpr qsizetype kChunk = 64;   // UTF-16 units encoded at a time

// The initials of the GBK bytes of a run of non-ASCII characters.
void encodeAndWalk(QString& out, QStringView run) {
    if (run.isEmpty()) return;
    QStringEncoder& encoder = gbkEncoder();
    if (!encoder.isValid()) return;                     // no GBK on this platform
    char buffer[kChunk * 4];
    if (encoder.requiredSpace(run.size()) <= qsizetype(sizeof buffer)) {
        char* end = encoder.appendToBuffer(buffer, run);
        walkRun(out, reinterpret_cast<const unsigned char*>(buffer), end - buffer);
    } else {
        const QByteArray bytes = encoder.encode(run);
        walkRun(out, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    }
}

// Which characters begin a word of the phrase table, one bit each.
const std::vector<bool>& phraseStarts() {
    static const std::vector<bool> starts = [] {
        std::vector<bool> bits(0x10000);
        for (const PinyinPhrase& e : kPinyinPhrases) bits[e.word[0]] = true;
        return bits;
    }();
    return starts;
}

// The longest word of the phrase table at p[0..n); its length (0 when none) and initials.
qsizetype phraseAt(const char16_t* p, qsizetype n, const char** initials) {
    if (n < 2 || !phraseStarts()[p[0]]) return 0;
    const auto first = std::equal_range(std::begin(kPinyinPhrases), std::end(kPinyinPhrases), p[0],
                                        [](const auto& a, const auto& b) {
                                            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, char16_t>)
                                                return a < b.word[0];
                                            else
                                                return a.word[0] < b;
                                        });
    qsizetype best = 0;
    for (auto it = first.first; it != first.second; ++it) {
        const qsizetype len = qsizetype(std::char_traits<char>::length(it->initials));
        if (len <= best || len > n) continue;
        if (std::char_traits<char16_t>::compare(it->word, p, size_t(len)) == 0) {
            best = len;
            *initials = it->initials;
        }
    }
    return best;
}

} // namespace

QString pinyinInitials(const QString& text, int maxLen) {
    QString out;
    if (maxLen <= 0 || text.isEmpty()) return out;
    out.reserve(qMin<qsizetype>(text.size(), maxLen) + 2);

    const char16_t* p = QStringView(text).utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && out.size() < maxLen) {
        if (p[i] < 0x80) {                                      // GBK and ASCII agree here
            appendSingle(out, p[i]);
            ++i;
            continue;
        }
        // A run of non-ASCII characters, at most kChunk units, never splitting a surrogate pair.
        qsizetype j = i;
        while (j < n && p[j] >= 0x80 && j - i < kChunk) ++j;
        if (j < n && j - i == kChunk && QChar::isHighSurrogate(p[j - 1])) --j;
        // Words of the phrase table take their own initials; what lies between them is
        // walked character by character. A word may reach past the chunk.
        qsizetype from = i;
        for (qsizetype k = i; k < j;) {
            const char* initials = nullptr;
            const qsizetype len = phraseAt(p + k, n - k, &initials);
            if (len == 0) {
                ++k;
                continue;
            }
            encodeAndWalk(out, QStringView(p + from, k - from));
            appendLatin1(out, initials);
            k += len;
            from = k;
            j = std::max(j, k);
        }
        encodeAndWalk(out, QStringView(p + from, j - from));
        i = j;
    }
    if (out.size() > maxLen) out.truncate(maxLen);
    return out;
}

QString pinyinInitialsOfGbk(QByteArrayView gbk, int maxLen) {
    QString out;
    if (maxLen <= 0) return out;
    walkRun(out, reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), true);
    if (out.size() > maxLen) out.truncate(maxLen);
    return out;
}

QString regeneratedCode(const QString& name, const QString& code) {
    const QString t = code.trimmed();
    const bool barcode = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return barcode ? code : pinyinInitials(name, 255);
}
