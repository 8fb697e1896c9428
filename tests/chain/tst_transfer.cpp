// Transfers between the shops of a chain on three private servers (head office, shops a and
// b): a's transfer-out goes up in a's books, head office sends it down to b alone, b's receipt
// goes up again and head office pairs them. The line is cut by stopping a server; every wait
// is bounded. The cases run in order on the one chain initTestCase makes.
#include "domain/chain/chain.h"
#include "chain/chainservers.h"
#include "chain/chainbooks.h"
#include "domain/chain/transfers.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "support/pgcluster.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Slips::Kind;

namespace {

const QString Database = QStringLiteral("kxr");
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
const Slips::KindDesc& movement() { return Slips::kindDesc(Kind::Movement); }

} // namespace

class TstTransfer : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<PgCluster> hq_, a_, b_;
    QString sent_;   // the transfer a → b the line is cut under
    QString short_, shortReceipt_;   // one b received short, and its receipt

    void openOn(const PgCluster& c) {
        Db::close();
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
    }
    static QString at(const PgCluster& c, const QString& sql) {
        PgSession s(c, Database);
        return s.scalar(sql).toString();
    }
    // Every server's links started again where the line stopped them (each program would).
    void resumeLinks() {
        for (PgCluster* c : {hq_.get(), a_.get(), b_.get()}) {
            if (!c->running()) continue;
            openOn(*c);
            Chain::resumeLinks();
        }
    }
    // Up to 30 s, the links resumed meanwhile, until `sql` gives `expected` on `c`.
    bool arrives(const PgCluster& c, const QString& sql, const QString& expected) {
        const bool ok = QTest::qWaitFor([&] {
            resumeLinks();
            return at(c, sql) == expected;
        }, 30000);
        if (!ok) qWarning("%s gives %s, not %s", qPrintable(sql), qPrintable(at(c, sql)), qPrintable(expected));
        return ok;
    }
    // Stock of the goods at a shop: quantity/value/unit cost.
    static QString stock(const PgCluster& c, const QString& code) {
        return at(c, QStringLiteral("select kcsl || '/' || kcje || '/' || kcjg from sp where txm = '%1'").arg(code));
    }
    // Transfers as a side sees them, in short: from:number:to:quantity:amount:receipt.
    static QString listed(const QList<Transfers::Transfer>& list) {
        QStringList out;
        for (const Transfers::Transfer& t : list)
            out << QStringList{t.from, t.number, t.to, t.quantity.toString(), t.amount.toString(), t.receipt}.join(u':');
        return out.join(u' ');
    }
    QString inTransitAt(const PgCluster& c) {
        openOn(c);
        return listed(Transfers::inTransit());
    }
    QString pendingAt(const PgCluster& c) {
        openOn(c);
        return listed(Transfers::pending());
    }
    // A transfer-out audited on the open shop: each goods by code and quantity, at its cost now.
    static QString sendOut(const QString& to, const QList<std::pair<QString, Decimal>>& lines, QString* refusal = nullptr) {
        const QString number = *Slips::nextNumber(movement());
        const QString owner = Slips::lineOwner(movement());
        for (const auto& [code, quantity] : lines) {
            Db::Rows g = Db::query(QStringLiteral("select ppgg, dw, kcjg from sp where txm = ?"), {code});
            g.next();
            Slips::Line l;
            l.code = code;
            l.name = g.text(0);
            l.unit = g.text(1);
            l.quantity = quantity;
            l.price = g.dec(2);
            l.amount = Slips::lineAmount(quantity, l.price);
            Slips::addWorkingLine(movement(), number, l, owner);
        }
        Slips::Header h;
        h.number = number;
        h.date = Clock::today().toString(Qt::ISODate);
        h.partner = Slips::TransferOut;
        h.handler = QStringLiteral("张三");
        h.owner = owner;
        h.shop = to;
        QString saved;
        try {
            Slips::saveSlip(movement(), h, true, 0, &saved);
        } catch (const Slips::Refused& e) {
            if (!refusal) throw;
            *refusal = e.text();
            Slips::discardLines(movement(), number, owner);
        }
        return saved;
    }
    static QString refusalOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const Slips::Refused& e) {
            return e.text();
        }
        return {};
    }

