// The slip rules without windows: numbers, money checks, stock arithmetic, saving and the
// audit, and the working-line states.
#include "domain/slips/slipdomain.h"
#include "data/db.h"
#include "data/dm.h"
#include "domain/finance/payments.h"
#include "support/powercut.h"
#include "support/testdb.h"

#include <QtTest>

#include <functional>

using namespace Slips;

namespace {

// Shorthands for the four kind descriptors. The tests pass these into the domain calls, and those
// calls take the header, line and ledger table names from them.
const KindDesc& purchase() { return kindDesc(Kind::Purchase); }
const KindDesc& retail() { return kindDesc(Kind::Retail); }
const KindDesc& wholesale() { return kindDesc(Kind::Wholesale); }
const KindDesc& movement() { return kindDesc(Kind::Movement); }

// A goods row: code, name, unit, stock, value, unit cost.
void goods(const QString& code, const QString& name, const QString& unit, const char* kcsl, const char* kcje,
           const char* kcjg) {
    // Every goods row goes in with the same lb value. The three stock figures are passed through
    // R() as text, so the tests can write them as plain decimals.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcje, kcjg) values ('饮料', ?, ?, ?, ?, ?, ?)",
                 {code, name, unit, R(kcsl), R(kcje), R(kcjg)});
}

// A working line of a slip.
void line(const KindDesc& k, const QString& dh, const QString& code, const QString& name, const QString& unit,
          const char* sl, const char* jg, const QString& bj = "dz", const char* cbjg = "0") {
    // The helper works out the amount with the same lineAmount the domain uses. The stored je
    // therefore matches what the window would have written, and totals read back from the lines
    // agree with it.
    const Decimal je = lineAmount(D(sl), D(jg));
    // Sales kinds write to xsglc and also store the cost price, cost amount and profit from
    // salesCost. Retail and wholesale lines share that table and are told apart only by their dh
    // prefix.
    if (k.sales()) {
        const SalesCost c = salesCost(D(cbjg), D(sl), je);
        TestDb::exec("insert into xsglc (dh, bj, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {dh, bj, code, name, unit, R(sl), R(jg), qlonglong(je.raw()), R(cbjg), qlonglong(c.cost.raw()),
                      qlonglong(c.profit.raw())});
    } else {
        // Purchase and movement lines carry no cost or profit. They go into whichever line table
        // the kind names.
        TestDb::exec(QString("insert into %1 (dh, bj, txm, ppgg, dw, sl, jg, je) values (?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(k.lineTable),
                     {dh, bj, code, name, unit, R(sl), R(jg), qlonglong(je.raw())});
    }
}

// Reads the goods row's quantity, value and unit cost back from their raw integers. It returns
// them as "quantity value cost": quantity unpadded, the other two with two decimals, for example
// "12 62.00 5.17".
QString stockOf(const QString& code) {
    const QVariant q = TestDb::scalar("select kcsl from sp where txm=?", {code});
    const QVariant v = TestDb::scalar("select kcje from sp where txm=?", {code});
    const QVariant c = TestDb::scalar("select kcjg from sp where txm=?", {code});
    return QString("%1 %2 %3").arg(Decimal::fromRaw(q.toLongLong()).toString(), Decimal::fromRaw(v.toLongLong()).format00(),
                                   Decimal::fromRaw(c.toLongLong()).format00());
}

// Builds a header dated the fixed test day. The handler and maker are the same in every test, so
// tests can check them after a save.
Header header(const QString& dh, const QString& partner, const char* total, const char* discount = "0",
              const char* paid = nullptr) {
    Header h;
    h.number = dh;
    h.date = "2024-03-15";
    h.partner = partner;
    h.handler = "王小明";
    h.maker = "系统管理员";
    // Paid as the window offers it: the total on screen less the discount.
    h.discount = D(discount);
    // When no paid amount is given, paid is total minus discount. For example, total "12" and
    // discount "2" give 10. Passing "0" explicitly gives a slip that is saved with nothing paid.
    h.paid = paid ? D(paid) : D(total) - h.discount;
    return h;
}

} // namespace

// Registers the enum with Qt's meta-type system. Without it, QTest::addColumn and QFETCH cannot
// carry a Kind in the data-driven tests.
Q_DECLARE_METATYPE(Slips::Kind)

class TstSlipDomain : public QObject {
    Q_OBJECT
private slots:
    // Syncs are counted through the power-cut shim (SQLite's files only).
    void initTestCase() {
        // A server database has no SQLite files to sync, so the shim is installed only for local
        // runs. onlySavesWaitForTheDisk skips itself in that case.
        if (!testOnServer()) PowerCut::install();
    }
    // Before every test function, and every data row of one, the clock is fixed to 2024-03-15.
    // emplace destroys the previous Fixed before building the new one, so each test starts on the
    // same day.
    void init() { day_.emplace(QDate(2024, 3, 15)); }

    void numbers_data();
    void numbers();
    void dailyLimit();

    void moneyRules_data();
    void moneyRules();

    void purchaseStock_data();
    void purchaseStock();
    void saleAndMovementStock();

    void checkOutPurchase();
    void checkOutSale();
    void checkOutMovement();
    void goodsGoneMakesUnknownRow_data();
    void goodsGoneMakesUnknownRow();
    void hangThenCheckOutAuditsOnce();
    void failedSaveWritesNothing();
    void takenNumberMovesOn();
    void editingAVanishedSlipIsRefused();
    void workingLinesStayWithTheirSlip();
    void unauditTakesStockBack_data();
    void unauditTakesStockBack();
    void unauditOnlyOnce();
    void deleteOnlyHungSlips();
    void unauditLeavesLaterPaymentsAlone_data();
    void unauditLeavesLaterPaymentsAlone();
    void savedTotalsAreTheStoredLines();
    void recoveryPutsWorkingLinesBack();
    void deletionOfAGonePcUndoneAtTakeUp();
    void overflowWritesNothing();
    void makeLine_data();
    void makeLine();
    void workingLines_data();
    void workingLines();
    void onlySavesWaitForTheDisk();

private:
    // Holds the fixed clock between init() calls. The slip numbers and header dates the tests
    // expect all assume this day.
    std::optional<Clock::Fixed> day_;
};

// ---------------------------------------------------------------- numbers

void TstSlipDomain::numbers_data() {
    QTest::addColumn<Slips::Kind>("kind");
    // Flat pairs of slip number and creation day. numbers() walks them two at a time, so each row
    // must have an even count.
    QTest::addColumn<QStringList>("existing");   // dh, kdrq
    QTest::addColumn<QString>("next");
    // With no header rows the first number of the day is prefix, date and 001.
    QTest::newRow("first of the day") << Kind::Purchase << QStringList{} << "CGD20240315001";
    QTest::newRow("yesterday's do not count")
        << Kind::Purchase << QStringList{"CGD20240314005", "2024-03-14"} << "CGD20240315001";
    QTest::newRow("after 007") << Kind::Purchase << QStringList{"CGD20240315007", "2024-03-15"} << "CGD20240315008";
    // The sequence is three digits with zero padding, so 009 moves to 010 and 099 to 100 rather
    // than growing or dropping a digit.
    QTest::newRow("after 009") << Kind::Purchase << QStringList{"CGD20240315009", "2024-03-15"} << "CGD20240315010";
    QTest::newRow("after 099") << Kind::Purchase << QStringList{"CGD20240315099", "2024-03-15"} << "CGD20240315100";
    // Counted by creation day, whatever the slip's own date.
    QTest::newRow("made today for another day")
        << Kind::Purchase << QStringList{"CGD20240315003", "2024-03-15"} << "CGD20240315004";
    // Retail and wholesale share a table but count apart.
    QTest::newRow("wholesale beside retail")
        << Kind::Wholesale << QStringList{"XSD20240315004", "2024-03-15"} << "PFD20240315001";
    // PFD006 sits in the same header table but does not raise the XSD count. Retail counts only
    // its own prefix and gives 003 after XSD002.
    QTest::newRow("retail beside wholesale")
        << Kind::Retail << QStringList{"XSD20240315002", "2024-03-15", "PFD20240315006", "2024-03-15"}
        << "XSD20240315003";
    QTest::newRow("movement") << Kind::Movement << QStringList{"YDD20240315001", "2024-03-15"} << "YDD20240315002";
}

