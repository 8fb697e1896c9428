// Till receipts and barcode labels as they come out on paper: content, widths and wrapping of
// the receipt for both roll widths, the barcode kind chosen for a code, label page geometry.
#include "print/barcode.h"
#include "print/labels.h"
#include "print/receipt.h"
#include "print/textwidth.h"
#include "support/testkit.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Print;

namespace {

// Builds a two-line sale that drives the receipt tests: the second name is long enough to wrap on
// both rolls, the print header equals the shop name, the customer is the walk-in value and the
// discount is zero, so the 58 mm receipt shows which optional lines are left out. The figures
// agree: 6 × 3 = 18, 2 × 28.5 = 57, quantity 6 + 2 = 8, total 18 + 57 = 75.
Receipt sale() {
    Receipt r;
    r.shopName = "柯星便利店";
    r.printHeader = "柯星便利店";
    r.number = "XSD20240315001";
    r.time = "2024-03-15 14:30:05";
    r.operatorName = "系统管理员";
    r.customer = "散客";
    r.lines = {{"可口可乐", D("6"), D("3"), D("18")},
               {"农夫山泉饮用天然水550ml（整箱24瓶装）特惠", D("2"), D("28.5"), D("57")}};
    r.quantity = D("8");
    r.total = D("75");
    r.discount = D("0");
    r.due = D("75");
    r.received = D("75");
    r.footer = {"谢谢惠顾，欢迎再次光临！"};
    return r;
}

// Uses the full page rectangle in millimetres, margins included, so a receipt's width can be
// compared with the roll width and its height with another receipt's.
QSizeF paperOf(const Document& d) { return d.pageLayout.fullRect(QPageLayout::Millimeter).size(); }

// Every item lies on the paper, inside the strip the printer reaches.
bool insideStrip(const Page& p, double left, double right) {
    // The 1e-6 mm slack keeps an item that ends exactly on an edge inside after floating-point
    // rounding.
    for (const DrawItem& i : p.items)
        if (i.rect.left() < left - 1e-6 || i.rect.right() > right + 1e-6) return false;
    return true;
}

// Rasterises one page at pxPerMm pixels per millimetre; the image size is truncated, so 58 mm at 8
// px/mm gives 464 px. The dots-per-metre values are pxPerMm × 1000, so the PNG records the same
// resolution. A QVERIFY failure here ends only this helper, not the calling test function.
void savePng(const Document& d, int page, const QString& path, double pxPerMm) {
    const QSizeF mm = paperOf(d);
    QImage img(QSize(int(mm.width() * pxPerMm), int(mm.height() * pxPerMm)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(pxPerMm * 1000));
    img.setDotsPerMeterY(int(pxPerMm * 1000));
    // A Format_RGB32 image starts with undefined contents, so the white fill is the paper colour
    // behind everything paintPage leaves uncovered.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, d.pages.at(page), pxPerMm);
    p.end();
    QVERIFY(img.save(path));
}

} // namespace

class TestReceiptsLabels : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before the first test function, so every layout below measures text
    // with the same installed fonts.
    void initTestCase() { installReportFonts(); }

