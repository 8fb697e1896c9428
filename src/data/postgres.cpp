/*
 * Opens, creates, checks, upgrades and fills a shop database on a PostgreSQL server through Qt's
 * SQL module. connect opens a named connection and inspect sorts what it finds into a Probe state,
 * from the server version, ICU support and the version table's row; openShop, createShop,
 * createWebLogin, probe and copyDatabase all start from that state. The helpers run, scalar and
 * column throw Db::Error, and the public functions turn it into false with a reason, each
 * multi-step change running in one server transaction that is rolled back on error. Upgrades
 * translate the schema's SQLite scripts through pgschema and, at a chain's head office, keep the
 * shop schemas and chain views in step.
 */
#include "data/postgres.h"
#include "data/collation.h"
#include "data/db.h"
#include "data/password.h"
#include "data/pgschema.h"
#include "data/schema.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QList>
#include <QUuid>
#include <utility>
#include <algorithm>
#include <deque>

namespace Pg {
namespace {

// A fresh UUID after the purpose prefix keeps the names of concurrent Scoped connections apart.
QString uniqueName(const QString& what) { return QStringLiteral("kxr-%1-").arg(what) + QUuid::createUuid().toString(QUuid::Id128); }

// The server's own sentence: its first line, without "ERROR:" and the statement that follows
// (which may hold a row of the shop's data).
QString errorText(const QSqlError& e) {
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
    // Example: "ERROR:  duplicate key value …\nDETAIL:  Key (id)=(5) …" becomes "duplicate key
    // value …"; with no database text the driver's own text is used.
    QString t = e.databaseText().trimmed().section(u'\n', 0, 0).trimmed();
    t.remove(severity);
    return t.isEmpty() ? e.text().trimmed() : t;
}

// A connection that is closed and removed when the scope ends.
class Scoped {
public:
    explicit Scoped(const QString& what) : name_(uniqueName(what)) {}
    // database(name_, false) fetches without opening; the handle is a temporary, so no copy of it
    // is alive when removeDatabase runs. Callers declare their own QSqlDatabase copies after the
    // Scoped, so those are destroyed first.
    ~Scoped() {
        if (QSqlDatabase::contains(name_)) {
            QSqlDatabase::database(name_, false).close();
            QSqlDatabase::removeDatabase(name_);
        }
    }
    const QString& name() const { return name_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
private:
    QString name_;
};

// Unreachable probes have no version to report, hence the empty default.
Probe refused(State s, const QString& text, const QString& version = {}) { return Probe{s, text, version}; }

// Runs one statement; throws Db::Error with the engine's text.
void run(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql)) throw Db::Error(errorText(q.lastError()));
}

// Values bind positionally in list order; a query with no row gives a null QVariant, which callers
// test with isNull.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw Db::Error(errorText(q.lastError()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw Db::Error(errorText(q.lastError()));
    return q.next() ? q.value(0) : QVariant();
}

// Every row's first column, as text.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw Db::Error(errorText(q.lastError()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw Db::Error(errorText(q.lastError()));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

// The tables of a shop file and their columns, in their stored order.
QStringList sqliteTables(const QSqlDatabase& db) {
    // The escaped pattern makes '_' literal, so only SQLite's internal tables such as
    // sqlite_sequence are left out; ordering by name lets the list be compared with serverTables.
    return column(db, QStringLiteral("select name from sqlite_schema where type = 'table' "
                                     "and name not like 'sqlite\\_%' escape '\\' order by name"));
}
QStringList sqliteColumns(const QSqlDatabase& db, const QString& table) {
    return column(db, QStringLiteral("select name from pragma_table_info(?) order by cid"), {table});
}
QStringList serverTables(const QSqlDatabase& db) {
    return column(db, QStringLiteral("select tablename from pg_tables where schemaname = current_schema() "
                                     "and tablename <> ? order by tablename"),
                  {VersionTable});
}
QStringList serverColumns(const QSqlDatabase& db, const QString& table) {
    return column(db, QStringLiteral("select column_name from information_schema.columns where table_schema = current_schema() "
                                     "and table_name = ? order by ordinal_position"),
                  {table});
}

