// The rules of payments and receipts, called without windows: what a payment may hold, how
// it lands on its slip, un-audit and delete, which rows the queries select.
#include "domain/finance/payments.h"

#include "data/db.h"
#include "data/dm.h"
#include "domain/slips/slipdomain.h"
#include "support/testdb.h"

#include <QtTest>

using namespace Payments;

namespace {

const Side& sideOf(bool purchase) { return purchase ? paymentSide() : receiptSide(); }

// An audited slip saved as the entry window saves it: one line worth `due`, `paid` paid.
void slip(const Side& side, const QString& dh, const QString& party, const char* due, const char* paid,
          bool audited = true) {
    savedSlip(side.purchase ? Slips::Kind::Purchase : Slips::Kind::Retail, dh, party, "1", due, paid, audited);
}

// "paid debt" of a slip.
QString slipMoney(const Side& side, const QString& dh) {
    const qlonglong paid = TestDb::scalar(QString("select %1 from %2 where dh=?").arg(side.slip->paidField, side.slip->headerTable), {dh}).toLongLong();
    const qlonglong debt = TestDb::scalar(QString("select qk from %1 where dh=?").arg(side.slip->headerTable), {dh}).toLongLong();
    return Decimal::fromRaw(paid).toString() + " " + Decimal::fromRaw(debt).toString();
}

// The sum of the audited money rows of a slip: what its paid amount must equal.
QString auditedSum(const Side& side, const QString& dh) {
    return Decimal::fromRaw(TestDb::scalar(QString("select total(je) from %1 where dh=? and shbj='已审核'").arg(side.slip->moneyLedger), {dh})
                                .toLongLong())
        .toString();
}

// The boxes of the entry dialog: the debt as shown, the amount as typed.
Payment pay(const QString& dh, const QString& party, const QString& debt, const QString& amount,
            const QString& handler = "李四") {
    return Payment{"2024-03-15", dh, party, Decimal::parseOrZero(debt), Decimal::fromTyped(amount), handler, "备注"};
}

Dataset* money(const Side& side) { return side.purchase ? dm()->AQfkfx1 : dm()->AQskfx1; }

// Saves as the entry dialog does and shows the written row in the list: appended when
// added, read again when modified.
std::optional<Refusal> save(const Side& side, Dataset* ds, const Payment& p, qint64 id = -1) {
    const auto saved = savePayment(side, p, id);
    if (const auto* refusal = std::get_if<Refusal>(&saved)) return *refusal;
    const qint64 written = std::get<qint64>(saved);
    if (id < 0) {
        ds->adoptRow(written);
    } else {
        ds->refreshRow(written);
        ds->locateId(written);
    }
    return std::nullopt;
}

// Un-audit and delete of the list's current row, as the list does them.
void unaudit(const Side& side, Dataset* ds) {
    const qint64 id = ds->integer("id");
    unauditPayment(side, id);
    ds->refreshRow(id);
}
void remove(const Side& side, Dataset* ds) {
    const qint64 id = ds->integer("id");
    deletePayment(side, id);
    ds->forgetRow(id);
}

// Opens the money dataset on every row and stands on the row with this id.
void standOn(const Side& side, qint64 id) {
    money(side)->open(paymentsQuery(side, {}));
    QVERIFY(money(side)->locateId(id));
}

QStringList shown(const Dataset* ds, const QString& field) {
    QStringList out;
    for (int i = 0; i < ds->recordCount(); ++i) out << ds->textAt(i, field);
    return out;
}

} // namespace

class TstPayments : public QObject {
    Q_OBJECT
    void sides_data();
private slots:
    void checkPayment_data();
    void checkPayment();
    void paymentsMoveTheDebt_data() { sides_data(); }
    void paymentsMoveTheDebt();
    void lookUp_data() { sides_data(); }
    void lookUp();
    void refusedWithoutWriting_data() { sides_data(); }
    void refusedWithoutWriting();
    void deleteAfterUnauditOnly_data() { sides_data(); }
    void deleteAfterUnauditOnly();
    void slipGoneBeforeUnaudit();
    void failureRollsBack();
    void paymentQueries_data();
    void paymentQueries();
    void debtQueries_data();
    void debtQueries();
};

