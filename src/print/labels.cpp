/*
 * Lays out price labels on pages. labelPages picks a sheet, opens a new Page whenever the current
 * one holds perPage labels, and calls drawLabel with the next slot's rectangle. drawLabel places
 * up to two name lines, then a row with the unit at the left and the price at the right, then a
 * barcode in the rest of the box. A code that no barcode can draw is printed as text and recorded
 * once in LabelPages::unencodable. All positions are millimetres, and font sizes are converted
 * through MmPerPt; labelSheets builds its list once, on first call.
 */
#include "print/labels.h"
#include "print/barcode.h"
#include "print/textwidth.h"

#include <QPageSize>

namespace Print {
namespace {

// Millimetres per typographic point: 25.4 mm per inch divided by 72 points.
constexpr double MmPerPt = 25.4 / 72;

// What goes where on one label, by its height class.
struct Style {
    double pad, namePt, pricePt, nameLine, priceRow;
};
Style styleOf(const QSizeF& label) {
    // The 40×30 and 50×30 rolls get the small style; the 60×40 roll and the 70×37 A4 labels get
    // the larger padding and type.
    if (label.height() >= 35) return {2.5, 9, 14, 3.9, 6.5};
    return {1.5, 8, 11, 3.4, 5};
}

// At most two lines; a longer name ends in "…" on the second.
QStringList nameLines(const QString& name, int cells) {
    // No rule is passed here, so wrapCells uses its default rule, unlike the receipt code.
    QStringList lines = wrapCells(name, cells);
    if (lines.size() > 2) {
        QString second = lines[1];
        while (!second.isEmpty() && cellsOf(second) + 2 > cells) second.chop(1);
        lines = {lines[0], second + QStringLiteral("…")};
    }
    return lines;
}

void drawLabel(Page& page, const QRectF& box, const LabelGoods& g, QStringList* unencodable) {
    const Style st = styleOf(box.size());
    const QRectF in = box.adjusted(st.pad, st.pad, -st.pad, -st.pad);
    // A cell is taken as half the name font's size in millimetres. At 8 pt that is about 1.41 mm,
    // so a 40 mm label with 1.5 mm padding (37 mm inside) gives 26 cells.
    const int cells = int(in.width() / (st.namePt * MmPerPt / 2));
    double y = in.top();
    for (const QString& l : nameLines(g.name, cells)) {
        addText(page.items, QRectF(in.left(), y, in.width(), st.nameLine), l, Qt::AlignLeft, QStringLiteral("name"), st.namePt, true);
        y += st.nameLine;
    }
    // The price row always starts below two name lines, even for a one-line name, so the rows line
    // up from label to label.
    y = in.top() + 2 * st.nameLine;
    const QRectF row(in.left(), y, in.width(), st.priceRow);
    addText(page.items, row, QStringLiteral("单位：") + g.unit, Qt::AlignLeft, QStringLiteral("unit"), st.namePt);
    addText(page.items, row, QStringLiteral("￥") + g.price.format00(), Qt::AlignRight, QStringLiteral("price"), st.pricePt, true);
    // The barcode gets everything under the price row after a 1 mm gap.
    const QRectF area(in.left(), row.bottom() + 1, in.width(), in.bottom() - row.bottom() - 1);
    const BarcodeDrawing bc = drawBarcode(g.code, area);
    if (bc.ok()) {
        page.items << bc.items;
    } else {
        // No barcode can show this code: it is printed for reading.
        addText(page.items, area, g.code, Qt::AlignHCenter, QStringLiteral("code"), st.namePt);
        // Each code is listed once, however many labels carry it.
        if (!unencodable->contains(g.code)) *unencodable << g.code;
    }
}

} // namespace

QRectF LabelSheet::labelRect(int index) const {
    // Row by row: on the A4 sheet (3 columns, origin 0/0.5, pitch 70×37), index 4 is row 1, column
    // 1, at (70, 37.5).
    const int r = index / columns, c = index % columns;
    return QRectF(origin.x() + c * pitch.width(), origin.y() + r * pitch.height(), label.width(), label.height());
}

const QList<LabelSheet>& labelSheets() {
    static const QList<LabelSheet> all = [] {
        auto roll = [](const char* caption, double w, double h) {
            // A roll is a page exactly one label in size: one column, one row, no offset, and a
            // pitch equal to the label.
            return LabelSheet{QString::fromUtf8(caption), {w, h}, {w, h}, 1, 1, {0, 0}, {w, h}};
        };
        return QList<LabelSheet>{
            roll("40×30毫米（卷）", 40, 30), roll("50×30毫米（卷）", 50, 30), roll("60×40毫米（卷）", 60, 40),
            LabelSheet{QStringLiteral("A4不干胶纸（3×8张，70×37毫米）"), {210, 297}, {70, 37}, 3, 8, {0, 0.5}, {70, 37}}};
    }();
    return all;
}

LabelPages labelPages(const QList<LabelGoods>& goods, int sheetIndex) {
    const QList<LabelSheet>& sheets = labelSheets();
    const LabelSheet& sheet = sheets.at(sheetIndex >= 0 && sheetIndex < sheets.size() ? sheetIndex : 0);
    LabelPages out;
    Document& doc = out.doc;
    doc.name = QStringLiteral("条码标签");
    doc.title = QStringLiteral("条码标签");
    // The paper is exactly the sheet's size with zero margins, because label positions are
    // measured from the paper's corner. ExactMatch keeps the custom size from being snapped to a
    // nearby standard one.
    doc.pageLayout = QPageLayout(QPageSize(sheet.paper, QPageSize::Millimeter, sheet.caption, QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    // Starting the counter at perPage forces a page to open for the first label. No goods, or
    // counts of zero or less, give a document with no pages.
    int onPage = sheet.perPage();
    for (const LabelGoods& g : goods) {
        for (int i = 0; i < g.count; ++i) {
            if (onPage == sheet.perPage()) {
                doc.pages << Page{};
                onPage = 0;
            }
            drawLabel(doc.pages.last(), sheet.labelRect(onPage++), g, &out.unencodable);
            ++out.labels;
        }
    }
    return out;
}

} // namespace Print
