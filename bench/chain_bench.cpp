// A chain of shops on this machine: head office and two shops, each its own private server
// replicating the way the program sets it up (Chain::makeHeadOffice, Chain::joinShop). Four
// figures, each beside a reference from the same run:
//  1. a sale's delay from its commit at the shop to its row at head office, both shops selling
//     10 sales a second each, beside the same sale seen by another connection at the shop;
//  2. head office stopped while each shop makes an hour's sales, then started: the time until
//     it holds them all (each once), beside the time the shops took to make them;
//  3. head office's month of 商品进销存统计表 and 销售统计表 over 20 shops' year through the
//     chain.* views, beside the same statements over one shop's tables, per shop;
//  4. a shop's check-out with its link running beside the same with the link stopped.
// Not part of the test suite: cmake --build build --target chain_bench, then
// build/bench/chain_bench [seconds [catch-up sales per shop [sales rows per shop and day [figure]]]]
// (defaults 60, 36000, 300; a figure alone: delay, counter, catchup, month). Last run: delay median
// 2.3 ms (0.2 ms at the shop), p99 10.5 ms; check-out with the link 1.41× the median without it;
// 72,000 sales caught up in 2.7 s; the chain's month 0.31× and 0.40× one shop's per shop (bench/README.md).
#include "domain/chain/chain.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/postgres.h"
#include "data/rowstore.h"
#include "data/server.h"
#include "domain/records/ledgers.h"
#include "domain/records/stock.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/till.h"
#include "support/pgcluster.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QString Database = QStringLiteral("kxr");
// A day takes 999 numbers of a kind: the sales move to the next day before that.
constexpr int SalesPerDay = 900;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ------------------------------------------------------------------ measuring

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Figure {
    QString name, ours, ref, ratio, goal;
    QString met;   // yes, no, or — where the owner set no goal
};
QList<Figure> g_figures;

void note(const Figure& f) {
    g_figures.append(f);
    std::printf("  %s: %s ours, %s reference (%s, goal %s)\n", qPrintable(f.name), qPrintable(f.ours), qPrintable(f.ref),
                qPrintable(f.ratio), qPrintable(f.goal));
    std::fflush(stdout);
}