void TstSlipDomain::numbers() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    TestDb db;
    const KindDesc& k = kindDesc(kind);
    // Every row is written with rq set to an old date and kdrq set to the given day. An expected
    // number that follows today's count shows that only kdrq drives the sequence.
    for (int i = 0; i < existing.size(); i += 2)
        TestDb::exec(QString("insert into %1 (dh, kdrq, rq) values (?, ?, '2023-01-01')").arg(k.headerTable),
                     {existing[i], existing[i + 1]});
    // value_or("limit") turns an empty result into a string. A refused number then fails the
    // compare visibly instead of comparing two empty strings.
    QCOMPARE(nextNumber(k).value_or("limit"), next);
}

// Exercises the three-digit ceiling. 999 is the last number of the day, and both nextNumber and
// numberAfter return nothing past it.
void TstSlipDomain::dailyLimit() {
    TestDb db;
    TestDb::exec("insert into cgglz (dh, kdrq) values ('CGD20240315998', '2024-03-15')");
    QCOMPARE(nextNumber(purchase()).value_or("limit"), QString("CGD20240315999"));
    // numberAfter steps on from a given number rather than the highest in the table. From 998 it
    // gives 999, and from 999 it gives nothing.
    QCOMPARE(numberAfter(purchase(), "CGD20240315998").value_or("limit"), QString("CGD20240315999"));
    QVERIFY(!numberAfter(purchase(), "CGD20240315999"));
    TestDb::exec("insert into cgglz (dh, kdrq) values ('CGD20240315999', '2024-03-15')");
    QVERIFY(!nextNumber(purchase()));
    // The next day starts again.
    const Clock::Fixed nextDay(QDate(2024, 3, 16));
    // The local Clock::Fixed moves the day to the 16th while it is in scope. The count starts
    // again at 001 even though the 15th is full.
    QCOMPARE(nextNumber(purchase()).value_or("limit"), QString("CGD20240316001"));
}

// ---------------------------------------------------------------- money

void TstSlipDomain::moneyRules_data() {
    QTest::addColumn<Slips::Kind>("kind");
    // Each entry is parsed with Decimal::parse. The due amount is given explicitly rather than
    // derived, so rows can pair any due with any total.
    QTest::addColumn<QStringList>("money");   // total, discount, due, paid
    QTest::addColumn<bool>("checkOut");
    QTest::addColumn<QString>("message");
    // The checkOut flag defaults to false, and most rows test the hang-time wording.
    auto row = [](const char* name, Kind k, QStringList m, const char* msg, bool checkOut = false) {
        QTest::newRow(name) << k << m << checkOut << QString::fromUtf8(msg);
    };
    row("zero total, zero money", Kind::Purchase, {"0", "0", "0", "0"}, "");
    // A zero total allows no other money. A discount of 1 is the first thing refused, even though
    // due and paid are also nonzero.
    row("zero total, discount", Kind::Purchase, {"0", "1", "-1", "-1"}, "总金额为零，抹零额只可为零！");
    row("zero total, paid", Kind::Purchase, {"0", "0", "0", "5"}, "总金额为零，实付额只可为零！");
    row("zero total, received", Kind::Retail, {"0", "0", "0", "5"}, "总金额为零，实收额只可为零！");
    row("payment in order", Kind::Purchase, {"100", "0.5", "99.5", "80"}, "");
    // Positive totals are payment slips for purchases and receipt slips for sales. A negative
    // discount is refused with the slip side named in the message.
    row("negative discount", Kind::Purchase, {"100", "-1", "101", "101"}, "付款单据，抹零额不可为负数！");
    // The retail check-out text differs from the hang text by a space after the comma. The
    // check-out flag is therefore exercised only for retail.
    row("retail check-out wording", Kind::Retail, {"100", "-1", "101", "101"}, "收款单据， 抹零额不可为负数！", true);
    row("retail hang wording", Kind::Retail, {"100", "-1", "101", "101"}, "收款单据，抹零额不可为负数！");
    // Wholesale expects the hang wording even on check-out, because moneyRules passes the flag
    // only when the kind is Retail.
    row("wholesale check-out wording", Kind::Wholesale, {"100", "-1", "101", "101"}, "收款单据，抹零额不可为负数！", true);
    // The discount 101 exceeds the total 100 and is refused before the paid amount is looked at.
    row("discount over total", Kind::Purchase, {"100", "101", "-1", "0"}, "付款单据，抹零额不可大于总金额！");
    row("negative paid", Kind::Purchase, {"100", "0", "100", "-1"}, "付款单据，实付额不可为负数！");
    row("received over receivable", Kind::Retail, {"100", "0", "100", "120"}, "收款单据，实收额不可大于应收额！");
    // A negative total is a refund. The rules mirror the positive case: discount and paid may not
    // be positive or fall below the total or the due amount.
    row("refund in order", Kind::Purchase, {"-100", "0", "-100", "-80"}, "");
    row("refund, positive discount", Kind::Purchase, {"-100", "1", "-101", "-101"}, "退款单据，抹零额不可为正数！");
    row("refund, discount below total", Kind::Purchase, {"-100", "-101", "1", "0"}, "退款单据，抹零额不可小于总金额！");
    row("refund, positive paid", Kind::Retail, {"-100", "0", "-100", "1"}, "退款单据，实收额不可为正数！");
    // Paid -120 is below the due -100. On a refund that counts as paying back more than is owed.
    row("refund, paid below due", Kind::Purchase, {"-100", "0", "-100", "-120"}, "退款单据，实付额不可小于应付额！");
}

void TstSlipDomain::moneyRules() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QStringList, money);
    QFETCH(bool, checkOut);
    QFETCH(QString, message);
    // value() is safe here only because every data row holds a parseable number.
    auto d = [](const QString& s) { return Decimal::parse(s).value(); };
    const Money m{d(money[0]), d(money[1]), d(money[2]), d(money[3])};
    // Only retail has a separate check-out wording. For any other kind the flag is forced false,
    // which ties the data rows above to this condition.
    QCOMPARE(moneyRuleBroken(kindDesc(kind), m, checkOut && kind == Kind::Retail), message);
}

// ---------------------------------------------------------------- stock arithmetic

void TstSlipDomain::purchaseStock_data() {
    QTest::addColumn<QStringList>("before");   // quantity, value, unit cost
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QStringList>("after");
    // Moving average: 10 units worth 50 plus 5 at 6 (amount 30) gives 15 units worth 80. The unit
    // cost is 80 / 15 = 5.333, shown as 5.33.
    QTest::newRow("moving average") << QStringList{"10", "50", "5"} << "5" << "6" << QStringList{"15", "80.00", "5.33"};
    // A purchase return takes the line's own amount off: 15 − 3 = 12 units, 80 − 18 = 62. The unit
    // cost becomes 62 / 12 = 5.1667, shown as 5.17.
    QTest::newRow("return at the line's price") << QStringList{"15", "80", "5.33"} << "-3" << "6"
                                                << QStringList{"12", "62.00", "5.17"};
    // 15 − 18 would leave a value of −3. Emptying the stock instead sets the value to zero and
    // keeps the last unit cost of 5.
    QTest::newRow("down to zero keeps the cost") << QStringList{"3", "15", "5"} << "-3" << "6"
                                                 << QStringList{"0", "0.00", "5.00"};
    // Free goods add nothing to a zero value, yet the expected value is 6 × 2.50 = 15. The stock
    // on hand is valued at its kept unit cost rather than left at zero.
    QTest::newRow("free goods on a valueless stock") << QStringList{"4", "0", "2.5"} << "2" << "0"
                                                     << QStringList{"6", "15.00", "2.50"};
}

