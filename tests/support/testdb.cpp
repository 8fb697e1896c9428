/*
 * Sets up a fresh database for each test and offers helpers to query it, make it fail and fill it
 * with slips. By default each TestDb makes an SQLite file in its own folder. It hooks SQLite's
 * update, commit and rollback callbacks so that, when it goes, every committed table must have
 * been named through Changes. With KXR_TEST_ENGINE=postgres it instead copies a template database
 * on a shared PgCluster made lazily by testCluster(). The fail* and breakOffOnce helpers install
 * triggers that drive the program's error paths.
 */
#include "support/testdb.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/engine.h"
#include "data/pcsettings.h"
#include "data/pgschema.h"
#include "data/postgres.h"
#include "data/server.h"
#include "data/ziparchive.h"
#include "domain/slips/slipdomain.h"
#include "domain/admin/changes.h"
#include "support/pgcluster.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QTest>
#include <sqlite3.h>

// Creates the folder and an empty Db::PortableMarker file in it before Db is pointed there.
void usePortableFolder(const QString& folder) {
    QDir().mkpath(folder);
    QFile(QDir(folder).filePath(Db::PortableMarker)).open(QIODevice::WriteOnly);
    Db::setProgramFolder(folder);
}

// Any other value, or none, runs on SQLite.
bool testOnServer() { return qEnvironmentVariable("KXR_TEST_ENGINE") == QLatin1String("postgres"); }

namespace {
// Made on first use, deleted by a Qt post routine, and shared by every TestDb of the run.
PgCluster* g_cluster = nullptr;
const QString TemplateDb = QStringLiteral("kxr_template");
// How each test's database is copied from the template: from PostgreSQL 15 on, the files copied
// whole (a checkpoint, cheap without fsync) are four times quicker than the default, which
// writes every page of the template into the log.
QString g_copyStrategy;
}

PgCluster* testCluster() {
    // Null on SQLite runs, which TestDb takes as the sign to make a file instead.
    if (!testOnServer()) return nullptr;
    if (!g_cluster) {
        g_cluster = new PgCluster();
        // Stopped as the application goes (a watcher removes it if the program dies first).
        qAddPostRoutine([] {
            delete g_cluster;
            g_cluster = nullptr;
        });
        // qFatal ends the whole run: no server test can pass without the server.
        if (!g_cluster->ok()) qFatal("test server: %s", qPrintable(g_cluster->error()));
        // Every database of the run is a copy of one shop made once.
        QString why;
        Server::setKeychainEnabled(false);
        // The shop is built once per run; each TestDb only copies it.
        if (!g_cluster->createDatabase(TemplateDb, &why)
            || !Pg::createShop(g_cluster->settings(TemplateDb), g_cluster->password(), QStringLiteral("888"), &why))
            qFatal("test shop database: %s", qPrintable(why));
        // The tests read with a few SQLite functions (group_concat, total, last_insert_rowid);
        // the program itself never does.
        PgSession s(*g_cluster, TemplateDb);
        // kxr_concat skips nulls and starts from the first non-null value, so group_concat over 1,
        // null, 2 gives "1,2", and null for no rows; total starts at 0, so an empty set gives 0;
        // last_insert_rowid returns lastval, the session's last sequence value.
        if (!s.exec({QStringLiteral("create function kxr_concat(acc text, v anyelement, sep text) returns text language sql "
                                    "immutable as $$ select case when v is null then acc when acc is null then v::text "
                                    "else acc || sep || v::text end $$"),
                     QStringLiteral("create function kxr_concat(acc text, v anyelement) returns text language sql "
                                    "immutable as $$ select kxr_concat(acc, v, ',') $$"),
                     QStringLiteral("create aggregate group_concat(anyelement, text) (sfunc = kxr_concat, stype = text)"),
                     QStringLiteral("create aggregate group_concat(anyelement) (sfunc = kxr_concat, stype = text)"),
                     QStringLiteral("create aggregate total(bigint) (sfunc = int8pl, stype = bigint, initcond = '0')"),
                     QStringLiteral("create function last_insert_rowid() returns bigint language sql as $$ select lastval() $$")},
                    &why))
            qFatal("test shop database: %s", qPrintable(why));
        // server_version_num gives 15.0 as 150000, so this holds from PostgreSQL 15 on; older
        // servers keep the default strategy.
        if (s.scalar(QStringLiteral("select current_setting('server_version_num')::int")).toInt() >= 150000)
            g_copyStrategy = QStringLiteral(" strategy file_copy");
    }
    return g_cluster;
}