void TstPayments::sides_data() {
    QTest::addColumn<bool>("purchase");
    QTest::newRow("supplier payments") << true;
    QTest::newRow("customer receipts") << false;
}

void TstPayments::checkPayment_data() {
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("debt");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");   // "" = may be saved
    QTest::addColumn<int>("field");
    const int N = int(Field::Number), Q = int(Field::Debt), A = int(Field::Amount), H = int(Field::Handler);
    QTest::newRow("payment") << true << "甲厂" << "70" << "50" << "李四" << "" << 0;
    QTest::newRow("more than the debt, either sign") << true << "甲厂" << "70" << "-500" << "李四" << "" << 0;
    QTest::newRow("bill empty first") << true << " " << "0" << "0" << "" << "帐单不可为空！" << N;
    QTest::newRow("debt zero before amount") << true << "甲厂" << "0" << "0" << "" << "欠款为零，无须支付！" << Q;
    QTest::newRow("payment zero") << true << "甲厂" << "70" << "0" << "李四" << "本次付款不可为零！" << A;
    QTest::newRow("receipt zero") << false << "张三" << "8" << "0.00" << "李四" << "本次收款不可为零！" << A;
    QTest::newRow("lone minus reads zero") << true << "甲厂" << "70" << "-" << "李四" << "本次付款不可为零！" << A;
    QTest::newRow("rounds to zero") << false << "张三" << "8" << "0.004" << "李四" << "本次收款不可为零！" << A;
    QTest::newRow("minus in the middle") << true << "甲厂" << "70" << "1-2" << "李四" << "金额格式不正确！" << A;
    QTest::newRow("out of range") << true << "甲厂" << "70" << "100000000001" << "李四" << "金额超出范围！" << A;
    QTest::newRow("handler empty") << true << "甲厂" << "70" << "5" << "  " << "经办人不可为空！" << H;
}

void TstPayments::checkPayment() {
    QFETCH(bool, purchase);
    QFETCH(QString, party);
    QFETCH(QString, debt);
    QFETCH(QString, amount);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    QFETCH(int, field);
    const auto refusal = Payments::checkPayment(sideOf(purchase), pay("CGD20240310001", party, debt, amount, handler));
    QCOMPARE(refusal ? refusal->text : QString(""), message);
    if (refusal) QCOMPARE(int(refusal->field), field);
}

// The walk of payments over one slip: every step keeps paid = sum of the audited rows.
void TstPayments::paymentsMoveTheDebt() {
    QFETCH(bool, purchase);
    const Side& side = sideOf(purchase);
    TestDb db;
    slip(side, "D1", "甲", "100", "30");
    QCOMPARE(slipMoney(side, "D1"), QString("30 70"));
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));

    QVERIFY(!save(side, ds, pay("D1", "甲", "70", "50")));
    QCOMPARE(slipMoney(side, "D1"), QString("80 20"));
    // More decimals than money has are rounded before the amount lands anywhere.
    QVERIFY(!save(side, ds, pay("D1", "甲", "20", "30.004")));
    QCOMPARE(slipMoney(side, "D1"), QString("110 -10"));
    QCOMPARE(auditedSum(side, "D1"), QString("110"));
    QCOMPARE(shown(ds, "je"), (QStringList{"50", "30"}));
    QCOMPARE(shown(ds, "shbj"), (QStringList{"已审核", "已审核"}));
    QCOMPARE(shown(ds, side.slip->partnerField), (QStringList{"甲", "甲"}));
    QCOMPARE(ds->sum("je"), D("80"));
    const qint64 second = ds->integer("id");

    unaudit(side, ds);
    QCOMPARE(slipMoney(side, "D1"), QString("80 20"));
    QCOMPARE(ds->text("shbj"), QString("未审核"));
    QCOMPARE(auditedSum(side, "D1"), QString("80"));
    try {
        unaudit(side, ds);
        QFAIL("un-audited twice");
    } catch (const Db::Error& e) {
        QCOMPARE(e.text(), AlreadyUnaudited);
    }
    QCOMPARE(slipMoney(side, "D1"), QString("80 20"));

    // Modified to 20 and saved: audited again with its new amount; the slip is paid off.
    QVERIFY(!save(side, ds, pay("D1", "甲", "20", "20"), second));
    QCOMPARE(slipMoney(side, "D1"), QString("100 0"));
    QCOMPARE(auditedSum(side, "D1"), QString("100"));
    QCOMPARE(TestDb::count(side.slip->moneyLedger), 3);   // the slip's own row and the two payments
    QCOMPARE(ds->text("je"), QString("20"));
    QCOMPARE(ds->text("shbj"), QString("已审核"));

    // A slip on which the other side owes: a negative payment clears it.
    slip(side, "D2", "乙", "-20", "0");
    QVERIFY(!save(side, ds, pay("D2", "乙", "-20", "-20")));
    QCOMPARE(slipMoney(side, "D2"), QString("-20 0"));
}