QString times(double r) { return QString::number(r, 'f', 2) + QStringLiteral("×"); }
QString ms(double seconds, int decimals = 1) { return QString::number(seconds * 1000, 'f', decimals) + QStringLiteral(" ms"); }
QString yes(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

QString loadNow() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

// A process's CPU time so far (user and system), seconds; 0 when it is gone.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return 0;
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = f.readAll().split(')').last().trimmed().split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "chain_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// ------------------------------------------------------------------ a till

// The shop's sales as its till checks them out (the program's rules: number, line, save),
// `first` the day of the first; every SalesPerDay sales the next day.
class Seller {
public:
    explicit Seller(const QDate& first) : first_(first) {}
    QString sell() {
        const QDate day = first_.addDays(n_++ / SalesPerDay);
        if (!day_ || *dayOf_ != day) {
            day_.reset();
            day_.emplace(day);
            dayOf_ = day;
        }
        return tillCheckOut(Slips::Kind::Retail, {{QStringLiteral("KKKL"), QStringLiteral("可口可乐"), "1", QStringLiteral("3.5")}},
                            Till::WalkIn, true);
    }

private:
    QDate first_;
    int n_ = 0;
    std::optional<Clock::Fixed> day_;
    std::optional<QDate> dayOf_;
};

// A tight poll on a connection of its own: for each slip number handed to it, the time from
// the hand-over (just after the shop's commit) until `table` holds the number, polled every 2 ms.
class Poller : public QThread {
public:
    Poller(int port, const QString& password, const QString& table) : port_(port), password_(password), table_(table) {}
    void push(const QString& dh, double committed) {
        std::lock_guard lock(m_);
        queue_.push_back({dh, committed});
        cv_.notify_one();
    }
    void finish() {
        std::lock_guard lock(m_);
        done_ = true;
        cv_.notify_one();
    }
    std::vector<double> delays;   // seconds, in the order handed over
    QString error;

protected:
    void run() override {
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port_);
            db.setDatabaseName(Database);
            db.setUserName(QStringLiteral("kxr"));
            db.setPassword(password_);
            if (!db.open()) error = db.lastError().text();
            QSqlQuery q(db);
            if (error.isEmpty() && !q.prepare(QStringLiteral("select 1 from %1 where dh = ?").arg(table_))) error = q.lastError().text();
            for (;;) {
                std::pair<QString, double> item;
                {
                    std::unique_lock lock(m_);
                    cv_.wait(lock, [&] { return done_ || !queue_.empty(); });
                    if (queue_.empty()) break;
                    item = queue_.front();
                    queue_.pop_front();
                }
                if (!error.isEmpty()) continue;
                for (;;) {
                    q.bindValue(0, item.first);
                    if (!q.exec()) {
                        error = q.lastError().text();
                        break;
                    }
                    const bool found = q.next();
                    q.finish();
                    const double t = nowSeconds();
                    if (found) {
                        delays.push_back(t - item.second);
                        break;
                    }
                    if (t - item.second > 60) {
                        error = QStringLiteral("%1 not in %2 after 60 s").arg(item.first, table_);
                        break;
                    }
                    QThread::usleep(2000);
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    int port_;
    QString password_, table_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<QString, double>> queue_;
    bool done_ = false;
};

bool openShop(const QString& folder, QString* why) {
    Db::close();
    usePortableFolder(folder);
    return Db::open(why);
}

// A till child: `sales` sales `gap` seconds apart from day `first`, each polled for at the
// shop and at head office; one line per sale: the delays at head office and at the shop, µs.
int tillChild(const QStringList& a) {
    const QString folder = a[0], schema = a[3], password = a[4];
    const int shopPort = a[1].toInt(), hqPort = a[2].toInt(), sales = a[5].toInt();
    const double gap = a[6].toDouble();
    const QDate first = QDate::fromString(a[7], Qt::ISODate);
    QString why;
    if (!openShop(folder, &why)) fail(why);
    Poller atShop(shopPort, password, schema + QStringLiteral(".xsglz")), atHq(hqPort, password, schema + QStringLiteral(".xsglz"));
    atShop.start();
    atHq.start();
    Seller seller(first);
    const double start = nowSeconds();
    for (int i = 0; i < sales; ++i) {
        const double due = start + i * gap, wait = due - nowSeconds();
        if (wait > 0) QThread::usleep(qint64(wait * 1e6));
        const QString dh = seller.sell();
        const double committed = nowSeconds();
        atShop.push(dh, committed);
        atHq.push(dh, committed);
    }
    atShop.finish();
    atHq.finish();
    atShop.wait();
    atHq.wait();
    if (!atShop.error.isEmpty() || !atHq.error.isEmpty()) fail(atShop.error + atHq.error);
    for (size_t i = 0; i < atHq.delays.size() && i < atShop.delays.size(); ++i)
        std::printf("%.0f %.0f\n", atHq.delays[i] * 1e6, atShop.delays[i] * 1e6);
    Db::close();
    return 0;
}

// A burst child: `sales` sales from day `first` as fast as the till goes; prints its seconds.
int burstChild(const QStringList& a) {
    QString why;
    if (!openShop(a[0], &why)) fail(why);
    Seller seller(QDate::fromString(a[2], Qt::ISODate));
    const int sales = a[1].toInt();
    const double start = nowSeconds();
    for (int i = 0; i < sales; ++i) seller.sell();
    std::printf("%.3f\n", nowSeconds() - start);
    Db::close();
    return 0;
}

QString runChild(QProcess& p) {
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("a till failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// ------------------------------------------------------------------ the chain

struct Chain3 {
    std::unique_ptr<PgCluster> hq, a, b;
    QTemporaryDir dirHq, dirA, dirB;   // each side's program folder with its connection file
};

// A shop's books at `schema` as head office must hold them: sales ledger rows, their sum,
// audited headers and distinct numbers among them, money rows.
QString books(const PgSession& s, const QString& schema) {
    return s.scalar(QStringLiteral("select (select count(*) || '/' || coalesce(sum(je), 0) from %1.xsfx) || ' ' || "
                                   "(select count(*) || '/' || count(distinct dh) from %1.xsglz where shbj = '已审核') || ' ' || "
                                   "(select count(*) from %1.skfx)").arg(schema))
        .toString();
}
QString books(const PgCluster& c, const QString& schema) {
    PgSession s(c, Database);
    return books(s, schema);
}

void waitForBooks(const Chain3& c, double timeout = 120) {
    for (auto [shop, schema] : {std::pair{c.a.get(), "md_a"}, std::pair{c.b.get(), "md_b"}}) {
        const QString expected = books(*shop, QLatin1String(schema));
        const PgSession hq(*c.hq, Database);
        const double start = nowSeconds();
        while (books(hq, QLatin1String(schema)) != expected) {
            if (nowSeconds() - start > timeout) fail(QStringLiteral("%1 did not arrive at head office").arg(QLatin1String(schema)));
            QThread::msleep(20);
        }
    }
}

void makeChain(Chain3& c) {
    QString why;
    c.hq = std::make_unique<PgCluster>(PgCluster::Logical);
    c.a = std::make_unique<PgCluster>(PgCluster::Logical);
    c.b = std::make_unique<PgCluster>(PgCluster::Logical);
    for (auto [cluster, dir] : {std::pair{c.hq.get(), &c.dirHq}, std::pair{c.a.get(), &c.dirA}, std::pair{c.b.get(), &c.dirB}}) {
        if (!cluster->ok()) fail(cluster->error());
        if (!cluster->createDatabase(Database, &why) || !Pg::createShop(cluster->settings(Database), cluster->password(), QStringLiteral("888"), &why))
            fail(why);
        // Commits that wait for their WAL's flush, as a shop's server has them (the test
        // clusters start with synchronous_commit off on their command line, which outranks
        // alter system; a database's setting outranks it). The walsender sends a commit once
        // flushed: an asynchronous one waits for the WAL writer. fsync stays off.
        if (!cluster->exec(QStringLiteral("postgres"), QStringLiteral("alter database %1 set synchronous_commit = on").arg(Database), &why))
            fail(why);
        usePortableFolder(dir->path());
        if (!Server::write(cluster->settings(Database), cluster->password(), &why)) fail(why);
    }
    // Shop a's goods become head office's catalogue; b has none of its own.
    if (!openShop(c.dirA.path(), &why)) fail(why);
    Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, xjls, kcsl, kcjg, kcje) "
                            "values ('饮料', 'KKKL', '可口可乐', '瓶', 20000, 35000, 10000000000, 20000, 20000000000)"));
    Db::close();
    if (!Chain::makeHeadOffice(c.hq->settings(Database), c.hq->password(), &why)) fail(why);
    for (auto [shop, code] : {std::pair{c.a.get(), "a"}, std::pair{c.b.get(), "b"}})
        if (!Chain::joinShop(shop->settings(Database), shop->password(), c.hq->settings(Database), c.hq->password(),
                             QLatin1String(code), {}, &why))
            fail(why);
    // Measured once every link streams: each table's first copy done, each subscription's
    // worker applying (shop b's sales waited up to a second behind head office's copy before).
    for (PgCluster* cluster : {c.hq.get(), c.a.get(), c.b.get()}) {
        PgSession s(*cluster, Database);
        const double start = nowSeconds();
        while (s.scalar(QStringLiteral("select (select count(*) from pg_subscription_rel where srsubstate <> 'r') + "
                                       "(select count(*) from pg_stat_subscription where relid is not null) + "
                                       "(select count(*) from pg_subscription) - "
                                       "(select count(*) from pg_stat_subscription where pid is not null and relid is null)"))
                   .toInt() != 0)
            if (nowSeconds() - start > 120) fail(QStringLiteral("the links did not start streaming"));
            else QThread::msleep(50);
    }
}

// ------------------------------------------------------------------ 1. the delay

void replicationDelay(Chain3& c, int seconds) {
    std::printf("\n1. a sale's delay to head office: both shops at 10 sales a second for %d s\n", seconds);
    std::fflush(stdout);
    const int sales = seconds * 10;
    QList<QProcess*> tills;
    for (auto [shop, dir, schema] : {std::tuple{c.a.get(), &c.dirA, "md_a"}, std::tuple{c.b.get(), &c.dirB, "md_b"}}) {
        auto* p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--till"), dir->path(), QString::number(shop->port()), QString::number(c.hq->port()),
                  QLatin1String(schema), c.hq->password(), QString::number(sales), QStringLiteral("0.1"), QStringLiteral("2025-01-01")});
        tills << p;
    }
    std::vector<double> atHq, atShop;
    QStringList slowest;
    for (QProcess* p : tills) {
        std::vector<std::pair<double, int>> byDelay;
        for (const QString& line : runChild(*p).split(u'\n', Qt::SkipEmptyParts)) {
            atHq.push_back(line.section(u' ', 0, 0).toDouble() / 1e6);
            atShop.push_back(line.section(u' ', 1, 1).toDouble() / 1e6);
            byDelay.push_back({atHq.back(), int(byDelay.size())});
        }
        std::sort(byDelay.rbegin(), byDelay.rend());
        QStringList shop;
        for (size_t i = 0; i < std::min<size_t>(5, byDelay.size()); ++i)
            shop << QStringLiteral("#%1 %2 ms").arg(byDelay[i].second + 1).arg(byDelay[i].first * 1000, 0, 'f', 0);
        slowest << shop.join(QStringLiteral(", "));
        delete p;
    }
    std::printf("  the slowest sales at head office (the sale's place in its shop's run): a %s; b %s\n", qPrintable(slowest.value(0)),
                qPrintable(slowest.value(1)));
    std::printf("  %zu sales; at head office median %.1f ms, p99 %.1f ms, the slowest %.1f ms\n", atHq.size(), median(atHq) * 1000,
                percentile(atHq, 0.99) * 1000, percentile(atHq, 1) * 1000);
    const double m = median(atHq), mr = median(atShop), p = percentile(atHq, 0.99), pr = percentile(atShop, 0.99);
    note({QStringLiteral("a sale's delay to head office, median"), ms(m), ms(mr), times(m / mr), QStringLiteral("—"), QStringLiteral("—")});
    note({QStringLiteral("a sale's delay to head office, p99"), ms(p), ms(pr), times(p / pr), QStringLiteral("—"), QStringLiteral("—")});
}

