#include "data/collation.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/engine.h"
#include "data/sql.h"
#include "support/testkit.h"
#include "ui/datagrid.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <sqlite3.h>
#include <functional>

namespace {

// The same type and nullness, and an equal value.
bool same(const QVariant& a, const QVariant& b) {
    return a.metaType() == b.metaType() && a.isNull() == b.isNull() && (a.isNull() || a == b);
}

QString shown(const QVariant& v) {
    return QStringLiteral("%1(%2%3)").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "invalid"),
                                          v.isNull() ? QStringLiteral("null ") : QString(), v.toString());
}

} // namespace

class TestDataset : public QObject {
    Q_OBJECT
private slots:
    // Typed text never breaks a statement and selects the same rows.
    void awkwardTextThroughDataset_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << "O'Brien's 店";
        QTest::newRow("percent") << "100% 纯棉";
        QTest::newRow("underscore") << "a_b";
        QTest::newRow("quotes and semicolon") << "\"x\"; drop table sp; --";
    }
    void awkwardTextThroughDataset() {
        QFETCH(QString, name);
        TestDb db;
        Dataset* ds = dm()->AQghs1;
        TestDb::exec("insert into ghs (mc) values (?)", {name});
        TestDb::exec("insert into ghs (mc) values ('other')");

        ds->clearSql();
        ds->add("select * from ghs where mc=?", {name});
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->text("mc"), name);
        QVERIFY(ds->integer("id") > 0);
        // A like search on the same text finds it literally, wildcards escaped.
        ds->clearSql();
        QString pattern = name;
        pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
        ds->add("select * from ghs where mc like ? escape '\\'", {"%" + pattern + "%"});
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(TestDb::count("sp"), 0);
    }

    void decimalFieldsRoundTrip() {
        TestDb db;
        Dataset* ds = dm()->AQsp1;
        TestDb::exec("insert into sp (ppgg, jj, kcsl) values ('可乐', ?, ?)", {R("2.5"), R("3")});
        ds->clearSql();
        ds->add("select * from sp");
        ds->open();
        QCOMPARE(ds->text("jj"), QStringLiteral("2.5"));
        QCOMPARE(ds->dec("kcsl"), D("3"));
        QCOMPARE(ds->text("kcje"), QStringLiteral("0"));   // the column's default
        // Aggregates by position.
        ds->clearSql();
        ds->add("SELECT sum(jj),sum(kcsl) FROM sp");
        ds->open();
        QCOMPARE(ds->dec(0), D("2.5"));
        QCOMPARE(ds->text(1), QStringLiteral("3"));
    }

    // A failed statement inside a transaction leaves nothing behind.
    void transactionRollsBack() {
        TestDb db;
        try {
            Db::Transaction tx;
            Db::exec("insert into lb (lb) values ('x')");
            Db::exec("insert into nosuchtable values (1)");
            tx.commit();
            QFAIL("no error");
        } catch (const Db::Error&) {}
        QCOMPARE(TestDb::count("lb"), 0);
        // A second copy saving the same slip number is refused, not duplicated.
        Db::exec("insert into cgglz (dh) values ('CGD20261211001')");
        QVERIFY_THROWS_EXCEPTION(Db::Duplicate, Db::exec("insert into cgglz (dh) values ('CGD20261211001')"));
    }

    // A step that fails in a savepoint leaves the transaction usable (the server refuses every
    // statement after a failed one otherwise); a nested guard that fails still fails the outer commit.
    void stepsInsideATransaction() {
        TestDb db;
        {
            Db::Transaction tx;
            Db::exec("insert into cgglz (dh) values ('A')");
            {
                Db::Savepoint step;
                Db::exec("insert into lb (lb) values ('x')");
                QVERIFY_THROWS_EXCEPTION(Db::Duplicate, Db::exec("insert into cgglz (dh) values ('A')"));
            }
            Db::exec("insert into cgglz (dh) values ('B')");
            tx.commit();
        }
        QCOMPARE(TestDb::scalar("select group_concat(dh, ',') from (select dh from cgglz order by id) t").toString(), QString("A,B"));
        QCOMPARE(TestDb::count("lb", "lb='x'"), 0);
        try {
            Db::Transaction tx;
            Db::exec("insert into cgglz (dh) values ('C')");
            try {
                Db::Transaction inner;
                Db::exec("insert into cgglz (dh) values ('A')");
                inner.commit();
            } catch (const Db::Error&) {}
            Db::exec("insert into cgglz (dh) values ('D')");
            tx.commit();
            QFAIL("committed");
        } catch (const Db::Error&) {}
        QCOMPARE(TestDb::count("cgglz"), 2);
    }

    // An operation the server broke off runs again, its first try undone; a few times at most,
    // other errors and work inside another transaction once.
    void conflictRunsAgain() {
        TestDb db;
        int runs = 0;
        auto breaksOff = [&](int times) {
            return [&runs, times] {
                Db::Transaction tx;
                Db::exec("insert into lb (lb) values (?)", {QString::number(++runs)});
                if (runs <= times) throw Db::Conflict("deadlock detected");
                tx.commit();
                return runs;
            };
        };
        QCOMPARE(Db::retried(breaksOff(2)), 3);
        QCOMPARE(TestDb::scalar("select group_concat(lb) from lb").toString(), QString("3"));
        runs = 0;
        QVERIFY_THROWS_EXCEPTION(Db::Conflict, Db::retried(breaksOff(Db::Attempts)));
        QCOMPARE(runs, Db::Attempts);
        runs = 0;
        QVERIFY_THROWS_EXCEPTION(Db::Error, Db::retried([&] { ++runs; throw Db::Error("拒绝"); }));
        QCOMPARE(runs, 1);
        runs = 0;
        {
            Db::Transaction outer;
            QVERIFY_THROWS_EXCEPTION(Db::Conflict, Db::retried(breaksOff(1)));
        }
        QCOMPARE(runs, 1);
        QCOMPARE(TestDb::count("lb"), 1);
    }

    // Names sort in pinyin order; the title-click rule cycles ASC, DESC, ASC with a bold title.
    void titleClickSort() {
        TestDb db;
        for (const char* n : {"张三", "阿明", "李四", "陈红"}) TestDb::exec("insert into yg (xm) values (?)", {QString::fromUtf8(n)});
        Dataset* ds = dm()->AQyg1;
        ds->clearSql();
        ds->add("select * from yg").add("order by id");
        ds->open();
        DataGrid grid(ds, {ColumnSpec::text("id", "号"), ColumnSpec::text("xm", "姓名")});
        auto names = [&] {
            QStringList out;
            for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, "xm");
            return out;
        };
        grid.sortByColumn(1);
        QCOMPARE(ds->sortExpr(), QStringLiteral("xm ASC"));
        QCOMPARE(names(), QStringList({"阿明", "陈红", "李四", "张三"}));
        QVERIFY(grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        grid.sortByColumn(1);
        QCOMPARE(ds->sortExpr(), QStringLiteral("xm DESC"));
        QCOMPARE(names().first(), QStringLiteral("张三"));
        grid.sortByColumn(1);
        QCOMPARE(ds->sortExpr(), QStringLiteral("xm ASC"));
        grid.sortByColumn(0);
        QCOMPARE(ds->sortExpr(), QStringLiteral("id ASC"));
        QVERIFY(!grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(grid.model()->rowCount(), 4);
        // Nothing happens on a closed dataset.
        ds->close();
        grid.sortByColumn(1);
        QCOMPARE(ds->sortExpr(), QString());
    }

    // A title click puts names in the order SQL's "collate pinyin" gives them: one collation.
    void sameOrderInSqlAndOnATitleClick() {
        TestDb db;
        const QStringList names{"可乐2", "ab", "张三", "可乐10", "AB", "阿明", "Ab", "10号"};
        for (const QString& n : names) TestDb::exec("insert into yg (xm) values (?)", {n});
        QStringList bySql;
        for (Db::Rows r = Db::query("select xm from yg order by xm collate pinyin"); r.next();) bySql << r.text(0);
        Dataset* ds = dm()->AQyg1;
        ds->open(Sql::Select("select * from yg").add("order by id"));
        DataGrid grid(ds, {ColumnSpec::text("xm", "姓名")});
        grid.sortByColumn(0);
        QStringList byClick;
        for (int r = 0; r < ds->recordCount(); ++r) byClick << ds->textAt(r, "xm");
        QCOMPARE(byClick, bySql);
        QCOMPARE(bySql.size(), names.size());

        // Opened in pinyin order (sorted here, from keys made once per row): the same again,
        // also after reopen(); the next SQL drops the order.
        auto listed = [&] {
            QStringList out;
            for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, "xm");
            return out;
        };
        ds->openInPinyinOrder(Sql::Select("select * from yg"), "xm");
        QCOMPARE(listed(), bySql);
        QCOMPARE(ds->sortExpr(), QString());   // no title shows bold
        TestDb::exec("insert into yg (xm) values ('阿明')");
        ds->reopen();
        QStringList twice = bySql;
        const int first = twice.indexOf("阿明");
        twice.insert(first, "阿明");
        QCOMPARE(listed(), twice);
        // Equal names stay as fetched.
        QVERIFY(ds->valueAt(first, ds->fieldIndex("id")).toLongLong() < ds->valueAt(first + 1, ds->fieldIndex("id")).toLongLong());
        ds->open(Sql::Select("select * from yg").add("order by id"));
        QCOMPARE(listed().first(), names.first());
    }

    // A name's stored key compares bytewise (memcmp, then the shorter first: SQLite's blobs,
    // PostgreSQL's bytea) as the names compare, over names that trip sorts up; the order is
    // the one QCollator(zh_CN) gave wherever it tells two names apart; a key fits its own name
    // only.
    void keysCompareAsNames() {
        const QStringList names{"可乐2", "可乐10", "可乐02", "可乐", "可 乐", "ab", "AB", "Ab", "abc", "a", "阿明", "啊",
                                "10号", "9号", "Ｚ全角", "z", "Z", "张三", "长城", "重庆", "中国", "", "-1", "1.5",
                                QString::fromUtf8("\xf0\xa0\x80\x80字"), QString::fromUtf8("\xee\x80\x80私用"),
                                QString::fromUtf8("e\xcc\x81"), QString::fromUtf8("\xc3\xa9")};
        QCollator before(QLocale(QLocale::Chinese, QLocale::China));
        before.setNumericMode(true);
        before.setCaseSensitivity(Qt::CaseInsensitive);
        auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        for (const QString& a : names) {
            QVERIFY(Collation::keyFits(Collation::key(a), a.toUtf8()));
            for (const QString& b : names) {
                const int c = Collation::compare(a, b);
                QCOMPARE(c == 0, a == b);
                QCOMPARE(sign(Collation::key(a).compare(Collation::key(b))), c);
                QCOMPARE(Collation::SortKey(a).compare(Collation::SortKey(b)), c);
                if (const int q = sign(before.compare(a, b)); q != 0) QCOMPARE(c, q);
                else QCOMPARE(c, a == b ? 0 : (a.toUcs4() < b.toUcs4() ? -1 : 1));   // ties by code point
                if (a != b) QVERIFY(!Collation::keyFits(Collation::key(a), b.toUtf8()));
            }
        }
        QVERIFY(!Collation::keyFits({}, QByteArray()));
    }

    // Rows a rule wrote join, change in and leave the rows a list holds, without a query: a
    // row outside the list's statement (yesterday's, in a list of today's) still shows.
    void rowsTheRulesWrote() {
        TestDb db;
        TestDb::exec("insert into szxm (lb, xm) values ('收入', '利息'), ('支出', '房租')");
        Dataset* ds = dm()->AQszxm1;
        ds->open(Sql::Select("select * from szxm where lb=?", {"收入"}).add("order by id"));
        QCOMPARE(ds->recordCount(), 1);
        int inserted = 0, changed = 0, removed = 0, resets = 0;
        connect(ds, &Dataset::reset, this, [&] { ++resets; });
        connect(ds, &Dataset::rowInserted, this, [&] { ++inserted; });
        connect(ds, &Dataset::rowChanged, this, [&] { ++changed; });
        connect(ds, &Dataset::rowRemoved, this, [&] { ++removed; });

        const qint64 rent = TestDb::scalar("select id from szxm where xm='房租'").toLongLong();
        ds->adoptRow(rent);
        QCOMPARE(ds->ids().size(), 2);
        QCOMPARE(ds->text("xm"), QStringLiteral("房租"));   // the adopted row is current
        QCOMPARE(inserted, 1);

        TestDb::exec("update szxm set xm='店租' where id=?", {rent});
        ds->refreshRow(rent);
        QCOMPARE(ds->textAt(1, "xm"), QStringLiteral("店租"));
        QCOMPARE(changed, 1);

        // A row gone from the table leaves the list when read again, or when forgotten.
        ds->refreshRows({});   // none changed: the grid keeps its state
        QCOMPARE(resets, 0);
        TestDb::exec("delete from szxm where id=?", {rent});
        ds->refreshRows(ds->ids());   // many rows: one reset, not a signal a row
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(resets, 1);
        ds->forgetRow(ds->ids().first());
        QVERIFY(ds->isEmpty());
        QCOMPARE(ds->recNo(), -1);
        QCOMPARE(removed, 1);
        QVERIFY_THROWS_EXCEPTION(Db::Error, ds->adoptRow(rent));   // nothing stored to adopt
    }

    // Sums are exact; a total beyond range is an error, not a wrong figure.
    void sumOfHeldRows() {
        TestDb db;
        Dataset* ds = dm()->AQsp1;
        QCOMPARE(ds->sum("kcsl"), Decimal());   // closed
        TestDb::exec("insert into sp (ppgg, kcsl) values ('a', ?), ('b', ?), ('c', ?)", {R("0.1"), R("0.2"), R("-0.0001")});
        ds->open(Sql::Select("select * from sp order by id"));
        QCOMPARE(ds->sum("kcsl"), D("0.2999"));
        QCOMPARE(ds->sum("nosuchfield"), Decimal());
        TestDb::exec("update sp set kcsl=? where ppgg<>'c'", {QVariant::fromValue<qlonglong>(INT64_MAX / 2 + 1)});
        ds->reopen();
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, ds->sum("kcsl"));
    }

    // A fresh result has no bold title; the same result read again keeps its sort and title.
    void boldTitleFollowsTheSort() {
        TestDb db;
        TestDb::exec("insert into lb (lb) values ('b'), ('a'), ('c')");
        Dataset* ds = dm()->AQlb1;
        ds->open(Sql::Select("select * from lb").add("order by id"));
        DataGrid grid(ds, {ColumnSpec::text("lb", "类别")});
        auto bold = [&] { return grid.model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(); };
        int resets = 0;
        connect(ds, &Dataset::reset, this, [&] { ++resets; });
        grid.sortByColumn(0);
        QVERIFY(bold());
        resets = 0;
        TestDb::exec("insert into lb (lb) values ('0')");
        ds->reopen();
        QCOMPARE(resets, 1);
        QCOMPARE(ds->sortExpr(), QStringLiteral("lb ASC"));
        QCOMPARE(ds->textAt(0, "lb"), QStringLiteral("0"));
        QVERIFY(bold());
        ds->open(Sql::Select("select * from lb"));
        QVERIFY(!bold());
    }

    // The titles' header keeps its size between rows and resets, and takes a new one from
    // whatever shapes it: the same as a header Qt figures afresh over the same titles.
    void titleHeaderSizeFollowsItsTitles() {
        TestDb db;
        TestDb::exec("insert into lb (lb) values ('b'), ('a')");
        Dataset* ds = dm()->AQlb1;
        ds->open(Sql::Select("select * from lb").add("order by id"));
        DataGrid grid(ds, {ColumnSpec::text("id", "号"), ColumnSpec::text("lb", "类别")});
        grid.show();
        QHeaderView fresh(Qt::Horizontal);
        fresh.setModel(grid.model());
        const struct {
            const char* change;
            std::function<void()> make;
        } changes[] = {
            {"a title of two lines", [&] { grid.gridModel()->setColumnTitle(1, QStringLiteral("类\n别")); }},
            {"the rows read again", [&] { ds->reopen(); }},
            {"a row added", [&] {
                 TestDb::exec("insert into lb (lb) values ('c')");
                 ds->adoptRow(TestDb::scalar("select max(id) from lb").toLongLong());
             }},
            {"the tall title hidden", [&] {
                 grid.setColumnHidden(1, true);
                 fresh.setSectionHidden(1, true);
             }},
            {"a sort's bold title", [&] { grid.sortByColumn(0); }},
            {"one line again, shown", [&] {
                 grid.gridModel()->setColumnTitle(1, QStringLiteral("类别"));
                 grid.setColumnHidden(1, false);
                 fresh.setSectionHidden(1, false);
             }},
        };
        QCOMPARE(grid.horizontalHeader()->sizeHint(), fresh.sizeHint());
        for (const auto& c : changes) {
            const QSize before = fresh.sizeHint();
            c.make();
            QCOMPARE(grid.horizontalHeader()->sizeHint(), fresh.sizeHint());
            if (qstrcmp(c.change, "a title of two lines") == 0)
                QVERIFY2(fresh.sizeHint().height() > before.height(), c.change);   // the case shapes it
        }
    }

    // A window using a shared dataset after another sees only what its own statement selects.
    void sharedDatasetKeepsNothing() {
        TestDb db;
        TestDb::exec("insert into lb (lb) values ('a'), ('b')");
        Dataset* ds = dm()->AQlb1;
        ds->clearSql();
        ds->add("select * from lb where lb=?", {"a"});
        ds->open();
        ds->setSort("lb DESC");
        ds->clearSql();
        ds->add("select * from lb");
        ds->open();
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->sortExpr(), QString());
    }

    // Statements are kept prepared by their text: a result still being read is not disturbed
    // by the same text run inside its loop, values never carry over from the call before, an
    // error leaves the next call sound, and a closed and reopened connection runs them again.
    void statementsRunAgain() {
        TestDb db;
        TestDb::exec("insert into lb (lb) values ('a'), ('b'), ('c')");
        const QString all = "select lb from lb where lb>=? order by lb";
        QStringList pairs;
        for (Db::Rows outer = Db::query(all, {"a"}); outer.next();)
            for (Db::Rows inner = Db::query(all, {outer.text(0)}); inner.next();) pairs << outer.text(0) + inner.text(0);
        QCOMPARE(pairs, (QStringList{"aa", "ab", "ac", "bb", "bc", "cc"}));
        // A result left part-read is reset when it goes: a write may follow at once.
        {
            Db::Rows r = Db::query(all, {"a"});
            QVERIFY(r.next());
        }
        QCOMPARE(Db::exec("delete from lb where lb=?", {"c"}), 1);
        QCOMPARE(Db::scalar("select count(*) from lb where lb>=?", {"a"}).toInt(), 2);
        QCOMPARE(Db::scalar("select count(*) from lb where lb>=?", {"b"}).toInt(), 1);
        // Too few values fail every time rather than take the last call's.
        QVERIFY_THROWS_EXCEPTION(Db::Error, Db::scalar("select count(*) from lb where lb>=?", {}));
        QVERIFY_THROWS_EXCEPTION(Db::Error, Db::scalar("select count(*) from lb where lb>=?", {}));
        QVERIFY_THROWS_EXCEPTION(Db::Error, Db::exec("insert into lb (id, lb) values (1, 'x')"));
        QCOMPARE(Db::scalar("select count(*) from lb where lb>=?", {"a"}).toInt(), 2);
        // Across a close, even with a result still held from before it.
        Db::Rows held = Db::query(all, {"a"});
        Db::close();
        Db::ensureOpen();
        TestDb::exec("insert into lb (lb) values ('d')");
        QCOMPARE(Db::scalar("select count(*) from lb where lb>=?", {"a"}).toInt(), 3);
        QStringList again;
        for (Db::Rows r = Db::query(all, {"b"}); r.next();) again << r.text(0);
        QCOMPARE(again, (QStringList{"b", "d"}));

        // A statement refused inside a transaction (two tills saving one slip number) is
        // released once the transaction ends, not left prepared on the server for good.
        if (!testOnServer()) return;
        const QString prepared = "select count(*) from pg_prepared_statements";
        auto taken = [] {
            Db::Transaction tx;
            {
                Db::Savepoint step;
                QVERIFY_THROWS_EXCEPTION(Db::Error, Db::exec("insert into lb (id, lb) values (1, 'x')"));
            }
            QCOMPARE(Db::exec("update lb set lb=lb where lb=?", {"b"}), 1);
            tx.commit();
        };
        taken();
        const int before = Db::scalar(prepared).toInt();
        for (int i = 0; i < 3; ++i) taken();
        QCOMPARE(Db::scalar(prepared).toInt(), before);
    }

    // On SQLite rows are read from the engine itself, not through Qt's driver, and values are
    // bound on it: what is stored and what comes back, cell by cell (type, null, value), is
    // what the driver stores and gives, through a query, a dataset and a single value.
    void sameAsQtsDriver() {
        if (testOnServer()) QSKIP("Qt's driver is the server's own path");
        TestDb db;
        Db::exec("create table t (id integer primary key, v, w text, x integer, y real)");
        const QVariantList values{qlonglong(-9007199254740993LL), 7, true, 2.5, -0.0, QStringLiteral("可乐 O'Brien"),
                                  QString(""), QString(), QVariant(), QVariant(QMetaType::fromType<int>()),
                                  QByteArray("\0x\xff", 3), QByteArray(), QDate(2024, 3, 15), QDate(),
                                  QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5, 120)), QTime(23, 59, 58, 7),
                                  QStringLiteral("12abc"), QVariant(uint(4000000000u)), QVariant(1.0e300)};
        QSqlQuery qt(Db::connection());
        for (const QVariant& v : values) {
            Db::exec("insert into t (v, w, x, y) values (?, ?, ?, ?)", {v, v, v, v});
            QVERIFY(qt.prepare("insert into t (v, w, x, y) values (?, ?, ?, ?)"));
            for (int i = 0; i < 4; ++i) qt.bindValue(i, v);
            QVERIFY(qt.exec());
        }
        // As stored: each row of ours beside the driver's.
        const QString stored = "select quote(v) || ' ' || quote(w) || ' ' || quote(x) || ' ' || quote(y) || ' ' || "
                               "typeof(v) || typeof(w) || typeof(x) || typeof(y) from t where id=?";
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(Db::scalar(stored, {2 * i + 1}).toString(), Db::scalar(stored, {2 * i + 2}).toString());

        const QString all = "select id, v, w, x, y, v || w as \"joined\", sum(x) over () as \"sum(x)\" from t order by id";
        QVERIFY(qt.exec(all));
        Db::Rows ours = Db::query(all);
        Dataset* ds = dm()->AQ1;
        ds->setSql(all);
        ds->open();
        QCOMPARE(ours.columns(), qt.record().count());
        QCOMPARE(ds->fieldNames().size(), qt.record().count());
        for (int c = 0; c < ours.columns(); ++c) {
            QCOMPARE(ours.name(c), qt.record().fieldName(c));
            QCOMPARE(ds->fieldNames()[c], qt.record().fieldName(c));
        }
        for (int r = 0; qt.next(); ++r) {
            QVERIFY(ours.next());
            for (int c = 0; c < ours.columns(); ++c) {
                const QVariant want = qt.value(c);
                const QString where = QStringLiteral("row %1 column %2: ").arg(r).arg(c);
                QVERIFY2(same(ours.value(c), want), qPrintable(where + shown(ours.value(c)) + " for " + shown(want)));
                QVERIFY2(same(ds->valueAt(r, c), want), qPrintable(where + shown(ds->valueAt(r, c)) + " for " + shown(want)));
                QCOMPARE(ours.isNull(c), want.isNull());
                QCOMPARE(ours.text(c), want.toString());
                QCOMPARE(ours.integer(c), want.toLongLong());
            }
            const QVariant one = Db::scalar("select v from t where id=?", {r + 1});
            QVERIFY2(same(one, qt.value(1)), qPrintable(shown(one) + " for " + shown(qt.value(1))));
        }
        QVERIFY(!ours.next());
        QCOMPARE(ds->recordCount(), 2 * values.size());
    }

    void sqlProductsRoundHalfEven() {
        TestDb db;
        // 0.125 x 1 = 0.125 exactly; 0.0001 x 0.5 = 0.00005 -> 0.0000 (even), 0.0003 x 0.5 -> 0.0002
        QCOMPARE(TestDb::scalar("select dmul(1250, 10000)").toLongLong(), 1250);
        QCOMPARE(TestDb::scalar("select dmul(1, 5000)").toLongLong(), 0);
        QCOMPARE(TestDb::scalar("select dmul(3, 5000)").toLongLong(), 2);
        QCOMPARE(TestDb::scalar("select dmul(-3, 5000)").toLongLong(), -2);
    }

    // A report's read (one with a progress) gives what the plain read gives: the same columns,
    // cells of the same type, the program's collation and functions, its bound values; and
    // inside a transaction it sees the transaction's own rows.
    void longReadGivesThePlainRead_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("pinyin order, nulls") << "select id, ppgg, dw, kcsl, bz, null as kong from sp order by ppgg collate pinyin" << QVariantList{};
        QTest::newRow("sums with dmul") << "select dw, sum(dmul(kcsl, kcjg)) as kcje, count(*) from sp group by dw order by dw"
                                        << QVariantList{};
        QTest::newRow("bound text and number") << "select ppgg, kcsl from sp where dw=? and kcsl>=? order by id"
                                               << QVariantList{QStringLiteral("瓶"), qlonglong(20000)};
        QTest::newRow("no rows") << "select * from sp where ppgg=?" << QVariantList{QStringLiteral("没有")};
    }
    void longReadGivesThePlainRead() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        TestDb db;
        const QStringList names{"中华铅笔", "阿司匹林", "毛巾", "Zebra", "白糖"};
        for (int i = 0; i < names.size(); ++i)
            TestDb::exec("insert into sp (ppgg, dw, kcsl, kcjg, bz) values (?, ?, ?, ?, ?)",
                         {names[i], i % 2 ? "瓶" : "包", qlonglong(10000 * (i + 1)), qlonglong(12500 * i),
                          i == 2 ? QStringLiteral("") : QStringLiteral("备注")});
        Dataset plain("plain"), aside("aside");
        plain.setSql(sql, values);
        plain.open();
        aside.setSql(sql, values);
        int ticks = 0;
        aside.open({[&] { return ++ticks > 0; }, 1});
        QVERIFY(ticks > 0);
        QCOMPARE(aside.fieldNames(), plain.fieldNames());
        QCOMPARE(aside.recordCount(), plain.recordCount());
        for (int r = 0; r < plain.recordCount(); ++r)
            for (int c = 0; c < plain.fieldNames().size(); ++c)
                QVERIFY2(same(aside.valueAt(r, c), plain.valueAt(r, c)),
                         qPrintable(shown(aside.valueAt(r, c)) + " for " + shown(plain.valueAt(r, c))));

        Db::Transaction tx;
        TestDb::exec("insert into sp (ppgg, dw, kcsl) values ('未提交', '瓶', 990000)");
        plain.open();
        aside.open({[] { return true; }, 1});
        QCOMPARE(aside.recordCount(), plain.recordCount());
    }

    // A report read again keeps the connection it read on (its schema read, its pages cached);
    // a read while that one is busy gets its own; the shop's file closed, it goes too, and
    // what it reads after a change is the change.
    void longReadsKeepTheirConnection() {
        if (testOnServer()) QSKIP("long reads aside are SQLite's");
        TestDb db;
        TestDb::exec("insert into sp (ppgg, dw) values ('毛巾', '条')");
        const int before = Db::longReadConnections();
        const auto count = [](const Db::Progress& p, const QString& sql = "select count(*) as n from sp") {
            Dataset ds("aside");
            ds.setSql(sql);
            ds.open(p);
            return ds.integer("n");
        };
        const Db::Progress quiet{[] { return true; }, 1};
        QCOMPARE(count(quiet), 1);
        QCOMPARE(count(quiet), 1);
        QCOMPARE(Db::longReadConnections(), before + 1);
        TestDb::exec("insert into sp (ppgg, dw) values ('白糖', '包')");
        QCOMPARE(count(quiet), 2);
        // Another report opened while a long one reads, from its progress (the first tick comes
        // before the read starts, the next ones while it runs).
        qint64 inner = -1;
        int ticks = 0;
        const QString slow = "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000000) "
                             "select count(*) as n from c";
        QCOMPARE(count({[&] {
                           if (++ticks == 2) inner = count(quiet);
                           return true;
                       },
                        1},
                       slow),
                 3000000);
        QVERIFY(ticks >= 2);
        QCOMPARE(inner, 2);
        QCOMPARE(Db::longReadConnections(), before + 2);
        QCOMPARE(count(quiet), 2);
        QCOMPARE(Db::longReadConnections(), before + 2);
        DM1::destroy();
        Db::close();
        QString why;
        QVERIFY2(DM1::create(&why), qPrintable(why));
        QCOMPARE(count(quiet), 2);
        QCOMPARE(Db::longReadConnections(), before + 3);
    }

    // A backup its progress stops leaves no file; one that runs to its end is whole.
    void backupStopped() {
        if (testOnServer()) QSKIP("the server's backup is pg_dump's, run to its end");
        TestDb db;
        for (int i = 0; i < 2000; ++i) TestDb::exec("insert into sp (ppgg, dw) values (?, '个')", {QStringLiteral("商品%1").arg(i)});
        QTemporaryDir out;
        const QString path = out.filePath("stopped.bak");
        QString why;
        QVERIFY(!Db::backupTo(path, &why, {[] { return false; }, 1}));
        QVERIFY(!why.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(path + ".part"));
        QVERIFY2(Db::backupTo(path, &why, {[] { return true; }, 1}), qPrintable(why));
        QVERIFY(Db::checkFile(path, &why));
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "select count(*) from sp", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 0), 2000);
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
};

QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
