// The slip records: lists with their totals, un-audit and delete, the query dialog, the
// browse window and printing.
#include "ui/records/sliprecords.h"
#include "domain/finance/payments.h"
#include "domain/slips/slipdomain.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "data/sql.h"
#include "ui/print/preview.h"
#include "support/testkit.h"
#include "ui/datagrid.h"
#include "ui/panelbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

// A slip saved as the entry window saves it: one line of KKKL.
void slip(Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg, bool audited,
          const char* paid = nullptr, const QString& rq = "2024-03-10", const QString& jsr = "王小明") {
    // Passes the arguments on in a different order from this wrapper's: the paid amount comes
    // before the audited flag, and the date and handler travel together as the last argument. A
    // null paid amount is passed on unchanged.
    savedSlip(kind, dh, partner, sl, jg, paid, audited, {rq, jsr});
}

// Opens a records window of type W, shows it and makes it the active window, so that button clicks
// and keyboard focus reach it as they would for the operator. The returned pointer owns the
// window, which closes when the test ends.
template <class W> std::unique_ptr<W> openList() {
    auto w = std::make_unique<W>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Reads the given field of each record in the window's dataset, in dataset order, so the result
// shows what the list holds rather than how the grid paints it.
QStringList shown(SlipList& w, const QString& field = "dh") {
    QStringList out;
    Dataset* ds = w.dataset();
    for (int i = 0; i < ds->recordCount(); ++i) out << ds->textAt(i, field);
    return out;
}

QStringList panelTexts(PanelBar* p) {
    QStringList out;
    for (int i = 0; i < p->count(); ++i) out << p->text(i);
    return out;
}

// Stock is stored as a raw integer. Decimal::fromRaw turns it back, and its text drops trailing
// zeros, so the checks below compare against "10" and "13".
QString stock() {
    return Decimal::fromRaw(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong()).toString();
}

// The browse window "查单" opened (a top-level window outside the main window).
SlipBrowse* openBrowse() {
    // Returns the first visible browse window among the top-level widgets, or nullptr when none is
    // open, which the callers' QVERIFY then catches.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SlipBrowse*>(top); s && s->isVisible()) return s;
    return nullptr;
}

} // namespace

// Each test builds its own TestDb and fixtures, so the tests do not depend on the order they run
// in. init fixes the day and the session before each test.
class TstSlipRecords : public QObject {
    Q_OBJECT
private slots:
    // Fixes today at 2024-03-15 so that the query dialog's default dates can be checked, and logs
    // in with both rights so that no rights refusal hides the behaviour under test.
    void init() {
        day_.emplace(QDate(2024, 3, 15));
        Session::set("系统管理员", true, true);
    }

    void opensWithHungSlips();
    void emptyAndClosedLists();
    void unauditFromTheList();
    void unauditWaitsForLaterPayments();
    void deleteFromTheList();
    void deleteRefusedForAuditedSlips();
    void queryConditions_data();
    void queryConditions();
    void browseAndNavigate();
    void printsListAndSlip();
    void browseUnderALargerFont();

private:
    // Empty until the first init. emplace swaps in a new fixed clock for each test.
    std::optional<Clock::Fixed> day_;
};

