// The slip windows driven as the operator drives them: codes typed or scanned, keys, the
// hung-slip chooser, the line edit dialog, printing and the movement reasons.
#include "app/registry.h"
#include "ui/slips/slipdatasets.h"
#include "ui/slips/slipdialogs.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "app/mainwindow.h"
#include "ui/mdi.h"
#include "ui/windows.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/master/categories.h"
#include "ui/master/pickers.h"
#include "ui/print/preview.h"
#include "support/testkit.h"
#include "ui/datagrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

// Puts two goods rows into sp, 'KKKL' and '6901234', each with four prices and a stock. The later
// rows show which column each window reads: KKKL gives 2.1 to purchase (jj), 2.5 to wholesale
// (xjpf), 3 to retail (xjls) and 5 as unit cost (kcjg), with 10 in stock. The 6901234 row gives
// 1.8, 2.2, 2.8 and 1.5, with 4 in stock.
void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje) values "
                 "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?, ?)",
                 {R("2.1"), R("2.5"), R("3"), R("10"), R("5"), R("50")});
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje) values "
                 "('饮料', '6901234', '雪碧', '瓶', ?, ?, ?, ?, ?, ?)",
                 {R("1.8"), R("2.2"), R("2.8"), R("4"), R("1.5"), R("6")});
}

// Builds the window class for the kind, shows it and makes it active, so that key presses and
// focus checks act on it. The caller owns the window; it is destroyed when the pointer goes out of
// scope or is reassigned.
std::unique_ptr<SlipWindow> openSlip(Kind kind) {
    std::unique_ptr<SlipWindow> w;
    switch (kind) {
    case Kind::Purchase: w = std::make_unique<TFtjcgd1>(); break;
    case Kind::Retail: w = std::make_unique<TFtjxsd1>(); break;
    case Kind::Wholesale: w = std::make_unique<TFtjpfd1>(); break;
    case Kind::Movement: w = std::make_unique<TFtjrkd1>(); break;
    }
    w->show();
    QApplication::setActiveWindow(w.get());
    QTest::qWait(0);   // the new slip is made once shown
    return w;
}

// Shorthand used by every comparison of a box's text by name.
QString t(SlipWindow& w, const QString& box) { return w.box(box)->text(); }

// Typed at a person's pace: each key is looked up once the typing pauses.
void typeByHand(QWidget* w, const QString& text) {
    for (QChar c : text) {
        typeText(w, QString(c));
        QTest::qWait(80);
    }
}

// Scans a code and a quantity, as a barcode reader and the keyboard would: Enter after each.
void scan(SlipWindow& w, const QString& code, const QString& quantity) {
    // The quantity box must take focus after Enter in the code box; the helper checks this before
    // it types the quantity.
    QLineEdit* txm = w.box("txm");
    txm->setFocus();
    typeText(txm, code);
    pressKey(txm, Qt::Key_Return);
    QLineEdit* sl = w.box("sl");
    QCOMPARE(QApplication::focusWidget(), sl);
    typeText(sl, quantity);
    pressKey(sl, Qt::Key_Return);
}

// Fills the handler and the partner box of the kind; the partner defaults to a wholesaler name,
// and other calls pass a supplier, a reason or a customer.
void fillHeader(SlipWindow& w, const QString& partner = "华联批发部") {
    w.box("jsr")->setText("王小明");
    w.box(w.kind().partnerField)->setText(partner);
}

// Renders each line as "code sl×jg=je", for example "KKKL 3×3=9", so a whole slip can be compared
// as one string list.
QStringList lineTexts(const SlipWindow& w) {
    QStringList out;
    Dataset* ds = w.lineDataset();
    for (int i = 0; i < ds->recordCount(); ++i)
        out << ds->textAt(i, "txm") + " " + ds->textAt(i, "sl") + "×" + ds->textAt(i, "jg") + "=" + ds->textAt(i, "je");
    return out;
}

// Shared by capturePrint and printsTheSlipOnScreen; it is cleared each time a capture is set up,
// so texts never carry over from one print to the next.
QStringList printedTexts;
void capturePrint(DialogScript& dialogs) {
    printedTexts.clear();
    // Runs when the preview dialog appears and collects the texts of every page, so a check can
    // ask whether any single text was printed.
    dialogs.on<TFdyPreview1>([](TFdyPreview1& p) {
        for (const Print::Page& page : p.document().pages) printedTexts << page.texts();
    });
}

} // namespace

// Needed so Slips::Kind can be a column type in QTest::addColumn and be read back by QFETCH.
Q_DECLARE_METATYPE(Slips::Kind)

class TstSlipWindow : public QObject {
    Q_OBJECT
private slots:
    // Fixes the clock at 2024-03-15 before each test; every expected slip number (…20240315001)
    // and date below depends on it. The operator set here is the name later found in zhidan and on
    // printed slips.
    void init() {
        day_.emplace(QDate(2024, 3, 15));
        Session::set("系统管理员", true, true);
    }
    // Lets events queued by the previous test run before the next test starts.
    void cleanup() { QTest::qWait(0); }

    void opensNew_data();
    void opensNew();
    void codeLookup_data();
    void codeLookup();
    void scannerBurstIsOneLookup();
    void addLineRules();
    void moneyFollowsLines();
    void checkOutPurchaseEndToEnd();
    void checkOutChecksInOrder_data();
    void checkOutChecksInOrder();
    void closingLeavesNoTrace();
    void connectionClosedUnderTheWindow();
    void hangTakeEditCheckOut();
    void choosersKeepKindsApart();
    void chooserFilterFollowsThePartner_data();
    void chooserFilterFollowsThePartner();
    void pickedLineBelongsToTheWindow_data();
    void pickedLineBelongsToTheWindow();
    void lineEditDialog();
    void printsTheSlipOnScreen_data();
    void printsTheSlipOnScreen();
    void dailyLimitClosesWindow();
    void wholesaleCustomerFillsRemark();
    void movementReasons();
    void enterInRemark();
    void scannedQuantityReplacesTheLast_data();
    void scannedQuantityReplacesTheLast();
    void numbersRefusedChangeNothing_data();
    void numbersRefusedChangeNothing();
    void slipTotalStaysInRange();
    void takenUpTotalsAreTheLines();
    void crashLeftoversPutBack();
    void oversizedStoredLinesDoNotStopTheWindow();
    void screenshot();
    void opensFromTheMenu();
    void functionKeysStayInTheirWindow();
    void largerFontClipsNothing_data();
    void largerFontClipsNothing();

private:
    // Held for the whole test so the fixed day stays in force; optional so init can replace it
    // with emplace.
    std::optional<Clock::Fixed> day_;
};

void TstSlipWindow::opensNew_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("number");
    QTest::newRow("purchase") << Kind::Purchase << "新增采购入库单" << "CGD20240315001";
    QTest::newRow("retail") << Kind::Retail << "新增零售出库单" << "XSD20240315001";
    QTest::newRow("wholesale") << Kind::Wholesale << "新增批发出库单" << "PFD20240315001";
    QTest::newRow("movement") << Kind::Movement << "新增库存异动单" << "YDD20240315001";
}

// Each kind opens in new mode with the first number of the day, the fixed date, the unaudited
// label, every button, a zero total and focus on the handler box.
void TstSlipWindow::opensNew() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, number);
    TestDb db;
    auto w = openSlip(kind);
    QCOMPARE(w->objectName(), kindScreen(kind).className);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->modeLabel()->text(), QString("新增"));
    QCOMPARE(t(*w, "dh"), number);
    QCOMPARE(w->dateBox()->date(), QDate(2024, 3, 15));
    QCOMPARE(w->findChild<QLabel*>("shbj")->text(), QString("未审核"));
    // Every named button must exist; button returns null for an unknown name, which fails the
    // check.
    for (const char* b : {"BB1", "BB2", "BB3", "BB4", "BB5", "BB6", "SB1", "SB2", "SB3", "new"}) QVERIFY(w->button(b));
    QCOMPARE(t(*w, "hjje"), QString("0"));
    QCOMPARE(QApplication::focusWidget(), w->box("jsr"));
}