void TstSlipDomain::purchaseStock() {
    QFETCH(QStringList, before);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QStringList, after);
    auto d = [](const QString& s) { return Decimal::parse(s).value(); };
    // The amount comes from lineAmount, so the case runs through the same rounding a stored line
    // would use.
    const Stock s = purchased({d(before[0]), d(before[1]), d(before[2])}, d(quantity), lineAmount(d(quantity), d(price)));
    QCOMPARE((QStringList{s.quantity.toString(), s.value.format00(), s.unitCost.format00()}), after);
}

void TstSlipDomain::saleAndMovementStock() {
    // A sale and a return are valued at the goods' own unit cost, which they never change.
    Stock s = sold({D("10"), D("50"), D("5")}, D("3"));
    // Selling 3 of 10 at unit cost 5 leaves 7 units valued at 7 × 5 = 35. The unit cost stays at
    // 5.
    QCOMPARE((QStringList{s.quantity.toString(), s.value.format00(), s.unitCost.format00()}),
             (QStringList{"7", "35.00", "5.00"}));
    // A negative sale is a customer return. It adds 2 × 5 back, giving 45 with the cost unchanged.
    s = sold(s, D("-2"));
    QCOMPARE(s.value.format00(), QString("45.00"));
    // Overselling is allowed. 1 − 3 leaves −2 units valued at −2 × 5 = −10.
    s = sold({D("1"), D("5"), D("5")}, D("3"));
    QCOMPARE((QStringList{s.quantity.toString(), s.value.format00()}), (QStringList{"-2", "-10.00"}));
    // A movement likewise, whatever price the line carries.
    s = moved({D("10"), D("50"), D("5")}, D("-2"));
    // Moving 2 out at unit cost 5 leaves 8 units valued at 40. The movement line's own price plays
    // no part.
    QCOMPARE(s.value.format00(), QString("40.00"));
    // The input line carries price 7, yet 3 units come in at the goods' cost of 5: 11 units worth
    // 55.
    s = moved({D("8"), D("40"), D("5")}, D("3"));
    QCOMPARE((QStringList{s.quantity.toString(), s.value.format00(), s.unitCost.format00()}),
             (QStringList{"11", "55.00", "5.00"}));
    // Line arithmetic: halves to even at two decimals.
    QCOMPARE(lineAmount(D("1.005"), D("1")).format00(), QString("1.00"));
    // 3 × 2.5 = 7.5, padded to two decimals by format00.
    QCOMPARE(lineAmount(D("3"), D("2.5")).format00(), QString("7.50"));
    // Cost is cost price times quantity, 5 × −2 = −10. Profit is amount minus cost, −16 − (−10) =
    // −6. A return therefore gives negative cost and negative profit.
    const SalesCost c = salesCost(D("5"), D("-2"), D("-16"));
    QCOMPARE((QStringList{c.cost.format00(), c.profit.format00()}), (QStringList{"-10.00", "-6.00"}));
}

// ---------------------------------------------------------------- saving and the audit

void TstSlipDomain::checkOutPurchase() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "10", "50", "5");
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "5", "6");
    // A return line on the same slip. It is applied after the first line against the updated goods
    // row.
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "-3", "6");
    // A line under another number must survive the check-out as a working line. Only the saved
    // slip's own lines are taken.
    line(purchase(), "CGD20240315999", "KKKL", "可口可乐", "瓶", "100", "1");   // another slip's line
    // Total 12 less discount 2 leaves 10 due. With 6 paid, 4 is owed.
    const Header h = header("CGD20240315001", "华联批发部", "12", "2", "6");
    saveSlip(purchase(), h, true);

    // Each line re-reads the goods row: 15 / 80.00 / 5.33, then 12 / 62.00 / 5.17.
    QCOMPARE(stockOf("KKKL"), QString("12 62.00 5.17"));
    // One cgfx row per line, each carrying the header's partner, handler and date.
    QCOMPARE(TestDb::count("cgfx", "dh='CGD20240315001' and ghs='华联批发部' and jsr='王小明' and rq='2024-03-15'"), 2);
    // Both lines of the saved slip are switched to yz, while the other slip's line stays dz.
    QCOMPARE(TestDb::count("cgglc", "dh='CGD20240315001' and bj='yz'"), 2);
    QCOMPARE(TestDb::count("cgglc", "dh='CGD20240315999' and bj='dz'"), 1);
    QCOMPARE(TestDb::scalar("select shbj||zhidan||kdrq from cgglz").toString(), QString("已审核系统管理员2024-03-15"));
    // Debt = due − paid: 10 − 6.
    QCOMPARE(TestDb::scalar("select qk from cgglz").toLongLong(), D("4").raw());
    // The payment ledger row holds the 6 actually paid, marked with the kind's business label and
    // the partner.
    QCOMPARE(TestDb::scalar("select je||bz||ghs||shbj from fkfx").toString(),
             QString::number(D("6").raw()) + "采购业务华联批发部已审核");
}

void TstSlipDomain::checkOutSale() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "10", "50", "5");
    // Retail lines store a cost price of 5 beside the selling price of 8. The profit check below
    // depends on it.
    line(retail(), "XSD20240315001", "KKKL", "可口可乐", "瓶", "3", "8", "dz", "5");
    line(retail(), "XSD20240315001", "KKKL", "可口可乐", "瓶", "-2", "8", "dz", "5");
    // Nothing received: no receipt row, and the whole receivable is owed.
    saveSlip(retail(), header("XSD20240315001", "散客", "8", "0", "0"), true);
    // 10 − 3 + 2 = 9 units, valued at 9 × 5 = 45. Neither line changes the unit cost.
    QCOMPARE(stockOf("KKKL"), QString("9 45.00 5.00"));
    QCOMPARE(TestDb::count("skfx"), 0);
    QCOMPARE(TestDb::scalar("select qk from xsglz").toLongLong(), D("8").raw());
    // Profits are 24 − 15 = 9 and −16 − (−10) = −6, summing to 3.
    QCOMPARE(TestDb::scalar("select sum(maoli) from xsfx where kh='散客'").toLongLong(), D("3").raw());

    // Wholesale lines live in the same xsglc table as retail but under the PFD prefix.
    line(wholesale(), "PFD20240315001", "KKKL", "可口可乐", "瓶", "1", "7", "dz", "5");
    // Paid defaults to the full 7 here. A receipt row is written, labelled for wholesale, unlike
    // the retail slip that received nothing.
    saveSlip(wholesale(), header("PFD20240315001", "张记", "7"), true);
    QCOMPARE(TestDb::scalar("select bz||kh from skfx").toString(), QString("批发业务张记"));
}

