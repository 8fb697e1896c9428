// The payment and receipt windows, driven through their named controls and keys: the money
// lists with un-audit, modify and delete, the entry dialog with its chooser and picker, the
// debts lists with "查单", the queries, printing, export and the menu openers.
#include "ui/finance/methodwindows.h"
#include "ui/finance/paymentwindows.h"
#include "app/registry.h"

#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/master/pickers.h"
#include "ui/print/preview.h"
#include "ui/export.h"
#include "ui/records/sliprecords.h"
#include "domain/slips/slipdomain.h"
#include "support/testkit.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/panelbar.h"
#include "ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Payments;

namespace {

// Gives today's date as yyyy-MM-dd text, the form the rq values are written in, so rows dated with
// it land in lists that open on today.
QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }
// Picks the purchase-side screen description for true and the receipt side for false; every
// data-driven test passes its "purchase" flag through here.
const PaymentScreen& sideOf(bool purchase) { return purchase ? paymentScreen() : receiptScreen(); }

// An audited slip worth `due` of which `paid` was paid.
void slip(const Side& side, const QString& dh, const QString& party, const char* due, const char* paid,
          bool audited = true) {
    // Purchase slips are created for the payment side and retail slips for the receipt side; due
    // and paid are passed as text, and audited defaults to true so most slips count as open debts.
    savedSlip(side.purchase ? Slips::Kind::Purchase : Slips::Kind::Retail, dh, party, "1", due, paid, audited);
}

// Writes one money row straight into the side's ledger, bypassing the windows, so a test can start
// from rows that already exist. The shbj and jsr defaults give an audited row with a fixed handler
// unless a test asks otherwise.
void payment(const Side& side, const QString& rq, const QString& dh, const QString& party, const char* je,
             const QString& shbj = "已审核", const QString& jsr = "李四") {
    // The table and partner column come from the side, so the same insert serves both ledgers; the
    // values are bound rather than pasted in, which lets a party name with a quote go in
    // unchanged.
    TestDb::exec(QString("insert into %1 (rq, dh, %2, je, jsr, bz, shbj) values (?, ?, ?, ?, ?, '', ?)")
                     .arg(side.slip->moneyLedger, side.slip->partnerField),
                 {rq, dh, party, R(je), jsr, shbj});
}

// Reads the slip's paid column and its qk column and joins them with a space. For example, a slip
// due 58 with 50 paid, after a payment of 5.12, reads "55.12 2.88", so one comparison checks both
// figures.
QString slipMoney(const Side& side, const QString& dh) {
    const qlonglong paid = TestDb::scalar(QString("select %1 from %2 where dh=?").arg(side.slip->paidField, side.slip->headerTable), {dh}).toLongLong();
    const qlonglong debt = TestDb::scalar(QString("select qk from %1 where dh=?").arg(side.slip->headerTable), {dh}).toLongLong();
    // Both columns are read as raw integers and turned back into decimal text through
    // Decimal::fromRaw, so the expected strings carry no trailing zeros.
    return Decimal::fromRaw(paid).toString() + " " + Decimal::fromRaw(debt).toString();
}

// Collects one field from every record in dataset order. A closed dataset gives an empty list
// rather than a failure, which is what lets tests compare against an empty list after a list has
// closed.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList out;
    for (int i = 0; ds->isOpen() && i < ds->recordCount(); ++i) out << ds->textAt(i, field);
    return out;
}

// Reads the colour the grid model gives for column 0 of a row under the given role. A row with no
// colour set comes back as a default QColor, which is what the tests compare against for plain
// rows.
QColor colour(DataGrid* g, int row, int role) {
    return g->model()->data(g->model()->index(row, 0), role).value<QColor>();
}

// Builds the list window for the requested kind and side: the money list or the debts list, each
// with a purchase and a receipt class. It then shows and activates the window so that later key
// presses and focus checks reach it.
template <class W> std::unique_ptr<W> openWindow(bool purchase) {
    std::unique_ptr<W> w;
    if constexpr (std::is_same_v<W, MoneyList>) {
        if (purchase) w.reset(new TFfkfx1);
        else w.reset(new TFskfx1);
    } else {
        if (purchase) w.reset(new TFyffx1);
        else w.reset(new TFysfx1);
    }
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Builds the entry dialog for the side in the given mode. The parent is the list window when a
// test needs the saved payment to show in that list, and nullptr when only the dialog matters.
std::unique_ptr<MoneyEntry> openEntry(const Side& side, MoneyEntry::Mode mode, QWidget* parent) {
    std::unique_ptr<MoneyEntry> ed;
    if (side.purchase) ed.reset(new TFtjfkfx1(mode, parent));
    else ed.reset(new TFtjskfx1(mode, parent));
    ed->show();
    QApplication::setActiveWindow(ed.get());
    return ed;
}


// Presses Return on whatever widget has the focus, so each call depends on the preceding setFocus
// or window activation having put the focus on the intended box.
void enter() { pressKey(QApplication::focusWidget(), Qt::Key_Return); }


// Finds the first visible slip browse window among the top-level widgets and returns nullptr when
// none is showing. It is used after the "cd" button, which opens that window on its own.
SlipBrowse* openBrowse() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SlipBrowse*>(top); s && s->isVisible()) return s;
    return nullptr;
}

} // namespace

// Each test builds its own TestDb and usually a MsgScript, so every message a step raises can be
// compared exactly and no data carries over between tests.
class TstPaymentWindows : public QObject {
    Q_OBJECT
    void sides_data();
private slots:
    // Runs before every test so that each window opens under the same signed-in user; the printed
    // voucher later expects this name as its operator.
    void init() { Session::set("系统管理员", true, true); }