// Copies the rows of one table in batches of many rows a statement; returns false when stopped.
// `held` keeps the prepared inserts until the transaction ends: freed inside an aborted
// transaction, they could not be deallocated.
bool copyRows(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table, const QStringList& cols,
              qint64* done, qint64 total, const CopyProgress& progress, std::deque<QSqlQuery>* held) {
    // Keeps a statement at 30000 bound values at most: 12 columns give 2500, capped to 500; 100
    // columns give 300; past 30000 columns the result is clamped to 1.
    const int perBatch = std::max(1, std::min(500, 30000 / int(cols.size())));
    const QString row = QStringLiteral("(") + QStringList(cols.size(), QStringLiteral("?")).join(u',') + u')';
    auto insertFor = [&](int rows) -> QSqlQuery& {
        // A deque, because emplace_back there leaves references to earlier elements valid, so full
        // stays usable while a short-batch statement is added.
        QSqlQuery& q = held->emplace_back(to);
        const QString sql = QStringLiteral("insert into %1 (%2) values %3")
                                .arg(table, cols.join(u','), QStringList(rows, row).join(u','));
        if (!q.prepare(sql)) throw Db::Error(errorText(q.lastError()));
        return q;
    };
    // Prepared once and reused for every full batch; only a last, shorter batch gets a statement
    // of its own.
    QSqlQuery& full = insertFor(perBatch);
    QSqlQuery read(from);
    read.setForwardOnly(true);
    // Reading in id order assumes every copied table has an id column.
    run(read, QStringLiteral("select %1 from %2 order by id").arg(cols.join(u','), table));
    QVariantList batch;
    auto flush = [&](int rows) {
        QSqlQuery& q = rows == perBatch ? full : insertFor(rows);
        // Values sit row after row, column after column, matching the order of the placeholders.
        for (int i = 0; i < batch.size(); ++i) q.bindValue(i, batch[i]);
        if (!q.exec()) throw Db::Error(QStringLiteral("%1：%2").arg(table, errorText(q.lastError())));
        batch.clear();
        *done += rows;
        // A null progress never stops the copy; a progress that returns false does.
        return !progress || progress(*done, total);
    };
    int rows = 0;
    while (read.next()) {
        for (int c = 0; c < cols.size(); ++c) batch << read.value(c);
        if (++rows == perBatch) {
            if (!flush(rows)) return false;
            rows = 0;
        }
    }
    // Without this check a read error would end the loop and a truncated table would pass as
    // copied.
    if (read.lastError().isValid()) throw Db::Error(QStringLiteral("%1：%2").arg(table, errorText(read.lastError())));
    // Example: 1203 rows with perBatch 500 give two full batches and a last one of 203 through its
    // own statement.
    return rows == 0 || flush(rows);
}