void TstSlipDomain::checkOutMovement() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "10", "50", "5");
    line(movement(), "YDD20240315001", "KKKL", "可口可乐", "瓶", "-2", "5");
    line(movement(), "YDD20240315001", "KKKL", "可口可乐", "瓶", "3", "7");
    // For a movement the partner field carries the movement type. It reappears as lx in the rkfx
    // rows.
    Header h = header("YDD20240315001", "报损", "11");
    saveSlip(movement(), h, true);
    // −2 and +3 both move at the goods' unit cost of 5: 11 units worth 55. The 7 on the second
    // line is ignored.
    QCOMPARE(stockOf("KKKL"), QString("11 55.00 5.00"));
    QCOMPARE(TestDb::count("rkfx", "lx='报损' and dh='YDD20240315001'"), 2);
    // A movement has no money side, so neither money ledger gets a row.
    QCOMPARE(TestDb::count("fkfx") + TestDb::count("skfx"), 0);
}

void TstSlipDomain::goodsGoneMakesUnknownRow_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("stock");
    // Purchase and movement both value the new row at the line price: 4 × 2.5 = 10, so the unit
    // cost is 2.50.
    QTest::newRow("purchase") << Kind::Purchase << "4 10.00 2.50";
    // A sale builds the unknown row from the line's own cost price of 2. Selling 4 from nothing
    // leaves −4 valued at −8.
    QTest::newRow("sale") << Kind::Retail << "-4 -8.00 2.00";
    QTest::newRow("movement") << Kind::Movement << "4 10.00 2.50";
}

void TstSlipDomain::goodsGoneMakesUnknownRow() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, stock);
    TestDb db;
    const KindDesc& k = kindDesc(kind);
    // The goods exist under the same code but a different unit. The line's unit does not match, so
    // a second row must be created instead of touching this one.
    goods("QDPJ", "青岛啤酒", "瓶", "10", "50", "5");   // same code, another unit
    const QString dh = k.prefix + "20240315001";
    line(k, dh, "QDPJ", "青岛啤酒", "箱", "4", "2.5", "dz", "2");
    saveSlip(k, header(dh, "某人", "10"), true);
    QCOMPARE(TestDb::count("sp"), 2);
    // The created row gets lb 未知 rather than the category of the existing same-code row.
    QCOMPARE(TestDb::scalar("select lb from sp where dw='箱'").toString(), QString("未知"));
    const QVariantList v{TestDb::scalar("select kcsl from sp where dw='箱'"), TestDb::scalar("select kcje from sp where dw='箱'"),
                         TestDb::scalar("select kcjg from sp where dw='箱'")};
    QCOMPARE(QString("%1 %2 %3").arg(Decimal::fromRaw(v[0].toLongLong()).toString(),
                                     Decimal::fromRaw(v[1].toLongLong()).format00(),
                                     Decimal::fromRaw(v[2].toLongLong()).format00()),
             stock);
}

void TstSlipDomain::hangThenCheckOutAuditsOnce() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "0", "0", "0");
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "2", "3");
    // Hanging (check-out false) returns the header id. Passing that id later makes the second save
    // update this header instead of inserting another.
    const qint64 id = saveSlip(purchase(), header("CGD20240315001", "甲", "6", "0", "0"), false);
    // Hung: nothing moved.
    QCOMPARE(stockOf("KKKL"), QString("0 0.00 0.00"));
    QCOMPARE(TestDb::count("cgfx"), 0);
    QCOMPARE(TestDb::scalar("select shbj from cgglz").toString(), QString("未审核"));
    // Taken up again: one more line, one saved line deleted, then checked out.
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "1", "3");
    // A line marked ds is removed by the check-out and moves no stock. The later stock total of 3
    // therefore counts only the 2 and the 1.
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "5", "3", "ds");
    // Partner 乙 replaces 甲 on the same header row. Total 9 is the 2 + 1 units at 3.
    saveSlip(purchase(), header("CGD20240315001", "乙", "9"), true, id);
    QCOMPARE(TestDb::count("cgglz"), 1);
    QCOMPARE(TestDb::scalar("select ghs||shbj from cgglz").toString(), QString("乙已审核"));
    // From an empty stock, 3 units at 3 give value 9 and unit cost 3.
    QCOMPARE(stockOf("KKKL"), QString("3 9.00 3.00"));
    QCOMPARE(TestDb::count("cgglc"), 2);
    QCOMPARE(TestDb::count("cgfx"), 2);
}

void TstSlipDomain::failedSaveWritesNothing() {
    TestDb db;
    // The stock's value cannot take the line: the audit fails after the header and the ledger row.
    goods("KKKL", "可口可乐", "瓶", "10", "922337203685477", "5");
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "5", "6");
    // The save is expected to fail with Db::Error. The counts after it show the header and ledger
    // rows written before the failure were rolled back.
    QVERIFY_THROWS_EXCEPTION(Db::Error, saveSlip(purchase(), header("CGD20240315001", "甲", "30", "0", "30"), true));
    QCOMPARE(TestDb::count("cgglz") + TestDb::count("cgfx") + TestDb::count("fkfx"), 0);
    QCOMPARE(stockOf("KKKL"), QString("10 922337203685477.00 5.00"));
    // The working line is still dz, so the user can retry or edit after the failure.
    QCOMPARE(TestDb::count("cgglc", "bj='dz'"), 1);
}

// Another PC saved the number on screen first: this slip and its lines take the next free one.
void TstSlipDomain::takenNumberMovesOn() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "10", "50", "5");
    // Numbers 001 and 002 are already saved, so the slip on screen under 001 must move to 003.
    TestDb::exec("insert into cgglz (dh, kdrq) values ('CGD20240315001', '2024-03-15'), ('CGD20240315002', '2024-03-15')");
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "5", "6");
    // A second working line under 001 belongs to another window, identified by its hh value.
    TestDb::exec("insert into cgglc (dh, bj, hh, txm, ppgg, dw, sl, jg, je) values "
                 "('CGD20240315001', 'dz', 'other/TFtjcgd1', 'KKKL', '可口可乐', '瓶', ?, ?, ?)",
                 {R("1"), R("1"), R("1")});
    QString saved;
    // saved receives the number actually used, which the window needs when it differs from the one
    // on screen.
    saveSlip(purchase(), header("CGD20240315001", "甲", "30"), true, 0, &saved);
    QCOMPARE(saved, QString("CGD20240315003"));
    // Header, ledger and stock all follow the moved number. The moved line counts in hjsl as 5,
    // and the other window's quantity 1 is excluded.
    QCOMPARE(TestDb::scalar("select hjsl from cgglz where dh='CGD20240315003'").toLongLong(), qlonglong(D("5").raw()));
    QCOMPARE(TestDb::count("cgfx", "dh='CGD20240315003'"), 1);
    QCOMPARE(stockOf("KKKL"), QString("15 80.00 5.33"));
    // The other window's line stays where it was, still its own.
    QCOMPARE(TestDb::count("cgglc", "dh='CGD20240315001' and bj='dz' and hh='other/TFtjcgd1'"), 1);
    // The moved line is committed under 003 with an empty owner.
    QCOMPARE(TestDb::count("cgglc", "dh='CGD20240315003' and bj='yz' and hh=''"), 1);
}

void TstSlipDomain::editingAVanishedSlipIsRefused() {
    TestDb db;
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "1", "1", "yz");
    const qint64 id = saveSlip(purchase(), header("CGD20240315001", "甲", "1", "0", "0"), false);
    // Simulates another PC deleting the hung header between hang and check-out.
    TestDb::exec("delete from cgglz");
    // Saving with a stale id is refused with Db::Error rather than inserting a fresh header. No
    // ledger or goods rows appear.
    QVERIFY_THROWS_EXCEPTION(Db::Error, saveSlip(purchase(), header("CGD20240315001", "甲", "1"), true, id));
    QCOMPARE(TestDb::count("cgfx") + TestDb::count("sp"), 0);
}