// One price column per kind, matching the values shelf writes for KKKL.
void TstSlipWindow::codeLookup_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("price");
    QTest::newRow("purchase price") << Kind::Purchase << "2.1";
    QTest::newRow("retail price") << Kind::Retail << "3";
    QTest::newRow("wholesale price") << Kind::Wholesale << "2.5";
    QTest::newRow("unit cost") << Kind::Movement << "5";
}

// The code box looks goods up as it is typed: a partial code finds nothing, the full code fills
// name, unit, stock and price, and any extra character clears them again.
void TstSlipWindow::codeLookup() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, price);
    TestDb db;
    shelf();
    auto w = openSlip(kind);
    QLineEdit* txm = w->box("txm");
    txm->setFocus();
    // 'kkk' matches no code, so the name stays empty.
    typeByHand(txm, "kkk");
    QCOMPARE(t(*w, "ppgg"), QString());
    typeByHand(txm, "l");   // the last character resolves it; case does not matter
    QCOMPARE(t(*w, "ppgg"), QString("可口可乐"));
    QCOMPARE(t(*w, "dw"), QString("瓶"));
    QCOMPARE(t(*w, "kcsl"), QString("10"));
    QCOMPARE(t(*w, "jg"), price);
    // Only sales kinds show the unit cost; for KKKL this is 5.
    if (w->kind().sales()) QCOMPARE(t(*w, "cbjg"), QString("5"));
    // 'kkklx' matches nothing, so price and stock fall back to 0 rather than keep KKKL's values.
    typeByHand(txm, "x");
    QCOMPARE(t(*w, "ppgg"), QString());
    QCOMPARE(t(*w, "jg"), QString("0"));
    QCOMPARE(t(*w, "kcsl"), QString("0"));
    // Enter with nothing found opens the goods picker, with the kind's one price column.
    pressKey(txm, Qt::Key_Return);
    // Enter with no goods found opens the goods picker; its mode must be the one the kind's screen
    // entry names.
    QVERIFY(TFsp2::instance());
    QCOMPARE(TFsp2::instance()->mode(), kindScreen(kind).pickerMode);
    // Closes the picker so it does not carry into the next data row.
    TFsp2::closeOpen();
}

// A scanner's keys come faster than anyone types and end with Enter: the goods are looked up
// once, for the whole code, before the Enter acts; what a part of the code names never shows.
void TstSlipWindow::scannerBurstIsOneLookup() {
    TestDb db;
    shelf();
    // A 13-digit code that begins with the 7-digit code 6901234, so a lookup on a prefix of the
    // scan would briefly show 雪碧.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls) values ('饮料', '6901234567892', '雪碧大瓶', '瓶', ?)", {R("5")});
    auto w = openSlip(Kind::Retail);
    QLineEdit* txm = w->box("txm");
    txm->setFocus();
    QStringList shown;
    // Records every name the window shows, so the check can tell a single lookup from several.
    connect(w->box("ppgg"), &QLineEdit::textChanged, [&](const QString& name) { shown << name; });
    typeText(txm, "6901234567892");
    // Typed in one burst with no pause, so no lookup has happened yet.
    QCOMPARE(shown, QStringList());
    pressKey(txm, Qt::Key_Return);
    // Exactly one name was shown, the one for the full code, and it appears once Enter is pressed.
    QCOMPARE(shown, QStringList{"雪碧大瓶"});
    QCOMPARE(t(*w, "jg"), QString("5"));
    QCOMPARE(QApplication::focusWidget(), w->box("sl"));
    // Set by the program (a picked goods), the code is looked up at once.
    txm->setText("6901234");
    QCOMPARE(t(*w, "ppgg"), QString("雪碧"));
    // Typed fast and then left: looked up once the keys stop.
    txm->clear();
    txm->setFocus();
    shown.clear();
    typeText(txm, "KKKL");
    // No Enter here, so the check waits until the typing pause ends and the lookup runs.
    QTRY_COMPARE(shown, QStringList{"可口可乐"});
}

// Shows how the add-line step rounds, totals, stores and refuses lines, and how a return line is
// shown.
void TstSlipWindow::addLineRules() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Retail);
    scan(*w, "KKKL", "3");
    scan(*w, "KKKL", "1.005");   // halves to even at two decimals
    // Lines are 3×3=9 and 1×3=3; quantities total 4 and money totals 9+3=12.
    QCOMPARE(lineTexts(*w), (QStringList{"KKKL 3×3=9", "KKKL 1×3=3"}));
    QCOMPARE(t(*w, "hjsl"), QString("4"));
    QCOMPARE(t(*w, "hjje"), QString("12"));
    QCOMPARE(t(*w, "sl"), QString("1.00"));   // the quantity stays for the next scan
    QCOMPARE(QApplication::focusWidget(), w->box("txm"));
    // The sales line carries its cost and profit.
    Dataset* ds = w->lineDataset();
    // Cost is quantity times unit cost, 3×5=15.00; profit is 9−15=−6.00, since KKKL sells at 3 and
    // costs 5.
    QCOMPARE(ds->decAt(0, "cbje").format00(), QString("15.00"));
    QCOMPARE(ds->decAt(0, "maoli").format00(), QString("-6.00"));
    // Taken in as its insert gave it back: every cell as the table holds it, of the same type.
    Dataset stored("stored");
    // Reads the lines back from the line table for this slip number and owner, so the window's
    // data can be compared cell by cell with what the insert stored.
    stored.open(Slips::linesQuery(w->kind(), w->slipNumber(), true, Slips::lineOwner(w->kind())));
    QCOMPARE(stored.fieldNames(), ds->fieldNames());
    for (int r = 0; r < 2; ++r)
        for (int f = 0; f < ds->fieldNames().size(); ++f) {
            QCOMPARE(ds->valueAt(r, f), stored.valueAt(r, f));
            // Types must match too: a number held as a string on one side and as an integer on the
            // other would compare equal but fail this.
            QCOMPARE(ds->valueAt(r, f).typeId(), stored.valueAt(r, f).typeId());
        }

    // Nothing found: refused, focus on the name (retail); a zero quantity likewise.
    w->box("txm")->setText("NONE");
    w->box("sl")->setText("2");
    // 'NONE' matches no goods, so SB1 is refused; in the retail window focus then goes to the name
    // box.
    w->button("SB1")->click();
    QCOMPARE(msgs.last(), QString("商品不可为空！"));
    QCOMPARE(QApplication::focusWidget(), w->box("ppgg"));
    w->box("txm")->setText("6901234");
    // A lone "-" is read as zero: the box is rewritten to "0" and the line is refused.
    w->box("sl")->setText("-");
    w->button("SB1")->click();
    QCOMPARE(msgs.last(), QString("数量不可为零！"));
    QCOMPARE(t(*w, "sl"), QString("0"));
    // Neither refused attempt added a line.
    QCOMPARE(ds->recordCount(), 2);

    // A return line shows red.
    w->box("txm")->setText("6901234");
    w->box("sl")->setText("-2");
    w->box("sl")->setFocus();
    // F10 in the quantity box adds the line just as SB1 does.
    pressKey(w->box("sl"), Qt::Key_F10);
    QCOMPARE(ds->recordCount(), 3);
    // The third line, quantity −2, is drawn with a red foreground in the grid's first column.
    QCOMPARE(w->grid()->model()->data(w->grid()->model()->index(2, 0), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::red));
    // Every added line, the return included, is already written to xsglc under the slip number
    // with bj='dz'.
    QCOMPARE(TestDb::count("xsglc", "dh='XSD20240315001' and bj='dz'"), 3);
}