// A chain's head office holds each shop's tables again in a schema md_<code> (src/domain/chain): a
// column an upgrade adds to such a table is added there too, in the same transaction, before
// any shop sends rows that carry it. (At a shop its own tables are in its md_<code>, first on
// its search_path: the statement itself reaches them.)
void followShopSchemas(const QSqlDatabase& db, QSqlQuery& q, const QString& statement) {
    // Matches only the exact form pgschema emits. At head office, "alter table sp add column pypx
    // bytea" with shop schemas md_01 and md_02 that hold sp adds the same column to md_01.sp and
    // md_02.sp; the current schema is skipped because the statement itself already reached it.
    static const QRegularExpression addColumn(QStringLiteral("^alter table (\\w+) add column (.+)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = addColumn.match(statement);
    if (!m.hasMatch()) return;
    const QStringList schemas = column(db, QStringLiteral("select nspname::text from pg_namespace where nspname like 'md\\_%' "
                                                          "and nspname <> current_schema() and exists (select 1 from pg_tables t "
                                                          "where t.schemaname = nspname and t.tablename = ?) order by nspname"),
                                       {m.captured(1)});
    for (const QString& schema : schemas) run(q, QStringLiteral("alter table %1.%2 add column %3").arg(schema, m.captured(1), m.captured(2)));
}

// A table an upgrade makes is the database's own, in public, also at a chain shop, whose
// search_path starts with its md_<code>: only the books the join moved live there (and head
// office's tables a shop receives must be where head office has them).
QString inPublic(const QString& statement) {
    static const QRegularExpression createTable(QStringLiteral("^create table (\\w+) "));
    const QRegularExpressionMatch m = createTable.match(statement);
    // Example: "create table kc (…)" becomes "create table public.kc (…)"; any other statement is
    // returned unchanged.
    return m.hasMatch() ? QStringLiteral("create table public.%1 %2").arg(m.captured(1), statement.mid(m.capturedEnd()))
                        : statement;
}

// Head office's chain-wide views (chain.<table>: every md_<code>.<table> with the code first)
// fix their columns when made: made again after an upgrade, a new column last. So are the
// views the reports read the chain through (chain_all, md_<code>.sp).
void remakeChainViews(const QSqlDatabase& db, QSqlQuery& q) {
    // No chain schema means a plain shop, which has no views to remake.
    if (scalar(db, QStringLiteral("select to_regnamespace('chain')::text")).isNull()) return;
    if (!scalar(db, QStringLiteral("select to_regnamespace('chain_all')::text")).isNull()) {
        QStringList codes;
        for (const QString& schema : column(db, QStringLiteral("select nspname::text from pg_namespace where nspname like 'md\\_%' order by nspname")))
            codes << schema.mid(3);
        auto columnsOf = [&](const QString& table) {
            return column(db, QStringLiteral("select column_name::text from information_schema.columns where table_schema = 'public' "
                                             "and table_name = ? order by ordinal_position"), {table});
        };
        for (const QString& view : column(db, QStringLiteral("select viewname::text from pg_views where schemaname = 'chain_all' "
                                                             "and viewname <> 'sp' order by viewname")))
            for (const QString& st : Pg::wholeChainView(view, columnsOf(view), codes)) run(q, st);
        for (const QString& st : Pg::chainGoodsViews(columnsOf(QStringLiteral("sp")), codes)) run(q, st);
    }
    for (const QString& view : column(db, QStringLiteral("select viewname::text from pg_views where schemaname = 'chain' order by viewname"))) {
        QStringList parts;
        for (const QString& schema : column(db, QStringLiteral("select nspname::text from pg_namespace where nspname like 'md\\_%' "
                                                               "and to_regclass(quote_ident(nspname) || '.' || ?) is not null order by nspname"),
                                            {view}))
            parts << QStringLiteral("select '%1'::text as md, * from %2.%3").arg(schema.mid(3), schema, view);
        if (!parts.isEmpty())
            run(q, QStringLiteral("create or replace view chain.%1 as %2").arg(view, parts.join(QStringLiteral(" union all "))));
    }
}

// The goods' stored sort keys for the rows without one (after the upgrade that made the
// column), a thousand rows a statement; nothing when the schema has no such column.
void fillPinyinKeys(const QSqlDatabase& db, QSqlQuery& q) {
    // Runs only once the sp table has its pypx column.
    if (scalar(db, QStringLiteral("select count(*) from information_schema.columns where table_schema = 'public' "
                                  "and table_name = 'sp' and column_name = 'pypx'")).toInt() == 0)
        return;
    std::vector<std::pair<qint64, QByteArray>> keys;
    {
        // The keys are computed in the program with Collation::key and read completely before any
        // update; the reading query ends with this block.
        QSqlQuery r(db);
        r.setForwardOnly(true);
        run(r, QStringLiteral("select id, ppgg from public.sp where pypx is null"));
        while (r.next()) keys.emplace_back(r.value(0).toLongLong(), Collation::key(r.value(1).toString()));
    }
    for (size_t at = 0; at < keys.size(); at += 1000) {
        QStringList rows;
        for (size_t i = at; i < std::min(keys.size(), at + 1000); ++i)
            rows << QStringLiteral("(%1,'\\x%2'::bytea)").arg(keys[i].first).arg(QString::fromLatin1(keys[i].second.toHex()));
        run(q, QStringLiteral("update public.sp set pypx = v.k from (values %1) v(id, k) where sp.id = v.id").arg(rows.join(u',')));
    }
}

// Brings a server database of an older schema to this program's, in one transaction; the
// version row is locked first, so two PCs starting together do not both upgrade.
void upgrade(const QSqlDatabase& db) {
    QStringList steps;
    QString reason;
    if (!Db::Schema::upgrades(&steps, &reason)) throw Db::Error(reason);
    QSqlDatabase conn = db;
    if (!conn.transaction()) throw Db::Error(errorText(conn.lastError()));
    try {
        QSqlQuery q(db);
        // A second PC blocks here, up to the lock timeout openShop sets, and reads the version
        // only after the first one commits, so it finds no step left to run.
        run(q, QStringLiteral("lock table %1 in exclusive mode").arg(VersionTable));
        // A chain shop's guards let the upgrade write head office's rows (they come again from it).
        run(q, QStringLiteral("set local kxr.upgrade = 'on'"));
        const int from = scalar(db, QStringLiteral("select user_version from %1").arg(VersionTable)).toInt();
        // steps[v - 2] brings the schema to version v: from 3 with five steps runs v = 4, 5 and 6
        // through steps[2] to steps[4].
        for (int v = from + 1; v >= 2 && v <= steps.size() + 1; ++v) {
            QStringList statements;
            if (!translate(steps[v - 2], &statements, &reason)) throw Db::Error(reason);
            for (const QString& st : std::as_const(statements)) {
                // Each statement runs as rewritten by inPublic, but followShopSchemas matches the
                // unrewritten text.
                run(q, inPublic(st));
                followShopSchemas(db, q, st);
            }
            run(q, QStringLiteral("update %1 set user_version = %2").arg(VersionTable).arg(v));
        }
        // Only when some step was applied; remakeChainViews runs every time.
        if (from <= steps.size()) fillPinyinKeys(db, q);
        remakeChainViews(db, q);
        if (!conn.commit()) throw Db::Error(errorText(conn.lastError()));
    } catch (const Db::Error& e) {
        // Everything, including the version row, returns to its old state before the error is
        // rethrown with the prefix.
        conn.rollback();
        throw Db::Error(QStringLiteral("数据库升级失败：") + e.text());
    }
}

} // namespace

QString sessionName(const QString& token) { return QStringLiteral("kxr ") + token; }

bool openShop(const QString& name, QString* why) {
    // The connection is closed but stays registered; the next call removes it before connecting
    // again.
    auto fail = [&](const QString& w) {
        if (why) *why = w;
        if (QSqlDatabase::contains(name)) QSqlDatabase::database(name, false).close();
        return false;
    };
    QString reason;
    std::optional<Server::Settings> s = Server::read(&reason);
    if (!s) return fail(reason.isEmpty() ? QStringLiteral("数据库连接设置不完整") : reason);
    // connect adds the connection under this name anew, so the old entry goes first.
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    const bool readOnly = Db::readOnly();
    QString password = Server::password();
    if (readOnly) {
        // Never the shop's own login: the web view reads through one that cannot write.
        const std::optional<Server::Login> web = Server::webLogin();
        // A read-only run connects with the stored web login instead of the shop's user and
        // password.
        if (!web) return fail(QStringLiteral("还没有手机查看的只读登录，请在“数据库连接设置”中建立"));
        s->user = web->user;
        password = web->password;
    }
    if (!connect(name, *s, password, &reason)) return fail(reason);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // sum() of bigint is numeric: as text, read exactly (Dialect::value), never as a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    try {
        QSqlQuery q(db);
        // The condition builder's escape '\' is one backslash only under the standard rule.
        run(q, QStringLiteral("set standard_conforming_strings = on"));
        // A row another PC holds too long is reported, not waited for without end.
        run(q, QStringLiteral("set lock_timeout = '30s'"));
        // The owner token goes in as a bound value, not spliced into the SQL; the session carries
        // the "kxr " prefix.
        scalar(db, QStringLiteral("select set_config('application_name', ?, false)"), {sessionName(Db::ownerToken())});
        if (readOnly) {
            // Read-only as a second net to the role's rights; one snapshot per page.
            run(q, QStringLiteral("set default_transaction_read_only = on"));
            run(q, QStringLiteral("set default_transaction_isolation = 'repeatable read'"));
        }
        Probe p = inspect(db);
        // Upgrading needs writes, which a read-only session cannot make.
        if (p.state == State::Older && readOnly)
            return fail(QStringLiteral("服务器上的数据库版本较旧，请先用本软件打开它（升级后才能查看）"));
        if (p.state == State::Older) {
            // A chain shop upgrades after its head office (docs/chain.md): head office's version
            // comes down with the catalogue.
            if (!scalar(db, QStringLiteral("select to_regclass('public.lsbb')::text")).isNull()
                && scalar(db, QStringLiteral("select count(*) from public.lssz where js = '门店'")).toInt() > 0
                && scalar(db, QStringLiteral("select coalesce(max(bb), 0) from public.lsbb")).toInt() < Db::schemaVersion())
                return fail(QStringLiteral("总部的数据库还没有升级：请先升级总部，等总部的版本传到本店后再升级本店"));
            // As with the file: the data as it was is copied first, or nothing is upgraded.
            const int version = scalar(db, QStringLiteral("select user_version from %1").arg(VersionTable)).toInt();
            // The backup is told the version it saves; if it fails, nothing is upgraded.
            if (!Db::backupBeforeUpgrade(version, &reason)) return fail(reason);
            upgrade(db);
            // Inspected again, so the state after the upgrade decides the result.
            p = inspect(db);
        }
        // Newer, Foreign, Unsuitable and Unreachable states report their probe text.
        if (p.state != State::Current) return fail(p.state == State::Empty ? QStringLiteral("服务器上的数据库是空的") : p.text);
    } catch (const Db::Error& e) {
        return fail(e.text());
    }
    return true;
}

