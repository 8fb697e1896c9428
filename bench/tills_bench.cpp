// Tills at once: one-line retail sales checked out per second by 1, 2 and 4 tills (each its
// own process, as on its own PC) on one PostgreSQL database, beside the same on the embedded
// SQLite file in the same run (the reference: one till, the program's default). Every sale
// is a proposed number, its line, and the save that makes the number final and moves the
// stock of the same goods. The private server runs with durable commits, as a shop's would.
// Not part of the test suite: cmake --build build --target benchmarks, then build/bench/tills_bench.
// Last run: 1 till on SQLite 118.1 sales/s; on the server 1 till 409.6, 2 tills 214.3, 4 tills 137.3 (bench/README.md).
#include "data/db.h"
#include "data/dm.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/slips/slipdomain.h"
#include "support/pgcluster.h"
#include "support/testkit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A day has 999 numbers of a kind: 1 + 2 + 4 tills of 120 stay below.
constexpr int SalesPerTill = 120;

void seed() {
    Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?)"),
             {R("100000"), R("10"), R("1000000")});
}

// A till: its sales, then "start end" in ms since the epoch on its output.
int till(const QString& folder, int sales) {
    usePortableFolder(folder);
    Server::setKeychainEnabled(false);
    QString why;
    if (!DM1::create(&why)) {
        std::fprintf(stderr, "till: %s\n", qPrintable(why));
        return 2;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    try {
        for (int n = 0; n < sales; ++n)
            tillCheckOut(Slips::Kind::Retail, {{QStringLiteral("KKKL"), QStringLiteral("可口可乐"), "1", QStringLiteral("3")}},
                         QStringLiteral("零售"), true);
    } catch (const Db::Error& e) {
        std::fprintf(stderr, "till: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("%lld %lld\n", start, QDateTime::currentMSecsSinceEpoch());
    DM1::destroy();
    return 0;
}

// Sales a second of `tills` processes working on the shop of `folder` together: all their
// sales over the time from the first start to the last end.
double run(const QString& folder, int tills) {
    QList<QProcess*> ps;
    for (int n = 0; n < tills; ++n) {
        auto* p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(), {"--till", folder, QString::number(SalesPerTill)});
        ps << p;
    }
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (QProcess* p : ps) {
        p->waitForFinished(-1);
        const QStringList t = QString::fromLocal8Bit(p->readAllStandardOutput()).split(u' ');
        if (p->exitCode() != 0 || t.size() != 2) {
            std::fprintf(stderr, "a till failed: %s\n", p->readAllStandardError().constData());
            std::exit(1);
        }
        first = std::min(first, t[0].toLongLong());
        last = std::max(last, t[1].toLongLong());
        delete p;
    }
    return tills * SalesPerTill * 1000.0 / std::max<qint64>(1, last - first);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--till") == 0) return till(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    Server::setKeychainEnabled(false);
    QString why;

    QTemporaryDir local;
    usePortableFolder(local.path());
    if (!Db::createDatabase(Db::databasePath(), QStringLiteral("888"), &why) || !DM1::create(&why)) qFatal("%s", qPrintable(why));
    seed();
    DM1::destroy();

    PgCluster cluster;
    if (!cluster.ok()) qFatal("%s", qPrintable(cluster.error()));
    // Durable commits, as a shop's server has them (the test cluster runs without).
    for (const char* st : {"alter system set fsync = on", "alter system set synchronous_commit = on",
                           "alter system set full_page_writes = on", "select pg_reload_conf()"})
        if (!cluster.exec(QStringLiteral("postgres"), QString::fromLatin1(st), &why)) qFatal("%s", qPrintable(why));
    QTemporaryDir server;
    usePortableFolder(server.path());
    if (!cluster.createDatabase(QStringLiteral("shop"), &why)
        || !Pg::createShop(cluster.settings(QStringLiteral("shop")), cluster.password(), QStringLiteral("888"), &why)
        || !Server::write(cluster.settings(QStringLiteral("shop")), cluster.password(), &why) || !DM1::create(&why))
        qFatal("%s", qPrintable(why));
    seed();
    DM1::destroy();

    std::printf("one-line retail sales checked out, %d per till\n", SalesPerTill);
    std::printf("reference  SQLite file, 1 till:         %7.1f sales/s\n", run(local.path(), 1));
    for (int tills : {1, 2, 4})
        std::printf("postgres   server, %d %-6s          %7.1f sales/s\n", tills, tills > 1 ? "tills:" : "till:",
                    run(server.path(), tills));
    // Every sale took its own number and its own stock.
    usePortableFolder(server.path());
    if (!DM1::create(&why)) qFatal("%s", qPrintable(why));
    std::printf("check: %lld sales, stock %s\n", Db::scalar(QStringLiteral("select count(*) from xsglz")).toLongLong(),
                qPrintable(Decimal::fromRaw(Db::scalar(QStringLiteral("select kcsl from sp")).toLongLong()).toString()));
    DM1::destroy();
    return 0;
}
