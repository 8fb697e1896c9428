// The owner's finance figures: a statement of account against a sequence worked out by hand
// (returns, refunds at the check-out and later, over-payment), the ageing buckets at their
// edges, the daily closing per operator, and their windows' printing and export.
#include "domain/finance/closing.h"
#include "domain/finance/incomeexpense.h"
#include "domain/finance/statements.h"
#include "ui/finance/statementwindows.h"
#include "ui/finance/methodwindows.h"
#include "domain/records/overview.h"

#include "data/dm.h"
#include "data/session.h"
#include "ui/print/preview.h"
#include "ui/export.h"
#include "domain/slips/slipdomain.h"
#include "support/testkit.h"
#include "ui/panelbar.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace Statements;

namespace {

// Ties one side of the ledger to how its slips are saved. The payment side goes with purchase
// slips and the receipt side with wholesale slips, and prefix starts every slip number the tests
// make for that side.
struct SideCase {
    const Payments::Side* side;
    Slips::Kind kind;
    QString prefix;
};

// Picks the side for a data row, so one set of hand-worked numbers is checked for suppliers
// (purchase, prefix CGD) and for customers (wholesale, prefix PFD).
SideCase sideCase(bool purchase) {
    return purchase ? SideCase{&Payments::paymentSide(), Slips::Kind::Purchase, "CGD"}
                    : SideCase{&Payments::receiptSide(), Slips::Kind::Wholesale, "PFD"};
}

// A slip of one line, `sl` at `jg`, `paid` paid at the check-out, dated `date`.
void slip(const SideCase& c, const QString& dh, const QString& party, const char* sl, const char* jg,
          const char* paid, const QString& date, bool audited = true) {
    // Only the date goes on the fixture; audited is passed to savedSlip separately, and
    // statementByHand passes false for its March 11 slip so that slip stays out of every balance.
    SlipFixture f;
    f.date = date;
    savedSlip(c.kind, dh, party, sl, jg, paid, audited, f);
}

// A payment or receipt entered afterwards, as the entry dialog saves it.
void pay(const SideCase& c, const QString& date, const QString& dh, const char* amount) {
    // The amount must be entered against a slip that findDebtSlip can find on this side; when it
    // finds nothing, the failure message shows the slip number.
    const Payments::Side& side = *c.side;
    const auto debt = Payments::findDebtSlip(side, dh);
    QVERIFY2(debt, qPrintable(dh));
    // The party and the outstanding debt come from the found slip, so callers give only date,
    // number and amount; a negative amount is a refund, as with the -20 in statementByHand.
    const auto saved =
        Payments::savePayment(side, Payments::Payment{date, dh, debt->party, debt->debt, D(amount), "李四", {}});
    // savePayment answers with a variant; if it holds a Refusal, the save was refused and its text
    // becomes the failure message.
    const auto* refused = std::get_if<Payments::Refusal>(&saved);
    QVERIFY2(!refused, refused ? qPrintable(refused->text) : "");
}

// Flattens a statement line to date|number|what|due|paid|balance, so a whole statement compares as
// one string list; opening and closing lines have no number, giving for example
// 2024-03-01||期初余额|0|0|70.
QString lineText(const Line& l) {
    return QStringList{l.date, l.number, l.what, l.due.toString(), l.paid.toString(), l.balance.toString()}.join(u'|');
}

// Sums qk over the side's audited slip headers for the party and reads it as raw Decimal units
// through fromRaw; this is the figure the all-dates statement closing must match.
Decimal debtsOf(const Payments::Side& side, const QString& party) {
    return Decimal::fromRaw(TestDb::scalar(QString("select sum(qk) from %1 where shbj='已审核' and %2=?")
                                               .arg(side.slip->headerTable, side.slip->partnerField),
                                           {party})
                                .toLongLong());
}

} // namespace

class TstStatements : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, putting the administrator back as
    // session user after the tests that switch operators.
    void init() { Session::set("系统管理员", true, true); }

    void statementByHand_data();
    void statementByHand();
    void ageingEdges_data();
    void ageingEdges();
    void closingPerOperator();
    void moneyByMethod();
    void windowsPrintAndExport();
};