bool createShop(const Server::Settings& s, const QString& password, const QString& adminPassword, QString* why) {
    // Declared before db, so the db copy is destroyed first and the connection can be removed
    // cleanly.
    Scoped c(QStringLiteral("create"));
    QString reason;
    if (!connect(c.name(), s, password, &reason)) {
        if (why) *why = reason;
        return false;
    }
    QSqlDatabase db = c.db();
    const Probe p = inspect(db);
    // Only an Empty database is filled; any state with a text reports it.
    if (p.state != State::Empty) {
        if (why) *why = p.text.isEmpty() ? QStringLiteral("服务器上的数据库已有本软件的数据") : p.text;
        return false;
    }
    QStringList statements, seed;
    // Schema and seed are both translated before the transaction, so a translation error leaves
    // the server untouched.
    if (!schemaStatements(&statements, &reason) || !translate(Db::Schema::seedScript(), &seed, &reason)) {
        if (why) *why = reason;
        return false;
    }
    const QString hash = hashPassword(adminPassword);
    if (!db.transaction()) {
        if (why) *why = errorText(db.lastError());
        return false;
    }
    try {
        QSqlQuery q(db);
        for (const QString& st : std::as_const(statements) + seed) run(q, st);
        // The password hash is checked inside the transaction, so an empty hash rolls the whole
        // schema back.
        if (hash.isEmpty()) throw Db::Error(QStringLiteral("无法保存密码"));
        // The administrator's password hash is written into every row of yhsz the seed left.
        scalar(db, QStringLiteral("update yhsz set yhmm=?"), {hash});
        if (!db.commit()) throw Db::Error(errorText(db.lastError()));
    } catch (const Db::Error& e) {
        db.rollback();
        if (why) *why = e.text();
        return false;
    }
    return true;
}

