// At the counter: the walk-in customer, the receipt after check-out and on demand, a repeated
// scan added to the last line, the warning before stock goes below zero, the till settings of
// this PC; labels from a purchase slip and the goods list. (The settle panel: tst_settle.)
#include "ui/slips/slipwindow.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/tillwindow.h"
#include "data/dm.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "ui/master/goods.h"
#include "ui/print/labelwindow.h"
#include "ui/print/preview.h"
#include "ui/print/printerbox.h"
#include "support/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjls, kcsl, kcjg, kcje) values "
                 "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?), ('饮料', '6901234567892', '雪碧', '瓶', ?, ?, ?, ?, ?)",
                 {R("2.1"), R("3"), R("10"), R("5"), R("50"), R("1.8"), R("2.8"), R("4"), R("1.5"), R("6")});
}

QStringList lines(const SlipWindow& w) {
    QStringList out;
    Dataset* ds = w.lineDataset();
    for (int i = 0; i < ds->recordCount(); ++i)
        out << ds->textAt(i, "ppgg") + " " + ds->textAt(i, "sl") + "=" + ds->decAt(i, "je").format00() + " 成本" +
                   ds->decAt(i, "cbje").format00() + " 毛利" + ds->decAt(i, "maoli").format00();
    return out;
}

void settings(bool autoPrint, bool addRepeated, bool warn, int width = 58) {
    PcSettings::Till t;
    t.rollWidth = width;
    t.printAfterCheckOut = autoPrint;
    t.addRepeatedScan = addRepeated;
    t.warnNegativeStock = warn;
    QVERIFY(PcSettings::setTill(t));
}

SlipExtras* till(SlipWindow& w) { return w.extras(); }

// The settle panel takes `cash` handed over (all of what is due when none is given).
void settleInCash(DialogScript& dialogs, const QString& cash = {}) {
    dialogs.on<TFjs1>([cash](TFjs1& p) {
        if (!cash.isEmpty()) p.amountBox("现金")->setText(cash);
        p.confirm();
    });
}

} // namespace

class TestTill : public QObject {
    Q_OBJECT
private slots:
    void init() {
        day_.emplace(QDate(2024, 3, 15));
        Session::set("系统管理员", true, true);
    }
    void cleanup() {
        Print::setDirectOutput(nullptr);
        QTest::qWait(0);
    }