// ------------------------------------------------------------------ 4. the counter

void counterWithLink(Chain3& c, int perRound) {
    constexpr int Rounds = 6;
    std::printf("\n4. shop a's check-out at 10 sales a second, link running and stopped: %d rounds of %d sales\n", Rounds, perRound);
    std::fflush(stdout);
    PgSession hq(*c.hq, Database);
    auto link = [&](bool on) {
        QString why;
        if (!hq.exec({QStringLiteral("alter subscription md_a %1").arg(on ? "enable" : "disable")}, &why)) fail(why);
        // Stopped: no worker left; running: what the last round sold has arrived first.
        const double start = nowSeconds();
        while (hq.scalar(QStringLiteral("select count(*) from pg_stat_subscription where subname = 'md_a' and pid is not null")).toInt()
               != (on ? 1 : 0))
            if (nowSeconds() - start > 60) fail(QStringLiteral("the link did not change"));
            else QThread::msleep(20);
        if (on) waitForBooks(c);
    };
    QString why;
    if (!openShop(c.dirA.path(), &why)) fail(why);
    Seller seller(QDate(2025, 6, 1));
    std::vector<double> running, stopped;
    // The link's own processes' CPU over the running rounds: shop a's walsender decoding its
    // WAL, head office's apply worker.
    PgSession shop(*c.a, Database);
    double walsender = 0, apply = 0;
    auto round = [&](bool on) {
        link(on);
        std::vector<double>& into = on ? running : stopped;
        const qint64 sender = on ? shop.scalar(QStringLiteral("select pid from pg_stat_replication where application_name = 'md_a'")).toLongLong() : 0;
        const qint64 worker = on ? hq.scalar(QStringLiteral("select pid from pg_stat_subscription where subname = 'md_a' and relid is null")).toLongLong() : 0;
        const double senderBefore = cpuSeconds(sender), workerBefore = cpuSeconds(worker);
        const double start = nowSeconds();
        for (int i = 0; i < perRound; ++i) {
            const double wait = start + i * 0.1 - nowSeconds();
            if (wait > 0) QThread::usleep(qint64(wait * 1e6));
            const double t = nowSeconds();
            seller.sell();
            into.push_back(nowSeconds() - t);
        }
        walsender += cpuSeconds(sender) - senderBefore;
        apply += cpuSeconds(worker) - workerBefore;
    };
    for (int r = 0; r < Rounds; ++r) {
        if (r % 2) { round(true); round(false); }
        else { round(false); round(true); }
    }
    Db::close();
    link(true);
    std::printf("  while running, CPU a sale: shop a's walsender %.2f ms, head office's apply worker %.2f ms (clock ticks of %ld Hz)\n",
                walsender * 1000 / double(running.size()), apply * 1000 / double(running.size()), sysconf(_SC_CLK_TCK));
    const double m = median(running), mr = median(stopped), p = percentile(running, 0.99), pr = percentile(stopped, 0.99);
    note({QStringLiteral("check-out at the shop, link running, median"), ms(m, 2), ms(mr, 2), times(m / mr), QStringLiteral("≤ 1.1×"),
          yes(m / mr <= 1.1)});
    note({QStringLiteral("check-out at the shop, link running, p99"), ms(p, 2), ms(pr, 2), times(p / pr), QStringLiteral("≤ 1.5×"),
          yes(p / pr <= 1.5)});
}