// Example: " Shop1 " gives "shop1_web".
QString webLoginName(const QString& shopUser) { return shopUser.trimmed().toLower() + QStringLiteral("_web"); }

bool createWebLogin(const Server::Settings& s, const QString& password, const QString& user, Server::Login* login,
                    QString* why) {
    auto fail = [&](const QString& w) {
        if (why) *why = w;
        return false;
    };
    // Names and the password are spliced into statements the server does not prepare: keep
    // them to plain letters and digits.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // plainName allows at most 63 characters: a lower-case letter or '_', then up to 62 of
    // letters, digits and '_'.
    if (!plainName.match(user).hasMatch()) return fail(QStringLiteral("只读登录的名称只能用小写字母、数字和下划线"));
    if (user.compare(s.user.trimmed(), Qt::CaseInsensitive) == 0)
        return fail(QStringLiteral("只读登录不可与本店的登录同名"));
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString secret;
    // sizeof counts the terminating NUL, so bounded draws from the 57 real characters, indexes 0
    // to 56; none of them is a quote, so the spliced password literal stays intact.
    for (int i = 0; i < 24; ++i) secret += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);

    Scoped c(QStringLiteral("weblogin"));
    QString reason;
    if (!connect(c.name(), s, password, &reason)) return fail(reason);
    QSqlDatabase db = c.db();
    const Probe p = inspect(db);
    if (p.state != State::Current) return fail(p.state == State::Empty ? QStringLiteral("服务器上的数据库是空的") : p.text);
    // Double quotes around an identifier, with any quote inside doubled.
    auto quoted = [](const QString& id) { return u'"' + QString(id).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    if (!db.transaction()) return fail(errorText(db.lastError()));
    try {
        QSqlQuery q(db);
        const QString role = quoted(user);
        // Every schema on the path: a chain shop keeps its books in md_<code> before public.
        QStringList schemas = column(db, QStringLiteral("select unnest(current_schemas(false))::text"));
        // At head office also every shop's books and the whole chain's views (domain/chain/books.h).
        for (const QString& name : column(db, QStringLiteral("select nspname::text from pg_namespace "
                                                             "where nspname like 'md\\_%' or nspname = 'chain_all' order by nspname")))
            if (!schemas.contains(name)) schemas << name;
        // Owner of the version table: default privileges are granted for that role, because they
        // only cover tables that role creates.
        const QString owner = quoted(scalar(db, QStringLiteral("select pg_get_userbyid(relowner)::text from pg_class where oid = to_regclass(?)"),
                                            {VersionTable}).toString());
        const bool exists = scalar(db, QStringLiteral("select count(*) from pg_roles where rolname = ?"), {user}).toLongLong() > 0;
        const QString attributes = QStringLiteral(" with login nosuperuser nocreatedb nocreaterole noreplication password '%1'").arg(secret);
        // An existing role is altered, so a repeat call gives it a new password and the old one
        // stops working.
        run(q, (exists ? QStringLiteral("alter role ") : QStringLiteral("create role ")) + role + attributes);
        run(q, QStringLiteral("alter role %1 set default_transaction_read_only = on").arg(role));
        run(q, QStringLiteral("grant connect on database %1 to %2").arg(quoted(s.database), role));
        for (const QString& name : schemas) {
            const QString schema = quoted(name);
            run(q, QStringLiteral("grant usage on schema %1 to %2").arg(schema, role));
            run(q, QStringLiteral("grant select on all tables in schema %1 to %2").arg(schema, role));
            // Tables a later upgrade makes are readable too.
            run(q, QStringLiteral("alter default privileges for role %1 in schema %2 grant select on tables to %3").arg(owner, schema, role));
        }
        if (!db.commit()) throw Db::Error(errorText(db.lastError()));
    } catch (const Db::Error& e) {
        db.rollback();
        return fail(e.text());
    }
    // The login is handed back only after the commit.
    if (login) *login = Server::Login{user, secret};
    return true;
}

