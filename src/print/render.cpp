/*
 * Lays out report layouts of three kinds (table, slip, voucher) from a Layout and its Content into
 * Documents of draw items measured in millimetres, and paints such pages with QPainter to a
 * printer or a PDF. Builder works out column positions from the columns' weights and starts each
 * page with its title and column headings. It adds detail rows, breaking to a new page when the
 * next row would pass the bottom, and then adds the summary. Tables get page numbers once all
 * pages exist. Every text is drawn in the one report font, which is issued again through
 * faithfulFont.
 */
#include "print/render.h"
#include "print/printface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace Print {

void addText(QList<DrawItem>& items, const QRectF& rect, const QString& text, Qt::Alignment align, const QString& tag,
             double pt, bool bold) {
    // Empty texts add no item, so tag lookups never find an empty one.
    if (text.isEmpty()) return;
    DrawItem d;
    d.rect = rect;
    d.text = text;
    // Vertical centring is always added to the given horizontal alignment.
    d.align = align | Qt::AlignVCenter;
    d.tag = tag;
    d.pt = pt;
    d.bold = bold;
    items << d;
}

// Returns the texts of Text items in the order they were added; boxes and fills are skipped.
QStringList Page::texts() const {
    QStringList out;
    for (const DrawItem& i : items)
        if (i.type == DrawItem::Text) out << i.text;
    return out;
}

QStringList Page::texts(const QString& tag) const {
    QStringList out;
    for (const DrawItem& i : items)
        if (i.type == DrawItem::Text && i.tag == tag) out << i.text;
    return out;
}

// Returns the first Text item with the tag, or an empty string when there is none.
QString Page::text(const QString& tag) const {
    for (const DrawItem& i : items)
        if (i.type == DrawItem::Text && i.tag == tag) return i.text;
    return {};
}

bool Page::contains(const QString& text) const {
    for (const DrawItem& i : items)
        if (i.type == DrawItem::Text && i.text == text) return true;
    return false;
}

