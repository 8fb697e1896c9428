// A chain of shops on three private servers (head office and shops a and b) replicating the
// way PostgreSQL does it: the catalogue down, each shop's books up into a schema of its own.
// The line is cut by stopping head office's server; a conflicting row stops its link.
// The cases run in order on the one chain initTestCase makes.
#include "domain/admin/clearing.h"
#include "chain/chainbooks.h"
#include "domain/chain/chain.h"
#include "chain/chainservers.h"
#include "data/chain/pgadmin.h"
#include "data/collation.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/pgmaintenance.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/master/catalogue.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "domain/slips/till.h"
#include "support/pgcluster.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tuple>

using Slips::Kind;

namespace {

const QString Database = QStringLiteral("kxr");

} // namespace

class TstChain : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<PgCluster> hq_, a_, b_;

    // The program's connection on one of the servers.
    void openOn(const PgCluster& c) {
        Db::close();
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
    }
    static QVariant at(const PgCluster& c, const QString& sql) {
        PgSession s(c, Database);
        return s.scalar(sql);
    }
    // Replication is waited for: up to 30 s until `sql` gives `expected` on `c`.
    static bool arrives(const PgCluster& c, const QString& sql, const QString& expected) {
        PgSession s(c, Database);
        return QTest::qWaitFor([&] { return s.scalar(sql).toString() == expected; }, 30000);
    }
    static QString sale(const QString& price) {
        return tillCheckOut(Kind::Retail, {{"KKKL", "可口可乐", "1", price}}, Till::WalkIn, true);
    }
    static QString priceHere() {
        return Decimal::fromRaw(Db::scalar(QStringLiteral("select xjls from sp where txm='KKKL'")).toLongLong()).toString();
    }
    // A shop's books in short: sales ledger rows and their sum, audited headers and distinct
    // numbers among them (head office gets no other), money rows.
    static QString booksSql(const QString& schema) {
        return QStringLiteral("select (select count(*) || '/' || coalesce(sum(je), 0) from %1.xsfx) || ' ' || "
                              "(select count(*) || '/' || count(distinct dh) from %1.xsglz where shbj = '已审核') || ' ' || "
                              "(select count(*) from %1.skfx)").arg(schema);
    }
    static QString books(const PgCluster& c, const QString& schema) { return at(c, booksSql(schema)).toString(); }
    // Head office holds the shop's books as the shop does (tables arrive each on its own).
    bool booksArrive(const PgCluster& shop, const QString& schema) {
        const QString expected = books(shop, schema);
        if (arrives(*hq_, booksSql(schema), expected)) return true;
        qWarning("%s: %s at the shop, %s at head office", qPrintable(schema), qPrintable(expected), qPrintable(books(*hq_, schema)));
        return false;
    }

    static QString fingerprint(const PgCluster& c, const QString& schema, bool atShop) {
        return shopBooks(c, Database, schema, atShop);
    }
    bool allArrive(const PgCluster& shop, const QString& schema) {
        const QString expected = fingerprint(shop, schema, true);
        if (QTest::qWaitFor([&] { return fingerprint(*hq_, schema, false) == expected; }, 30000)) return true;
        qWarning("%s: %s at the shop, %s at head office; head office's log ends:\n%s", qPrintable(schema), qPrintable(expected),
                 qPrintable(fingerprint(*hq_, schema, false)), qPrintable(hq_->log().right(3000)));
        return false;
    }

