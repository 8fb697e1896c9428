// The stock list and the purchase–sales–stock statistics: conversion and zeroing as plain
// rules (refusals, rounding, one transaction), the statistics over ledger fixtures, and the
// two windows driven through their named controls with and without the stock rights.
#include "app/registry.h"
#include "ui/panelbar.h"
#include "domain/records/stock.h"
#include "ui/records/stockwindows.h"

#include "data/collation.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "domain/master/catalogue.h"
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "ui/master/pickers.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "support/testkit.h"
#include "ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Row = QHash<QString, QString>;

namespace {

// Builds the column list and the value list in the same pass over the hash, so they stay aligned
// whatever order the hash yields. Columns that Dataset treats as decimal are stored as raw
// integers, and all others as text. Returns the new row's id.
qint64 insert(const QString& table, const Row& row) {
    QStringList cols;
    QVariantList vals;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        if (Dataset::isDecimalName(it.key())) vals << qlonglong(Decimal::parse(it.value()).value().raw());
        else vals << it.value();
    }
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table, cols.join(','), QStringList(cols.size(), "?").join(',')),
                 vals);
    return TestDb::scalar("select last_insert_rowid()").toLongLong();
}

qint64 goods(const QString& lb, const QString& txm, const QString& ppgg, const QString& dw, const QString& kcsl,
             const QString& kcjg = "0", const QString& kcje = "0") {
    // Each goods row gets fixed prices of 1 and 2 in xjpf and xjls, so only stock differs between
    // the rows.
    return insert("sp", {{"lb", lb}, {"txm", txm}, {"ppgg", ppgg}, {"dw", dw}, {"kcsl", kcsl}, {"kcjg", kcjg},
                         {"kcje", kcje}, {"xjpf", "1"}, {"xjls", "2"}});
}

// Stored stock columns of one goods row: "quantity/cost/value".
QString stock(qint64 id) {
    // Read back through a Dataset, so the values are formatted as the list would show them, for
    // example 2.1 rather than a raw integer. A deleted row reads as "missing".
    Dataset probe("probe");
    probe.setSql("select kcsl,kcjg,kcje from sp where id=?", {id});
    probe.open();
    if (probe.isEmpty()) return "missing";
    return probe.text(0) + "/" + probe.text(1) + "/" + probe.text(2);
}

QStringList listed(const Dataset* ds, const QString& field) {
    QStringList out;
    // A closed dataset yields an empty list instead of failing.
    for (int r = 0; ds->isOpen() && r < ds->recordCount(); ++r) out << ds->textAt(r, field);
    return out;
}

// A drinks and snacks shelf: a case of cola and its bottles, crisps, and an empty shelf slot.
struct Shelf {
    // colaCase and colaBottle share the code KKKL with different units, the pair a conversion
    // works between. crisps holds negative stock and water holds none.
    qint64 colaCase, colaBottle, crisps, water;
    Shelf() {
        TestDb::exec("insert into lb (lb) values ('饮料'), ('零食'), ('日用品')");
        colaCase = goods("饮料", "KKKL", "可口可乐", "箱", "5", "48", "240");
        colaBottle = goods("饮料", "KKKL", "可口可乐", "瓶", "10", "2.1", "21");
        crisps = goods("零食", "SPSP", "薯片", "袋", "-2", "3.5", "-7");
        water = goods("饮料", "NFSQ", "农夫山泉", "瓶", "0", "1.2", "0");
    }
};

Stock::Conversion conversion(qint64 source, const QString& code, const QString& name, const QString& unit,
                             const QString& base, const QString& quantity) {
    // Base and quantity are parsed as typed text. Any refusal of bad text comes later, from
    // Stock::convert.
    return {source, code, name, unit, Decimal::fromTyped(base), Decimal::fromTyped(quantity)};
}

void ledger(const QString& table, const QString& rq, const QString& txm, const QString& ppgg, const QString& dw,
            const QString& sl, const QString& je) {
    // Every ledger row carries the same slip number "X". Only date, code, name, unit, quantity and
    // amount matter to the statistics.
    insert(table, {{"rq", rq}, {"dh", "X"}, {"txm", txm}, {"ppgg", ppgg}, {"dw", dw}, {"sl", sl}, {"je", je}});
}

std::unique_ptr<TFkcfx1> openStockList(bool prices, bool zeroing) {
    // The two flags are the session's rights to see stock prices and to zero stock.
    Session::set("店员", prices, zeroing);
    auto w = std::make_unique<TFkcfx1>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

QColor rowColour(const DataGrid* g, int row) {
    return g->model()->data(g->model()->index(row, 0), Qt::ForegroundRole).value<QColor>();
}

} // namespace