    void moneyListOpensOnToday_data() { sides_data(); }
    void moneyListOpensOnToday();
    void enterWalksAndSaves_data() { sides_data(); }
    void enterWalksAndSaves();
    void entryRefusals_data();
    void entryRefusals();
    void doubleClickOpens_data();
    void doubleClickOpens();
    void chooser();
    void unauditModifyDelete_data() { sides_data(); }
    void unauditModifyDelete();
    void browse();
    void guards_data();
    void guards();
    void moneyQuery();
    void debtList_data() { sides_data(); }
    void debtList();
    void debtQuery();
    void listsFollowOtherWindows_data() { sides_data(); }
    void listsFollowOtherWindows();
    void printing_data() { sides_data(); }
    void printing();
    void exportList();
    void openers();
};

// Gives a test one row for supplier payments and one for customer receipts, so each shared test
// runs once against each side.
void TstPaymentWindows::sides_data() {
    QTest::addColumn<bool>("purchase");
    QTest::newRow("supplier payments") << true;
    QTest::newRow("customer receipts") << false;
}

void TstPaymentWindows::moneyListOpensOnToday() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    // Three rows: one dated long ago and two from today, one of which is an un-audited refund.
    // Only today's two should show, and they total 50 + (-8) = 42.
    payment(side, "2024-01-01", "D0", "旧", "999");
    payment(side, today(), "D1", "甲", "50");
    payment(side, today(), "D2", "乙", "-8", "未审核");
    auto w = openWindow<MoneyList>(purchase);
    QCOMPARE(w->objectName(), side.listClass);
    QCOMPARE(w->windowTitle(), purchase ? QString("采购付款明细表") : QString("销售收款明细表"));
    QCOMPARE(shown(w->dataset(), "dh"), (QStringList{"D1", "D2"}));
    QCOMPARE(w->panels()->text(0), QString("总计"));
    QCOMPARE(w->totalText(), QString("42"));
    QCOMPARE(w->grid()->model()->headerData(3, Qt::Horizontal).toString(), side.amountTitle);
    QVERIFY(w->findChild<QLabel*>() != nullptr);
    QStringList labels;
    for (QLabel* l : w->findChild<QWidget*>("legend")->findChildren<QLabel*>()) labels << l->text();
    QVERIFY(labels.contains(purchase ? QString("付款＜0：采购退款") : QString("收款＜0：销售退款")));
    // A refund is red, an un-audited row green.
    QCOMPARE(colour(w->grid(), 0, Qt::ForegroundRole), QColor());
    QCOMPARE(colour(w->grid(), 1, Qt::ForegroundRole), QColor(Qt::red));
    QCOMPARE(colour(w->grid(), 1, Qt::BackgroundRole), QColor(225, 255, 225));
    QCOMPARE(msgs.texts(), QStringList{});

    // With the ledger emptied, a reload must give no rows and a total of "0" rather than keeping
    // the last figure.
    TestDb::exec(QString("delete from %1").arg(side.slip->moneyLedger));
    w->load();
    QCOMPARE(w->dataset()->recordCount(), 0);
    QCOMPARE(w->totalText(), QString("0"));
}

