// The shop database on PostgreSQL: the test cluster itself, the schema made from the SQLite
// files, the collations and dmul beside SQLite's, what a server database is, and the copy of
// a shop file into it. One cluster serves the whole program.
#include "data/collation.h"
#include "data/db.h"
#include "data/dbfile.h"
#include "data/dm.h"
#include "data/engine.h"
#include "data/pgmaintenance.h"
#include "data/pgschema.h"
#include "data/postgres.h"
#include "data/server.h"
#include "support/pgcluster.h"
#include "support/testkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// When this variable is set, main starts a cluster and kills itself instead of running the tests.
// abandonedClusterIsRemoved sets it for a child copy of this program.
const char* AbandonVariable = "KXR_PG_ABANDON";

// On failure the reason is recorded as a test failure, and whatever statements were collected are
// still returned.
QStringList newestSchema() {
    QStringList st;
    QString why;
    if (!Pg::schemaStatements(&st, &why)) QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return st;
}

// Each row comes back as a list of strings from the program's open SQLite connection, with values
// bound to the ? placeholders in order.
QList<QStringList> sqliteRows(const QString& sql, const QVariantList& values = {}) {
    return textRows(Db::connection(), sql, values);
}

// What a column is, described alike for both engines: name, kind, not null, default.
QString sqliteColumn(const QStringList& c) {   // name, type, notnull, dflt_value, pk
    // Any nonzero pk value marks a primary-key column, shown only as "name key" to match the
    // server's identity columns.
    if (c[4] != u"0") return c[0] + " key";
    // FIXED4 INTEGER is shown as decimal, as is the fixed4 domain on the server. Other types are
    // lower-cased, so TEXT becomes text.
    const QString kind = c[1] == u"FIXED4 INTEGER" ? "decimal" : c[1].toLower();
    // A default of "∅" is treated as no default. For example ("je", "FIXED4 INTEGER", "1", "0",
    // "0") gives "je decimal not null 0".
    return QStringList{c[0], kind, c[2] == u"1" ? "not null" : "null", c[3] == u"∅" ? "" : c[3]}.join(u' ');
}
// name, data_type, domain_name, is_nullable, column_default, is_identity, collation_name
QString serverColumn(const QStringList& c) {
    // PostgreSQL reports defaults with a trailing cast. The pattern strips one such suffix so
    // "'x'::text" compares as "'x'".
    static const QRegularExpression cast("::[a-z0-9_ ]+$");
    // An identity column stands for SQLite's integer primary key, so its type and default are not
    // compared.
    if (c[5] == u"YES") return c[0] + " key";
    // Any other type or collation is shown as type/collation, which no SQLite column produces, so
    // the mismatch surfaces in the comparison.
    const QString kind = c[2] == u"fixed4"              ? "decimal"
                         : c[1] == u"bigint"              ? "integer"
                         : c[1] == u"bytea"               ? "blob"
                         : c[1] == u"text" && c[6] == u"C" ? "text"   // byte order, as SQLite's BINARY
                                                          : c[1] + u'/' + c[6];
    QString dflt = c[4] == u"∅" ? "" : c[4];
    dflt.remove(cast);
    return QStringList{c[0], kind, c[3] == u"NO" ? "not null" : "null", dflt}.join(u' ');
}

} // namespace

// The cluster lives for the whole run. lite_ holds a SQLite shop database that the comparison
// tests share with the server database "shop".
class TstPostgres : public QObject {
    Q_OBJECT
    std::unique_ptr<PgCluster> pg_;
    // Replaced by useShops whenever another test has left a different SQLite database open.
    std::unique_ptr<TestDb> lite_;