void TstStatements::statementByHand_data() {
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QStringList>("words");   // slip, later money, return slip, refund at check-out, money, refund
    // The six words are the descriptions the statement shows, in the order of the expected lines;
    // only the check-out refund's word is the same for both sides.
    QTest::newRow("supplier") << true
                              << QStringList{"采购入库", "采购付款", "采购退货", "结单退款", "采购付款", "采购退款"};
    QTest::newRow("customer") << false
                              << QStringList{"批发出库", "销售收款", "批发退货", "结单退款", "销售收款", "销售退款"};
}

// Before March: 100 due, 30 paid at the check-out (opening 70). In March: a slip of 100, the
// February debt paid (70), a return of 20 refunded at once, 120 paid on the March slip (20
// too much), the 20 refunded; an April slip stays outside. Other parties, hung slips and
// un-audited money count nowhere.
void TstStatements::statementByHand() {
    QFETCH(bool, purchase);
    QFETCH(QStringList, words);
    TestDb db;
    const SideCase c = sideCase(purchase);
    const QString p = c.prefix;
    // 10 × 10 = 100 with 30 paid at once, so 70 is owed before March and becomes the opening
    // balance.
    slip(c, p + "20240215001", "甲", "10", "10", "30", "2024-02-15");
    // 20 × 5 = 100 due on March 5, with nothing paid.
    slip(c, p + "20240305001", "甲", "20", "5", "0", "2024-03-05");
    // A return of 4 at 5 gives -20 due, refunded at once with -20 paid, which shows as two lines
    // on March 10.
    slip(c, p + "20240310001", "甲", "-4", "5", "-20", "2024-03-10");
    // Another party's slip, so neither it nor its later payment reaches 甲's statement.
    slip(c, p + "20240310002", "乙", "1", "999", "0", "2024-03-10");
    // Un-audited, so its 500 is in neither the March statement nor the all-dates closing.
    slip(c, p + "20240311001", "甲", "1", "500", "0", "2024-03-11", false);
    // Dated April 2: outside March, but inside the all-dates statement below.
    slip(c, p + "20240402001", "甲", "10", "5", "0", "2024-04-02");
    pay(c, "2024-03-08", p + "20240215001", "70");
    // Paying 120 against the March slip's 100 overpays by 20 and takes the balance to -20; the -20
    // refund on March 20 brings it back to 0.
    pay(c, "2024-03-12", p + "20240305001", "120");
    pay(c, "2024-03-20", p + "20240305001", "-20");
    pay(c, "2024-03-21", p + "20240310002", "9");
    // Turns 乙's later payment back to un-audited in the money ledger, so the one money row not
    // belonging to 甲 is also un-audited.
    TestDb::exec(QString("update %1 set shbj='未审核' where dh=?").arg(c.side->slip->moneyLedger), {p + "20240310002"});

    const Statement s = statementOf(*c.side, "甲", QDate(2024, 3, 1), QDate(2024, 3, 31));
    QStringList got;
    for (const Line& l : s.lines) got << lineText(l);
    // Builds an expected line; an empty serial leaves the number field blank, and otherwise the
    // side's prefix goes in front.
    auto line = [&p](const char* date, const char* serial, const QString& what, const char* rest) {
        return QStringList{date, serial[0] ? p + serial : QString(), what, rest}.join(u'|');
    };
    // The balance runs 70, +100 = 170, -70 paid = 100, -20 return = 80; the -20 refund paid raises
    // it back to 100, then -120 = -20, and the -20 refund = 0. The closing line totals due 100 -
    // 20 = 80 and paid 70 - 20 + 120 - 20 = 150.
    const QStringList expected = {line("2024-03-01", "", "期初余额", "0|0|70"),
                                  line("2024-03-05", "20240305001", words[0], "100|0|170"),
                                  line("2024-03-08", "20240215001", words[1], "0|70|100"),
                                  line("2024-03-10", "20240310001", words[2], "-20|0|80"),
                                  line("2024-03-10", "20240310001", words[3], "0|-20|100"),
                                  line("2024-03-12", "20240305001", words[4], "0|120|-20"),
                                  line("2024-03-20", "20240305001", words[5], "0|-20|0"),
                                  line("2024-03-31", "", "期末余额", "80|150|0")};
    QCOMPARE(got, expected);
    QCOMPARE(s.opening, D("70"));
    QCOMPARE(s.closing, D("0"));

    // Over all dates the balance is what the payables or receivables list shows for the party.
    const Statement all = statementOf(*c.side, "甲", QDate(2000, 1, 1), QDate(2099, 12, 31));
    // Over all dates, due is 100 + 100 - 20 + 50 (the April slip) = 230 and paid is 30 - 20 + 70 +
    // 120 - 20 = 180, leaving 50.
    QCOMPARE(all.closing, D("50"));
    QCOMPARE(all.closing, debtsOf(*c.side, "甲"));
    // A party with no slips still gets its opening and closing lines, and nothing else.
    QCOMPARE(statementOf(*c.side, "丙", QDate(2024, 3, 1), QDate(2024, 3, 31)).lines.size(), 2);
}