// Enter walks the boxes; an empty number opens the chooser, an empty handler the picker;
// Enter in the remark saves; add mode stays open for the next payment.
void TstPaymentWindows::enterWalksAndSaves() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    // One employee is added so the handler picker has a name to hand back when it is chosen.
    TestDb::exec("insert into yg (xm) values ('张三')");
    slip(side, "D1", "甲", "100", "30");
    slip(side, "D2", "乙", "100", "100");   // paid off: not offered
    slip(side, "D3", "丙", "58", "50");
    auto w = openWindow<MoneyList>(purchase);
    auto ed = openEntry(side, MoneyEntry::Add, w.get());
    QCOMPARE(ed->objectName(), side.entryClass);
    QCOMPARE(ed->windowTitle(), side.addCaption);
    QCOMPARE(ed->modeWord(), QString("新增"));
    QCOMPARE(ed->dateBox()->date(), QDate::currentDate());
    QCOMPARE(ed->debtBox()->text(), QString("0"));
    QCOMPARE(ed->amountBox()->objectName(), side.amountField);
    QCOMPARE(focused(), ed->numberBox());

    QString chooser, caption;
    QStringList offered;
    // The callback is registered before the Enter that opens the chooser and runs while the
    // chooser is open. setRecNo(1) selects the second offered slip, D3, since records count from
    // zero.
    onModal([&](QDialog* d) {
        auto* c = qobject_cast<DebtChooser*>(d);
        QVERIFY(c);
        chooser = c->objectName();
        caption = c->windowTitle();
        offered = shown(c->dataset(), "dh");
        c->dataset()->setRecNo(1);
        c->chooseButton()->click();
    });
    enter();
    QCOMPARE(chooser, side.chooserClass);
    QCOMPARE(caption, side.chooserCaption);
    // D2 is paid off and so is not offered; only the slips still owing appear.
    QCOMPARE(offered, (QStringList{"D1", "D3"}));
    QCOMPARE(ed->numberBox()->text(), QString("D3"));
    QCOMPARE(ed->partyBox()->text(), QString("丙"));
    // D3's 58 due less the 50 paid gives the debt of 8 shown once it is chosen.
    QCOMPARE(ed->debtBox()->text(), QString("8"));

    // After the modal closes, the dialog is activated again and the number box refocused so that
    // the following Enter presses walk the boxes from the start.
    QApplication::setActiveWindow(ed.get());
    ed->numberBox()->setFocus();
    enter();
    QCOMPARE(focused(), ed->partyBox());
    enter();
    QCOMPARE(focused(), ed->amountBox());
    ed->amountBox()->selectAll();
    // The letter is dropped as it is typed, so the box holds 5.125; the rounding to two places
    // happens only when the focus leaves.
    typeText(ed->amountBox(), "5a.125");
    QCOMPARE(ed->amountBox()->text(), QString("5.125"));
    enter();
    QCOMPARE(ed->amountBox()->text(), QString("5.12"));   // rounded on leaving
    // The method and its reference come next, then the handler.
    QCOMPARE(focused(), static_cast<QWidget*>(ed->methodBox()));
    QCOMPARE(ed->methodBox()->method(), QString("现金"));
    enter();
    QCOMPARE(focused(), ed->referenceBox());
    enter();
    QCOMPARE(focused(), ed->handlerBox());
    // The handler picker also opens on Enter in an empty handler box; its mode is checked against
    // the side's own picker mode before it hands back 张三.
    QString mode;
    onModal([&](QDialog* d) {
        auto* p = qobject_cast<TFyg2*>(d);
        QVERIFY(p);
        mode = p->mode();
        p->chooseButton()->click();
    });
    enter();
    QCOMPARE(mode, side.pickerMode);
    QCOMPARE(ed->handlerBox()->text(), QString("张三"));
    // As after the chooser, the dialog is activated again and the focus put back on the handler
    // box before Enter moves on to the remark.
    QApplication::setActiveWindow(ed.get());
    ed->handlerBox()->setFocus();
    enter();
    QCOMPARE(focused(), ed->remarkBox());
    // The remark holds a quote, which must reach the stored remark unchanged, doubled in the SQL
    // check that follows.
    typeText(ed->remarkBox(), "现金'付");
    enter();

    QCOMPARE(msgs.texts(), QStringList{});
    // The saved 5.12 raises D3's paid 50 to 55.12 and lowers its debt of 8 to 2.88.
    QCOMPARE(slipMoney(side, "D3"), QString("55.12 2.88"));
    QCOMPARE(TestDb::count(side.slip->moneyLedger, QString("dh='D3' and je=? and jsr='张三' and bz='现金''付' and shbj='已审核'"),
                           {R("5.12")}),
             1);
    // Ready for the next payment with the same date and handler.
    QVERIFY(ed->isVisible());
    // In add mode the dialog clears the slip, party, debt, amount and remark but keeps the
    // handler, and returns the focus to the number box for the next entry.
    QCOMPARE(ed->numberBox()->text(), QString());
    QCOMPARE(ed->partyBox()->text(), QString());
    QCOMPARE(ed->debtBox()->text(), QString("0"));
    QCOMPARE(ed->amountBox()->text(), QString("0"));
    QCOMPARE(ed->remarkBox()->text(), QString());
    QCOMPARE(ed->handlerBox()->text(), QString("张三"));
    QCOMPARE(focused(), ed->numberBox());
    // The parent money list reloads and now shows the new row and its 5.12 total.
    QCOMPARE(shown(w->dataset(), "dh"), QStringList{"D3"});
    QCOMPARE(w->totalText(), QString("5.12"));

    // A number typed in looks its slip up; a paid-off slip fills nothing.
    typeText(ed->numberBox(), "d1");
    // Typing a lowercase number still finds slip D1, filling its party and its debt of 100 - 30 =
    // 70.
    QCOMPARE(ed->partyBox()->text(), QString("甲"));
    QCOMPARE(ed->debtBox()->text(), QString("70"));
    // A number whose slip is paid off fills nothing, leaving the party empty and the debt at 0.
    ed->numberBox()->setText("D2");
    QCOMPARE(ed->partyBox()->text(), QString());
    QCOMPARE(ed->debtBox()->text(), QString("0"));
    // Esc hides the dialog without saving.
    pressKey(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!ed->isVisible());
}

void TstPaymentWindows::entryRefusals_data() {
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("number");
    // Each row names the side, the box values, the single expected message, and the objectName of
    // the box that must receive the focus.
    QTest::addColumn<QString>("debt");     // overrides the look-up when not empty
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The paid-off row gives the same message as an empty number, since a paid-off slip fills
    // nothing. The 0.001 row is refused as zero, which matches amounts being held to two places.
    QTest::newRow("no bill") << true << "" << "" << "5" << "张三" << "帐单不可为空！" << "dh";
    QTest::newRow("paid-off bill") << true << "D2" << "" << "5" << "张三" << "帐单不可为空！" << "dh";
    QTest::newRow("debt zero") << true << "D1" << "0" << "5" << "张三" << "欠款为零，无须支付！" << "qk";
    QTest::newRow("payment zero") << true << "D1" << "" << "0.001" << "张三" << "本次付款不可为零！" << "fk";
    QTest::newRow("receipt zero") << false << "D1" << "" << "0" << "张三" << "本次收款不可为零！" << "sk";
    QTest::newRow("handler empty") << false << "D1" << "" << "5" << "" << "经办人不可为空！" << "jsr";
}

