// A day at the shop across the subsystems: buying in on credit, selling at the counter and
// wholesale, a loss written off, paying the supplier and collecting from the customer, a sale
// taken back — and what stock, debts and the statistics say afterwards.
#include "domain/finance/payments.h"
#include "domain/records/stock.h"
#include "domain/slips/slipdomain.h"
#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Slips;

namespace {

void slip(Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg, const char* paid,
          const char* cost = "0") {
    savedSlip(kind, dh, partner, sl, jg, paid, true, {"2024-03-15", "王小明", cost});
}

QString stock() {
    QSqlQuery q(Db::connection());
    q.exec("select kcsl, kcje, kcjg from sp where txm='KKKL'");
    q.next();
    return QString("%1 %2 %3").arg(Decimal::fromRaw(q.value(0).toLongLong()).toString(),
                                   Decimal::fromRaw(q.value(1).toLongLong()).format00(),
                                   Decimal::fromRaw(q.value(2).toLongLong()).format00());
}

QString debt(const QString& table, const QString& dh) {
    return Decimal::fromRaw(TestDb::scalar(QString("select qk from %1 where dh=?").arg(table), {dh}).toLongLong()).toString();
}

Payments::Payment pay(const QString& dh, const QString& party, const QString& owed, const QString& amount) {
    return {"2024-03-15", dh, party, Decimal::parseOrZero(owed), Decimal::fromTyped(amount), "王小明", ""};
}

} // namespace

class TstBusinessDay : public QObject {
    Q_OBJECT
private slots:
    void init() { day_.emplace(QDate(2024, 3, 15)); }
    void aDayAtTheShop();

private:
    std::optional<Clock::Fixed> day_;
};

void TstBusinessDay::aDayAtTheShop() {
    TestDb db;
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjls, xjpf) values ('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?)",
                 {R("2"), R("3"), R("2.5")});

    slip(Kind::Purchase, "CGD20240315001", "华联批发部", "24", "2", "40");   // 48.00, 8 owed
    QCOMPARE(stock(), QString("24 48.00 2.00"));
    slip(Kind::Purchase, "CGD20240315002", "华联批发部", "12", "2.5", "30");
    QCOMPARE(stock(), QString("36 78.00 2.17"));
    slip(Kind::Retail, "XSD20240315001", "散客", "5", "3", "15", "2.17");
    slip(Kind::Wholesale, "PFD20240315001", "张记", "10", "2.5", "20", "2.17");   // 25.00, 5 owed
    slip(Kind::Movement, "YDD20240315001", "破损", "-1", "2.17", "0");
    QCOMPARE(stock(), QString("20 43.40 2.17"));

    // Paying off the supplier and collecting from the customer clear both debts.
    const Payments::Side& payment = Payments::paymentSide();
    const Payments::Side& receipt = Payments::receiptSide();
    QCOMPARE(debt("cgglz", "CGD20240315001"), QString("8"));
    QVERIFY(std::holds_alternative<qint64>(Payments::savePayment(payment, pay("CGD20240315001", "华联批发部", "8", "8"))));
    QVERIFY(std::holds_alternative<qint64>(Payments::savePayment(receipt, pay("PFD20240315001", "张记", "5", "5"))));
    QCOMPARE(debt("cgglz", "CGD20240315001"), QString("0"));
    QCOMPARE(debt("xsglz", "PFD20240315001"), QString("0"));
    QCOMPARE(TestDb::scalar("select sum(je) from fkfx").toLongLong(), D("78").raw());
    QCOMPARE(TestDb::scalar("select sum(je) from skfx").toLongLong(), D("40").raw());

    // The statistics balance what came in, went out and was written off.
    Dataset* stats = dm()->AQkctj1;
    stats->open(Stock::statisticsQuery({}));
    QCOMPARE(stats->recordCount(), 1);
    QCOMPARE(QStringList({stats->text("cgsl"), stats->text("xssl"), stats->text("rksl"), stats->text("ysl")}),
             QStringList({"36", "15", "-1", "20"}));

    // The wholesale slip taken back: the receipt collected since is un-audited first (the
    // slip's un-audit refuses while it counts); then the goods return, the ledger and the
    // check-out's receipt go, and the later receipt stays on record.
    QVERIFY_THROWS_EXCEPTION(Refused, unauditSlip(kindDesc(Kind::Wholesale), "PFD20240315001"));
    Payments::unauditPayment(
        receipt, TestDb::scalar("select id from skfx where dh=? and je=?", {"PFD20240315001", R("5")}).toLongLong());
    unauditSlip(kindDesc(Kind::Wholesale), "PFD20240315001");
    QCOMPARE(stock(), QString("30 65.10 2.17"));
    QCOMPARE(TestDb::scalar("select group_concat(je||shbj) from skfx where dh='PFD20240315001'").toString(),
             QString::number(D("5").raw()) + "未审核");
    QCOMPARE(TestDb::count("xsfx", "dh='PFD20240315001'"), 0);
    QCOMPARE(TestDb::count("xsfx", "dh='XSD20240315001'"), 1);
    // Hung again, it can be taken up in its entry window and checked out anew.
    QCOMPARE(TestDb::scalar("select shbj from xsglz where dh='PFD20240315001'").toString(), QString("未审核"));
    QCOMPARE(TestDb::count("xsglc", "dh='PFD20240315001' and bj='yz'"), 1);
}

QTEST_MAIN(TstBusinessDay)
#include "tst_businessday.moc"
