// Stocktake: the sheet, counts typed and scanned (a scanner's burst is one scan), hanging and
// resuming, uncounted goods both ways, and posting as an audited movement slip of the differences.
#include "domain/records/stocktake.h"
#include "ui/records/sliprecords.h"
#include "ui/records/stocktakewindow.h"
#include "domain/slips/slipdomain.h"
#include "data/db.h"
#include "data/engine.h"
#include "data/session.h"
#include "ui/print/preview.h"
#include "support/testkit.h"
#include "ui/panelbar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace Stocktake;

namespace {

// 可口可乐 10 at 5.00, 雪碧 4 at 1.50 (drinks); 薯片 0 at 2.00 (snacks).
void shelf() {
    TestDb::exec("insert into lb (lb) values ('饮料'), ('零食')");
    const char* rows[][6] = {{"饮料", "KKKL", "可口可乐", "10", "5", "50"},
                             {"饮料", "6901234567892", "雪碧", "4", "1.5", "6"},
                             {"零食", "SP", "薯片", "0", "2", "0"}};
    for (auto& r : rows)
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values (?, ?, ?, '瓶', ?, ?, ?)",
                     {r[0], r[1], r[2], R(r[3]), R(r[4]), R(r[5])});
}

QString stock(const QString& name) {
    const qlonglong q = TestDb::scalar("select kcsl from sp where ppgg=?", {name}).toLongLong();
    const qlonglong v = TestDb::scalar("select kcje from sp where ppgg=?", {name}).toLongLong();
    return Decimal::fromRaw(q).toString() + "/" + Decimal::fromRaw(v).format00();
}

qint64 lineOf(qint64 count, const QString& name) {
    return TestDb::scalar("select id from kcpdmx where pdid=? and ppgg=?", {count, name}).toLongLong();
}

// What the database holds after a movement: stock, ledger and slip, as comparable text.
QStringList outcome() {
    QStringList out;
    for (const char* g : {"可口可乐", "雪碧", "薯片"}) out << QString(g) + " " + stock(g);
    QSqlQuery q(Db::connection());
    q.exec("select dh, txm, ppgg, dw, sl, jg, je, lx, jsr, rq from rkfx order by id");
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           Decimal::fromRaw(q.value(4).toLongLong()).toString(),
                           Decimal::fromRaw(q.value(5).toLongLong()).toString(),
                           Decimal::fromRaw(q.value(6).toLongLong()).format00(), q.value(7).toString(),
                           q.value(8).toString(), q.value(9).toString()}
                   .join(' ');
    q.exec("select dh, shbj, lx, hjsl, hjje, jsr, zhidan from rkglz");
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           Decimal::fromRaw(q.value(3).toLongLong()).toString(),
                           Decimal::fromRaw(q.value(4).toLongLong()).toString(), q.value(5).toString(),
                           q.value(6).toString()}
                   .join(' ');
    out << QString::number(TestDb::count("rkglc", "bj='yz'"));
    return out;
}

// Sends a code as a scanner does: every character and the Enter at once, to whatever has the focus.
void burst(const QString& code) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    for (QChar c : code) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

class TestStocktake : public QObject {
    Q_OBJECT
private slots:
    void init() {
        day_.emplace(QDate(2024, 3, 15));
        Session::set("系统管理员", true, true);
    }

    void differences_data() {
        QTest::addColumn<QString>("counted");   // "" = not counted
        QTest::addColumn<bool>("toZero");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QString>("value");
        QTest::newRow("fewer") << "7" << false << "-3" << "-15.00";
        QTest::newRow("more") << "12.5" << false << "2.5" << "12.50";
        QTest::newRow("even") << "10" << true << "0" << "0.00";
        QTest::newRow("uncounted, left") << "" << false << "0" << "0.00";
        QTest::newRow("uncounted, to zero") << "" << true << "-10" << "-50.00";
    }
    void differences() {
        QFETCH(QString, counted);
        QFETCH(bool, toZero);
        QFETCH(QString, difference);
        QFETCH(QString, value);
        Line l;
        l.book = D("10");
        l.unitCost = D("5");
        if (!counted.isEmpty()) l.counted = Decimal::parse(counted);
        QCOMPARE(Stocktake::difference(l, toZero).toString(), difference);
        QCOMPARE(differenceValue(l, toZero).format00(), value);
    }