class TstStock : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------- rules

    void convert_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("source");   // the case afterwards
        QTest::addColumn<QString>("target");   // the bottles afterwards
        // Stock strings in each row read quantity/cost/value. Each refused row expects both goods
        // unchanged.
        const QString caseBefore = "5/48/240", bottleBefore = "10/2.1/21";
        // Value is not carried over: each side is valued at its own unit cost.
        QTest::newRow("2 cases into bottles") << "KKKL" << "可口可乐" << "瓶" << "24" << "2" << ""
                                              << "3/48/144" << "58/2.1/121.8";
        // The quantity 0.125 becomes 0.12, so the case drops to 4.88 with value 4.88×48 = 234.24.
        // The bottles gain 2.88, reaching 12.88, valued 12.88×2.1 = 27.048 and shown as 27.05.
        QTest::newRow("typed decimals rounded to cents") << "KKKL" << "可口可乐" << "瓶" << "24.005" << "0.125" << ""
                                                         << "4.88/48/234.24" << "12.88/2.1/27.05";
        QTest::newRow("no target") << "" << "" << "" << "24" << "2" << Stock::Text::TargetEmpty << caseBefore
                                   << bottleBefore;
        // The unit is compared after trimming, so " 箱 " is the source's own unit.
        QTest::newRow("same unit") << "KKKL" << "可口可乐" << " 箱 " << "24" << "2" << Stock::Text::SameUnit
                                   << caseBefore << bottleBefore;
        QTest::newRow("base zero") << "KKKL" << "可口可乐" << "瓶" << "0" << "2" << Stock::Text::BaseZero
                                   << caseBefore << bottleBefore;
        QTest::newRow("quantity zero") << "KKKL" << "可口可乐" << "瓶" << "24" << "0.00" << Stock::Text::QuantityZero
                                       << caseBefore << bottleBefore;
        // Pasted text passes the key filter.
        QTest::newRow("pasted base") << "KKKL" << "可口可乐" << "瓶" << "2x4" << "2" << Stock::Text::BaseInvalid
                                     << caseBefore << bottleBefore;
        QTest::newRow("negative quantity") << "KKKL" << "可口可乐" << "瓶" << "24" << "-2"
                                           << Stock::Text::QuantityInvalid << caseBefore << bottleBefore;
        // The total base × quantity is 8.1×10^23, which is refused instead of being stored.
        QTest::newRow("overflowing total") << "KKKL" << "可口可乐" << "瓶" << "900000000000" << "900000000000"
                                           << Stock::Text::TooLarge << caseBefore << bottleBefore;
    }

    void convert() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, base);
        QFETCH(QString, quantity);
        QFETCH(QString, refusal);
        QFETCH(QString, source);
        QFETCH(QString, target);
        TestDb db;
        Shelf s;
        const Stock::ConversionResult r = Stock::convert(conversion(s.colaCase, code, name, unit, base, quantity));
        QCOMPARE(r.refusal, refusal);
        QCOMPARE(stock(s.colaCase), source);
        QCOMPARE(stock(s.colaBottle), target);
        // No goods row is created on a refusal, nor when the target already exists.
        QCOMPARE(TestDb::count("sp"), 4);
        if (r.ok()) QCOMPARE(r.targetId, s.colaBottle);
    }

    void convertChecksStoredStock() {
        TestDb db;
        Shelf s;
        // The list showed 5 cases; meanwhile they were sold.
        TestDb::exec("update sp set kcsl=0, kcje=0 where id=?", {s.colaCase});
        // The case count is read from the table, not from anything passed in, so zeroed stock is
        // refused.
        auto r = Stock::convert(conversion(s.colaCase, "KKKL", "可口可乐", "瓶", "24", "1"));
        QCOMPARE(r.refusal, Stock::Text::SourceZero);
        // The refusal also names the field it concerns, here the source.
        QCOMPARE(r.field, Stock::ConversionResult::Source);
        TestDb::exec("delete from sp where id=?", {s.colaCase});
        // Same request after the row is gone: a different refusal, and the bottles are untouched.
        r = Stock::convert(conversion(s.colaCase, "KKKL", "可口可乐", "瓶", "24", "1"));
        QCOMPARE(r.refusal, Stock::Text::SourceGone);
        QCOMPARE(stock(s.colaBottle), QStringLiteral("10/2.1/21"));
    }

    void convertIntoMissingGoods() {
        TestDb db;
        Shelf s;
        const auto r = Stock::convert(conversion(s.colaCase, "KKKL6", "可口可乐", "罐", "6", "1.5"));
        QVERIFY(r.ok());
        QVERIFY(r.created);
        // The new row gets 1.5×6 = 9 units at cost 0 and value 0, in the category 未知.
        QCOMPARE(stock(r.targetId), QStringLiteral("9/0/0"));
        QCOMPARE(TestDb::scalar("select lb||'|'||txm||'|'||ppgg||'|'||dw from sp where id=?", {r.targetId}).toString(),
                 QStringLiteral("未知|KKKL6|可口可乐|罐"));
        // Source 5 − 1.5 = 3.5 cases, valued 3.5×48 = 168.
        QCOMPARE(stock(s.colaCase), QStringLiteral("3.5/48/168"));
    }

    // An engine error on the second write leaves the first undone too.
    void convertIsOneTransaction() {
        TestDb db;
        Shelf s;
        // Makes the update of the bottles' row fail. That is the second write, after the case row
        // has already been reduced.
        TestDb::failUpdates("sp", "货架卡住了", s.colaBottle);
        // The engine error escapes as Db::Error, and both rows read as before.
        QVERIFY_THROWS_EXCEPTION(Db::Error, Stock::convert(conversion(s.colaCase, "KKKL", "可口可乐", "瓶", "24", "2")));
        QCOMPARE(stock(s.colaCase), QStringLiteral("5/48/240"));
        QCOMPARE(stock(s.colaBottle), QStringLiteral("10/2.1/21"));
    }

    void zeroListedKeepsCosts() {
        TestDb db;
        Shelf s;
        Dataset* ds = dm()->AQkcfx1;
        // Lists the three drinks rows, case, bottle and water, leaving the crisps out.
        ds->setSql("select * from sp where lb=? order by id", {QStringLiteral("饮料")});
        ds->open();
        zeroListed(ds);
        // The listed rows show 0 without a new query.
        QCOMPARE(listed(ds, "kcsl"), (QStringList{"0", "0", "0"}));
        // The cost stays while quantity and value go to 0.
        QCOMPARE(stock(s.colaCase), QStringLiteral("0/48/0"));
        QCOMPARE(stock(s.colaBottle), QStringLiteral("0/2.1/0"));
        QCOMPARE(stock(s.crisps), QStringLiteral("-2/3.5/-7"));   // not listed
    }

    // Zeroed rows stay listed, now at 0, though a "库存＞0" list would no longer select them.
    void zeroedRowsStayListed() {
        TestDb db;
        Shelf s;
        Dataset* ds = dm()->AQkcfx1;
        // The fourth search field asks for goods with stock above 0, which here are the case and
        // the bottles. Water at 0 and crisps at −2 are left out.
        ds->open(Catalogue::search({{}, {}, {}, 1}));
        const QList<qint64> shown = ds->ids();
        QCOMPARE(shown.size(), 2);
        zeroListed(ds);
        // Zeroing updates the rows in place instead of rerunning the search, which would now
        // return nothing.
        QCOMPARE(ds->ids(), shown);
        QCOMPARE(listed(ds, "kcsl"), (QStringList{"0", "0"}));
        QCOMPARE(listed(ds, "kcje"), (QStringList{"0", "0"}));
    }

    void zeroListedIsOneTransaction() {
        TestDb db;
        Shelf s;
        Dataset* ds = dm()->AQkcfx1;
        // All four rows in id order. The failure is set on the crisps row, the third to be
        // written.
        ds->setSql("select * from sp order by id");
        ds->open();
        TestDb::failUpdates("sp", "货架卡住了", s.crisps);
        QVERIFY_THROWS_EXCEPTION(Db::Error, zeroListed(ds));
        QCOMPARE(stock(s.colaCase), QStringLiteral("5/48/240"));
        // The list is read again: it shows what is stored.
        QCOMPARE(listed(ds, "kcsl"), (QStringList{"5", "10", "-2", "0"}));
    }

    void statistics_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dated");
        // Each expected row is the listed fields joined by spaces. The balance columns ysl and yje
        // are purchases − sales + movements.
        QTest::addColumn<QStringList>("rows");   // "code name unit cgsl cgje xssl xsje rksl rkje ysl yje"
        // Code KKKL overall: purchases 24/50.4, sales 10+20 = 30 and 30+60 = 90, movements
        // −2/−4.2, balance 24−30−2 = −8 and 50.4−90−4.2 = −43.8. Rows without a code and name are
        // skipped.
        QTest::newRow("everything") << "" << false
                                    << QStringList{"KKKL 可口可乐 瓶 24 50.4 30 90 -2 -4.2 -8 -43.8",
                                                   "NFSQ 农夫山泉 瓶 0 0 0 0 5 6 5 6",
                                                   "SPSP 薯片 袋 0 0 3 15 0 0 -3 -15"};
        // Only the rows of March 2024, both ends included.
        QTest::newRow("in range") << "" << true
                                  << QStringList{"KKKL 可口可乐 瓶 24 50.4 10 30 0 0 14 20.4",
                                                 "SPSP 薯片 袋 0 0 3 15 0 0 -3 -15"};
        QTest::newRow("name part") << "可乐" << false
                                   << QStringList{"KKKL 可口可乐 瓶 24 50.4 30 90 -2 -4.2 -8 -43.8"};
        // Code matching ignores case.
        QTest::newRow("code part, lower case") << "nf" << false << QStringList{"NFSQ 农夫山泉 瓶 0 0 0 0 5 6 5 6"};
        QTest::newRow("percent is literal") << "%" << false << QStringList{};
        // An apostrophe is matched as text: no SQL error and no row.
        QTest::newRow("apostrophe") << "O'" << false << QStringList{};
    }

    void statistics() {
        QFETCH(QString, text);
        QFETCH(bool, dated);
        QFETCH(QStringList, rows);
        TestDb db;
        ledger("cgfx", "2024-03-01", "KKKL", "可口可乐", "瓶", "24", "50.4");
        ledger("xsfx", "2024-03-31", "KKKL", "可口可乐", "瓶", "10", "30");
        ledger("xsfx", "2024-04-01", "KKKL", "可口可乐", "瓶", "20", "60");
        ledger("rkfx", "2024-02-29", "KKKL", "可口可乐", "瓶", "-2", "-4.2");
        ledger("xsfx", "2024-03-15", "SPSP", "薯片", "袋", "3", "15");
        ledger("rkfx", "2024-04-02", "NFSQ", "农夫山泉", "瓶", "5", "6");
        ledger("cgfx", "2024-03-05", "", "", "瓶", "1", "1");   // no name, no code: never counted
        Dataset* ds = dm()->AQkctj1;
        // No dates means every ledger row counts.
        Stock::StatisticsQuery q{text, {}};
        if (dated) q.dates = Sql::DateRange{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        ds->open(Stock::statisticsQuery(q));
        QStringList got;
        const QStringList fields{"txm", "ppgg", "dw", "cgsl", "cgje", "xssl", "xsje", "rksl", "rkje", "ysl", "yje"};
        for (int r = 0; r < ds->recordCount(); ++r) {
            QStringList cells;
            for (const QString& f : fields) cells << ds->textAt(r, f);
            got << cells.join(' ');
        }
        QCOMPARE(got, rows);
        // Nothing is stored.
        QCOMPARE(TestDb::count("kctj"), 0);
    }

    // ---------------------------------------------------------- the stock list

    void stockListOpens_data() {
        QTest::addColumn<bool>("prices");
        QTest::addColumn<QString>("value");
        // Value 240 + 21 − 7 + 0 + 0.05 = 254.05, across the shelf and the added towel row. With
        // no price right it stays empty.
        QTest::newRow("prices shown") << true << "254.05";
        QTest::newRow("prices hidden") << false << "";
    }

    void stockListOpens() {
        QFETCH(bool, prices);
        QFETCH(QString, value);
        TestDb db;
        Shelf s;
        goods("日用品", "MJ", "毛巾", "条", "0.01", "5", "0.05");
        auto w = openStockList(prices, false);
        QCOMPARE(w->objectName(), QStringLiteral("TFkcfx1"));
        QCOMPARE(w->windowTitle(), QStringLiteral("库存明细表"));
        // By name in pinyin order.
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"),
                 (QStringList{"可口可乐", "可口可乐", "毛巾", "农夫山泉", "薯片"}));
        QCOMPARE(w->panels()->text(0), QStringLiteral("总计"));
        // Quantity 5 + 10 − 2 + 0 + 0.01 = 13.01.
        QCOMPARE(w->panels()->text(2), QStringLiteral("13.01"));
        QCOMPARE(w->panels()->text(4), value);
        // Without the price right, grid columns 4 and 5 are hidden as well as the value total.
        QCOMPARE(w->grid()->isColumnHidden(4), !prices);
        QCOMPARE(w->grid()->isColumnHidden(5), !prices);
        // Stock of nothing or less in red; a hundredth is stock.
        const QList<QColor> red{QColor(), QColor(), QColor(), QColor(Qt::red), QColor(Qt::red)};
        // The last two rows in name order are the water at 0 and the crisps at −2. The towel's
        // 0.01 counts as stock and stays uncoloured.
        for (int r = 0; r < 5; ++r) QCOMPARE(rowColour(w->grid(), r), red[r]);
        // A category, then its totals; panel 4 keeps to the right.
        w->tree()->click(w->tree()->node("饮料"));
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"), (QStringList{"可口可乐", "可口可乐", "农夫山泉"}));
        // The drinks alone: 5 + 10 + 0 = 15, value 240 + 21 = 261.
        QCOMPARE(w->panels()->text(2), QStringLiteral("15"));
        QCOMPARE(w->panels()->text(4), prices ? QStringLiteral("261") : QString());
        w->close();
        // Closing the window closes its shared dataset, so the next window opens on fresh data.
        QVERIFY(!dm()->AQkcfx1->isOpen());
    }

    // The list in the order of Collation::compare over names that trip sorts up (digits by
    // value, Latin case, full-width and mixed, equal names, a character beyond U+FFFF), however
    // the names were written: saved in the editor, renamed there, and rows SQL wrote without a
    // key or kept the old name's key under a new name (an older program; a chain shop, where
    // head office's rows arrive without the shop's keys). The keys the list had to make are
    // written back, so the next opening reads them all.
    void stockListInCollationOrder() {
        TestDb db;
        TestDb::exec("insert into lb (lb) values ('杂货')");
        // Saved through the catalogue, so each of these rows gets its sort key.
        const QStringList saved{"可乐10", "可乐2", "可乐", "abc", "ABC", "阿明", "10号", "9号", "Ｚ全角", "长城"};
        // Written by SQL with no key. The list has to compute these keys itself.
        const QStringList bare{"Abc", "ab", "啊", "z", "张三", "重庆", "中国", "可乐2", QString::fromUtf8("\xf0\xa0\x80\x80字"),
                               QString::fromUtf8("\xee\x80\x80私用"), "可 乐", "可乐02"};
        QList<qint64> ids;
        int n = 0;
        for (const QString& name : saved) {
            const auto r = Catalogue::saveEntry({"杂货", name, QStringLiteral("C%1").arg(++n), "个", {}, {}, {}}, std::nullopt);
            QVERIFY(std::holds_alternative<qint64>(r));
            ids << std::get<qint64>(r);
        }
        for (const QString& name : bare)
            ids << Db::insert("insert into sp (lb, txm, ppgg, dw) values ('杂货', ?, ?, '个')", {QStringLiteral("C%1").arg(++n), name});
        // Exactly the rows written by SQL lack a key.
        QCOMPARE(TestDb::count("sp", "pypx is null"), bare.size());
        // Renamed in the editor (its key follows), and behind its back (the old key stays).
        QVERIFY(std::holds_alternative<qint64>(Catalogue::saveEntry({"杂货", "Ab可乐", "C1", "个", {}, {}, {}}, ids[0])));
        // ids[3] is renamed by SQL, so its stored key still belongs to its old name.
        TestDb::exec("update sp set ppgg = '可乐1' where id = ?", {ids[3]});

        // The order the list must show: every row sorted by Collation::compare on the name, with
        // equal names ordered by id.
        auto expected = [] {
            QList<std::pair<QString, qint64>> rows;
            for (Db::Rows r = Db::query("select ppgg, id from sp"); r.next();) rows.append({r.text(0), r.value(1).toLongLong()});
            std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                const int c = Collation::compare(a.first, b.first);
                return c != 0 ? c < 0 : a.second < b.second;
            });
            QStringList out;
            for (const auto& row : rows) out << row.first;
            return out;
        };
        auto w = openStockList(true, false);
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"), expected());
        // The sort key column is used for ordering but is not part of the list's dataset.
        QVERIFY(!dm()->AQkcfx1->hasField("pypx"));   // sorted, the keys are not kept
        // Equal names as stored, by id.
        const int twin = listed(dm()->AQkcfx1, "ppgg").indexOf("可乐2");
        QCOMPARE(dm()->AQkcfx1->valueAt(twin, dm()->AQkcfx1->fieldIndex("id")).toLongLong(), ids[1]);
        QCOMPARE(dm()->AQkcfx1->valueAt(twin + 1, dm()->AQkcfx1->fieldIndex("ppgg")).toString(), QStringLiteral("可乐2"));
        // True only when every stored key equals Collation::key of its current name. That covers
        // the missing keys filled in and the stale key of ids[3] replaced.
        auto keysFit = [] {
            for (Db::Rows r = Db::query("select ppgg, pypx from sp"); r.next();)
                if (r.value(1).toByteArray() != Collation::key(r.text(0))) return false;
            return true;
        };
        QVERIFY(keysFit());
        // A category, and an opening over keys all read.
        w->tree()->click(w->tree()->node("杂货"));
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"), expected());
        // 查询 with no condition lists them in the same order.
        TestDb::exec("update sp set pypx = null where id = ?", {ids[5]});
        // A query dialog on the stock list, run with no condition typed.
        TFcxsp1 q(QStringLiteral("kc"), w.get());
        QVERIFY(q.run());
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"), expected());
        w->close();
    }

    void refusals_data() {
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("zeroing");
        // "empty" clicks a category that has no goods on the shelf, and "closed" closes the list's
        // dataset.
        QTest::addColumn<QString>("list");     // "all", "empty" (a category without goods), "closed"
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero without right") << true << false << "all" << "gl" << "你无权归零库存！";
        QTest::newRow("zero empty") << true << true << "empty" << "gl" << "没有数据可归零，请先查询！";
        QTest::newRow("zero closed") << true << true << "closed" << "gl" << "数据表未打开，请先查询！";
        QTest::newRow("convert without prices") << false << true << "all" << "hs" << "库存价格未显示，不可换算！";
        QTest::newRow("convert empty") << true << true << "empty" << "hs" << "没有数据可换算，请先查询！";
        QTest::newRow("convert by menu, closed") << true << true << "closed" << "dwhs" << "数据表未打开，请先查询！";
        QTest::newRow("convert by the grid's pop-up, closed") << true << true << "closed" << "popup:dwhs"
                                                              << "数据表未打开，请先查询！";
        QTest::newRow("split without prices") << false << true << "all" << "chai" << "库存价格未显示，不可拆零！";
        QTest::newRow("assemble without prices") << false << true << "all" << "zu" << "库存价格未显示，不可组装！";
        QTest::newRow("assemble closed") << true << true << "closed" << "zu" << "数据表未打开，请先查询！";
        QTest::newRow("print prices without right") << false << true << "all" << "dy1" << "库存价格未显示，不可打印！";
        QTest::newRow("print empty") << true << true << "empty" << "dy2" << "没有数据可打印，请先查询！";
        QTest::newRow("export closed") << true << true << "closed" << "daochu" << "数据表未打开，请先查询！";
    }

    // Refused before anything is written.
    void refusals() {
        QFETCH(bool, prices);
        QFETCH(bool, zeroing);
        QFETCH(QString, list);
        QFETCH(QString, action);
        QFETCH(QString, message);
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(prices, zeroing);
        if (list == "empty") w->tree()->click(w->tree()->node("日用品"));
        if (list == "closed") dm()->AQkcfx1->close();
        DialogScript dialogs;
        // Any preview opened means a refusal was missed.
        dialogs.on<TFdyPreview1>([](TFdyPreview1&) { QFAIL("no preview expected"); });
        if (action.startsWith("popup:")) {
            const QString chosen = action.mid(6);
            // Picks, from the pop-up menu, the action whose object name matches and returns
            // nullptr if none does. The signal is emitted directly, so the menu opens without a
            // real right-click.
            dialogs.answerMenu([&](QMenu& m) {
                for (QAction* a : m.actions())
                    if (a->objectName() == chosen) return a;
                return static_cast<QAction*>(nullptr);
            });
            emit w->grid()->customContextMenuRequested(QPoint(5, 5));
            QCOMPARE(dialogs.menus(), QStringList{QStringLiteral("gridmenu")});
        } else if (auto* b = w->button(action)) b->click();
        else w->findChild<QAction*>(action)->trigger();
        QCOMPARE(msgs.texts(), QStringList{message});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        // The case row stands for the stock: any refused write would have changed it.
        QCOMPARE(stock(s.colaCase), QStringLiteral("5/48/240"));
    }

    void zeroCategoryAfterConfirming() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(true, true);
        w->tree()->click(w->tree()->node("饮料"));
        // The first click is declined, and the second, confirmed, zeroes the drinks category
        // shown.
        msgs.answer(false);
        w->button("gl")->click();
        QCOMPARE(stock(s.colaCase), QStringLiteral("5/48/240"));
        w->button("gl")->click();
        // Both clicks asked the same question.
        QCOMPARE(msgs.texts().size(), 2);
        QCOMPARE(msgs.last(), QStringLiteral("确定要归零本批库存么？\r\r1、一旦归零，当前显示的这批库存会统一为0  \r\r"
                                             "2、归零只对当前显示的这批库存操作，建议先查询后归零"));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Question);
        QCOMPARE(stock(s.colaCase), QStringLiteral("0/48/0"));
        QCOMPARE(stock(s.water), QStringLiteral("0/1.2/0"));
        // The crisps are outside the category shown, so they keep their negative stock.
        QCOMPARE(stock(s.crisps), QStringLiteral("-2/3.5/-7"));
        QCOMPARE(listed(dm()->AQkcfx1, "kcsl"), (QStringList{"0", "0", "0"}));
        QCOMPARE(w->panels()->text(2), QStringLiteral("0"));
        QCOMPARE(w->panels()->text(4), QStringLiteral("0"));
    }

    void queryFillsTotals() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(false, false);
        std::unique_ptr<TFcxsp1> q(w->makeQuery());
        q->show();
        typeText(q->nameBox(), "可乐");
        q->queryButton()->click();
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(dm()->AQkcfx1->recordCount(), 2);
        // Two listed rows, quantities 5 + 10 = 15. The value panel stays empty without the price
        // right.
        QCOMPARE(w->panels()->text(2), QStringLiteral("15"));
        QCOMPARE(w->panels()->text(4), QString());
    }

    // The dialog as the operator uses it: a typed code, the base, the quantity, Enter.
    void conversionDialog() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(true, false);
        // Makes the case the current row, which the dialog takes as its source.
        QVERIFY(dm()->AQkcfx1->locateId(s.colaCase));
        std::unique_ptr<TFxgkcfx2> d(w->makeConversion());
        QVERIFY(d);
        d->show();
        QApplication::setActiveWindow(d.get());
        QCOMPARE(d->windowTitle(), QStringLiteral("同一商品不同单位换算"));
        QCOMPARE(d->box("Edit1")->text() + d->box("Edit2")->text() + d->box("Edit3")->text() + d->box("Edit4")->text(),
                 QStringLiteral("KKKL可口可乐箱5"));
        // A code shared by two goods finds nothing; a unique one fills name and unit.
        d->box("Edit5")->setFocus();
        // Two goods use the code KKKL, so the name and unit stay empty.
        typeText(d->box("Edit5"), "kkkl");
        QCOMPARE(d->box("Edit6")->text(), QString());
        d->box("Edit5")->selectAll();
        typeText(d->box("Edit5"), "nfsq");
        QCOMPARE(d->box("Edit6")->text() + d->box("Edit7")->text(), QStringLiteral("农夫山泉瓶"));
        // Enter on a code with a match moves focus to the base box rather than opening the picker.
        pressKey(d->box("Edit5"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d->box("Edit8"));
        // The base is required: Enter in the quantity confirms and is refused.
        pressKey(d->box("Edit8"), Qt::Key_Return);
        typeText(d->box("Edit9"), "2");
        pressKey(d->box("Edit9"), Qt::Key_Return);
        // The refusal is shown as information, not as a warning, and focus returns to the field it
        // names.
        QCOMPARE(msgs.texts(), QStringList{Stock::Text::BaseZero});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
        QCOMPARE(QApplication::focusWidget(), d->box("Edit8"));
        typeText(d->box("Edit8"), "12");
        // The total is base × quantity: 12 × 2 = 24.00.
        QCOMPARE(d->box("Edit10")->text(), QStringLiteral("24.00"));
        d->box("Edit9")->setFocus();
        pressKey(d->box("Edit9"), Qt::Key_Return);
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY(!d->isVisible());
        // Source 5 − 2 = 3 cases, valued 3×48 = 144. Water 0 + 24 = 24, valued 24×1.2 = 28.8.
        QCOMPARE(stock(s.colaCase), QStringLiteral("3/48/144"));
        QCOMPARE(stock(s.water), QStringLiteral("24/1.2/28.8"));
        // The list shows the goods that gained stock, with their totals.
        QCOMPARE(listed(dm()->AQkcfx1, "ppgg"), QStringList{"农夫山泉"});
        QCOMPARE(w->panels()->text(2), QStringLiteral("24"));
        QCOMPARE(w->panels()->text(4), QStringLiteral("28.8"));
    }

    // A code shared by two units is chosen through the picker.
    void conversionThroughPicker() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(true, false);
        QVERIFY(dm()->AQkcfx1->locateId(s.colaCase));
        std::unique_ptr<TFxgkcfx2> d(w->makeConversion());
        d->show();
        QApplication::setActiveWindow(d.get());
        // Queued before Enter, so it runs once the picker's modal loop has started. It picks the
        // bottle row and closes the picker. If no picker is active it does nothing, and the check
        // of the filled boxes then fails.
        QTimer::singleShot(0, [&] {
            auto* picker = qobject_cast<TFsp3*>(QApplication::activeModalWidget());
            if (!picker) return;
            picker->dataset()->locateId(s.colaBottle);
            picker->chooseButton()->click();
        });
        d->box("Edit5")->setFocus();
        pressKey(d->box("Edit5"), Qt::Key_Return);   // no goods yet: Enter opens the picker
        QCOMPARE(d->box("Edit5")->text() + d->box("Edit6")->text() + d->box("Edit7")->text(),
                 QStringLiteral("KKKL可口可乐瓶"));
        d->box("Edit8")->setText("24");
        d->box("Edit9")->setText("1");
        d->confirmButton()->click();
        QCOMPARE(msgs.texts(), QStringList());
        // One case with a base of 24: the case drops to 4 (value 192), the bottles rise to 10 + 24
        // = 34 (value 34×2.1 = 71.4).
        QCOMPARE(stock(s.colaCase), QStringLiteral("4/48/192"));
        QCOMPARE(stock(s.colaBottle), QStringLiteral("34/2.1/71.4"));
        QCOMPARE(listed(dm()->AQkcfx1, "dw"), QStringList{"瓶"});
    }

    void conversionRefusedForEmptyStockCloses() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        auto w = openStockList(true, false);
        QVERIFY(dm()->AQkcfx1->locateId(s.water));
        std::unique_ptr<TFxgkcfx2> d(w->makeConversion());
        d->show();
        // The water has 0 in stock, so the conversion is refused at once and the dialog closes as
        // rejected.
        d->confirmButton()->click();
        QCOMPARE(msgs.texts(), QStringList{Stock::Text::SourceZero});
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    void printStockTable_data() {
        QTest::addColumn<bool>("withPrices");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("totals");
        // The drinks category gives 15 in quantity and, with prices, 261 in value. Each total
        // fills report slot e1, e2 in turn.
        QTest::newRow("with prices") << true << "TFdykcfx1" << QStringList{"15", "261"};
        QTest::newRow("without prices") << false << "TFdykcfx2" << QStringList{"15"};
    }

    void printStockTable() {
        QFETCH(bool, withPrices);
        QFETCH(QString, form);
        QFETCH(QStringList, totals);
        TestDb db;
        MsgScript msgs;
        Shelf s;
        TestDb::exec("update danwei set mcdy=?", {"好邻居便利店"});
        auto w = openStockList(withPrices, false);
        w->tree()->click(w->tree()->node("饮料"));
        QString title;
        QStringList names, footer;
        DialogScript dialogs;
        dialogs.on<TFdyPreview1>([&](TFdyPreview1&) {
            // The report form is read by name while the preview is open, which is when its title,
            // rows and slots are filled.
            const Print::ReportForm& f = Print::form(form);
            title = f.title();
            for (int r = 0; r < f.rows()->count(); ++r) names << f.rows()->text(r, "ppgg");
            for (int i = 1; i <= totals.size(); ++i) footer << f.slot(QStringLiteral("e%1").arg(i));
        });
        (withPrices ? w->printWithPrices() : w->printWithoutPrices())->trigger();
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(title, QStringLiteral("好邻居便利店商品库存表"));
        QCOMPARE(names, (QStringList{"可口可乐", "可口可乐", "农夫山泉"}));
        QCOMPARE(footer, totals);
    }

    // ---------------------------------------------------------- the statistics window

    void statisticsWindow() {
        TestDb db;
        MsgScript msgs;
        ledger("cgfx", "2024-03-01", "KKKL", "可口可乐", "瓶", "24", "50.4");
        // The sales are dated on the real current date, because this class fixes no clock, so the
        // default one-month range holds them.
        ledger("xsfx", QDate::currentDate().toString("yyyy-MM-dd"), "KKKL", "可口可乐", "瓶", "30", "90");
        ledger("xsfx", QDate::currentDate().toString("yyyy-MM-dd"), "SPSP", "薯片", "袋", "3", "15");
        TFkctj1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.objectName(), QStringLiteral("TFkctj1"));
        QCOMPARE(QApplication::focusWidget(), w.textBox());
        QVERIFY(!w.dateCheck()->isChecked());
        QCOMPARE(w.toDate()->date(), QDate::currentDate());
        QCOMPARE(w.fromDate()->date(), QDate::currentDate().addMonths(-1));
        QCOMPARE(w.panels()->text(1), QStringLiteral("结存＝采购－销售＋异动"));
        QCOMPARE(w.panels()->text(2), QStringLiteral("0"));
        // Nothing to print or export before a computation.
        w.button("dayin")->click();
        w.button("daochu")->click();
        QCOMPARE(msgs.texts(), (QStringList{"统计表未打开，请先统计！", "统计表未打开，请先统计！"}));
        msgs.clear();
        // The range keeps its order.
        w.toDate()->setDate(w.fromDate()->date().addDays(-3));
        QCOMPARE(w.fromDate()->date(), w.toDate()->date());
        w.toDate()->setDate(QDate::currentDate());
        w.fromDate()->setDate(QDate::currentDate().addDays(-7));
        // Enter in the box computes; within the last week only the sales count.
        w.dateCheck()->setChecked(true);
        w.textBox()->setFocus();
        pressKey(w.textBox(), Qt::Key_Return);
        QCOMPARE(msgs.texts(), QStringList());
        // Only today's two sales fall within the week: −30 and −3, with amounts −90 − 15 = −105.
        QCOMPARE(listed(dm()->AQkctj1, "ysl"), (QStringList{"-30", "-3"}));
        QCOMPARE(w.panels()->text(2), QStringLiteral("-33"));
        QCOMPARE(w.panels()->text(3), QStringLiteral("-105"));
        const auto* g = w.grid();
        // A negative balance is painted red.
        QCOMPARE(g->model()->data(g->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // Nothing in range: an empty grid and zero totals.
        w.fromDate()->setDate(QDate(2000, 1, 1));
        w.toDate()->setDate(QDate(2000, 1, 31));
        w.button("tongji")->click();
        // An empty result still leaves the dataset open, so print and export have a table.
        QVERIFY(dm()->AQkctj1->isOpen());
        QCOMPARE(dm()->AQkctj1->recordCount(), 0);
        QCOMPARE(w.panels()->text(2), QStringLiteral("0"));
        QCOMPARE(w.panels()->text(3), QStringLiteral("0"));
        // All dates, printed: the footer carries the totals.
        w.dateCheck()->setChecked(false);
        w.button("tongji")->click();
        // All dates: 24 − 30 − 3 = −9, and 50.4 − 90 − 15 = −54.6 in the footer.
        QCOMPARE(w.panels()->text(2), QStringLiteral("-9"));
        QString title, e1, e2;
        int rows = 0;
        DialogScript dialogs;
        dialogs.on<TFdyPreview1>([&](TFdyPreview1&) {
            const Print::ReportForm& f = Print::form("TFdykctj1");
            title = f.title();
            rows = f.rows()->count();
            e1 = f.slot("e1");
            e2 = f.slot("e2");
        });
        w.button("dayin")->click();
        // The title is the shop name as the data module holds it, followed by the report name.
        QCOMPARE(title, dm()->shopText("mcdy") + QStringLiteral("商品进销存统计表"));
        QCOMPARE(rows, 2);
        QCOMPARE(e1, QStringLiteral("-9"));
        QCOMPARE(e2, QStringLiteral("-54.6"));
        QCOMPARE(msgs.texts(), QStringList());
        w.close();
        // Closing the window closes the statistics dataset.
        QVERIFY(!dm()->AQkctj1->isOpen());
    }

    void statisticsCancelled() {
        TestDb db;
        MsgScript msgs;
        ledger("cgfx", "2024-03-01", "KKKL", "可口可乐", "瓶", "24", "50.4");
        TFkctj1 w;
        w.show();
        DialogScript dialogs;
        // The next long-running computation is cancelled, which leaves the dataset closed and the
        // totals at 0 without any message.
        dialogs.cancelNextWork();
        w.button("tongji")->click();
        QCOMPARE(msgs.texts(), QStringList());
        QVERIFY(!dm()->AQkctj1->isOpen());
        QCOMPARE(w.panels()->text(2), QStringLiteral("0"));
    }

    void exportBothGrids() {
        TestDb db;
        MsgScript msgs;
        Shelf s;
        ledger("cgfx", "2024-03-01", "KKKL", "可口可乐", "瓶", "24", "50.4");
        QTemporaryDir out;
        // Exports go into a temporary folder. The folder is reset before the checks, so a failed
        // check does not leave it set for later tests.
        GridExport::setFolder(out.path());
        QStringList opened;
        DialogScript dialogs;
        auto w = openStockList(true, false);
        w->button("daochu")->click();
        TFkctj1 t;
        t.show();
        t.button("tongji")->click();
        t.button("daochu")->click();
        // One file from the stock list and one from the statistics window, each recorded as opened
        // and present on disk.
        opened = dialogs.openedFiles();
        GridExport::setFolder({});
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(opened.size(), 2);
        for (const QString& p : opened) QVERIFY(QFileInfo(p).isFile());
    }

    void screenshots() {
        // KXR_SCREENSHOTS=<folder> writes stock-list.png, stock-conversion.png and stock-statistics.png.
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        // Skipped unless the folder is given, so normal runs write no files.
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the pictures");
        TestDb db;
        Shelf s;
        auto w = openStockList(true, true);
        w->grab().save(folder + "/stock-list.png");
        std::unique_ptr<TFxgkcfx2> d(w->makeConversion());
        d->show();
        d->grab().save(folder + "/stock-conversion.png");
        ledger("cgfx", "2024-03-01", "KKKL", "可口可乐", "瓶", "24", "50.4");
        ledger("xsfx", "2024-03-02", "SPSP", "薯片", "袋", "3", "15");
        TFkctj1 t;
        t.show();
        t.button("tongji")->click();
        t.grab().save(folder + "/stock-statistics.png");
    }

    void menuOpensWindows() {
        TestDb db;
        // Each window is opened by its registered name. The matching visible top-level window is
        // preferred over whatever window is active.
        Windows::registerAll();
        for (const char* name : {"TFkcfx1", "TFkctj1"}) {
            QVERIFY(Windows::open(QLatin1String(name)));
            QWidget* w = QApplication::activeWindow();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String(name) && top->isVisible()) w = top;
            QVERIFY(w);
            QCOMPARE(w->objectName(), QLatin1String(name));
            w->close();
        }
    }
};

QTEST_MAIN(TstStock)
#include "tst_stock.moc"
