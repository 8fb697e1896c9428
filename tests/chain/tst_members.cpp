// A chain member's stored value and points are one account at head office, spent from shops a
// and b on three private servers: each spend is written at head office and made one with the
// shop's audit by two-phase commit. Two shops spend at the same moment, head office is away, a
// till dies between the two commits, and points earned at a go up and are spent at b. Each shop keeps its login at head office in its own
// folder, as on its own PC. The cases run in order on the one chain initTestCase makes.
#include "domain/chain/chain.h"
#include "chain/chainservers.h"
#include "domain/chain/memberspend.h"
#include "data/db.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "domain/slips/till.h"
#include "support/pgcluster.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

using Slips::Kind;

namespace {

const QString Database = QStringLiteral("kxr");
const QString Card = QStringLiteral("VIP001");
Decimal dec(const QString& text) { return *Decimal::parse(text); }

// One bottle sold at `price` to the member on the open database, paid by `method` (cash: no
// tender). The slip's number; throws Slips::Refused, Db::Error.
QString sellToMember(const QString& price, const QString& method, const QString& card = Card) {
    TillPayer payer;
    payer.member = Db::scalar(QStringLiteral("select id from hy where hykh = ?"), {card}).toLongLong();
    payer.card = card;
    if (!method.isEmpty()) payer.tenders << Slips::Tender{method, dec(price), {}, {}};
    return tillCheckOut(Kind::Retail, {{QStringLiteral("KKKL"), QStringLiteral("可口可乐"), "1", price}}, Till::WalkIn, true, payer);
}

} // namespace

class TstMembers : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<PgCluster> hq_, a_, b_;

    QString folderOf(const PgCluster& c) const {
        return dir_.filePath(&c == hq_.get() ? QStringLiteral("hq") : &c == a_.get() ? QStringLiteral("a") : QStringLiteral("b"));
    }
    // The program on `c`, from that server's own folder (its logins).
    void openOn(const PgCluster& c) {
        Db::close();
        usePortableFolder(folderOf(c));
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
    }
    static QString at(const PgCluster& c, const QString& sql) {
        PgSession s(c, Database);
        return s.scalar(sql).toString();
    }
    // The member at head office: stored value, and whether its ledger sums to it.
    QString account() const {
        return at(*hq_, QStringLiteral("select czye || ' ' || (czye = (select coalesce(sum(je), 0) from czmx where hyid = hy.id)) "
                                       "from hy where hykh = '%1'").arg(Card));
    }
    // Its points at head office, whether their ledger sums to them, and the rows earned at shops.
    QString points() const {
        return at(*hq_, QStringLiteral("select jf || ' ' || (jf = (select coalesce(sum(jf), 0) from jfmx where hyid = hy.id)) || ' ' || "
                                       "(select count(*) from jfmx where lx = '消费积分' and hyid = hy.id) from hy where hykh = '%1'").arg(Card));
    }
    static qint64 memberId() { return Db::scalar(QStringLiteral("select id from hy where hykh = ?"), {Card}).toLongLong(); }
    QString prepared() const { return at(*hq_, QStringLiteral("select count(*) from pg_prepared_xacts")); }
    static QString audited(const PgCluster& c) {
        return at(c, QStringLiteral("select count(*) from xsglz where shbj = '已审核'"));
    }
    QProcess* till(const QStringList& args) {
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(), args);
        return p;
    }
    bool resumed(const PgCluster& shop, const QString& sql, const QString& expected) {
        return QTest::qWaitFor([&] {
            for (PgCluster* c : {hq_.get(), a_.get(), b_.get()}) {
                openOn(*c);
                Chain::resumeLinks();
            }
            return at(shop, sql) == expected;
        }, 30000);
    }

