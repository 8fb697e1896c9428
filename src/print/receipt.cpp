/*
 * Turns a till receipt into ReceiptRows and lays out any list of such rows as one roll page of
 * draw items measured in millimetres. receiptRows decides what the slip says, and in what order.
 * Builder walks the rows from top to bottom, placing texts in half-width cells from the left edge
 * of the printable width. Each row advances y_ by its own height. The page is made exactly as tall
 * as the final y_ plus Feed, so the document is one page however long the receipt is. rollPaper
 * sets the roll's geometry and itemColumns sets the goods columns.
 */
#include "print/receipt.h"
#include "print/textwidth.h"

#include <QPageSize>

namespace Print {
namespace {

// Cells times CellMm is the printable width: 48 × 1.5 = 72 mm on the 80 mm roll, and 32 × 1.5 = 48
// mm on the 58 mm roll.
constexpr double CellMm = 1.5;          // one half-width cell; a Chinese character is two
constexpr double TextPt = 8, ShopPt = 11, ChangePt = 10;
constexpr double LineMm = 4.2, ShopLineMm = 6, Top = 3, Feed = 10;   // Feed: room to tear off

// A receipt whose customer is this walk-in name prints no customer line.
const QString WalkIn = QStringLiteral("散客");

QString money(Decimal d) { return d.format00(); }

// Lays out one list of rows. Call build() once per Builder, since the page and y_ are not reset.
// It keeps a reference to the rows, so they must outlive the Builder.
class Builder {
public:
    Builder(const QList<ReceiptRow>& rows, const QString& title, const RollPaper& paper) : rows_(rows), title_(title), p_(paper) {
        // Centres the printable width on the roll: (80 − 72) / 2 = 4 mm, or (58 − 48) / 2 = 5 mm.
        left_ = (paper.widthMm - paper.printableMm) / 2;
        y_ = Top;
    }

