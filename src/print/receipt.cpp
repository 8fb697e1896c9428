#include "print/receipt.h"
#include "print/textwidth.h"

#include <QPageSize>

namespace Print {
namespace {

constexpr double CellMm = 1.5;          // one half-width cell; a Chinese character is two
constexpr double TextPt = 8, ShopPt = 11, ChangePt = 10;
constexpr double LineMm = 4.2, ShopLineMm = 6, Top = 3, Feed = 10;   // Feed: room to tear off

const QString WalkIn = QStringLiteral("散客");

QString money(Decimal d) { return d.format00(); }

class Builder {
public:
    Builder(const Receipt& r, const RollPaper& paper) : r_(r), p_(paper) {
        left_ = (paper.widthMm - paper.printableMm) / 2;
        y_ = Top;
    }

    Document build() {
        const int shopCells = int(p_.cells * TextPt / ShopPt);
        for (const QString& l : wrapCells(r_.shopName, shopCells)) centred(l, QStringLiteral("shop"), ShopPt, true, ShopLineMm);
        if (!r_.printHeader.isEmpty() && r_.printHeader != r_.shopName)
            for (const QString& l : wrapCells(r_.printHeader, p_.cells)) centred(l, QStringLiteral("header"));
        if (r_.reprint) centred(QStringLiteral("（补打）"), QStringLiteral("reprint"));
        y_ += 1;
        plain(QStringLiteral("单号：") + r_.number, QStringLiteral("number"));
        plain(QStringLiteral("时间：") + r_.time, QStringLiteral("time"));
        plain(QStringLiteral("操作员：") + r_.operatorName, QStringLiteral("operator"));
        if (!r_.customer.isEmpty() && r_.customer != WalkIn)
            plain(QStringLiteral("客户：") + r_.customer, QStringLiteral("customer"));
        rule();
        lines();
        rule();
        pair(QStringLiteral("总数量："), r_.quantity.toString(), QStringLiteral("hjsl"));
        pair(QStringLiteral("总金额："), money(r_.total), QStringLiteral("hjje"));
        if (!r_.discount.isZero()) pair(QStringLiteral("抹零额："), money(r_.discount), QStringLiteral("yhe"));
        pair(QStringLiteral("应收额："), money(r_.due), QStringLiteral("yse"), true);
        pair(QStringLiteral("实收额："), money(r_.received), QStringLiteral("sse"));
        // Each method's part, set in under the amount received.
        for (const ReceiptTender& t : r_.tenders) {
            put(cells(2, p_.cells), tenderCaption(t), Qt::AlignLeft, QStringLiteral("tender"));
            put(cells(0, p_.cells), money(t.amount), Qt::AlignRight, QStringLiteral("tenderAmount"));
            y_ += LineMm;
        }
        if (r_.cash) pair(QStringLiteral("收现："), money(*r_.cash), QStringLiteral("sx"));
        if (r_.change) pair(QStringLiteral("找零："), money(*r_.change), QStringLiteral("zl"), true, ChangePt);
        if (!r_.footer.isEmpty()) {
            rule();
            for (const QString& f : r_.footer)
                for (const QString& l : wrapCells(f, p_.cells)) centred(l, QStringLiteral("footer"));
        }
        const double height = y_ + Feed;
        doc_.name = QStringLiteral("小票");
        doc_.title = QStringLiteral("小票") + r_.number;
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
        const double h = pt > TextPt ? LineMm * pt / TextPt : LineMm;
        put(cells(0, p_.cells, h), label, Qt::AlignLeft, QStringLiteral("caption"), pt, bold);
        put(cells(0, p_.cells, h), value, Qt::AlignRight, tag, pt, bold);
        y_ += h;
    }
    void rule() {
        DrawItem d;
        d.type = DrawItem::Fill;
        d.rect = QRectF(left_, y_ + 1, p_.printableMm, 0.2);
        page_.items << d;
        y_ += 2.2;
    }

    // Wide rolls put the numbers beside the name; narrow ones under it.
    void lines() {
        const bool wide = p_.cells >= 48;
        const int nameCells = wide ? 22 : p_.cells;
        const int q0 = wide ? 22 : 0, p0 = wide ? 30 : 8, a0 = wide ? 39 : 19;
        const QString heading = QStringLiteral("heading");
        put(cells(0, nameCells), QStringLiteral("商品名称"), Qt::AlignLeft, heading);
        if (!wide) y_ += LineMm;
        put(cells(q0, p0), QStringLiteral("数量"), Qt::AlignRight, heading);
        put(cells(p0, a0), QStringLiteral("单价"), Qt::AlignRight, heading);
        put(cells(a0, p_.cells), QStringLiteral("金额"), Qt::AlignRight, heading);
        y_ += LineMm;
        for (const ReceiptLine& l : r_.lines) {
            const QStringList names = wrapCells(l.name, nameCells);
            const double top = y_;
            for (const QString& n : names) {
                put(cells(0, nameCells), n, Qt::AlignLeft, QStringLiteral("name"));
                y_ += LineMm;
            }
            if (wide) y_ = top;
            put(cells(q0, p0), l.quantity.toString(), Qt::AlignRight, QStringLiteral("quantity"));
            put(cells(p0, a0), money(l.price), Qt::AlignRight, QStringLiteral("price"));
            put(cells(a0, p_.cells), money(l.amount), Qt::AlignRight, QStringLiteral("amount"));
            y_ = wide ? top + names.size() * LineMm : y_ + LineMm;
        }
    }

    const Receipt& r_;
    RollPaper p_;
    Document doc_;
    Page page_;
    double left_ = 0, y_ = 0;
};

} // namespace

RollPaper rollPaper(int widthMm) {
    if (widthMm == 80) return {80, 72, 48};
    return {58, 48, 32};
}

Document receiptDocument(const Receipt& receipt, int widthMm) { return Builder(receipt, rollPaper(widthMm)).build(); }

} // namespace Print