void TstSlipDomain::workingLinesStayWithTheirSlip() {
    TestDb db;
    const KindDesc& k = retail();
    // A hung slip being edited and a new slip, open side by side.
    line(k, "XSD20240301001", "A", "甲", "个", "1", "1", "yz");
    line(k, "XSD20240301001", "B", "乙", "个", "1", "1", "ds");
    line(k, "XSD20240301001", "C", "丙", "个", "1", "1", "dz");
    line(k, "PFD20240315001", "D", "丁", "个", "1", "1", "dz");
    // Discarding restores the saved state of this slip only. The yz line stays, the ds mark
    // reverts to yz, and the dz line is deleted. The PFD line is untouched.
    discardLines(k, "XSD20240301001");
    QCOMPARE(TestDb::scalar("select group_concat(txm||bj, ',') from (select * from xsglc order by id) t").toString(),
             QString("Ayz,Byz,Ddz"));
    line(k, "XSD20240301001", "E", "戊", "个", "1", "1", "dz");
    TestDb::exec("update xsglc set bj='ds' where txm='A'");
    // Committing does the opposite: the ds line A is deleted and the dz line E becomes yz.
    commitLines(k, "XSD20240301001");
    QCOMPARE(TestDb::scalar("select group_concat(txm||bj, ',') from (select * from xsglc order by id) t").toString(),
             QString("Byz,Ddz,Eyz"));
    // Another window's lines under the same number (another PC's new slip) are its own.
    TestDb::exec("insert into xsglc (dh, bj, hh) values ('PFD20240315001', 'dz', 'a/TFtjpfd1'), "
                 "('PFD20240315001', 'dz', 'b/TFtjpfd1')");
    // Scoped by owner, commit and discard act only on rows with that hh. The a row becomes yz with
    // its owner cleared, and the b row is deleted. D, with no owner, stays dz.
    commitLines(k, "PFD20240315001", "a/TFtjpfd1");
    discardLines(k, "PFD20240315001", "b/TFtjpfd1");
    QCOMPARE(TestDb::scalar("select group_concat(txm||bj||hh, ',') from (select * from xsglc order by id) t").toString(),
             QString("Byz,Ddz,Eyz,yz"));
}

// ---------------------------------------------------------------- un-audit and delete

void TstSlipDomain::unauditTakesStockBack_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QStringList>("before");   // stock, value, unit cost
    QTest::addColumn<QStringList>("line");     // quantity, price, unit cost
    QTest::addColumn<QString>("after");
    // Taking back 10 at 5 removes the line's 50 from 140, leaving 90 over 20 units, a unit cost of
    // 4.50.
    QTest::newRow("purchase") << Kind::Purchase << QStringList{"30", "140", "4.6667"} << QStringList{"10", "5", "0"}
                              << "20 90.00 4.50";
    // Emptying the stock zeroes the value and keeps the cost of 5, as in purchaseStock.
    QTest::newRow("purchase to zero") << Kind::Purchase << QStringList{"10", "50", "5"} << QStringList{"10", "6", "0"}
                                      << "0 0.00 5.00";
    // The 3 return at the current unit cost. The value is recomputed as 8 × 2.3456 = 18.7648,
    // shown as 18.76, rather than 11.73 plus the line's cost.
    QTest::newRow("sale") << Kind::Wholesale << QStringList{"5", "11.73", "2.3456"} << QStringList{"3", "4", "2"}
                          << "8 18.76 2.35";
    QTest::newRow("movement out") << Kind::Movement << QStringList{"6", "30", "5"} << QStringList{"-4", "5", "0"}
                                  << "10 50.00 5.00";
}

void TstSlipDomain::unauditTakesStockBack() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QStringList, before);
    QFETCH(QStringList, line);
    QFETCH(QString, after);
    TestDb db;
    const KindDesc& k = kindDesc(kind);
    const QString dh = k.prefix + "20240315001";
    ::line(k, dh, "KKKL", "可口可乐", "瓶", qPrintable(line[0]), qPrintable(line[1]), "dz", qPrintable(line[2]));
    // A zero total with nothing paid passes the money rules. The cases then depend only on the
    // stock written next.
    saveSlip(k, header(dh, "某某", "0", "0", "0"), true);
    // Overwrites the stock after the check-out, so the un-audit works from a known state whatever
    // the check-out did.
    TestDb::exec("update sp set kcsl=?, kcje=?, kcjg=?",
                 {R(qPrintable(before[0])), R(qPrintable(before[1])), R(qPrintable(before[2]))});
    unauditSlip(k, dh);
    QCOMPARE(stockOf("KKKL"), after);
    QCOMPARE(TestDb::scalar(QString("select shbj from %1").arg(k.headerTable)).toString(), QString("未审核"));
    // Un-auditing removes the slip's ledger rows but keeps its lines as saved (yz), ready to be
    // edited and checked out again.
    QCOMPARE(TestDb::count(k.ledgerTable), 0);
    QCOMPARE(TestDb::count(k.lineTable, "bj='yz'"), 1);
}

void TstSlipDomain::unauditOnlyOnce() {
    TestDb db;
    // No goods row exists, so the check-out itself creates an unknown row for this code.
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "2", "3");
    saveSlip(purchase(), header("CGD20240315001", "甲", "6"), true);
    QCOMPARE(TestDb::count("fkfx"), 1);
    // The goods were deleted since: taking the line back makes an unknown row with negative stock.
    TestDb::exec("delete from sp");
    // With the goods row deleted again, taking back the 2 units creates a fresh row at −2. The
    // value −6 uses the line price 3.
    unauditSlip(purchase(), "CGD20240315001");
    QCOMPARE(TestDb::scalar("select lb from sp").toString(), QString("未知"));
    QCOMPARE(stockOf("KKKL"), QString("-2 -6.00 3.00"));
    QCOMPARE(TestDb::count("fkfx"), 0);
    try {
        unauditSlip(purchase(), "CGD20240315001");
        QFAIL("a hung slip was un-audited again");
    } catch (const Db::Error& e) {
        // The second un-audit is refused with AlreadyUnaudited. The check after the catch shows
        // the stock was not taken back twice.
        QCOMPARE(e.text(), AlreadyUnaudited);
    }
    QCOMPARE(stockOf("KKKL"), QString("-2 -6.00 3.00"));
}

// An audited slip is not deleted: its stock and money would stay without a ledger row to
// explain them. A hung one goes with its lines and moves nothing.
void TstSlipDomain::deleteOnlyHungSlips() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "0", "0", "0");
    line(purchase(), "CGD20240315001", "KKKL", "可口可乐", "瓶", "2", "3");
    line(purchase(), "CGD20240315002", "KKKL", "可口可乐", "瓶", "1", "3");
    saveSlip(purchase(), header("CGD20240315001", "甲", "6"), true);
    saveSlip(purchase(), header("CGD20240315002", "甲", "3", "0", "0"), false);
    // Journal rows are counted before the refused delete, to show that a refusal leaves no journal
    // entry.
    const qint64 journal = TestDb::count("czrz");
    try {
        deleteSlip(purchase(), "CGD20240315001");
        QFAIL("an audited slip was deleted");
    } catch (const Refused& e) {
        // The refusal comes as Refused, a different type from the Db::Error used for a slip
        // already un-audited.
        QCOMPARE(e.text(), QString("审核数据不可修改，请先反审核！"));
    }
    QCOMPARE(stockOf("KKKL"), QString("2 6.00 3.00"));
    QCOMPARE(TestDb::count("fkfx"), 1);
    QCOMPARE(TestDb::count("cgfx"), 1);
    QCOMPARE(TestDb::count("cgglc"), 2);
    QCOMPARE(TestDb::count("cgglz"), 2);
    QCOMPARE(TestDb::count("czrz"), journal);

    // Deleting a hung slip removes its header and lines and adds exactly one czrz row. The audited
    // slip's stock is unchanged.
    QVERIFY(deleteSlip(purchase(), "CGD20240315002"));
    QCOMPARE(stockOf("KKKL"), QString("2 6.00 3.00"));
    QCOMPARE(TestDb::scalar("select group_concat(dh) from cgglz").toString(), QString("CGD20240315001"));
    QCOMPARE(TestDb::scalar("select group_concat(dh) from cgglc").toString(), QString("CGD20240315001"));
    QCOMPARE(TestDb::count("czrz"), journal + 1);
}

