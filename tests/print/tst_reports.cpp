// The nineteen report layouts, filled as the printing windows fill them, read back from the
// generated pages (draw items), without pixels.
#include "print/amounts.h"
#include "print/labels.h"
#include "print/receipt.h"
#include "print/render.h"
#include "print/report.h"
#include "support/pdftext.h"
#include "support/testkit.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Print;

namespace {

// An amount as a window shows it, with the value it reads as.
Figure figure(const QString& shown) { return {shown, Decimal::parseOrZero(shown)}; }

// Every expected title is this name followed by a layout's suffix.
const QString Shop = QStringLiteral("柯星便利店");

// Fixture texts per field, cycled over the rows.
QString sample(const QString& field, int row) {
    // Returns fixed texts per field, cycling every four rows, so row 5 of "dw" gives the second
    // unit, and row 3 carries negative quantities and amounts so negative figures are printed too.
    // A field without a list gets its own name and the row number, for example "bz2" for row 2.
    static const QHash<QString, QStringList> values{
        {"rq", {"2024-03-01", "2024-03-02", "2024-03-05", "2024-03-08"}},
        {"dh", {"CGD20240301001", "CGD20240302001", "CGD20240305002", "CGD20240308001"}},
        {"ghs", {"华联食品批发部", "永辉日化", "金龙鱼粮油", "青岛啤酒经销处"}},
        {"kh", {"张记小吃", "李四", "王府井商场", "红星幼儿园"}},
        {"lb", {"饮料", "日用品", "粮油", "酒类"}},
        {"txm", {"0012", "6901234567890", "6920202888883", "A-17"}},
        {"ppgg", {"可口可乐 500ml", "舒肤佳香皂 125g", "金龙鱼调和油 5L", "青岛啤酒 600ml"}},
        {"dw", {"瓶", "块", "桶", "箱"}},
        {"sl", {"24", "10", "2", "-3"}},
        {"jg", {"2.50", "4.80", "69.90", "48.00"}},
        {"je", {"60.00", "48.00", "139.80", "-144.00"}},
        {"xjpf", {"2.20", "4.20", "65.00", "45.00"}},
        {"xjls", {"3.00", "5.50", "75.00", "52.00"}},
        {"mc", {"华联食品批发部", "永辉日化", "金龙鱼粮油", "青岛啤酒经销处"}},
        {"lxr", {"刘经理", "陈小姐", "王先生", "赵会计"}},
        {"lxdh", {"0532-88776655", "13905321234", "0532-66554433", "15866778899"}},
        {"lxdz", {"市南区香港中路 18 号", "市北区辽宁路 223 号", "黄岛区长江路 9 号", "崂山区松岭路 77 号"}},
        {"xm", {"王小明", "李红", "张伟", "周芳"}},
        {"xb", {"男", "女", "男", "女"}},
        {"dz", {"市南区闽江路 3 号", "李沧区九水路 12 号", "城阳区正阳路 88 号", "市北区台东一路 5 号"}},
        {"hjsl", {"34", "12", "5", "-3"}},
        {"hjje", {"356.50", "120.00", "48.00", "-144.00"}},
        {"qk", {"0.00", "20.00", "48.00", "-44.00"}},
        {"lx", {"盘盈", "报损", "赠送", "盘亏"}},
        {"jsr", {"王小明", "李红", "张伟", "周芳"}},
        {"zsl", {"120", "36", "8", "60"}},
        {"zje", {"300.00", "172.80", "559.20", "2880.00"}},
        {"yuangong", {"王小明", "李红", "张伟", "周芳"}},
        {"sltc", {"12.00", "8.50", "0.00", "3.20"}},
        {"jetc", {"35.60", "20.00", "4.10", "0.00"}},
        {"ztc", {"47.60", "28.50", "4.10", "3.20"}},
        {"kcsl", {"96", "40", "6", "12"}},
        {"kcjg", {"2.10", "4.00", "63.50", "44.00"}},
        {"kcje", {"201.60", "160.00", "381.00", "528.00"}},
        {"cgsl", {"120", "50", "10", "20"}},
        {"cgje", {"252.00", "200.00", "635.00", "880.00"}},
        {"xssl", {"24", "10", "4", "5"}},
        {"xsje", {"72.00", "55.00", "300.00", "260.00"}},
        {"rksl", {"0", "0", "0", "-3"}},
        {"rkje", {"0.00", "0.00", "0.00", "-132.00"}},
        {"ysl", {"96", "40", "6", "12"}},
        {"yje", {"180.00", "145.00", "335.00", "488.00"}},
        {"yfe", {"356.50", "120.00", "48.00", "100.00"}},
        {"sfe", {"356.50", "100.00", "0.00", "144.00"}},
        {"yse", {"356.50", "120.00", "48.00", "100.00"}},
        {"sse", {"356.50", "100.00", "0.00", "144.00"}},
        {"se", {"200.00", "0.00", "50.00", "0.00"}},
        {"ze", {"0.00", "35.00", "0.00", "120.00"}},
    };
    const QStringList v = values.value(field);
    return v.isEmpty() ? field + QString::number(row) : v.at(row % v.size());
}

// Builds count rows, each holding every listed field filled from sample(); a count of 0 gives an
// empty row set, used for the empty-table cases.
std::shared_ptr<MemoryRows> fixtureRows(const QStringList& fields, int count) {
    auto rows = std::make_shared<MemoryRows>();
    for (int r = 0; r < count; ++r) {
        QHash<QString, QString> row;
        for (const QString& f : fields) row.insert(f, sample(f, r));
        rows->append(row);
    }
    return rows;
}

// One table layout as a printing window uses it.
struct TableCase {
    // Form name, looked up with form().
    const char* form;
    // Index passed to useVariant(); a form with two or three variants appears once per variant.
    int variant;
    // Appended to the shop name to give the expected title.
    const char* suffix;
    QStringList headings;       // expected, in print order
    QStringList fields;         // the fields printed, in the same order
    QStringList sumHeadings;    // the columns with a total cell, in order
    const char* summaryCaption; // "" = no summary band
};

// Twenty-two cases over fourteen table forms; with the five slip and voucher forms they make up
// the nineteen layouts. The first four are reference lists without totals, and the goods movement
// statistics caption has two ideographic spaces inside, compared as such. The list is built once
// and never changed, so tests may keep references to its entries.
const QList<TableCase>& tableCases() {
    static const QList<TableCase> cases{
        {"TFdysp1", 0, "商品资料表", {"类别", "编码", "商品名称", "单位", "批发单价", "零售单价"},
         {"lb", "txm", "ppgg", "dw", "xjpf", "xjls"}, {}, ""},
        {"TFdyghs1", 0, "厂商资料表", {"名称", "联系人", "电话", "地址"}, {"mc", "lxr", "lxdh", "lxdz"}, {}, ""},
        {"TFdyghs1", 1, "客户资料表", {"名称", "联系人", "电话", "地址"}, {"mc", "lxr", "lxdh", "lxdz"}, {}, ""},
        {"TFdyyg1", 0, "员工资料表", {"姓名", "性别", "电话", "住址"}, {"xm", "xb", "dh", "dz"}, {}, ""},
        {"TFdycggl1", 0, "采购单据汇总表", {"日期", "单号", "厂商", "合计数量", "合计金额", "欠款"},
         {"rq", "dh", "ghs", "hjsl", "hjje", "qk"}, {"合计数量", "合计金额", "欠款"}, "总计"},
        {"TFdycggl1", 1, "销售单据汇总表", {"日期", "单号", "客户", "合计数量", "合计金额", "欠款"},
         {"rq", "dh", "kh", "hjsl", "hjje", "qk"}, {"合计数量", "合计金额", "欠款"}, "总计"},
        {"TFdyrkgl1", 0, "异动单据汇总表", {"日期", "单号", "异动原因", "合计数量", "合计金额", "经办人"},
         {"rq", "dh", "lx", "hjsl", "hjje", "jsr"}, {"合计数量", "合计金额"}, "总计"},
        {"TFdycgfx1", 0, "采购明细表", {"日期", "编码", "商品名称", "单位", "数量", "单价", "金额"},
         {"rq", "txm", "ppgg", "dw", "sl", "jg", "je"}, {"数量", "金额"}, "总计"},
        {"TFdycgfx1", 1, "销售明细表", {"日期", "编码", "商品名称", "单位", "数量", "单价", "金额"},
         {"rq", "txm", "ppgg", "dw", "sl", "jg", "je"}, {"数量", "金额"}, "总计"},
        {"TFdycgfx1", 2, "库存异动明细表", {"日期", "编码", "商品名称", "单位", "数量", "单价", "金额"},
         {"rq", "txm", "ppgg", "dw", "sl", "jg", "je"}, {"数量", "金额"}, "总计"},
        {"TFdycghz1", 0, "采购统计表", {"编码", "商品名称", "单位", "数量", "金额"},
         {"txm", "ppgg", "dw", "zsl", "zje"}, {"数量", "金额"}, "总计"},
        {"TFdycghz1", 1, "销售统计表", {"编码", "商品名称", "单位", "数量", "金额"},
         {"txm", "ppgg", "dw", "zsl", "zje"}, {"数量", "金额"}, "总计"},
        {"TFdycghz1", 2, "库存异动统计表", {"编码", "商品名称", "单位", "数量", "金额"},
         {"txm", "ppgg", "dw", "zsl", "zje"}, {"数量", "金额"}, "总计"},
        {"TFdyxstj3", 0, "销售统计表（提成）", {"员工", "销售提成额", "金额提成额", "总提成额"},
         {"yuangong", "sltc", "jetc", "ztc"}, {"销售提成额", "金额提成额", "总提成额"}, "总计"},
        {"TFdykcfx1", 0, "商品库存表", {"编码", "商品名称", "单位", "库存数量", "库存单价", "库存金额"},
         {"txm", "ppgg", "dw", "kcsl", "kcjg", "kcje"}, {"库存数量", "库存金额"}, "总计"},
        {"TFdykcfx2", 0, "商品库存表", {"编码", "商品名称", "单位", "库存数量", "批发单价", "零售单价"},
         {"txm", "ppgg", "dw", "kcsl", "xjpf", "xjls"}, {"库存数量"}, "总计"},
        {"TFdykctj1", 0, "商品进销存统计表",
         {"商品名称", "单位", "采购数量", "采购金额", "销售数量", "销售金额", "变动数量", "变动金额", "结存数量", "结存金额"},
         {"ppgg", "dw", "cgsl", "cgje", "xssl", "xsje", "rksl", "rkje", "ysl", "yje"}, {"结存数量", "结存金额"},
         "总　　计"},
        {"TFdyyffx1", 0, "应付明细表", {"日期", "单号", "厂商", "应付额", "实付额", "欠款"},
         {"rq", "dh", "ghs", "yfe", "sfe", "qk"}, {"欠款"}, "总计"},
        {"TFdyyffx1", 1, "应收明细表", {"日期", "单号", "客户", "应收额", "实收额", "欠款"},
         {"rq", "dh", "kh", "yse", "sse", "qk"}, {"欠款"}, "总计"},
        {"TFdyfkfx1", 0, "付款明细表", {"日期", "单号", "厂商", "付款金额", "经办人"},
         {"rq", "dh", "ghs", "je", "jsr"}, {"付款金额"}, "总计"},
        {"TFdyfkfx1", 1, "收款明细表", {"日期", "单号", "客户", "收款金额", "经办人"},
         {"rq", "dh", "kh", "je", "jsr"}, {"收款金额"}, "总计"},
        {"TFdyszfx1", 0, "其他收支明细表", {"日期", "类别", "项目", "收入额", "支出额", "经办人"},
         {"rq", "lb", "xm", "se", "ze", "jsr"}, {"收入额", "支出额"}, "总计"},
    };
    return cases;
}

// Gives distinct totals "1000.00", "1001.00", and so on, so each total cell can be matched to the
// slot it was set through; n = 0 gives none.
QStringList sumTexts(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("%1.00").arg(1000 + i);
    return out;
}

const DrawItem* findText(const Page& page, const QString& text) {
    for (const DrawItem& i : page.items)
        if (i.type == DrawItem::Text && i.text == text) return &i;
    return nullptr;
}

// Same search as findText, matching the tag instead of the text.
const DrawItem* findTag(const Page& page, const QString& tag) {
    for (const DrawItem& i : page.items)
        if (i.type == DrawItem::Text && i.tag == tag) return &i;
    return nullptr;
}

// Collects the cells of one data row and sorts them by x, so their order is the printed column
// order whatever order the items were added in.
QList<const DrawItem*> rowCells(const Page& page, int row) {
    QList<const DrawItem*> out;
    for (const DrawItem& i : page.items)
        if (i.tag == QLatin1String("cell") && i.row == row) out << &i;
    std::sort(out.begin(), out.end(), [](auto a, auto b) { return a->rect.x() < b->rect.x(); });
    return out;
}

// Texts in reading order (top to bottom, left to right).
QStringList readingOrder(const Page& page) {
    QList<const DrawItem*> items;
    for (const DrawItem& i : page.items)
        if (i.type == DrawItem::Text) items << &i;
    std::stable_sort(items.begin(), items.end(), [](auto a, auto b) {
        if (std::abs(a->rect.y() - b->rect.y()) > 0.5) return a->rect.y() < b->rect.y();
        return a->rect.x() < b->rect.x();
    });
    QStringList out;
    for (auto* i : items) out << i->text;
    return out;
}

// Every item lies inside the paper's printable area.
void checkInsideMargins(const Document& doc) {
    const QRectF paper = doc.pageLayout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = doc.pageLayout.margins(QPageLayout::Millimeter);
    const QRectF area = paper.marginsRemoved(m).adjusted(-0.01, -0.01, 0.01, 0.01);
    for (const Page& p : doc.pages)
        for (const DrawItem& i : p.items)
            QVERIFY2(area.contains(i.rect), qPrintable(doc.name + ": " + i.text));
}

// Forms are shared instances that keep what an earlier request set, so reset() comes first; the
// totals e1, e2 and onwards are then set in the order of the case's sumHeadings.
void fillTable(ReportForm& f, const TableCase& c, std::shared_ptr<MemoryRows> rows) {
    f.reset();
    f.useVariant(c.variant, Shop);
    f.setRows(rows);
    const QStringList sums = sumTexts(int(c.sumHeadings.size()));
    for (int i = 0; i < sums.size(); ++i) f.setSlot(QStringLiteral("e%1").arg(i + 1), sums[i]);
}

// Texts that came back broken from PDFs: digits after Latin letters, ideographs drawn with the
// glyph of a radical (口 ⼝, 户 ⼾, 门 ⻔, 日 ⽇, 金 ⾦, 长 ⻓, 鱼 ⻥, 龙 ⻰), full-width forms.
QString hardText(const QString& field, int row) {
    static const QHash<QString, QStringList> values{
        {"dh", {"XSD20261213001", "CGD20261213002"}},
        {"txm", {"KS01", "AB-12", "XSD20261213001", "6901234567890"}},
        {"ppgg", {"可口可乐 500ml", "门窗五金 M8", "长城干红 750ml", "金龙鱼～调和油"}},
        {"mc", {"户外用品店", "日日鲜超市"}},
        {"kh", {"户外用品店", "日日鲜超市"}},
        {"ghs", {"长江食品厂", "龙口粉丝"}},
    };
    const QStringList v = values.value(field);
    return v.isEmpty() ? sample(field, row) : v.at(row % v.size());
}

// The texts of a document that do not come back from its PDF.
QStringList lostInPdf(const Document& doc) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.pdf");
    if (!writePdf(doc, path)) return {"(no PDF written)"};
    const QString read = pdfText(path);
    if (read.isEmpty()) return {"(pdftotext read nothing: is poppler-utils installed?)"};
    QStringList lost;
    for (const Page& page : doc.pages)
        for (const QString& t : page.texts())
            if (!read.contains(withoutSpaces(t))) lost << t;
    return lost;
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installReportFonts(); }

    // Registers the forms, then checks that exactly nineteen names exist, that each expected one
    // is among them, that form() hands back the same object on every call and that the object
    // reports its own name.
    void nineteenForms() {
        createReportForms();
        const QStringList names{"TFdysp1",   "TFdyghs1",  "TFdyyg1",   "TFdycggl1", "TFdyrkgl1",
                                "TFdycgfx1", "TFdycghz1", "TFdyxstj3", "TFdykcfx1", "TFdykcfx2",
                                "TFdykctj1", "TFdyyffx1", "TFdyfkfx1", "TFdyszfx1", "TFdycgd1",
                                "TFdyxsd1",  "TFdyrkd1",  "TFdyfkd1",  "TFdyszd1"};
        QCOMPARE(formNames().size(), 19);
        for (const QString& n : names) {
            QVERIFY2(formNames().contains(n), qPrintable(n));
            QCOMPARE(&form(n), &form(n));   // one instance, reused
            QCOMPARE(form(n).name(), n);
        }
    }

    // Each table case runs twice, with four rows and with none; the row tag is the form name and
    // the title suffix.
    void tables_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rowCount");
        for (int i = 0; i < tableCases().size(); ++i) {
            const TableCase& c = tableCases()[i];
            QTest::addRow("%s %s", c.form, c.suffix) << i << 4;
            QTest::addRow("%s %s empty", c.form, c.suffix) << i << 0;
        }
    }

    // Title, headings in order, the rows' values, the totals under their columns, page number.
    void tables() {
        QFETCH(int, index);
        QFETCH(int, rowCount);
        const TableCase& c = tableCases()[index];
        // form() takes a QString, so the Latin-1 form name is converted first.
        ReportForm& f = form(QString::fromLatin1(c.form));
        auto rows = fixtureRows(c.fields, rowCount);
        fillTable(f, c, rows);
        const Document doc = f.document();
        // Four rows and an empty table both fit on one page.
        QCOMPARE(doc.pages.size(), 1);
        const Page& page = doc.pages[0];

        QCOMPARE(page.texts("title"), QStringList{Shop + QString::fromUtf8(c.suffix)});
        QCOMPARE(page.texts("heading"), c.headings);
        // Comparing the cell texts in x order with the fields in case order checks the values and
        // the column order at once.
        for (int r = 0; r < rowCount; ++r) {
            QStringList expected, got;
            for (const QString& field : c.fields) expected << sample(field, r);
            for (const DrawItem* i : rowCells(page, r)) got << i->text;
            QCOMPARE(got, expected);
        }
        // No cells beyond the data: rows × columns, and zero for the empty table.
        QCOMPARE(page.texts("cell").size(), rowCount * c.fields.size());

        // Numbers right-aligned, dates and slip numbers centred, names left.
        if (rowCount > 0) {
            for (const DrawItem* i : rowCells(page, 0)) {
                if (QStringList{"rq", "dh", "dw"}.contains(i->field) && c.headings.contains("日期"))
                    QVERIFY2(i->align & Qt::AlignHCenter, qPrintable(i->field));
                if (QStringList{"hjje", "je", "qk", "zje", "kcje", "yje", "ztc", "se"}.contains(i->field))
                    QVERIFY2(i->align & Qt::AlignRight, qPrintable(i->field));
                if (QStringList{"ppgg", "mc", "ghs", "kh"}.contains(i->field))
                    QVERIFY2(i->align & Qt::AlignLeft, qPrintable(i->field));
            }
        }

        const QStringList sums = sumTexts(int(c.sumHeadings.size()));
        // Without a summary band neither the caption "总计" nor any summary item may appear.
        if (QString::fromUtf8(c.summaryCaption).isEmpty()) {
            QVERIFY(!page.contains("总计"));
            QVERIFY(!findTag(page, "summary"));
        } else {
            QCOMPARE(page.texts("summary"), QStringList{QString::fromUtf8(c.summaryCaption)});
            for (int k = 0; k < sums.size(); ++k) {
                // Total k was set through slot e(k+1), so its text must be the k-th placeholder
                // from sumTexts.
                const DrawItem* total = findTag(page, QStringLiteral("e%1").arg(k + 1));
                QVERIFY(total);
                QCOMPARE(total->text, sums[k]);
                const DrawItem* heading = findText(page, c.sumHeadings[k]);
                QVERIFY(heading);
                // The total may stick out at most 1.5 mm past either side of its heading: its left
                // must be at or right of the heading's left minus 1.5, its right at or left of the
                // heading's right plus 1.5.
                QVERIFY2(heading->rect.adjusted(-1.5, 0, 1.5, 0).left() <= total->rect.left() &&
                             total->rect.right() <= heading->rect.right() + 1.5,
                         "total under its column");
                // The total lies below its heading, with 0.01 mm slack, and, when there are rows,
                // below the first cell of the last row.
                QVERIFY(total->rect.top() >= heading->rect.bottom() - 0.01);
                if (rowCount > 0) QVERIFY(total->rect.top() >= rowCells(page, rowCount - 1)[0]->rect.bottom());
            }
        }
        // The page number item reads "（" followed by the number.
        QCOMPARE(page.texts("page"), QStringList{"（1"});
        checkInsideMargins(doc);
    }

    // Only page setup is checked, so the forms' current contents do not matter. The ten-column
    // statistics table is landscape A4 with 10 mm margins all round; the slip list is portrait A4.
    void landscapeAndPaper() {
        const Document stats = form("TFdykctj1").document();
        QCOMPARE(stats.pageLayout.orientation(), QPageLayout::Landscape);
        QCOMPARE(stats.pageLayout.pageSize().id(), QPageSize::A4);
        QCOMPARE(stats.pageLayout.margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
        const Document list = form("TFdycggl1").document();
        QCOMPARE(list.pageLayout.orientation(), QPageLayout::Portrait);
        QCOMPARE(list.pageLayout.pageSize().id(), QPageSize::A4);
        // Tables print on their own A4; slips and vouchers on the stationery the printer holds.
        QVERIFY(!stats.printerPaper);
        QVERIFY(!list.printerPaper);
        // The five slip and voucher forms use 241 × 93 mm stationery; QMarginsF takes left, top,
        // right, bottom, so their margins are 10 mm left, none on top, 40 mm right and 10 mm at
        // the bottom.
        for (const char* name : {"TFdycgd1", "TFdyxsd1", "TFdyrkd1", "TFdyfkd1", "TFdyszd1"}) {
            const Document d = form(name).document();
            const QSizeF mm = d.pageLayout.fullRect(QPageLayout::Millimeter).size();
            QCOMPARE(mm, QSizeF(241, 93));
            QCOMPARE(d.pageLayout.margins(QPageLayout::Millimeter), QMarginsF(10, 0, 40, 10));
            QVERIFY(d.printerPaper);
        }
    }

    // Rows over several pages: every page has the title, the headings and its number; each
    // row is printed once, in order; the summary follows the last row on the last page.
    void pageBreak_data() {
        // Several counts for the same form leave different remainders on the last page; the page
        // count may then be the minimum or, with a summary, one more.
        QTest::addColumn<QString>("formName");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("slip list 100") << "TFdycggl1" << 100;
        QTest::newRow("slip list 41") << "TFdycggl1" << 41;
        QTest::newRow("slip list 45") << "TFdycggl1" << 45;
        QTest::newRow("statistics landscape 70") << "TFdykctj1" << 70;
        QTest::newRow("goods without summary 95") << "TFdysp1" << 95;
    }
    void pageBreak() {
        QFETCH(QString, formName);
        QFETCH(int, rowCount);
        // Takes the first case listed for the form, which for a form with variants is variant 0.
        const TableCase* c = nullptr;
        for (const TableCase& t : tableCases())
            if (formName == QLatin1String(t.form)) { c = &t; break; }
        QVERIFY(c);
        ReportForm& f = form(formName);
        auto rows = fixtureRows(c->fields, rowCount);
        fillTable(f, *c, rows);
        const Document doc = f.document();

        // Rows per page are counted on page one as the cells of the first column, one per row.
        const int perPage = int(std::count_if(doc.pages[0].items.begin(), doc.pages[0].items.end(), [&](const DrawItem& i) {
            return i.tag == QLatin1String("cell") && i.field == c->fields[0];
        }));
        QVERIFY(perPage > 10);
        const bool hasSummary = !QString::fromUtf8(c->summaryCaption).isEmpty();
        // Ceiling division: 100 rows at, say, 40 per page give (100 + 39) / 40 = 3 pages; a form
        // with a summary may take one page more when the summary no longer fits after the last
        // row.
        const int minPages = (rowCount + perPage - 1) / perPage;
        QVERIFY(doc.pages.size() == minPages || (hasSummary && doc.pages.size() == minPages + 1));
        // Every row count here must need at least two pages.
        QVERIFY(doc.pages.size() >= 2);

        int next = 0;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const Page& page = doc.pages[p];
            QCOMPARE(page.texts("title"), QStringList{Shop + QString::fromUtf8(c->suffix)});
            QCOMPARE(page.texts("heading"), c->headings);
            // Page numbers count from 1, so the second page reads "（2".
            QCOMPARE(page.texts("page"), QStringList{QStringLiteral("（%1").arg(p + 1)});
            QList<int> rowsHere;
            // Consecutive cells of one row collapse to one entry, so rowsHere lists the page's
            // rows in item order; they must continue the numbering from the page before, which
            // rules out a repeated, skipped or reordered row.
            for (const DrawItem& i : page.items)
                if (i.tag == QLatin1String("cell") && (rowsHere.isEmpty() || rowsHere.last() != i.row)) rowsHere << i.row;
            for (int r : rowsHere) QCOMPARE(r, next++);
            const bool last = p == doc.pages.size() - 1;
            // The summary appears on the last page only, and only for forms that have one.
            QCOMPARE(bool(findTag(page, "summary")), hasSummary && last);
        }
        QCOMPARE(next, rowCount);
        if (hasSummary) {
            const Page& lastPage = doc.pages.last();
            const DrawItem* summary = findTag(lastPage, "summary");
            // Every cell on the last page ends above the summary's top, with 0.01 mm slack.
            for (const DrawItem& i : lastPage.items)
                if (i.tag == QLatin1String("cell")) QVERIFY(i.rect.bottom() <= summary->rect.top() + 0.01);
        }
        checkInsideMargins(doc);
    }

    // The title begins with the shop's print header: a new header changes it.
    void titleFollowsPrintHeader() {
        ReportForm& f = form("TFdycgfx1");
        f.reset();
        f.useVariant(1, QStringLiteral("新名字商店"));
        QCOMPARE(f.document().pages[0].text("title"), QStringLiteral("新名字商店销售明细表"));
        f.setTitle(QStringLiteral("另一抬头库存异动明细表"));
        QCOMPARE(f.document().pages[0].text("title"), QStringLiteral("另一抬头库存异动明细表"));
    }

    // What a caller does not set survives from the previous print request.
    void formsKeepWhatIsNotSet() {
        // Calling form() again hands back the same instance, so the columns chosen by variant 1
        // and slot e1 are still there; position 3 holds the customer column in variant 1 and the
        // supplier column in variant 0.
        ReportForm& f = form("TFdycggl1");
        f.reset();
        f.useVariant(1, Shop);
        f.setSlot("e1", "77");
        ReportForm& again = form("TFdycggl1");
        QCOMPARE(again.heading(3), QStringLiteral("客户"));
        QCOMPARE(again.field(3), QStringLiteral("kh"));
        QCOMPARE(again.slot("e1"), QStringLiteral("77"));
        again.useVariant(0, Shop);
        QCOMPARE(again.heading(3), QStringLiteral("厂商"));
        QCOMPARE(again.field(3), QStringLiteral("ghs"));
    }

    // header alternates caption and value in the order they are read on the slip: the sales slip
    // reads the date before the remark, the other two the remark before the date. A negative
    // amount adds "(退)", or "(出)" on the movement slip, and zero gives "(大写)零".
    void slips_data() {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("header");    // caption, value, … in reading order
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        QTest::addColumn<bool>("operatorShown");
        QTest::addColumn<int>("rowCount");
        const QStringList purchase{"厂商:", "华联食品批发部", "单号:", "CGD20240301001", "备注:", "月初进货", "日期:", "2024-03-01"};
        const QStringList sales{"客户:", "张记小吃", "单号:", "XSD20240301003", "日期:", "2024-03-01", "备注:", "送货上门"};
        const QStringList movement{"异动:", "报损", "单号:", "YDD20240301001", "备注:", "破损", "日期:", "2024-03-01"};
        QTest::newRow("purchase") << "TFdycgd1" << "采购单" << purchase << "356.50" << "(大写)叁佰伍拾陆圆伍角整" << true << 4;
        QTest::newRow("purchase return") << "TFdycgd1" << "采购单" << purchase << "-50" << "(大写)伍拾圆整(退)" << true << 1;
        QTest::newRow("purchase empty") << "TFdycgd1" << "采购单" << purchase << "0" << "(大写)零" << true << 0;
        QTest::newRow("sales") << "TFdyxsd1" << "销售单" << sales << "100" << "(大写)壹佰圆整" << false << 3;
        QTest::newRow("sales return") << "TFdyxsd1" << "销售单" << sales << "-50" << "(大写)伍拾圆整(退)" << false << 1;
        QTest::newRow("movement in") << "TFdyrkd1" << "库存异动单" << movement << "20" << "(大写)贰拾圆整" << true << 2;
        QTest::newRow("movement out") << "TFdyrkd1" << "库存异动单" << movement << "-50" << "(大写)伍拾圆整(出)" << true << 2;
    }

    // Title band, header values, the ruled columns, the rows and the summary of a slip.
    void slips() {
        QFETCH(QString, formName);
        QFETCH(QString, suffix);
        QFETCH(QStringList, header);
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        QFETCH(bool, operatorShown);
        QFETCH(int, rowCount);
        ReportForm& f = form(formName);
        f.reset();
        f.useVariant(0, Shop);
        const QStringList fields{"txm", "ppgg", "dw", "sl", "jg", "je"};
        auto rows = fixtureRows(fields, rowCount);
        f.setRows(rows);
        // The first header value always goes to QRLmc, whatever its caption; the remaining pairs
        // map 单号 to QRLdh, 日期 to QRLrq and anything else to the remark slot QRLbz.
        f.setSlot("QRLmc", header[1]);
        for (int i = 2; i < header.size(); i += 2) {
            const QString cap = header[i];
            const QString slot = cap == "单号:" ? "QRLdh" : cap == "日期:" ? "QRLrq" : "QRLbz";
            f.setSlot(slot, header[i + 1]);
        }
        f.setSlot("QRLjsr", "王小明");
        // The operator slot is set only where the slip shows it; the sales slip shows a customer
        // signature caption in its place.
        if (operatorShown) f.setSlot("QRLczy", "系统管理员");
        // The quantity total "12" and the amount go through setSlipTotals; the test reads them
        // back from e1, e2 and CapitalsSlot.
        setSlipTotals(f, "12", figure(amount));

        const Document doc = f.document();
        QCOMPARE(doc.pages.size(), 1);
        const Page& page = doc.pages[0];
        QCOMPARE(page.texts("title"), QStringList{Shop + suffix});
        const QStringList order = readingOrder(page);
        // The page must read the title first, then every header caption and value in order, with
        // nothing between them.
        QCOMPARE(order.mid(0, 1 + header.size()), QStringList{Shop + suffix} + header);
        QCOMPARE(page.texts("heading"), (QStringList{"编码", "商品名称", "单位", "数量", "单价", "金额"}));
        for (int r = 0; r < rowCount; ++r) {
            QStringList expected, got;
            for (const QString& field : fields) expected << sample(field, r);
            for (const DrawItem* i : rowCells(page, r)) got << i->text;
            QCOMPARE(got, expected);
        }
        QCOMPARE(page.text(CapitalsSlot), capitals);
        QVERIFY(page.contains("合计:"));
        // Quantity under "数量", "￥" + amount under "金额".
        const DrawItem* qty = findTag(page, "e1");
        const DrawItem* money = findTag(page, "e2");
        QCOMPARE(qty->text, QStringLiteral("12"));
        // The amount total keeps the caller's text after "￥": "-50" stays "-50", not "-50.00".
        QCOMPARE(money->text, "￥" + amount);
        // Only the horizontal position is tested: the total's centre x, paired with the heading's
        // own centre y, must fall within the heading widened by 1 mm on each side.
        QVERIFY(findText(page, "数量")->rect.adjusted(-1, 0, 1, 0).contains(QPointF(qty->rect.center().x(), findText(page, "数量")->rect.center().y())));
        QVERIFY(findText(page, "金额")->rect.adjusted(-1, 0, 1, 0).contains(QPointF(money->rect.center().x(), findText(page, "金额")->rect.center().y())));
        QVERIFY(money->align & Qt::AlignRight);
        // In reading order the total line comes after the 金额 heading and before the 经办 caption,
        // whose value follows it directly.
        const int sumAt = int(order.indexOf("合计:"));
        QVERIFY(sumAt > order.indexOf("金额"));
        QVERIFY(order.indexOf("经办:") > sumAt);
        QCOMPARE(order.at(order.indexOf("经办:") + 1), QStringLiteral("王小明"));
        if (operatorShown) {
            QCOMPARE(order.at(order.indexOf("制单:") + 1), QStringLiteral("系统管理员"));
        } else {
            QVERIFY(order.contains("客户签收:"));
        }
        checkInsideMargins(doc);
    }

    // The sales slip's debt line and its two footer lines.
    void salesDebtLine_data() {
        // The debt is receivable minus received: 100.50 − 60 = 40.50 gives "肆拾圆伍角整" and 100 − 120
        // = −20 gives "贰拾圆整(退)"; when both agree, as in full payment or a fully refunded return,
        // neither the caption nor the capitals are printed.
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("paid in full") << "100" << "100" << "" << "";
        QTest::newRow("nothing received") << "100" << "0" << "欠款:" << "(大写)壹佰圆整";
        QTest::newRow("part received") << "100.50" << "60" << "欠款:" << "(大写)肆拾圆伍角整";
        QTest::newRow("more received") << "100" << "120" << "欠款:" << "(大写)贰拾圆整(退)";
        QTest::newRow("return refunded in full") << "-50" << "-50" << "" << "";
    }
    void salesDebtLine() {
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QString, caption);
        QFETCH(QString, capitals);
        ReportForm& f = form("TFdyxsd1");
        f.reset();
        f.useVariant(0, Shop);
        setSlipTotals(f, "1", figure(receivable));
        // setSalesMoney fills the receivable and received totals e3 and e4 and the debt line slots
        // read back below.
        setSalesMoney(f, figure(receivable), figure(received));
        f.setSlot("QRLbz3", "谢谢惠顾，欢迎再来！");
        f.setSlot("QRLbz4", "地址：市南区香港中路 18 号  电话：0532-88776655");
        const Page page = f.document().pages[0];
        QCOMPARE(page.contains("欠款:"), !caption.isEmpty());
        QCOMPARE(page.text("QRLqk"), caption);
        QCOMPARE(page.text("QRLqkdx"), capitals);
        QCOMPARE(page.text("e3"), "￥" + receivable);
        QCOMPARE(page.text("e4"), "￥" + received);
        const QStringList order = readingOrder(page);
        QCOMPARE(order.at(order.indexOf("应收:") + 1), "￥" + receivable);
        QCOMPARE(order.at(order.indexOf("实收:") + 1), "￥" + received);
        const DrawItem* bz3 = findTag(page, "QRLbz3");
        const DrawItem* bz4 = findTag(page, "QRLbz4");
        QVERIFY(bz3 && bz4);
        // The first footer line is printed at 9 pt, below the received total, with the second
        // footer line below it.
        QCOMPARE(bz3->pt, 9.0);
        QVERIFY(bz4->rect.top() > bz3->rect.top());
        QVERIFY(bz3->rect.top() > findTag(page, "e4")->rect.top());
    }

    // Slip capitals start with "(大写)" and voucher capitals with "大写:"; a negative amount gets
    // "(退)" unless another suffix is passed. The figure helpers only prefix the text, "￥" for
    // slips and "￥:" for vouchers.
    void slipHelpers() {
        QCOMPARE(slipCapitals(D("100")), QStringLiteral("(大写)壹佰圆整"));
        QCOMPARE(slipCapitals(D("-50")), QStringLiteral("(大写)伍拾圆整(退)"));
        QCOMPARE(slipCapitals(D("-50"), "(出)"), QStringLiteral("(大写)伍拾圆整(出)"));
        QCOMPARE(voucherCapitals(D("-30")), QStringLiteral("大写:叁拾圆整(退)"));
        QCOMPARE(slipFigures("12.50"), QStringLiteral("￥12.50"));
        QCOMPARE(voucherFigures("12.50"), QStringLiteral("￥:12.50"));
        const DebtLine none = Print::salesDebtLine(D("100"), D("100"));
        QVERIFY(none.caption.isEmpty() && none.capitals.isEmpty());
        const DebtLine owed = Print::salesDebtLine(D("100"), D("0"));
        QCOMPARE(owed.caption, QStringLiteral("欠款:"));
        QCOMPARE(owed.capitals, QStringLiteral("(大写)壹佰圆整"));
    }

    // A slip with more lines than one stationery page holds continues on the next page,
    // with the column header; the summary comes once, after the last line.
    void slipOverSeveralPages() {
        // 25 lines need at least three 241 × 93 mm pages. Unlike a table, the slip prints its
        // title on the first page only, while the six column headings repeat on every page; the
        // txm cells must number the rows 0 to 24 in order across the pages.
        ReportForm& f = form("TFdyxsd1");
        f.reset();
        f.useVariant(0, Shop);
        auto rows = fixtureRows({"txm", "ppgg", "dw", "sl", "jg", "je"}, 25);
        f.setRows(rows);
        setSlipTotals(f, "25", figure("1000"));
        setSalesMoney(f, figure("1000"), figure("1000"));
        const Document doc = f.document();
        QVERIFY(doc.pages.size() >= 3);
        int next = 0;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const Page& page = doc.pages[p];
            QCOMPARE(page.texts("title").size(), p == 0 ? 1 : 0);
            QCOMPARE(page.texts("heading").size(), 6);
            for (const DrawItem& i : page.items)
                if (i.tag == QLatin1String("cell") && i.field == QLatin1String("txm")) QCOMPARE(i.row, next++);
            QCOMPARE(page.contains("合计:"), p == doc.pages.size() - 1);
        }
        QCOMPARE(next, 25);
        checkInsideMargins(doc);
    }

    void vouchers_data() {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("captions");   // caption, value, … in reading order
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        // The captions list the whole page in reading order, ending with the approval caption that
        // has no value; amounts keep their text, so "48.5" prints as "￥:48.5".
        QTest::newRow("payment") << "TFdyfkd1" << 0 << "付款单"
                                 << QStringList{"日期:", "2024-03-01", "厂商名称", "华联食品批发部", "帐单编号", "CGD20240301001",
                                                "付款金额", "￥:100", "大写:壹佰圆整", "备注说明", "结清三月货款",
                                                "经办:", "王小明", "制单:", "系统管理员", "审核:"}
                                 << "100" << "大写:壹佰圆整";
        QTest::newRow("refund") << "TFdyfkd1" << 0 << "付款单"
                                << QStringList{"日期:", "2024-03-01", "厂商名称", "华联食品批发部", "帐单编号", "CGD20240301001",
                                               "付款金额", "￥:-30", "大写:叁拾圆整(退)", "备注说明", "结清三月货款",
                                               "经办:", "王小明", "制单:", "系统管理员", "审核:"}
                                << "-30" << "大写:叁拾圆整(退)";
        QTest::newRow("receipt") << "TFdyfkd1" << 1 << "收款单"
                                 << QStringList{"日期:", "2024-03-01", "客户名称", "张记小吃", "帐单编号", "XSD20240301003",
                                                "收款金额", "￥:48.5", "大写:肆拾捌圆伍角整", "备注说明", "结清三月货款",
                                                "经办:", "王小明", "制单:", "系统管理员", "审核:"}
                                 << "48.5" << "大写:肆拾捌圆伍角整";
        // This suffix starts with a space, which the expected title keeps.
        QTest::newRow("income or expense") << "TFdyszd1" << 0 << " 其他收支单"
                                           << QStringList{"日期:", "2024-03-01", "收支项目", "房租", "收支类别", "支出",
                                                          "收支金额", "￥:1200", "大写:壹仟贰佰圆整", "备注说明", "结清三月货款",
                                                          "经办:", "王小明", "制单:", "系统管理员", "审核:"}
                                           << "1200" << "大写:壹仟贰佰圆整";
    }
    void vouchers() {
        QFETCH(QString, formName);
        QFETCH(int, variant);
        QFETCH(QString, suffix);
        QFETCH(QStringList, captions);
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        ReportForm& f = form(formName);
        f.reset();
        f.useVariant(variant, Shop);
        f.setSlot("QRLrq", captions[1]);
        // The payment form, in both variants, takes the name and bill number through QRLmc and
        // QRLdh; the income and expense form takes item and category through QRLxm and QRLlb.
        if (formName == "TFdyfkd1") {
            f.setSlot("QRLmc", captions[3]);
            f.setSlot("QRLdh", captions[5]);
        } else {
            f.setSlot("QRLxm", captions[3]);
            f.setSlot("QRLlb", captions[5]);
        }
        f.setSlot("QRLbz", "结清三月货款");
        f.setSlot("QRLjsr", "王小明");
        f.setSlot("QRLczy", "系统管理员");
        // setVoucherAmount fills the amount figure and its capitals, read back through
        // CapitalsSlot.
        setVoucherAmount(f, figure(amount));
        const Document doc = f.document();
        QCOMPARE(doc.pages.size(), 1);
        const Page& page = doc.pages[0];
        QCOMPARE(page.text(CapitalsSlot), capitals);
        // The whole reading order is compared, so the voucher may draw no text beyond the title
        // and these captions and values.
        QCOMPARE(readingOrder(page), QStringList{Shop + suffix} + captions);
        QVERIFY(page.texts("heading").isEmpty());
        checkInsideMargins(doc);
    }

    // Pages also paint (onto an image) without trouble.
    void paintsOnAnImage() {
        // Paints the shared sales slip in whatever state earlier test functions left it, at 4
        // px/mm: 241 × 93 mm becomes 964 × 372 px. More than 500 pixels darker than mid-grey show
        // that something was drawn.
        ReportForm& f = form("TFdyxsd1");
        QImage image(241 * 4, 93 * 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        paintPage(p, f.document().pages[0], 4);
        p.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++dark;
        QVERIFY(dark > 500);
    }

    // Every text a page draws comes back whole from the PDF, in every kind of page the program
    // writes: the nineteen layouts, a till receipt, a sheet of labels.
    void pdfGivesBackEveryText_data() {
        // One row per registered form, plus a till receipt and a label sheet.
        QTest::addColumn<QString>("kind");
        for (const QString& name : formNames()) QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("receipt") << "receipt";
        QTest::newRow("labels") << "labels";
    }
    void pdfGivesBackEveryText() {
        QFETCH(QString, kind);
        Document doc;
        // The names use the kinds of text listed above hardText. The figures agree: 2 × 3 + 12.5 =
        // 18.5 due, and 20 − 18.5 = 1.5 change.
        if (kind == "receipt") {
            Receipt r;
            r.shopName = "日日鲜超市";
            r.number = "XSD20261213001";
            r.time = "2026-12-13 09:05:07";
            r.operatorName = "王小明";
            r.customer = "户外用品店";
            r.lines = {{"可口可乐 500ml", D("2"), D("3"), D("6")}, {"KS01 门窗五金", D("1"), D("12.5"), D("12.5")}};
            r.quantity = D("3");
            r.total = r.due = D("18.5");
            r.received = D("18.5");
            r.cash = D("20");
            r.change = D("1.5");
            r.footer = {"谢谢惠顾～欢迎再来！"};
            doc = receiptDocument(r, 80);
        } else if (kind == "labels") {
            // Sheet 0 with one copy of each; "AB-12" needs Code 128 while the other code is
            // EAN-13.
            doc = labelPages({{"AB-12", "金龙鱼调和油", "桶", D("69.9"), 1}, {"6901234567892", "长城干红", "瓶", D("58"), 1}}, 0).doc;
        } else {
            ReportForm& f = form(kind);
            f.reset();
            // useVariant is called only for forms that define variants.
            if (!f.layout().variants.isEmpty()) f.useVariant(0, "日日鲜超市");
            QStringList fields;
            // Columns come from the layout itself, so every form gets rows for exactly the fields
            // it prints.
            for (const Column& c : f.layout().columns) fields << c.field;
            auto rows = std::make_shared<MemoryRows>();
            for (int r = 0; r < 4; ++r) {
                QHash<QString, QString> row;
                for (const QString& field : fields) row.insert(field, hardText(field, r));
                rows->append(row);
            }
            f.setRows(rows);
            // Every slot left empty except the title gets text: totals, whose slots start with
            // "e", an amount, and all others a code with digits after letters, one of the hard
            // cases.
            for (const auto& [slot, text] : slotsOf(f.layout()))
                if (text.isEmpty() && slot != TitleSlot) f.setSlot(slot, slot.startsWith("e") ? "1234.50" : "XSD20261213001");
            doc = f.document();
        }
        QVERIFY(!doc.pages.isEmpty());
        const QStringList lost = lostInPdf(doc);
        // The failure message lists the lost texts separated by " | ".
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(" | ")));
    }

    // KXR_REPORT_SAMPLES=<folder>: writes sample PDFs of a table and a slip there.
    void writeSamples() {
        const QString dir = qEnvironmentVariable("KXR_REPORT_SAMPLES");
        // Without the variable the test is skipped; the folder is created when missing.
        if (dir.isEmpty()) QSKIP("set KXR_REPORT_SAMPLES to a folder to write sample PDFs");
        QDir().mkpath(dir);
        // fillTable sets placeholder totals; the three slots are then overwritten with figures
        // that read like real totals.
        const TableCase& c = tableCases()[4];   // purchase slip list
        ReportForm& list = form(QString::fromLatin1(c.form));
        auto rows = fixtureRows(c.fields, 12);
        fillTable(list, c, rows);
        list.setSlot("e1", "151");
        list.setSlot("e2", "1141.50");
        list.setSlot("e3", "72.00");
        QVERIFY(writePdf(list.document(), dir + "/report-table.pdf"));

        ReportForm& slip = form("TFdyxsd1");
        slip.reset();
        slip.useVariant(0, Shop);
        auto lines = fixtureRows({"txm", "ppgg", "dw", "sl", "jg", "je"}, 3);
        slip.setRows(lines);
        slip.setSlot("QRLmc", "张记小吃");
        slip.setSlot("QRLdh", "XSD20240301003");
        slip.setSlot("QRLrq", "2024-03-01");
        slip.setSlot("QRLbz", "送货上门");
        slip.setSlot("QRLjsr", "王小明");
        slip.setSlot("QRLbz3", "谢谢惠顾，欢迎再来！");
        slip.setSlot("QRLbz4", "地址：市南区香港中路 18 号  电话：0532-88776655");
        setSlipTotals(slip, "36", figure("247.80"));
        // Receiving 200 of 247.80 leaves 47.80 owed, so the sample slip also prints its debt line.
        setSalesMoney(slip, figure("247.80"), figure("200"));
        QVERIFY(writePdf(slip.document(), dir + "/report-slip.pdf"));
    }
};

// QTEST_MAIN supplies main(), which runs the private slots in declaration order; the .moc include
// after it is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