// Buckets 0 to 3 hold 0–30, 31–60, 61–90 and over 90 days before 2024-06-30; the rows come in
// pairs on either side of each edge.
void TstStatements::ageingEdges_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("bucket");   // -1: not yet a debt on the day
    QTest::newRow("the day itself") << "2024-06-30" << 0;
    QTest::newRow("30 days") << "2024-05-31" << 0;
    QTest::newRow("31 days") << "2024-05-30" << 1;
    QTest::newRow("60 days") << "2024-05-01" << 1;
    QTest::newRow("61 days") << "2024-04-30" << 2;
    QTest::newRow("90 days") << "2024-04-01" << 2;
    QTest::newRow("91 days") << "2024-03-31" << 3;
    QTest::newRow("a year") << "2023-06-30" << 3;
    QTest::newRow("after the day") << "2024-07-01" << -1;
}

// Each case puts one unpaid slip of 100 beside a fixed background: a slip of 60 from
// 2024-06-01 of which 10 were paid before the day and 50 after it (40 + 50 = 90 left then, in
// 0–30 days), and another party's slip in 61–90 days.
void TstStatements::ageingEdges() {
    QFETCH(QString, date);
    QFETCH(int, bucket);
    TestDb db;
    const SideCase c = sideCase(true);
    // 乙's 60 less the 10 paid on June 10 leaves 50 in bucket 0 on June 30; the 40 paid on July 2
    // comes after the day and is not deducted.
    slip(c, "CGD20240601001", "乙", "1", "60", "0", "2024-06-01");
    // 丙's 7 from April 15 is 76 days old, which puts it in bucket 2 (61–90).
    slip(c, "CGD20240415001", "丙", "1", "7", "0", "2024-04-15");
    // The slip under test is 甲's 100, dated by the row; its number stays the same whatever the
    // date.
    slip(c, "CGD20240101009", "甲", "1", "100", "0", date);
    pay(c, "2024-06-10", "CGD20240601001", "10");
    pay(c, "2024-07-02", "CGD20240601001", "40");

    const Ageing a = ageingAt(*c.side, QDate(2024, 6, 30));
    Decimal expected[Buckets] = {D("50"), D("0"), D("7"), D("0")};
    // A -1 row adds nothing, since a slip dated after the day is not yet owed then.
    if (bucket >= 0) expected[bucket] += D("100");
    for (int b = 0; b < Buckets; ++b) QCOMPARE(a.totals.bucket[b], expected[b]);
    QStringList parties;
    for (const AgeRow& r : a.rows) parties << r.party;
    // The rows come as 丙, 甲, 乙 whatever the date and amount, and 甲 has a row only when its slip
    // counts on the day.
    QCOMPARE(parties, bucket >= 0 ? (QStringList{"丙", "甲", "乙"}) : (QStringList{"丙", "乙"}));
    // After everything, the ageing adds up to the payables list.
    QCOMPARE(ageingAt(*c.side, QDate(2099, 1, 1)).totals.total,
             Decimal::fromRaw(TestDb::scalar("select sum(qk) from cgglz where shbj='已审核'").toLongLong()));
}