// ---------------------------------------------------------------- money entered later

void TstSlipDomain::unauditLeavesLaterPaymentsAlone_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::newRow("payment of a purchase") << Kind::Purchase;
    QTest::newRow("receipt of a sale") << Kind::Retail;
}

// A slip checked out with 40 of 100 paid, then paid 25 in the finance window.
void TstSlipDomain::unauditLeavesLaterPaymentsAlone() {
    QFETCH(Slips::Kind, kind);
    TestDb db;
    const KindDesc& k = kindDesc(kind);
    // Sales slips pair with the receipt side and purchases with the payment side. The money ledger
    // table is taken from that side.
    const Payments::Side& side = k.sales() ? Payments::receiptSide() : Payments::paymentSide();
    const QString dh = k.prefix + "20240315001";
    goods("KKKL", "可口可乐", "瓶", "50", "250", "5");
    line(k, dh, "KKKL", "可口可乐", "瓶", "10", "10", "dz", "5");
    // 10 units at 10 make 100 due, with 40 paid at check-out, leaving 60 owed.
    const qint64 id = saveSlip(k, header(dh, "华联", "100", "0", "40"), true);
    // The later payment records 60 owing and 25 paid. Saved audited, it counts against the slip.
    const Payments::Payment later25{"2024-03-16", dh, "华联", D("60"), D("25"), "李会计", "补款"};
    QVERIFY(std::holds_alternative<qint64>(Payments::savePayment(side, later25)));
    // The check-out's own row has ly 结单, so the later payment is the one row with empty ly.
    auto laterId = [&] {
        return TestDb::scalar(QString("select id from %1 where ly=''").arg(side.slip->moneyLedger)).toLongLong();
    };
    const QString later = "2024-03-16|25|李会计|补款";
    auto laterRow = [&] {
        // je/10000 converts the raw amount to whole units, for example 250000 to 25, so the row
        // can be compared as text.
        return TestDb::scalar(QString("select rq||'|'||(je/10000)||'|'||jsr||'|'||bz from %1 where ly=''").arg(side.slip->moneyLedger))
            .toString();
    };
    auto paidAndDebt = [&] {
        return TestDb::scalar(QString("select (%1/10000)||'/'||(qk/10000) from %2").arg(k.paidField, k.headerTable)).toString();
    };
    const QString stock = stockOf("KKKL");

    // While the payment counts on the slip, the un-audit says what to un-audit first.
    try {
        unauditSlip(k, dh);
        QFAIL("un-audited with a later payment on it");
    } catch (const Refused& e) {
        // The refusal text comes from paymentsFirst(k), so the window and the test share one
        // message.
        QCOMPARE(e.text(), paymentsFirst(k));
    }
    QCOMPARE(stockOf("KKKL"), stock);
    QCOMPARE(TestDb::count(k.ledgerTable), 1);
    // Two audited money rows at this point: the check-out's 40 and the later 25.
    QCOMPARE(TestDb::count(side.slip->moneyLedger, "shbj='已审核'"), 2);

    // Un-audited there first, the slip goes back; the payment stays on record as it was entered.
    Payments::unauditPayment(side, laterId());
    // Once the later payment is un-audited, the slip goes back. Only the check-out's money row is
    // removed, and the later row stays as entered.
    unauditSlip(k, dh);
    QCOMPARE(laterRow(), later);
    QCOMPARE(TestDb::count(side.slip->moneyLedger), 1);
    QCOMPARE(TestDb::count(k.ledgerTable), 0);

    // Checked out again, the check-out writes its own row; the later payment is still its
    // own row, and audited anew it counts on the slip again.
    saveSlip(k, header(dh, "华联", "100", "0", "40"), true, id);
    QCOMPARE(laterRow(), later);
    QCOMPARE(TestDb::count(side.slip->moneyLedger, "ly='结单' and shbj='已审核'"), 1);
    // Re-check-out writes 40 paid again and owes 60. The un-audited later payment is not counted
    // yet.
    QCOMPARE(paidAndDebt(), QString("40/60"));
    // Saving the payment again with its id re-audits it. Paid rises to 65 and the debt falls to
    // 35.
    QVERIFY(std::holds_alternative<qint64>(Payments::savePayment(side, later25, laterId())));
    QCOMPARE(paidAndDebt(), QString("65/35"));
    // 40 + 25 = 65, which is 650000 at the raw scale used here.
    QCOMPARE(TestDb::scalar(QString("select sum(je) from %1 where shbj='已审核'").arg(side.slip->moneyLedger)).toLongLong(), 650000LL);
    QCOMPARE(TestDb::count(side.slip->moneyLedger), 2);
}

// ---------------------------------------------------------------- totals, crashes, overflow

void TstSlipDomain::savedTotalsAreTheStoredLines() {
    TestDb db;
    goods("KKKL", "可口可乐", "瓶", "10", "50", "5");
    line(retail(), "XSD20240315001", "KKKL", "可口可乐", "瓶", "2", "8", "yz", "5");
    const qint64 id = saveSlip(retail(), header("XSD20240315001", "散客", "16", "0", "16"), false);
    // The line changed since it was hung (the line edit dialog writes at once).
    TestDb::exec("update xsglc set sl=?, je=?", {R("5"), R("40")});
    // The header still claims total 16. The check-out takes its totals from the stored lines
    // instead.
    saveSlip(retail(), header("XSD20240315001", "散客", "16", "0", "16"), true, id);
    // Totals come from the lines: 5 units, 40 total, 40 due. Only the 16 paid comes from the
    // header, so 40 − 16 = 24 is owed.
    QCOMPARE(TestDb::scalar("select (hjsl/10000)||'/'||(hjje/10000)||'/'||(yse/10000)||'/'||(qk/10000) from xsglz").toString(),
             QString("5/40/40/24"));
    QCOMPARE(stockOf("KKKL"), QString("5 25.00 5.00"));

    // Paid beyond what the lines come to: refused by the money rules, nothing written.
    line(retail(), "XSD20240315002", "KKKL", "可口可乐", "瓶", "1", "8", "dz", "5");
    try {
        // Paid defaults to the header's 16, but the only line comes to 8. The line-based due is
        // what the money rules check.
        saveSlip(retail(), header("XSD20240315002", "散客", "16"), true);
        QFAIL("saved paid beyond the due amount");
    } catch (const Refused& e) {
        QCOMPARE(e.text(), QString("收款单据，实收额不可大于应收额！"));
    }
    QCOMPARE(TestDb::count("xsglz"), 1);
    QCOMPARE(TestDb::count("xsfx"), 1);
    // The refused slip's line stays a working line.
    QCOMPARE(TestDb::count("xsglc", "dh='XSD20240315002' and bj='dz'"), 1);
}

