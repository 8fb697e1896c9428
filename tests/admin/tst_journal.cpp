// The operation journal: every journalled operation leaves exactly one line, in its own
// transaction — a journal that cannot be written takes the whole operation back — and none
// when it is refused or rolled back; clearing keeps the journal, restore writes its line into
// the restored database, and the journal window lists and filters it.
#include "domain/admin/journal.h"
#include "ui/admin/journalwindow.h"
#include "ui/admin/maintenance.h"
#include "ui/admin/operators.h"

#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "domain/finance/payments.h"
#include "domain/master/catalogue.h"
#include "ui/master/goods.h"
#include "domain/master/importer.h"
#include "domain/records/assembly.h"
#include "domain/records/stock.h"
#include "ui/records/stockwindows.h"
#include "domain/records/stocktake.h"
#include "domain/slips/slipdomain.h"
#include "support/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {

using Op = std::function<void()>;

// Shorthand for the kind descriptor that the slip functions take.
const Slips::KindDesc& kind(Slips::Kind k) { return Slips::kindDesc(k); }

// A goods row is found by code and unit together, since one code can be stored in several units.
// When no row matches, the null scalar converts to 0.
qint64 goodsId(const QString& code, const QString& unit) {
    return TestDb::scalar("select id from sp where txm=? and dw=?", {code, unit}).toLongLong();
}

// The money row of a slip (not the one its check-out wrote).
qint64 moneyRowOf(const Payments::Side& side, const QString& dh) {
    // ly='' selects the row the slip itself wrote. A missing row ends the run, so a fixture change
    // fails loudly instead of yielding a wrong id.
    const QVariant id = TestDb::scalar(QString("select id from %1 where dh=? and ly=''").arg(side.slip->moneyLedger), {dh});
    if (id.isNull()) qFatal("no money row of %s", qPrintable(dh));
    return id.toLongLong();
}

// Pays the whole amount given against the slip's current debt. Any refusal ends the test run.
void pay(const Payments::Side& side, const QString& dh, const char* amount) {
    const auto debt = Payments::findDebtSlip(side, dh);
    if (!debt) qFatal("no debt on %s", qPrintable(dh));
    if (std::holds_alternative<Payments::Refusal>(
            Payments::savePayment(side, {"2024-03-15", dh, debt->party, debt->debt, D(amount), "李四", {}})))
        qFatal("payment refused");
}

// The books every case starts from: slips to un-audit and delete, a payment and a receipt,
// goods to zero, convert and assemble, an open stocktake, an operator with grants.
void fixture() {
    // Every case acts as the administrator. oneLineEach compares each line's operator with
    // Session::operatorName().
    Session::set("系统管理员", true, true);
    savedSlip(Slips::Kind::Purchase, "CGD20240301001", "甲厂", "10", "5", "20", true);
    savedSlip(Slips::Kind::Purchase, "CGD20240301002", "甲厂", "4", "5", "0", true);
    savedSlip(Slips::Kind::Retail, "XSD20240301001", "张三", "1", "8", "3", true);
    savedSlip(Slips::Kind::Retail, "XSD20240301002", "张三", "2", "8", "16", true);
    // XSD20240301003 stays unaudited so the delete case can delete it; XSD20240301002 stays
    // audited for the refused delete.
    savedSlip(Slips::Kind::Retail, "XSD20240301003", "张三", "1", "8", "0", false);
    pay(Payments::paymentSide(), "CGD20240301002", "12");
    pay(Payments::receiptSide(), "XSD20240301001", "5");
    // The receipt is un-audited so that it can be deleted, while CGD20240301002's payment stays
    // audited for the refused delete.
    Payments::unauditPayment(Payments::receiptSide(), moneyRowOf(Payments::receiptSide(), "XSD20240301001"));
    // Stock values are stored scaled by 10000. kcsl 20000 reads as quantity 2 and kcje 960000 as
    // 96.00, as valuesBeforeAndAfter shows.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('饮料', 'KKKL', '可口可乐', '箱', 20000, 480000, 960000),"
                 "('礼品', 'LH', '礼盒', '个', 0, 100000, 0), ('零食', 'BG01', '饼干', '袋', 30000, 10000, 30000)");
    // This gives LH a part so that its assembly can go through. KKKL 瓶 has none, which the refused
    // assembly relies on.
    TestDb::exec("insert into zu (spid1, spid2, xs, sl) values (?, ?, 20000, 0)",
                 {goodsId("LH", "个"), goodsId("KKKL", "瓶")});
    TestDb::exec("insert into chai (spid1, spid2, xs, sl) values (?, ?, 240000, 0)",
                 {goodsId("KKKL", "箱"), goodsId("KKKL", "瓶")});
    Stocktake::start({}, "系统管理员");
    // The count is one bottle (10000) above book, so posting the stocktake changes the books.
    TestDb::exec("update kcpdmx set pdsl=zmsl+10000 where txm='KKKL' and dw='瓶'");
    // 店员 starts with one grant, so the grant line has a before value: 零售开单.
    TestDb::exec("insert into yhsz (yhmc, yhmm) values ('店员', '')");
    TestDb::exec("insert into quanxian (yh, qx) values ('店员', '零售开单')");
}

