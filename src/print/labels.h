#pragma once
// Price labels with barcodes: the label sizes a shop buys (rolls of one label a page, or an A4
// sheet of labels) and the pages of labels for a list of goods. Pure: no database, no window.
#include "print/render.h"
#include "domain/print/values.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Print {

struct LabelSheet {
    QString caption;        // as the label dialog lists it
    QSizeF paper;           // the page, millimetres
    QSizeF label;
    int columns = 1, rows = 1;
    QPointF origin;         // top-left corner of the first label
    QSizeF pitch;           // from one label's corner to the next one's
    int perPage() const { return columns * rows; }
    // The label `index` of a page (0-based, row by row).
    QRectF labelRect(int index) const;
};

// 40 × 30, 50 × 30 and 60 × 40 mm rolls, and an A4 sheet of 3 × 8 labels of 70 × 37 mm.
const QList<LabelSheet>& labelSheets();

struct LabelPages {
    Document doc;
    int labels = 0;
    QStringList unencodable;   // codes printed as text because no barcode can show them
};

// Labels in the order given, `count` of each: name (two lines at most), unit, retail price and
// the barcode of the code. `sheet` indexes labelSheets() (out of range: the first).
LabelPages labelPages(const QList<LabelGoods>& goods, int sheet);

} // namespace Print