void TstPayments::lookUp() {
    QFETCH(bool, purchase);
    const Side& side = sideOf(purchase);
    TestDb db;
    const QString prefix = purchase ? "CGD" : "XSD";
    slip(side, prefix + "20240310001", "甲'厂", "100", "30");
    slip(side, prefix + "20240310002", "乙", "100", "100");          // paid off
    slip(side, prefix + "20240310003", "丙", "100", "0", false);     // hung
    const auto found = findDebtSlip(side, prefix.toLower() + "20240310001");
    QVERIFY(found);
    QCOMPARE(found->number, prefix + "20240310001");
    QCOMPARE(found->party, QString("甲'厂"));
    QCOMPARE(found->debt, D("70"));
    QVERIFY(!findDebtSlip(side, prefix + "20240310002"));
    QVERIFY(!findDebtSlip(side, prefix + "20240310003"));
    QVERIFY(!findDebtSlip(side, "' or 1=1 --"));

    // A number typed in lower case is stored as the slip has it, so the slip's un-audit finds it.
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));
    QVERIFY(!save(side, ds, pay(prefix.toLower() + "20240310001", "甲'厂", "70", "10")));
    QCOMPARE(ds->text("dh"), prefix + "20240310001");
    QCOMPARE(slipMoney(side, prefix + "20240310001"), QString("40 60"));
}

void TstPayments::refusedWithoutWriting() {
    QFETCH(bool, purchase);
    const Side& side = sideOf(purchase);
    TestDb db;
    slip(side, "D1", "甲", "100", "30");
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));
    const qint64 rows = TestDb::count(side.slip->moneyLedger);

    // A field refusal.
    auto refusal = save(side, ds, pay("D1", "甲", "70", "0"));
    QVERIFY(refusal);
    QCOMPARE(refusal->text, side.amountZero);

    // The slip was un-audited and deleted after the look-up filled the boxes.
    slip(side, "D2", "乙", "50", "0");
    const Slips::KindDesc& kind = Slips::kindDesc(purchase ? Slips::Kind::Purchase : Slips::Kind::Retail);
    Slips::unauditSlip(kind, "D2");
    QVERIFY(Slips::deleteSlip(kind, "D2"));
    refusal = save(side, ds, pay("D2", "乙", "50", "50"));
    QVERIFY(refusal);
    QCOMPARE(refusal->text, SlipGone);
    QCOMPARE(int(refusal->field), int(Field::Number));

    // An audited row cannot be saved over: its amount would count twice.
    QVERIFY(!save(side, ds, pay("D1", "甲", "70", "10")));
    const qint64 id = ds->integer("id");
    refusal = save(side, ds, pay("D1", "甲", "60", "25"), id);
    QVERIFY(refusal);
    QCOMPARE(refusal->text, AuditedNoModify);
    QCOMPARE(TestDb::count(side.slip->moneyLedger), rows + 1);
    QCOMPARE(slipMoney(side, "D1"), QString("40 60"));
    QCOMPARE(TestDb::scalar(QString("select je from %1 where id=?").arg(side.slip->moneyLedger), {id}).toLongLong(), D("10").raw());
}