// The due amount (yfe) is the total less the discount (yhe), and the paid amount (sfe) follows it
// until a line is added.
void TstSlipWindow::moneyFollowsLines() {
    TestDb db;
    shelf();
    auto w = openSlip(Kind::Purchase);
    scan(*w, "KKKL", "10");   // 21.00
    QCOMPARE(t(*w, "yfe"), QString("21"));
    QCOMPARE(t(*w, "sfe"), QString("21"));
    w->box("yhe")->setText("1");
    // 21 − 1 = 20; paid follows due.
    QCOMPARE(t(*w, "yfe"), QString("20"));
    QCOMPARE(t(*w, "sfe"), QString("20"));
    w->box("sfe")->setText("15");
    // A paid amount typed by hand leaves due alone.
    QCOMPARE(t(*w, "yfe"), QString("20"));
    QCOMPARE(t(*w, "sfe"), QString("15"));
    // A new line offers the full due amount again.
    scan(*w, "6901234", "1");
    // 21 + 1.8 = 22.8 in total, less the discount of 1, gives 21.8, and paid is reset to it.
    QCOMPARE(t(*w, "yfe"), QString("21.8"));
    QCOMPARE(t(*w, "sfe"), QString("21.8"));
    // "-" alone in the discount: the due amount is the total.
    w->box("yhe")->setText("-");
    QCOMPARE(t(*w, "yfe"), QString("22.8"));
}

// A purchase slip goes from header to checkout: the header row, stock, line and payment tables are
// written, and the window is then ready for the next slip.
void TstSlipWindow::checkOutPurchaseEndToEnd() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Purchase);
    fillHeader(*w);
    w->box("bz")->setText("月初进货");
    scan(*w, "KKKL", "5");    // 10.50
    w->box("sfe")->setText("10");
    w->box("bz")->setFocus();
    // F8 from the remark box checks out; no message may appear.
    pressKey(w->box("bz"), Qt::Key_F8);
    QCOMPARE(msgs.texts(), QStringList());
    // The header row joins number, audit state, supplier, handler, remark, both dates and the
    // operator set in init.
    QCOMPARE(TestDb::scalar("select dh||shbj||ghs||jsr||bz||rq||kdrq||zhidan from cgglz").toString(),
             QString("CGD20240315001已审核华联批发部王小明月初进货2024-03-15" "2024-03-15系统管理员"));
    // Owed is the due 10.50 less the 10 paid, that is 0.5.
    QCOMPARE(TestDb::scalar("select qk from cgglz").toLongLong(), D("0.5").raw());
    // Stock was 10; five bought makes 15.
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("15").raw());
    QCOMPARE(TestDb::count("cgfx"), 1);
    QCOMPARE(TestDb::count("fkfx"), 1);
    // After checkout the slip's line is stored with bj='yz'.
    QCOMPARE(TestDb::count("cgglc", "bj='yz'"), 1);
    // Ready for the next slip: partner cleared and focused; handler, date and remark kept.
    QCOMPARE(t(*w, "dh"), QString("CGD20240315002"));
    QCOMPARE(t(*w, "ghs"), QString());
    QCOMPARE(QApplication::focusWidget(), w->box("ghs"));
    QCOMPARE(t(*w, "jsr"), QString("王小明"));
    QCOMPARE(t(*w, "bz"), QString("月初进货"));
    QCOMPARE(t(*w, "hjje"), QString("0"));
    QCOMPARE(w->lineDataset()->recordCount(), 0);
}

// Each row lists, in order, what the operator puts right after each message, and the message
// expected before that step.
void TstSlipWindow::checkOutChecksInOrder_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QStringList>("steps");   // what the operator fixes after each message
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("purchase") << Kind::Purchase << QStringList{"jsr", "partner", "line", "paid"}
                              << QStringList{"经办人不可为空！", "厂商不可为空！", "明细不可为空！",
                                             "付款单据，实付额不可大于应付额！"};
    QTest::newRow("retail") << Kind::Retail << QStringList{"jsr", "partner", "line", "discount"}
                            << QStringList{"经办人不可为空！", "客户不可为空！", "明细不可为空！",
                                           "收款单据， 抹零额不可为负数！"};
    QTest::newRow("movement") << Kind::Movement << QStringList{"jsr", "partner", "line"}
                              << QStringList{"经办人不可为空！", "异动原因不可为空！", "明细不可为空！"};
}

// Checkout is pressed again after each step, so one message appears at a time and in a fixed
// order; no header row is written while any check fails.
void TstSlipWindow::checkOutChecksInOrder() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(kind);
    w->box(w->kind().partnerField)->clear();   // the retail window starts with the walk-in customer
    for (int i = 0; i < steps.size(); ++i) {
        msgs.clear();
        w->button("BB4")->click();
        QCOMPARE(msgs.texts(), QStringList{messages[i]});
        QCOMPARE(TestDb::count(w->kind().headerTable), 0);
        // Only for the handler message is focus checked, on the handler box.
        if (steps[i] == "jsr") QCOMPARE(QApplication::focusWidget(), w->box("jsr"));
        if (steps[i] == "jsr") w->box("jsr")->setText("王小明");
        else if (steps[i] == "partner") w->box(w->kind().partnerField)->setText("某某");
        else if (steps[i] == "line") {
            scan(*w, "KKKL", "1");
            // A paid amount of 99 exceeds the due 2.1, so the next checkout fails on it.
            if (i + 1 < steps.size() && steps[i + 1] == "paid") w->box("sfe")->setText("99");
            // A discount of −1 is negative, which the retail checkout refuses next.
            if (i + 1 < steps.size() && steps[i + 1] == "discount") w->box("yhe")->setText("-1");
        }
    }
}

// Lines are written as they are added, so closing with BB6 or starting over with F5 must delete
// them from xsglc.
void TstSlipWindow::closingLeavesNoTrace() {
    TestDb db;
    shelf();
    auto w = openSlip(Kind::Retail);
    scan(*w, "KKKL", "2");
    scan(*w, "6901234", "1");
    QCOMPARE(TestDb::count("xsglc"), 2);
    w->button("BB6")->click();
    QCOMPARE(TestDb::count("xsglc"), 0);
    // 开单 drops them too.
    w = openSlip(Kind::Retail);
    scan(*w, "KKKL", "2");
    // F5 in the code box starts a new slip and drops the lines on screen.
    pressKey(w->box("txm"), Qt::Key_F5);
    QCOMPARE(TestDb::count("xsglc"), 0);
    QCOMPARE(w->lineDataset()->recordCount(), 0);
}

// The connection lost under the window (the server restarted) opens again; the slip on screen goes on.
void TstSlipWindow::connectionClosedUnderTheWindow() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Purchase);
    scan(*w, "KKKL", "2");
    // Closes the database connection while the window is open; the next scan must reopen it
    // without any message.
    Db::close();
    scan(*w, "6901234", "1");
    QCOMPARE(msgs.texts(), QStringList());
    // Both lines stay, the first added before the close and the second after it: 4.2 + 1.8 = 6.
    QCOMPARE(lineTexts(*w), (QStringList{"KKKL 2×2.1=4.2", "6901234 1×1.8=1.8"}));
    QCOMPARE(t(*w, "hjje"), QString("6"));
}