    Document build() {
        const QList<ReceiptRow>& rows = rows_;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const ReceiptRow& row = rows[i];
            switch (row.kind) {
            case ReceiptRow::Shop:
                // The shop name is set larger, so it wraps at proportionally fewer cells: int(48 ×
                // 8 / 11) = 34 on 80 mm, and int(32 × 8 / 11) = 23 on 58 mm.
                for (const QString& l : wrapCells(row.text, int(p_.cells * TextPt / ShopPt)))
                    centred(l, row.tag, ShopPt, true, ShopLineMm);
                break;
            case ReceiptRow::Centred:
                for (const QString& l : wrapCells(row.text, p_.cells)) centred(l, row.tag);
                break;
            case ReceiptRow::Plain:
                // A little room between the shop's lines and the slip's.
                if (i > 0 && rows[i - 1].kind != ReceiptRow::Plain) y_ += 1;
                plain(row.text, row.tag);
                break;
            case ReceiptRow::Rule: rule(); break;
            case ReceiptRow::Heading: heading(); break;
            case ReceiptRow::Item:
                item(row.item);
                // The rule that priced the line, under it.
                if (!row.item.rule.isEmpty()) {
                    // The pricing rule is set in two spaces, wrapped over the full width, one
                    // LineMm per line.
                    for (const QString& l : wrapCells(QStringLiteral("  ") + row.item.rule, p_.cells)) {
                        put(cells(0, p_.cells), l, Qt::AlignLeft, QStringLiteral("rule"));
                        y_ += LineMm;
                    }
                }
                break;
            case ReceiptRow::Total:
                // Bold and Large are both set in bold; only Large also raises the size to
                // ChangePt.
                pair(row.text, row.value, row.tag, row.emphasis != ReceiptRow::Normal,
                     row.emphasis == ReceiptRow::Large ? ChangePt : TextPt);
                break;
            case ReceiptRow::Tender:
                // The caption is set in TenderIndent cells, while the amount aligns to the right
                // edge of the whole width on the same line.
                put(cells(TenderIndent, p_.cells), row.text, Qt::AlignLeft, QStringLiteral("tender"));
                put(cells(0, p_.cells), row.value, Qt::AlignRight, QStringLiteral("tenderAmount"));
                y_ += LineMm;
                break;
            }
        }
        // The page height follows the content, with Feed left below the last line.
        const double height = y_ + Feed;
        doc_.name = QStringLiteral("小票");
        doc_.title = title_;
        // A custom page of the roll's width and the measured height, with no margins; every
        // position already includes left_.
        doc_.pageLayout = QPageLayout(QPageSize(QSizeF(p_.widthMm, height), QPageSize::Millimeter,
                                                QStringLiteral("%1 mm 小票").arg(p_.widthMm), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
        doc_.pages = {page_};
        return doc_;
    }

private:
    // Cells [c0, c1) of the printable width on the current line.
    QRectF cells(int c0, int c1, double h = LineMm) const {
        return QRectF(left_ + c0 * CellMm, y_, (c1 - c0) * CellMm, h);
    }
    void put(const QRectF& rect, const QString& text, Qt::Alignment align, const QString& tag, double pt = TextPt,
             bool bold = false) {
        addText(page_.items, rect, text, align, tag, pt, bold);
    }
    void centred(const QString& text, const QString& tag, double pt = TextPt, bool bold = false, double h = LineMm) {
        put(cells(0, p_.cells, h), text, Qt::AlignHCenter, tag, pt, bold);
        y_ += h;
    }
    void plain(const QString& text, const QString& tag) {
        for (const QString& l : wrapCells(text, p_.cells)) {
            put(cells(0, p_.cells), l, Qt::AlignLeft, tag);
            y_ += LineMm;
        }
    }
    void pair(const QString& label, const QString& value, const QString& tag, bool bold = false, double pt = TextPt) {
        // A larger size gets a proportionally taller line: 10 pt gives 4.2 × 10 / 8 = 5.25 mm,
        // while 8 pt or smaller stays at LineMm.
        const double h = pt > TextPt ? LineMm * pt / TextPt : LineMm;
        // Caption and figure share the full-width rect at opposite ends. The caption is always
        // tagged "caption" and the figure carries the row's tag.
        put(cells(0, p_.cells, h), label, Qt::AlignLeft, QStringLiteral("caption"), pt, bold);
        put(cells(0, p_.cells, h), value, Qt::AlignRight, tag, pt, bold);
        y_ += h;
    }
    void rule() {
        DrawItem d;
        d.type = DrawItem::Fill;
        // A 0.2 mm filled bar 1 mm below the line, with the line advanced by 2.2 mm in all.
        d.rect = QRectF(left_, y_ + 1, p_.printableMm, 0.2);
        page_.items << d;
        y_ += 2.2;
    }

    void heading() {
        const ItemColumns c = itemColumns(p_.cells);
        const QString tag = QStringLiteral("heading");
        put(cells(0, c.nameCells), QStringLiteral("商品名称"), Qt::AlignLeft, tag);
        // On a narrow roll the figure headings go on the next line, starting at cell 0.
        if (!c.wide) y_ += LineMm;
        put(cells(c.quantity, c.price), QStringLiteral("数量"), Qt::AlignRight, tag);
        put(cells(c.price, c.amount), QStringLiteral("单价"), Qt::AlignRight, tag);
        put(cells(c.amount, p_.cells), QStringLiteral("金额"), Qt::AlignRight, tag);
        y_ += LineMm;
    }
    void item(const ReceiptLine& l) {
        const ItemColumns c = itemColumns(p_.cells);
        const QStringList names = wrapCells(l.name, c.nameCells);
        const double top = y_;
        for (const QString& n : names) {
            put(cells(0, c.nameCells), n, Qt::AlignLeft, QStringLiteral("name"));
            y_ += LineMm;
        }
        // On a wide roll the figures go back up beside the first name line; on a narrow roll they
        // go under the last one.
        if (c.wide) y_ = top;
        put(cells(c.quantity, c.price), l.quantity.toString(), Qt::AlignRight, QStringLiteral("quantity"));
        put(cells(c.price, c.amount), money(l.price), Qt::AlignRight, QStringLiteral("price"));
        put(cells(c.amount, p_.cells), money(l.amount), Qt::AlignRight, QStringLiteral("amount"));
        // Example: two name lines on a narrow roll end at top + 3 × LineMm, and on a wide roll at
        // top + 2 × LineMm.
        y_ = c.wide ? top + names.size() * LineMm : y_ + LineMm;
    }

    // A reference, not a copy: see the Builder note.
    const QList<ReceiptRow>& rows_;
    QString title_;
    RollPaper p_;
    Document doc_;
    Page page_;
    double left_ = 0, y_ = 0;
};

} // namespace

QList<ReceiptRow> receiptRows(const Receipt& r) {
    using R = ReceiptRow;
    QList<R> rows;
    rows << R{R::Shop, QStringLiteral("shop"), r.shopName};
    // A print header identical to the shop name is not repeated.
    if (!r.printHeader.isEmpty() && r.printHeader != r.shopName) rows << R{R::Centred, QStringLiteral("header"), r.printHeader};
    if (r.reprint) rows << R{R::Centred, QStringLiteral("reprint"), QStringLiteral("（补打）")};
    rows << R{R::Plain, QStringLiteral("number"), QStringLiteral("单号：") + r.number}
         << R{R::Plain, QStringLiteral("time"), QStringLiteral("时间：") + r.time}
         << R{R::Plain, QStringLiteral("operator"), QStringLiteral("操作员：") + r.operatorName};
    if (!r.customer.isEmpty() && r.customer != WalkIn)
        rows << R{R::Plain, QStringLiteral("customer"), QStringLiteral("客户：") + r.customer};
    rows << R{R::Rule} << R{R::Heading, QStringLiteral("heading")};
    // An Item row's text and value stay empty; its content is the ReceiptLine.
    for (const ReceiptLine& l : r.lines) rows << R{R::Item, QStringLiteral("item"), {}, {}, R::Normal, l};
    rows << R{R::Rule};
    auto total = [&rows](const char* caption, const QString& value, const char* tag, R::Emphasis e = R::Normal) {
        rows << R{R::Total, QString::fromLatin1(tag), QString::fromUtf8(caption), value, e};
    };
    total("总数量：", r.quantity.toString(), "hjsl");
    total("总金额：", money(r.total), "hjje");
    // The rounding-off (抹零) row appears only when there was one.
    if (!r.discount.isZero()) total("抹零额：", money(r.discount), "yhe");
    total("应收额：", money(r.due), "yse", R::Bold);
    total("实收额：", money(r.received), "sse");
    for (const ReceiptTender& t : r.tenders) rows << R{R::Tender, QStringLiteral("tender"), tenderCaption(t), money(t.amount)};
    // Cash and change rows appear only when those values are set; the change row is Large.
    if (r.cash) total("收现：", money(*r.cash), "sx");
    if (r.change) total("找零：", money(*r.change), "zl", R::Large);
    if (r.member) {
        rows << R{R::Rule};
        total("会员：", r.member->card + u' ' + r.member->name, "hy");
        total("本单积分：", r.member->earned.toString(), "jf");
        if (!r.member->used.isZero()) total("使用积分：", r.member->used.toString(), "jfsy");
        total("积分余额：", r.member->points.toString(), "jfye");
        if (!r.member->storedUsed.isZero()) total("使用储值：", money(r.member->storedUsed), "czsy");
        // The stored-value balance shows when it is non-zero, or when stored value was spent on
        // this sale, even if the balance is now zero.
        if (!r.member->stored.isZero() || !r.member->storedUsed.isZero()) total("储值余额：", money(r.member->stored), "czye");
    }
    if (!r.footer.isEmpty()) {
        rows << R{R::Rule};
        for (const QString& f : r.footer) rows << R{R::Centred, QStringLiteral("footer"), f};
    }
    return rows;
}

ItemColumns itemColumns(int cells) {
    // At 48 cells or more: the name takes cells 0–22 and the figures sit beside it, with quantity
    // 22–30, price 30–39 and amount 39 to the end. Narrower rolls give the name the full width and
    // put quantity 0–8, price 8–19 and amount 19 to the end under it.
    if (cells >= 48) return {true, 22, 22, 30, 39};
    return {false, cells, 0, 8, 19};
}

RollPaper rollPaper(int widthMm) {
    // Only exactly 80 gets the wide geometry; every other width gets the 58 mm one.
    if (widthMm == 80) return {80, 72, 48};
    return {58, 48, 32};
}

Document receiptDocument(const Receipt& receipt, int widthMm) {
    return rollDocument(receiptRows(receipt), QStringLiteral("小票") + receipt.number, widthMm);
}

Document rollDocument(const QList<ReceiptRow>& rows, const QString& title, int widthMm) {
    return Builder(rows, title, rollPaper(widthMm)).build();
}

} // namespace Print