private slots:
    void initTestCase() {
        Server::setKeychainEnabled(false);
        usePortableFolder(dir_.path());
        bool noServer = false;
        const QString notStarted = startChainServers(hq_, a_, b_, Database, &noServer);
        if (noServer) QSKIP(qPrintable(notStarted));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        // Shop a's goods become the chain's: 100 bottles at 2.00, 20 boxes at 12.50.
        openOn(*a_);
        Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, kcsl, kcjg, kcje) values "
                                "('饮料', 'KKKL', '可口可乐', '瓶', 20000, 1000000, 20000, 2000000), "
                                "('饮料', 'XB', '雪碧', '箱', 125000, 200000, 125000, 2500000)"));
        QString why = makeChain(*hq_, *a_, *b_, Database);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Both shops know the chain's shops; b has the goods, without stock.
        QVERIFY(arrives(*a_, QStringLiteral("select string_agg(mddm, ',' order by mddm) from lsmd"), QStringLiteral("a,b")));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from sp"), QStringLiteral("2")));
        // b bought 10 bottles at 3.00 itself.
        openOn(*b_);
        Db::exec(QStringLiteral("update sp set kcsl = 100000, kcje = 300000, kcjg = 30000 where txm = 'KKKL'"));
    }

    // A transfer-out the rules refuse writes nothing: a's stock and books stay.
    void transferOutRefused_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("no shop") << "" << "-1" << "调入门店不可为空！";
        QTest::newRow("itself") << "a" << "-1" << "调入门店不能是本店！";
        QTest::newRow("unknown shop") << "z" << "-1" << "连锁中没有门店 z！";
        QTest::newRow("coming in") << "b" << "1" << "调拨出库的数量必须小于零！";
    }
    void transferOutRefused() {
        QFETCH(QString, to);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        openOn(*a_);
        QString refusal;
        QVERIFY(sendOut(to, {{QStringLiteral("KKKL"), *Decimal::parse(quantity)}}, &refusal).isEmpty());
        QCOMPARE(refusal, message);
        QCOMPARE(stock(*a_, "KKKL"), QStringLiteral("1000000/2000000/20000"));
        QCOMPARE(at(*a_, QStringLiteral("select count(*) from rkglz")), QStringLiteral("0"));
    }

    // A receipt is made only from a transfer to this shop: typed by hand, or of a transfer
    // not addressed here, it is refused.
    void receiptOnlyOfAPendingTransfer() {
        openOn(*b_);
        Slips::Header h;
        h.number = *Slips::nextNumber(movement());
        h.partner = Slips::TransferIn;
        h.owner = Slips::lineOwner(movement());
        Slips::Line l;
        l.code = QStringLiteral("KKKL");
        l.name = QStringLiteral("可口可乐");
        l.unit = QStringLiteral("瓶");
        l.quantity = dec("1");
        Slips::addWorkingLine(movement(), h.number, l, h.owner);
        QCOMPARE(refusalOf([&] { Slips::saveSlip(movement(), h, true); }), QStringLiteral("调拨入库只能从待收货的调拨单收货！"));
        Slips::discardLines(movement(), h.number, h.owner);
        QCOMPARE(refusalOf([&] { Transfers::receive({QStringLiteral("a"), QStringLiteral("YDD20260101001"), {dec("1")}, {}, {}, {}}); }),
                 QStringLiteral("门店 a 的调拨单 YDD20260101001 不是本店待收货的调拨单！"));
        QCOMPARE(at(*b_, QStringLiteral("select count(*) from rkglz")), QStringLiteral("0"));
    }

    // a sends 30 bottles and 5 boxes to b while head office is away; b receives them while head
    // office is away again, and b's server is down when head office returns. Each side's figures
    // are exact at every step, and the transfer is received once.
    void receivedOnceAcrossCuts() {
        const QString none;
        // 1. Head office away: a's stock leaves at once; nothing is in transit anywhere else yet.
        openOn(*a_);
        QVERIFY2(hq_->stopServer(), qPrintable(hq_->error()));
        sent_ = sendOut(QStringLiteral("b"), {{QStringLiteral("KKKL"), dec("-30")}, {QStringLiteral("XB"), dec("-5")}});
        QVERIFY(!sent_.isEmpty());
        QCOMPARE(stock(*a_, "KKKL"), QStringLiteral("700000/1400000/20000"));
        QCOMPARE(stock(*a_, "XB"), QStringLiteral("150000/1875000/125000"));
        QCOMPARE(pendingAt(*b_), none);
        // 2. Head office back: the transfer is in transit there, pending at b, known at a.
        QVERIFY2(hq_->startServer(), qPrintable(hq_->error()));
        const QString transit = QStringLiteral("a:%1:b:35:122.5:").arg(sent_);
        QVERIFY(arrives(*hq_, QStringLiteral("select count(*) from lsdb where shdh = ''"), QStringLiteral("2")));
        QCOMPARE(inTransitAt(*hq_), transit);
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb"), QStringLiteral("2")));
        QCOMPARE(pendingAt(*b_), transit);
        QVERIFY(arrives(*a_, QStringLiteral("select count(*) from lsdb"), QStringLiteral("2")));
        QCOMPARE(inTransitAt(*a_), transit);
        // Head office's lines are a's ledger rows, sign turned.
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(txm || ' ' || sl || ' ' || jg || ' ' || je, ', ' order by id) from lsdb")),
                 QStringLiteral("KKKL 300000 20000 600000, XB 50000 125000 625000"));
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(txm || ' ' || -sl || ' ' || jg || ' ' || -je, ', ' order by id) "
                                         "from md_a.rkfx where dh = '%1'").arg(sent_)),
                 QStringLiteral("KKKL 300000 20000 600000, XB 50000 125000 625000"));

        // 3. Head office away again: b receives everything; it is no longer pending at b, and a
        // second receipt is refused, while head office still has it in transit.
        openOn(*b_);
        QVERIFY2(hq_->stopServer(), qPrintable(hq_->error()));
        const QString receipt = Transfers::receive({QStringLiteral("a"), sent_, {dec("30"), dec("5")}, {}, QStringLiteral("李四"), {}});
        QVERIFY(!receipt.isEmpty());
        // 10 at 3.00 and 30 at a's 2.00: 40 at 2.25.
        QCOMPARE(stock(*b_, "KKKL"), QStringLiteral("400000/900000/22500"));
        QCOMPARE(stock(*b_, "XB"), QStringLiteral("50000/625000/125000"));
        QCOMPARE(pendingAt(*b_), none);
        QCOMPARE(refusalOf([&] { Transfers::receive({QStringLiteral("a"), sent_, {dec("30"), dec("5")}, {}, {}, {}}); }),
                 Slips::transferAlreadyReceived(QStringLiteral("a"), sent_));
        // 4. b's server down as head office returns: the receipt waits in b's slot, the transfer
        // stays in transit at head office and at a, which may not take it back meanwhile only
        // once it hears of the receipt.
        openOn(*a_);
        QVERIFY2(b_->stopServer(), qPrintable(b_->error()));
        QVERIFY2(hq_->startServer(), qPrintable(hq_->error()));
        QCOMPARE(inTransitAt(*hq_), transit);
        QCOMPARE(inTransitAt(*a_), transit);
        // 5. b back: head office pairs the receipt with the transfer; a and b hear of it.
        QVERIFY2(b_->startServer(), qPrintable(b_->error()));
        QVERIFY(arrives(*hq_, QStringLiteral("select string_agg(distinct shdh, ',') from lsdb"), receipt));
        QCOMPARE(inTransitAt(*hq_), none);
        QVERIFY(arrives(*a_, QStringLiteral("select string_agg(distinct shdh, ',') from lsdb"), receipt));
        QVERIFY(arrives(*b_, QStringLiteral("select string_agg(distinct shdh, ',') from lsdb"), receipt));
        QCOMPARE(inTransitAt(*a_), none);
        QCOMPARE(pendingAt(*b_), none);
        // Received once: one receipt at b and at head office, each line once, a's figures as a's.
        const QString receipts = QStringLiteral("select count(*) || ' ' || coalesce(sum(sl), 0) || ' ' || coalesce(sum(je), 0) "
                                                "from %1.rkfx where dh in (select dh from %1.rkglz where dbdh = '%2')");
        QCOMPARE(at(*b_, receipts.arg("md_b", sent_)), QStringLiteral("2 350000 1225000"));
        QVERIFY(arrives(*hq_, receipts.arg("md_b", sent_), QStringLiteral("2 350000 1225000")));
        QVERIFY(arrives(*hq_, QStringLiteral("select kcsl || '/' || kcje from md_a.kc order by id limit 1"), QStringLiteral("700000/1400000")));
        QVERIFY(arrives(*hq_, QStringLiteral("select kcsl || '/' || kcje from md_b.kc order by id limit 1"), QStringLiteral("400000/900000")));
        // Head office's copies of both shops' books are the shops' own, row by row.
        for (auto [shop, schema] : {std::pair{a_.get(), "md_a"}, std::pair{b_.get(), "md_b"}}) {
            const QString books = shopBooks(*shop, Database, QLatin1String(schema), true);
            QVERIFY2(QTest::qWaitFor([&] { return shopBooks(*hq_, Database, QLatin1String(schema), false) == books; }, 30000), schema);
        }
        openOn(*hq_);
        for (const Chain::Link& l : Chain::links()) QCOMPARE(l.state(), QStringLiteral("正常"));
    }

    // The transfer received is b's stock: a's un-audit is refused, nothing changes; b's second
    // receipt is refused by b's unique index, whatever path writes it.
    void receivedStaysReceived() {
        openOn(*a_);
        QCOMPARE(refusalOf([&] { Slips::unauditSlip(movement(), sent_); }), Slips::TransferReceived);
        QCOMPARE(stock(*a_, "KKKL"), QStringLiteral("700000/1400000/20000"));
        QCOMPARE(at(*a_, QStringLiteral("select shbj from rkglz where dh = '%1'").arg(sent_)), QStringLiteral("已审核"));
        PgSession b(*b_, Database);
        QString why;
        QVERIFY(!b.exec({QStringLiteral("insert into rkglz (dh, lx, dbmd, dbdh) values ('X1', '调拨入库', 'a', '%1')").arg(sent_)}, &why));
        QVERIFY2(why.contains(QLatin1String("rkglz_dbdh")), qPrintable(why));
    }

    // A transfer not received yet may be taken back at a: it leaves head office and b.
    void takenBackBeforeReceipt() {
        openOn(*a_);
        const QString number = sendOut(QStringLiteral("b"), {{QStringLiteral("KKKL"), dec("-1")}});
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("1")));
        openOn(*a_);
        Slips::unauditSlip(movement(), number);
        QCOMPARE(stock(*a_, "KKKL"), QStringLiteral("700000/1400000/20000"));
        QVERIFY(arrives(*hq_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("0")));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("0")));
        QCOMPARE(pendingAt(*b_), QString());
        openOn(*a_);
        QVERIFY(Slips::deleteSlip(movement(), number));
    }

    // b takes less than was sent: refused without a note, then received with it, each line at
    // a's cost; head office sees the difference.
    void receiptWithDifference() {
        openOn(*a_);
        const QString number = sendOut(QStringLiteral("b"), {{QStringLiteral("KKKL"), dec("-10")}});
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("1")));
        openOn(*b_);
        const QString before = stock(*b_, "KKKL");
        QCOMPARE(refusalOf([&] { Transfers::receive({QStringLiteral("a"), number, {dec("8")}, QStringLiteral(" "), {}, {}}); }),
                 Transfers::DifferenceUnnoted);
        QCOMPARE(refusalOf([&] { Transfers::receive({QStringLiteral("a"), number, {dec("-8")}, QStringLiteral("破损"), {}, {}}); }),
                 QStringLiteral("收货数量不可小于零！"));
        QCOMPARE(stock(*b_, "KKKL"), before);
        const QString receipt = Transfers::receive({QStringLiteral("a"), number, {dec("8")}, QStringLiteral("破损2瓶"), {}, {}});
        short_ = number;
        shortReceipt_ = receipt;
        // 40 at 2.25 and 8 at 2.00: 48 worth 106.00, 2.21 each.
        QCOMPARE(stock(*b_, "KKKL"), QStringLiteral("480000/1060000/22100"));
        QVERIFY(arrives(*hq_, QStringLiteral("select string_agg(distinct shdh, ',') from lsdb where dh = '%1'").arg(number), receipt));
        QCOMPARE(at(*hq_, QStringLiteral("select d.sl - r.sl || ' ' || z.bz from lsdb d join md_b.rkglz z on z.dh = d.shdh "
                                         "join md_b.rkfx r on r.dh = z.dh where d.dh = '%1'").arg(number)),
                 QStringLiteral("20000 破损2瓶"));
        QCOMPARE(inTransitAt(*hq_), QString());
    }

    // b takes its receipt back: head office has the transfer in transit again, b's hung receipt
    // still names it (not pending twice). Audited again as the slip window does it, it is
    // received again, once, at a's cost.
    void receiptTakenBackAndAuditedAgain() {
        openOn(*b_);
        Slips::unauditSlip(movement(), shortReceipt_);
        QCOMPARE(stock(*b_, "KKKL"), QStringLiteral("400000/900000/22500"));
        QVERIFY(arrives(*hq_, QStringLiteral("select count(*) from lsdb where dh = '%1' and shdh = ''").arg(short_), QStringLiteral("1")));
        QCOMPARE(inTransitAt(*hq_), QStringLiteral("a:%1:b:10:20:").arg(short_));
        QCOMPARE(pendingAt(*b_), QString());
        Slips::Header h;
        h.number = shortReceipt_;
        h.date = Clock::today().toString(Qt::ISODate);
        h.partner = Slips::TransferIn;
        h.remark = QStringLiteral("破损2瓶");
        h.owner = Slips::lineOwner(movement());
        const qint64 id = at(*b_, QStringLiteral("select id from rkglz where dh = '%1'").arg(shortReceipt_)).toLongLong();
        QVERIFY(Slips::takeUp(movement(), id));
        Slips::saveSlip(movement(), h, true, id);
        Slips::letGo(movement(), id);
        QCOMPARE(stock(*b_, "KKKL"), QStringLiteral("480000/1060000/22100"));
        QVERIFY(arrives(*hq_, QStringLiteral("select string_agg(distinct shdh, ',') from lsdb where dh = '%1'").arg(short_), shortReceipt_));
        QCOMPARE(inTransitAt(*hq_), QString());
    }

    // A transfer leaves at a's cost when it is audited, not when its lines were entered.
    void leavesAtTheCostOfItsAudit() {
        openOn(*a_);
        const QString number = *Slips::nextNumber(movement());
        const QString owner = Slips::lineOwner(movement());
        const std::variant<Slips::LineRefusal, Slips::Line> line = Slips::makeLine(
            movement(), {QStringLiteral("KKKL"), QStringLiteral("可口可乐"), QStringLiteral("瓶"), {dec("-4"), {}}, {dec("2"), {}}, {}});
        Slips::addWorkingLine(movement(), number, std::get<Slips::Line>(line), owner);
        // a's cost moves meanwhile (a purchase at another till).
        Db::exec(QStringLiteral("update sp set kcjg = 25000, kcje = kcsl * 25000 / 10000 where txm = 'KKKL'"));
        Slips::Header h;
        h.number = number;
        h.date = Clock::today().toString(Qt::ISODate);
        h.partner = Slips::TransferOut;
        h.owner = owner;
        h.shop = QStringLiteral("b");
        Slips::saveSlip(movement(), h, true);
        QCOMPARE(stock(*a_, "KKKL"), QStringLiteral("560000/1400000/25000"));
        QCOMPARE(at(*a_, QStringLiteral("select jg || ' ' || je from rkfx where dh = '%1'").arg(number)), QStringLiteral("25000 -100000"));
        QVERIFY(arrives(*b_, QStringLiteral("select jg || ' ' || je from lsdb where dh = '%1'").arg(number), QStringLiteral("25000 100000")));
        openOn(*a_);
        Slips::unauditSlip(movement(), number);
        QVERIFY(Slips::deleteSlip(movement(), number));
        Db::exec(QStringLiteral("update sp set kcjg = 20000, kcje = kcsl * 2 where txm = 'KKKL'"));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("0")));
    }

    // The line hides b's receipt from a, which takes the transfer back before it hears of it.
    // Head office refuses that row: a's link stops, naming the shop and the transfer, nothing
    // of it skipped; b's link goes on. (No link is started again here: a's catalogue link is
    // stopped on purpose.)
    void unauditRacingTheReceiptStopsTheLink() {
        openOn(*a_);
        const QString number = sendOut(QStringLiteral("b"), {{QStringLiteral("KKKL"), dec("-2")}});
        auto shows = [&](const PgCluster& c, const QString& sql, const QString& expected) {
            return QTest::qWaitFor([&] { return at(c, sql) == expected; }, 30000);
        };
        QVERIFY(shows(*b_, QStringLiteral("select count(*) from lsdb where dh = '%1'").arg(number), QStringLiteral("1")));
        QVERIFY(PgSession(*a_, Database).exec({QStringLiteral("alter subscription zb_a disable")}));
        openOn(*b_);
        const QString receipt = Transfers::receive({QStringLiteral("a"), number, {dec("2")}, {}, {}, {}});
        QVERIFY(shows(*hq_, QStringLiteral("select shdh from lsdb where dh = '%1'").arg(number), receipt));
        openOn(*a_);
        Slips::unauditSlip(movement(), number);
        openOn(*hq_);
        QList<Chain::Link> links;
        QVERIFY(QTest::qWaitFor([&] {
            links = Chain::links();
            return links.size() == 2 && !links[0].enabled && links[0].error.contains(number);
        }, 30000));
        QCOMPARE(links[0].state(), QStringLiteral("已停止"));
        QVERIFY2(links[0].error.startsWith(QStringLiteral("门店 a 的调拨单 %1 已被门店 b 收货（调拨入库单 %2），不可反审核").arg(number, receipt)),
                 qPrintable(links[0].error));
        QVERIFY(links[1].enabled);
        QCOMPARE(at(*hq_, QStringLiteral("select count(*) || ' ' || min(shdh) from lsdb where dh = '%1'").arg(number)),
                 QStringLiteral("1 ") + receipt);
        QCOMPARE(at(*hq_, QStringLiteral("select shbj from md_a.rkglz where dh = '%1'").arg(number)), QStringLiteral("已审核"));
    }

    void cleanupTestCase() { Db::close(); }
};

QTEST_GUILESS_MAIN(TstTransfer)
#include "tst_transfer.moc"