// The tables the engine saw written and committed, beside the tables the change notices named.
struct TestDb::Notices {
    // pending holds the tables of the open transaction, written those of committed ones, told
    // those named by change notices.
    QSet<QString> pending, written, told;
    sqlite3* handle = nullptr;
    QMetaObject::Connection rows, replaced;
    // Called for each changed row with the database name and the table; tables are lower-cased to
    // compare with told.
    static void updated(void* self, int, const char* database, const char* table, sqlite3_int64) {
        // A test's own temporary tables are no rule's.
        if (qstrcmp(database, "temp") != 0) static_cast<Notices*>(self)->pending.insert(QString::fromUtf8(table).toLower());
    }
    // The connection's handle, when one is open (asking never opens one).
    static sqlite3* openHandle() {
        // Db::handle may throw; a failure counts as no connection.
        try {
            return Db::isOpen() ? Db::handle() : nullptr;
        } catch (const Db::Error&) {
            return nullptr;
        }
    }
    // Returning 0 lets the commit go on; a non-zero value would turn it into a rollback.
    static int committed(void* self) {
        auto* n = static_cast<Notices*>(self);
        n->written.unite(n->pending);
        n->pending.clear();
        return 0;
    }
    // Rolled-back writes never happened, so they need no notice.
    static void rolledBack(void* self) { static_cast<Notices*>(self)->pending.clear(); }

    void watch() {
        handle = openHandle();
        // With no connection nothing is watched and unannounced() stays empty.
        if (!handle) return;
        sqlite3_update_hook(handle, &Notices::updated, this);
        sqlite3_commit_hook(handle, &Notices::committed, this);
        sqlite3_rollback_hook(handle, &Notices::rolledBack, this);
        rows = QObject::connect(Changes::hub(), &Changes::rowsChanged, [this](const QString& t) { told.insert(t); });
        replaced = QObject::connect(Changes::hub(), &Changes::tablesReplaced, [this](const QStringList& tables) {
            for (const QString& t : tables) told.insert(t.toLower());
        });
    }
    ~Notices() {
        QObject::disconnect(rows);
        QObject::disconnect(replaced);
        // The connection may be another by now (a restore, a reopened module): only its own is unhooked.
        if (handle && handle == openHandle()) {
            sqlite3_update_hook(handle, nullptr, nullptr);
            sqlite3_commit_hook(handle, nullptr, nullptr);
            sqlite3_rollback_hook(handle, nullptr, nullptr);
        }
    }
    // Tables committed but never named, sorted so the failure message is stable.
    QStringList unannounced() const {
        QStringList out = (written - told).values();
        out.sort();
        return out;
    }
};

// Db::close first so no earlier test's connection carries over into this folder.
TestDb::TestDb(bool openDataModule) {
    Db::close();
    usePortableFolder(dir_.path());
    QString why;
    if (PgCluster* c = testCluster()) {
        // Each server-side TestDb of the run gets the next name: kxr_t1, kxr_t2, ...
        static int serial = 0;
        database_ = QStringLiteral("kxr_t%1").arg(++serial);
        // Issued from the "postgres" database, since the template may have no sessions while it is
        // copied; the settings are then written so the program connects to the copy.
        if (!c->exec(QStringLiteral("postgres"), QStringLiteral("create database %1 template %2%3").arg(database_, TemplateDb, g_copyStrategy), &why)
            || !Server::write(c->settings(database_), c->password(), &why))
            qFatal("test database: %s", qPrintable(why));
        if (openDataModule && !DM1::create(&why)) qFatal("data module: %s", qPrintable(why));
        // Server runs get no notices: the hooks are SQLite's.
        return;
    }
    if (!Db::createDatabase(dbPath(), QStringLiteral("888"), &why)) qFatal("test database: %s", qPrintable(why));
    if (openDataModule && !DM1::create(&why)) qFatal("data module: %s", qPrintable(why));
    // Hooked after setup, so the writes made creating the database and the data module are not
    // checked.
    notices_ = std::make_unique<Notices>();
    notices_->watch();
}

// Sets up as the default constructor, then holds a Clock::Fixed on day for the object's lifetime.
TestDb::TestDb(const QDate& day) : TestDb() { day_ = std::make_unique<Clock::Fixed>(day); }

TestDb::~TestDb() {
    if (notices_) {
        if (const QStringList missing = notices_->unannounced(); !missing.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("written without a change notice: ") + missing.join(u' ')), __FILE__, __LINE__);
        // Reset before DM1::destroy, so the hooks come off while their connection is still the
        // current one.
        notices_.reset();
    }
    DM1::destroy();
}

QString TestDb::dbPath() const { return dir_.filePath(Db::FileName); }

void TestDb::exec(const QString& sql, const QVariantList& values) {
    try {
        Db::exec(sql, values);
    } catch (const Db::Error& e) {
        QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
    }
}