bool connect(const QString& name, const Server::Settings& s, const QString& password, QString* why) {
    // Invalid when Qt has no QPSQL driver plugin; on an open failure the connection stays
    // registered under name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        if (why) *why = QStringLiteral("缺少 PostgreSQL 数据库驱动（libqt6sql6-psql）");
        return false;
    }
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName(s.database);
    db.setUserName(s.user);
    db.setPassword(password);
    // A server that does not answer is reported after a few seconds, not after minutes.
    db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=kxr"));
    if (!db.open()) {
        if (why) *why = connectionFailure(errorText(db.lastError()));
        return false;
    }
    return true;
}

// The first entry that matches, in list order, decides; any other text gives the generic reason.
// Example: 'database "shop" does not exist' matches the database entry because it also ends in
// "does not exist". The server's own text is appended in parentheses unless it is empty.
QString connectionFailure(const QString& serverText) {
    // libpq's words (English whatever the locale), most telling first.
    static const QList<std::pair<const char*, const char*>> reasons = {
        {"password authentication failed", "用户名或密码不正确"},
        {"no password supplied", "没有填写密码"},
        {"no pg_hba.conf entry", "服务器不允许本机连接（请在服务器的 pg_hba.conf 中允许本机）"},
        {"database \"", "服务器上没有这个数据库"},
        {"role \"", "服务器上没有这个用户"},
        {"Connection refused", "服务器拒绝连接：请检查服务器地址和端口，以及数据库服务器是否已经启动"},
        {"timeout expired", "连接服务器超时：请检查服务器地址和网络"},
        {"could not translate host name", "找不到服务器：请检查服务器地址"},
        {"No route to host", "网络不通，无法到达服务器"},
        {"Network is unreachable", "网络不通，无法到达服务器"},
        {"starting up", "数据库服务器正在启动，请稍后再试"},
        {"shutting down", "数据库服务器正在关闭，请稍后再试"},
        {"too many connections", "服务器的连接数已满，请稍后再试"},
        {"connection slots", "服务器的连接数已满，请稍后再试"},
    };
    QString reason = QStringLiteral("连接失败");
    for (const auto& [english, chinese] : reasons) {
        // "database … does not exist" and "role … does not exist" only with their ending.
        const bool needsEnd = QByteArray(english).endsWith('"');
        if (serverText.contains(QLatin1String(english), Qt::CaseInsensitive)
            && (!needsEnd || serverText.contains(QLatin1String("does not exist")))) {
            reason = QString::fromUtf8(chinese);
            break;
        }
    }
    return serverText.isEmpty() ? reason : reason + QStringLiteral("\n（服务器的答复：") + serverText + QStringLiteral("）");
}