    // The retail window starts with the walk-in customer, and again after each slip; any other
    // name typed over it is kept on the slip.
    void walkInCustomer() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        auto w = openSlipWindow<TFtjxsd1>();
        QCOMPARE(w->box("kh")->text(), QString("散客"));
        scanLine(*w, "KKKL", "1");
        w->button("BB4")->click();
        QCOMPARE(TestDb::scalar("select kh from xsglz").toString(), QString("散客"));
        QCOMPARE(w->box("kh")->text(), QString("散客"));
        QCOMPARE(w->box("kh")->selectedText(), QString("散客"));   // typing replaces it
        w->box("kh")->setText("张记小吃");
        scanLine(*w, "KKKL", "1");
        w->button("BB5")->click();   // 挂单
        QCOMPARE(TestDb::scalar("select kh from xsglz where shbj='未审核'").toString(), QString("张记小吃"));
        QCOMPARE(msgs.texts(), QStringList());
        // The other slip windows start empty, without the till's additions.
        auto p = openSlipWindow<TFtjpfd1>();
        QCOMPARE(p->box("kh")->text(), QString());
        QVERIFY(!p->extras()->changeLabel());
    }

    // After 结单 the receipt goes straight to the receipt printer when switched on; "打印小票"
    // shows the last one in the preview, marked as printed again.
    void receipts() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs, "20");
        QList<Print::Document> previewed;
        dialogs.on<TFdyPreview1>([&](TFdyPreview1& v) { previewed << v.document(); });
        shelf();
        QList<Print::Document> printed;
        QStringList printers;
        Print::setDirectOutput([&](const Print::Document& d, const QString& printer) {
            printed << d;
            printers << printer;
            return true;
        });
        PcSettings::Till t;
        t.receiptPrinter = "POS-80";
        t.rollWidth = 80;
        t.printAfterCheckOut = true;
        QVERIFY(PcSettings::setTill(t));
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KKKL", "3");
        scanLine(*w, "6901234567892", "1");
        w->box("yhe")->setText("0.8");
        w->button("BB4")->click();
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printers, QStringList{"POS-80"});
        const Print::Page& p = printed[0].pages[0];
        QCOMPARE(printed[0].pageLayout.fullRect(QPageLayout::Millimeter).width(), 80.0);
        QCOMPARE(p.text("number"), QString("单号：XSD20240315001"));
        QVERIFY(p.text("time").startsWith("时间：2024-03-15 "));
        QCOMPARE(p.text("operator"), QString("操作员：系统管理员"));
        QCOMPARE(p.texts("name"), (QStringList{"可口可乐", "雪碧"}));
        QCOMPARE(p.text("hjje"), QString("11.80"));
        QCOMPARE(p.text("yhe"), QString("0.80"));
        QCOMPARE(p.text("yse"), QString("11.00"));
        QCOMPARE(p.text("sse"), QString("11.00"));
        QCOMPARE(p.texts("tender"), QStringList{"现金"});
        QCOMPARE(p.text("sx"), QString("20.00"));
        QCOMPARE(p.text("zl"), QString("9.00"));
        QCOMPARE(p.texts("footer").first(), QString("谢谢惠顾，欢迎再次光临！"));
        QCOMPARE(p.text("shop"), QString("柯星商店"));

        till(*w)->receiptButton()->click();
        QCOMPARE(previewed.size(), 1);
        QVERIFY(previewed[0].pages[0].contains("（补打）"));
        QCOMPARE(previewed[0].pages[0].text("zl"), QString("9.00"));

        // A window opened later prints the last retail slip of the database, with the cash and
        // change its money rows keep.
        w.reset();
        settings(false, false, false);
        auto again = openSlipWindow<TFtjxsd1>();
        till(*again)->receiptButton()->click();
        QCOMPARE(previewed.size(), 2);
        QCOMPARE(previewed[1].pages[0].text("number"), QString("单号：XSD20240315001"));
        QCOMPARE(previewed[1].pages[0].text("time"), QString("时间：2024-03-15"));
        QCOMPARE(previewed[1].pages[0].texts("zl"), QStringList{"9.00"});
        QCOMPARE(previewed[1].pageLayout.fullRect(QPageLayout::Millimeter).width(), 58.0);
        // Switched off: 结单 prints nothing.
        scanLine(*again, "KKKL", "1");
        again->button("BB4")->click();
        QCOMPARE(printed.size(), 1);
    }

    void noReceiptYet() {
        TestDb db;
        MsgScript msgs;
        auto w = openSlipWindow<TFtjxsd1>();
        till(*w)->receiptButton()->click();
        QCOMPARE(msgs.texts(), QStringList{"没有可打印的小票！"});
    }

    // With the option on, scanning the goods of the last line again adds to its quantity.
    void repeatedScan_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("off") << false
                             << QStringList{"可口可乐 1=3.00 成本5.00 毛利-2.00", "可口可乐 2=6.00 成本10.00 毛利-4.00",
                                            "雪碧 1=2.80 成本1.50 毛利1.30", "可口可乐 1=3.00 成本5.00 毛利-2.00",
                                            "可口可乐 -1=-3.00 成本-5.00 毛利2.00"};
        QTest::newRow("on") << true
                            << QStringList{"可口可乐 3=9.00 成本15.00 毛利-6.00", "雪碧 1=2.80 成本1.50 毛利1.30",
                                           "可口可乐 1=3.00 成本5.00 毛利-2.00", "可口可乐 -1=-3.00 成本-5.00 毛利2.00"};
    }
    void repeatedScan() {
        QFETCH(bool, on);
        QFETCH(QStringList, expected);
        TestDb db;
        MsgScript msgs;
        shelf();
        settings(false, on, false);
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KKKL", "1");
        scanLine(*w, "kkkl", "2");
        scanLine(*w, "6901234567892", "1");
        scanLine(*w, "KKKL", "1");     // not the last line's goods any more: a line of its own
        scanLine(*w, "KKKL", "-1");    // a return is never added to a sale
        QCOMPARE(lines(*w), expected);
        QCOMPARE(w->box("hjje")->text(), QString("11.8"));
        QCOMPARE(TestDb::count("xsglc", "bj='dz'"), expected.size());
    }

    // With the option on, 结单 asks first when stock would go below zero; "取消" saves nothing.
    void negativeStock_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("saved");
        const QString q = "结单后以下商品的库存将小于零：\n可口可乐（库存 10瓶，本单 12瓶）\n\n确定要结单吗？";
        QTest::newRow("off") << false << true << QStringList{} << 1;
        QTest::newRow("on, cancelled") << true << false << QStringList{q} << 0;
        QTest::newRow("on, confirmed") << true << true << QStringList{q} << 1;
    }
    void negativeStock() {
        QFETCH(bool, on);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, saved);
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        settings(false, false, on);
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KKKL", "5");
        scanLine(*w, "KKKL", "7");
        scanLine(*w, "6901234567892", "4");   // exactly to zero: no warning
        msgs.answer(answer);
        w->button("BB4")->click();
        QCOMPARE(msgs.texts(), messages);
        QCOMPARE(TestDb::count("xsglz"), saved);
        QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), saved ? D("-2").raw() : D("10").raw());
    }

    // The settings dialog keeps its choices in this PC's settings file; a garbled file gives the defaults.
    void settingsDialog() {
        TestDb db;
        MsgScript msgs;
        {
            TFsysz1 d;
            QCOMPARE(d.windowTitle(), QString("收银设置（本机）"));
            QCOMPARE(d.widthBox()->currentText(), QString("58毫米"));
            for (const char* c : {"zddy", "ljsl", "fkc", "qyjb"}) QVERIFY(!d.check(c)->isChecked());
            // This PC's name, made once and kept.
            QVERIFY(!d.pcLabel()->text().isEmpty());
            QCOMPARE(d.pcLabel()->text(), PcSettings::pcName());
            d.widthBox()->setCurrentIndex(1);
            d.check("zddy")->setChecked(true);
            d.check("fkc")->setChecked(true);
            d.check("qyjb")->setChecked(true);
            d.save();
            QCOMPARE(msgs.last(), QString("设置成功！"));
        }
        const PcSettings::Till t = PcSettings::till();
        QCOMPARE(t.rollWidth, 80);
        QVERIFY(t.printAfterCheckOut && !t.addRepeatedScan && t.warnNegativeStock && t.shifts);
        QCOMPARE(PcSettings::filePath(), QDir(db.folder()).filePath("kxr.ini"));
        QFile f(PcSettings::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[till]\nrollWidth=abc\nprintAfterCheckOut=\x01\x02\n\xff\xfe garbage");
        f.close();
        const PcSettings::Till g = PcSettings::till();
        QCOMPARE(g.rollWidth, 58);
        QVERIFY(!g.printAfterCheckOut);
    }

    // Labels after a purchase: its goods, one label per unit (a part unit counts whole).
    void purchaseLabels() {
        TestDb db;
        MsgScript msgs;
        shelf();
        auto w = openSlipWindow<TFtjcgd1>();
        QPushButton* bq = till(*w)->labelButton();
        QCOMPARE(bq->text(), QString("条码标签"));
        bq->click();
        QCOMPARE(msgs.last(), QString("没有商品可打印标签！"));
        scanLine(*w, "KKKL", "2.5");
        scanLine(*w, "6901234567892", "3");
        scanLine(*w, "KKKL", "1");
        w->box("ghs")->setText("华联批发部");
        w->button("BB4")->click();
        QStringList rows;
        int pages = 0;
        onModal([&](QDialog* d) {
            auto* dialog = qobject_cast<TFbqdy1*>(d);
            QVERIFY(dialog);
            QVERIFY(!dialog->allChoice());
            QTableWidget* t = dialog->table();
            for (int r = 0; r < t->rowCount(); ++r)
                rows << t->item(r, 1)->text() + " " + t->item(r, 3)->text() + " ×" + t->item(r, 4)->text();
            // A count that is not a whole number is refused and goes back.
            t->item(1, 4)->setText("2.5");
            QCOMPARE(t->item(1, 4)->text(), QString("3"));
            t->item(1, 4)->setText("0");
            dialog->sizeBox()->setCurrentIndex(2);
            DialogScript dialogs;
            dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { pages = p.pageCount(); });
            dialog->preview();
        });
        bq->click();   // the slip just saved
        QCOMPARE(rows, (QStringList{"可口可乐 3.00 ×4", "雪碧 2.80 ×3"}));
        QCOMPARE(pages, 4);
        QCOMPARE(PcSettings::labels().stock, 2);   // remembered for next time
    }

    // Labels from the goods list: the current goods, or every goods the list shows.
    void goodsListLabels() {
        TestDb db;
        MsgScript msgs;
        shelf();
        TFsp1 list;
        list.show();
        QTest::qWait(0);
        list.dataset()->setRecNo(1);
        int labels = 0;
        onModal([&](QDialog* d) {
            auto* dialog = qobject_cast<TFbqdy1*>(d);
            QVERIFY(dialog->currentChoice()->isChecked());
            QCOMPARE(dialog->table()->rowCount(), 1);
            QCOMPARE(dialog->table()->item(0, 1)->text(), list.dataset()->textAt(1, "ppgg"));
            dialog->allChoice()->setChecked(true);
            QCOMPARE(dialog->table()->rowCount(), 2);
            dialog->table()->item(0, 4)->setText("5");
            DialogScript dialogs;
            dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { labels = int(p.document().pages.size()); });
            dialog->preview();
        });
        list.button("bq")->click();
        QCOMPARE(labels, 6);
    }

private:
    std::optional<Clock::Fixed> day_;
};

QTEST_MAIN(TestTill)
#include "tst_till.moc"
