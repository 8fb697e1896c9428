#pragma once
// The till receipt: one retail slip laid out for a 58 or 80 mm roll, as long as it needs.
// Pure: the content goes in, pages of draw items (millimetres) come out for the preview,
// a printer or a PDF file.
#include "print/render.h"
#include "domain/print/values.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Print {

// A roll: its width, the width the printer reaches, and that width in half-width cells.
struct RollPaper {
    int widthMm;
    double printableMm;
    int cells;
};
// 58 or 80 mm; any other width is taken as 58.
RollPaper rollPaper(int widthMm);

// What a receipt says, row by row, before any layout: the one list of texts that the page
// and the roll printer's own commands (ESC/POS) both lay out, so they say the same.
struct ReceiptRow {
    enum Kind {
        Shop,      // the shop's name, large
        Centred,   // a line centred (header, "（补打）", footer)
        Plain,     // a line from the left, wrapped ("单号：…")
        Rule,      // a line across
        Heading,   // the heading of the goods lines
        Item,      // one goods line
        Total,     // a caption at the left, its figure at the right
        Tender,    // one method's part: a total set in under the amount received
    };
    enum Emphasis { Normal, Bold, Large };   // Bold and Large: a total that must stand out
    Kind kind;
    QString tag = {};     // what the row is (below)
    QString text = {};    // Shop, Centred, Plain: the text; Total, Tender: the caption
    QString value = {};   // Total, Tender: the figure
    Emphasis emphasis = Normal;
    ReceiptLine item = {};   // Item
};
// Tags: "shop", "header", "reprint", "number", "time", "operator", "customer", "heading",
// "item", the totals "hjsl", "hjje", "yhe", "yse", "sse", each method's "tender", "sx" (cash),
// "zl" (change), the member's "hy", "jf" (points earned), "jfsy" (used), "jfye" and "czye"
// (balances), and "footer".
QList<ReceiptRow> receiptRows(const Receipt& receipt);
// How far a tender's caption is set in, in half-width cells.
constexpr int TenderIndent = 2;

// Items carry tags for readers of the pages: those of the rows, an item's texts "name",
// "quantity", "price", "amount", "rule" (what priced it), a total's caption "caption", and a
// tender's caption "tender" with its figure "tenderAmount".
Document receiptDocument(const Receipt& receipt, int widthMm);
// Any rows laid out as a receipt is (a top-up's voucher), titled `title`.
Document rollDocument(const QList<ReceiptRow>& rows, const QString& title, int widthMm);

// The goods lines' columns in half-width cells: a wide roll puts the figures beside the name,
// a narrow one under it. Quantity, price and amount end where the next begins.
struct ItemColumns {
    bool wide;
    int nameCells, quantity, price, amount;   // where each starts
};
ItemColumns itemColumns(int cells);

} // namespace Print