// A refusal shows its message, puts the focus on the box and writes nothing.
void TstPaymentWindows::entryRefusals() {
    QFETCH(bool, purchase);
    QFETCH(QString, number);
    QFETCH(QString, debt);
    QFETCH(QString, amount);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    slip(side, "D1", "甲", "100", "30");
    slip(side, "D2", "乙", "100", "100");
    // The row count is taken before the save so that the check below shows nothing was written.
    const qint64 rows = TestDb::count(side.slip->moneyLedger);
    auto ed = openEntry(side, MoneyEntry::Add, nullptr);
    ed->numberBox()->setText(number);
    if (!debt.isEmpty()) ed->debtBox()->setText(debt);
    ed->amountBox()->setText(amount);
    ed->handlerBox()->setText(handler);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(focused()->objectName(), focus);
    QCOMPARE(TestDb::count(side.slip->moneyLedger), rows);
    // D1's paid and qk values are unchanged, as the refusal happens before any money is moved.
    QCOMPARE(slipMoney(side, "D1"), QString("30 70"));
}

void TstPaymentWindows::doubleClickOpens_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("opens");
    // Both boxes are tried on the payment side: the slip number opens its chooser and the handler
    // opens the employee picker.
    QTest::newRow("slip number") << "dh" << "TFxzyf1";
    QTest::newRow("handler") << "jsr" << "TFyg2";
}

// A double-click opens the chooser or picker even when the box is filled.
void TstPaymentWindows::doubleClickOpens() {
    QFETCH(QString, box);
    QFETCH(QString, opens);
    TestDb db;
    auto ed = openEntry(paymentScreen(), MoneyEntry::Add, nullptr);
    auto* b = ed->findChild<QLineEdit*>(box);
    // The box is filled first to show that a double-click opens the dialog even when the box
    // already holds text.
    b->setText("已有");
    QString opened;
    // The callback only records which dialog opened and chooses nothing, so the box text must be
    // left as it was.
    onModal([&](QDialog* d) { opened = d->objectName(); });
    QTest::mouseDClick(b, Qt::LeftButton);
    QCOMPARE(opened, opens);
    QCOMPARE(b->text(), QString("已有"));
}

// The chooser starts from the dialog's party, queries on Enter, refuses to choose nothing,
// and hands the chosen slip over on Enter in its grid.
void TstPaymentWindows::chooser() {
    const PaymentScreen& side = receiptScreen();
    TestDb db;
    MsgScript msgs;
    slip(side, "D1", "甲", "58", "50");
    // D2 has a negative due and nothing paid, so the chooser must also offer a slip on which money
    // is owed back.
    slip(side, "D2", "乙", "-8", "0");
    auto ed = openEntry(side, MoneyEntry::Add, nullptr);
    // Setting the number fills the dialog's party, and the chooser opens filtered on that party,
    // which is why only D1 is listed first.
    ed->numberBox()->setText("D1");
    QStringList first, all, dated;
    bool stayed = false;
    onModal([&](QDialog* d) {
        auto* c = qobject_cast<DebtChooser*>(d);
        QVERIFY(c);
        QCOMPARE(c->objectName(), QString("TFxzys1"));
        QCOMPARE(c->partyBox()->text(), QString("甲"));
        QVERIFY(!c->dateCheck()->isChecked());
        QCOMPARE(focused(), static_cast<QWidget*>(c->grid()));
        first = shown(c->dataset(), "dh");
        // Clearing the party and pressing Enter in that box reruns the query, now listing both
        // slips.
        c->partyBox()->clear();
        c->partyBox()->setFocus();
        enter();
        all = shown(c->dataset(), "dh");
        // With the date filter on and an end two months back, the start follows the end and the
        // query finds nothing, since both slips were saved today.
        c->dateCheck()->setChecked(true);
        c->toBox()->setDate(QDate::currentDate().addMonths(-2));
        emit c->toBox()->editingFinished();   // an end before the start moves the start
        QCOMPARE(c->fromBox()->date(), QDate::currentDate().addMonths(-2));
        c->queryButton()->click();
        dated = shown(c->dataset(), "dh");
        // Choosing from an empty list raises a warning and keeps the chooser open.
        c->chooseButton()->click();
        stayed = c->isVisible();
        c->dateCheck()->setChecked(false);
        c->queryButton()->click();
        // With the date filter off again, record 1 is D2; Enter in the grid hands it to the
        // dialog, carrying its party and its debt of -8.
        c->dataset()->setRecNo(1);
        pressKey(c->grid(), Qt::Key_Return);
    });
    ed->chooseSlipButton()->click();
    QCOMPARE(first, QStringList{"D1"});
    QCOMPARE(all, (QStringList{"D1", "D2"}));
    QCOMPARE(dated, QStringList{});
    QVERIFY(stayed);
    QCOMPARE(msgs.texts(), QStringList{"没有帐单可选择！"});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QCOMPARE(ed->numberBox()->text(), QString("D2"));
    QCOMPARE(ed->partyBox()->text(), QString("乙"));
    QCOMPARE(ed->debtBox()->text(), QString("-8"));
}