// ------------------------------------------------------------------ 2. catch-up

void catchUp(Chain3& c, int sales) {
    std::printf("\n2. head office stopped while each shop makes %d sales, then started\n", sales);
    std::fflush(stdout);
    waitForBooks(c);
    const QString before = books(*c.hq, QStringLiteral("md_a")) + u' ' + books(*c.hq, QStringLiteral("md_b"));
    if (!c.hq->stopServer()) fail(c.hq->error());
    QList<QProcess*> tills;
    for (QTemporaryDir* dir : {&c.dirA, &c.dirB}) {
        auto* p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--burst"), dir->path(), QString::number(sales), QStringLiteral("2026-01-01")});
        tills << p;
    }
    double made = 0;
    for (QProcess* p : tills) {
        made = std::max(made, runChild(*p).trimmed().toDouble());
        delete p;
    }
    const QString expectedA = books(*c.a, QStringLiteral("md_a")), expectedB = books(*c.b, QStringLiteral("md_b"));
    PgSession a(*c.a, Database);
    const QString held = a.rows(QStringLiteral("select pg_size_pretty(pg_current_wal_lsn() - confirmed_flush_lsn) from pg_replication_slots "
                                                "where slot_type = 'logical'")).value(0).value(0);
    std::printf("  made in %.1f s (both shops at once); shop a's slot holds %s of WAL for head office\n", made, qPrintable(held));
    const double start = nowSeconds();
    if (!c.hq->startServer()) fail(c.hq->error());
    const PgSession hq(*c.hq, Database);
    bool all = false;
    double took = 0;
    while (!all) {
        QThread::msleep(20);
        all = books(hq, QStringLiteral("md_a")) == expectedA && books(hq, QStringLiteral("md_b")) == expectedB;
        took = nowSeconds() - start;
        if (took > 3600) fail(QStringLiteral("head office did not catch up in an hour"));
    }
    // Once each: every table's rows the same at head office as at the shop, row by row.
    auto fingerprint = [](const PgCluster& cl, const QString& schema, bool atShop) {
        PgSession s(cl, Database);
        QStringList parts;
        for (const Chain::ShopTable& t : Chain::shopTables())
            parts << s.scalar(QStringLiteral("select count(*) || ' ' || md5(coalesce(string_agg(x::text, '|' order by x.id), '')) from %1.%2 x%3")
                                  .arg(schema, t.name, atShop && !t.upWhen.isEmpty() ? QStringLiteral(" where ") + t.upWhen : QString()))
                         .toString();
        return parts.join(u',');
    };
    bool same = true;
    for (auto [shop, schema] : {std::pair{c.a.get(), "md_a"}, std::pair{c.b.get(), "md_b"}}) {
        // The tables arrive each with its transaction; the last table checked may trail by a moment.
        const QString expected = fingerprint(*shop, QLatin1String(schema), true);
        const double t = nowSeconds();
        while (fingerprint(*c.hq, QLatin1String(schema), false) != expected && nowSeconds() - t < 60) QThread::msleep(100);
        same = same && fingerprint(*c.hq, QLatin1String(schema), false) == expected;
    }
    std::printf("  before: %s; after: %s %s (sales ledger rows/sum, audited headers/distinct numbers, money rows)\n", qPrintable(before),
                qPrintable(expectedA), qPrintable(expectedB));
    std::printf("  head office held them all %.1f s after its start (%.0f sales a second); every shop table the same row by row: %s\n",
                took, 2.0 * sales / took, same ? "yes" : "NO");
    // The goal: the hour's sales taken up in less than the hour they took to sell.
    const double hour = sales / 10.0;
    note({QStringLiteral("catch-up of %1 sales per shop after the line").arg(sales), QString::number(took, 'f', 1) + QStringLiteral(" s"),
          QString::number(made, 'f', 1) + QStringLiteral(" s"), times(took / made),
          QStringLiteral("< %1 s").arg(hour, 0, 'f', 0), yes(took < hour && same)});
    note({QStringLiteral("  none missing or twice (row by row)"), same ? QStringLiteral("all once") : QStringLiteral("differ"),
          QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("all once"), yes(same)});
}