// A purchase slip is hung, taken up, edited, closed without saving, taken up again and checked
// out, and after that the chooser no longer offers it.
void TstSlipWindow::hangTakeEditCheckOut() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Purchase);
    fillHeader(*w, "甲厂");
    scan(*w, "KKKL", "2");
    scan(*w, "6901234", "3");
    w->box("sfe")->setText("0");
    // BB5 hangs the slip: the header is saved unaudited and stock stays at 10.
    w->button("BB5")->click();   // hung: no stock moved
    QCOMPARE(TestDb::scalar("select shbj from cgglz").toString(), QString("未审核"));
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("10").raw());

    // Take it up again; a new slip's unsaved line is dropped, not carried over.
    scan(*w, "KKKL", "7");
    DialogScript dialogs;
    dialogs.on<SlipChooser>([](SlipChooser& d) {
        auto* c = qobject_cast<SlipChooser*>(&d);
        QVERIFY(c);
        QCOMPARE(c->objectName(), QString("TFxzcg1"));
        QCOMPARE(c->windowTitle(), QString("选择采购挂单（未审采购单）"));
        // The chooser's filter starts from the partner box, which holds "甲" here, and lists the
        // one hung slip.
        QCOMPARE(c->filterBox()->text(), QString("甲"));
        QCOMPARE(c->grid()->model()->rowCount(), 1);
        c->chooseButton()->click();
    });
    w->box("ghs")->setText("甲");
    // F6 opens the hung-slip chooser, as BB2 does.
    pressKey(w->box("txm"), Qt::Key_F6);
    QCOMPARE(w->windowTitle(), QString("修改采购入库单"));
    QCOMPARE(w->modeLabel()->text(), QString("修改"));
    QCOMPARE(t(*w, "dh"), QString("CGD20240315001"));
    QCOMPARE(t(*w, "ghs"), QString("甲厂"));
    QCOMPARE(t(*w, "sfe"), QString("0"));   // the paid amount comes back as saved
    QCOMPARE(lineTexts(*w), (QStringList{"KKKL 2×2.1=4.2", "6901234 3×1.8=5.4"}));
    // The 002 line typed before taking up is gone from cgglc.
    QCOMPARE(TestDb::count("cgglc", "dh='CGD20240315002'"), 0);

    // Delete a saved line, then close without saving: it comes back.
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    // Deleting a saved line marks it bj='ds' rather than removing its row.
    w->button("SB2")->click();
    QCOMPARE(lineTexts(*w), QStringList{"KKKL 2×2.1=4.2"});
    QCOMPARE(TestDb::count("cgglc", "bj='ds'"), 1);
    scan(*w, "KKKL", "1");
    w->button("BB6")->click();
    // Closing without saving deletes the added line and restores the deleted one, leaving both
    // original lines with bj='yz'.
    QCOMPARE(TestDb::scalar("select group_concat(bj) from cgglc").toString(), QString("yz,yz"));

    // Again: delete the line, add one, check out.
    w = openSlip(Kind::Purchase);
    dialogs.on<SlipChooser>([](SlipChooser& d) { qobject_cast<SlipChooser*>(&d)->chooseButton()->click(); });
    w->button("BB2")->click();
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    w->button("SB2")->click();
    scan(*w, "KKKL", "1");
    // 4.2 remains after the 6901234 line is deleted; adding KKKL 1×2.1 makes 6.3.
    QCOMPARE(t(*w, "hjje"), QString("6.3"));
    w->button("BB4")->click();
    // Only refusals ("不可" with "！") are checked; other messages may appear.
    QCOMPARE(msgs.texts().filter("！").filter("不可"), QStringList());
    QCOMPARE(TestDb::count("cgglz"), 1);
    QCOMPARE(TestDb::scalar("select shbj||hjje from cgglz").toString(), "已审核" + QString::number(D("6.3").raw()));
    // KKKL stock: 10 + 2 + 1 = 13. 6901234 keeps its 4 because its line was deleted before
    // checkout.
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("13").raw());
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='6901234'").toLongLong(), D("4").raw());
    QCOMPARE(TestDb::count("cgglc"), 2);
    // Back to a new slip; the audited one is no longer offered.
    QCOMPARE(w->modeLabel()->text(), QString("新增"));
    QCOMPARE(t(*w, "dh"), QString("CGD20240315002"));
    msgs.clear();
    dialogs.on<SlipChooser>([](SlipChooser& d) { qobject_cast<SlipChooser*>(&d)->chooseButton()->click(); });
    w->button("BB2")->click();
    // The only hung slip is now audited, so the chooser has nothing to offer.
    QCOMPARE(msgs.texts(), QStringList{"没有单据可选择！"});
}

// Retail and wholesale hung slips share xsglz; each window lists only the numbers of its own kind
// and only unaudited ones.
void TstSlipWindow::choosersKeepKindsApart() {
    TestDb db;
    TestDb::exec("insert into xsglz (dh, kh, kdrq, rq, shbj) values "
                 "('XSD20240301001', '散客', '2024-03-01', '2024-03-01', '未审核'), "
                 "('PFD20240301001', '张记', '2024-03-01', '2024-03-01', '未审核'), "
                 "('PFD20240301002', '李记', '2024-01-01', '2024-01-01', '未审核'), "
                 "('PFD20240301003', '王记', '2024-03-01', '2024-03-01', '已审核')");
    for (Kind k : {Kind::Retail, Kind::Wholesale}) {
        auto w = openSlip(k);
        QStringList listed;
        DialogScript dialogs;
        dialogs.on<SlipChooser>([&](SlipChooser& d) {
            auto* c = qobject_cast<SlipChooser*>(&d);
            // The chooser's mode label names the kind it serves.
            QCOMPARE(c->modeLabel()->text(), w->kind().pickerMode);
            Dataset* ds = c->dataset();
            for (int i = 0; i < ds->recordCount(); ++i) listed << ds->textAt(i, "dh");
            // The date range: a month back from today.
            QCOMPARE(c->fromBox()->date(), QDate(2024, 2, 15));
            // Turning on the date range drops PFD20240301002, which is dated 2024-01-01.
            c->dateBox()->setChecked(true);
            c->queryButton()->click();
            for (int i = 0; i < ds->recordCount(); ++i) listed << "date:" + ds->textAt(i, "dh");
            c->closeButton()->click();
        });
        w->button("BB2")->click();
        // Retail lists only its XSD slip, both before and after the date filter; wholesale lists
        // its two unaudited PFD slips, then only the one in range.
        if (k == Kind::Retail) QCOMPARE(listed, (QStringList{"XSD20240301001", "date:XSD20240301001"}));
        else QCOMPARE(listed, (QStringList{"PFD20240301001", "PFD20240301002", "date:PFD20240301001"}));
        // Closing the chooser without choosing leaves the window in new mode.
        QCOMPARE(w->modeLabel()->text(), QString("新增"));   // closed without choosing
    }
}