// One slip through two payments, un-audit, modify and delete.
void TstPaymentWindows::unauditModifyDelete() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    // Slip D1 is due 100 with 30 paid. Two more payments of 50 and 30 are added, and the header is
    // set by hand to paid 110 and qk -10 so that it matches all three.
    slip(side, "D1", "甲", "100", "30");
    payment(side, today(), "D1", "甲", "50");
    payment(side, today(), "D1", "甲", "30");
    TestDb::exec(QString("update %1 set %2=?, qk=? where dh='D1'").arg(side.slip->headerTable, side.slip->paidField),
                 {R("110"), R("-10")});
    auto w = openWindow<MoneyList>(purchase);
    auto debts = openWindow<DebtList>(purchase);
    // The debts list opens with D1's qk at -10, which shows in red.
    QCOMPARE(colour(debts->grid(), 0, Qt::ForegroundRole), QColor(Qt::red));
    Dataset* ds = w->dataset();
    // Record 1 is the second payment of 30, which the steps below un-audit, modify and delete.
    ds->setRecNo(1);

    // While a row is audited, both modify and delete are refused with a warning, and the row is
    // left alone.
    w->button("xg")->click();
    QCOMPARE(msgs.last(), AuditedNoModify);
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    w->button("sc")->click();
    QCOMPARE(msgs.last(), AuditedNoDelete);
    msgs.clear();
    // The first confirmation is answered no, and the row stays audited; the second click is
    // confirmed by default, so the question is asked twice.
    msgs.answer(false);
    w->button("fs")->click();
    QCOMPARE(ds->text("shbj"), QString("已审核"));   // cancelled
    w->button("fs")->click();
    QCOMPARE(msgs.texts(), (QStringList{"确定要反审么？", "确定要反审么？"}));
    QCOMPARE(ds->text("shbj"), QString("未审核"));
    // Un-auditing the 30 takes it back off the slip: paid 110 - 30 = 80, debt 20. The list total
    // stays at 50 + 30 = 80 because the row is still listed.
    QCOMPARE(slipMoney(side, "D1"), QString("80 20"));
    QCOMPARE(w->totalText(), QString("80"));   // un-audit leaves the total as it is
    QCOMPARE(debts->dataset()->text("qk"), QString("20"));   // the open debts list follows
    QCOMPARE(debts->totalText(), QString("20"));
    msgs.clear();
    // The grid's N2 action, on a row already un-audited, only reports that it is un-audited.
    w->grid()->findChild<QAction*>("N2")->trigger();
    QCOMPARE(msgs.texts(), QStringList{AlreadyUnaudited});

    QString caption, amount, party;
    // The modify dialog opens with the row's 30 and party 甲. The amount is changed to 20 and
    // saved, after which the dialog closes by itself.
    onModal([&](QDialog* d) {
        auto* ed = qobject_cast<MoneyEntry*>(d);
        caption = ed->windowTitle();
        amount = ed->amountBox()->text();
        party = ed->partyBox()->text();
        ed->amountBox()->setText("20");
        ed->saveButton()->click();
        QVERIFY(!ed->isVisible());   // modify mode closes after saving
    });
    w->grid()->findChild<QAction*>("N3")->trigger();
    QCOMPARE(caption, side.modifyCaption);
    QCOMPARE(amount, QString("30"));
    QCOMPARE(party, QString("甲"));
    QCOMPARE(msgs.texts(), QStringList{AlreadyUnaudited});
    // Saving a modified row audits it again with the new 20, so the slip becomes paid 80 + 20 =
    // 100, debt 0, and the list total 50 + 20 = 70.
    QCOMPARE(slipMoney(side, "D1"), QString("100 0"));
    QCOMPARE(ds->text("shbj"), QString("已审核"));
    QCOMPARE(w->totalText(), QString("70"));
    // A debt of zero drops D1 from the open debts list, taking its total to 0.
    QCOMPARE(debts->dataset()->recordCount(), 0);   // paid off: it leaves the debts list
    QCOMPARE(debts->totalText(), QString("0"));

    // Deleting goes only after un-auditing, and then the slip is as before the payment.
    msgs.clear();
    // The row is un-audited again, which returns the slip to paid 80 and debt 20, and is then
    // deleted through N1 after its own confirmation.
    w->button("fs")->click();
    w->grid()->findChild<QAction*>("N1")->trigger();
    QCOMPARE(msgs.texts(), (QStringList{"确定要反审么？", "确定要删除此记录么？"}));
    QCOMPARE(shown(ds, "je"), QStringList{"50"});
    QCOMPARE(w->totalText(), QString("50"));
    QCOMPARE(slipMoney(side, "D1"), QString("80 20"));
    // Exactly two D1 rows remain in the ledger after the delete.
    QCOMPARE(TestDb::count(side.slip->moneyLedger, "dh='D1'"), 2);
}

void TstPaymentWindows::browse() {
    const PaymentScreen& side = paymentScreen();
    TestDb db;
    MsgScript msgs;
    slip(side, "D1", "甲", "100", "30");
    // An audited refund of -5 handled by 张三 is the only row in the list, so Enter on the grid
    // opens it.
    payment(side, today(), "D1", "甲", "-5", "已审核", "张三");
    auto w = openWindow<MoneyList>(true);
    QString caption, mode, amount, handler;
    bool saveEnabled = true;
    onModal([&](QDialog* d) {
        auto* ed = qobject_cast<MoneyEntry*>(d);
        caption = ed->windowTitle();
        mode = ed->modeWord();
        amount = ed->amountBox()->text();
        handler = ed->handlerBox()->text();
        saveEnabled = ed->saveButton()->isEnabled();
        ed->remarkBox()->setFocus();
        // In browse mode the save button is disabled, and Enter in the remark must not save
        // either, leaving the slip at paid 30 and debt 70 with no messages raised.
        enter();   // Enter in the remark cannot save either
    });
    w->grid()->setFocus();
    pressKey(w->grid(), Qt::Key_Return);
    QCOMPARE(caption, QString("浏览付款"));
    QCOMPARE(mode, QString("浏览"));
    QCOMPARE(amount, QString("-5"));
    QCOMPARE(handler, QString("张三"));
    QVERIFY(!saveEnabled);
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(slipMoney(side, "D1"), QString("30 70"));
}