// Without headings, column 2's heading is left out, which the import refuses. Empty values are
// left out of the value row.
Import::Sheet goodsSheet(bool withHeadings) {
    Import::Sheet s;
    const QStringList heads = {"类别", "编码", "商品名称", "单位", "采购单价", "批发单价", "零售单价", "库存数量",
                               "库存单价", "库存金额", "数量提成", "金额提成", "商品描述", "备注"};
    const QStringList values = {"零食", "BG", "饼干", "包", "1", "2", "3", "4", "1", "", "0", "0", "", ""};
    Import::Row h{0, {}}, v{1, {}};
    for (int i = 0; i < heads.size(); ++i) {
        if (withHeadings || i != 2) h.cells.append({i, Import::Cell{Import::Cell::Text, 0, heads[i]}});
        if (!values[i].isEmpty()) v.cells.append({i, Import::Cell{Import::Cell::Text, 0, values[i]}});
    }
    s.rows = {h, v};
    return s;
}

// The goods editor on a goods row, with the retail price typed.
void editRetailPrice(const QString& code, const QString& unit, const QString& price) {
    Dataset* ds = dm()->AQsp1;
    // The shared dataset is placed on the goods row before the editor is built on it.
    ds->setSql("select * from sp order by id");
    ds->open();
    ds->locateId(goodsId(code, unit));
    TFtjsp1 ed(nullptr, ds);
    ed.prepareModify();
    ed.field("xjls")->setText(price);
    ed.save();
}

void grant(const QString& name, const QStringList& permissions) {
    TFquanxian1 d;
    d.show();
    d.operatorList()->setCurrentText(name);
    d.tickAll(false);
    for (const QString& p : permissions) d.box(p)->setChecked(true);
    d.grant();
}

// name is the data row tag, what is the operation text the line must carry, and run performs the
// operation.
struct Case {
    const char* name;
    QString what;
    Op run;
};

