// The reports over a year of a busy shop: 300,000 sales ledger rows and 100,000 purchase and
// movement rows over 2,000 goods. The sales summary per goods (and per customer) and the
// purchase–sales–stock statistics, each beside a reference measured in the same run: the
// plain SQL group-by that any summary must pay. Not part of the test suite: cmake --build build
// --target benchmarks, then build/bench/reports_bench.
// Measured here: reference 742 ms; summary per goods 765 ms, per customer 377 ms; statistics 125 ms.
#include "data/dataset.h"
#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "domain/records/ledgers.h"
#include "domain/records/stock.h"
#include "support/testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int Goods = 2000;
constexpr int Sales = 300000;
constexpr int Others = 100000;

void fill(const QString& table, const QString& party, int rows) {
    Db::Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("insert into %1 (rq, dh, txm, ppgg, dw, sl, jg, je, %2, jsr) values (?, ?, ?, ?, '个', ?, ?, ?, ?, ?)")
                  .arg(table, party));
    for (int i = 0; i < rows; ++i) {
        const int g = (i * 7919) % Goods;
        q.addBindValue(QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("D%1").arg(i / 5));
        q.addBindValue(QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("商品%1").arg(g));
        q.addBindValue(qlonglong(10000 * (1 + i % 5)));
        q.addBindValue(qlonglong(25000));
        q.addBindValue(qlonglong(25000 * (1 + i % 5)));
        q.addBindValue(QStringLiteral("客户%1").arg(i % 300));
        q.addBindValue(QStringLiteral("员工%1").arg(i % 8));
        q.exec();
    }
    tx.commit();
}

double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDb db;
    fill(QStringLiteral("xsfx"), QStringLiteral("kh"), Sales);
    fill(QStringLiteral("cgfx"), QStringLiteral("ghs"), Others);
    fill(QStringLiteral("rkfx"), QStringLiteral("lx"), Others);
    Db::exec(QStringLiteral("analyze"));

    QElapsedTimer t;
    t.start();
    QSqlQuery ref(Db::connection());
    ref.exec(QStringLiteral("select txm, ppgg, dw, sum(sl), sum(je), sum(cbje), sum(maoli) from xsfx group by txm, ppgg, dw"));
    int refRows = 0;
    while (ref.next()) ++refRows;
    const double reference = ms(t);

    const Ledgers::LedgerDesc& sales = Ledgers::desc(Ledgers::Ledger::Sales);
    Dataset* ds = dm()->AQxshz1;
    t.restart();
    ds->open(Ledgers::summaryQuery(sales, Ledgers::Grouping::None, {}));
    const double summary = ms(t);
    const int summaryRows = ds->recordCount();
    t.restart();
    ds->open(Ledgers::summaryQuery(sales, Ledgers::Grouping::Party, {}));
    const double byParty = ms(t);
    const int partyRows = ds->recordCount();

    Dataset* stats = dm()->AQkctj1;
    t.restart();
    stats->open(Stock::statisticsQuery({}));
    const double statistics = ms(t);

    std::printf("ledger rows: %d sales, %d purchase, %d movement over %d goods\n", Sales, Others, Others, Goods);
    std::printf("reference  group-by over the sales ledger:  %8.1f ms (%d rows)\n", reference, refRows);
    std::printf("sales summary per goods:                   %8.1f ms (%d rows)\n", summary, summaryRows);
    std::printf("sales summary per customer and goods:      %8.1f ms (%d rows)\n", byParty, partyRows);
    std::printf("purchase-sales-stock statistics:           %8.1f ms (%d rows)\n", statistics, stats->recordCount());
    return 0;
}
