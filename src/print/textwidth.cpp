/*
 * Measures text in half-width cells and wraps it to a cell budget. Under the printer rule, every
 * non-ASCII character counts two cells. Under the display rule, ICU's East Asian Width decides,
 * and only wide and full-width characters count two. wrapCells fills lines greedily. On overflow
 * it may carry a trailing ASCII word or number to the next line.
 */
#include "print/textwidth.h"

#include <QStringView>
#include <unicode/uchar.h>

namespace Print {
namespace {

int cellsOf(char32_t c, CellRule rule) {
    // "Ambiguous" and every other width class counts as one cell under the display rule.
    if (rule == CellRule::Printer) return c < 0x80 ? 1 : 2;
    const int w = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH ? 2 : 1;
}

} // namespace

int cellsOf(const QString& text, CellRule rule) {
    int n = 0;
    for (char32_t c : text.toUcs4()) n += cellsOf(c, rule);
    return n;
}

QStringList wrapCells(const QString& text, int cells, CellRule rule) {
    QStringList lines;
    QList<char32_t> line;
    int used = 0;
    auto flush = [&] {
        lines << QString::fromUcs4(line.constData(), line.size()).trimmed();
        line.clear();
        used = 0;
    };
    // Latin words and numbers ("550ml") stay whole when they start late enough in the line.
    auto wordChar = [](char32_t c) { return c < 0x80 && (QChar::isLetterOrNumber(c) || c == '.'); };
    for (char32_t c : text.toUcs4()) {
        const int w = cellsOf(c, rule);
        // The !line.isEmpty() test puts at least one character on each line, even when that
        // character alone is wider than the budget.
        if (used + w > cells && !line.isEmpty()) {
            qsizetype cut = line.size();
            if (wordChar(c))
                while (cut > 0 && wordChar(line[cut - 1])) --cut;
            // The word moves only if it starts in the line's second half. With 8 cells, "abcde
            // 550ml" overflows at '0' with "55" from position 6. Since 6 > 4, "abcde" is flushed
            // and "550ml" starts the next line.
            if (cut == line.size() || cut <= line.size() / 2) {
                flush();
            } else {
                const QList<char32_t> rest = line.mid(cut);
                line.resize(cut);
                flush();
                for (char32_t r : rest) {
                    line << r;
                    used += cellsOf(r, rule);
                }
            }
        }
        // Spaces at the start of a line are dropped.
        if (line.isEmpty() && c == ' ') continue;
        line << c;
        used += w;
    }
    // Empty text still yields one empty line.
    if (!line.isEmpty() || lines.isEmpty()) flush();
    return lines;
}

} // namespace Print
