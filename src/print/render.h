#pragma once
// The banded renderer: a pure layout step that turns a layout and its content into pages
// of draw items (millimetres on the paper), and a painter step that draws those items on
// any device — the preview, a printer, a PDF file.
#include "print/layouts.h"
#include "print/reportrows.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;

namespace Print {

struct DrawItem {
    enum Type { Text, Box, Fill };   // Fill: a solid black area (barcode bars, rules)
    Type type = Text;
    QRectF rect;                 // millimetres from the paper's top-left corner
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double pt = 10;
    bool bold = false;
    // What a text is, for readers of the pages: "title", "heading", "cell", "summary",
    // "caption" (a fixed caption), "page" (the page number) or the name of its slot.
    QString tag;
    int row = -1;                // detail cells: the data row
    QString field;               // detail cells: the field
};

// A text placed by its rectangle, vertically centred; nothing for an empty text.
void addText(QList<DrawItem>& items, const QRectF& rect, const QString& text, Qt::Alignment align, const QString& tag,
             double pt = 10, bool bold = false);

struct Page {
    QList<DrawItem> items;
    QStringList texts() const;                        // every text, in drawing order
    QStringList texts(const QString& tag) const;      // the texts with this tag
    QString text(const QString& tag) const;           // the first text with this tag ("" if none)
    bool contains(const QString& text) const;
};

struct Document {
    QString name;                // the layout's name
    QString title;
    QPageLayout pageLayout;
    QList<Page> pages;
    bool printerPaper = false;   // printed on the printer's current paper, not its own
};

// What a caller put into a layout: headings and fields per column, slot texts
// (the title is the slot "QRLdw"), and the rows.
struct Content {
    QStringList headings;
    QStringList fields;
    QHash<QString, QString> slotTexts;
    const ReportRows* rows = nullptr;
};

using Progress = std::function<void(int done, int total)>;

// Lays the report out into pages. Pure: no fonts, no devices.
Document layoutReport(const Layout& layout, const Content& content, const Progress& progress = {});

// Draws one page with its top-left paper corner at the painter's origin, `pxPerMm`
// device pixels to the millimetre.
void paintPage(QPainter& painter, const Page& page, double pxPerMm);

// Prints every page on `printer`, on the document's own paper or on the paper the printer is
// set up with; false if printing could not start.
enum class Paper { Document, Printer };
bool printDocument(const Document& doc, QPrinter& printer, Paper paper, const Progress& progress = {});
// Writes the document as a PDF file; false if the file cannot be written.
bool writePdf(const Document& doc, const QString& path);

// "宋体"/"SimSun" and "黑体" have no font on Linux: map them to the Song-style and the plain CJK
// fonts. Called at start-up.
void installReportFonts();
// The report font "宋体" at `pt` points.
QFont reportFont(double pt, bool bold = false);

} // namespace Print