    // A fresh database holding the newest schema and no rows.
    void makeShop(const QString& name) {
        QString why;
        // Each failure is reported with the reason the cluster or session gave, and the test stops
        // there.
        QVERIFY2(pg_->createDatabase(name, &why), qPrintable(why));
        PgSession s(*pg_, name);
        QVERIFY2(s.exec(newestSchema(), &why), qPrintable(why));
    }
    // The shop databases that the comparisons only read (temporary tables aside), made once.
    void useShops() {
        // Tests such as copyCarriesEveryRow open their own TestDb, which leaves a different file
        // open. The shared one is then rebuilt.
        if (!lite_ || !Db::isOpen() || Db::databasePath() != lite_->dbPath()) {
            // The old database is destroyed before the new one is made.
            lite_.reset();
            lite_ = std::make_unique<TestDb>();
        }
        // The server database "shop" is created once per run and reused by every comparison test.
        if (!shopMade_) makeShop("shop");
        shopMade_ = true;
    }
    bool shopMade_ = false;

private slots:
    void initTestCase() {
        pg_ = std::make_unique<PgCluster>();
        // Without a working cluster every later test would fail, so the cluster's own error is
        // shown here.
        QVERIFY2(pg_->ok(), qPrintable(pg_->error()));
    }
    void cleanupTestCase() {
        // The SQLite side is closed first. The folder is saved before pg_ is destroyed because it
        // is checked afterwards.
        lite_.reset();
        const QString folder = pg_->folder();
        pg_.reset();
        // Destroying the cluster must remove its whole folder.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The cluster answers through QPSQL, to its password only.
    void clusterServesQpsql() {
        QString why;
        QVERIFY2(pg_->createDatabase("fixture", &why), qPrintable(why));
        PgSession s(*pg_, "fixture");
        QVERIFY2(s.isOpen(), qPrintable(s.error()));
        // Checks that the session logs in as the cluster's user, on the named database, with UTF8
        // encoding.
        QCOMPARE(s.rows("select current_user, current_database(), pg_encoding_to_char(encoding) from pg_database "
                        "where datname = current_database()"),
                 (QList<QStringList>{{"kxr", "fixture", "UTF8"}}));
        // A bound value with quotes, a backslash, a percent sign and non-ASCII text must come back
        // unchanged.
        QCOMPARE(s.scalar("select ?::text", {"中文 'quoted' \\ 100%"}).toString(), QString("中文 'quoted' \\ 100%"));
        // A separate named connection, so the wrong password cannot reuse the session's login.
        QSqlDatabase wrong = QSqlDatabase::addDatabase("QPSQL", "wrong-password");
        wrong.setHostName("127.0.0.1");
        wrong.setPort(pg_->port());
        wrong.setDatabaseName("fixture");
        wrong.setUserName(pg_->user());
        wrong.setPassword("not the password");
        QVERIFY(!wrong.open());
        // Every handle must be released before removeDatabase, which otherwise warns that the
        // connection is still in use.
        wrong = {};
        QSqlDatabase::removeDatabase("wrong-password");
    }

    // A test program that dies leaves no server and no files behind: the watcher removes them.
    void abandonedClusterIsRemoved() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(AbandonVariable, "1");
        child.setProcessEnvironment(env);
        // The child is this same test program. With the variable set, main's first branch runs
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        // The child kills itself with SIGKILL, so no cleanup code of its own runs.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);   // killed, no destructor ran
        const QStringList said = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The child's main prints exactly two lines.
        QCOMPARE(said.size(), 2);   // the folder, the server's pid
        const QString folder = said[0];
        const pid_t server = pid_t(said[1].toLongLong());
        QVERIFY(server > 0);
        // Signal 0 only checks that the process exists. The test waits up to 20 seconds for both
        // the folder and the server to go.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder) && ::kill(server, 0) != 0, 20000);
    }

