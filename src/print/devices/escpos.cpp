/*
 * Builds the ESC/POS byte stream for a receipt. receipt() resets the printer, optionally adds the
 * drawer pulse, feeds each row from Print::receiptRows through a Writer, and ends with the cut.
 * Writer holds the roll's column count and appends to its public `out` buffer; each row kind wraps
 * GB18030 text lines, ended by LF, in alignment and size commands. Widths are counted in printer
 * cells, not characters, so the padding helpers and the wrapping agree with what the head prints.
 * Double size halves the usable cells, so double-size text wraps at cols_/2.
 */
#include "print/devices/escpos.h"
#include "print/receipt.h"
#include "print/textwidth.h"

#include <QStringEncoder>

#include <initializer_list>

namespace EscPos {
namespace {

// ESC/POS control bytes: ESC, GS, FS and DLE start commands, EOT is the status selector, and LF
// prints the buffered line and feeds.
constexpr char ESC = 0x1B, GS = 0x1D, FS = 0x1C, DLE = 0x10, EOT = 0x04, LF = 0x0A;
// Every cellsOf and wrapCells call in this file passes this rule, so measuring and wrapping use
// the same widths.
constexpr Print::CellRule Rule = Print::CellRule::Printer;

// Builds from a brace list so that embedded zero bytes (size(false), drawerPulse, feedAndCut) are
// kept; a C-string constructor would stop at them.
QByteArray bytes(std::initializer_list<char> b) { return QByteArray(b.begin(), qsizetype(b.size())); }

QByteArray gb(const QString& s) {
    QStringEncoder e("GB18030");
    return e.encode(s);
}

// ESC a n: 0 is left and 1 is centre; the setting lasts until it is changed, so every centred row
// in row() sets it back to 0 afterwards.
QByteArray align(int n) { return bytes({ESC, 'a', char(n)}); }
// GS ! n: 0x11 doubles width and height.
QByteArray size(bool doubled) { return bytes({GS, '!', char(doubled ? 0x11 : 0x00)}); }

// A negative count gives an empty string, so text that is already too wide comes back from left()
// and right() unpadded.
QString spaces(int n) { return QString(std::max(0, n), u' '); }

// `text` at the right end of `cells` cells, or at the left.
QString right(const QString& text, int cells) { return spaces(cells - Print::cellsOf(text, Rule)) + text; }
QString left(const QString& text, int cells) { return text + spaces(cells - Print::cellsOf(text, Rule)); }

// Collects one receipt in `out`. row() must be called in print order, because alignment and size
// commands apply to everything that follows them.
class Writer {
public:
    explicit Writer(int columns) : cols_(columns) {}
    QByteArray out;

    void line(const QString& text) { out += gb(text) + LF; }
    // Breaks `text` into pieces of at most `cells` printer cells and prints each piece as its own
    // line.
    void wrapped(const QString& text, int cells) {
        for (const QString& l : Print::wrapCells(text, cells, Rule)) line(l);
    }