// ------------------------------------------------------------------ 3. month statistics

void monthStatistics(PgCluster& hq, int perDay) {
    constexpr int Shops = 20, Goods = 2000, Days = 365;
    std::printf("\n3. head office's month statistics over %d shops' year, %d sales ledger rows a shop a day\n", Shops, perDay);
    std::fflush(stdout);
    QString why;
    const QString db = QStringLiteral("chainyear");
    if (!hq.createDatabase(db, &why) || !Pg::createShop(hq.settings(db), hq.password(), QStringLiteral("888"), &why)) fail(why);
    PgSession s(hq, db);
    QElapsedTimer t;
    t.start();
    // Each shop's ledgers at head office as a join makes them (like public's, indexes and all),
    // a year of rows over the chain's goods: sales, purchases a tenth of them, movements a fiftieth.
    const QStringList ledgers{QStringLiteral("cgfx"), QStringLiteral("xsfx"), QStringLiteral("rkfx")};
    QStringList statements{QStringLiteral("create schema chain")};
    for (int n = 1; n <= Shops; ++n) {
        const QString schema = QStringLiteral("md_s%1").arg(n, 2, 10, QLatin1Char('0'));
        statements << QStringLiteral("create schema %1").arg(schema);
        for (const QString& l : ledgers) statements << QStringLiteral("create table %1.%2 (like public.%2 including all)").arg(schema, l);
        auto rows = [&](const QString& table, const QString& party, int daily, const QString& extraCols, const QString& extraVals) {
            return QStringLiteral("insert into %1.%2 (rq, dh, txm, ppgg, dw, sl, jg, je, %3, jsr%4) "
                                  "select to_char(date '2025-01-01' + (i / %5)::int, 'YYYY-MM-DD'), 'D' || (i / 3), 'G' || lpad(g::text, 5, '0'), "
                                  "'商品' || g, '个', 10000 * (1 + i % 5), 15000 * (1 + g % 97), 10000 * (1 + i % 5) * (1 + g % 97) * 15000 / 10000, "
                                  "'客户' || (i % 300), '员工' || (i % 8)%6 "
                                  "from generate_series(0::bigint, %5 * %7 - 1) i, lateral (select ((i::bigint * 7919 + %8) % %9)::int as g) x")
                .arg(schema, table, party, extraCols).arg(daily).arg(extraVals).arg(Days).arg(n * 131).arg(Goods);
        };
        statements << rows(QStringLiteral("xsfx"), QStringLiteral("kh"), perDay, QStringLiteral(", cbjg, cbje, maoli"),
                           QStringLiteral(", 10000 * (1 + g % 97), 10000 * (1 + i % 5) * (1 + g % 97), "
                                          "5000 * (1 + i % 5) * (1 + g % 97)"))
                   << rows(QStringLiteral("cgfx"), QStringLiteral("ghs"), std::max(1, perDay / 10), {}, {})
                   << rows(QStringLiteral("rkfx"), QStringLiteral("lx"), std::max(1, perDay / 50), {}, {});
    }
    // chain.<ledger> as head office's join makes it: every shop's table with its code first.
    for (const QString& l : ledgers) {
        QStringList parts;
        for (int n = 1; n <= Shops; ++n)
            parts << QStringLiteral("select 's%1'::text as md, * from md_s%1.%2").arg(n, 2, 10, QLatin1Char('0')).arg(l);
        statements << QStringLiteral("create view chain.%1 as %2").arg(l, parts.join(QStringLiteral(" union all ")));
    }
    // Vacuumed as autovacuum leaves a year's tables that only grew: their pages all-visible.
    statements << QStringLiteral("vacuum analyze");
    for (const QString& st : statements)
        if (!s.exec({st}, &why)) fail(why);
    const qint64 all = s.scalar(QStringLiteral("select (select count(*) from chain.xsfx) + (select count(*) from chain.cgfx) + "
                                               "(select count(*) from chain.rkfx)")).toLongLong();
    const qint64 one = s.scalar(QStringLiteral("select (select count(*) from md_s01.xsfx) + (select count(*) from md_s01.cgfx) + "
                                               "(select count(*) from md_s01.rkfx)")).toLongLong();
    std::printf("  filled %lld ledger rows (%lld a shop) in %.0f s; load: %s\n", all, one, t.elapsed() / 1000.0, qPrintable(loadNow()));

    // The program's statements, unchanged, on its own connection at head office: the chain's
    // views (or one shop's tables) first on the search path, as a shop's own schema is at the shop.
    QTemporaryDir folder;
    usePortableFolder(folder.path());
    if (!Server::write(hq.settings(db), hq.password(), &why) || !Db::open(&why)) fail(why);
    const Sql::DateRange december{QDate(2025, 12, 1), QDate(2025, 12, 31)};
    struct Report {
        QString name;
        Sql::Select select;
    };
    Ledgers::Filter filter;
    filter.dates = december;
    const QList<Report> reports{
        {QStringLiteral("商品进销存统计表"), Stock::statisticsQuery({QString(), december})},
        {QStringLiteral("销售统计表"), Ledgers::summaryQuery(Ledgers::desc(Ledgers::Ledger::Sales), Ledgers::Grouping::None, filter)}};
    auto run = [&](const QString& path, const Sql::Select& select, int* rows) {
        Db::scalar(QStringLiteral("select set_config('search_path', ?, false)"), {path});
        RowStore store;
        QStringList names;
        const double start = nowSeconds();
        Db::readLong(select.text(), select.values(), Db::Progress{[] { return true; }, 10000}, &names, store);
        const double took = nowSeconds() - start;
        *rows = store.count();
        return took;
    };
    // How the server reads the chain's month: the plan's scans, counted by kind.
    for (const Report& r : reports) {
        QString text = r.select.text();
        for (const QVariant& v : r.select.values()) text.replace(text.indexOf(u'?'), 1, u'\'' + v.toString() + u'\'');
        if (!s.exec({QStringLiteral("set search_path = chain, public")}, &why)) fail(why);
        QMap<QString, int> scans;
        static const QRegularExpression scan(QStringLiteral("(Index Only Scan|Bitmap Index Scan|Index Scan|Bitmap Heap Scan|Seq Scan) (?:using \\S+ )?on (\\w+)"));
        // Not prepared: a prepared statement cannot be an explain.
        QSqlQuery plan(s.db());
        if (!plan.exec(QStringLiteral("explain ") + text)) fail(plan.lastError().text());
        while (plan.next()) {
            const QRegularExpressionMatch m = scan.match(plan.value(0).toString());
            if (m.hasMatch()) ++scans[m.captured(1) + u' ' + m.captured(2)];
        }
        QStringList kinds;
        for (auto it = scans.cbegin(); it != scans.cend(); ++it) kinds << QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value());
        std::printf("  %s over the chain reads: %s\n", qPrintable(r.name), qPrintable(kinds.join(QStringLiteral(", "))));
    }
    constexpr int Rounds = 6;
    for (const Report& r : reports) {
        std::vector<double> chain, shop;
        int chainRows = 0, shopRows = 0;
        for (int i = 0; i < Rounds; ++i) {
            if (i % 2) {
                chain.push_back(run(QStringLiteral("chain, public"), r.select, &chainRows));
                shop.push_back(run(QStringLiteral("md_s01, public"), r.select, &shopRows));
            } else {
                shop.push_back(run(QStringLiteral("md_s01, public"), r.select, &shopRows));
                chain.push_back(run(QStringLiteral("chain, public"), r.select, &chainRows));
            }
        }
        const double c = median(chain), o = median(shop);
        std::printf("  %s, December: %d goods rows over the chain in %.1f ms, %d over one shop in %.1f ms\n", qPrintable(r.name),
                    chainRows, c * 1000, shopRows, o * 1000);
        // Per shop-row: the chain's time over twenty shops' rows beside one shop's over its own.
        const double ratio = c / Shops / o;
        note({QStringLiteral("%1, a month of %2 shops, per shop").arg(r.name).arg(Shops), ms(c / Shops, 2), ms(o, 2), times(ratio),
              QStringLiteral("≤ 1.2×"), yes(ratio <= 1.2)});
    }
    Db::close();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Server::setKeychainEnabled(false);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--till") return tillChild(args.mid(1));
    if (args.value(0) == u"--burst") return burstChild(args.mid(1));
    const int seconds = args.value(0, QStringLiteral("60")).toInt();
    const int catchUpSales = args.value(1, QStringLiteral("36000")).toInt();
    const int perDay = args.value(2, QStringLiteral("300")).toInt();
    // One figure alone: delay, counter, catchup or month; all when not given.
    const QString only = args.value(3);
    auto wanted = [&](const char* figure) { return only.isEmpty() || only == QLatin1String(figure); };
    std::printf("chain_bench: %d s of sales, catch-up of %d sales per shop, %d sales ledger rows a shop a day; load: %s\n", seconds,
                catchUpSales, perDay, qPrintable(loadNow()));
    const double start = nowSeconds();
    Chain3 c;
    makeChain(c);
    std::printf("head office and two shops joined in %.1f s\n", nowSeconds() - start);
    if (wanted("delay")) replicationDelay(c, seconds);
    if (wanted("counter")) counterWithLink(c, std::max(20, seconds * 10 / 6));
    if (wanted("catchup")) catchUp(c, catchUpSales);
    if (wanted("month")) monthStatistics(*c.hq, perDay);

    std::printf("\nmedians of alternating rounds (the sale's delay: every sale, both measured at once). Took %.0f s. Load at the end: %s "
                "(2 cores shared with other work: the ratios are the figures)\n",
                nowSeconds() - start, qPrintable(loadNow()));
    std::printf("%-52s %14s %14s %8s %10s %s\n", "figure", "ours", "reference", "ratio", "goal", "met");
    auto width = [](const QString& s) {
        int w = 0;
        for (QChar ch : s) w += ch.unicode() >= 0x2E80 ? 2 : 1;
        return w;
    };
    auto pad = [&](const QString& s, int w) { return s + QString(std::max(0, w - width(s)), u' '); };
    auto lpad = [&](const QString& s, int w) { return QString(std::max(0, w - width(s)), u' ') + s; };
    for (const Figure& f : g_figures)
        std::printf("%s %s %s %s %s %s\n", qPrintable(pad(f.name, 52)), qPrintable(lpad(f.ours, 14)), qPrintable(lpad(f.ref, 14)),
                    qPrintable(lpad(f.ratio, 8)), qPrintable(lpad(f.goal, 10)), qPrintable(f.met));
    return 0;
}