    // Posting a count leaves the shop exactly as a movement slip of its differences, entered
    // and checked out in the movement slip window's way, would: stock, value, ledger and slip.
    void postingIsAMovementSlip_data() {
        QTest::addColumn<bool>("toZero");
        QTest::newRow("uncounted left") << false;
        QTest::newRow("uncounted to zero") << true;
    }
    void postingIsAMovementSlip() {
        QFETCH(bool, toZero);
        QStringList viaCount, viaSlip;
        {
            TestDb db;
            shelf();
            const qint64 id = *start({}, "系统管理员");
            QCOMPARE(TestDb::count("kcpdmx", "pdid=?", {id}), 3);
            setCounted(lineOf(id, "可口可乐"), D("7"));
            setCounted(lineOf(id, "薯片"), D("2"));   // 雪碧 not counted
            QCOMPARE(post(id, toZero, "王小明", "系统管理员"), QString("YDD20240315001"));
            viaCount = outcome();
            QCOMPARE(TestDb::scalar("select zt||dh||gzrq||wpgl from kcpd where id=?", {id}).toString(),
                     "已过账YDD20240315001" "2024-03-15" + QString::number(toZero));
            QVERIFY(!openCount());
        }
        {
            TestDb db;
            shelf();
            const Slips::KindDesc& k = Slips::kindDesc(Slips::Kind::Movement);
            auto line = [](const char* code, const char* name, const char* sl, const char* jg) {
                TestDb::exec("insert into rkglc (dh, bj, txm, ppgg, dw, sl, jg, je) values ('YDD20240315001', 'dz', ?, ?, '瓶', ?, ?, ?)",
                             {code, name, R(sl), R(jg), QVariant::fromValue<qlonglong>(Slips::lineAmount(D(sl), D(jg)).raw())});
            };
            line("KKKL", "可口可乐", "-3", "5");   // in the sheet's order: by name
            line("SP", "薯片", "2", "2");
            if (toZero) line("6901234567892", "雪碧", "-4", "1.5");
            Slips::Header h;
            h.number = "YDD20240315001";
            h.date = "2024-03-15";
            h.partner = "盘点";
            h.handler = "王小明";
            h.maker = "系统管理员";
            Slips::saveSlip(k, h, true);
            viaSlip = outcome();
        }
        QCOMPARE(viaCount, viaSlip);
        QCOMPARE(viaCount.mid(0, 3), (QStringList{"可口可乐 7/35.00", toZero ? "雪碧 0/0.00" : "雪碧 4/6.00", "薯片 2/4.00"}));
    }

    // A count is stored as it goes: left (window closed, program ended) it comes back as it was,
    // only one may be open, and nothing differing closes it without a slip.
    void hangAndResume() {
        TestDb db;
        MsgScript msgs;
        shelf();
        qint64 id = 0;
        {
            TFkcpd1 w;
            w.show();
            QApplication::setActiveWindow(&w);
            w.categoryBox()->setCurrentText("饮料");
            w.categoryBox()->setFocus();
            pressKey(w.categoryBox(), Qt::Key_F5);   // 新盘点, wherever the focus is in the window
            QCOMPARE(w.model()->rowCount(), 2);
            id = w.model()->count().id;
            w.codeBox()->setFocus();
            typeText(w.codeBox(), "kkkl");
            pressKey(w.codeBox(), Qt::Key_Return);
            QVERIFY(w.model()->setData(w.model()->index(1, StocktakeModel::Counted), "4", Qt::EditRole));
            w.grid()->setFocus();
            pressKey(w.grid(), Qt::Key_F9);   // 挂起
            QCOMPARE(msgs.last(), QString("盘点已挂起，下次打开本窗口时继续！"));
        }
        Db::close();   // as if the program ended
        TFkcpd1 again;
        QCOMPARE(again.model()->count().id, id);
        QCOMPARE(again.categoryBox()->currentText(), QString("饮料"));
        QVERIFY(again.stateLabel()->text().startsWith("盘点中"));
        const QList<Line>& lines = again.model()->count().lines;
        QCOMPARE(lines[0].counted, std::optional<Decimal>(D("1")));
        QCOMPARE(lines[1].counted, std::optional<Decimal>(D("4")));
        QVERIFY(!start({}, "系统管理员"));   // one open count at a time
        // Counted as the book says: closed without a slip.
        again.model()->setData(again.model()->index(0, StocktakeModel::Counted), "10", Qt::EditRole);
        again.handlerBox()->setText("王小明");
        msgs.clear();
        again.button("BB4")->click();
        QCOMPARE(msgs.last(), QString("盘点无差异，本次盘点已结束！"));
        QCOMPARE(TestDb::count("rkglz"), 0);
        QVERIFY(again.stateLabel()->text().startsWith("已结束"));
        QVERIFY(!(again.model()->flags(again.model()->index(0, StocktakeModel::Counted)) & Qt::ItemIsEditable));
    }