// Two operators' check-outs, receipts, payments and other income and expense on one day, and
// another day's sale: each operator's closing holds their own rows only.
void TstStatements::closingPerOperator() {
    TestDb db;
    const SideCase buy = sideCase(true);
    // 张三's fixture sets date and maker; li and before are copies with one field changed each.
    SlipFixture zhang;
    zhang.date = "2024-03-15";
    zhang.maker = "张三";
    SlipFixture li = zhang;
    li.maker = "李四";
    SlipFixture before = zhang;
    before.date = "2024-03-14";
    // The session user at save time decides whose closing a row falls in: the payments and the
    // income and expense entries carry other names, yet all count under 张三.
    Session::set("张三", true, true);
    savedSlip(Slips::Kind::Retail, "XSD20240315001", "散客", "1", "50", "50", true, zhang);
    savedSlip(Slips::Kind::Wholesale, "PFD20240315001", "乙", "1", "80", "30", true, zhang);
    // A retail return paid back 12, so 张三's retail takings are 50 - 12 = 38 over 2 slips.
    savedSlip(Slips::Kind::Retail, "XSD20240315002", "散客", "-1", "12", "-12", true, zhang);
    // 100 is paid out at check-out; with the later 40, purchase payments come to 2 rows, 140.
    savedSlip(Slips::Kind::Purchase, "CGD20240315001", "甲厂", "1", "300", "100", true, zhang);
    // The previous day's 1000 must not appear in the closing for the 15th.
    savedSlip(Slips::Kind::Retail, "XSD20240314001", "散客", "1", "1000", "1000", true, before);
    savedSlip(Slips::Kind::Retail, "XSD20240315003", "散客", "1", "7", "7", true, li);
    pay(sideCase(false), "2024-03-15", "PFD20240315001", "20");
    pay(buy, "2024-03-15", "CGD20240315001", "40");
    for (const auto& [kind, amount] : {std::pair{"收入", "15"}, std::pair{"支出", "5"}})
        IncomeExpense::writeEntry({"2024-03-15", kind, "杂项", D(amount), "王五", {}});
    Session::set("李四", true, true);
    // Paid on the 16th as 李四, so it reaches neither closing of the 15th.
    pay(sideCase(false), "2024-03-16", "PFD20240315001", "1");

    auto texts = [](const Closing::Day& d) {
        QStringList out;
        for (const Closing::Item& i : d.items()) out << QString("%1 %2 %3").arg(i.caption).arg(i.count).arg(i.amount.toString());
        // The balance is appended after the items, so one comparison covers both.
        return out << d.balance().toString();
    };
    // 38 + 30 + 20 - 140 + 15 - 5 = -42: receipts and income add, payments and expense subtract.
    QCOMPARE(texts(Closing::closingOf(QDate(2024, 3, 15), "张三")),
             (QStringList{"零售收款 2 38", "批发收款 1 30", "销售收款 1 20", "采购付款 2 140", "其他收入 1 15", "其他支出 1 5",
                          "-42"}));
    // Every caption is listed, even with a count of 0.
    QCOMPARE(texts(Closing::closingOf(QDate(2024, 3, 15), "李四")),
             (QStringList{"零售收款 1 7", "批发收款 0 0", "销售收款 0 0", "采购付款 0 0", "其他收入 0 0", "其他支出 0 0", "7"}));
    // An empty operator takes everyone: retail is 50 - 12 + 7 = 45 over 3 slips, and the balance
    // is -42 + 7 = -35.
    QCOMPARE(texts(Closing::closingOf(QDate(2024, 3, 15), {})).first(), QString("零售收款 3 45"));
    QCOMPARE(Closing::closingOf(QDate(2024, 3, 15), {}).balance(), D("-35"));
}