// F6 lists the hung slips of the partner on screen; the walk-in default names nobody, so the
// chooser then lists every hung slip of the kind.
void TstSlipWindow::chooserFilterFollowsThePartner_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("retail, walk-in") << Kind::Retail << "散客" << ""
                                     << QStringList{"XSD20240301001", "XSD20240301002", "XSD20240301003"};
    QTest::newRow("retail, a customer") << Kind::Retail << "张三" << "张三" << QStringList{"XSD20240301002"};
    QTest::newRow("purchase, a supplier") << Kind::Purchase << "甲厂" << "甲厂" << QStringList{"CGD20240301001"};
}
// Presets the partner box, opens the chooser with BB2 and records both the filter it starts with
// and the numbers it lists.
void TstSlipWindow::chooserFilterFollowsThePartner() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, partner);
    QFETCH(QString, filter);
    QFETCH(QStringList, listed);
    TestDb db;
    TestDb::exec("insert into xsglz (dh, kh, kdrq, rq, shbj) values "
                 "('XSD20240301001', '散客', '2024-03-01', '2024-03-01', '未审核'), "
                 "('XSD20240301002', '张三', '2024-03-01', '2024-03-01', '未审核'), "
                 "('XSD20240301003', '李四', '2024-03-01', '2024-03-01', '未审核')");
    TestDb::exec("insert into cgglz (dh, ghs, kdrq, rq, shbj) values "
                 "('CGD20240301001', '甲厂', '2024-03-01', '2024-03-01', '未审核'), "
                 "('CGD20240301002', '乙厂', '2024-03-01', '2024-03-01', '未审核')");
    auto w = openSlip(kind);
    w->box(w->kind().partnerField)->setText(partner);
    QStringList got;
    QString preset;
    DialogScript dialogs;
    dialogs.on<SlipChooser>([&](SlipChooser& c) {
        preset = c.filterBox()->text();
        Dataset* ds = c.dataset();
        for (int i = 0; i < ds->recordCount(); ++i) got << ds->textAt(i, "dh");
        c.closeButton()->click();
    });
    w->button("BB2")->click();
    QCOMPARE(preset, filter);
    QCOMPARE(got, listed);
}

// A line the goods picker adds is the window's own, as a typed one: closing the window takes
// it away, and no other window's discard touches it.
void TstSlipWindow::pickedLineBelongsToTheWindow_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::newRow("purchase") << Kind::Purchase;
    QTest::newRow("retail") << Kind::Retail;
    QTest::newRow("wholesale") << Kind::Wholesale;
    QTest::newRow("movement") << Kind::Movement;
}
// The picker's choose button adds the line straight to the kind's line table, with hh set to the
// window's line owner; BB6 must then delete it.
void TstSlipWindow::pickedLineBelongsToTheWindow() {
    QFETCH(Slips::Kind, kind);
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(kind);
    const QString table = w->kind().lineTable;
    w->findChild<QToolButton*>("xzsp")->click();
    TFsp2* picker = TFsp2::instance();
    QVERIFY(picker);
    // With no row selected first, the picker adds its current row; one line row is expected.
    picker->chooseButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(TestDb::count(table), 1);
    QCOMPARE(TestDb::scalar(QStringLiteral("select hh from %1").arg(table)).toString(), lineOwner(w->kind()));
    TFsp2::closeOpen();
    w->button("BB6")->click();
    QCOMPARE(TestDb::count(table), 0);
}

// The edit dialog is opened with F12 on the first line. It refuses zero, non-numbers and values
// out of range, saves, moves to the next line and writes the change back to the window.
void TstSlipWindow::lineEditDialog() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Wholesale);
    scan(*w, "KKKL", "2");     // 2 × 2.5
    scan(*w, "6901234", "1");  // 1 × 2.2
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, 0));
    DialogScript dialogs;
    dialogs.on<LineEditDialog>([&](LineEditDialog& d) {
        auto* e = qobject_cast<LineEditDialog*>(&d);
        QCOMPARE(e->objectName(), QString("TFxgmx1"));
        QCOMPARE(e->windowTitle(), QString("修改批发明细"));
        QCOMPARE(e->modeLabel()->text(), QString("pfmx"));
        QCOMPARE(e->box("txm")->text(), QString("KKKL"));
        // A zero quantity is refused with the same message as when a line is added.
        e->box("sl")->setText("0");
        e->saveButton()->click();
        QCOMPARE(msgs.last(), QString("数量不可为零！"));
        // What is no number, or beyond the range, is said so; the line stays as it was.
        for (const auto& [typed, said] : {std::pair{"abc", "数量必须是数字！"}, std::pair{"10000000", "数量超出范围！"}}) {
            e->box("sl")->setText(typed);
            e->saveButton()->click();
            QCOMPARE(msgs.last(), QString(said));
            // After each refusal the window's first line still holds its quantity of 2.
            QCOMPARE(w->lineDataset()->textAt(0, "sl"), QString("2"));
        }
        e->box("sl")->setText("4");
        e->box("jg")->setText("2.25");
        // je is worked out as it is typed: 4 × 2.25 = 9.00.
        QCOMPARE(e->box("je")->text(), QString("9.00"));
        e->saveButton()->click();
        QCOMPARE(msgs.last(), QString("批发明细修改成功！"));
        // Moved on to the next line; the last one stays put after its save.
        QCOMPARE(e->box("txm")->text(), QString("6901234"));
        e->box("sl")->setText("3");
        e->saveButton()->click();
        // On the last line a save leaves the dialog where it is.
        QCOMPARE(e->box("txm")->text(), QString("6901234"));
        e->navButton("first")->click();
        QCOMPARE(e->box("sl")->text(), QString("4"));
        e->closeButton()->click();
    });
    pressKey(w->box("txm"), Qt::Key_F12);
    // Both edits reach the window: 9 + 6.6 = 15.6 in total, and paid follows.
    QCOMPARE(lineTexts(*w), (QStringList{"KKKL 4×2.25=9", "6901234 3×2.2=6.6"}));
    QCOMPARE(t(*w, "hjje"), QString("15.6"));
    QCOMPARE(t(*w, "sse"), QString("15.6"));
    // Cost follows the new quantity at the line's own unit cost.
    QCOMPARE(w->lineDataset()->decAt(0, "cbje").format00(), QString("20.00"));
    QCOMPARE(w->lineDataset()->decAt(0, "maoli").format00(), QString("-11.00"));
}

void TstSlipWindow::printsTheSlipOnScreen_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("capitals");
    // A quantity of −2 makes each amount negative: purchase −2×2.1=−4.2, retail −2×3=−6, movement
    // −2×5=−10. The capitals carry the sign as 退 or 出.
    QTest::newRow("purchase return") << Kind::Purchase << "柯星便利店采购单" << "(大写)肆圆贰角整(退)";
    QTest::newRow("retail return") << Kind::Retail << "柯星便利店销售单" << "(大写)陆圆整(退)";
    QTest::newRow("movement out") << Kind::Movement << "柯星便利店库存异动单" << "(大写)壹拾圆整(出)";
}

void TstSlipWindow::printsTheSlipOnScreen() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, capitals);
    TestDb db;
    MsgScript msgs;
    shelf();
    // The shop name printed in the title comes from danwei, which must be reopened so the change
    // is read.
    TestDb::exec("update danwei set mcdy='柯星便利店'");
    dm()->ATdanwei1->reopen();
    DialogScript dialogs;
    capturePrint(dialogs);
    auto w = openSlip(kind);
    // Nothing to print yet.
    w->button("BB3")->click();
    QCOMPARE(msgs.texts(), QStringList{"明细不可为空！"});
    fillHeader(*w, "某某");
    scan(*w, "KKKL", "-2");   // an unsaved slip prints what is on screen
    // F7 prints too. Nothing is saved first: the slip is printed as it stands on screen.
    pressKey(w->box("txm"), Qt::Key_F7);
    QVERIFY(printedTexts.contains(title));
    QVERIFY(printedTexts.contains(capitals));
    QVERIFY(printedTexts.contains(t(*w, "dh")));
    QVERIFY(printedTexts.contains("KKKL"));
    QVERIFY(printedTexts.contains("王小明"));
    // The operator's name appears on purchase and movement slips but not on retail ones.
    QCOMPARE(printedTexts.contains("系统管理员"), kind != Kind::Retail);   // the operator, but not on a sales slip
    // Printing writes no header row.
    QCOMPARE(TestDb::count(w->kind().headerTable), 0);
}

