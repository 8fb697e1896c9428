// The business overview over a year of a busy shop: 1,000,000 sales ledger rows over 2,000
// goods, 3,000 other income and expense entries, 20,000 slips with debts. The overview's
// figures (Overview::load) and the window with its charts, each beside a reference measured in
// the same run: the bare GROUP BY statements over the same rows (per day over the 30 days and
// over the 12 months, for sales and for other income and expense, per goods over the 30 days,
// per category, the debts), as prepared SQLite statements that read every row they return. Rounds alternate; the
// medians are printed. Not part of the test suite: cmake --build build --target benchmarks,
// then build/bench/overview_bench (bench/README.md has its last output).
#include "data/db.h"
#include "data/engine.h"
#include "data/session.h"
#include "domain/records/ledgers.h"
#include "domain/records/overview.h"
#include "ui/records/overviewwindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Rows = 1000000;
constexpr int Goods = 2000;
constexpr int Entries = 3000;
constexpr int Slips = 20000;
constexpr int Rounds = 5;
// The window reads the clock itself: the year of data ends today.
const QDate Today = QDate::currentDate();

QString dayOf(int i) { return Today.addDays(-(i % 366)).toString(Qt::ISODate); }

void fill() {
    Db::Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("insert into xsfx (rq, dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr) "
                             "values (?, ?, ?, ?, '个', ?, 25000, ?, 18000, ?, ?, ?, ?)"));
    for (int i = 0; i < Rows; ++i) {
        const int g = (i * 7919) % Goods;
        const qlonglong n = 1 + i % 5;
        q.addBindValue(dayOf(i));
        q.addBindValue(QStringLiteral("XSD%1").arg(i / 4));
        q.addBindValue(QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("商品%1").arg(g));
        q.addBindValue(n * 10000);
        q.addBindValue(n * 25000);
        q.addBindValue(n * 18000);
        q.addBindValue(n * 7000);
        q.addBindValue(QStringLiteral("客户%1").arg(i % 300));
        q.addBindValue(QStringLiteral("员工%1").arg(i % 8));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values (?, ?, ?, '个', 100000, 18000, 180000)"));
    for (int g = 0; g < Goods; ++g) {
        q.addBindValue(QStringLiteral("类别%1").arg(g % 20));
        q.addBindValue(QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("商品%1").arg(g));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into szfx (rq, lb, xm, se, ze, jsr) values (?, ?, '杂项', ?, ?, '王五')"));
    for (int i = 0; i < Entries; ++i) {
        q.addBindValue(dayOf(i * 7));
        q.addBindValue(i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"));
        q.addBindValue(qlonglong(i % 3 ? 0 : 500000));
        q.addBindValue(qlonglong(i % 3 ? 120000 : 0));
        q.exec();
    }
    for (const char* table : {"xsglz", "cgglz"}) {
        q.prepare(QStringLiteral("insert into %1 (dh, rq, shbj, hjje, qk) values (?, ?, '已审核', 1000000, ?)").arg(QLatin1String(table)));
        for (int i = 0; i < Slips / 2; ++i) {
            q.addBindValue(QStringLiteral("%1%2").arg(QLatin1String(table)).arg(i));
            q.addBindValue(dayOf(i));
            q.addBindValue(qlonglong(i % 4 ? 0 : 300000));
            q.exec();
        }
    }
    tx.commit();
}

// The reference: the same groupings as bare prepared statements, every row read.
int bare(sqlite3* db) {
    const QByteArray days = Today.addDays(-29).toString(Qt::ISODate).toUtf8();
    const QByteArray months = Overview::monthsFrom(Today).toString(Qt::ISODate).toUtf8();
    const QByteArray today = Today.toString(Qt::ISODate).toUtf8();
    struct Statement { const char* sql; const QByteArray* from; };
    const Statement all[] = {
        {"select rq, sum(je), sum(cbje), sum(maoli) from xsfx where rq>=? and rq<=? group by rq", &days},
        {"select rq, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by rq", &days},
        {"select rq, sum(je), sum(cbje), sum(maoli) from xsfx where rq>=? and rq<=? group by rq", &months},
        {"select rq, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by rq", &months},
        {"select txm, ppgg, dw, sum(je), sum(maoli) from xsfx where rq>=? and rq<=? group by txm, ppgg, dw", &days},
        {"select lb, sum(kcje) from sp group by lb", nullptr},
        {"select sum(qk) from xsglz where shbj='已审核'", nullptr},
        {"select sum(qk) from cgglz where shbj='已审核'", nullptr},
    };
    int rows = 0;
    for (const Statement& s : all) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, s.sql, -1, &st, nullptr);
        if (s.from) {
            sqlite3_bind_text(st, 1, s.from->constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, today.constData(), -1, SQLITE_STATIC);
        }
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
        sqlite3_finalize(st);
    }
    return rows;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDb db;
    Session::set(Ledgers::Administrator, true, true);
    QElapsedTimer t;
    t.start();
    fill();
    std::printf("filled %d sales ledger rows in %.1f s\n", Rows, t.nsecsElapsed() / 1e9);
    auto* handle = *static_cast<sqlite3**>(Db::connection().driver()->handle().data());

    QList<double> reference, overview, window;
    int refRows = 0;
    Overview::Data d;
    TFjygk1 w;
    w.show();
    for (int r = 0; r < Rounds; ++r) {
        t.restart();
        refRows = bare(handle);
        reference << t.nsecsElapsed() / 1e6;
        t.restart();
        d = Overview::load(Today);
        overview << t.nsecsElapsed() / 1e6;
        t.restart();
        w.refresh();
        QApplication::processEvents();
        window << t.nsecsElapsed() / 1e6;
    }
    const double ref = median(reference);
    std::printf("rounds: %d, alternating; medians\n", Rounds);
    std::printf("reference  bare GROUP BY statements (%d rows):  %8.1f ms\n", refRows, ref);
    std::printf("overview   figures (Overview::load):            %8.1f ms  (%.2f × reference)\n", median(overview),
                median(overview) / ref);
    std::printf("overview   window refreshed with its charts:    %8.1f ms  (%.2f × reference)\n", median(window),
                median(window) / ref);
    Decimal year;
    for (const Profit::Row& m : d.months) year += m.sales;
    std::printf("check: 12 months of sales %s, first of the top goods %s\n", qPrintable(year.toString()),
                qPrintable(d.topSales.isEmpty() ? QString() : d.topSales.first().code));
    return 0;
}