    void row(const Print::ReceiptRow& row) {
        using R = Print::ReceiptRow;
        switch (row.kind) {
        case R::Shop:
            // Double size is switched off and alignment returned to left before the next row, so
            // neither setting carries over.
            out += align(1) + size(true);
            // Double-width characters take twice the cells, so on a 32-column roll the shop name
            // wraps at 16.
            wrapped(row.text, cols_ / 2);
            out += size(false) + align(0);
            break;
        case R::Centred:
            out += align(1);
            wrapped(row.text, cols_);
            out += align(0);
            break;
        case R::Plain: wrapped(row.text, cols_); break;
        case R::Rule: line(QString(cols_, u'-')); break;
        case R::Heading: {
            const Print::ItemColumns c = Print::itemColumns(cols_);
            if (c.wide) {
                line(left(QStringLiteral("商品名称"), c.quantity) + figures(c, QStringLiteral("数量"), QStringLiteral("单价"),
                                                                               QStringLiteral("金额")));
            } else {
                line(QStringLiteral("商品名称"));
                line(figures(c, QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")));
            }
            break;
        }
        case R::Item: {
            const Print::ItemColumns c = Print::itemColumns(cols_);
            // On wide rolls only the first name piece shares a line with the figures; the later
            // pieces follow on lines of their own.
            const QStringList names = Print::wrapCells(row.item.name, c.nameCells, Rule);
            const QString numbers =
                figures(c, row.item.quantity.toString(), row.item.price.format00(), row.item.amount.format00());
            if (c.wide) {
                // value(0) gives an empty string when the wrap returned nothing, so the figures
                // still print, padded to the quantity column.
                line(left(names.value(0), c.quantity) + numbers);
                for (qsizetype i = 1; i < names.size(); ++i) line(names[i]);
            } else {
                for (const QString& n : names) line(n);
                line(numbers);
            }
            // A non-empty rule prints under its item, indented two spaces and wrapped to the full
            // width.
            if (!row.item.rule.isEmpty()) wrapped(QStringLiteral("  ") + row.item.rule, cols_);
            break;
        }
        case R::Total: {
            const bool big = row.emphasis != R::Normal;
            const int cells = big ? cols_ / 2 : cols_;
            // Example on 32 columns with emphasis: 16 cells; a 4-cell caption and the 6-cell
            // "123.00" leave room 6, so they fit on one line with 6 spaces between them. A 10-cell
            // caption and an 8-cell value give -2, so the value goes right-aligned on a second
            // line.
            const int room = cells - Print::cellsOf(row.text, Rule) - Print::cellsOf(row.value, Rule);
            if (big) out += size(true);
            // A caption and figure that do not fit one line take two.
            if (room >= 1) line(row.text + spaces(room) + row.value);
            else {
                line(row.text);
                line(right(row.value, cells));
            }
            if (big) out += size(false);
            break;
        }
        case R::Tender: {
            // The caption is indented by TenderIndent spaces before measuring. When caption and
            // value don't fit with one space between them, the caption wraps and the value takes
            // its own right-aligned line.
            const QString caption = spaces(Print::TenderIndent) + row.text;
            const int room = cols_ - Print::cellsOf(caption, Rule) - Print::cellsOf(row.value, Rule);
            if (room >= 1) line(caption + spaces(room) + row.value);
            else {
                wrapped(caption, cols_);
                line(right(row.value, cols_));
            }
            break;
        }
        }
    }

private:
    // The three figures of a goods line, each ending where the next column starts.
    QString figures(const Print::ItemColumns& c, const QString& q, const QString& p, const QString& a) const {
        // On narrow rolls the figures line begins with c.quantity spaces, so each figure still
        // sits under its heading; on wide rolls the name fills that space instead.
        const QString lead = c.wide ? QString() : spaces(c.quantity);
        // Each figure is right-aligned in the span that ends where the next column starts. For
        // example, with quantity 20, price 28 and amount 38 on 48 columns, the quantity ends at
        // cell 28, the price at 38 and the amount at 48.
        return lead + right(q, c.price - c.quantity) + right(p, c.amount - c.price) + right(a, cols_ - c.amount);
    }
    int cols_;
};

} // namespace

QByteArray start() { return bytes({ESC, '@', FS, '&'}); }
QByteArray drawerPulse() { return bytes({ESC, 'p', 0, 25, char(250)}); }
QByteArray feedAndCut() { return bytes({GS, 'V', 66, 0}); }
QByteArray statusQuery() { return bytes({DLE, EOT, 1}); }

int columnsOf(int widthMm) { return Print::rollPaper(widthMm).cells; }

// The reset comes first, the pulse (if any) right after it and before any text, and the cut is
// always last.
QByteArray receipt(const Print::Receipt& r, int widthMm, bool openDrawer) {
    Writer w(columnsOf(widthMm));
    // Assigning start() replaces whatever `out` held, so the reset opens the stream.
    w.out = start();
    if (openDrawer) w.out += drawerPulse();
    for (const Print::ReceiptRow& row : Print::receiptRows(r)) w.row(row);
    w.out += feedAndCut();
    return w.out;
}

} // namespace EscPos