// An audited payment is refused; un-audited first, the slip is back as before the payment.
void TstPayments::deleteAfterUnauditOnly() {
    QFETCH(bool, purchase);
    const Side& side = sideOf(purchase);
    TestDb db;
    slip(side, "D1", "甲", "100", "30");
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));
    QVERIFY(!save(side, ds, pay("D1", "甲", "70", "50")));
    const qint64 id = ds->integer("id");
    standOn(side, id);
    try {
        remove(side, ds);
        QFAIL("an audited payment was deleted");
    } catch (const Db::Error& e) {
        QCOMPARE(e.text(), AuditedNoDelete);
    }
    QCOMPARE(TestDb::count(side.slip->moneyLedger, "id=?", {id}), 1);
    unaudit(side, ds);
    remove(side, ds);
    QCOMPARE(TestDb::count(side.slip->moneyLedger, "id=?", {id}), 0);
    QVERIFY(!ds->locateId(id));
    QCOMPARE(slipMoney(side, "D1"), QString("30 70"));
    QCOMPARE(auditedSum(side, "D1"), QString("30"));
}

// A payment whose slip is gone (deleted by an older program, with its stock and money left
// behind) still leaves the books when un-audited.
void TstPayments::slipGoneBeforeUnaudit() {
    const Side& side = paymentSide();
    TestDb db;
    slip(side, "D1", "甲", "100", "30");
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));
    QVERIFY(!save(side, ds, pay("D1", "甲", "70", "50")));
    TestDb::exec("delete from cgglz where dh='D1'");
    unaudit(side, ds);
    QCOMPARE(TestDb::scalar("select shbj from fkfx where id=?", {ds->integer("id")}).toString(), QString("未审核"));
    QCOMPARE(TestDb::count("cgglz"), 0);
}

// The payment row and the slip's money go together or not at all.
void TstPayments::failureRollsBack() {
    const Side& side = receiptSide();
    TestDb db;
    slip(side, "D1", "甲", "58", "50");
    Dataset* ds = money(side);
    ds->open(paymentsOfDay(side, QDate(2024, 3, 15)));
    QVERIFY(!save(side, ds, pay("D1", "甲", "8", "3")));
    TestDb::failUpdates("xsglz", "磁盘已满");
    const qint64 rows = TestDb::count("skfx");
    try {
        save(side, ds, pay("D1", "甲", "5", "5"));
        QFAIL("saved although the slip could not be updated");
    } catch (const Db::Error& e) {
        QVERIFY(e.text().contains("磁盘已满"));
    }
    QCOMPARE(TestDb::count("skfx"), rows);
    QCOMPARE(shown(ds, "je"), QStringList{"3"});
    try {
        unaudit(side, ds);
        QFAIL("un-audited although the slip could not be updated");
    } catch (const Db::Error&) {
    }
    QCOMPARE(TestDb::count("skfx", "shbj='已审核'"), rows);
    QCOMPARE(ds->text("shbj"), QString("已审核"));
    QCOMPARE(slipMoney(side, "D1"), QString("53 5"));
}