    // Each row gives a text, a line width in cells, the text's whole cell count and its expected
    // lines. Ideographs and full-width forms take two cells, Latin letters and digits one: "可口可乐"
    // is 4 × 2 = 8 cells, so a 6-cell line holds three characters and the fourth moves down.
    void cells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("latin") << "Cola 330ml" << 10 << 10 << QStringList{"Cola 330ml"};
        QTest::newRow("chinese counts double") << "可口可乐" << 6 << 8 << QStringList{"可口可", "乐"};
        QTest::newRow("full-width forms double") << "（大）" << 4 << 6 << QStringList{"（大", "）"};
        // "雪碧2L装" is 2 + 2 + 1 + 1 + 2 = 8 cells; "雪碧2" would fit in 5, but "2L" stays together,
        // so the line breaks after "雪碧" and "2L装" takes 4 cells on the next line.
        QTest::newRow("a number moves down whole") << "雪碧2L装" << 5 << 8 << QStringList{"雪碧", "2L装"};
        // A Latin run with no break point and wider than the line is cut every 3 cells.
        QTest::newRow("a word longer than a line breaks") << "ABCDEFG" << 3 << 7 << QStringList{"ABC", "DEF", "G"};
        // "Fresh orange" is exactly 12 cells, so it fills the first line and the space before
        // "juice" is not carried over.
        QTest::newRow("latin words stay whole") << "Fresh orange juice" << 12 << 18
                                                 << QStringList{"Fresh orange", "juice"};
        // A 2-cell character on a 1-cell line still comes out as one line rather than none.
        QTest::newRow("one wide character a line") << "大" << 1 << 2 << QStringList{"大"};
    }
    void cells() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, cells);
        QFETCH(QStringList, lines);
        // cellsOf counts the whole text and does not depend on the width.
        QCOMPARE(cellsOf(text), cells);
        QCOMPARE(wrapCells(text, width), lines);
    }

    // Both rolls: the paper is the roll's width, everything stays within what the printer
    // reaches, the names wrap to the width of their column, and the paper is as long as needed.
    void receiptWidths_data() {
        // left and right are the x range in millimetres the items must stay within: 5 to 53 on the
        // 58 mm roll (48 mm), 4 to 76 on the 80 mm roll (72 mm).
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<QStringList>("names");
        // On 58 mm the name's first line holds 31 cells and a 2-cell "瓶" does not fit after it, so
        // the name column is 31 or 32 cells wide; on 80 mm the break after 18 cells, before the
        // 5-cell "550ml", and a 21-cell second line put it at 21 or 22 cells, since the figures
        // share the name's line there.
        QTest::newRow("58 mm") << 58 << 5.0 << 53.0
                               << QStringList{"可口可乐", "农夫山泉饮用天然水550ml（整箱24", "瓶装）特惠"};
        QTest::newRow("80 mm") << 80 << 4.0 << 76.0
                               << QStringList{"可口可乐", "农夫山泉饮用天然水", "550ml（整箱24瓶装）特", "惠"};
    }
    void receiptWidths() {
        QFETCH(int, width);
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(QStringList, names);
        const Document d = receiptDocument(sale(), width);
        QCOMPARE(d.pages.size(), 1);
        QCOMPARE(paperOf(d).width(), double(width));
        const Page& p = d.pages[0];
        QVERIFY(insideStrip(p, left, right));
        QCOMPARE(p.texts("name"), names);
        // Quantities print without decimals while prices and amounts always get two, so 3 becomes
        // "3.00" and 28.5 becomes "28.50".
        QCOMPARE(p.texts("quantity"), (QStringList{"6", "2"}));
        QCOMPARE(p.texts("price"), (QStringList{"3.00", "28.50"}));
        QCOMPARE(p.texts("amount"), (QStringList{"18.00", "57.00"}));
        // The numbers of a line stand on its name's first line (80 mm) or under its last (58 mm).
        double nameY = 0, amountY = 0;
        for (const DrawItem& i : p.items) {
            // Each of the two strings appears in only one width's layout: "农夫山泉饮用天然水" is the first
            // name line on 80 mm, "瓶装）特惠" the last on 58 mm, so nameY ends up at the line the
            // amount is measured against.
            if (i.text == "农夫山泉饮用天然水" || i.text == "瓶装）特惠") nameY = i.rect.top();
            if (i.text == "57.00") amountY = i.rect.top();
        }
        // On 80 mm the tops are compared for exact equality, so the amount and the name's first
        // line must be laid out at the same y.
        QVERIFY(width == 80 ? amountY == nameY : amountY > nameY);
        // A Latin word or number is not split between lines when it can move down whole.
        QCOMPARE(wrapCells("天然水550ml", 8), (QStringList{"天然水", "550ml"}));

        Receipt longer = sale();
        // Twenty one-line rows are added; the receipt stays on one page, and its paper must grow
        // by more than 20 × 4 = 80 mm, that is by more than 4 mm per added row on average.
        for (int i = 0; i < 20; ++i) longer.lines << ReceiptLine{"雪碧", D("1"), D("2.8"), D("2.8")};
        const Document d2 = receiptDocument(longer, width);
        QCOMPARE(d2.pages.size(), 1);
        QVERIFY(paperOf(d2).height() > paperOf(d).height() + 20 * 4);
    }

    void receiptContent() {
        Receipt r = sale();
        // With the sale as built, the header repeats the shop name, the customer is the walk-in
        // value, the discount is zero and no cash or change is set, so each tag checked empty
        // below must produce no item at all.
        const Page plain = receiptDocument(r, 58).pages[0];
        QCOMPARE(plain.text("shop"), QString("柯星便利店"));
        QCOMPARE(plain.texts("header"), QStringList());   // the same as the name: printed once
        QCOMPARE(plain.text("number"), QString("单号：XSD20240315001"));
        QCOMPARE(plain.text("time"), QString("时间：2024-03-15 14:30:05"));
        QCOMPARE(plain.text("operator"), QString("操作员：系统管理员"));
        QCOMPARE(plain.texts("customer"), QStringList());   // the walk-in customer is not named
        // The quantity total keeps its plain form "8" while the money totals get two decimals.
        QCOMPARE(plain.text("hjsl"), QString("8"));
        QCOMPARE(plain.text("hjje"), QString("75.00"));
        QCOMPARE(plain.texts("yhe"), QStringList());   // no discount, no line for it
        QCOMPARE(plain.text("yse"), QString("75.00"));
        QCOMPARE(plain.text("sse"), QString("75.00"));
        QCOMPARE(plain.texts("sx"), QStringList());
        QCOMPARE(plain.texts("zl"), QStringList());
        QCOMPARE(plain.texts("footer"), QStringList{"谢谢惠顾，欢迎再次光临！"});
        // The reprint mark must be absent from the page's texts while reprint is false.
        QVERIFY(!plain.contains("（补打）"));

        r.printHeader = "柯星便利店（东门店）";
        r.customer = "张记小吃";
        // The figures agree: due 75 − 0.5 = 74.5, change 100 − 74.5 = 25.5. Printed on 80 mm with
        // a header that differs from the shop name and a named customer, every optional line
        // appears.
        r.discount = D("0.5");
        r.due = D("74.5");
        r.received = D("74.5");
        r.cash = D("100");
        r.change = D("25.5");
        r.reprint = true;
        const Page full = receiptDocument(r, 80).pages[0];
        QCOMPARE(full.text("header"), QString("柯星便利店（东门店）"));
        QCOMPARE(full.text("customer"), QString("客户：张记小吃"));
        QCOMPARE(full.text("yhe"), QString("0.50"));
        QCOMPARE(full.text("yse"), QString("74.50"));
        QCOMPARE(full.text("sx"), QString("100.00"));
        QCOMPARE(full.text("zl"), QString("25.50"));
        QVERIFY(full.contains("找零："));
        QVERIFY(full.contains("（补打）"));
        // The change stands out: larger and bold.
        for (const DrawItem& i : full.items)
            if (i.tag == "zl") QVERIFY(i.bold && i.pt > 8);
    }

    // Only a 13-digit string of ASCII digits whose check digit matches counts as EAN-13; every
    // other row is expected to fall back to Code 128, as the test function checks.
    void ean13_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ean");
        QTest::newRow("valid") << "6901234567892" << true;
        QTest::newRow("valid, check digit 0") << "4006381333931" << true;
        QTest::newRow("wrong check digit") << "6901234567891" << false;
        QTest::newRow("twelve digits") << "690123456789" << false;
        QTest::newRow("fourteen digits") << "69012345678920" << false;
        QTest::newRow("letter inside") << "69012345678A2" << false;
        // Full-width digits are not ASCII digits, so isEan13 rejects them even though they spell
        // the first valid row.
        QTest::newRow("full-width digits") << "６９０１２３４５６７８９２" << false;
        QTest::newRow("pinyin code") << "KKKL" << false;
    }
    void ean13() {
        QFETCH(QString, code);
        QFETCH(bool, ean);
        QCOMPARE(isEan13(code), ean);
        // The 40 × 15 mm area is used both for drawing and, below, as the box the bars must lie
        // in.
        const BarcodeDrawing b = drawBarcode(code, QRectF(0, 0, 40, 15));
        QCOMPARE(b.symbology, ean ? Symbology::Ean13 : Symbology::Code128);
        // The full-width case still picks Code 128, but the drawing reports failure, so the
        // geometry checks are skipped for it.
        if (code.startsWith(u'６')) {
            QVERIFY(!b.ok());   // no barcode shows full-width digits
            return;
        }
        QVERIFY2(b.ok(), qPrintable(b.error));
        // Bars inside the area, the digits under them.
        int bars = 0;
        QString digits;
        for (const DrawItem& i : b.items) {
            // Filled bars must lie inside the area with 0.001 mm slack; text items are exempt, so
            // the digits may reach past the area's edges.
            QVERIFY(QRectF(0, 0, 40, 15).adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(i.rect) || i.type == DrawItem::Text);
            if (i.type == DrawItem::Fill) ++bars;
            else digits += i.text;
        }
        QVERIFY(bars > 10);
        // The human-readable digits may be drawn in spaced groups; joined without spaces they must
        // give the code back.
        QCOMPARE(digits.remove(u' '), code);
    }

    // The bars are as wide as the area allows, never wider than the cap.
    void moduleWidth() {
        // A 200 mm area allows far wider bars, so the width stops at the 0.5 mm cap.
        const BarcodeDrawing wide = drawBarcode("6901234567892", QRectF(0, 0, 200, 20), 0.5);
        QCOMPARE(wide.moduleMm, 0.5);
        const BarcodeDrawing narrow = drawBarcode("6901234567892", QRectF(0, 0, 37, 15), 0.5);
        // 37 mm over 113 modules gives about 0.327 mm, below the cap, so here the area sets the
        // width.
        QVERIFY(narrow.moduleMm < 0.35 && narrow.moduleMm > 0.3);   // 113 modules with quiet zones
    }

    // sheet indexes labelSheets(); pages counts pages for 30 labels: one label per page on the
    // three roll sizes gives 30, and 24 per A4 sheet gives ceil(30 / 24) = 2.
    void labelGeometry_data() {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");   // for 30 labels
        QTest::newRow("40×30") << 0 << QSizeF(40, 30) << 1 << 30;
        QTest::newRow("50×30") << 1 << QSizeF(50, 30) << 1 << 30;
        QTest::newRow("60×40") << 2 << QSizeF(60, 40) << 1 << 30;
        QTest::newRow("A4 sheet") << 3 << QSizeF(210, 297) << 24 << 2;
    }
    void labelGeometry() {
        QFETCH(int, sheet);
        QFETCH(QSizeF, paper);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        const LabelSheet& s = labelSheets().at(sheet);
        QCOMPARE(s.perPage(), perPage);
        const QRectF page(QPointF(0, 0), paper);
        // The labels of a page lie on it, side by side, none over another.
        for (int i = 0; i < perPage; ++i) {
            QVERIFY(page.contains(s.labelRect(i)));
            // Two labels may touch; only an intersection that is valid and has an area counts as
            // an overlap.
            for (int j = 0; j < i; ++j) QVERIFY(!s.labelRect(i).intersected(s.labelRect(j)).isValid() ||
                                                s.labelRect(i).intersected(s.labelRect(j)).isEmpty());
        }
        // 20 + 10 = 30 copies. The first goods fill page one, so their texts are checked there,
        // and the last label belongs to the second goods at 3.5, printed "￥3.50". "KKKL" is not
        // EAN-13 but Code 128 carries it, so no code is reported unencodable.
        const QList<LabelGoods> goods{{"6901234567892", "可口可乐（罐装）", "罐", D("3"), 20},
                                      {"KKKL", "可口可乐", "瓶", D("3.5"), 10}};
        const LabelPages out = labelPages(goods, sheet);
        QCOMPARE(out.labels, 30);
        QCOMPARE(out.doc.pages.size(), pages);
        QCOMPARE(paperOf(out.doc), paper);
        const Page& first = out.doc.pages[0];
        for (const DrawItem& i : first.items) QVERIFY(page.contains(i.rect));
        QCOMPARE(first.text("name"), QString("可口可乐（罐装）"));
        QCOMPARE(first.text("unit"), QString("单位：罐"));
        QCOMPARE(first.text("price"), QString("￥3.00"));
        QCOMPARE(out.doc.pages.last().texts("price").last(), QString("￥3.50"));
        QVERIFY(out.unencodable.isEmpty());
        // Each label keeps its texts and bars within its own rectangle.
        for (const DrawItem& i : first.items) {
            bool inOne = false;
            for (int k = 0; k < perPage; ++k) inOne = inOne || s.labelRect(k).contains(i.rect);
            QVERIFY(inOne);
        }
    }

    // A code no barcode can show is printed as text, and the caller hears of it; long names end in "…".
    void labelEdgeCases() {
        // Sheet 0 puts one label per page. "可乐01" holds ideographs no barcode here encodes, so it
        // is reported and printed as text under the "code" tag; the third goods ask for 0 copies
        // and print nothing, giving 2 labels, and page 2 holds the long name, cut to two lines
        // ending in an ellipsis.
        const LabelPages out = labelPages({{"可乐01", "可口可乐", "瓶", D("3"), 1},
                                           {"KKKL", "超长名称的商品一二三四五六七八九十一二三四五六七八九十一二三", "瓶", D("3"), 1},
                                           {"X", "不打印", "个", D("1"), 0}},
                                          0);
        QCOMPARE(out.labels, 2);
        QCOMPARE(out.unencodable, QStringList{"可乐01"});
        QCOMPARE(out.doc.pages[0].text("code"), QString("可乐01"));
        const QStringList name = out.doc.pages[1].texts("name");
        QCOMPARE(name.size(), 2);
        QVERIFY(name[1].endsWith("…"));
    }

    // KXR_SCREENSHOTS=<folder> writes receipt.png and labels.png there.
    void pictures() {
        // Without the variable the test is skipped; the folder is created when missing.
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README pictures");
        QDir().mkpath(folder);
        Receipt r = sale();
        r.footer << "电话：0571-88886666";
        r.discount = D("0.5");
        r.due = D("74.5");
        r.received = D("74.5");
        // The tenders add up to the due amount, 44.5 + 30 = 74.5, and the cash of 50 against the
        // 44.5 cash tender agrees with the change of 5.5.
        r.tenders = {{"现金", D("44.5"), {}}, {"微信", D("30"), "4200001520202403151234"}};
        r.cash = D("50");
        r.change = D("5.5");
        savePng(receiptDocument(r, 58), 0, folder + "/receipt.png", 8);
        const QList<LabelGoods> goods{{"6901234567892", "可口可乐 330ml 罐装", "罐", D("3"), 6},
                                      {"6921168509256", "农夫山泉饮用天然水 550ml", "瓶", D("2"), 6},
                                      {"KKKL", "可口可乐 2L", "瓶", D("8.5"), 6},
                                      {"XB-500", "雪碧 500ml", "瓶", D("3.5"), 6}};
        // Sheet 3 is the A4 sheet; 4 × 6 = 24 labels fill exactly its first page, the one saved.
        savePng(labelPages(goods, 3).doc, 0, folder + "/labels.png", 4);
    }
};

// QTEST_MAIN supplies main(), which runs the private slots in declaration order; the .moc include
// after it is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReceiptsLabels)
#include "tst_receipts_labels.moc"