// Data rows store indexes into this list, so its order must match between the data function and
// the test. Each call builds the lambdas afresh.
QList<Case> journalled() {
    namespace W = Journal::What;
    return {
        {"slip un-audit", W::SlipUnaudit, [] { Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301001"); }},
        {"slip delete", W::SlipDelete, [] { Slips::deleteSlip(kind(Slips::Kind::Retail), "XSD20240301003"); }},
        {"payment un-audit", W::PaymentUnaudit,
         [] { Payments::unauditPayment(Payments::paymentSide(), moneyRowOf(Payments::paymentSide(), "CGD20240301002")); }},
        {"receipt delete", W::ReceiptDelete,
         [] { Payments::deletePayment(Payments::receiptSide(), moneyRowOf(Payments::receiptSide(), "XSD20240301001")); }},
        {"stock zeroing", W::StockZero,
         [] {
             Dataset* ds = dm()->AQkcfx1;
             // Only 饮料 goods are listed, so one goods row (KKKL 箱) is zeroed: "1种商品".
             ds->setSql("select * from sp where lb='饮料'");
             ds->open();
             zeroListed(ds);
         }},
        {"unit conversion", W::Conversion,
         [] {
             if (!Stock::convert({goodsId("KKKL", "箱"), "KKKL", "可口可乐", "瓶", D("24"), D("1")}).ok()) qFatal("refused");
         }},
        {"assembly", W::Assembly, [] { Assembly::confirm(Assembly::Kind::Assemble, goodsId("LH", "个"), D("1")); }},
        {"splitting", W::Split, [] { Assembly::confirm(Assembly::Kind::Split, goodsId("KKKL", "箱"), D("1")); }},
        {"stocktake posting", W::Stocktake, [] { Stocktake::post(*Stocktake::openCount(), false, "王小明", "系统管理员"); }},
        {"goods price", W::Prices, [] { editRetailPrice("KKKL", "箱", "66"); }},
        {"goods delete", W::GoodsDelete, [] { Catalogue::remove(goodsId("BG01", "袋")); }},
        {"pinyin codes", W::Codes,
         [] {
             if (!std::holds_alternative<QList<qint64>>(Catalogue::regenerateCodes({goodsId("BG01", "袋")}))) qFatal("refused");
         }},
        {"import", W::Import, [] { Import::importSheet(*Import::target("sp"), goodsSheet(true)); }},
        {"clearing", W::Clearing, [] { Clearing::clearGroup(Clearing::Purchase); }},
        {"operator added", W::OperatorAdd,
         [] {
             TFtjyh1 d(TFtjyh1::Add);
             d.nameBox()->setText("会计");
             d.box2()->setText("1");
             d.box3()->setText("1");
             d.save();
         }},
        {"operator deleted", W::OperatorDelete,
         [] {
             MsgScript yes;
             Dataset* ds = dm()->AQyhsz1;
             ds->setSql("select * from yhsz");
             ds->open();
             ds->last();
             TFyhsz1 w;
             w.removeOperator();
         }},
        {"own password", W::Password,
         [] {
             TFtjyh1 d(TFtjyh1::ChangeMine);
             d.box2()->setText("888");
             d.box3()->setText("999");
             d.save();
         }},
        {"permissions", W::Grants, [] { grant("店员", {"零售开单", "批发开单"}); }},
    };
}

// Every row of every table but the journal: what "nothing changed" compares.
QString books() {
    // Each row becomes "table|value|…" in id order, with czrz left out. Two snapshots are
    // therefore equal exactly when no row outside the journal changed.
    QStringList out;
    for (const QString& table : TestDb::tables()) {
        if (table == "czrz") continue;
        Db::Rows q = Db::query(QString("select * from %1 order by id").arg(table));
        while (q.next()) {
            QStringList row{table};
            // A name's sort key is made again from the name wherever it is missing: not the books.
            for (int i = 0; i < q.columns(); ++i)
                if (q.name(i) != QLatin1String("pypx")) row << q.value(i).toString();
            out << row.join(u'|');
        }
    }
    return out.join(u'\n');
}

qint64 lines() { return TestDb::count("czrz"); }

} // namespace

class TstJournal : public QObject {
    Q_OBJECT
private slots:
    void oneLineEach_data();
    void oneLineEach();
    void journalFailureTakesTheOperationBack_data() { oneLineEach_data(); }
    void journalFailureTakesTheOperationBack();
    void noLineWhenRefused_data();
    void noLineWhenRefused();
    void valuesBeforeAndAfter();
    void clearingKeepsTheJournal();
    void restoreWritesIntoTheRestoredDatabase();
    void windowFilters();
};

void TstJournal::oneLineEach_data() {
    QTest::addColumn<int>("index");
    const QList<Case> cases = journalled();
    // The row tag is the case's name and its data is the index.
    for (int i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << i;
}

void TstJournal::oneLineEach() {
    QFETCH(int, index);
    TestDb db;
    MsgScript msgs;
    fixture();
    const Case c = journalled().at(index);
    const QString before = books();
    const qint64 n = lines();
    c.run();
    // No message containing 错误 may appear. The books must change, and exactly one line is added.
    QCOMPARE(msgs.texts().filter("错误").size(), 0);
    QVERIFY2(books() != before, "the operation changed nothing");
    QCOMPARE(lines(), n + 1);
    // entries() lists the newest line first, so this is the line the operation just wrote, stamped
    // with today's ISO date.
    const Journal::Entry e = Journal::entries().first();
    QCOMPARE(e.what, c.what);
    QCOMPARE(e.operatorName, Session::operatorName());
    QCOMPARE(e.date, QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(!e.object.isEmpty());
}

// The line is written in the operation's transaction: when it cannot be written, the
// operation is taken back whole and the error shown.
void TstJournal::journalFailureTakesTheOperationBack() {
    QFETCH(int, index);
    TestDb db;
    MsgScript msgs;
    fixture();
    const Case c = journalled().at(index);
    // From here on, inserts into czrz fail with this text. The error may escape as Db::Error or be
    // shown as a message.
    TestDb::failInserts("czrz", "日志已满");
    const QString before = books();
    const qint64 n = lines();
    try {
        c.run();
    } catch (const Db::Error& e) {
        QVERIFY(e.text().contains("日志已满"));
    }
    QCOMPARE(lines(), n);
    // Unchanged books mean that the operation's own writes were rolled back along with the failed
    // line.
    QCOMPARE(books(), before);
}

void TstJournal::noLineWhenRefused_data() {
    QTest::addColumn<int>("index");
    // Each data value indexes the ops list in noLineWhenRefused.
    QTest::newRow("un-audit of a hung slip") << 0;
    QTest::newRow("un-audit with a later payment") << 1;
    QTest::newRow("delete of an audited payment") << 2;
    QTest::newRow("conversion without a base") << 3;
    QTest::newRow("conversion beyond range, after its writes") << 4;
    QTest::newRow("assembly without parts") << 5;
    QTest::newRow("stocktake without a handler") << 6;
    QTest::newRow("administrator's permissions") << 7;
    QTest::newRow("import without a heading") << 8;
    QTest::newRow("goods saved with the same prices") << 9;
    QTest::newRow("a slip that is not there") << 10;
    QTest::newRow("delete of an audited slip") << 11;
}

void TstJournal::noLineWhenRefused() {
    QFETCH(int, index);
    TestDb db;
    MsgScript msgs;
    fixture();
    // This unaudited purchase exists only for index 0.
    savedSlip(Slips::Kind::Purchase, "CGD20240301009", "甲厂", "1", "5", "0", false);
    const QList<Op> ops = {
        [] { Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301009"); },
        [] { Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301002"); },
        [] { Payments::deletePayment(Payments::paymentSide(), moneyRowOf(Payments::paymentSide(), "CGD20240301002")); },
        [] { QVERIFY(!Stock::convert({goodsId("KKKL", "箱"), "KKKL", "可口可乐", "瓶", D("0"), D("1")}).ok()); },
        [] {
            // The amounts are large enough that the conversion is refused as TooLarge after it has
            // written. Equal books then prove those writes were undone.
            QCOMPARE(
                Stock::convert({goodsId("KKKL", "箱"), "KKKL", "可口可乐", "瓶", D("99999999"), D("99999999")}).refusal,
                Stock::Text::TooLarge);
        },
        [] { QVERIFY(!Assembly::confirm(Assembly::Kind::Assemble, goodsId("KKKL", "瓶"), D("1")).ok()); },
        [] { Stocktake::post(*Stocktake::openCount(), false, " ", "系统管理员"); },
        [] { grant("系统管理员", {}); },
        [] { QVERIFY(!Import::importSheet(*Import::target("sp"), goodsSheet(false)).ok); },
        [] { editRetailPrice("KKKL", "箱", "0"); },
        [] { Slips::deleteSlip(kind(Slips::Kind::Movement), "YDD20240301001"); },
        [] { Slips::deleteSlip(kind(Slips::Kind::Retail), "XSD20240301002"); },
    };
    const QString before = books();
    const qint64 n = lines();
    // A refusal may throw or return normally; either way the line count and the books must stay
    // the same.
    try {
        ops.at(index)();
    } catch (const Db::Error&) {
    }
    QCOMPARE(lines(), n);
    QCOMPARE(books(), before);
}

// What a line holds: the object and the values before and after, as the owner reads them.
void TstJournal::valuesBeforeAndAfter() {
    TestDb db;
    MsgScript msgs;
    fixture();
    editRetailPrice("KKKL", "箱", "66.5");
    Journal::Entry e = Journal::entries().first();
    QCOMPARE(e.object, QString("KKKL 可口可乐（箱）"));
    QCOMPARE(e.before, QString("零售单价：0"));
    QCOMPARE(e.after, QString("零售单价：66.5"));

    Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301001");
    e = Journal::entries().first();
    QCOMPARE(e.object, QString("CGD20240301001"));
    // 10 × 5 gives 50.00 owed, and 20.00 paid leaves 30.00 debt.
    QCOMPARE(e.before, QString("审核：已审核；厂商：甲厂；合计数量：10；合计金额：50.00；应付额：50.00；实付额：20.00；欠款：30.00"));
    QCOMPARE(e.after, QString("审核：未审核"));

    grant("店员", {"批发开单", "零售开单"});
    e = Journal::entries().first();
    QCOMPARE(e.object, QString("店员"));
    QCOMPARE(e.before, QString("零售开单"));
    // The ticks were given as 批发开单, 零售开单, yet the after text lists 零售开单 first.
    QCOMPARE(e.after, QString("零售开单；批发开单"));

    Dataset* ds = dm()->AQkcfx1;
    ds->setSql("select * from sp where lb='饮料'");
    ds->open();
    zeroListed(ds);
    e = Journal::entries().first();
    QCOMPARE(e.object, QString("1种商品"));
    // 20000 and 960000 read as 2 and 96.00.
    QCOMPARE(e.before, QString("KKKL 可口可乐（箱） 数量 2 金额 96.00"));

    QVERIFY(std::holds_alternative<QList<qint64>>(Catalogue::regenerateCodes({goodsId("BG01", "袋")})));
    e = Journal::entries().first();
    QCOMPARE(e.object, QString("BG01 饼干（袋）"));
    QCOMPARE(e.before, QString("编码：BG01"));
    // Regenerating the codes turns BG01 into BG, so the delete below looks the row up by its new
    // code.
    QCOMPARE(e.after, QString("编码：BG"));
    Catalogue::remove(goodsId("BG", "袋"));
    e = Journal::entries().first();
    QCOMPARE(e.object, QString("BG 饼干（袋）"));
    // 30000 reads as quantity 3 and amount 3.00.
    QCOMPARE(e.before, QString("库存数量：3；库存金额：3.00"));
}

// Clearing every group leaves the journal as it was, and one line per group cleared.
void TstJournal::clearingKeepsTheJournal() {
    TestDb db;
    MsgScript msgs;
    fixture();
    Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301001");
    const qint64 n = lines();
    TFqingkong1 w;
    for (QCheckBox* b : w.boxes()) b->setChecked(true);
    w.clear();
    QCOMPARE(msgs.last(), QString("数据清除完毕！"));
    // Five groups are cleared, so five lines are added. The newest carries the last group's
    // caption.
    QCOMPARE(lines(), n + 5);
    const QList<Journal::Entry> all = Journal::entries();
    QCOMPARE(all.first().object, Clearing::captions().last());
    // Index 5, just past the five clearing lines, is the un-audit written before, so clearing
    // removed no earlier line.
    QCOMPARE(all.at(5).what, Journal::What::SlipUnaudit);
}

// Restoring replaces the database, journal and all: the line that says so goes into the
// restored one, after the lines it already held.
void TstJournal::restoreWritesIntoTheRestoredDatabase() {
    TestDb db;
    MsgScript msgs;
    fixture();
    Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301001");
    // The backup is taken after the un-audit, so the restored journal holds that line but not the
    // delete made afterwards.
    const QString backup = db.folder() + "/KXR20240315.bak";
    QVERIFY(Db::backupTo(backup));
    Slips::deleteSlip(kind(Slips::Kind::Retail), "XSD20240301003");
    QCOMPARE(Journal::entries().first().what, Journal::What::SlipDelete);

    msgs.answer(true);
    TFhuifu1 w;
    w.show();
    w.pathBox()->setText(backup);
    w.restore();
    QCOMPARE(msgs.last(), QString("数据库恢复成功！"));
    QStringList whats;
    for (const Journal::Entry& e : Journal::entries()) whats << e.what;
    // Newest first: the restore's own line, then the un-audit carried in by the backup.
    QCOMPARE(whats.mid(0, 2), (QStringList{Journal::What::Restore, Journal::What::SlipUnaudit}));
    QVERIFY(!whats.contains(Journal::What::SlipDelete));
    QVERIFY(Journal::entries().first().object.endsWith("KXR20240315.bak"));
}

void TstJournal::windowFilters() {
    TestDb db;
    MsgScript msgs;
    fixture();
    Slips::unauditSlip(kind(Slips::Kind::Purchase), "CGD20240301001");
    // Switching the operator makes the delete line's operator 店员.
    Session::set("店员", false, false);
    Slips::deleteSlip(kind(Slips::Kind::Retail), "XSD20240301003");
    // A 2020 line, outside the default date range, entered after the others.
    TestDb::exec("insert into czrz (rq, sj, czy, cz, dx) values ('2020-01-01', '08:00:00', '老板', '数据导入', '导入商品资料')");

    TFczrz1 w;
    w.show();   // the last month, newest first; the fixture un-audited a receipt
    // The default view holds three lines: the fixture's receipt un-audit, the slip un-audit and
    // the delete, with the delete newest.
    QCOMPARE(w.dataset()->recordCount(), 3);
    QCOMPARE(w.dataset()->text("cz"), Journal::What::SlipDelete);
    QCOMPARE(w.countLabel()->text(), QString("记录数：3"));
    auto shown = [&w] {
        QStringList out;
        for (int r = 0; r < w.dataset()->recordCount(); ++r) out << w.dataset()->textAt(r, "dx");
        return out;
    };
    w.operatorBox()->setCurrentText("店员");
    w.query();
    QCOMPARE(shown(), QStringList{"XSD20240301003"});
    // As the results show, index 0 clears the filter.
    w.operatorBox()->setCurrentIndex(0);
    w.whatBox()->setCurrentText(Journal::What::SlipUnaudit);
    w.query();
    QCOMPARE(shown(), QStringList{"CGD20240301001"});
    w.whatBox()->setCurrentIndex(0);
    w.dateCheck()->setChecked(false);
    // The text matches the un-audit line's before value, which names 甲厂.
    w.textBox()->setText("甲厂");
    w.query();
    QCOMPARE(shown(), QStringList{"CGD20240301001"});
    // "%" is matched literally, not as a wildcard, so nothing is shown.
    w.textBox()->setText("%");
    w.query();
    QCOMPARE(shown(), QStringList{});
    w.textBox()->clear();
    w.query();
    // With the date filter off, all four lines show, and 老板 has been added to the operator list
    // after its first entry.
    QCOMPARE(w.dataset()->recordCount(), 4);
    QVERIFY(w.operatorBox()->findText("老板") > 0);
    // A double-click shows the current line in full (the newest by entry comes first).
    w.dataset()->first();
    // The 2020 line, entered last, is shown in full with empty before and after values.
    w.showLine();
    QCOMPARE(msgs.last(), QString("日期：2020-01-01\n时间：08:00:00\n操作员：老板\n操作：数据导入\n对象：导入商品资料\n变更前：\n变更后："));
}

QTEST_MAIN(TstJournal)
#include "tst_journal.moc"