    // The schema files in, PostgreSQL statements out; anything outside the dialect is refused.
    void translation_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");   // empty: refused
        QTest::addColumn<QString>("reason");          // part of the refusal
        // INTEGER PRIMARY KEY AUTOINCREMENT becomes a bigint identity, FIXED4 INTEGER becomes
        // fixed4, and TEXT gains collate "C". The translated create statement's own words are
        // lower-cased.
        QTest::newRow("key, decimal, integer, text")
            << "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, je FIXED4 INTEGER NOT NULL DEFAULT 0,\n"
               "  n INTEGER, s TEXT NOT NULL DEFAULT '未审核', dh TEXT NOT NULL UNIQUE);"
            << QStringList{"create table t (id bigint generated by default as identity primary key, "
                           "je fixed4 NOT NULL DEFAULT 0, n bigint, s text collate \"C\" NOT NULL DEFAULT '未审核', "
                           "dh text collate \"C\" NOT NULL UNIQUE)"}
            << "";
        // Semicolons and "--" inside comments or string literals do not split statements. Comments
        // are dropped, and doubled quotes are kept as written.
        QTest::newRow("comments, strings with ; and --, lower case")
            << "-- heading; with a semicolon\ncreate table t (id integer primary key, /* note; */ bz text default 'a;b--c');\n"
               "insert into t (bz) values ('it''s; fine');"
            << QStringList{"create table t (id bigint generated by default as identity primary key, bz text collate \"C\" default 'a;b--c')",
                           "insert into t (bz) values ('it''s; fine')"}
            << "";
        QTest::newRow("pragmas keep the version")
            << "PRAGMA application_id = 1264079409;  -- \"KXR1\"\nPRAGMA user_version = 1;"
            << QStringList{"insert into kxr_schema (application_id, user_version) values (1264079409, 0)",
                           "update kxr_schema set user_version = 1"}
            << "";
        // Index statements and table constraints pass through word for word, while the column
        // definitions are rewritten.
        QTest::newRow("indexes and table constraints unchanged")
            << "CREATE INDEX sp_key ON sp(txm COLLATE NOCASE, dw);CREATE UNIQUE INDEX u ON t(a);"
               "CREATE TABLE p (a TEXT, b TEXT, PRIMARY KEY (a, b));"
            << QStringList{"CREATE INDEX sp_key ON sp(txm COLLATE NOCASE, dw)", "CREATE UNIQUE INDEX u ON t(a)",
                           "create table p (a text collate \"C\", b text collate \"C\", PRIMARY KEY (a, b))"}
            << "";
        // SQLite's ADD without COLUMN becomes ADD COLUMN, and the new column gets the same type
        // mapping as in create.
        QTest::newRow("an upgrade's column and rows")
            << "ALTER TABLE fkfx ADD COLUMN ly TEXT NOT NULL DEFAULT '';\nALTER TABLE sp ADD yj FIXED4 INTEGER;\n"
               "UPDATE fkfx SET ly = '结单' WHERE bz = '采购业务';"
            << QStringList{"alter table fkfx add column ly text collate \"C\" NOT NULL DEFAULT ''", "alter table sp add column yj fixed4",
                           "UPDATE fkfx SET ly = '结单' WHERE bz = '采购业务'"}
            << "";
        QTest::newRow("bytes") << "ALTER TABLE skfs ADD COLUMN tp BLOB;\nCREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB NOT NULL);"
                               << QStringList{"alter table skfs add column tp bytea",
                                              "create table t (id bigint generated by default as identity primary key, b bytea NOT NULL)"}
                               << "";
        // Each refused row expects no statements and a message containing the reason column.
        QTest::newRow("REAL") << "CREATE TABLE t (x REAL);" << QStringList{} << "REAL";
        QTest::newRow("no type") << "CREATE TABLE t (x);" << QStringList{} << "无类型";
        QTest::newRow("AUTOINCREMENT on text") << "CREATE TABLE t (x TEXT PRIMARY KEY AUTOINCREMENT);" << QStringList{}
                                               << "AUTOINCREMENT";
        QTest::newRow("a collation on a column") << "CREATE TABLE t (x TEXT COLLATE NOCASE);" << QStringList{} << "COLLATE";
        QTest::newRow("another pragma") << "PRAGMA journal_mode = 1;" << QStringList{} << "PRAGMA";
        QTest::newRow("insert or") << "INSERT OR IGNORE INTO t VALUES (1);" << QStringList{} << "INSERT OR";
        QTest::newRow("double quotes") << "INSERT INTO t (a) VALUES (\"x\");" << QStringList{} << "引号";
        QTest::newRow("a trigger") << "CREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT 1; END;" << QStringList{} << "不支持";
        QTest::newRow("an open string") << "INSERT INTO t VALUES ('x);" << QStringList{} << "字符串";
    }
    // A script is accepted exactly when the row lists statements. When refused, the reason must
    // appear in why.
    void translation() {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        QStringList out;
        QString why;
        const bool ok = Pg::translate(script, &out, &why);
        QCOMPARE(ok, !statements.isEmpty());
        if (ok) QCOMPARE(out, statements);
        else QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // Built on the server from the same files, the schema has SQLite's tables, columns (kind,
    // null, default), indexes (columns, collations, uniqueness) and version.
    void schemaMatchesSqlite() {
        useShops();
        PgSession s(*pg_, "shop");
        // SQLite's internal sqlite_ tables are left out. On the server, kxr_schema is left out
        // because it only holds the version.
        const QList<QStringList> tables =
            sqliteRows("select name from sqlite_schema where type = 'table' and name not like 'sqlite\\_%' escape '\\' order by name");
        QCOMPARE(s.rows("select tablename from pg_tables where schemaname = current_schema() and tablename <> 'kxr_schema' "
                        "order by tablename"),
                 tables);
        // Guards against both lists being empty, which would make the comparison pass trivially.
        QVERIFY(tables.size() >= 30);
        QStringList sqliteIndexes, serverIndexes;
        for (const QStringList& t : tables) {
            QStringList lite, server;
            // Columns are compared in declaration order on both engines, so a reordered column
            // fails the comparison.
            for (const QStringList& c : sqliteRows("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?) order by cid", {t[0]}))
                lite << sqliteColumn(c);
            for (const QStringList& c :
                 s.rows("select column_name, data_type, coalesce(domain_name, ''), is_nullable, column_default, is_identity, "
                        "coalesce(collation_name, '') from information_schema.columns "
                        "where table_schema = current_schema() and table_name = ? order by ordinal_position",
                        {t[0]}))
                server << serverColumn(c);
            QCOMPARE(server, lite);
            // origin <> 'pk' leaves out the implicit indexes of primary keys, matching the server
            // query's "not x.indisprimary".
            for (const QStringList& i : sqliteRows("select name, \"unique\" from pragma_index_list(?) where origin <> 'pk'", {t[0]})) {
                QStringList cols;
                // key = 1 keeps only an index's key columns. BINARY is left unnamed, just as the
                // server names a collation only when it differs from the column's.
                for (const QStringList& k : sqliteRows("select name, coll from pragma_index_xinfo(?) where key = 1 order by seqno", {i[0]}))
                    cols << k[0] + (k[1] == u"BINARY" ? QString() : u' ' + k[1].toLower());
                sqliteIndexes << t[0] + (i[1] == u"1" ? " unique (" : " (") + cols.join(", ") + ")";
            }
        }
        // Index keys and collations are unnested pairwise with their position, then joined back
        // per index in key order. This gives the same "table unique (col coll, ...)" form as the
        // SQLite side.
        for (const QStringList& i : s.rows(
                 "select t.relname, x.indisunique, string_agg(a.attname || case when k.coll <> a.attcollation then ' ' || c.collname "
                 "else '' end, "
                 "', ' order by k.ord) from pg_index x join pg_class t on t.oid = x.indrelid "
                 "join pg_namespace n on n.oid = t.relnamespace "
                 "cross join lateral unnest(x.indkey::int2[], x.indcollation::oid[]) with ordinality as k(attnum, coll, ord) "
                 "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                 "left join pg_collation c on c.oid = k.coll "
                 "where n.nspname = current_schema() and not x.indisprimary and t.relname <> 'kxr_schema' "
                 "group by x.indexrelid, t.relname, x.indisunique"))
            serverIndexes << i[0] + (i[1] == u"true" ? " unique (" : " (") + i[2] + ")";
        // Both lists are sorted because neither query orders indexes the same way.
        sqliteIndexes.sort();
        serverIndexes.sort();
        QCOMPARE(serverIndexes, sqliteIndexes);
        // Spot checks that collations and uniqueness really appear in the compared text.
        QVERIFY(sqliteIndexes.contains("sp (txm nocase, ppgg nocase, dw nocase)"));
        QVERIFY(sqliteIndexes.contains("cgglz unique (dh)"));
        // The version row must hold the program's application id and current schema version.
        QCOMPARE(s.rows("select application_id, user_version from kxr_schema"),
                 (QList<QStringList>{{QString::number(Db::ApplicationId), QString::number(Db::schemaVersion())}}));
    }

    // Names come out in the same pinyin order on both engines, numbers in them by value.
    void pinyinOrderOnBothEngines() {
        useShops();
        PgSession s(*pg_, "shop");
        const QStringList names = {"张三", "李四", "王五", "阿姨", "重庆", "长城", "银行", "中国", "北京", "啊", "abc", "ABD",
                                   "item10", "item2", "Zebra", "apple", "可口可乐", "百事可乐", "雪碧", "矿泉水"};
        QString why;
        // A temporary table on each engine, so the shared shop databases keep no rows.
        QVERIFY2(s.exec({"create temporary table names (x text)"}, &why), qPrintable(why));
        TestDb::exec("create temporary table names (x text)");
        for (const QString& n : names) {
            // The name is put into the SQL text directly; none of these names contains a quote.
            QVERIFY(s.db().exec(QString("insert into names values ('%1')").arg(n)).lastError().type() == QSqlError::NoError);
            TestDb::exec("insert into names values (?)", {n});
        }
        const QList<QStringList> lite = sqliteRows("select x from names order by x collate pinyin");
        // Both engines must return the names in exactly the same order.
        QCOMPARE(s.rows("select x from names order by x collate pinyin"), lite);
        QStringList order;
        for (const QStringList& r : lite) order << r[0];
        // Chinese names sort by pinyin: a, then b, then z.
        QVERIFY(order.indexOf("阿姨") < order.indexOf("北京") && order.indexOf("北京") < order.indexOf("张三"));
        // Digits inside names sort by numeric value, so item2 comes before item10.
        QVERIFY(order.indexOf("item2") < order.indexOf("item10"));
        // Case only breaks ties within the same letters, so abc, ABD and apple stay in
        // alphabetical order.
        QVERIFY(order.indexOf("abc") < order.indexOf("ABD") && order.indexOf("ABD") < order.indexOf("apple"));
    }

    // Equality under nocase on each engine. ICU's secondary strength also takes full-width and
    // other compatibility forms, and the case of every script, for their plain lower-case
    // form: a known difference from SQLite's NOCASE, which folds A–Z only.
    void nocaseEquality_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("onSqlite");
        QTest::addColumn<bool>("onServer");
        QTest::newRow("Latin case") << "kkkl" << "KKKL" << true << true;
        QTest::newRow("different letters") << "abc" << "abd" << false << false;
        QTest::newRow("trailing blank") << "abc" << "abc " << false << false;
        QTest::newRow("accent") << "e" << "é" << false << false;
        QTest::newRow("simplified, traditional") << "张三" << "張三" << false << false;
        QTest::newRow("same Chinese") << "可口可乐" << "可口可乐" << true << true;
        QTest::newRow("accented case") << "é" << "É" << false << true;
        QTest::newRow("full-width letters") << "ＫＫＫＬ" << "kkkl" << false << true;
        QTest::newRow("full-width digit") << "１" << "1" << false << true;
        QTest::newRow("Greek case") << "Σ" << "σ" << false << true;
    }
    void nocaseEquality() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, onSqlite);
        QFETCH(bool, onServer);
        useShops();
        PgSession s(*pg_, "shop");
        // Both placeholders are cast to text, so the same statement runs unchanged on each engine.
        const QString sql = "select case when cast(? as text) = cast(? as text) collate nocase then 1 else 0 end";
        QCOMPARE(TestDb::scalar(sql, {a, b}).toInt() == 1, onSqlite);
        QCOMPARE(s.scalar(sql, {a, b}).toInt() == 1, onServer);
    }

    // dmul rounds a product of ten-thousandths half to even on both engines, and refuses
    // what 64 bits cannot hold.
    void dmulOnBothEngines_data() {
        QTest::addColumn<qlonglong>("a");
        QTest::addColumn<qlonglong>("b");
        QTest::addColumn<QString>("product");   // "" for the refusal
        // Operands and the product are ten-thousandths. 0.125 × 1 gives 1250 × 10000 / 10000 =
        // 1250.
        QTest::newRow("exact") << 1250LL << 10000LL << "1250";
        // 25000 × 1 / 10000 = 2.5, a tie that rounds to the even 2.
        QTest::newRow("half, even below") << 25000LL << 1LL << "2";
        // 35000 × 1 / 10000 = 3.5, which rounds to the even 4.
        QTest::newRow("half, even above") << 35000LL << 1LL << "4";
        QTest::newRow("negative half") << -35000LL << 1LL << "-4";
        // 15000 × 3333 / 10000 = 4999.5, which rounds to the even 5000.
        QTest::newRow("above half") << 15000LL << 3333LL << "5000";
        QTest::newRow("below half") << 3LL << 1000LL << "0";
        QTest::newRow("negative") << -15000LL << 3333LL << "-5000";
        // MAX × 10000 needs more than 64 bits before the division, yet the result itself fits and
        // must be returned.
        QTest::newRow("largest") << 9223372036854775807LL << 10000LL << "9223372036854775807";
        // The true result, twice MAX, does not fit, so both engines must refuse it with the same
        // message.
        QTest::newRow("overflow") << 9223372036854775807LL << 20000LL << "";
    }
    void dmulOnBothEngines() {
        QFETCH(qlonglong, a);
        QFETCH(qlonglong, b);
        QFETCH(QString, product);
        useShops();
        PgSession s(*pg_, "shop");
        QSqlQuery lite(Db::connection()), server(s.db());
        // The same prepared query and bindings run on each engine in turn.
        for (QSqlQuery* q : {&lite, &server}) {
            QVERIFY(q->prepare("select dmul(?, ?)"));
            q->addBindValue(a);
            q->addBindValue(b);
            const bool ran = q->exec() && q->next();
            if (product.isEmpty()) {
                QVERIFY(!ran);
                QVERIFY2(q->lastError().text().contains("数值超出范围"), qPrintable(q->lastError().text()));
            } else {
                QVERIFY2(ran, qPrintable(q->lastError().text()));
                QCOMPARE(q->value(0).toString(), product);
            }
        }
    }

    // What the data layer must handle differently on the server: each row runs on both engines.
    void engineDifferences_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("onSqlite");
        QTest::addColumn<QString>("onServer");
        // QPSQL reads forward-only rows one by one: another statement drops the rest.
        QTest::newRow("rows read while writing") << "interleave" << "3" << "1";
        QTest::newRow("a statement after a failed one in a transaction") << "aborted" << "runs" << "refused";
        QTest::newRow("the type of a decimal sum") << "sum" << "qlonglong" << "double";
        QTest::newRow("like and Latin case") << "like" << "1" << "0";
    }
    void engineDifferences() {
        QFETCH(QString, what);
        QFETCH(QString, onSqlite);
        QFETCH(QString, onServer);
        useShops();
        PgSession s(*pg_, "shop");
        auto outcome = [&](QSqlDatabase c) -> QString {
            QSqlQuery q(c);
            // The SQLite connection is kept across rows, so a temporary table left by the previous
            // row would make the create fail. The server session is new for each row.
            if (c.driverName() == u"QSQLITE") q.exec("drop table if exists temp.f");   // the connection outlives a row
            // If the table cannot be made, the error text comes back, so the comparison shows it.
            if (!q.exec("create temporary table f (id bigint, v bigint)") || !q.exec("insert into f values (1, 10), (2, 20), (3, 30)"))
                return q.lastError().text();
            // Updates run on the same connection while a forward-only result is read. The row
            // count shows how many rows the read still delivered.
            if (what == u"interleave") {
                QSqlQuery r(c);
                r.setForwardOnly(true);
                r.exec("select id from f order by id");
                int rows = 0;
                while (r.next()) {
                    ++rows;
                    q.exec(QString("update f set v = v + 1 where id = %1").arg(r.value(0).toLongLong()));
                }
                return QString::number(rows);
            }
            // On PostgreSQL a failed statement aborts the transaction, and later statements are
            // refused until it is rolled back.
            if (what == u"aborted") {
                c.transaction();
                q.exec("select nosuchcolumn from f");
                const bool runs = q.exec("select 1");
                c.rollback();
                return runs ? "runs" : "refused";
            }
            // The type name of the summed value shows what the driver returns for sum on each
            // engine.
            if (what == u"sum") return q.exec("select sum(v) from f") && q.next() ? q.value(0).typeName() : q.lastError().text();
            // SQLite's LIKE ignores ASCII case and PostgreSQL's does not, so 'ABC' like 'abc'
            // gives 1 and 0.
            return q.exec("select case when 'ABC' like 'abc' then 1 else 0 end") && q.next() ? q.value(0).toString()
                                                                                           : q.lastError().text();
        };
        QCOMPARE(outcome(Db::connection()), onSqlite);
        QCOMPARE(outcome(s.db()), onServer);
    }

    // What a server database is to the program, from its tables and its version row.
    void probe_data() {
        // A leading "-" makes a plain empty database, and the remaining statements run on it.
        // Otherwise they run after the newest schema.
        QTest::addColumn<QStringList>("setup");     // statements after the newest schema; "-" for none
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");              // 0: the cluster's
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        using S = Pg::State;
        // A password with non-ASCII characters.
        const QString pw = "kxr-test-口令";
        QTest::newRow("empty") << QStringList{"-"} << "kxr" << pw << 0 << int(S::Empty) << "";
        QTest::newRow("shop") << QStringList{} << "kxr" << pw << 0 << int(S::Current) << "";
        QTest::newRow("older shop") << QStringList{"update kxr_schema set user_version = user_version - 1"} << "kxr" << pw << 0
                                    << int(S::Older) << "较旧";
        QTest::newRow("newer shop") << QStringList{"update kxr_schema set user_version = user_version + 1"} << "kxr" << pw << 0
                                    << int(S::Newer) << "请先升级本软件";
        QTest::newRow("another program's id") << QStringList{"update kxr_schema set application_id = 1"} << "kxr" << pw << 0
                                              << int(S::Foreign) << "不是本软件的数据库";
        // A database holding only an unknown table reads as another program's.
        QTest::newRow("other tables") << QStringList{"-", "create table orders (id int)"} << "kxr" << pw << 0 << int(S::Foreign)
                                      << "不是本软件的数据库";
        // clerk's password holds a blank, a quote, a semicolon and a backslash, so it needs
        // quoting in a connection string.
        QTest::newRow("a login that may not create tables") << QStringList{"-"} << "clerk" << "店员 p'w;\\x" << 0 << int(S::Unsuitable)
                                                            << "不能在这个数据库中建表";
        QTest::newRow("wrong password") << QStringList{"-"} << "kxr" << "nope" << 0 << int(S::Unreachable) << "password";
        // Port 1 is taken to have no server listening.
        QTest::newRow("nothing listens") << QStringList{"-"} << "kxr" << pw << 1 << int(S::Unreachable) << "";
    }
    void probe() {
        QFETCH(QStringList, setup);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(int, state);
        QFETCH(QString, text);
        QString why;
        // A login whose password needs quoting in a connection string.
        QVERIFY2(pg_->exec("postgres", "do $$ begin if not exists (select from pg_roles where rolname = 'clerk') then "
                                       "create role clerk login password '店员 p''w;\\x'; end if; end $$", &why),
                 qPrintable(why));
        // A "-" marks a database without the schema. The marker is removed so the rest of the list
        // can run as statements.
        if (setup.value(0) == u"-") {
            QVERIFY2(pg_->createDatabase("probe", &why), qPrintable(why));
            setup.removeFirst();
        } else {
            makeShop("probe");
        }
        {
            // The block closes the session before probing, so the probe is not the only open
            // connection.
            PgSession s(*pg_, "probe");
            QVERIFY2(s.exec(setup, &why), qPrintable(why));
        }
        Server::Settings settings = pg_->settings("probe");
        settings.user = user;
        if (port) settings.port = port;
        // Only the login differs from the cluster's settings; the password is passed separately.
        const Pg::Probe p = Pg::probe(settings, password);
        QCOMPARE(int(p.state), state);
        QVERIFY2(p.text.contains(text), qPrintable(p.text));
        // Whenever the server is reached, its version must be reported.
        if (p.state != Pg::State::Unreachable) QVERIFY(!p.serverVersion.isEmpty());
    }

    // Every row of every table, and ids that go on after the last one ever given.
    void copyCarriesEveryRow() {
        // A fresh SQLite file, so this test starts from the seeded rows only.
        TestDb db;
        // Values at the edges: negative stock, the largest 64-bit amount, and text with a quote,
        // %, backslash, underscore and Chinese.
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, kcsl, kcjg, kcje, ms) values "
                     "('饮料', 'KKKL', '可口可乐', '瓶', 25000, -15000, 25000, -37500, 'it''s 100% \\ _ 中'), "
                     "('饮料', 'XB', '雪碧', '瓶', 0, 0, 0, 9223372036854775807, ''), ('零食', 'X', '作废', '包', 0, 0, 0, 0, '')");
        // The three goods took ids 1 to 3. With 3 deleted, the copy must still hand out 4 next, as
        // checked below.
        TestDb::exec("delete from sp where txm = 'X'");   // the highest id given is now gone
        TestDb::exec("insert into cgglz (dh, rq, kdrq, ghs, hjje, shbj) "
                     "values ('CGD20240301001', '2024-03-01', '2024-03-01', '百货', 600000, '已审核')");
        TestDb::exec("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, bj) "
                     "values ('XSD20240301001', 'KKKL', '可口可乐', '瓶', -10000, 30000, -30000, 'yz')");
        TestDb::exec("insert into kcpd (rq, lb) values ('2024-03-02', '饮料')");
        // A null must arrive as null, not as zero.
        TestDb::exec("insert into kcpdmx (pdid, txm, ppgg, dw, zmsl, pdsl) values (1, 'KKKL', '可口可乐', '瓶', 240000, null)");
        TestDb::exec("insert into xstj3 (yuangong, sltc) values ('王小明', null)");
        // A payment code's picture: bytes of every value, a NUL among them.
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\x01\xff\x7f'\\", 15);
        TestDb::exec("update skfs set skmtp = ? where mc = '支付宝'", {picture});
        QString why;
        QVERIFY2(pg_->createDatabase("copy", &why), qPrintable(why));
        // total starts at -1, so a progress callback that never runs fails the check below.
        qint64 last = 0, total = -1;
        QVERIFY2(Pg::copyDatabase(db.dbPath(), pg_->settings("copy"), pg_->password(),
                                  [&](qint64 done, qint64 all) {
                                      last = done;
                                      total = all;
                                      return true;
                                  },
                                  &why),
                 qPrintable(why));
        // The last progress report must cover all rows.
        QCOMPARE(last, total);
        PgSession s(*pg_, "copy");
        qint64 rows = 0;
        // Every table is compared row for row, ordered by id.
        for (const QStringList& t : sqliteRows("select name from sqlite_schema where type = 'table' and name not like 'sqlite\\_%' escape '\\'")) {
            const QString all = QString("select * from %1 order by id").arg(t[0]);
            const QList<QStringList> lite = sqliteRows(all);
            QCOMPARE(s.rows(all), lite);
            rows += lite.size();
        }
        // The total reported as progress must equal the rows found on both sides.
        QCOMPARE(total, rows);
        QCOMPARE(s.scalar("select skmtp from skfs where mc = '支付宝'").toByteArray(), picture);
        // A table row without a picture keeps a null, not empty bytes.
        QVERIFY(s.scalar("select skmtp from skfs where mc = '微信'").isNull());
        QVERIFY(rows > 20);   // the seed's operator, permissions and shop row came along
        // Ids go on after the last ever given: 4 for sp although only ids 1 and 2 remain, 2 for
        // kcpd after its one row, and 1 for the empty lb.
        QCOMPARE(s.scalar("insert into sp (txm) values ('NEW') returning id").toLongLong(), 4LL);
        QCOMPARE(s.scalar("insert into kcpd (rq) values ('2024-03-03') returning id").toLongLong(), 2LL);
        QCOMPARE(s.scalar("insert into lb (lb) values ('新') returning id").toLongLong(), 1LL);
        // The copied database must read as a current shop.
        QCOMPARE(int(Pg::probe(pg_->settings("copy"), pg_->password()).state), int(Pg::State::Current));
    }

    // A copy that cannot finish leaves the server database as it found it.
    void copyLeavesNothingHalfDone_data() {
        QTest::addColumn<QStringList>("server");   // statements on the empty server database first
        QTest::addColumn<QString>("local");        // a statement on the shop file first
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("reason");
        // SQLite stores the text in the integer column and the server refuses it. The expected
        // message names the table.
        QTest::newRow("a row the server refuses") << QStringList{} << "update sp set kcsl = 'many' where txm = 'KKKL'" << false << "sp";
        // The progress callback returns false, which cancels the copy.
        QTest::newRow("stopped by the operator") << QStringList{} << "" << true << "复制已取消";
        QTest::newRow("tables of something else") << QStringList{"create table orders (id int)"} << "" << false << "不是本软件的数据库";
        // The server database already has the newest schema, so the copy must not go on.
        QTest::newRow("already a shop") << newestSchema() << "" << false << "已有本软件的数据";
    }
    void copyLeavesNothingHalfDone() {
        QFETCH(QStringList, server);
        QFETCH(QString, local);
        QFETCH(bool, cancel);
        QFETCH(QString, reason);
        TestDb db;
        TestDb::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'KKKL', '可口可乐', '瓶')");
        if (!local.isEmpty()) TestDb::exec(local);
        QString why;
        QVERIFY2(pg_->createDatabase("refused", &why), qPrintable(why));
        // Its tables and collations.
        auto contents = [&] {
            PgSession s(*pg_, "refused");
            return s.rows("select tablename from pg_tables where schemaname = current_schema() union all "
                          "select collname from pg_collation where collnamespace = current_schema()::regnamespace order by 1");
        };
        {
            PgSession s(*pg_, "refused");
            QVERIFY2(s.exec(server, &why), qPrintable(why));
        }
        const QList<QStringList> before = contents();
        QVERIFY(!Pg::copyDatabase(db.dbPath(), pg_->settings("refused"), pg_->password(),
                                  [&](qint64, qint64) { return !cancel; }, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // A single line is expected: the server's message without the failed statement.
        QVERIFY2(!why.contains(u'\n'), qPrintable(why));   // the server's sentence, not the statement
        // The server database must hold exactly what it held before the copy.
        QCOMPARE(contents(), before);
    }

    // The program on the server: an older shop database is upgraded as it opens, a wrong password
    // is named, and backup, restore and compaction use the server's own tools.
    void programOnTheServer() {
        QString why;
        QVERIFY2(pg_->createDatabase("tills", &why), qPrintable(why));
        {
            // A shop made by a program of schema version 4: the upgrades up to it.
            QTemporaryDir older;
            // Only the upgrade scripts up to version 4 are copied, so the new shop stops at
            // version 4.
            const QDir delivered(QStringLiteral(KXR_SOURCE_DIR) + "/db/upgrades");
            for (const QString& f : delivered.entryList({"0002-*.sql", "0003-*.sql", "0004-*.sql"}))
                QVERIFY(QFile::copy(delivered.filePath(f), QDir(older.path()).filePath(f)));
            Db::setUpgradeFolder(older.path());
            const bool made = Pg::createShop(pg_->settings("tills"), pg_->password(), "888", &why);
            // The upgrade folder is reset at once, so later opens see every upgrade again.
            Db::setUpgradeFolder({});
            QVERIFY2(made, qPrintable(why));
            PgSession s(*pg_, "tills");
            QCOMPARE(s.scalar("select user_version from kxr_schema").toInt(), 4);
            // Names with numbers in them, for checking sort keys after the upgrade.
            QVERIFY(s.exec({"insert into sp (lb, txm, ppgg, dw) values ('饮料', 'KL10', '可乐10', '瓶'), ('饮料', 'KL2', '可乐2', '瓶')"}));
        }
        QTemporaryDir folder;
        usePortableFolder(folder.path());
        // Settings go to the temporary folder, and with the keychain off the password is stored
        // alongside them.
        Server::setKeychainEnabled(false);
        QVERIFY(Server::write(pg_->settings("tills"), "not the password"));
        // With a wrong stored password, DM1::create must fail with a message that mentions the
        // password.
        QVERIFY(!DM1::create(&why));
        QVERIFY2(why.contains("password"), qPrintable(why));
        QVERIFY(Server::write(pg_->settings("tills"), pg_->password()));
        {
            // No upgrade without a copy first: without pg_dump the database stays as it was.
            QTemporaryDir noTools;
            // An empty tool folder, so pg_dump cannot be found.
            Pg::setToolFolder(noTools.path());
            QVERIFY(!DM1::create(&why));
            Pg::setToolFolder({});
            // The failure must name the missing pg_dump, and the version must stay at 4.
            QVERIFY2(why.startsWith("升级前无法备份数据库：") && why.contains("pg_dump"), qPrintable(why));
            PgSession s(*pg_, "tills");
            QCOMPARE(s.scalar("select user_version from kxr_schema").toInt(), 4);
        }
        // With the tools back, opening must upgrade the database to the current schema version.
        QVERIFY2(DM1::create(&why), qPrintable(why));
        QVERIFY(Db::onServer());
        QCOMPARE(Db::scalar("select user_version from kxr_schema").toInt(), Db::schemaVersion());
        // The copy made before the upgrade: a dump of the version-4 database.
        const QStringList copies = QDir(Db::backupFolder()).entryList({"KXR*-v4.bak"});
        QCOMPARE(copies.size(), 1);
        QFile copy(QDir(Db::backupFolder()).filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // PGDMP is the header of pg_dump's custom format.
        QCOMPARE(copy.read(5), QByteArray("PGDMP"));
        QCOMPARE(Db::scalar("select count(*) from xsglc where hh=''").toInt(), 0);
        // The goods there were got their names' sort keys.
        for (Db::Rows r = Db::query("select ppgg, pypx from sp"); r.next();)
            QCOMPARE(r.value(1).toByteArray(), Collation::key(r.text(0)));
        // The goods are cleared, so the backup below holds just one known row.
        Db::exec("delete from sp");

        Db::exec("insert into sp (lb, txm, ppgg, dw, kcsl) values ('饮料', 'KKKL', '可口可乐', '瓶', 240000)");
        const QString dump = folder.filePath("KXR20240315.bak");
        QVERIFY2(Db::backupTo(dump, &why), qPrintable(why));
        // The change after the backup lets the restore below be seen.
        Db::exec("update sp set kcsl = 0");
        {
            // Not while another PC is connected.
            PgSession other(*pg_, "tills");
            // Restoring is refused while another session is connected to the database.
            QVERIFY(!DbFile::restoreFrom(dump, &why));
            QVERIFY2(why.contains("台电脑"), qPrintable(why));
        }
        // Its server process ends a moment after the connection closes.
        QTRY_VERIFY(Db::othersConnected().isEmpty());
        QVERIFY2(DbFile::restoreFrom(dump, &why), qPrintable(why));
        QCOMPARE(Db::scalar("select kcsl from sp").toLongLong(), 240000LL);
        // A file that is not a backup of this program's database is refused with this exact
        // message.
        QVERIFY(!DbFile::restoreFrom(folder.filePath("kxr-server.ini"), &why));
        QCOMPARE(why, QString("备份文件不是本软件的数据库备份"));
        QVERIFY2(DbFile::compact(&why), qPrintable(why));
        // Closes the program's database and removes the stored server settings.
        DM1::destroy();
        QVERIFY(Server::remove());
    }
};

// Run with KXR_PG_ABANDON set, the program starts a cluster, says where it is and crashes.
int main(int argc, char** argv) {
    // Set only in the child started by abandonedClusterIsRemoved.
    if (qEnvironmentVariableIsSet(AbandonVariable)) {
        // A console application is enough to start the cluster.
        QCoreApplication app(argc, argv);
        PgCluster c;
        if (!c.ok()) return 1;
        // The first line of postmaster.pid is the server's process id.
        QFile pidFile(c.folder() + "/data/postmaster.pid");
        if (!pidFile.open(QIODevice::ReadOnly)) return 1;
        // The folder and the pid are printed on two lines and flushed, because the process is
        // killed right after.
        printf("%s\n%s\n", qPrintable(c.folder()), pidFile.readLine().trimmed().constData());
        fflush(stdout);
        ::raise(SIGKILL);   // as a test killed on timeout
    }
    QApplication app(argc, argv);
    TstPostgres t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_postgres.moc"