    // The window: each scan adds one whether the focus is in the code box or the grid; a
    // scanner's burst never becomes a typed quantity; a quantity typed at human pace does.
    void scansAndTyping() {
        TestDb db;
        MsgScript msgs;
        shelf();
        TFkcpd1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        w.button("BB1")->click();
        auto counted = [&](int row) { return w.model()->data(w.model()->index(row, StocktakeModel::Counted), Qt::DisplayRole).toString(); };
        // Rows by name: 可口可乐, 薯片, 雪碧.
        w.codeBox()->setFocus();
        burst("6901234567892");
        burst("6901234567892");
        QCOMPARE(counted(2), QString("2"));
        QCOMPARE(w.codeBox()->text(), QString());
        w.grid()->setFocus();
        w.grid()->setCurrentIndex(w.model()->index(0, StocktakeModel::Counted));
        burst("KKKL");
        QCOMPARE(counted(0), QString("1"));
        QCOMPARE(counted(2), QString("2"));
        QCOMPARE(QApplication::focusWidget(), w.grid());   // no editor was opened by the burst
        // Typed by hand in the grid: the quantity itself.
        w.grid()->setCurrentIndex(w.model()->index(1, StocktakeModel::Counted));
        for (const char* k : {"1", "2"}) {
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, k, Qt::NoModifier);
            QTest::qWait(120);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(10);   // the grid commits a cell after the key
        QCOMPARE(counted(1), QString("12"));
        QCOMPARE(QApplication::focusWidget(), w.grid());   // Enter commits the cell and stays in the grid
        QCOMPARE(TestDb::scalar("select pdsl from kcpdmx where ppgg='薯片'").toLongLong(), D("12").raw());
        // Differences and their value follow.
        QCOMPARE(w.model()->data(w.model()->index(0, StocktakeModel::Difference), Qt::DisplayRole).toString(), QString("-9"));
        QCOMPARE(w.model()->data(w.model()->index(0, StocktakeModel::Value), Qt::DisplayRole).toString(), QString("-45.00"));
        QCOMPARE(w.panels()->text(3), QString("差异数量 1"));       // −9 + 12 − 2
        QCOMPARE(w.panels()->text(4), QString("差异金额 -24.00"));   // −45 + 24 − 3
        // Refusals change nothing.
        QVERIFY(!w.model()->setData(w.model()->index(1, StocktakeModel::Counted), "-1", Qt::EditRole));
        QVERIFY(!w.model()->setData(w.model()->index(1, StocktakeModel::Counted), "1.234", Qt::EditRole));
        QCOMPARE(counted(1), QString("12"));
        msgs.clear();
        w.scanCode("NOSUCH");
        QCOMPARE(msgs.last(), QString("盘点表中没有编码为 NOSUCH 的商品！"));
        TestDb::exec("update sp set txm='KKKL' where ppgg='薯片'");
        TestDb::exec("update kcpdmx set txm='KKKL' where ppgg='薯片'");
        w.scanCode("kkkl");
        QCOMPARE(msgs.last(), QString("编码 kkkl 对应多种商品，请在“实盘数量”一列直接录入！"));
        QCOMPARE(counted(0), QString("1"));
    }