// With 998 already used today the window offers 999; once that is hung no number is left, and the
// window closes, now and on every later opening that day.
void TstSlipWindow::dailyLimitClosesWindow() {
    TestDb db;
    MsgScript msgs;
    shelf();
    TestDb::exec("insert into rkglz (dh, kdrq) values ('YDD20240315998', '2024-03-15')");
    auto w = openSlip(Kind::Movement);
    // The next number after the highest one for the day.
    QCOMPARE(t(*w, "dh"), QString("YDD20240315999"));
    fillHeader(*w, "报损");
    scan(*w, "KKKL", "-1");
    w->button("BB5")->click();
    // The hung slip 999 is saved before the limit message appears.
    QCOMPARE(TestDb::count("rkglz"), 2);
    QCOMPARE(msgs.texts(), QStringList{"每天录入不可超过999单！"});
    QVERIFY(!w->isVisible());
    msgs.clear();
    w = openSlip(Kind::Movement);
    // Opening again shows the limit message at once and the window stays hidden.
    QCOMPARE(msgs.texts(), QStringList{"每天录入不可超过999单！"});
    QVERIFY(!w->isVisible());
}

// The wholesale customer box can only be filled from the picker, which also writes address and
// phone into the remark.
void TstSlipWindow::wholesaleCustomerFillsRemark() {
    TestDb db;
    TestDb::exec("insert into kh (mc, lxdz, lxdh) values ('张记', 'X路1号', '123'), ('李记', 'Y路2号', '456')");
    auto w = openSlip(Kind::Wholesale);
    QVERIFY(w->box("kh")->isReadOnly());
    // The picker is modal, so the choice is queued with a zero timer before Enter opens it; the
    // timer fires inside the picker's event loop.
    auto pick = [&](int row) {
        QTimer::singleShot(0, [row] {
            auto* p = qobject_cast<TFkh2*>(QApplication::activeModalWidget());
            QVERIFY(p);
            p->grid()->setCurrentIndex(p->grid()->model()->index(row, 0));
            p->chooseButton()->click();
        });
        w->box("kh")->setFocus();
        pressKey(w->box("kh"), Qt::Key_Return);   // blank: the picker
    };
    pick(0);
    QCOMPARE(t(*w, "kh"), QString("张记"));
    // The remark is the address followed by the phone, with no separator.
    QCOMPARE(t(*w, "bz"), QString("X路1号123"));
    w->box("kh")->clear();
    // The modal picker moved activation away, so the window is made active again before the next
    // key.
    QApplication::setActiveWindow(w.get());
    pick(1);
    QCOMPARE(t(*w, "bz"), QString("Y路2号456"));
    // A filled customer box moves on to the code.
    QApplication::setActiveWindow(w.get());
    w->box("kh")->setFocus();
    pressKey(w->box("kh"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box("txm"));
}

// Reasons are added through the reason list's editor: input is trimmed, duplicates and empty input
// are refused. The movement window then picks a reason from the same list.
void TstSlipWindow::movementReasons() {
    TestDb db;
    MsgScript msgs;
    {
        // The list is given a target box to fill when a reason is chosen; both are destroyed at
        // the end of the block.
        QLineEdit target;
        TFrklx1 list(&target);
        list.show();
        WordEditor* add = list.makeEditor(ModeAdd);
        QCOMPARE(add->objectName(), QString("TFtjrklx1"));
        QCOMPARE(add->windowTitle(), QString("新增异动原因"));
        add->show();
        QApplication::setActiveWindow(add);
        add->box()->setFocus();
        // The spaces around the word are dropped, so "报损" is stored.
        typeText(add->box(), "  报损 ");
        pressKey(add->box(), Qt::Key_Return);
        // Enter saves and clears the box but keeps the editor open.
        QCOMPARE(add->box()->text(), QString());   // stays open for the next one
        typeText(add->box(), "报损");
        add->saveButton()->click();
        QCOMPARE(msgs.texts(), QStringList{"异动原因不可重复！"});
        add->box()->clear();
        add->saveButton()->click();
        QCOMPARE(msgs.last(), QString("异动原因不可为空！"));
        add->close();
        // Only the one reason was saved.
        QCOMPARE(list.grid()->model()->rowCount(), 1);
    }
    QCOMPARE(TestDb::scalar("select group_concat(lx) from rklx").toString(), QString("报损"));
    TestDb::exec("insert into rklx (lx) values ('盘盈')");

    auto w = openSlip(Kind::Movement);
    // The list opens as a modal dialog on Enter, so the choice is queued first; row 1 after the
    // insert is 盘盈.
    QTimer::singleShot(0, [] {
        auto* list = qobject_cast<TFrklx1*>(QApplication::activeModalWidget());
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QString("异动原因设置"));
        list->grid()->setCurrentIndex(list->grid()->model()->index(1, 0));
        list->button("xuan")->click();
    });
    w->box("lx")->setFocus();
    pressKey(w->box("lx"), Qt::Key_Return);
    QCOMPARE(t(*w, "lx"), QString("盘盈"));
}

// Enter in the remark box moves on to the code box in a movement slip but checks out in a purchase
// slip, which here stops at the missing handler.
void TstSlipWindow::enterInRemark() {
    TestDb db;
    MsgScript msgs;
    auto w = openSlip(Kind::Movement);
    w->box("bz")->setFocus();
    pressKey(w->box("bz"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box("txm"));
    QCOMPARE(msgs.texts(), QStringList());
    // In a money slip Enter in the remark checks out.
    auto p = openSlip(Kind::Purchase);
    p->box("bz")->setFocus();
    pressKey(p->box("bz"), Qt::Key_Return);
    QCOMPARE(msgs.texts(), QStringList{"经办人不可为空！"});
}

// Code, Enter, quantity, Enter, as at the counter: the quantity kept from the last line is
// selected, so what is typed replaces it.
void TstSlipWindow::scannedQuantityReplacesTheLast_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("line");
    QTest::newRow("three") << "3" << "KKKL 3×3=9";
    QTest::newRow("a return of three") << "-3" << "KKKL -3×3=-9";
}

// The first scan leaves 5 in the quantity box; the second quantity must replace it, not be
// appended to give "53" or "5-3".
void TstSlipWindow::scannedQuantityReplacesTheLast() {
    QFETCH(QString, second);
    QFETCH(QString, line);
    TestDb db;
    shelf();
    auto w = openSlip(Kind::Retail);
    scan(*w, "KKKL", "5");
    scan(*w, "KKKL", second);
    QCOMPARE(lineTexts(*w), (QStringList{"KKKL 5×3=15", line}));
}

// A number that is none, or beyond its box's range, is refused where it is read, with the
// box named; no line and no slip come of it.
void TstSlipWindow::numbersRefusedChangeNothing_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");   // F10 adds the line, F8 checks out
    QTest::addColumn<QString>("message");
    QTest::newRow("huge quantity") << Kind::Purchase << "sl" << "922337203685477" << "F10" << "数量超出范围！";
    QTest::newRow("huge quantity times price") << Kind::Purchase << "sl" << "10000000000" << "F10" << "数量超出范围！";
    QTest::newRow("huge price") << Kind::Purchase << "jg" << "10000000000" << "F10" << "单价超出范围！";
    QTest::newRow("quantity no number") << Kind::Retail << "sl" << "abc" << "F10" << "数量必须是数字！";
    QTest::newRow("price no number") << Kind::Retail << "jg" << "%" << "F10" << "单价必须是数字！";
    QTest::newRow("huge negative discount") << Kind::Purchase << "yhe" << "-922337203685477" << "F8" << "抹零额超出范围！";
    QTest::newRow("paid no number") << Kind::Wholesale << "sse" << "abc" << "F8" << "实收额必须是数字！";
}