QVariant TestDb::scalar(const QString& sql, const QVariantList& values) {
    try {
        return Db::scalar(sql, values);
    } catch (const Db::Error& e) {
        QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
        return {};
    }
}

// where is spliced in as given and values bind to its placeholders: count("sp", "txm=?", {"1"})
// runs select count(*) from sp where txm=? with "1".
qint64 TestDb::count(const QString& table, const QString& where, const QVariantList& values) {
    QString sql = QStringLiteral("select count(*) from ") + table;
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
    return scalar(sql, values).toLongLong();
}

namespace {

// A trigger that refuses every `event` (insert, update, delete) of the table's rows where `when` holds.
void failWrites(const QString& event, const QString& table, const QString& message, const QString& when) {
    // Statements the server does not prepare: run as they are.
    QStringList statements;
    // On PostgreSQL a trigger needs a function; create or replace lets failWrites run again where
    // kxr_jam exists.
    if (testOnServer()) {
        statements << QStringLiteral("create or replace function kxr_jam() returns trigger language plpgsql as "
                                     "$$ begin raise exception '%1'; end $$").arg(message)
                   << QStringLiteral("create trigger kxr_jam_%3 before %3 on %1 for each row %2 execute function kxr_jam()")
                          .arg(table, when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when), event);
    } else {
        // %4, the event, appears twice: kxr_jam_update is a before-update trigger on the table.
        statements << QStringLiteral("create trigger kxr_jam_%4 before %4 on %1 %2 begin select raise(abort, '%3'); end")
                          .arg(table, when.isEmpty() ? QString() : QStringLiteral("when ") + when, message, event);
    }
    QSqlQuery q(Db::connection());
    for (const QString& st : statements)
        if (!q.exec(st)) QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
}

} // namespace

void TestDb::failUpdates(const QString& table, const QString& message, qint64 id) {
    // id 0 jams every row; id 7 gives the condition old.id=7, so only that row refuses.
    failWrites(QStringLiteral("update"), table, message, id ? QStringLiteral("old.id=%1").arg(id) : QString());
}

void TestDb::failDeletes(const QString& table, const QString& message) {
    failWrites(QStringLiteral("delete"), table, message, {});
}

void TestDb::failInserts(const QString& table, const QString& message, const QString& when) {
    failWrites(QStringLiteral("insert"), table, message, when);
}

void TestDb::breakOffOnce(const QString& table, const QString& event) {
    // SQLite runs return at once and no trigger is made.
    if (!testOnServer()) return;
    // A sequence is not rolled back with the transaction: the second try passes.
    QSqlQuery q(Db::connection());
    // The sequence starts at 1, so the first statement raises SQLSTATE 40P01, the deadlock code,
    // and the second gets 2 and passes; the statement trigger's null return is ignored.
    for (const QString& st :
         {QStringLiteral("create sequence kxr_break_%1_%2").arg(table, event),
          QStringLiteral("create or replace function kxr_break_%1_%2() returns trigger language plpgsql as $$ begin "
                         "if nextval('kxr_break_%1_%2') = 1 then raise exception 'deadlock detected' using errcode = '40P01'; "
                         "end if; return null; end $$").arg(table, event),
          QStringLiteral("create trigger kxr_break_%2 after %2 on %1 for each statement execute function kxr_break_%1_%2()")
              .arg(table, event)})
        if (!q.exec(st)) QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
}

QStringList TestDb::tables() {
    QStringList out;
    try {
        // On the server only base tables of the current schema, the version table left out; on
        // SQLite the internal sqlite_ tables left out; sorted by name either way.
        Db::Rows q = Db::query(testOnServer()
                                   ? QStringLiteral("select table_name from information_schema.tables where table_schema=current_schema() "
                                                    "and table_type='BASE TABLE' and table_name<>'%1' order by 1").arg(Pg::VersionTable)
                                   : QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                                                    "order by 1"));
        while (q.next()) out << q.text(0);
    } catch (const Db::Error& e) {
        QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
    }
    return out;
}

bool TestDb::soundBackup(const QString& path) {
    // SQLite backups are checked by Db::checkFile, server backups only by their first five bytes.
    if (!testOnServer()) return Db::checkFile(path);
    // pg_dump's custom format.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == QByteArrayLiteral("PGDMP");
}

QMap<QString, QString> snapshot(const QString& folder) {
    QMap<QString, QString> entries;
    // Hidden entries and subfolders included; folders are listed as well as files.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Keyed by path relative to folder, valued size and timestamp to the millisecond, so two
        // snapshots differ when any entry appears, vanishes, changes size or is touched.
        entries.insert(QDir(folder).relativeFilePath(f.filePath()),
                       QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs));
    }
    return entries;
}