namespace {

// Heights in millimetres.
constexpr double TableTitleBand = 14, TableTitle = 9, TableColumnHeader = 7, TableRow = 6,
                 TableSummary = 7, TableFooter = 7;
constexpr double SlipTopPad = 3, SlipTitle = 8, VoucherTitle = 9, SlipColumnHeader = 5.5, SlipRow = 5;
constexpr double TitlePt = 14, PagePt = 9, Pad = 1;

// Any alignment other than Center or Right is drawn left-aligned.
Qt::Alignment qtAlign(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

class Builder {
public:
    // The usable width lies inside the margins, and a table keeps TableFooter at the bottom for
    // its page number. Columns share the width in proportion to their weights: weights 1, 2, 1 on
    // 180 mm give 45, 90 and 45 mm. If all weights are zero, every column is zero wide.
    Builder(const Layout& layout, const Content& content) : l_(layout), c_(content) {
        const QPageLayout pl = pageLayoutOf(layout);
        doc_.name = layout.name;
        doc_.title = content.slotTexts.value(TitleSlot);
        doc_.pageLayout = pl;
        const QRectF paper = pl.fullRect(QPageLayout::Millimeter);
        const QMarginsF m = pl.margins(QPageLayout::Millimeter);
        left_ = m.left();
        top_ = m.top();
        width_ = paper.width() - m.left() - m.right();
        bottom_ = paper.height() - m.bottom();
        if (layout.kind == Kind::Table) bottom_ -= TableFooter;
        double weights = 0;
        for (const Column& col : layout.columns) weights += col.width;
        double x = left_;
        for (const Column& col : layout.columns) {
            const double w = weights > 0 ? col.width / weights * width_ : 0;
            colX_ << x;
            colW_ << w;
            x += w;
        }
    }

    // There is always at least a first page. A voucher gets only its title and header bands, with
    // no detail rows or summary.
    Document build(const Progress& progress) {
        const bool table = l_.kind == Kind::Table;
        startPage(true);
        if (l_.kind != Kind::Voucher) {
            // Content without rows lays out no detail rows.
            const int n = c_.rows ? c_.rows->count() : 0;
            const double rowH = table ? TableRow : SlipRow;
            for (int r = 0; r < n; ++r) {
                // The 1e-9 tolerance keeps a row that ends exactly at the bottom on its page,
                // despite floating-point sums.
                if (y_ + rowH > bottom_ + 1e-9) startPage(false);
                detailRow(r, rowH);
                if (progress) progress(r + 1, n);
            }
            double summaryH = 0;
            if (table && !l_.summaryCaption.isEmpty()) summaryH = TableSummary;
            for (const BandRow& row : l_.summary) summaryH += row.height;
            if (summaryH > 0) {
                // The summary is kept whole on a new page, unless the current page has no detail
                // rows yet; in that case it stays, rather than leaving a page with no rows on it.
                if (y_ + summaryH > bottom_ + 1e-9 && rowsOnPage_ > 0) startPage(false);
                if (table) tableSummary();
                else bands(l_.summary);
            }
        }
        if (table) pageNumbers();
        // Slips and vouchers go on whatever continuous stationery the printer holds.
        doc_.printerPaper = !table;
        return doc_;
    }

private:
    Page& page() { return doc_.pages.last(); }

    // A cell without a slot shows its fixed text; a slot the content does not fill also falls back
    // to that text.
    QString slotText(const Cell& cell) const {
        if (cell.slot.isEmpty()) return cell.text;
        auto it = c_.slotTexts.constFind(cell.slot);
        return it == c_.slotTexts.constEnd() ? cell.text : *it;
    }
    // Headings and fields given in the content override the layout's by index; past the end of the
    // content's list, the layout's own are used.
    QString heading(int i) const { return i < c_.headings.size() ? c_.headings.at(i) : l_.columns.at(i).heading; }
    QString field(int i) const { return i < c_.fields.size() ? c_.fields.at(i) : l_.columns.at(i).field; }

    // A box already on the page with the same rect is not added again, so adjacent rows and
    // headings that repeat a rect draw it once.
    void box(const QRectF& r) {
        for (const DrawItem& i : page().items)
            if (i.type == DrawItem::Box && i.rect == r) return;
        DrawItem d;
        d.type = DrawItem::Box;
        d.rect = r;
        page().items << d;
    }
    void text(const QRectF& cellRect, const QString& t, Qt::Alignment a, const QString& tag, double pt = 10,
              bool bold = false, int row = -1, const QString& fieldName = {}) {
        if (t.isEmpty()) return;
        DrawItem d;
        // Text is inset by Pad mm on both sides so it clears the box lines.
        d.rect = cellRect.adjusted(Pad, 0, -Pad, 0);
        d.text = t;
        d.align = a;
        d.tag = tag;
        d.pt = pt;
        d.bold = bold;
        d.row = row;
        d.field = fieldName;
        page().items << d;
    }

    // Tables repeat their title on every page. Slips get the title and header bands only on the
    // first page, and later pages only the top pad. Column headings are repeated on every page of
    // either kind.
    void startPage(bool first) {
        doc_.pages.append(Page{});
        rowsOnPage_ = 0;
        y_ = top_;
        const QString title = c_.slotTexts.value(TitleSlot);
        if (l_.kind == Kind::Table) {
            text(QRectF(left_, y_ + 2, width_, TableTitle), title, Qt::AlignHCenter | Qt::AlignVCenter,
                 QStringLiteral("title"), TitlePt, true);
            y_ += TableTitleBand;
        } else {
            y_ += SlipTopPad;
            if (first) {
                const double h = l_.kind == Kind::Voucher ? VoucherTitle : SlipTitle;
                text(QRectF(left_, y_, width_, h), title, Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("title"), TitlePt, true);
                y_ += h;
                bands(l_.header);
            }
        }
        if (!l_.columns.isEmpty()) {
            const double h = l_.kind == Kind::Table ? TableColumnHeader : SlipColumnHeader;
            for (int i = 0; i < l_.columns.size(); ++i) {
                const QRectF r(colX_[i], y_, colW_[i], h);
                box(r);
                text(r, heading(i), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("heading"));
            }
            y_ += h;
        }
    }

    void detailRow(int r, double h) {
        for (int i = 0; i < l_.columns.size(); ++i) {
            const QRectF rect(colX_[i], y_, colW_[i], h);
            box(rect);
            const QString f = field(i);
            // Each cell item records its row index and field name, so callers can find it by
            // these.
            text(rect, c_.rows->text(r, f), qtAlign(l_.columns[i].align), QStringLiteral("cell"), 10, false, r, f);
        }
        y_ += h;
        ++rowsOnPage_;
    }

    void tableSummary() {
        int sums = 0;
        for (int i = 0; i < l_.columns.size(); ++i) {
            const QRectF r(colX_[i], y_, colW_[i], TableSummary);
            box(r);
            if (i == 0)
                text(r, l_.summaryCaption, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("summary"));
            if (l_.columns[i].sum) {
                // Summed columns take the slots e1, e2 and so on, in column order: sums on the
                // second and fourth columns read e1 and e2.
                const QString name = QStringLiteral("e%1").arg(++sums);
                text(r, c_.slotTexts.value(name), Qt::AlignRight | Qt::AlignVCenter, name);
            }
        }
        y_ += TableSummary;
    }

    void bands(const QList<BandRow>& rows) {
        for (const BandRow& row : rows) {
            for (const Cell& cell : row.cells) {
                QRectF r;
                // A cell with valid column indices spans columns col0 through col1 inclusive.
                // Otherwise x and w are fractions of the usable width.
                if (cell.col0 >= 0 && cell.col1 < colX_.size()) {
                    r = QRectF(colX_[cell.col0], y_, colX_[cell.col1] + colW_[cell.col1] - colX_[cell.col0], row.height);
                } else {
                    r = QRectF(left_ + cell.x * width_, y_, cell.w * width_, row.height);
                }
                if (cell.boxed) box(r);
                text(r, slotText(cell), qtAlign(cell.align),
                     cell.slot.isEmpty() ? QStringLiteral("caption") : cell.slot, cell.pt);
            }
            y_ += row.height;
        }
    }

    void pageNumbers() {
        for (int p = 0; p < doc_.pages.size(); ++p) {
            DrawItem d;
            // Page numbers go in the footer band that the constructor kept below bottom_.
            d.rect = QRectF(left_, bottom_ + 1, width_, TableFooter - 1);
            d.text = QStringLiteral("（") + QString::number(p + 1);
            d.align = Qt::AlignRight | Qt::AlignVCenter;
            d.pt = PagePt;
            d.tag = QStringLiteral("page");
            doc_.pages[p].items << d;
        }
    }

    const Layout& l_;
    const Content& c_;
    Document doc_;
    double left_ = 0, top_ = 0, width_ = 0, bottom_ = 0, y_ = 0;
    int rowsOnPage_ = 0;
    QList<double> colX_, colW_;
};

} // namespace

Document layoutReport(const Layout& layout, const Content& content, const Progress& progress) {
    return Builder(layout, content).build(progress);
}

void installReportFonts() {
    const QStringList song{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    // Reports name 宋体, SimSun or 黑体; these map them to the Noto CJK faces.
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    QFont::insertSubstitution(QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC"));
}

QFont reportFont(double pt, bool bold) {
    // Every text of a page is drawn in it: issued once for a PDF to give the text back whole.
    static const QString family = [] {
        // The substitutions must be in place before 宋体 is resolved. If the resolved face cannot be
        // read, faithfulFont returns the font unchanged and the family stays 宋体.
        installReportFonts();
        return faithfulFont(QFont(QStringLiteral("宋体"))).family();
    }();
    QFont f(family);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

void paintPage(QPainter& painter, const Page& page, double pxPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A font of P points on this device is P * dpi / 72 pixels; the page wants pt / 72 inch at pxPerMm.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // A 1200 dpi printer has pxPerMm = 1200 / 25.4, so the scale is 1. A 96 dpi preview at 4 px
    // per mm gives 4 × 25.4 / 96 ≈ 1.06.
    const double fontScale = pxPerMm * 25.4 / dpi;
    auto px = [&](const QRectF& r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    // Lines are 0.2 mm wide, but never thinner than one device pixel.
    QPen pen(Qt::black, std::max(1.0, 0.2 * pxPerMm));
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Boxes and fills are drawn in a first pass, so texts are painted over them in the second.
    for (const DrawItem& i : page.items) {
        if (i.type == DrawItem::Box) painter.drawRect(px(i.rect));
        else if (i.type == DrawItem::Fill) painter.fillRect(px(i.rect), Qt::black);
    }
    for (const DrawItem& i : page.items) {
        if (i.type != DrawItem::Text) continue;
        const QFont f = reportFont(i.pt * fontScale, i.bold);
        painter.setFont(f);
        const QRectF r = px(i.rect);
        // Text too wide for its rect is cut short with an ellipsis at the right, on a single line.
        const QString t = QFontMetricsF(f, painter.device()).elidedText(i.text, Qt::ElideRight, r.width());
        painter.drawText(r, int(i.align) | Qt::TextSingleLine, t);
    }
    painter.restore();
}

bool printDocument(const Document& doc, QPrinter& printer, Paper paper, const Progress& progress) {
    // The pages place everything from the paper's corner, margins included.
    if (paper == Paper::Document) {
        const QPageLayout layout(doc.pageLayout.pageSize(), doc.pageLayout.orientation(), QMarginsF());
        if (!printer.setPageLayout(layout)) {
            printer.setPageSize(layout.pageSize());
            printer.setPageOrientation(layout.orientation());
        }
    }
    printer.setFullPage(true);
    printer.setDocName(doc.title);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The printer's resolution in dots per inch, converted to pixels per millimetre for paintPage.
    const double pxPerMm = printer.resolution() / 25.4;
    for (int p = 0; p < doc.pages.size(); ++p) {
        // If a new page cannot be started, printing stops and returns false.
        if (p > 0 && !printer.newPage()) return false;
        paintPage(painter, doc.pages[p], pxPerMm);
        if (progress) progress(p + 1, int(doc.pages.size()));
    }
    return painter.end();
}

bool writePdf(const Document& doc, const QString& path) {
    // HighResolution gives the painter the printer's full resolution in its pixels-per-millimetre.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("kxr"));
    return printDocument(doc, printer, Paper::Document);
}

} // namespace Print
