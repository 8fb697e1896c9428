/*
 * Defines the report layouts as static data. makeLayouts assembles each Layout from small builder
 * functions, and layouts() keeps the result in a function-local static built on first use. Tables
 * are column lists with an optional summary caption; slips share six columns, a two-row caption
 * header and ruled summary rows; vouchers consist of header bands only. A cell is placed either by
 * share of the printable width (x, w) or by a column span (col0..col1), and slot names tie cells
 * to text the caller fills. slotsOf lists a layout's slots in a fixed order, and pageLayoutOf
 * picks the paper from the layout's kind.
 */
#include "print/layouts.h"

#include <QPageSize>
#include <QSizeF>

namespace Print {
namespace {

constexpr Align L = Align::Left, C = Align::Center, R = Align::Right;

// Widths are weights, not millimetres: the columns share the printable width in proportion, so the
// slip's 30 out of a total of 191 gets about 15.7 %.
Column col(const char* heading, const char* field, Align align, double width, bool sum = false) {
    return Column{QString::fromUtf8(heading), QString::fromUtf8(field), align, sum, width};
}
// A right-aligned column with a total cell in the summary band; for tables with a summary, slotsOf
// numbers these totals e1, e2, … in column order.
Column sigma(const char* heading, const char* field, double width) {
    return col(heading, field, R, width, true);
}

// Texts placed by share of the printable width.
Cell text(const char* t, double x, double w, Align a = L, double pt = 10) {
    // Cells made here keep col0 at -1, so they are placed by x and w.
    Cell c; c.text = QString::fromUtf8(t); c.x = x; c.w = w; c.align = a; c.pt = pt; return c;
}
Cell slot(const char* name, double x, double w, Align a = L, double pt = 10, const char* initial = "") {
    // The initial text goes through text(), so a voucher's caption slot shows, for example, "厂商名称"
    // until the caller sets the slot.
    Cell c = text(initial, x, w, a, pt); c.slot = QString::fromUtf8(name); return c;
}
Cell boxed(Cell c) { c.boxed = true; return c; }
// Texts placed over columns (slip summaries); always ruled.
Cell colText(const char* t, int c0, int c1, Align a = L) {
    // Span cells always get a box; x and w stay 0 because the spanned columns fix the position.
    Cell c; c.text = QString::fromUtf8(t); c.col0 = c0; c.col1 = c1; c.align = a; c.boxed = true; return c;
}
Cell colSlot(const char* name, int c0, int c1, Align a = L) {
    Cell c = colText("", c0, c1, a); c.slot = QString::fromUtf8(name); return c;
}

// Column numbers in headings and fields are 1-based, so {3, "厂商"} renames the third column.
Variant variant(const char* suffix, QList<std::pair<int, QString>> headings = {},
                QList<std::pair<int, QString>> fields = {}, QList<std::pair<QString, QString>> slotTexts = {}) {
    return Variant{QString::fromUtf8(suffix), std::move(headings), std::move(fields), std::move(slotTexts)};
}

// The summary caption defaults to 总计. Passing "" gives a table with no summary band, and slotsOf
// then adds no e-slots for it.
Layout table(const char* name, QList<Variant> variants, QList<Column> columns, const char* summary = "总计") {
    Layout l;
    l.name = QString::fromUtf8(name);
    l.kind = Kind::Table;
    l.variants = std::move(variants);
    l.columns = std::move(columns);
    l.summaryCaption = QString::fromUtf8(summary);
    return l;
}

// The six columns every slip prints.
QList<Column> slipColumns() {
    // The weights total 191; the summary cells of slipTotalRow address these columns by index 0 to
    // 5.
    return {col("编码", "txm", L, 30), col("商品名称", "ppgg", L, 62), col("单位", "dw", C, 14),
            col("数量", "sl", R, 24), col("单价", "jg", R, 25), col("金额", "je", R, 36)};
}

// Title band of a slip: two rows of caption/value pairs, in reading order.
QList<BandRow> slipHeader(const char* cap1, const char* slot1, const char* cap2, const char* slot2,
                          const char* cap3, const char* slot3, const char* cap4, const char* slot4) {
    // Each row splits at 0.62: a 0.065 caption and then a value slot ending at 0.60, a 0.02 gap,
    // then the second pair, whose slot runs from 0.685 to 1.0.
    const double capW = 0.065;
    return {
        BandRow{5.5, {text(cap1, 0, capW), slot(slot1, capW, 0.60 - capW),
                      text(cap2, 0.62, capW), slot(slot2, 0.62 + capW, 0.38 - capW)}},
        BandRow{5.5, {text(cap3, 0, capW), slot(slot3, capW, 0.60 - capW),
                      text(cap4, 0.62, capW), slot(slot4, 0.62 + capW, 0.38 - capW)}},
    };
}

// The ruled total row: "合计:", the capitals, the total quantity, the total amount.
BandRow slipTotalRow() {
    // Spans: the caption over 编码 (0), the capitals over name and unit (1–2), the quantity total
    // under 数量 (3), an empty box under 单价 (4), and the amount total under 金额 (5). Here e1 and e2
    // are ordinary cell slots that slotsOf finds in the summary band, not column sums.
    return BandRow{6, {colText("合计:", 0, 0), colSlot("QRLdx", 1, 2), colSlot("e1", 3, 3, R),
                       colText("", 4, 4), colSlot("e2", 5, 5, R)}};
}

Layout slip(const char* name, const char* suffix, QList<BandRow> header, QList<BandRow> summary,
            const char* negativeMark = "(退)") {
    Layout l;
    l.name = QString::fromUtf8(name);
    l.kind = Kind::Slip;
    // A slip has a single variant, and its suffix is the slip's title.
    l.variants = {variant(suffix)};
    l.columns = slipColumns();
    l.header = std::move(header);
    l.summary = std::move(summary);
    // The default mark is (退); the stock movement slip passes (出).
    l.negativeMark = QString::fromUtf8(negativeMark);
    return l;
}

// A voucher: the date at the right, a ruled box of three rows, the signatures under it.
Layout voucher(const char* name, QList<Variant> variants, BandRow first, Cell amountCaption) {
    Layout l;
    l.name = QString::fromUtf8(name);
    l.kind = Kind::Voucher;
    l.variants = std::move(variants);
    l.negativeMark = QStringLiteral("(退)");
    // The caption width shared by the boxed rows, so every value box starts at 0.16 and they line
    // up.
    const double capW = 0.16;
    // Rows from top to bottom: date, the caller's first row, the amount (caption, a 0.28 amount
    // slot, then capitals from 0.44 to the right edge), the remarks, a 3 mm spacer with no cells,
    // and the signatures.
    l.header = {
        BandRow{7, {text("日期:", 0.70, 0.07), slot("QRLrq", 0.77, 0.23)}},
        std::move(first),
        BandRow{9, {boxed(amountCaption), boxed(slot("QRLje", capW, 0.28)),
                    boxed(slot("QRLdx", capW + 0.28, 1 - capW - 0.28))}},
        BandRow{9, {boxed(text("备注说明", 0, capW, C)), boxed(slot("QRLbz", capW, 1 - capW))}},
        BandRow{3, {}},
        BandRow{6, {text("经办:", 0, 0.07), slot("QRLjsr", 0.07, 0.26), text("制单:", 0.36, 0.07),
                    slot("QRLczy", 0.43, 0.24), text("审核:", 0.70, 0.07)}},
    };
    return l;
}

QList<Layout> makeLayouts() {
    QList<Layout> all;

    // An empty summary caption: these master-data lists print no totals.
    all << table("TFdysp1", {variant("商品资料表")},
                 {col("类别", "lb", L, 28), col("编码", "txm", L, 32), col("商品名称", "ppgg", L, 62),
                  col("单位", "dw", C, 16), col("批发单价", "xjpf", R, 26), col("零售单价", "xjls", R, 26)},
                 "");
    // One layout serves suppliers and customers; the variants differ only in the title suffix.
    all << table("TFdyghs1", {variant("厂商资料表"), variant("客户资料表")},
                 {col("名称", "mc", L, 55), col("联系人", "lxr", L, 25), col("电话", "lxdh", L, 35),
                  col("地址", "lxdz", L, 75)},
                 "");
    all << table("TFdyyg1", {variant("员工资料表")},
                 {col("姓名", "xm", L, 30), col("性别", "xb", C, 15), col("电话", "dh", L, 45),
                  col("住址", "dz", L, 100)},
                 "");
    // The variants rename column 3 and switch its field: the purchase variant keeps ghs, while the
    // sales variant prints kh under 客户.
    all << table("TFdycggl1",
                 {variant("采购单据汇总表", {{3, "厂商"}}, {{3, "ghs"}}),
                  variant("销售单据汇总表", {{3, "客户"}}, {{3, "kh"}})},
                 {col("日期", "rq", C, 25), col("单号", "dh", C, 36), col("厂商", "ghs", L, 54),
                  sigma("合计数量", "hjsl", 25), sigma("合计金额", "hjje", 25), sigma("欠款", "qk", 25)});
    all << table("TFdyrkgl1", {variant("异动单据汇总表")},
                 {col("日期", "rq", C, 25), col("单号", "dh", C, 36), col("异动原因", "lx", L, 44),
                  sigma("合计数量", "hjsl", 28), sigma("合计金额", "hjje", 32), col("经办人", "jsr", L, 25)});
    all << table("TFdycgfx1", {variant("采购明细表"), variant("销售明细表"), variant("库存异动明细表")},
                 {col("日期", "rq", C, 24), col("编码", "txm", L, 30), col("商品名称", "ppgg", L, 54),
                  col("单位", "dw", C, 14), sigma("数量", "sl", 20), col("单价", "jg", R, 22),
                  sigma("金额", "je", 26)});
    all << table("TFdycghz1", {variant("采购统计表"), variant("销售统计表"), variant("库存异动统计表")},
                 {col("编码", "txm", L, 35), col("商品名称", "ppgg", L, 70), col("单位", "dw", C, 15),
                  sigma("数量", "zsl", 30), sigma("金额", "zje", 40)});
    all << table("TFdyxstj3", {variant("销售统计表（提成）")},
                 {col("员工", "yuangong", L, 55), sigma("销售提成额", "sltc", 45),
                  sigma("金额提成额", "jetc", 45), sigma("总提成额", "ztc", 45)});
    all << table("TFdykcfx1", {variant("商品库存表")},
                 {col("编码", "txm", L, 32), col("商品名称", "ppgg", L, 64), col("单位", "dw", C, 14),
                  sigma("库存数量", "kcsl", 25), col("库存单价", "kcjg", R, 25), sigma("库存金额", "kcje", 30)});
    all << table("TFdykcfx2", {variant("商品库存表")},
                 {col("编码", "txm", L, 32), col("商品名称", "ppgg", L, 64), col("单位", "dw", C, 14),
                  sigma("库存数量", "kcsl", 25), col("批发单价", "xjpf", R, 25), col("零售单价", "xjls", R, 30)});
    {
        // The only layout set to landscape. Its summary caption is spaced out with full-width
        // spaces.
        Layout l = table("TFdykctj1", {variant("商品进销存统计表")},
                         {col("商品名称", "ppgg", L, 61), col("单位", "dw", C, 14), col("采购数量", "cgsl", R, 24),
                          col("采购金额", "cgje", R, 26), col("销售数量", "xssl", R, 24), col("销售金额", "xsje", R, 26),
                          col("变动数量", "rksl", R, 24), col("变动金额", "rkje", R, 26),
                          sigma("结存数量", "ysl", 24), sigma("结存金额", "yje", 28)},
                         "总　　计");
        l.orientation = QPageLayout::Landscape;
        all << l;
    }
    // The variants replace the headings and fields of columns 3 to 5; column 6, 欠款 with field qk,
    // is shared.
    all << table("TFdyyffx1",
                 {variant("应付明细表", {{3, "厂商"}, {4, "应付额"}, {5, "实付额"}}, {{3, "ghs"}, {4, "yfe"}, {5, "sfe"}}),
                  variant("应收明细表", {{3, "客户"}, {4, "应收额"}, {5, "实收额"}}, {{3, "kh"}, {4, "yse"}, {5, "sse"}})},
                 {col("日期", "rq", C, 25), col("单号", "dh", C, 36), col("厂商", "ghs", L, 48),
                  col("应付额", "yfe", R, 27), col("实付额", "sfe", R, 27), sigma("欠款", "qk", 27)});
    // The second variant renames column 4 to 收款金额 but keeps its field je; only column 3's field
    // changes.
    all << table("TFdyfkfx1",
                 {variant("付款明细表", {{3, "厂商"}, {4, "付款金额"}}, {{3, "ghs"}}),
                  variant("收款明细表", {{3, "客户"}, {4, "收款金额"}}, {{3, "kh"}})},
                 {col("日期", "rq", C, 25), col("单号", "dh", C, 36), col("厂商", "ghs", L, 59),
                  sigma("付款金额", "je", 35), col("经办人", "jsr", L, 35)});
    all << table("TFdyszfx1", {variant("其他收支明细表")},
                 {col("日期", "rq", C, 25), col("类别", "lb", C, 20), col("项目", "xm", L, 55),
                  sigma("收入额", "se", 30), sigma("支出额", "ze", 30), col("经办人", "jsr", L, 30)});

    // Slips.
    const BandRow signPurchase{6, {text("经办:", 0, 0.065), slot("QRLjsr", 0.065, 0.30),
                                   text("制单:", 0.62, 0.065), slot("QRLczy", 0.685, 0.30)}};
    // The purchase slip and the stock movement slip share the signature row. Here 备注 is on the
    // left of the second header row and 日期 on the right; the sales slip swaps them.
    all << slip("TFdycgd1", "采购单", slipHeader("厂商:", "QRLmc", "单号:", "QRLdh", "备注:", "QRLbz", "日期:", "QRLrq"),
                {slipTotalRow(), signPurchase});
    // In the second summary row, the 应收 and 实收 captions share their spans with e3 and e4: caption
    // at the left, figure at the right, in one box. QRLqk and QRLqkdx sit over the same columns as
    // 合计 and the capitals above them.
    all << slip("TFdyxsd1", "销售单", slipHeader("客户:", "QRLmc", "单号:", "QRLdh", "日期:", "QRLrq", "备注:", "QRLbz"),
                {slipTotalRow(),
                 BandRow{6, {colSlot("QRLqk", 0, 0), colSlot("QRLqkdx", 1, 2), colText("应收:", 3, 4),
                             colSlot("e3", 3, 4, R), colText("实收:", 5, 5), colSlot("e4", 5, 5, R)}},
                 BandRow{5, {slot("QRLbz3", 0, 0.50, L, 9), text("经办:", 0.50, 0.065),
                             slot("QRLjsr", 0.565, 0.20), text("客户签收:", 0.77, 0.23)}},
                 BandRow{5, {slot("QRLbz4", 0, 1, L, 9)}}});
    // (出) replaces the default (退) as the negative mark.
    all << slip("TFdyrkd1", "库存异动单", slipHeader("异动:", "QRLmc", "单号:", "QRLdh", "备注:", "QRLbz", "日期:", "QRLrq"),
                {slipTotalRow(), signPurchase}, "(出)");

    // Vouchers.
    const double capW = 0.16;
    // Both variants set the two caption slots through slotTexts; the slots' initial texts are
    // those of the 付款单 variant.
    all << voucher("TFdyfkd1",
                   {variant("付款单", {}, {}, {{"QRLmcbt", "厂商名称"}, {"QRLjebt", "付款金额"}}),
                    variant("收款单", {}, {}, {{"QRLmcbt", "客户名称"}, {"QRLjebt", "收款金额"}})},
                   BandRow{9, {boxed(slot("QRLmcbt", 0, capW, C, 10, "厂商名称")), boxed(slot("QRLmc", capW, 0.40)),
                               boxed(text("帐单编号", capW + 0.40, capW, C)),
                               boxed(slot("QRLdh", 2 * capW + 0.40, 1 - 2 * capW - 0.40))}},
                   slot("QRLjebt", 0, capW, C, 10, "付款金额"));
    // The captions here are fixed texts, so the single variant carries no slot texts.
    all << voucher("TFdyszd1", {variant(" 其他收支单")},
                   BandRow{9, {boxed(text("收支项目", 0, capW, C)), boxed(slot("QRLxm", capW, 0.40)),
                               boxed(text("收支类别", capW + 0.40, capW, C)),
                               boxed(slot("QRLlb", 2 * capW + 0.40, 1 - 2 * capW - 0.40))}},
                   text("收支金额", 0, capW, C));
    return all;
}

} // namespace

const QList<Layout>& layouts() {
    // Built once on first call. The returned reference, and the pointers findLayout hands out,
    // stay valid for the rest of the program.
    static const QList<Layout> all = makeLayouts();
    return all;
}

// Linear search for the exact name; returns nullptr when nothing matches.
const Layout* findLayout(const QString& name) {
    for (const Layout& l : layouts())
        if (l.name == name) return &l;
    return nullptr;
}

QPageLayout pageLayoutOf(const Layout& layout) {
    if (layout.kind == Kind::Table)
        return QPageLayout(QPageSize(QPageSize::A4), layout.orientation, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
    // ExactMatch keeps 241 × 93 mm as a custom size rather than snapping it to a nearby standard
    // one.
    return QPageLayout(QPageSize(QSizeF(241, 93), QPageSize::Millimeter, QStringLiteral("241 × 93 mm"),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(10, 0, 40, 10), QPageLayout::Millimeter);
}

QList<std::pair<QString, QString>> slotsOf(const Layout& layout) {
    // The title slot always comes first, with an empty initial text.
    QList<std::pair<QString, QString>> out{{TitleSlot, QString()}};
    // The first occurrence of a name wins, so a slot that appears in several cells keeps the
    // initial text of its first cell.
    auto add = [&](const QString& name, const QString& initial) {
        for (const auto& s : out)
            if (s.first == name) return;
        out.append({name, initial});
    };
    int sums = 0;
    // Only tables with a summary band get e-slots, numbered in order over the summing columns; for
    // example, TFdycggl1 gets e1 to e3 for its three sigma columns.
    if (layout.kind == Kind::Table && !layout.summaryCaption.isEmpty())
        for (const Column& c : layout.columns)
            if (c.sum) add(QStringLiteral("e%1").arg(++sums), QString());
    // Header bands are read before summary bands. The purchase slip therefore lists QRLdw, QRLmc,
    // QRLdh, QRLbz, QRLrq, then QRLdx, e1, e2, QRLjsr and QRLczy.
    for (const auto* band : {&layout.header, &layout.summary})
        for (const BandRow& row : *band)
            for (const Cell& c : row.cells)
                if (!c.slot.isEmpty()) add(c.slot, c.text);
    return out;
}

} // namespace Print