void TstSlipDomain::recoveryPutsWorkingLinesBack() {
    TestDb db;
    // A retail slip and a wholesale slip in editing when the program stopped.
    line(retail(), "XSD20240301001", "A", "甲", "个", "1", "1", "yz");
    line(retail(), "XSD20240301001", "B", "乙", "个", "1", "1", "ds");
    line(retail(), "XSD20240301001", "C", "丙", "个", "1", "1", "dz");
    line(wholesale(), "PFD20240301001", "D", "丁", "个", "1", "1", "ds");
    line(wholesale(), "PFD20240301001", "E", "戊", "个", "1", "1", "dz");
    auto lines = [] {
        return TestDb::scalar("select group_concat(txm||bj, ',') from (select * from xsglc order by id) t").toString();
    };
    // The retail window opening leaves the wholesale slip's lines to the wholesale window.
    recoverWorkingLines(retail());
    QCOMPARE(lines(), QString("Ayz,Byz,Dds,Edz"));
    // Recovering every kind reverts D's mark to yz and deletes E.
    recoverAllWorkingLines();
    QCOMPARE(lines(), QString("Ayz,Byz,Dyz"));

    // Lines under a number no saved slip has are the new slip's leftovers; a saved slip's stay.
    line(purchase(), "CGD20240315001", "F", "己", "个", "1", "1", "yz");
    line(purchase(), "CGD20240315002", "G", "庚", "个", "1", "1", "yz");
    TestDb::exec("insert into cgglz (dh) values ('CGD20240315002')");
    // 001 has no header, so its lines are deleted even though marked yz. 002 has a header and its
    // line stays.
    clearOrphanLines(purchase(), "CGD20240315001");
    clearOrphanLines(purchase(), "CGD20240315002");
    QCOMPARE(TestDb::scalar("select group_concat(txm) from cgglc").toString(), QString("G"));
}

// A PC held a hung slip, marked one of its lines deleted and is gone (its program killed).
// Taken up and checked out on another PC, and recovered after, the slip's saved lines are its
// ledger's: the gone PC's mark is undone as the slip is taken up.
void TstSlipDomain::deletionOfAGonePcUndoneAtTakeUp() {
    TestDb db;
    goods("A", "甲", "个", "10", "10", "1");
    goods("B", "乙", "个", "10", "10", "1");
    const QString dh = "XSD20240315001";
    line(retail(), dh, "A", "甲", "个", "1", "5", "yz", "1");
    line(retail(), dh, "B", "乙", "个", "1", "7", "yz", "1");
    // The header is written directly with totals 12, the two lines at 5 and 7, as if already hung.
    TestDb::exec("insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yse, qk) values (?, '2024-03-15', '2024-03-15', '散客', ?, ?, ?, ?)",
                 {dh, R("2"), R("12"), R("12"), R("12")});
    // B is marked deleted under an owner that will never come back to discard it.
    TestDb::exec("update xsglc set bj='ds', hh='已关机的收银机/XSD' where txm='B'");
    const qint64 id = TestDb::scalar("select id from xsglz where dh=?", {dh}).toLongLong();
    // Taking the slip up must clear the gone owner's mark. Otherwise the window would show a total
    // of 5 instead of 12.
    QVERIFY(takeUp(retail(), id));
    // Paid as the window shows the slip taken up.
    Header h = header(dh, "散客", qPrintable(lineTotals(retail(), dh).total.toString()));
    // Saving under this window's owner ties the save to lines the window owns.
    h.owner = lineOwner(retail());
    saveSlip(retail(), h, true, id);
    letGo(retail(), id);
    recoverAllWorkingLines();
    // After check-out and a full recovery, neither line is left as a working dz line. Both lines
    // reached the ledger and B's stock fell by one.
    QCOMPARE(TestDb::count("xsglc", "dh=? and bj<>'dz'", {dh}), 2);
    QCOMPARE(TestDb::count("xsfx", "dh=?", {dh}), 2);
    QCOMPARE(TestDb::scalar("select sum(je) from xsfx where dh=?", {dh}).toLongLong(), D("12").raw());
    QCOMPARE(stockOf("B"), QString("9 9.00 1.00"));
}

// A stock value beyond range half-way through a check-out: nothing of it lands.
void TstSlipDomain::overflowWritesNothing() {
    TestDb db;
    // KKKL is listed first, so its stock is changed before the HUGE line overflows. The unchanged
    // KKKL stock afterwards shows the whole check-out was undone.
    goods("KKKL", "可口可乐", "瓶", "1", "1", "1");
    goods("HUGE", "金条", "根", "1", "900000000000000", "900000000000000");
    line(retail(), "XSD20240315001", "KKKL", "可口可乐", "瓶", "1", "3", "dz", "1");
    // Returning one unit brings HUGE to 2 units at a cost of 900000000000000. The raw value of
    // that product cannot be held, so DecimalOverflow is thrown mid-save.
    line(retail(), "XSD20240315001", "HUGE", "金条", "根", "-1", "1", "dz", "1");
    QVERIFY_THROWS_EXCEPTION(DecimalOverflow, saveSlip(retail(), header("XSD20240315001", "散客", "2"), true));
    QCOMPARE(TestDb::count("xsglz") + TestDb::count("xsfx") + TestDb::count("skfx"), 0);
    QCOMPARE(stockOf("KKKL"), QString("1 1.00 1.00"));
    // Both lines stay dz, so nothing was committed.
    QCOMPARE(TestDb::count("xsglc", "bj='dz'"), 2);
}

// A line from the entry row, for each kind: what it refuses first, and what it stores.
void TstSlipDomain::makeLine_data() {
    QTest::addColumn<Slips::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");   // "x": the box refused it
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("expected");   // "refusal|box" or "sl jg je cbje maoli"
    // Refusals are compared with the box as its integer value, for example "数量必须是数字！|" plus the
    // quantity box number.
    const QString goods = QString::number(int(LineBox::Goods)), qty = QString::number(int(LineBox::Quantity)),
                  price = QString::number(int(LineBox::Price));
    for (Kind k : {Kind::Purchase, Kind::Retail, Kind::Wholesale, Kind::Movement}) {
        const QString n = kindDesc(k).prefix + ": ";
        const bool sales = kindDesc(k).sales();
        // A name of only a space counts as empty and is refused against the goods box, before any
        // number is looked at.
        QTest::newRow(qPrintable(n + "name first")) << k << " " << "x" << "x" << "商品不可为空！|" + goods;
        QTest::newRow(qPrintable(n + "quantity no number")) << k << "可乐" << "x" << "x" << "数量必须是数字！|" + qty;
        // A zero quantity is refused before the price is checked, even though the price "x" is
        // also invalid.
        QTest::newRow(qPrintable(n + "quantity zero before price")) << k << "可乐" << "0" << "x" << "数量不可为零！|" + qty;
        QTest::newRow(qPrintable(n + "price no number")) << k << "可乐" << "3" << "x" << "单价必须是数字！|" + price;
        QTest::newRow(qPrintable(n + "amount to cents"))
            << k << "可乐" << "3" << "2.345" << (sales ? "3 2.345 7.04 6.15 0.89" : "3 2.345 7.04 0 0");
        // −2 × 2.5 = −5. The sales cost is −2 × 2.05 = −4.1 and the profit −5 − (−4.1) = −0.9.
        QTest::newRow(qPrintable(n + "return")) << k << "可乐" << "-2" << "2.5" << (sales ? "-2 2.5 -5 -4.1 -0.9" : "-2 2.5 -5 0 0");
        QTest::newRow(qPrintable(n + "product overflows"))
            << k << "可乐" << "900000000000000" << "100" << "数值超出范围！|" + qty;
    }
}