// After the checks that pass, the faulty box is set directly, bypassing its own validator, and the
// add-line or checkout button is pressed. Exactly one info message names the box, focus goes to
// it, and the lines and the header table are unchanged.
void TstSlipWindow::numbersRefusedChangeNothing() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(kind);
    fillHeader(*w);
    // Checkout needs a line first, or it would stop on the empty-lines message.
    if (key == "F8") scan(*w, "KKKL", "2");
    // Counted after the scan, so checkout rows compare against one line and add-line rows against
    // none.
    const int lines = w->lineDataset()->recordCount();
    w->box("txm")->setText("KKKL");
    w->box("sl")->setText("1");
    w->box(box)->setText(text);   // as a paste would have left it without the box's own check
    msgs.clear();
    w->button(key == "F8" ? "BB4" : "SB1")->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(QApplication::focusWidget(), w->box(box));
    QCOMPARE(w->lineDataset()->recordCount(), lines);
    QCOMPARE(TestDb::count(w->kind().lineTable), lines);
    QCOMPARE(TestDb::count(w->kind().headerTable), 0);
    QVERIFY(w->isVisible());
}

// Each line of 9999999 × 9999999 = 99999980000001 fits, but a second one would make the total too
// large, so only the first is kept.
void TstSlipWindow::slipTotalStaysInRange() {
    TestDb db;
    MsgScript msgs;
    shelf();
    auto w = openSlip(Kind::Purchase);
    for (int i = 0; i < 2; ++i) {
        w->box("txm")->setText("KKKL");
        w->box("jg")->setText("9999999");
        w->box("sl")->setText("9999999");
        w->button("SB1")->click();
    }
    // Only one message appears: the first add succeeds silently and the second is refused for the
    // total.
    QCOMPARE(msgs.texts(), QStringList{"总金额超出范围！"});
    QCOMPARE(lineTexts(*w), QStringList{"KKKL 9999999×9999999=99999980000001"});
    QCOMPARE(t(*w, "hjje"), QString("99999980000001"));
}

// A hung slip's line changed in the line edit dialog (written at once), the window closed:
// taken up again, the slip shows and saves what its lines come to, not what it was hung with.
void TstSlipWindow::takenUpTotalsAreTheLines() {
    TestDb db;
    MsgScript msgs;
    shelf();
    // KKKL sells at 8 here, so two make 16 and five make 40.
    TestDb::exec("update sp set xjls=? where txm='KKKL'", {R("8")});
    auto w = openSlip(Kind::Retail);
    fillHeader(*w, "散客");
    scan(*w, "KKKL", "2");
    w->button("BB5")->click();
    // The hung header stores the total 2 × 8 = 16.
    QCOMPARE(TestDb::scalar("select hjje from xsglz").toLongLong(), D("16").raw());
    DialogScript dialogs;
    auto takeUp = [&] {
        dialogs.on<SlipChooser>([](SlipChooser& d) { qobject_cast<SlipChooser*>(&d)->chooseButton()->click(); });
        w->button("BB2")->click();
    };
    takeUp();
    dialogs.on<LineEditDialog>([](LineEditDialog& d) {
        auto* e = qobject_cast<LineEditDialog*>(&d);
        e->box("sl")->setText("5");
        e->saveButton()->click();
        e->closeButton()->click();
    });
    // SB3 opens the line edit dialog; the save writes the quantity 5 to the stored line at once,
    // before the window is closed unsaved.
    w->button("SB3")->click();
    w->button("BB6")->click();

    w = openSlip(Kind::Retail);
    takeUp();
    // On taking up, the totals are worked out again from the stored line (5 × 8 = 40), not read
    // from the hung header's 16.
    QCOMPARE((QStringList{t(*w, "hjsl"), t(*w, "hjje"), t(*w, "yse"), t(*w, "sse")}),
             (QStringList{"5", "40", "40", "40"}));
    // The retail checkout asks for confirmation in a settle dialog; it is confirmed here.
    dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
    w->button("BB4")->click();
    QCOMPARE(msgs.texts().filter("不可"), QStringList());
    // The saved header agrees with the lines, and nothing is owed.
    QCOMPARE(TestDb::scalar("select hjsl||'/'||hjje||'/'||yse||'/'||sse||'/'||qk from xsglz").toString(),
             QStringList({QString::number(D("5").raw()), QString::number(D("40").raw()), QString::number(D("40").raw()),
                          QString::number(D("40").raw()), "0"}).join('/'));
    QCOMPARE(TestDb::scalar("select sum(sl)||'/'||sum(je) from xsfx").toString(),
             QString::number(D("5").raw()) + "/" + QString::number(D("40").raw()));
    // Stock was 10; selling 5 leaves 5.
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("5").raw());
}

// What a crash left of two slips in editing: added lines, lines marked deleted, and lines
// under the number the next new slip gets.
void TstSlipWindow::crashLeftoversPutBack() {
    TestDb db;
    MsgScript msgs;
    shelf();
    // A hung purchase slip of 14 March with one saved line of quantity 2 at price 3.
    savedSlip(Kind::Purchase, "CGD20240314001", "甲厂", "2", "3", "0", false);
    // Every saved line of that slip is then marked bj='ds', as if deleted in an edit that never
    // finished.
    TestDb::exec("update cgglc set bj='ds'");
    // Leftovers: an added 'dz' line under the hung slip, and lines of both marks under
    // CGD20240315002, the number the next new slip gets.
    TestDb::exec("insert into cgglc (dh, bj, txm, ppgg, dw, sl, jg, je) values "
                 "('CGD20240314001', 'dz', 'KKKL', '可口可乐', '瓶', ?, 0, 0), "
                 "('CGD20240315002', 'dz', 'KKKL', '可口可乐', '瓶', ?, 0, 0), "
                 "('CGD20240315002', 'yz', 'KKKL', '可口可乐', '瓶', ?, 0, 0)",
                 {R("7"), R("8"), R("9")});
    auto w = openSlip(Kind::Purchase);
    QCOMPARE(t(*w, "dh"), QString("CGD20240315002"));
    QCOMPARE(w->lineDataset()->recordCount(), 0);
    // On opening, the marked line is restored to 'yz' and every leftover row is deleted, so only
    // the hung slip's one line remains.
    QCOMPARE(TestDb::scalar("select group_concat(dh||bj||sl) from cgglc").toString(),
             "CGD20240314001yz" + QString::number(D("2").raw()));

    // Taken up and checked out, it audits the lines it was hung with, and only those.
    DialogScript dialogs;
    dialogs.on<SlipChooser>([](SlipChooser& d) { qobject_cast<SlipChooser*>(&d)->chooseButton()->click(); });
    w->button("BB2")->click();
    QCOMPARE(lineTexts(*w), QStringList{"KKKL 2×3=6"});
    w->box("sfe")->setText("0");
    w->button("BB4")->click();
    QCOMPARE(msgs.texts(), QStringList());
    // Only the quantity 2 is audited into cgfx, and stock goes from 10 to 12.
    QCOMPARE(TestDb::scalar("select group_concat(sl) from cgfx").toString(), QString::number(D("2").raw()));
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("12").raw());
}