void TstSlipRecords::opensWithHungSlips() {
    TestDb db;
    slip(Kind::Purchase, "CGD20240310002", "乙厂", "2", "3", false, "1");
    slip(Kind::Purchase, "CGD20240310001", "甲厂", "1", "5", false);
    slip(Kind::Purchase, "CGD20240310003", "丙厂", "4", "1", true);
    auto w = openList<TFcggl1>();
    QCOMPARE(w->objectName(), QString("TFcggl1"));
    QCOMPARE(w->windowTitle(), QString("采购单据"));
    // Hung slips only, by number; the totals are theirs.
    QCOMPARE(shown(*w), (QStringList{"CGD20240310001", "CGD20240310002"}));
    // Only slips 001 and 002 count. Quantity 3 = 1 + 2, amount 11 = 1×5 + 2×3. The later 6 and 5
    // split that 11: slip 002 owes 5 of its 6.
    QCOMPARE(panelTexts(w->panels()), (QStringList{"总计", "", "3", "11", "", "11", "6", "5", ""}));
    // A row with a debt is red, a hung row green.
    QAbstractItemModel* m = w->grid()->model();
    // Row 1 is slip 002, the one that was paid only 1.
    QCOMPARE(m->data(m->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Row 0 is slip 001, which is hung and has no debt, so only its background is coloured.
    QCOMPARE(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(225, 255, 225));

    auto m2 = openList<TFrkgl1>();
    QCOMPARE(m2->windowTitle(), QString("库存异动单据"));
    // The movement list has fewer total panels than the purchase list, and it shows zero because
    // no movement slip exists.
    QCOMPARE(panelTexts(m2->panels()), (QStringList{"总计", "", "0", "0", ""}));
}

void TstSlipRecords::emptyAndClosedLists() {
    TestDb db;
    MsgScript msgs;
    auto w = openList<TFxsgl1>();
    // A sale list over an empty database still opens, with every total at 0.
    QCOMPARE(panelTexts(w->panels()), (QStringList{"总计", "", "0", "0", "", "0", "0", "0", ""}));
    const QList<std::pair<const char*, const char*>> empty = {
        {"fs", "没有单据可反审，请先查询！"}, {"cd", "没有单据可查阅！"}, {"sc", "没有单据可删除！"}};
    // Each of the three actions refuses with its own warning when the list has no rows.
    for (const auto& [b, text] : empty) {
        msgs.clear();
        w->button(b)->click();
        QCOMPARE(msgs.texts(), QStringList{QString::fromUtf8(text)});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    }
    // A double-click on the empty grid asks to view a slip, and says there is none.
    msgs.clear();
    // The double-click lands at the viewport's centre, where no row exists, yet the list still
    // routes it to the same check as the "cd" button.
    QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton);
    QCOMPARE(msgs.texts(), QStringList{"没有单据可查阅！"});
    // Once the dataset is closed, every action, print and export included, is refused with the
    // same message before any row is looked at.
    w->dataset()->close();
    for (const char* b : {"fs", "cd", "sc", "dy", "dc"}) {
        msgs.clear();
        w->button(b)->click();
        QCOMPARE(msgs.texts(), QStringList{"数据表未打开，请先查询！"});
    }
}

void TstSlipRecords::unauditFromTheList() {
    TestDb db;
    MsgScript msgs;
    slip(Kind::Retail, "XSD20240310001", "散客", "3", "8", true);
    // Sets a known stock of 10 before the un-audit, so the returned sale of 3 shows up as 13.
    TestDb::exec("update sp set kcsl=?, kcjg=?", {R("10"), R("5")});
    auto w = openList<TFxsgl1>();
    DialogScript dialogs;
    // The scripted dialog sets its state box and runs the query as soon as "cx" opens it, and the
    // list then holds the audited sale.
    dialogs.on<SlipQuery>([](SlipQuery& q) {
        q.stateBox()->setCurrentIndex(2);   // 已审核
        q.queryButton()->click();
    });
    w->button("cx")->click();
    QCOMPARE(shown(*w), QStringList{"XSD20240310001"});
    QCOMPARE(TestDb::count("skfx"), 1);
    // Cancelled: nothing changes.
    msgs.answer(false);
    w->button("fs")->click();
    QCOMPARE(msgs.texts(), QStringList{"确定要反审此单据么？"});
    QCOMPARE(stock(), QString("10"));
    w->button("fs")->click();
    QCOMPARE(stock(), QString("13"));
    // Un-auditing removes both of the sale's ledger rows (skfx and xsfx), not just the money row.
    QCOMPARE(TestDb::count("skfx") + TestDb::count("xsfx"), 0);
    // The row stays, now hung; a second un-audit is refused.
    QCOMPARE(shown(*w, "shbj"), QStringList{"未审核"});
    msgs.clear();
    w->button("fs")->click();
    QCOMPARE(msgs.texts(), QStringList{"本单据已经反审！"});
    QCOMPARE(stock(), QString("13"));
}

// A purchase paid in part at check-out and in part later in the payments list: the slip's
// un-audit names what to un-audit first and changes nothing.
void TstSlipRecords::unauditWaitsForLaterPayments() {
    TestDb db;
    MsgScript msgs;
    slip(Kind::Purchase, "CGD20240310001", "华联", "10", "10", true, "40");
    // A later payment of 25 against the slip's remaining 60, saved as the payments list would save
    // it. std::holds_alternative checks that it returned a new id rather than an error.
    QVERIFY(std::holds_alternative<qint64>(
        Payments::savePayment(Payments::paymentSide(), {"2024-03-12", "CGD20240310001", "华联", D("60"), D("25"), "李会计", ""})));
    auto w = openList<TFcggl1>();
    DialogScript dialogs;
    dialogs.on<SlipQuery>([](SlipQuery& q) { q.queryButton()->click(); });
    w->button("cx")->click();
    msgs.clear();
    w->button("fs")->click();
    // The refusal comes only after the operator confirms, and it leaves stock, the shown state and
    // both payments as they were.
    QCOMPARE(msgs.texts(), (QStringList{"确定要反审此单据么？", "本单据已有付款，请先在采购付款明细表中反审本单据的付款！"}));
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QCOMPARE(stock(), QString("10"));
    QCOMPARE(shown(*w, "shbj"), QStringList{"已审核"});
    // Amounts are stored as raw integers at 10000 per unit, so dividing by 10000 gives 40 (paid at
    // check-out) and 25 (paid later).
    QCOMPARE(TestDb::scalar("select group_concat(je/10000) from fkfx where shbj='已审核'").toString(), QString("40,25"));
}

void TstSlipRecords::deleteFromTheList() {
    TestDb db;
    MsgScript msgs;
    slip(Kind::Movement, "YDD20240310001", "报损", "-2", "5", false);
    slip(Kind::Movement, "YDD20240310002", "盘盈", "3", "5", false);
    auto w = openList<TFrkgl1>();
    // Quantity 1 = −2 + 3 and amount 5 = −10 + 15, over both movement slips.
    QCOMPARE(panelTexts(w->panels()).mid(2, 2), (QStringList{"1", "5"}));
    // Nothing is selected, so the current record is the first row, slip 001. Without a scripted
    // answer the question counts as confirmed, as the removal below shows.
    w->button("sc")->click();
    QCOMPARE(msgs.texts(), QStringList{"确定要删除此单据么？\r特别提醒：\r同时删除与本单对应的明细！"});
    QCOMPARE(shown(*w), QStringList{"YDD20240310002"});
    // The totals are recomputed from the one remaining slip: 3 and 3×5 = 15.
    QCOMPARE(panelTexts(w->panels()).mid(2, 2), (QStringList{"3", "15"}));
    QCOMPARE(TestDb::count("rkglc", "dh='YDD20240310001'"), 0);
    QCOMPARE(TestDb::count("rkglz"), 1);
}

// An audited sale is not deleted, neither when the list shows it audited nor when another
// PC checked it out since the list was read: stock, ledger, money and journal stay as they are.
void TstSlipRecords::deleteRefusedForAuditedSlips() {
    TestDb db;
    MsgScript msgs;
    slip(Kind::Retail, "XSD20240310001", "张三", "2", "5", true, "10");
    slip(Kind::Retail, "XSD20240310002", "李四", "1", "5", false);
    // A snapshot of stock and of every table a delete could touch, so that any partial write shows
    // up as a difference.
    const auto books = [] {
        return QStringList{stock(), QString::number(TestDb::count("xsglz")), QString::number(TestDb::count("xsglc")),
                           QString::number(TestDb::count("xsfx")), QString::number(TestDb::count("skfx")),
                           QString::number(TestDb::count("czrz"))};
    };
    const QStringList before = books();
    auto w = openList<TFxsgl1>();
    DialogScript dialogs;
    dialogs.on<SlipQuery>([](SlipQuery& q) { q.queryButton()->click(); });
    w->button("cx")->click();
    QCOMPARE(shown(*w), (QStringList{"XSD20240310001", "XSD20240310002"}));
    msgs.clear();
    w->button("sc")->click();
    // An audited row is refused before the confirmation question is asked.
    QCOMPARE(msgs.texts(), QStringList{"审核数据不可修改，请先反审核！"});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QCOMPARE(books(), before);

    // Checked out elsewhere while this list still shows it hung.
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    TestDb::exec("update xsglz set shbj='已审核' where dh='XSD20240310002'");
    msgs.clear();
    w->button("sc")->click();
    QCOMPARE(msgs.texts(), (QStringList{"确定要删除此单据么？\r特别提醒：\r同时删除与本单对应的明细和欠款！",
                                        "审核数据不可修改，请先反审核！"}));
    QCOMPARE(books(), before);
    QCOMPARE(shown(*w), (QStringList{"XSD20240310001", "XSD20240310002"}));
}

void TstSlipRecords::queryConditions_data() {
    // typed holds, in order, party, handler, number, state index, dates "from,to" and the debt
    // flag. An empty date entry leaves the date check off.
    QTest::addColumn<QStringList>("typed");   // party, handler, number, state index, dates "from,to", debt
    QTest::addColumn<QStringList>("listed");
    // With no condition the slips come back in the order they were saved, not in number order.
    QTest::newRow("everything, in entry order") << QStringList{"", "", "", "0", "", ""}
                                                << QStringList{"CGD20240310003", "CGD20240310001", "CGD20240301001"};
    // A part of the party name matches anywhere in it, including the name with an apostrophe,
    // which must not break the query.
    QTest::newRow("party") << QStringList{"甲", "", "", "0", "", ""}
                           << QStringList{"CGD20240310003", "CGD20240301001"};
    QTest::newRow("handler and hung") << QStringList{"", "李", "", "1", "", ""} << QStringList{"CGD20240301001"};
    // A number part matches inside the slip number. "0310001" does not occur in CGD20240301001.
    QTest::newRow("number") << QStringList{"", "", "0310001", "0", "", ""} << QStringList{"CGD20240310001"};
    QTest::newRow("dates inclusive") << QStringList{"", "", "", "0", "2024-03-01,2024-03-09", ""}
                                     << QStringList{"CGD20240301001"};
    // Only slip 003 keeps a debt: it was paid 2 of its 5.
    QTest::newRow("debt only") << QStringList{"", "", "", "0", "", "1"} << QStringList{"CGD20240310003"};
    // A typed % is searched as the character itself, so no party matches.
    QTest::newRow("percent taken literally") << QStringList{"%", "", "", "0", "", ""} << QStringList{};
}

void TstSlipRecords::queryConditions() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, listed);
    TestDb db;
    slip(Kind::Purchase, "CGD20240310003", "甲厂", "1", "5", true, "2");
    slip(Kind::Purchase, "CGD20240310001", "乙厂", "1", "5", true);
    // The only hung slip, with its own date and handler, so the state, handler and date rows each
    // pick it alone.
    slip(Kind::Purchase, "CGD20240301001", "甲'店", "1", "5", false, nullptr, "2024-03-01", "李四");
    auto w = openList<TFcggl1>();
    DialogScript dialogs;
    dialogs.on<SlipQuery>([&](SlipQuery& q) {
        QCOMPARE(q.objectName(), QString("TFcxcg1"));
        QCOMPARE(q.windowTitle(), QString("按条件查询"));
        QCOMPARE(q.stateBox()->currentText(), QString("全部"));
        // The default start is one month before the fixed day of 2024-03-15 set in init.
        QCOMPARE(q.fromBox()->date(), QDate(2024, 2, 15));
        q.partyBox()->setText(typed[0]);
        q.handlerBox()->setText(typed[1]);
        q.numberBox()->setText(typed[2]);
        q.stateBox()->setCurrentIndex(typed[3].toInt());
        if (!typed[4].isEmpty()) {
            q.dateBox()->setChecked(true);
            q.toBox()->setDate(QDate::fromString(typed[4].section(',', 1), Qt::ISODate));
            q.fromBox()->setDate(QDate::fromString(typed[4].section(',', 0, 0), Qt::ISODate));
        }
        q.debtBox()->setChecked(typed[5] == "1");
        q.queryButton()->click();
    });
    w->button("cx")->click();
    QCOMPARE(shown(*w), listed);
    // The count panel follows the query result, one per listed slip.
    QCOMPARE(w->panels()->text(2), QString::number(listed.size()));
}

