#pragma once
// The nineteen printed report layouts as data: one descriptor per layout, read by the
// renderer (render.h). Positions inside a band are shares of the printable width, or
// column spans; heights are millimetres.
#include <QList>
#include <QPageLayout>
#include <QString>
#include <utility>

namespace Print {

enum class Kind { Table, Slip, Voucher };
enum class Align { Left, Center, Right };

// One printed column of a table or slip: heading, the field it prints, alignment,
// whether the summary band has a total cell for it (filled from slots "e1", "e2", … in
// column order) and its width as a weight (the columns share the printable width).
struct Column {
    QString heading;
    QString field;
    Align align = Align::Left;
    bool sum = false;
    double width = 20;
};

// A text placed in a band: fixed text, or a caption slot whose text the caller sets
// (`text` is then the slot's text until the caller sets it).
struct Cell {
    QString text;
    QString slot;
    double x = 0, w = 0;        // share of the printable width (0..1), when col0 < 0
    int col0 = -1, col1 = -1;   // or the columns spanned (0-based, inclusive)
    Align align = Align::Left;
    bool boxed = false;         // ruled box around the cell
    double pt = 10;
};

// A cell at a share of the printable width: a fixed text, or a slot the caller fills.
inline Cell cellAt(const QString& text, const QString& slot, double x, double w, Align align, bool boxed = false) {
    Cell c;
    c.text = text;
    c.slot = slot;
    c.x = x;
    c.w = w;
    c.align = align;
    c.boxed = boxed;
    return c;
}

struct BandRow {
    double height = 5.5;
    QList<Cell> cells;
};

// What a caller picks for one use of a shared layout ("采购单据汇总表" or "销售单据汇总表"):
// the title suffix and the headings, fields and caption slots that differ.
struct Variant {
    QString suffix;
    QList<std::pair<int, QString>> headings;   // column number (1-based) -> heading
    QList<std::pair<int, QString>> fields;     // column number (1-based) -> field
    QList<std::pair<QString, QString>> slotTexts;  // slot -> text
};

struct Layout {
    QString name;
    Kind kind = Kind::Table;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<Variant> variants;    // the first one gives the defaults
    QList<Column> columns;
    QString summaryCaption;     // tables: caption of the summary band ("" = no summary)
    QList<BandRow> header;      // slips, vouchers: the title band's rows under the title
    QList<BandRow> summary;     // slips: the summary band's rows
    QString negativeMark;       // slips, vouchers: appended to the capitals of a negative amount
};

// Slot names shared by the layouts.
inline const QString TitleSlot = QStringLiteral("QRLdw");
inline const QString CapitalsSlot = QStringLiteral("QRLdx");

const QList<Layout>& layouts();
const Layout* findLayout(const QString& name);

// Paper and margins: A4 with 10 mm margins for tables (landscape where the layout says),
// 241 × 93 mm continuous stationery with margins top 0, left 10, right 40, bottom 10 mm
// for slips and vouchers.
QPageLayout pageLayoutOf(const Layout& layout);

// Every slot a layout has (title, caption slots, summary cells), with its initial text.
QList<std::pair<QString, QString>> slotsOf(const Layout& layout);

} // namespace Print