// Rows that no box would take (another program, a file from elsewhere) are refused as
// errors; the window stays and goes on.
void TstSlipWindow::oversizedStoredLinesDoNotStopTheWindow() {
    TestDb db;
    MsgScript msgs;
    shelf();
    // Fits in the table but is too large for a box; each stored line below gets this quantity and
    // amount.
    const QVariant huge = R("600000000000000");
    // Stored under today's first number, so it is among the leftovers cleared when the window
    // opens.
    TestDb::exec("insert into cgglc (dh, bj, txm, ppgg, dw, sl, jg, je) values "
                 "('CGD20240315001', 'dz', 'KKKL', '可口可乐', '瓶', ?, ?, ?)",
                 {R("922337203685477"), R("1"), R("922337203685477")});
    TestDb::exec("insert into cgglz (dh, rq, kdrq, ghs, jsr, shbj) values "
                 "('CGD20240314001', '2024-03-14', '2024-03-14', '甲厂', '王小明', '未审核')");
    for (int i = 0; i < 2; ++i)
        TestDb::exec("insert into cgglc (dh, bj, txm, ppgg, dw, sl, jg, je) values "
                     "('CGD20240314001', 'yz', 'KKKL', '可口可乐', '瓶', ?, ?, ?)",
                     {huge, R("1"), huge});
    // Two openings: the refused take-up must leave nothing that stops the next window.
    for (int opening = 0; opening < 2; ++opening) {
        auto w = openSlip(Kind::Purchase);
        QVERIFY(w->isVisible());
        QCOMPARE(w->lineDataset()->recordCount(), 0);
        msgs.clear();
        DialogScript dialogs;
        dialogs.on<SlipChooser>([](SlipChooser& d) { qobject_cast<SlipChooser*>(&d)->chooseButton()->click(); });
        w->button("BB2")->click();
        // Taking up the slip with the oversized lines shows an error message and leaves the window
        // in new mode, still able to add lines.
        QCOMPARE(msgs.texts(), QStringList{"数值超出范围！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
        QCOMPARE(w->modeLabel()->text(), QString("新增"));
        scan(*w, "KKKL", "1");
        QCOMPARE(lineTexts(*w), QStringList{"KKKL 1×2.1=2.1"});
        w->close();
    }
    // Nothing was audited in either opening.
    QCOMPARE(TestDb::count("cgglz", "shbj='已审核'"), 0);
}

void TstSlipWindow::screenshot() {
    // KXR_SCREENSHOTS=<folder> writes retail-slip.png there.
    const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
    // Skipped unless the environment variable names a folder.
    if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
    TestDb db;
    shelf();
    auto w = openSlip(Kind::Retail);
    fillHeader(*w, "散客");
    scan(*w, "KKKL", "6");
    scan(*w, "6901234", "2");
    scan(*w, "KKKL", "-1");
    // A discount is entered so the money boxes show values in the picture.
    w->box("yhe")->setText("0.6");
    w->grid()->selectRow(0);   // the return line shows red
    w->box("txm")->setFocus();
    // Lets pending layout and painting run before the window is grabbed.
    QApplication::processEvents();
    QDir().mkpath(folder);
    QVERIFY(w->grab().save(folder + "/retail-slip.png"));
}

// From the main window: one MDI child per kind, its frame titled as the window, and the
// retail and wholesale windows side by side without touching each other's lines.
void TstSlipWindow::opensFromTheMenu() {
    TestDb db;
    shelf();
    // The menu actions open windows through this registration.
    Windows::registerAll();
    // The main window reads the logged-in user from this query; it selects the operator set in
    // init.
    dm()->AQyhsz1->setSql("select * from yhsz where yhmc=?", {QString("系统管理员")});   // logged in
    dm()->AQyhsz1->open();
    TFmain1 main;
    main.show();
    main.action("零售")->trigger();
    main.action("批发")->trigger();
    // A second 零售 does not open another window; exactly two MDI children exist.
    main.action("零售")->trigger();
    auto* retail = qobject_cast<SlipWindow*>(Mdi::find("TFtjxsd1"));
    auto* wholesale = qobject_cast<SlipWindow*>(Mdi::find("TFtjpfd1"));
    QVERIFY(retail && wholesale);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
    // Lets the frames take their titles before the retail frame is checked.
    QTest::qWait(0);
    QCOMPARE(Mdi::frameOf(retail)->windowTitle(), QString("新增零售出库单"));
    QApplication::setActiveWindow(&main);
    main.mdiArea()->setActiveSubWindow(Mdi::frameOf(retail));
    scan(*retail, "KKKL", "1");
    main.mdiArea()->setActiveSubWindow(Mdi::frameOf(wholesale));
    scan(*wholesale, "6901234", "2");
    // Each window keeps only its own line, although both write lines.
    QCOMPARE(lineTexts(*retail), QStringList{"KKKL 1×3=3"});
    QCOMPARE(lineTexts(*wholesale), QStringList{"6901234 2×2.2=4.4"});
    Mdi::frameOf(wholesale)->close();
    // Closing the frame deletes the wholesale window later, so the check waits; its lines go with
    // it and the retail line stays.
    QTRY_VERIFY(!Mdi::find("TFtjpfd1"));
    QCOMPARE(TestDb::scalar("select group_concat(dh) from xsglc").toString(), QString("XSD20240315001"));
    // Resets Mdi's area before main is destroyed at the end of the scope.
    Mdi::setArea(nullptr);
}

// F8 is the slip window's: pressed in the goods picker beside it, it checks nothing out.
void TstSlipWindow::functionKeysStayInTheirWindow() {
    TestDb db;
    MsgScript msgs;
    DialogScript dialogs;
    // Confirms the settle dialog that the retail checkout opens.
    dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
    shelf();
    auto w = openSlip(Kind::Retail);
    fillHeader(*w, "张三");
    scan(*w, "KKKL", "2");
    w->findChild<QToolButton*>("xzsp")->click();
    TFsp2* picker = TFsp2::instance();
    QVERIFY(picker);
    QApplication::setActiveWindow(picker->window());
    picker->grid()->setFocus();
    // F8 in the picker must neither check out nor show a message.
    pressKey(picker->grid(), Qt::Key_F8);
    QCOMPARE(TestDb::count("xsglz"), 0);
    QCOMPARE(msgs.texts(), QStringList());
    TFsp2::closeOpen();

    QApplication::setActiveWindow(w.get());
    w->grid()->setFocus();
    pressKey(w->grid(), Qt::Key_F8);
    QCOMPARE(msgs.texts(), QStringList());
    // The same key in the slip window checks out, with no refusal message.
    QCOMPARE(TestDb::count("xsglz", "shbj='已审核'"), 1);
}

void TstSlipWindow::largerFontClipsNothing_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::newRow("purchase") << Kind::Purchase;
    QTest::newRow("retail") << Kind::Retail;
    QTest::newRow("wholesale") << Kind::Wholesale;
    QTest::newRow("movement") << Kind::Movement;
}

// The desktop's font half as large again: every caption, button and box keeps its room.
void TstSlipWindow::largerFontClipsNothing() {
    // The enlarged font is in force only while the window is built; it is restored before the
    // window is exposed and measured.
    QFETCH(Slips::Kind, kind);
    TestDb db;
    const QFont before = QApplication::font();
    QFont larger = before;
    // Half as large again: 9 points becomes 13.5.
    larger.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    auto w = openSlip(kind);
    QApplication::setFont(before);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The date box is measured as a whole; the edit inside it is the box's own affair.
    const QStringList cut = clipped(w.get()).filter(QRegularExpression("^(?!qt_spinbox_lineedit)"));
    QCOMPARE(cut, QStringList());
    // The date box itself must get at least the width it asks for.
    QVERIFY(w->dateBox()->width() >= w->dateBox()->minimumSizeHint().width());
}

QTEST_MAIN(TstSlipWindow)
#include "tst_slipwindow.moc"