void TstSlipRecords::browseAndNavigate() {
    TestDb db;
    slip(Kind::Purchase, "CGD20240310001", "甲厂", "2", "3", false);
    slip(Kind::Purchase, "CGD20240310002", "乙厂", "-1", "4", false);
    slip(Kind::Purchase, "CGD20240310003", "丙厂", "5", "1", false);
    auto w = openList<TFcggl1>();
    // Row 1 is slip 002, whose quantity of −1 gives the browse window a negative amount of −1×4 =
    // −4.
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    w->button("cd")->click();
    SlipBrowse* b = openBrowse();
    QVERIFY(b);
    QCOMPARE(b->objectName(), QString("TFllcgd1"));
    QCOMPARE(b->windowTitle(), QString("浏览采购入库单"));
    QCOMPARE(b->box("dh")->text(), QString("CGD20240310002"));
    QCOMPARE(b->box("ghs")->text(), QString("乙厂"));
    QCOMPARE(b->stateLabel()->text(), QString("未审核"));
    QCOMPARE(b->panels()->text(4), QString("-4"));
    QCOMPARE(b->grid()->model()->rowCount(), 1);
    QCOMPARE(b->grid()->model()->data(b->grid()->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::red));
    // After the move the button stays enabled on the last row. It is only disabled once a move
    // past the end has been tried.
    b->button("hd")->click();   // lands on the last row: not yet at the end
    QCOMPARE(b->box("dh")->text(), QString("CGD20240310003"));
    QVERIFY(b->button("hd")->isEnabled());
    b->button("hd")->click();   // tries past it
    QVERIFY(!b->button("hd")->isEnabled());
    QVERIFY(!b->button("wd")->isEnabled());
    // "sd" goes to the first slip, which disables "qd" and enables "wd" again.
    b->button("sd")->click();
    QCOMPARE(b->box("dh")->text(), QString("CGD20240310001"));
    QVERIFY(!b->button("qd")->isEnabled());
    QVERIFY(b->button("wd")->isEnabled());
    // The list follows.
    QCOMPARE(w->dataset()->text("dh"), QString("CGD20240310001"));
    b->close();
}