void TstPaymentWindows::guards_data() {
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // The same message comes for every button on a closed dataset, including print and export.
    for (const char* b : {"fs", "xg", "sc", "dy", "dc"})
        QTest::addRow("closed: %s", b) << true << QString(b) << NotOpen;
    // An open but empty list gives a message of its own for modify, un-audit and delete.
    QTest::newRow("empty: modify") << false << "xg" << "没有数据可修改！";
    QTest::newRow("empty: un-audit") << false << "fs" << "没有数据可反审，请先查询！";
    QTest::newRow("empty: delete") << false << "sc" << "没有数据可删除！";
}

void TstPaymentWindows::guards() {
    QFETCH(bool, closed);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    auto w = openWindow<MoneyList>(true);
    // The window opens on an empty database, so its dataset is open but has no rows unless the row
    // closes it.
    if (closed) w->dataset()->close();
    w->button(button)->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    msgs.clear();
    // Browsing is checked apart from the buttons, and it gives the closed message or its own
    // empty-list message.
    w->browse();
    QCOMPARE(msgs.texts(), QStringList{closed ? NotOpen : QString("没有数据可浏览！")});
}

void TstPaymentWindows::moneyQuery() {
    const PaymentScreen& side = receiptScreen();
    TestDb db;
    MsgScript msgs;
    // The old row is 40 days back, so it falls before the one-month window the query dialog starts
    // with.
    const QString old = QDate::currentDate().addDays(-40).toString("yyyy-MM-dd");
    payment(side, old, "XSD1", "张三", "10");
    payment(side, today(), "XSD2", "张三", "-4");
    // The un-audited receipt's party holds a quote and a percent sign, to test that such text in
    // the party box is matched as typed.
    payment(side, today(), "XSD3", "李'50%", "6", "未审核");
    payment(side, today(), "PFD4", "张三", "7");
    auto w = openWindow<MoneyList>(false);
    // The list is closed first, so any rows it shows afterwards come from the query.
    w->dataset()->close();

    TFcxskfx1 q(w.get());
    q.show();
    QApplication::setActiveWindow(&q);
    QCOMPARE(q.objectName(), QString("TFcxskfx1"));
    QCOMPARE(q.windowTitle(), QString("按条件查询"));
    QCOMPARE(q.typeBox()->currentText(), QString("全部"));
    QCOMPARE(q.typeBox()->itemText(1), QString("销售收款"));
    QCOMPARE(q.typeBox()->itemText(2), QString("销售退款"));
    QVERIFY(!q.dateCheck()->isChecked());
    QCOMPARE(q.fromBox()->date(), QDate::currentDate().addMonths(-1));
    QCOMPARE(q.toBox()->date(), QDate::currentDate());
    QCOMPARE(focused(), q.partyBox());
    // A start after the end moves the end.
    q.fromBox()->setDate(QDate::currentDate().addDays(2));
    emit q.fromBox()->editingFinished();
    QCOMPARE(q.toBox()->date(), QDate::currentDate().addDays(2));
    // The date filter runs from yesterday to two days ahead, type index 2 picks refunds only, and
    // the party contains 张. Only XSD2, the -4 refund, passes; XSD1 is too old, and XSD3 and PFD4
    // are not refunds.
    q.dateCheck()->setChecked(true);
    q.fromBox()->setDate(QDate::currentDate().addDays(-1));
    q.typeBox()->setCurrentIndex(2);
    q.partyBox()->setFocus();
    typeText(q.partyBox(), "张");
    enter();
    QCOMPARE(focused(), q.handlerBox());
    enter();
    QCOMPARE(focused(), q.numberBox());
    typeText(q.numberBox(), "XSD");
    // Enter in the number box runs the query and closes the dialog without raising a message.
    enter();   // Enter in the number queries
    QCOMPARE(msgs.texts(), QStringList{});
    QVERIFY(!q.isVisible());
    QCOMPARE(shown(w->dataset(), "dh"), QStringList{"XSD2"});
    QCOMPARE(w->totalText(), QString("-4"));

    q.show();
    // Audit index 1 with the quoted party text finds only XSD3 and its 6.
    q.auditBox()->setCurrentIndex(1);
    typeText(q.partyBox(), "'50%");
    q.queryButton()->click();
    QCOMPARE(shown(w->dataset(), "dh"), QStringList{"XSD3"});
    QCOMPARE(w->totalText(), QString("6"));
}

void TstPaymentWindows::debtList() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    // D1 owes 70 and D2 owes -20. D3 is paid off and D4 is not audited, so neither is listed, and
    // the total is 70 + (-20) = 50.
    slip(side, "D1", "甲", "100", "30");
    slip(side, "D2", "乙", "-20", "0");
    slip(side, "D3", "丙", "10", "10");
    slip(side, "D4", "丁", "10", "0", false);
    auto w = openWindow<DebtList>(purchase);
    QCOMPARE(w->objectName(), side.debtClass);
    QCOMPARE(w->windowTitle(), purchase ? QString("采购应付明细表") : QString("销售应收明细表"));
    QCOMPARE(shown(w->dataset(), "dh"), (QStringList{"D1", "D2"}));
    QCOMPARE(w->totalText(), QString("50"));
    QCOMPARE(w->panels()->text(4), QString("默认显示全部数据"));
    QCOMPARE(colour(w->grid(), 0, Qt::ForegroundRole), QColor());
    QCOMPARE(colour(w->grid(), 1, Qt::ForegroundRole), QColor(Qt::red));
    QCOMPARE(w->grid()->model()->headerData(3, Qt::Horizontal).toString(), side.slip->dueCaption);

    // Record 1 is D2; "cd" opens the matching slip browse window on that slip, whose class depends
    // on the side.
    w->dataset()->setRecNo(1);
    w->button("cd")->click();
    SlipBrowse* b = openBrowse();
    QVERIFY(b);
    QCOMPARE(b->objectName(), purchase ? QString("TFllcgd1") : QString("TFllxsd1"));
    QCOMPARE(b->box("dh")->text(), QString("D2"));
    QCOMPARE(b->box(side.slip->partnerField)->text(), QString("乙"));
    b->close();

    // With qk set to zero on every slip the reload lists nothing, and "cd" then raises a message
    // that differs by side.
    TestDb::exec(QString("update %1 set qk=0").arg(side.slip->headerTable));
    w->load();
    QCOMPARE(w->totalText(), QString("0"));
    w->button("cd")->click();
    QCOMPARE(msgs.texts(), QStringList{purchase ? QString("没有单据可查阅！") : QString("没有明细可查阅！")});
}