void savedSlip(Slips::Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg,
               const char* paid, bool audited, const SlipFixture& more) {
    const Slips::KindDesc& k = Slips::kindDesc(kind);
    const Decimal je = Slips::lineAmount(D(sl), D(jg));
    // Sales kinds write xsglc with the cost and profit from salesCost; other kinds write their own
    // line table without them.
    if (k.sales()) {
        const Slips::SalesCost c = Slips::salesCost(D(more.cost), D(sl), je);
        TestDb::exec("insert into xsglc (dh, bj, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                     "values (?, 'dz', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?, ?)",
                     {dh, R(sl), R(jg), qlonglong(je.raw()), R(more.cost), qlonglong(c.cost.raw()),
                      qlonglong(c.profit.raw())});
    } else {
        TestDb::exec(QStringLiteral("insert into %1 (dh, bj, txm, ppgg, dw, sl, jg, je) "
                                    "values (?, 'dz', 'KKKL', '可口可乐', '瓶', ?, ?, ?)").arg(k.lineTable),
                     {dh, R(sl), R(jg), qlonglong(je.raw())});
    }
    Slips::Header h;
    h.number = dh;
    h.date = more.date;
    h.partner = partner;
    h.handler = more.handler;
    h.maker = more.maker;
    h.tenders = more.tenders;
    // A null paid means paid in full, the line's amount.
    h.paid = paid ? D(paid) : je;
    Slips::saveSlip(k, h, audited);
}

QString tillCheckOut(Slips::Kind k, const QList<TillLine>& lines, const QString& partner, bool paidInFull,
                     const TillPayer& payer) {
    const Slips::KindDesc& kind = Slips::kindDesc(k);
    const QString owner = Slips::lineOwner(kind);
    const QString proposed = Slips::nextNumber(kind).value_or(QString());
    // An empty proposed number throws a Db::Error carrying Slips::DailyLimit.
    if (proposed.isEmpty()) throw Db::Error(Slips::DailyLimit);
    Decimal total;
    for (const TillLine& l : lines) {
        // A price that does not parse counts as zero.
        const Decimal price = Decimal::parse(l.price).value_or(Decimal()), je = Slips::lineAmount(D(l.sl), price);
        total += je;
        if (kind.sales()) {
            // The kcjg of the sp row whose txm is the line's code, taken raw; no such row gives 0.
            const Decimal cost =
                Decimal::fromRaw(Db::scalar(QStringLiteral("select kcjg from sp where txm=?"), {l.code}).toLongLong());
            const Slips::SalesCost c = Slips::salesCost(cost, D(l.sl), je);
            Db::exec(QStringLiteral("insert into xsglc (dh, bj, hh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                                    "values (?, 'dz', ?, ?, ?, '瓶', ?, ?, ?, ?, ?, ?)"),
                     {proposed, owner, l.code, l.name, R(l.sl), qlonglong(price.raw()), qlonglong(je.raw()),
                      qlonglong(cost.raw()), qlonglong(c.cost.raw()), qlonglong(c.profit.raw())});
        } else {
            Db::exec(QStringLiteral("insert into %1 (dh, bj, hh, txm, ppgg, dw, sl, jg, je) values (?, 'dz', ?, ?, ?, '瓶', ?, ?, ?)")
                         .arg(kind.lineTable),
                     {proposed, owner, l.code, l.name, R(l.sl), qlonglong(price.raw()), qlonglong(je.raw())});
        }
    }
    Slips::Header h;
    h.number = proposed;
    h.date = Clock::today().toString(Qt::ISODate);
    h.partner = partner;
    h.handler = QStringLiteral("王小明");
    h.owner = owner;
    // Paid in full pays the sum of all line amounts; otherwise nothing is paid.
    h.paid = paidInFull ? total : Decimal();
    h.member = payer.member;
    h.memberCard = payer.card;
    h.tenders = payer.tenders;
    QString saved;
    // Saved audited; the number saveSlip puts in saved is returned, not proposed.
    Slips::saveSlip(kind, h, true, 0, &saved);
    return saved;
}

void bePc(const QString& name) {
    QSettings s(PcSettings::filePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("pc/name"), name);
    // Written to the file at once, so code that opens PcSettings afterwards reads the new name.
    s.sync();
}

QByteArray unzipped(const QString& zipPath, const QString& member) {
    QFile f(zipPath);
    ZipArchive zip;
    QByteArray data;
    // An unreadable file or archive gives an empty array.
    if (!f.open(QIODevice::ReadOnly) || !zip.open(f.readAll())) return {};
    // At most 64 << 20 bytes, 64 MiB, are read from the member.
    zip.read(member, 64 << 20, &data);
    return data;
}
