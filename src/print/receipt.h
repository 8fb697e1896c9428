#pragma once
// The till receipt: one retail slip laid out for a 58 or 80 mm roll, as long as it needs.
// Pure: the content goes in, pages of draw items (millimetres) come out for the preview,
// a printer or a PDF file.
#include "print/render.h"
#include "print/values.h"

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

// Items carry tags for readers of the pages: "shop", "header", "reprint", "number", "time",
// "operator", "customer", "heading", "name", "quantity", "price", "amount", the totals
// "hjsl", "hjje", "yhe", "yse", "sse", each method's "tender" (its caption) and "tenderAmount",
// "sx" (cash), "zl" (change), and "footer".
Document receiptDocument(const Receipt& receipt, int widthMm);

} // namespace Print