// The lists follow what other windows do: a slip un-audited in the slip records takes its
// check-out's money row out of the payments list and its debt out of the debts list; a
// payment entered for another slip shows in all three.
void TstPaymentWindows::listsFollowOtherWindows() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    const Slips::Kind kind = purchase ? Slips::Kind::Purchase : Slips::Kind::Retail;
    // Both slips are saved audited and dated today, so D1's paid 30 shows in the money list, and
    // the debts list sums 70 + 50 = 120.
    savedSlip(kind, "D1", "甲", "1", "100", "30", true, {today()});
    savedSlip(kind, "D2", "乙", "1", "50", "0", true, {today()});
    auto money = openWindow<MoneyList>(purchase);
    auto debts = openWindow<DebtList>(purchase);
    // The slip records window for the side is opened and listed with no filter, so it can un-audit
    // a slip while the two lists stay open.
    std::unique_ptr<SlipList> records(purchase ? static_cast<SlipList*>(new TFcggl1) : new TFxsgl1);
    records->show();
    records->listWhere({});
    QCOMPARE(shown(money->dataset(), "dh"), QStringList{"D1"});
    QCOMPARE(debts->totalText(), QString("120"));

    // D1 is located by its id, then un-audited from the slip records; after the confirmation the
    // money list loses D1 and the debts list keeps only D2's 50.
    QVERIFY(records->dataset()->locateId(TestDb::scalar(QString("select id from %1 where dh='D1'").arg(side.slip->headerTable)).toLongLong()));
    records->unaudit();
    QCOMPARE(msgs.texts(), QStringList{"确定要反审此单据么？"});
    QCOMPARE(shown(money->dataset(), "dh"), QStringList{});
    QCOMPARE(money->totalText(), QString("0"));
    QCOMPARE(shown(debts->dataset(), "dh"), QStringList{"D2"});
    QCOMPARE(debts->totalText(), QString("50"));

    // A payment of 20 saved through savePayment, not through the entry dialog, still reaches all
    // three windows: the money list shows D2, debts drop to 30, and the slip records show qk 30
    // for D2.
    const auto paid = savePayment(side, {today(), "D2", "乙", D("50"), D("20"), "李四", {}});
    // savePayment returns a variant that holds a qint64 when the save succeeds.
    QVERIFY(std::holds_alternative<qint64>(paid));
    QCOMPARE(shown(money->dataset(), "dh"), QStringList{"D2"});
    QCOMPARE(debts->totalText(), QString("30"));
    QVERIFY(records->dataset()->locateId(TestDb::scalar(QString("select id from %1 where dh='D2'").arg(side.slip->headerTable)).toLongLong()));
    QCOMPARE(records->dataset()->text("qk"), QString("30"));
}

void TstPaymentWindows::debtQuery() {
    const PaymentScreen& side = paymentScreen();
    TestDb db;
    MsgScript msgs;
    slip(side, "CGD1", "甲厂", "100", "30");
    slip(side, "CGD2", "乙厂", "-20", "0");
    // CGD3 is a negative debt for the same party as CGD1, so index 2 of the type box together with
    // party 甲 leaves only CGD3 at -5.
    slip(side, "CGD3", "甲厂", "-5", "0");
    auto w = openWindow<DebtList>(true);
    TFcxyffx1 q(w.get());
    q.show();
    QApplication::setActiveWindow(&q);
    QCOMPARE(q.objectName(), QString("TFcxyffx1"));
    QCOMPARE(q.typeBox()->count(), 3);
    QCOMPARE(q.typeBox()->itemText(2), QString("采购应退"));
    q.typeBox()->setCurrentIndex(2);
    typeText(q.partyBox(), "甲");
    q.queryButton()->click();
    QVERIFY(!q.isVisible());
    QCOMPARE(shown(w->dataset(), "dh"), QStringList{"CGD3"});
    QCOMPARE(w->totalText(), QString("-5"));
    QCOMPARE(msgs.texts(), QStringList{});
}