private slots:
    void initTestCase() {
        Server::setKeychainEnabled(false);
        usePortableFolder(dir_.path());
        bool noServer = false;
        const QString notStarted = startChainServers(hq_, a_, b_, Database, &noServer);
        if (noServer) QSKIP(qPrintable(notStarted));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        // Shop a has traded on its own before: goods with stock, a sale.
        openOn(*a_);
        Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, xjls, kcsl, kcjg, kcje) "
                                "values ('饮料', 'KKKL', '可口可乐', '瓶', 20000, 30000, 100000, 20000, 200000)"));
        Db::exec(QStringLiteral("update danwei set mczc = '东门店'"));
        sale(QStringLiteral("3"));
    }

    void singleUntilSetUp() {
        QCOMPARE(Chain::role(), Chain::Role::Single);
        QCOMPARE(Chain::catalogueRefusal(), QString());
    }

    // The setup refuses what cannot work, saying why, before anything is written.
    void setupRefused_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << "" << "门店代码不可为空！";
        QTest::newRow("upper case") << "A1" << "门店代码只能用 1 至 8 个小写字母和数字，以字母开头！";
        QTest::newRow("too long") << "abcdefghi" << "门店代码只能用 1 至 8 个小写字母和数字，以字母开头！";
        QTest::newRow("head office not set up") << "a" << "总部的数据库还没有设为总部！";
    }
    void setupRefused() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QString why;
        QVERIFY(!Chain::joinShop(a_->settings(Database), a_->password(), hq_->settings(Database), hq_->password(), code, {}, &why));
        QCOMPARE(why, message);
        QCOMPARE(at(*a_, QStringLiteral("select js from lssz")).toString(), QStringLiteral("单店"));
        QVERIFY(at(*a_, QStringLiteral("select to_regnamespace('md_a')::text")).isNull());
    }

    void headOfficeMadeOnce() {
        QString why;
        QVERIFY2(Chain::makeHeadOffice(hq_->settings(Database), hq_->password(), &why), qPrintable(why));
        QVERIFY(!Chain::makeHeadOffice(hq_->settings(Database), hq_->password(), &why));
        QCOMPARE(why, QStringLiteral("这个数据库已经是总部！"));
    }

    // The first shop keeps its books: the subscription's first copy takes them up, and its
    // goods become head office's catalogue.
    void firstShopKeepsItsBooks() {
        QString why;
        {
            // Not while another till works on the shop's database: its tables move.
            PgSession till(*a_, Database);
            QVERIFY(till.exec({QStringLiteral("set application_name = 'kxr 收银台2'")}));
            QVERIFY(!Chain::joinShop(a_->settings(Database), a_->password(), hq_->settings(Database), hq_->password(),
                                     QStringLiteral("a"), {}, &why));
            QCOMPARE(why, QStringLiteral("还有 1 台电脑连接着本店的数据库，请先退出它们的软件再加入连锁！"));
        }
        QVERIFY(QTest::qWaitFor([&] {
            return at(*a_, QStringLiteral("select count(*) from pg_stat_activity where application_name = 'kxr 收银台2'")).toInt() == 0;
        }, 30000));
        QVERIFY2(Chain::joinShop(a_->settings(Database), a_->password(), hq_->settings(Database), hq_->password(),
                                 QStringLiteral("a"), {}, &why),
                 qPrintable(why));
        QCOMPARE(Chain::role(), Chain::Role::Shop);
        QCOMPARE(Chain::setup().shopCode, QStringLiteral("a"));
        // The PC keeps the two replication logins as it keeps its own; each opens its side.
        for (auto [which, cluster, user] : {std::tuple{Server::Replication::Up, a_.get(), "kxr_zb_a"},
                                            std::tuple{Server::Replication::Down, hq_.get(), "kxr_md_a"}}) {
            const std::optional<Server::Login> login = Server::replicationLogin(which);
            QVERIFY(login && login->user == QLatin1String(user) && login->password.size() >= 20);
            Server::Settings s = cluster->settings(Database);
            s.user = login->user;
            Pg::Admin check;
            QVERIFY2(check.open(s, login->password, &why), qPrintable(why));
        }
        QCOMPARE(at(*a_, QStringLiteral("select current_schema()")).toString(), QStringLiteral("md_a"));
        QCOMPARE(at(*hq_, QStringLiteral("select ppgg from sp where txm = 'KKKL'")).toString(), QStringLiteral("可口可乐"));
        QVERIFY(allArrive(*a_, "md_a"));
        QCOMPARE(books(*hq_, "md_a"), QStringLiteral("1/30000 1/1 1"));
        QVERIFY(arrives(*hq_, QStringLiteral("select kcsl from md_a.kc"), QStringLiteral("90000")));
        // Head office's own stock is its own.
        QCOMPARE(at(*hq_, QStringLiteral("select kcsl from sp")).toLongLong(), 0);
    }

    // A price set at head office arrives at both shops and sells there; the shop's stock is
    // untouched by it.
    void priceFromHeadOfficeSellsAtBothShops() {
        // A shop whose goods are not head office's is refused, nothing written: joining would
        // give its stock to other goods.
        PgSession b(*b_, Database);
        QVERIFY(b.exec({QStringLiteral("insert into sp (txm, ppgg, dw, kcsl) values ('XB', '雪碧', '瓶', 50000)")}));
        QString why;
        QVERIFY(!Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(),
                                 QStringLiteral("b"), {}, &why));
        QCOMPARE(why, QStringLiteral("门店的商品“XB 雪碧 瓶”与总部的商品资料不一致，不能加入连锁！"));
        QCOMPARE(at(*hq_, QStringLiteral("select count(*) from lsmd")).toInt(), 1);
        QVERIFY(at(*b_, QStringLiteral("select to_regnamespace('md_b')::text")).isNull());
        QVERIFY(b.exec({QStringLiteral("delete from sp")}));
        // Head office cannot reach the shop under the address given: both sides are left ready,
        // and joining again under the right one finishes it.
        QVERIFY(!Chain::joinShop(b_->settings(Database), b_->password(), hq_->settings(Database), hq_->password(),
                                 QStringLiteral("b"), {QStringLiteral("127.0.0.1"), 1}, &why));
        QVERIFY2(why.startsWith(QStringLiteral("总部服务器连接不上本店服务器 127.0.0.1:1（改正后再按“加入连锁”即可完成）：")), qPrintable(why));
        QCOMPARE(at(*b_, QStringLiteral("select js from lssz")).toString(), QStringLiteral("门店"));
        QVERIFY(at(*hq_, QStringLiteral("select count(*) from pg_subscription where subname = 'md_b'")).toInt() == 0);
        // This PC reaches shop b's server by name, head office's by its address.
        Server::Settings byName = b_->settings(Database);
        byName.host = QStringLiteral("localhost");
        QVERIFY2(Chain::joinShop(byName, b_->password(), hq_->settings(Database), hq_->password(), QStringLiteral("b"),
                                 {QStringLiteral("127.0.0.1"), b_->port()}, &why),
                 qPrintable(why));
        QCOMPARE(at(*hq_, QStringLiteral("select dz || ':' || dk from lsmd where mddm = 'b'")).toString(),
                 QStringLiteral("127.0.0.1:%1").arg(b_->port()));
        QVERIFY(at(*hq_, QStringLiteral("select subconninfo from pg_subscription where subname = 'md_b'")).toString()
                    .contains(QLatin1String("host='127.0.0.1'")));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from sp where txm = 'KKKL'"), QStringLiteral("1")));
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("update sp set xjls = 35000 where txm = 'KKKL'")}));
        QVERIFY(arrives(*a_, QStringLiteral("select xjls from sp"), QStringLiteral("35000")));
        QVERIFY(arrives(*b_, QStringLiteral("select xjls from sp"), QStringLiteral("35000")));
        QCOMPARE(at(*a_, QStringLiteral("select kcsl || '/' || kcjg || '/' || kcje from sp")).toString(),
                 QStringLiteral("90000/20000/180000"));
        QCOMPARE(at(*b_, QStringLiteral("select kcsl || '/' || kcjg || '/' || kcje from sp")).toString(), QStringLiteral("0/0/0"));
        // The names' sort keys stay each side's own: the catalogue does not carry them, and a
        // shop's list makes them and keeps them (its guard lets that write pass).
        QVERIFY(!at(*hq_, QStringLiteral("select array_to_string(attnames, ',') from pg_publication_tables "
                                         "where pubname = 'kxr_catalogue' and tablename = 'sp'"))
                     .toString().contains(QLatin1String("pypx")));
        for (PgCluster* shop : {a_.get(), b_.get()}) {
            openOn(*shop);
            QCOMPARE(priceHere(), QStringLiteral("3.5"));
            sale(priceHere());
            Dataset list(QStringLiteral("list"));
            list.openInPinyinOrder(Catalogue::stockInCategory({}), Catalogue::OrderField, Catalogue::OrderKeyField);
            QVERIFY(!list.isEmpty());
            QCOMPARE(Db::scalar(QStringLiteral("select pypx from sp where txm = 'KKKL'")).toByteArray(),
                     Collation::key(QStringLiteral("可口可乐")));
        }
        // Apart at head office, each shop's sums its own.
        QVERIFY(allArrive(*a_, "md_a"));
        QVERIFY(allArrive(*b_, "md_b"));
        QCOMPARE(books(*hq_, "md_b"), QStringLiteral("1/35000 1/1 1"));
        QCOMPARE(h.rows(QStringLiteral("select md, count(*), sum(je) from chain.xsfx group by md order by md")),
                 (QList<QStringList>{{"a", "2", "65000"}, {"b", "1", "35000"}}));
    }

    // Head office down for a while: both shops sell on; once it is back every sale arrives, once.
    void lineDownShopsSellOn() {
        QVERIFY2(hq_->stopServer(), qPrintable(hq_->error()));
        for (PgCluster* shop : {a_.get(), b_.get()}) {
            openOn(*shop);
            for (int i = 0; i < 100; ++i) sale(QStringLiteral("3.5"));
        }
        QVERIFY2(hq_->startServer(), qPrintable(hq_->error()));
        QVERIFY(allArrive(*a_, "md_a"));
        QVERIFY(allArrive(*b_, "md_b"));
        QCOMPARE(books(*hq_, "md_b"), QStringLiteral("101/3535000 101/101 101"));

        // Each shop's catalogue link stopped as head office went away mid-stream; the shop's
        // program starts it again, and the catalogue comes down again.
        for (PgCluster* shop : {a_.get(), b_.get()}) {
            openOn(*shop);
            QVERIFY(QTest::qWaitFor([&] {
                Chain::resumeLinks();
                return Chain::catalogueLink().value_or(Chain::Link{}).state() == u"正常";
            }, 30000));
        }
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("update sp set xjls = 36000 where txm = 'KKKL'")}));
        QVERIFY(arrives(*a_, QStringLiteral("select xjls from sp"), QStringLiteral("36000")));
        QVERIFY(arrives(*b_, QStringLiteral("select xjls from sp"), QStringLiteral("36000")));
        QVERIFY(h.exec({QStringLiteral("update sp set xjls = 35000 where txm = 'KKKL'")}));

        // A shop's server going away stops head office's link the same way: 线路中断, not a
        // refused row, started again by head office's program once the shop answers.
        // (A stream the shop's server ends cleanly leaves it enabled, 未连接: either way it must
        // come back.)
        openOn(*hq_);
        QVERIFY2(a_->stopServer(), qPrintable(a_->error()));
        Chain::Link down;
        QVERIFY(QTest::qWaitFor([&] {
            down = Chain::links().value(0);
            return down.state() == u"线路中断" || down.state() == u"未连接";
        }, 30000));
        // Started again at once, it waits for the shop (a worker that cannot connect retries).
        QCOMPARE(Chain::resumeLinks(), down.enabled ? 0 : 1);
        QVERIFY(Chain::links().value(0).enabled);
        QVERIFY2(a_->startServer(), qPrintable(a_->error()));
        QVERIFY(QTest::qWaitFor([&] { return Chain::links().value(0).state() == u"正常"; }, 30000));
        openOn(*a_);
        sale(QStringLiteral("3.5"));
        QVERIFY(allArrive(*a_, "md_a"));
    }

    // A shop's server killed in the middle of a till's audit (the till held up on the goods'
    // row by another connection, its header and lines already written): head office gets the
    // whole of every slip the shop committed and nothing of the one it lost.
    void shopKilledMidAudit() {
        openOn(*b_);
        const QString before = books(*b_, "md_b");
        PgSession blocker(*b_, Database);
        QVERIFY(blocker.exec({QStringLiteral("begin"), QStringLiteral("select 1 from sp where txm = 'KKKL' for update")}));
        QProcess till;
        till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        till.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sell"), dir_.path()});
        QVERIFY(QTest::qWaitFor([&] {
            return blocker.scalar(QStringLiteral("select count(*) from pg_locks where not granted")).toInt() == 1;
        }, 30000));
        QVERIFY2(b_->crashServer(), qPrintable(b_->error()));
        QVERIFY(till.waitForFinished(30000));
        QVERIFY(till.exitCode() != 0);
        QVERIFY2(b_->startServer(), qPrintable(b_->error()));
        openOn(*b_);
        QCOMPARE(books(*b_, "md_b"), before);   // the till's slip died with the server
        sale(QStringLiteral("3.5"));
        // Head office's program starts the link the shop's going away stopped.
        openOn(*hq_);
        QVERIFY(QTest::qWaitFor([&] {
            Chain::resumeLinks();
            return Chain::links().value(1).state() == u"正常";
        }, 30000));
        QVERIFY(allArrive(*b_, "md_b"));
        // Each slip at head office is whole: its total is its ledger's and its money rows'.
        QCOMPARE(at(*hq_, QStringLiteral("select count(*) from md_b.xsglz h where h.shbj = '已审核' and "
                                          "(h.hjje <> (select coalesce(sum(f.je), 0) from md_b.xsfx f where f.dh = h.dh) or "
                                          "h.sse <> (select coalesce(sum(m.je), 0) from md_b.skfx m where m.dh = h.dh))")).toInt(), 0);
    }

    // An un-audited slip leaves head office with its ledger and money rows; its saved lines,
    // still the shop's, stay.
    void unauditedSlipLeavesHeadOffice() {
        openOn(*b_);
        const QString dh = sale(QStringLiteral("3.5"));
        QVERIFY(arrives(*hq_, QStringLiteral("select count(*) from md_b.xsglz where dh = '%1'").arg(dh), QStringLiteral("1")));
        Slips::unauditSlip(Slips::kindDesc(Kind::Retail), dh);
        QVERIFY(allArrive(*b_, "md_b"));
        QCOMPARE(at(*hq_, QStringLiteral("select (select count(*) from md_b.xsglz where dh = '%1') || '/' || "
                                         "(select count(*) from md_b.xsfx where dh = '%1') || '/' || "
                                         "(select count(*) from md_b.xsglc where dh = '%1')").arg(dh))
                     .toString(),
                 QStringLiteral("0/0/1"));
    }

    // A shop cannot change what head office owns; its stock stays its own to change.
    void shopCannotChangeCatalogue_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("price") << "update sp set xjls = 1" << "连锁门店不可修改总部的商品资料！";
        QTest::newRow("price with stock") << "update sp set xjls = 1, kcsl = 1" << "连锁门店不可修改总部的商品资料！";
        QTest::newRow("new goods") << "insert into sp (txm, ppgg, dw) values ('XB', '雪碧', '瓶')" << "连锁门店不可修改总部的商品资料！";
        QTest::newRow("goods deleted") << "delete from sp" << "连锁门店不可修改总部的商品资料！";
        QTest::newRow("category") << "insert into lb (lb) values ('零食')" << "连锁门店不可修改总部的商品类别！";
        QTest::newRow("payment method") << "update skfs set yc = 1" << "连锁门店不可修改总部的收款方式！";
        QTest::newRow("promotion") << "delete from cx" << "连锁门店不可修改总部的促销！";
        QTest::newRow("transfers") << "delete from lsdb" << "连锁门店不可修改总部的调拨单！";
        QTest::newRow("shops") << "insert into lsmd (mddm) values ('z')" << "连锁门店不可修改总部的门店列表！";
    }
    void shopCannotChangeCatalogue() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        openOn(*a_);
        try {
            Db::exec(sql);
            QFAIL("the shop changed head office's rows");
        } catch (const Db::Error& e) {
            QCOMPARE(e.text(), message);
        }
    }
    // The goods rule refuses as such, before the boxes are looked at; stock is the shop's.
    void shopsStockItsOwn() {
        openOn(*a_);
        QCOMPARE(Chain::catalogueRefusal(), QStringLiteral("连锁门店不可修改总部的商品资料！"));
        const Catalogue::Entry e{{}, QStringLiteral("雪碧"), QStringLiteral("XB"), QStringLiteral("瓶"), {}, {}, {}};
        const Words::Saved saved = Catalogue::saveEntry(e, std::nullopt);
        QVERIFY(std::holds_alternative<Words::Refusal>(saved));
        QCOMPARE(std::get<Words::Refusal>(saved).text, QStringLiteral("连锁门店不可修改总部的商品资料！"));
        // Stock is the shop's.
        Db::exec(QStringLiteral("update sp set kcsl = kcsl + 10000"));
        QVERIFY(arrives(*hq_, QStringLiteral("select kcsl from md_a.kc"), at(*a_, QStringLiteral("select kcsl from sp")).toString()));
    }

    // Clearing or restoring a chain's database would part it from the other side: refused,
    // nothing changed.
    void noClearingNorRestore() {
        openOn(*a_);
        const QString before = books(*a_, "md_a");
        try {
            Clearing::clearGroup(Clearing::Sales);
            QFAIL("a chain shop cleared its sales");
        } catch (const Clearing::Refused& e) {
            QCOMPARE(e.text(), QStringLiteral("连锁的门店不可清空数据库！"));
        }
        const QString dump = dir_.filePath(QStringLiteral("a.dump"));
        QString why;
        QVERIFY2(Db::backupTo(dump, &why), qPrintable(why));
        QVERIFY(!Pg::restore(dump, &why));
        QCOMPARE(why, QStringLiteral("连锁的门店或总部不可恢复数据库！"));
        QCOMPARE(books(*a_, "md_a"), before);
    }

    // The owner's read-only login at a chain shop reads its books in md_<code> and the goods.
    void webViewReadsTheShopsBooks() {
        Server::Login login;
        QString why;
        QVERIFY2(Pg::createWebLogin(a_->settings(Database), a_->password(), QStringLiteral("kxr_web"), &login, &why), qPrintable(why));
        QCOMPARE(at(*a_, QStringLiteral("select has_table_privilege('kxr_web', 'md_a.xsfx', 'SELECT') and "
                                        "has_table_privilege('kxr_web', 'public.sp', 'SELECT') and "
                                        "not has_table_privilege('kxr_web', 'md_a.xsfx', 'INSERT')")).toBool(),
                 true);
    }

    // Head office upgrades first: a column added to a shop's table is added in every md_<code>
    // and the chain's views, so a shop on the older program and one on the newer both go on.
    void upgradeHeadOfficeFirst() {
        QDir folder(dir_.filePath(QStringLiteral("upgrades")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        for (const QFileInfo& f : QDir(QStringLiteral(KXR_SOURCE_DIR "/db/upgrades")).entryInfoList({QStringLiteral("*.sql")}))
            QVERIFY(QFile::copy(f.filePath(), folder.filePath(f.fileName())));
        const int next = Db::schemaVersion() + 1;
        QFile step(folder.filePath(QStringLiteral("%1-sales-channel.sql").arg(next, 4, 10, QChar(u'0'))));
        QVERIFY(step.open(QIODevice::WriteOnly));
        step.write("ALTER TABLE xsfx ADD COLUMN qd TEXT NOT NULL DEFAULT '';\n"
                   "CREATE TABLE qdlb (id INTEGER PRIMARY KEY AUTOINCREMENT, mc TEXT NOT NULL DEFAULT '');\n");
        step.close();
        Db::setUpgradeFolder(folder.path());
        // Not a shop before its head office.
        Db::close();
        QString why;
        QVERIFY(Server::write(b_->settings(Database), b_->password()));
        QVERIFY(!Db::open(&why));
        QCOMPARE(why, QStringLiteral("总部的数据库还没有升级：请先升级总部，等总部的版本传到本店后再升级本店"));
        QCOMPARE(at(*b_, QStringLiteral("select user_version from kxr_schema")).toInt(), next - 1);

        openOn(*hq_);
        QCOMPARE(Db::lastOpen().upgradedFrom, next - 1);
        // Head office's version comes down to the shops.
        for (PgCluster* shop : {a_.get(), b_.get()})
            QVERIFY(arrives(*shop, QStringLiteral("select bb from lsbb"), QString::number(next)));
        PgSession h(*hq_, Database);
        QCOMPARE(h.rows(QStringLiteral("select table_schema from information_schema.columns where column_name = 'qd' "
                                       "order by table_schema")),
                 (QList<QStringList>{{"chain"}, {"chain_all"}, {"md_a"}, {"md_b"}, {"public"}}));

        // Shop b sells on the older program, then on the newer, its new column going up.
        Db::setUpgradeFolder({});
        openOn(*b_);
        sale(QStringLiteral("3.5"));
        Db::setUpgradeFolder(folder.path());
        openOn(*b_);
        const QString dh = sale(QStringLiteral("3.5"));
        Db::exec(QStringLiteral("update xsfx set qd = '外卖' where dh = ?"), {dh});
        QVERIFY(booksArrive(*b_, "md_b"));
        QVERIFY(arrives(*hq_, QStringLiteral("select string_agg(qd, ',' order by id) from chain.xsfx where md = 'b' and qd <> ''"),
                        QStringLiteral("外卖")));
        // A new table is the shop's own, in public, not among the books the join moved.
        QCOMPARE(at(*b_, QStringLiteral("select to_regclass('public.qdlb') is not null and to_regclass('md_b.qdlb') is null")).toBool(),
                 true);
        // Shop a follows; its link goes on.
        openOn(*a_);
        sale(QStringLiteral("3.5"));
        QVERIFY(booksArrive(*a_, "md_a"));
    }

    // A row head office cannot apply stops that shop's link, named, with the server's reason;
    // nothing is skipped and the other shop's link goes on.
    void conflictStopsTheLink() {
        PgSession h(*hq_, Database);
        // Head office's log is over a megabyte of Chinese lines: the reason is read from its last
        // megabyte, cut at lines.
        QVERIFY(h.exec({QStringLiteral("do $$ begin for i in 1..2000 loop raise log '%', repeat('链', 171) || 'x'; end loop; end $$")}));
        QVERIFY(h.exec({QStringLiteral("insert into md_a.szfx (id, xm, se) values (900, '总部误写', 1)")}));
        openOn(*a_);
        Db::exec(QStringLiteral("insert into szfx (id, xm, se) values (900, '门店收入', 10000)"));
        openOn(*hq_);
        QList<Chain::Link> links;
        QVERIFY(QTest::qWaitFor([&] {
            links = Chain::links();
            return links.size() == 2 && !links[0].enabled && links[0].error.contains(QLatin1String("md_a.szfx"));
        }, 30000));
        QCOMPARE(links[0].shop, QStringLiteral("a"));
        QCOMPARE(links[0].name, QStringLiteral("东门店"));
        QCOMPARE(links[0].state(), QStringLiteral("已停止"));
        // The server's words: the error, the row's key, the table and the remote transaction's end.
        QVERIFY2(links[0].error.startsWith(QLatin1String("duplicate key value")) && links[0].error.contains(QLatin1String("(id)=(900)"))
                     && links[0].error.contains(QLatin1String("finished at ")),
                 qPrintable(links[0].error));
        QCOMPARE(links[1].shop, QStringLiteral("b"));
        QVERIFY(links[1].enabled);
        QCOMPARE(h.scalar(QStringLiteral("select se from md_a.szfx where id = 900")).toLongLong(), 1);
        // The sales after it wait at the shop.
        openOn(*a_);
        sale(QStringLiteral("3.5"));
        // The other shop's link goes on.
        openOn(*b_);
        sale(QStringLiteral("3.5"));
        QVERIFY(booksArrive(*b_, "md_b"));
        openOn(*hq_);
        QVERIFY(QTest::qWaitFor([&] { return Chain::links().value(1).running; }, 30000));
        QCOMPARE(Chain::links().value(1).state(), QStringLiteral("正常"));
        QVERIFY(Chain::links().value(1).lastReceived.isValid());

        // Mended at head office and started again, the link applies the row that stopped it
        // and everything after it.
        QVERIFY(h.exec({QStringLiteral("delete from md_a.szfx where id = 900")}));
        QString why;
        QVERIFY(!Chain::restartLink(hq_->settings(Database), hq_->password(), QStringLiteral("c"), &why));
        QCOMPARE(why, QStringLiteral("这个数据库没有门店 c 的链路！"));
        QVERIFY2(Chain::restartLink(hq_->settings(Database), hq_->password(), QStringLiteral("a"), &why), qPrintable(why));
        QVERIFY(arrives(*hq_, QStringLiteral("select se from md_a.szfx where id = 900"), QStringLiteral("10000")));
        QVERIFY(allArrive(*a_, "md_a"));
        QVERIFY(allArrive(*b_, "md_b"));
        QVERIFY(QTest::qWaitFor([&] { return Chain::links().value(0).state() == u"正常"; }, 30000));
        QCOMPARE(Chain::links().value(0).error, QString());
    }

    // Down the same: a catalogue row the shop cannot apply stops the shop's link, which the
    // shop's window tells; the other shop takes it; mended at the shop, the link goes on.
    void catalogueConflictStopsTheShopsLink() {
        openOn(*b_);
        QCOMPARE(Chain::catalogueLink().value_or(Chain::Link{}).state(), QStringLiteral("正常"));
        // Past the guards as the subscription writes: the shop's goods take PLU 7.
        PgSession b(*b_, Database);
        QVERIFY(b.exec({QStringLiteral("set session_replication_role = replica"), QStringLiteral("update sp set plu = 7")}));
        PgSession h(*hq_, Database);
        QVERIFY(h.exec({QStringLiteral("insert into sp (lb, txm, ppgg, dw, xjls, plu) values ('饮料', 'XB', '雪碧', '瓶', 30000, 7)")}));
        QVERIFY(arrives(*a_, QStringLiteral("select count(*) from sp where txm = 'XB'"), QStringLiteral("1")));
        std::optional<Chain::Link> link;
        QVERIFY(QTest::qWaitFor([&] {
            link = Chain::catalogueLink();
            return link && !link->enabled && link->error.contains(QLatin1String("public.sp"));
        }, 30000));
        QCOMPARE(link->shop, QStringLiteral("b"));
        QCOMPARE(link->name, QStringLiteral("总部"));
        QVERIFY2(link->error.contains(QLatin1String("sp_plu")) && link->error.contains(QLatin1String("(plu)=(7)")), qPrintable(link->error));
        QCOMPARE(at(*b_, QStringLiteral("select count(*) from sp where txm = 'XB'")).toInt(), 0);

        QVERIFY(b.exec({QStringLiteral("update sp set plu = 0")}));
        QString why;
        QVERIFY2(Chain::restartLink(b_->settings(Database), b_->password(), QStringLiteral("b"), &why), qPrintable(why));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from sp where txm = 'XB'"), QStringLiteral("1")));
        QVERIFY(QTest::qWaitFor([&] { return Chain::catalogueLink().value_or(Chain::Link{}).state() == u"正常"; }, 30000));
    }

    void cleanupTestCase() { Db::close(); }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "--sell <folder>": one sale on the server the folder's connection file names, as a till.
    if (argc == 3 && qstrcmp(argv[1], "--sell") == 0) {
        usePortableFolder(QString::fromLocal8Bit(argv[2]));
        Server::setKeychainEnabled(false);
        QString why;
        if (!Db::open(&why)) return 2;
        try {
            tillCheckOut(Kind::Retail, {{"KKKL", "可口可乐", "1", "3.5"}}, Till::WalkIn, true);
        } catch (const Db::Error&) {
            return 1;
        }
        return 0;
    }
    TstChain t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_chain.moc"