Probe inspect(const QSqlDatabase& db) {
    try {
        // Example: "16.2 (Debian …)" gives "16.2".
        const QString version = scalar(db, QStringLiteral("select current_setting('server_version')")).toString().section(u' ', 0, 0);
        if (scalar(db, QStringLiteral("select current_setting('server_version_num')::int")).toInt() < MinServerVersion)
            return refused(State::Unsuitable, QStringLiteral("服务器版本太旧，需要 PostgreSQL 12 或更新的版本"), version);
        // Needs ICU collations because the prelude creates its collations with provider icu.
        if (scalar(db, QStringLiteral("select count(*) from pg_collation where collprovider = 'i'")).toLongLong() == 0)
            return refused(State::Unsuitable, QStringLiteral("服务器不支持 ICU 排序规则"), version);
        // No version table: other tables make the database foreign; no CREATE right makes it
        // unsuitable; otherwise it is empty.
        if (scalar(db, QStringLiteral("select to_regclass(?)::text"), {VersionTable}).isNull()) {
            if (!serverTables(db).isEmpty())
                return refused(State::Foreign, QStringLiteral("服务器上的数据库不是本软件的数据库"), version);
            if (!scalar(db, QStringLiteral("select has_schema_privilege(current_schema(), 'CREATE')")).toBool())
                return refused(State::Unsuitable, QStringLiteral("该用户不能在这个数据库中建表"), version);
            return Probe{State::Empty, {}, version};
        }
        QSqlQuery q(db);
        run(q, QStringLiteral("select application_id, user_version from %1").arg(VersionTable));
        // A missing version row or another application id both count as foreign.
        if (!q.next() || q.value(0).toInt() != Db::ApplicationId)
            return refused(State::Foreign, QStringLiteral("服务器上的数据库不是本软件的数据库"), version);
        const int v = q.value(1).toInt(), current = Db::schemaVersion();
        if (v > current) return refused(State::Newer, QStringLiteral("服务器上的数据库版本比本软件新，请先升级本软件"), version);
        if (v < current) return refused(State::Older, QStringLiteral("服务器上的数据库版本较旧，需要升级"), version);
        return Probe{State::Current, {}, version};
    } catch (const Db::Error& e) {
        // Any failed query ends here, with no version.
        return refused(State::Unreachable, e.text());
    }
}

Probe probe(const Server::Settings& s, const QString& password) {
    // A throwaway connection, removed when probe returns.
    Scoped c(QStringLiteral("probe"));
    QString why;
    if (!connect(c.name(), s, password, &why)) return refused(State::Unreachable, why);
    return inspect(c.db());
}

bool copyDatabase(const QString& sqlitePath, const Server::Settings& s, const QString& password,
                  const CopyProgress& progress, QString* why) {
    auto fail = [&](const QString& w) {
        if (why) *why = w;
        return false;
    };
    Scoped source(QStringLiteral("copy-source")), target(QStringLiteral("copy-target"));
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), source.name());
        src.setDatabaseName(sqlitePath);
        // The shop file is opened read-only; nothing is written to it.
        src.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!src.open()) return fail(QStringLiteral("无法打开本机数据库：") + errorText(src.lastError()));
    }
    QString reason;
    if (!connect(target.name(), s, password, &reason)) return fail(reason);
    QSqlDatabase src = source.db(), dst = target.db();
    const Probe p = inspect(dst);
    // A database already holding this program's data in any version is refused; other states give
    // their probe text.
    if (p.state == State::Current || p.state == State::Older || p.state == State::Newer)
        return fail(QStringLiteral("服务器上的数据库已有本软件的数据，不能复制"));
    if (p.state != State::Empty) return fail(p.text);

    QSqlQuery srcTx(src);
    std::deque<QSqlQuery> inserts;
    if (!dst.transaction()) return fail(errorText(dst.lastError()));
    try {
        // Checked inside the try, so the opened server transaction is rolled back on a mismatch.
        if (scalar(src, QStringLiteral("PRAGMA application_id")).toInt() != Db::ApplicationId)
            throw Db::Error(QStringLiteral("本机数据库不是本软件的数据库"));
        if (scalar(src, QStringLiteral("PRAGMA user_version")).toInt() != Db::schemaVersion())
            throw Db::Error(QStringLiteral("本机数据库的版本与本软件不符"));
        QStringList statements;
        if (!schemaStatements(&statements, &reason)) throw Db::Error(reason);
        QSqlQuery q(dst);
        for (const QString& st : std::as_const(statements)) run(q, st);

        // One read transaction: every table as of the same moment, while the program works on.
        run(srcTx, QStringLiteral("BEGIN"));
        const QStringList tables = sqliteTables(src);
        // Names and their order must match exactly; the server's list leaves out the version
        // table, which the file has no counterpart for.
        if (tables != serverTables(dst)) throw Db::Error(QStringLiteral("本机数据库的表与服务器上的不同"));
        QHash<QString, QStringList> cols;
        qint64 total = 0, done = 0;
        for (const QString& t : tables) {
            cols[t] = sqliteColumns(src, t);
            if (cols[t] != serverColumns(dst, t)) throw Db::Error(QStringLiteral("表 %1 的列与服务器上的不同").arg(t));
            // The total is counted up front so that progress has a denominator.
            total += scalar(src, QStringLiteral("select count(*) from %1").arg(t)).toLongLong();
        }
        const bool hasSequences = !scalar(src, QStringLiteral("select name from sqlite_schema where name = 'sqlite_sequence'")).isNull();
        for (const QString& t : tables) {
            // An upgrade may deliver rows of its own (the payment methods, a default level, the
            // points rule): the file's rows stand for them.
            run(q, QStringLiteral("delete from %1").arg(t));
            if (!copyRows(src, dst, t, cols[t], &done, total, progress, &inserts)) throw Db::Error(QStringLiteral("复制已取消"));
            // New rows continue after every id ever given, as AUTOINCREMENT does.
            qint64 next = scalar(src, QStringLiteral("select max(id) from %1").arg(t)).toLongLong();
            if (hasSequences)
                next = std::max(next, scalar(src, QStringLiteral("select seq from sqlite_sequence where name = ?"), {t}).toLongLong());
            if (next > 0) scalar(dst, QStringLiteral("select setval(pg_get_serial_sequence(?, 'id'), ?)"), {t, next});
        }
        srcTx.exec(QStringLiteral("COMMIT"));
        if (!dst.commit()) throw Db::Error(errorText(dst.lastError()));
    } catch (const Db::Error& e) {
        // Both sides are rolled back: the file's read transaction and the server's whole schema
        // and rows.
        srcTx.exec(QStringLiteral("ROLLBACK"));
        dst.rollback();
        return fail(e.text());
    }
    return true;
}