private slots:
    void initTestCase() {
        Server::setKeychainEnabled(false);
        bool noServer = false;
        const QString notStarted = startChainServers(hq_, a_, b_, Database, &noServer);
        if (noServer) QSKIP(qPrintable(notStarted));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        openOn(*a_);
        Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, kcsl, kcjg, kcje) values "
                                "('饮料', 'KKKL', '可口可乐', '瓶', 20000, 1000000, 20000, 2000000)"));
        QString why;
        QVERIFY2(Chain::makeHeadOffice(hq_->settings(Database), hq_->password(), &why), qPrintable(why));
        // The member: 100.00 of stored value at head office.
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("insert into hy (hykh, xm, czye) values ('%1', '王五', 1000000)").arg(Card),
                        QStringLiteral("insert into czmx (hyid, rq, dh, lx, je, ss) select id, '2026-01-01', 'CZD20260101001', "
                                       "'充值', 1000000, 1000000 from hy")}));
        // Members of the shops' own before the join (and b's own points rule): at a the card head office has (no balance:
        // head office's wins) and one it has not, with 12.00 and 3 points (it goes up, with what
        // it earns below); at b
        // head office's card with 5.00 of b's own, which refuses b's join until settled.
        {
            PgSession a(*a_, Database), b(*b_, Database);
            QVERIFY(a.exec({QStringLiteral("insert into hy (hykh, xm) values ('%1', '王五')").arg(Card),
                            QStringLiteral("insert into hy (hykh, xm, czye, jf) values ('VIP009', '赵六', 120000, 30000)"),
                            QStringLiteral("insert into czmx (hyid, rq, lx, je) select id, '2026-01-01', '充值', 120000 from hy where hykh = 'VIP009'"),
                            QStringLiteral("insert into jfmx (hyid, rq, lx, jf) select id, '2026-01-01', '调整', 30000 from hy where hykh = 'VIP009'")}));
            QVERIFY(b.exec({QStringLiteral("insert into hy (hykh, xm, czye) values ('%1', '王五', 50000)").arg(Card),
                            QStringLiteral("update hycs set jfbl = 20000")}));
        }
        // A sale of a's own to its member before the join: 7 points in a's ledger and on the
        // header, which head office's first copy brings up; they are in the balance going up.
        openOn(*a_);
        const QString early = sellToMember(QStringLiteral("7"), {}, QStringLiteral("VIP009"));
        QCOMPARE(at(*a_, QStringLiteral("select jf from hy where hykh = 'VIP009'")), QStringLiteral("100000"));
        // Each shop joined from its own PC: its logins kept in its own folder.
        openOn(*a_);
        QVERIFY2(Chain::joinShop(a_->settings(Database), a_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("a"), {}, &why),
                 qPrintable(why));
        openOn(*b_);
        QVERIFY(!Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("b"), {}, &why));
        QCOMPARE(why, QStringLiteral("本店会员“王五”（卡号VIP001）尚有总部没有的积分0、储值余额5.00元，不能加入连锁！"
                                     "请先在总部为该会员调整积分和储值，再在本店调整为零。"));
        QCOMPARE(Chain::role(), Chain::Role::Single);
        QCOMPARE(at(*hq_, QStringLiteral("select count(*) from lsmd")), QStringLiteral("1"));
        {
            PgSession b(*b_, Database);
            QVERIFY(b.exec({QStringLiteral("update hy set czye = 0")}));
        }
        QVERIFY2(Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("b"), {}, &why),
                 qPrintable(why));
        QVERIFY(resumed(*b_, QStringLiteral("select count(*) from sp"), QStringLiteral("1")));
        PgSession b(*b_, Database);
        QVERIFY(b.exec({QStringLiteral("update sp set kcsl = 1000000, kcje = 2000000, kcjg = 20000")}));
        // Head office's file at both shops, a's member gone up with its balances in the ledgers.
        const QString file = QStringLiteral("select string_agg(hykh || ' ' || czye || ' ' || jf, ',' order by hykh) from hy");
        QVERIFY(resumed(*hq_, QStringLiteral("select count(*) from md_a.xsglz where dh = '%1'").arg(early), QStringLiteral("1")));
        QCOMPARE(at(*hq_, file), QStringLiteral("VIP001 1000000 0,VIP009 120000 100000"));
        QCOMPARE(at(*hq_, QStringLiteral("select sum(jf)::bigint from jfmx where hyid = (select id from hy where hykh = 'VIP009')")),
                 QStringLiteral("100000"));
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(lx || ' ' || je || ' ' || bz, ',') from czmx where hyid = (select id from hy where hykh = 'VIP009')")),
                 QStringLiteral("调整 120000 门店 a 加入连锁时的余额"));
        for (PgCluster* c : {a_.get(), b_.get()}) QVERIFY(resumed(*c, file, at(*hq_, file)));
        // Head office's points rule is b's too (b earned 2 a yuan before).
        QVERIFY(resumed(*b_, QStringLiteral("select string_agg(jfbl || ' ' || jfdx, ',') from hycs"), QStringLiteral("10000 100")));
        // a keeps its former rows beside its books.
        QCOMPARE(at(*a_, QStringLiteral("select (select count(*) from md_a.hy_before_join) || ' ' || (select count(*) from md_a.czmx_before_join) "
                                        "|| ' ' || (select count(*) from md_a.jfmx_before_join)")),
                 QStringLiteral("2 1 2"));
    }

    // A member made at head office comes down to both shops with its balance; a shop cannot
    // write the file or the ledgers, by the rules or by hand.
    void fileComesDown() {
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("insert into hy (hykh, xm, czye) values ('VIP002', '孙七', 66000)"),
                        QStringLiteral("insert into czmx (hyid, rq, dh, lx, je, ss) select id, '2026-01-02', 'CZD20260102001', "
                                       "'充值', 66000, 66000 from hy where hykh = 'VIP002'")}));
        const QString sql = QStringLiteral("select czye || ' ' || (select sum(je) from czmx where hyid = hy.id) from hy where hykh = 'VIP002'");
        for (PgCluster* c : {a_.get(), b_.get()}) QVERIFY(resumed(*c, sql, QStringLiteral("66000 66000")));
        openOn(*a_);
        const Words::Saved saved = Members::saveEntry({QStringLiteral("VIP003"), {}, QStringLiteral("周八"), QStringLiteral("普通会员"), {}, {}}, std::nullopt);
        QVERIFY(std::holds_alternative<Words::Refusal>(saved));
        QCOMPARE(std::get<Words::Refusal>(saved).text, QStringLiteral("连锁门店不可修改总部的会员资料！"));
        const qint64 id = Db::scalar(QStringLiteral("select id from hy where hykh = 'VIP002'")).toLongLong();
        QCOMPARE(Members::remove(id), std::optional<QString>(QStringLiteral("连锁门店不可修改总部的会员资料！")));
        const auto adjusted = Loyalty::adjust(Loyalty::Ledger::Points, id, Decimal::fromInt(1), QStringLiteral("试"));
        QCOMPARE(std::get<QString>(adjusted), QStringLiteral("连锁门店不可修改总部的会员资料！"));
        QCOMPARE(Members::setPointsRule({Decimal::fromInt(2), Decimal::fromRaw(100)}),
                 std::optional<QString>(QStringLiteral("连锁门店不可修改总部的会员资料！")));
        PgSession a(*a_, Database);
        for (const QString& write : {QStringLiteral("update hy set xm = '钱九'"), QStringLiteral("delete from jfmx"),
                                     QStringLiteral("insert into czmx (hyid, je) values (1, 1)")}) {
            QString why;
            QVERIFY2(!a.exec({write}, &why), qPrintable(write));
            QVERIFY2(why.contains(QStringLiteral("连锁门店不可修改总部的会员资料！")), qPrintable(why));
        }
        QCOMPARE(at(*a_, sql), QStringLiteral("66000 66000"));
        QCOMPARE(account(), QStringLiteral("1000000 true"));
    }

    // 80.00 spent at a and at b at the same moment (both held on the member's row at head
    // office, then let go together): one sells, the other is refused with the balance after
    // it; never below zero, the ledger equal to the balance, nothing left prepared.
    void twoShopsAtOnce() {
        PgSession blocker(*hq_, Database);
        QVERIFY(blocker.exec({QStringLiteral("begin"), QStringLiteral("select 1 from hy for update")}));
        const QHash<PgCluster*, int> before{{a_.get(), audited(*a_).toInt()}, {b_.get(), audited(*b_).toInt()}};
        QProcess* atA = till({QStringLiteral("--spend"), folderOf(*a_), QStringLiteral("80")});
        QProcess* atB = till({QStringLiteral("--spend"), folderOf(*b_), QStringLiteral("80")});
        QVERIFY(QTest::qWaitFor([&] {
            return blocker.scalar(QStringLiteral("select count(*) from pg_locks where not granted and pid <> pg_backend_pid()")).toInt() >= 2;
        }, 30000));
        QVERIFY(blocker.exec({QStringLiteral("commit")}));
        QVERIFY(atA->waitForFinished(30000));
        QVERIFY(atB->waitForFinished(30000));
        const QList<std::pair<QProcess*, PgCluster*>> tills{{atA, a_.get()}, {atB, b_.get()}};
        int sold = 0;
        QString number;
        PgCluster* winner = nullptr;
        for (const auto& [p, shop] : tills) {
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            if (p->exitCode() == 0) {
                ++sold;
                number = out;
                winner = shop;
                QCOMPARE(audited(*shop).toInt(), before[shop] + 1);
            } else {
                QCOMPARE(p->exitCode(), 3);
                QCOMPARE(out, Loyalty::StoredShort.arg(QStringLiteral("20.00")));
                QCOMPARE(audited(*shop).toInt(), before[shop]);
            }
        }
        QCOMPARE(sold, 1);
        QCOMPARE(account(), QStringLiteral("200000 true"));
        // Both shops see the balance after it, and neither wrote a row of its own.
        for (PgCluster* c : {a_.get(), b_.get()})
            QVERIFY(resumed(*c, QStringLiteral("select czye || ' ' || (select count(*) from czmx) from hy where hykh = '%1'").arg(Card),
                            QStringLiteral("200000 ") + at(*hq_, QStringLiteral("select count(*) from czmx"))));
        QCOMPARE(prepared(), QStringLiteral("0"));
        const QString code = winner == a_.get() ? QStringLiteral("a") : QStringLiteral("b");
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(dh || ' ' || lx || ' ' || je || ' ' || bz, ',') from czmx where lx = '储值消费'")),
                 QStringLiteral("%1 储值消费 -800000 门店 %2").arg(number, code));
    }

    // Head office away: stored value is refused with the reason, and nothing is written; so is
    // taking back a slip paid by it; cash sells on. Back, the slip is taken back and its 5.00
    // given back at head office once.
    void headOfficeAway() {
        openOn(*a_);
        const QString paid = sellToMember(QStringLiteral("5"), QStringLiteral("储值卡"));
        QCOMPARE(account(), QStringLiteral("150000 true"));
        QVERIFY2(hq_->stopServer(), qPrintable(hq_->error()));
        const QString before = audited(*a_);
        try {
            sellToMember(QStringLiteral("5"), QStringLiteral("储值卡"));
            QFAIL("stored value was spent without head office");
        } catch (const Slips::Refused& e) {
            QVERIFY2(e.text().startsWith(Chain::HeadOfficeAway.section(u'（', 0, 0)), qPrintable(e.text()));
        }
        try {
            Slips::unauditSlip(Slips::kindDesc(Kind::Retail), paid);
            QFAIL("the un-audit went through without head office");
        } catch (const Slips::Refused& e) {
            QVERIFY2(e.text().startsWith(Chain::GiveBackAway.section(u'（', 0, 0)), qPrintable(e.text()));
        }
        QCOMPARE(audited(*a_), before);
        const QString money = at(*a_, QStringLiteral("select count(*) from skfx"));
        const auto topUp = Loyalty::topUp({memberId(), Decimal::fromInt(50), Decimal(), {}, {}, {}});
        QVERIFY(std::holds_alternative<QString>(topUp));
        QVERIFY2(std::get<QString>(topUp).startsWith(Chain::TopUpAway.section(u'（', 0, 0)), qPrintable(std::get<QString>(topUp)));
        QCOMPARE(at(*a_, QStringLiteral("select count(*) from skfx")), money);
        QVERIFY(!sellToMember(QStringLiteral("5"), {}).isEmpty());
        QCOMPARE(audited(*a_).toInt(), before.toInt() + 1);
        QVERIFY2(hq_->startServer(), qPrintable(hq_->error()));
        QCOMPARE(account(), QStringLiteral("150000 true"));
        Slips::unauditSlip(Slips::kindDesc(Kind::Retail), paid);
        QCOMPARE(account(), QStringLiteral("200000 true"));
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(lx || ' ' || je, ',' order by id) from czmx where dh = '%1' and bz = '门店 a'").arg(paid)),
                 QStringLiteral("储值消费 -50000,反审 50000"));
        QCOMPARE(prepared(), QStringLiteral("0"));
    }

    // A till dies with its spend of 5.00 prepared at head office (the member's row held there
    // until it is settled): before the shop's commit, the slip lost; after it, the slip kept.
    // The shop's next start settles it by the slip.
    void tillDiesBetweenTheCommits_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("slips");
        QTest::addColumn<QString>("after");
        QTest::newRow("before the shop's commit") << "before" << 0 << "200000 true";
        QTest::newRow("after the shop's commit") << "after" << 1 << "150000 true";
    }
    void tillDiesBetweenTheCommits() {
        QFETCH(QString, when);
        QFETCH(int, slips);
        QFETCH(QString, after);
        const int before = audited(*a_).toInt();
        QProcess* p = till({QStringLiteral("--die"), folderOf(*a_), when});
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(prepared(), QStringLiteral("1"));
        QCOMPARE(audited(*a_).toInt(), before + slips);
        openOn(*a_);
        QCOMPARE(Chain::settleSpends(), 1);
        QCOMPARE(prepared(), QStringLiteral("0"));
        QCOMPARE(account(), after);
        QCOMPARE(Chain::settleSpends(), 0);
    }

    // Points earned at a go up with the slip (5 on the cash sale while head office was away, 30
    // now) and head office adds them once; b spends them, and no more than there are.
    void pointsEarnedAtASpentAtB() {
        openOn(*a_);
        const QString number = sellToMember(QStringLiteral("30"), {});
        QCOMPARE(at(*a_, QStringLiteral("select hyjf from xsglz where dh = '%1'").arg(number)), QStringLiteral("300000"));
        QVERIFY(resumed(*hq_, QStringLiteral("select jf from hy where hykh = 'VIP001'"), QStringLiteral("350000")));
        QCOMPARE(points(), QStringLiteral("350000 true 2"));
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(bz, ',') from jfmx where dh = '%1' and lx = '消费积分'").arg(number)), QStringLiteral("门店 a"));
        openOn(*b_);
        QVERIFY(!sellToMember(QStringLiteral("0.3"), QStringLiteral("积分")).isEmpty());
        QCOMPARE(points(), QStringLiteral("50000 true 2"));
        try {
            sellToMember(QStringLiteral("0.1"), QStringLiteral("积分"));
            QFAIL("points were spent beyond the balance");
        } catch (const Slips::Refused& e) {
            QCOMPARE(e.text(), Loyalty::PointsShort.arg(QStringLiteral("5")));
        }
        QCOMPARE(points(), QStringLiteral("50000 true 2"));
        QCOMPARE(prepared(), QStringLiteral("0"));
        // Their slip cannot be taken back at a: b spent 30 of its 35 points.
        openOn(*a_);
        try {
            Slips::unauditSlip(Slips::kindDesc(Kind::Retail), number);
            QFAIL("the un-audit went through");
        } catch (const Slips::Refused& e) {
            QCOMPARE(e.text(), QStringLiteral("会员“王五”的积分余额5不足以扣回本单的30，不能反审！"));
        }
        QCOMPARE(points(), QStringLiteral("50000 true 2"));
    }

    // Points earned at a, taken back: refused while the slip has not reached head office (its
    // points would be added after), given back once it has; its header then leaving head office
    // takes nothing more.
    void earnedPointsGivenBack() {
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("alter subscription md_a disable")}));
        openOn(*a_);
        const QString number = sellToMember(QStringLiteral("20"), {});
        try {
            Slips::unauditSlip(Slips::kindDesc(Kind::Retail), number);
            QFAIL("the un-audit went through before head office had the slip");
        } catch (const Slips::Refused& e) {
            QCOMPARE(e.text(), Chain::NotUpYet);
        }
        QVERIFY(h.exec({QStringLiteral("alter subscription md_a enable")}));
        const QString jf = QStringLiteral("select jf from hy where hykh = '%1'").arg(Card);
        QVERIFY(resumed(*hq_, jf, QStringLiteral("250000")));
        openOn(*a_);
        Slips::unauditSlip(Slips::kindDesc(Kind::Retail), number);
        QCOMPARE(at(*hq_, jf), QStringLiteral("50000"));
        // The un-audited header leaves head office and adds nothing.
        QVERIFY(resumed(*hq_, QStringLiteral("select count(*) from md_a.xsglz where dh = '%1'").arg(number), QStringLiteral("0")));
        QCOMPARE(at(*hq_, jf), QStringLiteral("50000"));
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(lx || ' ' || jf, ',' order by id) from jfmx where dh = '%1' and bz = '门店 a'").arg(number)),
                 QStringLiteral("消费积分 200000,消费积分 -200000"));
        QCOMPARE(points().section(u' ', 0, 1), QStringLiteral("50000 true"));
        QCOMPARE(prepared(), QStringLiteral("0"));
    }

    // A till dies in an un-audit with its give-back of 5.00 prepared at head office: before the
    // shop's commit the slip stays audited and nothing is given back; after it, the slip is
    // taken back and the 5.00 given back, once. The shop's next start settles it by the slip.
    void tillDiesGivingBack_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before the shop's commit") << "before";
        QTest::newRow("after the shop's commit") << "after";
    }
    void tillDiesGivingBack() {
        QFETCH(QString, when);
        openOn(*a_);
        const QString before = account();
        const QString number = sellToMember(QStringLiteral("5"), QStringLiteral("储值卡"));
        const QString sold = account();
        QVERIFY(sold != before);
        QProcess* p = till({QStringLiteral("--undo"), folderOf(*a_), when, number});
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(prepared(), QStringLiteral("1"));
        const bool committed = when == u"after";
        QCOMPARE(at(*a_, QStringLiteral("select shbj from xsglz where dh = '%1'").arg(number)),
                 committed ? QStringLiteral("未审核") : QStringLiteral("已审核"));
        openOn(*a_);
        QCOMPARE(Chain::settleSpends(), 1);
        QCOMPARE(prepared(), QStringLiteral("0"));
        QCOMPARE(account(), committed ? before : sold);
        QCOMPARE(Chain::settleSpends(), 0);
    }

    // A top-up at b: head office's ledger and balance with b's money row, one voucher; seen at
    // a. A till that dies between the commits is settled by its money row.
    void topUpAtShop() {
        openOn(*b_);
        const QString before = account().section(u' ', 0, 0);
        const auto topUp = Loyalty::topUp({memberId(), Decimal::fromInt(50), Decimal::fromInt(5), {}, {}, QStringLiteral("开业")});
        if (const QString* refused = std::get_if<QString>(&topUp)) QFAIL(qPrintable(*refused));
        const Loyalty::Voucher v = std::get<Loyalty::Voucher>(topUp);
        const Decimal after = Decimal::fromRaw(before.toLongLong()) + Decimal::fromInt(55);
        QCOMPARE(v.balance, after);
        QCOMPARE(account(), QStringLiteral("%1 true").arg(after.raw()));
        QCOMPARE(at(*hq_, QStringLiteral("select lx || ' ' || je || ' ' || ss || ' ' || zs || ' ' || bz from czmx where dh = '%1' and bz like '门店 b%'").arg(v.number)),
                 QStringLiteral("充值 550000 500000 50000 门店 b 开业"));
        QCOMPARE(at(*b_, QStringLiteral("select je || ' ' || ly from skfx where dh = '%1'").arg(v.number)), QStringLiteral("500000 充值"));
        QVERIFY(resumed(*a_, QStringLiteral("select czye from hy where hykh = '%1'").arg(Card), QString::number(after.raw())));
        QCOMPARE(prepared(), QStringLiteral("0"));
    }
    void tillDiesToppingUp_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before the shop's commit") << "before";
        QTest::newRow("after the shop's commit") << "after";
    }
    void tillDiesToppingUp() {
        QFETCH(QString, when);
        const QString before = account();
        const QString money = at(*b_, QStringLiteral("select count(*) from skfx"));
        QProcess* p = till({QStringLiteral("--topup"), folderOf(*b_), when});
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(prepared(), QStringLiteral("1"));
        const bool committed = when == u"after";
        QCOMPARE(at(*b_, QStringLiteral("select count(*) from skfx")).toInt(), money.toInt() + (committed ? 1 : 0));
        openOn(*b_);
        QCOMPARE(Chain::settleSpends(), 1);
        QCOMPARE(prepared(), QStringLiteral("0"));
        QCOMPARE(account(), committed ? QStringLiteral("%1 true").arg(before.section(u' ', 0, 0).toLongLong() + 100000) : before);
    }

    // A shop of the earlier step (its own file, the points earned there in its own ledger too,
    // head office's members not subscribed) joins again: refused while it holds 2 points head
    // office has not, then its file gives way to head office's, which comes down; the points it
    // sent up are not counted twice.
    void earlierShopJoinsAgain() {
        openOn(*b_);
        const QString jf = QStringLiteral("select jf from hy where hykh = '%1'").arg(Card);
        const qint64 before = at(*hq_, jf).toLongLong();
        const QString number = sellToMember(QStringLiteral("10"), {});
        QVERIFY(resumed(*hq_, jf, QString::number(before + 100000)));
        PgSession b(*b_, Database);
        QVERIFY2(b.exec({QStringLiteral("alter subscription zb_b drop publication kxr_members"),
                         QStringLiteral("drop trigger kxr_owned_all on hy"), QStringLiteral("drop trigger kxr_owned_all on czmx"),
                         QStringLiteral("drop trigger kxr_owned_all on jfmx"), QStringLiteral("delete from jfmx"),
                         QStringLiteral("delete from czmx"), QStringLiteral("delete from hy"),
                         QStringLiteral("insert into hy (hykh, xm, jf) values ('%1', '王五', 120000)").arg(Card),
                         QStringLiteral("insert into jfmx (hyid, dh, lx, jf) select id, '%1', '消费积分', 100000 from hy").arg(number),
                         QStringLiteral("insert into jfmx (hyid, lx, jf) select id, '调整', 20000 from hy")}),
                 qPrintable(b.error()));
        QString why;
        QVERIFY(!Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("b"), {}, &why));
        QCOMPARE(why, QStringLiteral("本店会员“王五”（卡号VIP001）尚有总部没有的积分2、储值余额0.00元，不能加入连锁！"
                                     "请先在总部为该会员调整积分和储值，再在本店调整为零。"));
        QVERIFY(b.exec({QStringLiteral("insert into jfmx (hyid, lx, jf) select id, '调整', -20000 from hy"),
                        QStringLiteral("update hy set jf = 100000")}));
        QVERIFY2(Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("b"), {}, &why),
                 qPrintable(why));
        QCOMPARE(at(*hq_, jf).toLongLong(), before + 100000);
        const QString file = QStringLiteral("select string_agg(hykh || ' ' || czye || ' ' || jf, ',' order by hykh) || ' ' || "
                                            "(select count(*) from jfmx) || ' ' || (select count(*) from czmx) from hy");
        QVERIFY(resumed(*b_, file, at(*hq_, file)));
        QVERIFY(!b.exec({QStringLiteral("update hy set xm = '钱九'")}, &why));
        QVERIFY2(why.contains(QStringLiteral("连锁门店不可修改总部的会员资料！")), qPrintable(why));
        QCOMPARE(points().section(u' ', 1, 1), QStringLiteral("true"));
    }

    // A return to the member at a takes the points it earned back at head office at once, one
    // with the slip; its header arriving then adds nothing.
    void returnTakesItsPointsBack() {
        openOn(*a_);
        const QString jf = QStringLiteral("select jf from hy where hykh = '%1'").arg(Card);
        const qint64 before = at(*hq_, jf).toLongLong();
        TillPayer payer;
        payer.member = memberId();
        payer.card = Card;
        const QString number = tillCheckOut(Kind::Retail, {{QStringLiteral("KKKL"), QStringLiteral("可口可乐"), "-1", "3"}}, Till::WalkIn, true, payer);
        QCOMPARE(at(*hq_, jf).toLongLong(), before - 30000);
        QCOMPARE(at(*hq_, QStringLiteral("select string_agg(lx || ' ' || jf, ',') from jfmx where dh = '%1' and bz = '门店 a'").arg(number)),
                 QStringLiteral("消费积分 -30000"));
        QVERIFY(resumed(*hq_, QStringLiteral("select hyjf from md_a.xsglz where dh = '%1'").arg(number), QStringLiteral("-30000")));
        QCOMPARE(at(*hq_, jf).toLongLong(), before - 30000);
        QCOMPARE(points().section(u' ', 1, 1), QStringLiteral("true"));
        QCOMPARE(prepared(), QStringLiteral("0"));
    }

    void cleanupTestCase() { Db::close(); }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "--spend <folder> <price>": one bottle sold to the member by stored value, as a till of the
    // shop the folder names: prints the number (0) or the refusal (3).
    // "--die <folder> before|after": the same for 5.00, the process gone before or after the
    // shop's commit, its spend left prepared at head office; "--topup <folder> before|after" the
    // same for a top-up of 10.00.
    // "--undo <folder> before|after <number>": that slip taken back, the process gone before or
    // after the shop's commit, its give-back left prepared at head office.
    if (argc == 5 && qstrcmp(argv[1], "--undo") == 0) {
        usePortableFolder(QString::fromLocal8Bit(argv[2]));
        Server::setKeychainEnabled(false);
        QString why;
        if (!Db::open(&why)) return 2;
        const bool after = qstrcmp(argv[3], "after") == 0;
        try {
            Db::Transaction tx;
            if (after) Db::afterCommit([] { _exit(0); });
            Slips::unauditSlip(Slips::kindDesc(Kind::Retail), QString::fromLocal8Bit(argv[4]));
            if (!after) _exit(0);
            tx.commit();
        } catch (const Db::Error& e) {
            std::fputs(e.text().toUtf8().constData(), stderr);
        }
        return 1;
    }
    if (argc == 4 && (qstrcmp(argv[1], "--spend") == 0 || qstrcmp(argv[1], "--die") == 0 || qstrcmp(argv[1], "--topup") == 0)) {
        usePortableFolder(QString::fromLocal8Bit(argv[2]));
        Server::setKeychainEnabled(false);
        QString why;
        if (!Db::open(&why)) return 2;
        const QString arg = QString::fromLocal8Bit(argv[3]);
        try {
            if (qstrcmp(argv[1], "--spend") == 0) {
                std::fputs(sellToMember(arg, QStringLiteral("储值卡")).toUtf8().constData(), stdout);
                return 0;
            }
            Db::Transaction tx;
            if (arg == u"after") Db::afterCommit([] { _exit(0); });
            if (qstrcmp(argv[1], "--topup") == 0) {
                const qint64 member = Db::scalar(QStringLiteral("select id from hy where hykh = ?"), {Card}).toLongLong();
                if (!std::holds_alternative<Loyalty::Voucher>(Loyalty::topUp({member, Decimal::fromInt(10), Decimal(), {}, {}, {}})))
                    return 3;
            } else {
                sellToMember(QStringLiteral("5"), QStringLiteral("储值卡"));
            }
            if (arg == u"before") _exit(0);
            tx.commit();
        } catch (const Slips::Refused& e) {
            std::fputs(e.text().toUtf8().constData(), stdout);
            return 3;
        } catch (const Db::Error& e) {
            std::fputs(e.text().toUtf8().constData(), stderr);
            return 1;
        }
        return 1;
    }
    TstMembers t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_members.moc"