// The lists print their rows and totals; the voucher prints what the boxes hold, a refund in
// capitals of its size with "(退)".
void TstPaymentWindows::printing() {
    QFETCH(bool, purchase);
    const PaymentScreen& side = sideOf(purchase);
    TestDb db;
    MsgScript msgs;
    // The shop name is written to danwei and that dataset reopened, so the printed titles carry it
    // as a prefix.
    TestDb::exec("update danwei set mcdy=?", {"柯星商店"});
    dm()->ATdanwei1->reopen();
    slip(side, "D1", "甲", "100", "30");
    payment(side, today(), "D1", "甲", "-8", "已审核", "张三");
    Print::Document doc;
    DialogScript dialogs;
    // Each preview that opens copies its document out, so every print below overwrites doc.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { doc = p.document(); });

    auto w = openWindow<MoneyList>(purchase);
    w->button("dy")->click();
    QCOMPARE(doc.name, QString("TFdyfkfx1"));
    QCOMPARE(doc.title, purchase ? QString("柯星商店付款明细表") : QString("柯星商店收款明细表"));
    QStringList cells;
    // Only items tagged "cell" are collected, giving one field=text pair per printed grid cell of
    // the single row.
    for (const Print::DrawItem& it : doc.pages.value(0).items)
        if (it.tag == "cell") cells << it.field + "=" + it.text;
    QCOMPARE(cells, (QStringList{"rq=" + today(), "dh=D1", side.slip->partnerField + "=甲", "je=-8", "jsr=张三"}));
    // e1 holds the printed total; for the money list this is the -8 refund, and for the debts list
    // 100 - 30 = 70.
    QCOMPARE(doc.pages[0].text("e1"), QString("-8"));
    QVERIFY(doc.pages[0].texts().contains(side.amountTitle));

    auto debts = openWindow<DebtList>(purchase);
    debts->button("dy")->click();
    QCOMPARE(doc.name, QString("TFdyyffx1"));
    QCOMPARE(doc.title, purchase ? QString("柯星商店应付明细表") : QString("柯星商店应收明细表"));
    QCOMPARE(doc.pages[0].text("e1"), QString("70"));
    QVERIFY(doc.pages[0].texts().contains(side.slip->paidCaption));

    // The voucher prints what the boxes hold without saving, so the date, number, amount, handler
    // and remark are set directly.
    auto ed = openEntry(side, MoneyEntry::Add, w.get());
    ed->dateBox()->setDate(QDate(2024, 3, 1));
    ed->numberBox()->setText("D1");
    ed->amountBox()->setText("-12.5");
    ed->handlerBox()->setText("王小明");
    ed->remarkBox()->setText("退货");
    ed->printButton()->click();
    QCOMPARE(doc.name, QString("TFdyfkd1"));
    QCOMPARE(doc.title, purchase ? QString("柯星商店付款单") : QString("柯星商店收款单"));
    const Print::Page& p = doc.pages.value(0);
    QCOMPARE(p.text("QRLmcbt"), purchase ? QString("厂商名称") : QString("客户名称"));
    QCOMPARE(p.text("QRLjebt"), side.amountTitle);
    QCOMPARE(p.text("QRLrq"), QString("2024-03-01"));
    QCOMPARE(p.text("QRLmc"), QString("甲"));
    QCOMPARE(p.text("QRLdh"), QString("D1"));
    QCOMPARE(p.text("QRLje"), QString("￥:-12.5"));
    // The refund of -12.5 is printed as capitals of its size, 12.5, followed by the refund mark.
    QCOMPARE(p.text("QRLdx"), QString("大写:壹拾贰圆伍角整(退)"));
    QCOMPARE(p.text("QRLbz"), QString("退货"));
    QCOMPARE(p.text("QRLjsr"), QString("王小明"));
    // The operator is the user set in init.
    QCOMPARE(p.text("QRLczy"), QString("系统管理员"));
    QCOMPARE(msgs.texts(), QStringList{});
    // The two ledger rows are the payment inserted above and one other; printing the voucher adds
    // none.
    QCOMPARE(TestDb::count(side.slip->moneyLedger), 2);   // printing saves nothing
}

void TstPaymentWindows::exportList() {
    TestDb db;
    MsgScript msgs;
    QTemporaryDir out;
    // The export writes into a temporary folder, and the folder is reset afterwards so later tests
    // are not affected.
    GridExport::setFolder(out.path());
    QStringList opened;
    DialogScript dialogs;
    // The party holds a quote, and the export must still produce one non-empty file without
    // raising a message.
    slip(paymentScreen(), "D1", "甲'厂", "100", "30");
    auto w = openWindow<DebtList>(true);
    w->button("dc")->click();
    opened = dialogs.openedFiles();
    GridExport::setFolder(QString());
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(opened.size(), 1);
    QVERIFY(QFileInfo(opened.value(0)).size() > 0);
}

// The menu items open one window each in the main window; Esc closes it and its dataset.
void TstPaymentWindows::openers() {
    TestDb db;
    QMdiArea area;
    area.show();
    QApplication::setActiveWindow(&area);
    Mdi::setArea(&area);
    // Registering all windows before opening lets each of the four class names be opened by name.
    Windows::registerAll();
    for (const QString name : {"TFfkfx1", "TFskfx1", "TFyffx1", "TFysfx1"}) {
        QVERIFY(Windows::open(name));
        // Opening the same name twice must still leave one sub-window, as the second open reuses
        // the first.
        QVERIFY(Windows::open(name));
        QCOMPARE(area.subWindowList().size(), 1);
        auto* w = qobject_cast<ListWindow*>(area.subWindowList()[0]->widget());
        QVERIFY(w);
        QCOMPARE(w->objectName(), name);
        Dataset* ds = w->grid()->dataset();
        QVERIFY(ds->isOpen());
        w->grid()->setFocus();
        // Esc on the grid closes the window's dataset at once. The sub-window's removal is checked
        // with QTRY_COMPARE because it may finish after the key press returns.
        pressKey(w->grid(), Qt::Key_Escape);
        QVERIFY(!ds->isOpen());
        QTRY_COMPARE(area.subWindowList().size(), 0);
    }
    // The area is cleared afterwards because the local QMdiArea is destroyed when the test
    // returns.
    Mdi::setArea(nullptr);
}

QTEST_MAIN(TstPaymentWindows)
#include "tst_payment_windows.moc"
