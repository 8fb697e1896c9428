// The counter: a 13-digit barcode typed or scanned into the retail slip's code box looks the
// goods up on every character, then Enter adds the line. Measured over a catalogue of
// 100,000 goods, beside the reference of the same look-ups as bare prepared SQLite
// statements in the same run. Not part of the test suite: cmake --build build --target
// benchmarks, then build/bench/counter_bench.
// Measured here: bare look-ups 0.06 ms a scan; the window's look-ups 0.49 ms, the line added 3.7 ms
// (mostly the durable commit).
#include "data/clock.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/engine.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipwindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Goods = 100000;
constexpr int Scans = 200;

QString code(int n) { return QStringLiteral("69%1").arg(n * 7919 % 100000000000LL, 11, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDb db;
    {
        Db::Transaction tx;
        for (int n = 0; n < Goods; ++n)
            Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, xjls, kcjg) values ('饮料', ?, ?, '瓶', 30000, 20000)"),
                     {code(n), QStringLiteral("商品%1").arg(n)});
        tx.commit();
    }

    // Reference: one prepared statement per typed character, as bare SQLite.
    auto* handle = *static_cast<sqlite3**>(Db::connection().driver()->handle().data());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle, "select txm, ppgg, dw, kcsl, xjls, kcjg from sp where txm=? collate nocase limit 2", -1,
                       &st, nullptr);
    QElapsedTimer t;
    t.start();
    int found = 0;
    for (int s = 0; s < Scans; ++s) {
        const QByteArray c = code(s * 37).toUtf8();
        for (int len = 1; len <= c.size(); ++len) {
            sqlite3_bind_text(st, 1, c.constData(), len, SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) ++found;
            sqlite3_reset(st);
        }
    }
    const double bare = t.nsecsElapsed() / 1e6 / Scans;
    sqlite3_finalize(st);

    // The window: the characters arrive one by one, Enter takes the quantity, F10 adds the line.
    Clock::Fixed day(QDate(2024, 3, 15));
    TFtjxsd1 w;
    w.show();
    QApplication::processEvents();
    QLineEdit* txm = w.box(QStringLiteral("txm"));
    w.box(QStringLiteral("sl"))->setText(QStringLiteral("1"));
    qint64 typing = 0, adding = 0;
    for (int s = 0; s < Scans; ++s) {
        const QString c = code(s * 37);
        txm->clear();
        t.restart();
        for (int len = 1; len <= c.size(); ++len) txm->setText(c.left(len));
        typing += t.nsecsElapsed();
        t.restart();
        w.addLine();
        adding += t.nsecsElapsed();
    }
    const double window = typing / 1e6 / Scans;
    const double add = adding / 1e6 / Scans;
    std::printf("goods: %d, scans: %d, lines: %d (reference found %d)\n", Goods, Scans,
                w.lineDataset()->recordCount(), found);
    std::printf("reference  bare SQLite look-ups, 13 a scan:  %7.3f ms a scan\n", bare);
    std::printf("retail slip: the same 13 look-ups:            %7.3f ms a scan\n", window);
    std::printf("retail slip: the line added (one commit):     %7.3f ms a scan\n", add);
    return 0;
}