void TstPayments::paymentQueries_data() {
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("audit");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QStringList>("remarks");
    QTest::newRow("everything") << "" << "" << "" << 0 << 0 << false << QStringList{"a", "b", "c", "d"};
    QTest::newRow("party anywhere") << "厂" << "" << "" << 0 << 0 << false << QStringList{"a", "b", "d"};
    QTest::newRow("apostrophe and percent literal") << "'50%" << "" << "" << 0 << 0 << false << QStringList{"d"};
    QTest::newRow("handler") << "" << "李" << "" << 0 << 0 << false << QStringList{"b", "c"};
    QTest::newRow("number") << "" << "" << "002" << 0 << 0 << false << QStringList{"b"};
    QTest::newRow("un-audited") << "" << "" << "" << 1 << 0 << false << QStringList{"c"};
    QTest::newRow("audited refunds") << "" << "" << "" << 2 << 2 << false << QStringList{"b"};
    QTest::newRow("payments dated") << "" << "" << "" << 0 << 1 << true << QStringList{"c"};
}

void TstPayments::paymentQueries() {
    QFETCH(QString, party);
    QFETCH(QString, handler);
    QFETCH(QString, number);
    QFETCH(int, audit);
    QFETCH(int, type);
    QFETCH(bool, dated);
    QFETCH(QStringList, remarks);
    TestDb db;
    const char* sql = "insert into fkfx (rq, dh, ghs, je, jsr, bz, shbj) values (?, ?, ?, ?, ?, ?, ?)";
    TestDb::exec(sql, {"2024-01-05", "CGD20240105001", "甲厂", R("10"), "张三", "a", "已审核"});
    TestDb::exec(sql, {"2024-03-01", "CGD20240301002", "乙厂", R("-5"), "李四", "b", "已审核"});
    TestDb::exec(sql, {"2024-03-02", "CGD20240302001", "丙店", R("7"), "李四", "c", "未审核"});
    TestDb::exec(sql, {"2024-01-06", "CGD20240106001", "丁厂'50%", R("1"), "王五", "d", "已审核"});
    PaymentFilter f{party, handler, number, audit, type, {}};
    if (dated) f.dates = Sql::DateRange{QDate(2024, 2, 1), QDate(2024, 3, 31)};
    Dataset* ds = dm()->AQfkfx1;
    ds->open(paymentsQuery(paymentSide(), f));
    QCOMPARE(shown(ds, "bz"), remarks);
}

void TstPayments::debtQueries_data() {
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("party");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("payables: every debt") << true << 0 << "" << false << QStringList{"D1", "D2", "D4"};
    QTest::newRow("payables: owed") << true << 1 << "" << false << QStringList{"D1", "D4"};
    QTest::newRow("payables: refund due") << true << 2 << "" << false << QStringList{"D2"};
    QTest::newRow("receivables: party") << false << 0 << "甲" << false << QStringList{"D1"};
    QTest::newRow("receivables: dated") << false << 0 << "" << true << QStringList{"D4"};
}

// Only audited slips with a debt; paid-off and hung slips never show.
void TstPayments::debtQueries() {
    QFETCH(bool, purchase);
    QFETCH(int, type);
    QFETCH(QString, party);
    QFETCH(bool, dated);
    QFETCH(QStringList, numbers);
    const Side& side = sideOf(purchase);
    TestDb db;
    slip(side, "D1", "甲", "100", "30");
    slip(side, "D2", "乙", "-20", "0");
    slip(side, "D3", "丙", "10", "10");
    slip(side, "D4", "丁", "10", "5");
    slip(side, "D5", "戊", "10", "0", false);
    TestDb::exec(QString("update %1 set rq='2024-04-01' where dh='D4'").arg(side.slip->headerTable));
    Dataset debts("debts");
    Dataset* ds = &debts;
    DebtFilter f{party, "", "", type, {}};
    if (dated) f.dates = Sql::DateRange{QDate(2024, 3, 20), QDate(2024, 4, 30)};
    ds->open(debtsQuery(side, f));
    QCOMPARE(shown(ds, "dh"), numbers);

    Dataset chooser("chooser");
    chooser.open(debtSlipsQuery(side, party, f.dates));
    QCOMPARE(shown(&chooser, "dh"), (type == 0 ? numbers : QStringList{"D1", "D2", "D4"}));
}

QTEST_MAIN(TstPayments)
#include "tst_payments.moc"