void TstSlipRecords::printsListAndSlip() {
    TestDb db;
    TestDb::exec("update danwei set mcdy='柯星便利店'");
    // The shop name was changed by SQL, so its dataset is reopened for the print titles to read
    // the new name.
    dm()->ATdanwei1->reopen();
    slip(Kind::Retail, "XSD20240310001", "散客", "2", "3", false, "5");
    auto w = openList<TFxsgl1>();
    QStringList texts;
    DialogScript dialogs;
    // Gathers the text of every page of each preview the test opens. The preview is a scripted
    // dialog, so printing runs without a printer.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) {
        for (const Print::Page& page : p.document().pages) texts << page.texts();
    });
    w->button("dy")->click();
    QVERIFY(texts.contains("柯星便利店销售单据汇总表"));
    QVERIFY(texts.contains("客户"));
    QVERIFY(texts.contains("散客"));
    // The slip was 2×3 = 6 and was paid 5, so the debt total is 1.
    QVERIFY(texts.contains("1"));   // the debt total
    texts.clear();
    w->button("cd")->click();
    SlipBrowse* b = openBrowse();
    QVERIFY(b);
    b->button("dy")->click();
    QVERIFY(texts.contains("柯星便利店销售单"));
    QVERIFY(texts.contains("欠款:"));
    // The slip's amount of 6, written out in capital numerals.
    QVERIFY(texts.contains("(大写)陆圆整"));
    b->close();
}

// The desktop's font half as large again: the browse window's captions, boxes and stamp keep
// their room.
void TstSlipRecords::browseUnderALargerFont() {
    TestDb db;
    slip(Kind::Retail, "XSD20240310001", "张三", "2", "3", true, "1");
    const QFont before = QApplication::font();
    QFont larger = before;
    // Scales whatever point size the desktop uses by 1.5, for example 9 points to 13.5.
    larger.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    auto w = openList<TFxsgl1>();
    // The list opens on hung slips only, which excludes this audited sale. Opening the dataset
    // over every sale gives "cd" a row to browse.
    dm()->AQxsz1->open(Sql::Select("select * from xsglz"));
    w->button("cd")->click();
    SlipBrowse* b = openBrowse();
    // Restored as soon as the window is built under the larger font, so that a failed check below
    // does not leave the font changed for the next tests.
    QApplication::setFont(before);
    QVERIFY(b);
    QVERIFY(QTest::qWaitForWindowExposed(b));
    QCOMPARE(b->stateLabel()->text(), QString("已审核"));
    // Expects clipped to report no widget of the browse window.
    QCOMPARE(clipped(b), QStringList());
    b->close();
}

QTEST_MAIN(TstSlipRecords)
#include "tst_sliprecords.moc"