QStringList wholeChainView(const QString& table, const QStringList& columns, const QStringList& codes) {
    const QString list = columns.join(u',');
    // Head office's rows carry the label '总部', each shop's rows its code; the column list is
    // explicit, so md comes last. Example: codes [01] on xs give "select a,b, '总部'::text as md
    // from public.xs union all select a,b, '01'::text as md from md_01.xs".
    QStringList parts{QStringLiteral("select %1, '总部'::text as md from public.%2").arg(list, table)};
    for (const QString& code : codes)
        parts << QStringLiteral("select %1, '%2'::text as md from md_%2.%3").arg(list, code, table);
    // Dropped and created, not replaced, so the new view may have a different column list.
    return {QStringLiteral("drop view if exists chain_all.%1").arg(table),
            QStringLiteral("create view chain_all.%1 as %2").arg(table, parts.join(QStringLiteral(" union all ")))};
}

QStringList chainGoodsViews(const QStringList& columns, const QStringList& codes) {
    // Builds a select with public.sp's columns in their order; the stock quantity, value and unit
    // price come from the given expressions.
    auto goods = [&](const QString& quantity, const QString& value, const QString& from) {
        QStringList cols;
        for (const QString& c : columns) {
            if (c == u"kcsl") cols << QStringLiteral("(%1)::bigint as kcsl").arg(quantity);
            else if (c == u"kcje") cols << QStringLiteral("(%1)::bigint as kcje").arg(value);
            else if (c == u"kcjg")
                cols << QStringLiteral("(case when %1 <> 0 then round((%2)::numeric * 10000 / (%1)) else sp.kcjg end)::bigint as kcjg")
                            .arg(quantity, value);
            else cols << QStringLiteral("sp.") + c;
        }
        return QStringLiteral("select %1 from %2").arg(cols.join(u','), from);
    };
    QStringList out;
    QStringList stock;
    for (const QString& code : codes) {
        // Each shop's sp view is public.sp joined with that shop's own kc, with 0 where the shop
        // has no row.
        out << QStringLiteral("drop view if exists md_%1.sp").arg(code)
            << QStringLiteral("create view md_%1.sp as %2").arg(code, goods(QStringLiteral("coalesce(kc.kcsl, 0)"), QStringLiteral("coalesce(kc.kcje, 0)"),
                                                                            QStringLiteral("public.sp left join md_%1.kc kc on kc.id = sp.id").arg(code)));
        stock << QStringLiteral("select id, kcsl, kcje from md_%1.kc").arg(code);
    }
    // With no shops, the join on false gives null sl and je, which coalesce turns into 0, so
    // chain_all.sp shows head office's own stock only.
    const QString all = stock.isEmpty() ? QStringLiteral("public.sp left join (select 0::bigint as id, 0::bigint as sl, 0::bigint as je) kc on false")
                                        : QStringLiteral("public.sp left join (select id, sum(kcsl) as sl, sum(kcje) as je from (%1) s group by id) kc "
                                                         "on kc.id = sp.id").arg(stock.join(QStringLiteral(" union all ")));
    // Chain-wide stock is head office's own sp figures plus the sum of every shop's kc rows.
    out << QStringLiteral("drop view if exists chain_all.sp")
        << QStringLiteral("create view chain_all.sp as %1").arg(goods(QStringLiteral("sp.kcsl + coalesce(kc.sl, 0)"),
                                                                      QStringLiteral("sp.kcje + coalesce(kc.je, 0)"), all));
    return out;
}

} // namespace Pg