void TstSlipDomain::makeLine() {
    QFETCH(Slips::Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, expected);
    auto typed = [](const QString& text, const QString& caption) {
        // "x" models a box that failed to parse, carrying the text the window would show. Any
        // other text is parsed, so the refusal wording for bad numbers comes from Typed rather
        // than makeLine.
        return text == "x" ? Typed{std::nullopt, caption + "必须是数字！"} : Typed{Decimal::parse(text), {}};
    };
    // D("2.05") is the unit cost handed to makeLine. It is the cost behind every sales row's
    // expected cost and profit.
    const auto made = Slips::makeLine(kindDesc(kind), {"KKKL", name, "瓶", typed(quantity, "数量"), typed(price, "单价"), D("2.05")});
    if (const auto* r = std::get_if<LineRefusal>(&made)) {
        QCOMPARE(r->text + "|" + QString::number(int(r->box)), expected);
        return;
    }
    const Line& l = std::get<Line>(made);
    QCOMPARE(QStringList({l.quantity.toString(), l.price.toString(), l.amount.toString(), l.cost.toString(),
                          l.profit.toString()})
                 .join(' '),
             expected);
    QCOMPARE(l.code + l.name + l.unit, QString("KKKL可乐瓶"));
}

// Working lines as the window adds, deletes and edits them, with the slip's totals after each.
void TstSlipDomain::workingLines_data() {
    // When true, the two lines belong to a hung header. When false, they are a new slip's lines
    // with no header.
    QTest::addColumn<bool>("takenUp");   // the slip was hung and taken up again
    QTest::addColumn<QString>("which");  // "saved" or "added"
    QTest::addColumn<int>("gone");       // LineGone
    QTest::addColumn<QString>("afterDelete");    // "hjsl hjje" of the lines on screen
    QTest::addColumn<QString>("afterDiscard");   // after the window closes without saving
    // A saved line of a taken-up slip is only marked, leaving 2 at 10 (A and C). Discarding
    // restores B and drops C, giving 2 at 11.
    QTest::newRow("saved line of a taken-up slip: marked") << true << "saved" << int(LineGone::Marked) << "2 10" << "2 11";
    // The added line C is deleted outright, leaving A and B at 2 and 11. The discard finds nothing
    // more to change.
    QTest::newRow("line added since: gone") << true << "added" << int(LineGone::Deleted) << "2 11" << "2 11";
    // With no header, B is deleted even though its bj is yz. Discarding then drops C, leaving only
    // A at 1 and 6.
    QTest::newRow("line of a new slip: gone") << false << "saved" << int(LineGone::Deleted) << "2 10" << "1 6";
}

void TstSlipDomain::workingLines() {
    QFETCH(bool, takenUp);
    QFETCH(QString, which);
    QFETCH(int, gone);
    QFETCH(QString, afterDelete);
    QFETCH(QString, afterDiscard);
    TestDb db;
    const KindDesc& k = retail();
    const QString dh = "XSD20240315001";
    line(k, dh, "A", "可乐", "瓶", "1", "6", "yz", "4");
    line(k, dh, "B", "雪碧", "瓶", "1", "5", "yz", "3");
    // Only the taken-up rows hang a header. That header is what makes deleteWorkingLine mark
    // instead of delete.
    if (takenUp) saveSlip(k, header(dh, "张三", "11"), false);
    auto made = Slips::makeLine(k, {"C", "芬达", "瓶", {D("1"), {}}, {D("4"), {}}, D("3")});
    // An empty owner: the lines written here and by line() share it, so lineTotals counts them
    // all.
    const QString me;   // no window: the totals count its lines
    const qint64 added = addWorkingLine(k, dh, std::get<Line>(made), me);
    const qint64 saved = TestDb::scalar("select id from xsglc where txm='B'").toLongLong();
    auto totals = [&] {
        const Totals t = lineTotals(k, dh);
        return t.quantity.toString() + " " + t.total.toString();
    };
    // A 6 + B 5 + C 4 = 15 over 3 units.
    QCOMPARE(totals(), QString("3 15"));

    // The third argument says whether the slip was taken up, and it picks between a mark and a
    // real delete.
    QCOMPARE(int(deleteWorkingLine(k, which == "saved" ? saved : added, takenUp, me)), gone);
    QCOMPARE(totals(), afterDelete);
    discardLines(k, dh, me);
    QCOMPARE(totals(), afterDiscard);

    // An edit keeps the line's own unit cost, whatever the goods cost now.
    const qint64 first = TestDb::scalar("select id from xsglc where txm='A'").toLongLong();
    // The goods now cost 9, but the edited line must keep its stored cost price of 4.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcjg) values ('饮料', 'A', '可乐', '瓶', ?)", {R("9")});
    const auto edited = editedLine(k, first, {D("2"), {}}, {D("6.5"), {}});
    const Line& l = std::get<Line>(edited);
    editWorkingLine(k, first, l);
    QStringList stored;
    for (const char* f : {"sl", "je", "cbjg", "cbje", "maoli"})
        stored << Decimal::fromRaw(TestDb::scalar(QString("select %1 from xsglc where id=?").arg(f), {first}).toLongLong()).toString();
    // 2 × 6.5 = 13, cost 2 × 4 = 8, profit 13 − 8 = 5. The cost price stays 4 rather than 9.
    QCOMPARE(stored.join(' '), QString("2 13 4 8 5"));
    const auto refused = editedLine(k, first, {D("0"), {}}, {D("1"), {}});
    // Editing uses the same zero-quantity refusal as makeLine.
    QCOMPARE(std::get<LineRefusal>(refused).text, QString("数量不可为零！"));
}

// A line typed does not wait for the disk; the save that makes the slip is one durable
// commit, whatever lines were typed before it.
void TstSlipDomain::onlySavesWaitForTheDisk() {
    if (testOnServer()) QSKIP("the server's commits are not SQLite's file syncs");
    TestDb db;
    const KindDesc& k = retail();
    const QString dh = "XSD20240315001";
    goods("A", "可乐", "瓶", "10", "40", "4");
    // Returns the number of syncs the shim saw on the test database file while work ran.
    auto syncs = [&](const std::function<void()>& work) {
        const qint64 before = PowerCut::syncsOf(db.dbPath());
        work();
        return PowerCut::syncsOf(db.dbPath()) - before;
    };
    const Line l = std::get<Line>(Slips::makeLine(k, {"A", "可乐", "瓶", {D("1"), {}}, {D("6"), {}}, D("4")}));
    qint64 id = 0;
    // Clearing orphans, adding, editing and deleting working lines each cause no sync.
    QCOMPARE(syncs([&] { clearOrphanLines(k, dh); }), 0);
    QCOMPARE(syncs([&] { id = addWorkingLine(k, dh, l, QString()); }), 0);
    QCOMPARE(syncs([&] { editWorkingLine(k, id, l); }), 0);
    QCOMPARE(syncs([&] { deleteWorkingLine(k, id, false, QString()); }), 0);
    QCOMPARE(syncs([&] { addWorkingLine(k, dh, l, QString()); }), 0);
    QCOMPARE(syncs([&] { addWorkingLine(k, dh, l, QString()); }), 0);
    // The check-out is one durable commit however many lines it carries. Two lines give one sync
    // and move the stock 10 → 8 at cost 4.
    QCOMPARE(syncs([&] { saveSlip(k, header(dh, "散客", "12"), true); }), 1);
    QCOMPARE(TestDb::count("xsfx", "dh=?", {dh}), 2);
    QCOMPARE(stockOf("A"), QString("8 32.00 4.00"));
    // The next slip's lines go as the window closes: no wait either.
    addWorkingLine(k, "XSD20240315002", l, QString());
    // Closing a window without saving and recovering at start-up also cause no sync.
    QCOMPARE(syncs([&] { discardLines(k, "XSD20240315002"); }), 0);
    QCOMPARE(syncs([&] { recoverAllWorkingLines(); }), 0);
}

// Provides main(). The .moc include after it builds the meta-object for the test class defined in
// this .cpp.
QTEST_MAIN(TstSlipDomain)
#include "tst_slipdomain.moc"