// Two days, two operators at two tills, five methods: the money by method, per day, operator
// and till, is what the money rows hold; the daily closing lists it and adds up to its balance.
void TstStatements::moneyByMethod() {
    TestDb db;
    MsgScript msgs;
    // Each sale first sets the session user and the till, which decide its Operator and Pc groups;
    // the paid amount is left null, and a sale with no tenders (李四's 7) counts wholly as cash.
    auto saleBy = [](const QString& who, const QString& pc, const QString& date, const QString& dh, const char* jg,
                     QList<Slips::Tender> tenders) {
        Session::set(who, true, true);
        bePc(pc);
        SlipFixture f;
        f.date = date;
        f.maker = who;
        f.tenders = tenders;
        savedSlip(Slips::Kind::Retail, dh, "散客", "1", jg, nullptr, true, f);
    };
    // 58 split into 28 in cash and 30 by 微信.
    saleBy("张三", "前台", "2024-03-15", "XSD20240315001", "58",
           {Slips::Tender{"现金", D("28"), {}, D("50")}, Slips::Tender{"微信", D("30"), "9", {}}});
    // These slips, payments and entries are saved while 张三 is still session user at 前台, so they
    // group under both.
    slip(sideCase(false), "PFD20240315001", "乙", "1", "80", "0", "2024-03-15");
    slip(sideCase(true), "CGD20240315001", "甲厂", "1", "100", "0", "2024-03-15");
    // The local pay hides the file's helper; it saves on the 15th with a method and checks that
    // the result holds the qint64 alternative.
    const auto pay = [](const Payments::Side& side, const QString& dh, const QString& party, const char* amount, const QString& method) {
        QVERIFY(std::holds_alternative<qint64>(
            Payments::savePayment(side, {"2024-03-15", dh, party, D("100"), D(amount), "李四", {}, method})));
    };
    pay(Payments::receiptSide(), "PFD20240315001", "乙", "20", "支付宝");
    pay(Payments::paymentSide(), "CGD20240315001", "甲厂", "40", "现金");
    IncomeExpense::writeEntry({"2024-03-15", "支出", "杂费", D("15"), "李四", {}, "现金"});
    IncomeExpense::writeEntry({"2024-03-15", "收入", "废品", D("10"), "李四", {}, "微信"});
    saleBy("李四", "门口", "2024-03-15", "XSD20240315002", "7", {});
    // The only sale on the 16th, paid by bank card, so 银行卡 stands apart in the Day grouping.
    saleBy("张三", "前台", "2024-03-16", "XSD20240316001", "9", {Slips::Tender{"银行卡", D("9"), "1234", {}}});

    // Columns are group, method, count, received, paid, income, expense, balance; with
    // GroupBy::None the group is empty, and trimmed drops the leading blank.
    auto texts = [](const QList<Closing::MethodRow>& rows) {
        QStringList out;
        for (const Closing::MethodRow& r : rows)
            out << QStringList{r.group, r.method, QString::number(r.count), r.received.toString(), r.paid.toString(),
                               r.income.toString(), r.expense.toString(), r.balance().toString()}
                       .join(u' ')
                       .trimmed();
        return out;
    };
    const QDate from(2024, 3, 15), to(2024, 3, 16);
    // Balance is received - paid + income - expense; for 现金 that is 35 - 40 + 0 - 15 = -20, where
    // 35 = 28 + the 7 sale with no tenders.
    QCOMPARE(texts(Closing::byMethod(from, to, Closing::GroupBy::None)),
             (QStringList{"现金 4 35 40 0 15 -20", "微信 2 30 0 10 0 40", "支付宝 1 20 0 0 0 20", "银行卡 1 9 0 0 0 9"}));
    QCOMPARE(texts(Closing::byMethod(from, to, Closing::GroupBy::Day)),
             (QStringList{"2024-03-15 现金 4 35 40 0 15 -20", "2024-03-15 微信 2 30 0 10 0 40", "2024-03-15 支付宝 1 20 0 0 0 20",
                          "2024-03-16 银行卡 1 9 0 0 0 9"}));
    // Split by operator, 张三's cash becomes 28 - 40 - 15 = -27, and 李四's 7 stands alone.
    QCOMPARE(texts(Closing::byMethod(from, to, Closing::GroupBy::Operator)),
             (QStringList{"张三 现金 3 28 40 0 15 -27", "张三 微信 2 30 0 10 0 40", "张三 支付宝 1 20 0 0 0 20",
                          "张三 银行卡 1 9 0 0 0 9", "李四 现金 1 7 0 0 0 7"}));
    QCOMPARE(texts(Closing::byMethod(from, to, Closing::GroupBy::Pc)),
             (QStringList{"前台 现金 3 28 40 0 15 -27", "前台 微信 2 30 0 10 0 40", "前台 支付宝 1 20 0 0 0 20",
                          "前台 银行卡 1 9 0 0 0 9", "门口 现金 1 7 0 0 0 7"}));
    // All of it is the money rows, and the daily closing's balance is its methods'.
    auto sum = [](const char* sql) { return Decimal::fromRaw(TestDb::scalar(sql).toLongLong()); };
    Decimal all;
    // The four balances add to -20 + 40 + 20 + 9 = 49, which must equal audited skfx je less
    // audited fkfx je, plus szfx se less szfx ze.
    for (const Closing::MethodRow& r : Closing::byMethod(from, to, Closing::GroupBy::None)) all += r.balance();
    QCOMPARE(all, sum("select coalesce(sum(je), 0) from skfx where shbj='已审核'") -
                      sum("select coalesce(sum(je), 0) from fkfx where shbj='已审核'") +
                      sum("select coalesce(sum(se), 0) from szfx") - sum("select coalesce(sum(ze), 0) from szfx"));
    const Closing::Day zhang = Closing::closingOf(from, "张三");
    QCOMPARE(texts(zhang.methods), (QStringList{"现金 3 28 40 0 15 -27", "微信 2 30 0 10 0 40", "支付宝 1 20 0 0 0 20"}));
    // -27 + 40 + 20 = 33; the bank card sale on the 16th lies outside this day.
    QCOMPARE(zhang.balance(), D("33"));
    // The overview's takings for the 16th hold only that day's one method.
    QCOMPARE(Overview::load(to).takings, (QList<std::pair<QString, Decimal>>{{"银行卡", D("9")}}));

    DialogScript dialogs;
    QList<Print::Document> printed;
    // Every preview that opens hands over its document, so printed collects the prints in order.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed << p.document(); });
    // Adds 张三 to yhsz before TFrj1 is built, ahead of picking that name in its operator box.
    TestDb::exec("insert into yhsz (yhmc, yhmm) values ('张三', '')");
    TFrj1 closing;
    closing.dayBox()->setDate(from);
    closing.operatorBox()->setCurrentText("张三");
    closing.show();
    closing.compute();
    // The rows are 6 items, the balance, a heading and 张三's three methods, so row 8 is the first
    // method, cash, at -27.
    QCOMPARE(closing.textGrid()->model()->rowCount(), 6 + 1 + 1 + 3);   // items, balance, heading, methods
    QCOMPARE(closing.textGrid()->model()->index(8, 0).data().toString(), QString("　现金"));
    QCOMPARE(closing.textGrid()->model()->index(8, 2).data().toString(), QString("-27"));
    closing.print();
    QVERIFY(printed.last().pages.first().contains("微信"));
    QVERIFY(printed.last().pages.first().contains("￥:40.00"));

    TFskfshz1 table;
    table.fromDate()->setDate(from);
    table.toDate()->setDate(to);
    table.groupBox()->setCurrentIndex(3);   // 按收银机
    table.show();
    table.compute();
    // Five rows as in the Pc grouping; panel 6 totals the balance to the 49 worked out above.
    QCOMPARE(table.textGrid()->model()->rowCount(), 5);
    QCOMPARE(table.panels()->text(6), QString("49"));   // under 结余
    table.print();
    QVERIFY(printed.last().pages.first().contains("柯星商店收款方式汇总表（2024-03-15至2024-03-16）"));
    QVERIFY(printed.last().pages.first().contains("门口"));
    QTemporaryDir out;
    // Export writes into the temporary folder; the folder is cleared again after this test's last
    // export.
    GridExport::setFolder(out.path());
    QVERIFY(!exportGrid(table.textGrid()).isEmpty());
    GridExport::setFolder({});
    // No message was raised anywhere in this test.
    QCOMPARE(msgs.texts(), QStringList());
}