    // 过账: the handler is needed; the uncounted goods are asked about once; the question shows
    // the differences; the right to zero stock is needed.
    void postFromTheWindow() {
        TestDb db;
        MsgScript msgs;
        shelf();
        TFkcpd1 w;
        w.button("BB1")->click();
        w.scanCode("KKKL");   // 1 of 10
        w.button("BB4")->click();
        QCOMPARE(msgs.last(), QString("经办人不可为空！"));
        w.handlerBox()->setText("王小明");
        Session::set("店员", true, false);
        w.button("BB4")->click();
        QCOMPARE(msgs.last(), QString("你无权盘点库存！"));
        Session::set("系统管理员", true, true);
        msgs.clear();
        msgs.answer(false);   // uncounted: left as they are
        msgs.answer(false);   // then cancelled
        w.button("BB4")->click();
        QCOMPARE(msgs.texts().size(), 2);
        QVERIFY(msgs.texts()[0].startsWith("有 2 种商品没有盘点。"));
        QCOMPARE(msgs.texts()[1], QString("确定要过账吗？\n\n差异商品 1 种，差异数量 -9，差异金额 -45.00"));
        QCOMPARE(TestDb::count("rkglz"), 0);
        // Stock moved by a sale since the sheet was made: said, and the sheet's book quantity counts.
        TestDb::exec("update sp set kcsl=?, kcje=? where ppgg='可口可乐'", {R("8"), R("40")});
        msgs.clear();
        msgs.answer(true);   // uncounted to zero
        msgs.answer(true);
        w.button("BB4")->click();
        QVERIFY(msgs.texts()[1].contains("盘点开始后以下商品的库存有变动"));
        QCOMPARE(msgs.last(), QString("过账成功！库存异动单号：YDD20240315001"));
        QCOMPARE(stock("可口可乐"), QString("-1/-5.00"));
        QCOMPARE(stock("雪碧"), QString("0/0.00"));
        QVERIFY(w.stateLabel()->text().contains("YDD20240315001"));
        // The difference report of what was posted.
        QStringList printed;
        DialogScript dialogs;
        dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed = p.document().pages[0].texts(); });
        w.printDifferences();
        QVERIFY(printed.contains("柯星商店库存盘点差异表（全部类别，2024-03-15）"));
        QVERIFY(printed.contains("未盘"));
        QVERIFY(printed.contains("-13"));   // −9 − 4
        w.printSheet();
        QVERIFY(printed.contains("实盘数量"));
        QVERIFY(printed.contains("薯片"));
    }

    // A posted count's slip stays as it is: its un-audit from the movement records is refused,
    // naming the count, and stock and count are left posted; its reason is one of the movement
    // reasons, also after clearing took them away.
    void postedCountKeepsItsSlip() {
        TestDb db;
        MsgScript msgs;
        shelf();
        QCOMPARE(TestDb::count("rklx"), 0);
        const qint64 id = *start({}, "系统管理员");
        setCounted(lineOf(id, "可口可乐"), D("7"));
        QCOMPARE(post(id, false, "王小明", "系统管理员"), QString("YDD20240315001"));
        QCOMPARE(TestDb::scalar("select group_concat(lx) from rklx").toString(), QString("盘点"));

        TFrkgl1 list;
        list.show();
        DialogScript dialogs;
        dialogs.on<SlipQuery>([](SlipQuery& q) { q.queryButton()->click(); });
        list.button("cx")->click();
        QCOMPARE(list.dataset()->text("dh"), QString("YDD20240315001"));
        msgs.clear();
        list.button("fs")->click();
        QCOMPARE(msgs.texts(), (QStringList{"确定要反审此单据么？",
                                            "本单据是库存盘点（全部类别，2024-03-15开始）的过账单，不能反审！"}));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        QCOMPARE(stock("可口可乐"), QString("7/35.00"));
        QCOMPARE(TestDb::scalar("select shbj from rkglz").toString(), QString("已审核"));
        QCOMPARE(TestDb::scalar("select zt from kcpd where id=?", {id}).toString(), Posted);
        // A movement slip of its own is un-audited as ever.
        QCOMPARE(postedBy("YDD20240315009"), QString());
    }

    // A movement window with working lines on the next number keeps them: the count takes another.
    void numberInUseIsSkipped() {
        TestDb db;
        shelf();
        TestDb::exec("insert into rkglc (dh, bj, txm, ppgg, dw, sl) values ('YDD20240315001', 'dz', 'KKKL', '可口可乐', '瓶', ?)",
                     {R("1")});
        const qint64 id = *start({}, "系统管理员");
        setCounted(lineOf(id, "雪碧"), D("5"));
        QCOMPARE(post(id, false, "王小明", "系统管理员"), QString("YDD20240315002"));
        QCOMPARE(TestDb::count("rkglc", "dh='YDD20240315001' and bj='dz'"), 1);
        QCOMPARE(TestDb::count("rkglc", "dh='YDD20240315002'"), 1);
        // Posting again, or posting nothing, is refused and writes nothing.
        QVERIFY_THROWS_EXCEPTION(Db::Error, post(id, false, "王小明", "系统管理员"));
        QCOMPARE(TestDb::count("rkglz"), 1);
    }

    // KXR_SCREENSHOTS=<folder> writes stocktake.png there.
    void screenshot() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        shelf();
        for (const char* name : {"农夫山泉", "康师傅红烧牛肉面", "旺旺雪饼", "德芙巧克力"})
            TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('零食', ?, ?, '袋', ?, ?, ?)",
                         {QString(name).left(2), name, R("6"), R("3.2"), R("19.2")});
        TFkcpd1 w;
        w.show();
        w.button("BB1")->click();
        w.handlerBox()->setText("王小明");
        w.scanCode("KKKL");
        for (int r = 0; r < 5; ++r)
            w.model()->setData(w.model()->index(r, StocktakeModel::Counted), QString::number(r == 2 ? 5 : 6), Qt::EditRole);
        w.model()->setData(w.model()->index(0, StocktakeModel::Counted), "9", Qt::EditRole);
        w.grid()->setCurrentIndex(w.model()->index(2, StocktakeModel::Counted));
        QApplication::processEvents();
        QDir().mkpath(folder);
        QVERIFY(w.grab().save(folder + "/stocktake.png"));
    }

private:
    std::optional<Clock::Fixed> day_;
};

QTEST_MAIN(TestStocktake)
#include "tst_stocktake.moc"