// The three windows compute from their boxes, refuse what is missing, print through the
// preview and export what they show.
void TstStatements::windowsPrintAndExport() {
    TestDb db;
    MsgScript msgs;
    QTemporaryDir out;
    GridExport::setFolder(out.path());
    DialogScript dialogs;
    QList<Print::Document> printed;
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed << p.document(); });
    const SideCase c = sideCase(true);
    // One debt: 20 × 5 = 100 with 30 paid at check-out, leaving 70.
    slip(c, "CGD20240305001", "甲厂", "20", "5", "30", "2024-03-05");

    {
        TFdzd1 w;
        w.show();
        // Printing before computing and computing with no party are both refused, each with its
        // own message.
        w.print();
        QCOMPARE(msgs.last(), QString("统计表未打开，请先统计！"));
        w.compute();
        QCOMPARE(msgs.last(), QString("厂商不可为空！"));
        // The party box already lists the supplier of the saved slip.
        QVERIFY(w.partyBox()->findText("甲厂") >= 0);
        w.fromDate()->setDate(QDate(2024, 3, 1));
        w.toDate()->setDate(QDate(2024, 3, 31));
        // The name is cleared and then typed with the window active, so the keys reach the line
        // edit.
        w.partyBox()->setEditText("");
        QApplication::setActiveWindow(&w);
        w.partyBox()->setFocus();
        typeText(w.partyBox()->lineEdit(), "甲厂");
        pressKey(w.partyBox()->lineEdit(), Qt::Key_Return);   // Enter in the name computes
        // Four rows: opening, the slip, the 30 paid at check-out as 结单付款, and closing; 100 - 30 =
        // 70.
        QCOMPARE(w.textGrid()->model()->rowCount(), 4);
        QCOMPARE(w.panels()->text(4), QString("期末余额：70"));
        w.print();
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed.last().pages.first().contains("柯星商店厂商对账单（甲厂，2024-03-01至2024-03-31）"));
        QVERIFY(printed.last().pages.first().contains("结单付款"));
        QVERIFY(!exportGrid(w.textGrid()).isEmpty());
        // Index 1 switches to the receipt side: column 3 takes the receivable heading and the grid
        // is left without rows.
        w.sideBox()->setCurrentIndex(1);
        QCOMPARE(w.textGrid()->model()->headerData(3, Qt::Horizontal).toString(), QString("应收额"));
        QCOMPARE(w.textGrid()->model()->rowCount(), 0);
    }
    {
        TFzlfx1 w;
        w.show();   // computes as it opens
        // Panel 5 shows the ageing total, here the single 70 debt.
        QCOMPARE(w.panels()->text(5), QString("70"));
        w.print();
        QVERIFY(printed.last().pages.first().contains("70"));
    }
    {
        TFrj1 w;
        w.dayBox()->setDate(QDate(2024, 3, 5));
        // Index 0 is the first operator entry in the box.
        w.operatorBox()->setCurrentIndex(0);
        w.show();
        w.compute();
        // The 30 paid at check-out counts among the day's payments; the one-page printout shows it
        // as -30 in figures and in words.
        QCOMPARE(w.closing().payments.amount, D("30"));
        w.print();
        const Print::Page& page = printed.last().pages.first();
        QVERIFY(page.contains("采购付款"));
        QVERIFY(page.contains("￥:-30.00"));
        QVERIFY(page.contains("大写:负叁拾圆整"));
        QCOMPARE(printed.last().pages.size(), 1);
    }
    GridExport::setFolder({});
}

QTEST_MAIN(TstStatements)
#include "tst_statements.moc"
