#include "data/db.h"
#include "data/clock.h"
#include "data/collation.h"
#include "data/dialect.h"
#include "data/engine.h"
#include "data/password.h"
#include "data/pgmaintenance.h"
#include "data/postgres.h"
#include "data/rowstore.h"
#include "data/schema.h"
#include "data/samefile.h"
#include "data/sql.h"
#include "data/statementcache.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <map>
#include <memory>
#include <vector>

namespace Db {
namespace {

const QString ConnName = QStringLiteral("ADOC1");
int g_txDepth = 0;
bool g_txFailed = false;
Dialect::Engine g_engine = Dialect::Engine::Sqlite;
// The open SQLite connection's own handle: its statements run straight on it.
sqlite3* g_handle = nullptr;
// A transaction of working lines is committing (synchronous=NORMAL): no checkpoint then.
bool g_linesCommit = false;
// The connection opened fully (upgraded): its statistics are worth keeping at close.
bool g_ready = false;
bool g_readOnly = false;

QString forEngine(const QString& sql) { return Dialect::statement(sql, g_engine); }
std::vector<std::function<void()>> g_closeCallbacks;
// What waits for the outermost transaction's commit.
std::vector<std::function<void()>> g_afterCommit;
// The connection long reads keep aside goes with the shop's file.
void closeKeptAside();
std::vector<std::function<void()>> g_afterRollback;

// What the open transaction wrote, per table in the order first written: the rows' ids, and
// whether some row of it went unnamed.
struct WrittenTable {
    QString table;
    QList<qint64> ids;
    bool unnamed = false;
};
QList<WrittenTable> g_written;
WrittenListener g_writtenListener;

// The table a writing statement names, and which of its values is the row's id ("… where
// id=? …"; -1 when none). Read once per text: the counter runs the same few again and again.
struct WriteTarget {
    QString table;
    int idValue = -1;
};
const WriteTarget& writeTargetOf(const QString& sql) {
    static QHash<QString, WriteTarget> known;
    if (const auto it = known.constFind(sql); it != known.constEnd()) return *it;
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:insert\\s+(?:or\\s+\\w+\\s+)?into|replace\\s+into|update(?:\\s+or\\s+\\w+)?|"
                       "delete\\s+from)\\s+\"?([A-Za-z_][\\w.]*)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression byId(QStringLiteral("\\bwhere\\s+id\\s*=\\s*\\?"),
                                          QRegularExpression::CaseInsensitiveOption);
    WriteTarget t;
    if (const QRegularExpressionMatch m = head.match(sql); m.hasMatch()) {
        t.table = m.captured(1).toLower();
        // The statement's own condition, not a subquery's.
        for (QRegularExpressionMatchIterator i = byId.globalMatch(sql, m.capturedEnd()); i.hasNext();) {
            const QRegularExpressionMatch id = i.next();
            const QString before = sql.left(id.capturedStart());
            if (before.count(u'(') != before.count(u')')) continue;
            t.idValue = int(sql.left(id.capturedEnd()).count(u'?')) - 1;
            break;
        }
    }
    return *known.insert(sql, t);
}

void deliverWritten() {
    const QList<WrittenTable> written = std::move(g_written);
    g_written.clear();
    if (!g_writtenListener) return;
    for (const WrittenTable& w : written) {
        // A window's follow-up that fails says so itself: the write is done and stays done.
        try {
            g_writtenListener(w.table, w.unnamed ? QList<qint64>{} : w.ids);
        } catch (const Error& e) {
            qWarning("written %s: %s", qPrintable(w.table), qPrintable(e.text()));
        }
    }
}

// Noted after the statement ran; `id` is an insert's new row (-1: not known).
void noteWritten(const QString& sql, const QVariantList& values, qint64 id) {
    const WriteTarget& t = writeTargetOf(sql);
    if (t.table.isEmpty()) return;
    if (id < 0 && t.idValue >= 0 && t.idValue < values.size()) id = values[t.idValue].toLongLong();
    auto w = std::find_if(g_written.begin(), g_written.end(), [&](const WrittenTable& x) { return x.table == t.table; });
    if (w == g_written.end()) w = g_written.insert(g_written.end(), WrittenTable{t.table, {}, false});
    if (id < 0) w->unnamed = true;
    else if (!w->ids.contains(id)) w->ids << id;
    if (g_txDepth == 0) deliverWritten();
}

// Never destroyed: its statements must not outlive the connection at the program's end.
StatementCache& statements() {
    static auto* c = new StatementCache;
    return *c;
}

bool sqlite() { return g_engine == Dialect::Engine::Sqlite; }

// The schemas a Reading guard reads first, innermost last set.
QStringList g_reading;
void refuseWhileReading() {
    if (!g_reading.isEmpty()) throw Error(QStringLiteral("查看其他门店的账时不能修改数据！"));
}

// A value given as Qt's SQLite driver would take it: null for a null variant, a null text,
// bytes or an invalid date; integers, doubles and bytes as themselves; anything else as its
// text.
bool isNullValue(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

[[noreturn]] void failSqlite(sqlite3* h, const Watch* w = nullptr) {
    if (w && w->stopped()) throw Cancelled{};
    const int code = sqlite3_extended_errcode(h);
    const QString text = QString::fromUtf8(sqlite3_errmsg(h));
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) throw Duplicate(text);
    throw Error(text);
}

// Binds `values` to a statement's parameters; `keep` holds each text's or blob's bytes for as
// long as the statement needs them. An SQLite code other than SQLITE_OK when one fails.
template <class Keep> int bindValues(sqlite3_stmt* st, const QVariantList& values, Keep&& keep) {
    auto text = [&](int i, QByteArray bytes) {
        const QByteArray& b = keep(std::move(bytes));
        return sqlite3_bind_text(st, i, b.isNull() ? "" : b.constData(), int(b.size()), SQLITE_STATIC);
    };
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(st, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QString: rc = text(at, static_cast<const QString*>(v.constData())->toUtf8()); break;
            case QMetaType::Int:
            case QMetaType::Bool: rc = sqlite3_bind_int(st, at, v.toInt()); break;
            case QMetaType::UInt:
            case QMetaType::LongLong: rc = sqlite3_bind_int64(st, at, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(st, at, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray& b = keep(v.toByteArray());
                rc = sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QDateTime: rc = text(at, v.toDateTime().toString(Qt::ISODateWithMs).toUtf8()); break;
            case QMetaType::QTime: rc = text(at, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8()); break;
            default: rc = text(at, v.toString().toUtf8()); break;
            }
        }
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// The connection's statement for `sql` with its values bound, not yet run. Throws Error.
StatementCache::Lease boundSqlite(const QString& sql, const QVariantList& values) {
    sqlite3* h = handle();
    if (!h) throw Error(QStringLiteral("数据库未打开"));
    StatementCache::Lease l;
    QString why;
    if (!statements().take(h, forEngine(sql), &l, &why)) throw Error(why);
    sqlite3_stmt* st = l.get();
    if (sqlite3_bind_parameter_count(st) != values.size()) throw Error(QStringLiteral("Parameter count mismatch"));
    if (bindValues(st, values, [&](QByteArray b) -> const QByteArray& { return l.keep(std::move(b)); }) != SQLITE_OK)
        failSqlite(h);
    return l;
}

// Runs a statement to its end; the rows it changed. Throws Error.
int runSqlite(const QString& sql, const QVariantList& values) {
    StatementCache::Lease l = boundSqlite(sql, values);
    int rc;
    while ((rc = sqlite3_step(l.get())) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) failSqlite(g_handle);
    return sqlite3_changes(g_handle);
}

// The server's statements kept prepared, one per text, while the connection lasts: one
// prepared afresh costs three round trips to the server (prepare, execute, release), a kept
// one a single one, and a scan at the counter runs about twenty. A text in use (a nested
// read of the same statement) gets one of its own meanwhile, released after.
class ServerStatements {
public:
    std::unique_ptr<QSqlQuery> take(const QString& text) {
        const auto at = idle_.find(text);
        if (at == idle_.end()) return {};
        std::unique_ptr<QSqlQuery> q = std::move(at->second);
        idle_.erase(at);
        return q;
    }
    // One that ran without a fault, taken or prepared in `era`; the texts built from a
    // search's conditions are many, and past a few hundred kept a new one is released.
    void giveBack(const QString& text, std::unique_ptr<QSqlQuery> q, quint64 era) {
        if (era != era_) return;   // of a connection closed since
        q->finish();
        if (idle_.size() < 300) idle_.try_emplace(text, std::move(q));
        if (q) release(std::move(q), era);
    }
    // One not kept (it failed, or its text is kept already) is released on the server; inside
    // a transaction only once it ends: after a fault the server refuses every statement until
    // then, a release too, and the statement would stay prepared for the connection's life.
    void release(std::unique_ptr<QSqlQuery> q, quint64 era) {
        if (era == era_ && g_txDepth > 0) parked_.push_back(std::move(q));
    }
    // A statement its caller is done with: kept again when it ran (`text` set), else released.
    void returned(const QString& text, std::unique_ptr<QSqlQuery> q, quint64 era) {
        if (text.isEmpty()) release(std::move(q), era);
        else giveBack(text, std::move(q), era);
    }
    void transactionEnded() { parked_.clear(); }
    // Before the connection closes: a kept one would be released on a closed connection.
    void clear() {
        idle_.clear();
        parked_.clear();
        ++era_;
    }
    quint64 era() const { return era_; }

private:
    std::map<QString, std::unique_ptr<QSqlQuery>> idle_;
    std::vector<std::unique_ptr<QSqlQuery>> parked_;
    quint64 era_ = 0;
};

ServerStatements& serverStatements() {
    static auto* s = new ServerStatements;
    return *s;
}

// The server's statement for the engine's `text` with its values bound, kept or prepared now,
// not yet run; false when it did not prepare (its error in lastError()). Forward-only results
// would come a row at a time and be lost when another statement runs meanwhile (a nested
// read): each statement's rows are read whole.
bool boundServer(std::unique_ptr<QSqlQuery>& q, quint64& era, const QString& text, const QVariantList& values) {
    era = serverStatements().era();
    q = serverStatements().take(text);
    // Called with too few or too many values, it must fail as a new one does, not run with
    // the values of the call before.
    if (q && q->boundValues().size() != values.size()) serverStatements().giveBack(text, std::move(q), era);
    if (!q) {
        q = std::make_unique<QSqlQuery>(connection());
        if (!q->prepare(text)) return false;
    }
    for (int i = 0; i < values.size(); ++i) q->bindValue(i, values[i]);
    return true;
}

// A statement run on the server, kept again when its caller is done with it.
struct ServerRun {
    std::unique_ptr<QSqlQuery> q;
    QString kept;   // its text once it ran
    quint64 era = 0;
    ServerRun() = default;
    ServerRun(ServerRun&&) = default;
    ServerRun& operator=(ServerRun&&) = delete;
    ~ServerRun() {
        if (q) serverStatements().returned(kept, std::move(q), era);
    }
};

// Commits of working lines leave the write-ahead log to the next durable save, which copies
// it into the database: a line typed never waits for the disk.
int walHook(void*, sqlite3* h, const char* db, int pages) {
    if (!g_linesCommit && pages >= 1000) sqlite3_wal_checkpoint_v2(h, db, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

int pinyinCompare(void*, int la, const void* a, int lb, const void* b) {
    return Collation::compare(QString::fromUtf8(static_cast<const char*>(a), la),
                              QString::fromUtf8(static_cast<const char*>(b), lb));
}

// dmul(a, b): product of two ten-thousandth counts, rounded half to even.
void dmulFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    __int128 p = static_cast<__int128>(sqlite3_value_int64(argv[0])) * sqlite3_value_int64(argv[1]);
    __int128 q = p / 10000, r = p % 10000;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > 10000 || (twice == 10000 && q % 2 != 0)) q += p < 0 ? -1 : 1;
    }
    if (q > INT64_MAX || q < INT64_MIN) {
        sqlite3_result_error(ctx, "数值超出范围！", -1);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(q));
}

sqlite3* handleOf(const QSqlDatabase& db) {
    QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

void registerExtensions(sqlite3* h) {
    sqlite3_create_collation_v2(h, "pinyin", SQLITE_UTF8, nullptr, pinyinCompare, nullptr);
    sqlite3_create_function_v2(h, "dmul", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, dmulFunc,
                               nullptr, nullptr, nullptr);
}

OpenReport g_report;

// Reads the file's header and a sanity query through a private connection: read-only for a
// file offered from outside; read-write for the program's own database (`recover`), which
// after a crash may hold a write-ahead log that only a writer can bring back. `report` gets
// what kind of problem stopped it.
bool inspect(const QString& path, bool full, QString* why, bool recover = false, OpenReport* report = nullptr) {
    auto failAs = [&](OpenReport::Problem p, const QString& w) {
        if (why) *why = w;
        if (report) report->problem = p;
        return false;
    };
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return failAs(OpenReport::Missing, QStringLiteral("文件不存在"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return failAs(OpenReport::Unreadable, QStringLiteral("文件不可读"));
    const QByteArray head = f.read(32);
    f.close();
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        // The written system's own file (Jet) is another program's; anything else here was ours once.
        if (head.mid(4).startsWith("Standard Jet DB") || head.mid(4).startsWith("Standard ACE DB"))
            return failAs(OpenReport::Foreign, QStringLiteral("不是本软件的数据库"));
        return failAs(OpenReport::Damaged, QStringLiteral("不是数据库文件"));
    }
    OpenReport::Problem problem = OpenReport::Damaged;
    QString reason;
    const QString name = QStringLiteral("kxr-check-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!recover) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            reason = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
                reason = q.lastError().text();
            } else if (q.value(0).toInt() != ApplicationId) {
                problem = OpenReport::Foreign;
                reason = QStringLiteral("不是本软件的数据库");
            } else if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next() || q.value(0).toInt() < 1) {
                reason = QStringLiteral("数据库版本不符");
            } else if (schemaVersion() < 1) {
                // The program's own upgrades are broken: no file is to blame.
                problem = OpenReport::UpgradeFailed;
                QStringList steps;
                Schema::upgrades(&steps, &reason);
            } else if (q.value(0).toInt() > schemaVersion()) {
                problem = OpenReport::Newer;
                if (report) report->fileVersion = q.value(0).toInt();
                reason = QStringLiteral("数据库版本不符");
            } else if (full && (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()
                                || q.value(0).toString() != QLatin1String("ok"))) {
                reason = QStringLiteral("数据库文件已损坏");
            } else if (!q.exec(QStringLiteral("select count(*) from danwei")) || !q.next()) {
                reason = q.lastError().text();
            } else {
                problem = OpenReport::None;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (problem != OpenReport::None) return failAs(problem, reason);
    return true;
}

// A file of an older schema is copied into the backup folder, then upgraded in one transaction:
// a failure leaves it as it was.
bool upgradeOpenFile(QString* why) {
    auto fail = [&](const QString& w) { if (why) *why = w; return false; };
    QSqlDatabase db = QSqlDatabase::database(ConnName, false);
    int version = 0;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) return fail(q.lastError().text());
        version = q.value(0).toInt();
    }
    QStringList steps;
    QString reason;
    if (!Schema::upgrades(&steps, &reason)) return fail(reason);
    const int newest = int(steps.size()) + 1;
    if (version == newest) return true;
    if (version < 1 || version > newest) return fail(QStringLiteral("数据库版本不符"));
    if (g_readOnly) return fail(QStringLiteral("数据库版本较旧，请先用本软件打开它（升级后才能查看）"));

    if (!backupBeforeUpgrade(version, why)) return false;

    sqlite3* h = handleOf(db);
    if (!h) return fail(QStringLiteral("数据库未打开"));
    if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(h)));
    if (!Schema::runUpgrades(h, version, steps, &reason) || sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (reason.isEmpty()) reason = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(QStringLiteral("数据库升级失败：") + reason);
    }
    g_report.upgradedFrom = version;
    return true;
}

[[noreturn]] void failWith(const QSqlError& e) {
    if (Dialect::isUniqueViolation(e)) throw Duplicate(Dialect::errorText(e));
    if (Dialect::isConflict(e)) throw Conflict(Dialect::errorText(e));
    throw Error(Dialect::errorText(e));
}

// An engine error (Duplicate for a UNIQUE refusal); Cancelled when the watch stopped the statement.
[[noreturn]] void fail(const QSqlQuery& q, const Watch* w = nullptr) {
    if (w && w->stopped()) throw Cancelled{};
    failWith(q.lastError());
}

// A statement that changes tables: the kept ones may read them as they were ("select *"
// refuses to run once a table's columns change), so they are prepared afresh after it.
bool changesTables(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    for (const char* verb : {"create", "alter", "drop"})
        if (t.startsWith(QLatin1String(verb), Qt::CaseInsensitive)) return true;
    return false;
}

ServerRun runServer(const QString& sql, const QVariantList& values) {
    ServerRun r;
    const QString text = forEngine(sql);
    if (!boundServer(r.q, r.era, text, values) || !r.q->exec()) fail(*r.q);
    if (changesTables(text)) serverStatements().clear();
    else r.kept = text;
    return r;
}

// A statement the server cannot prepare (SAVEPOINT, VACUUM), run as it is; on SQLite kept
// prepared like any other.
void runDirect(const QString& sql) {
    if (sqlite()) {
        runSqlite(sql, {});
        return;
    }
    QSqlQuery q(connection());
    if (!q.exec(sql)) fail(q);
    if (changesTables(sql)) serverStatements().clear();
}

} // namespace

bool backupBeforeUpgrade(int version, QString* why) {
    const QDir folder(backupFolder());
    const QString stem = QStringLiteral("KXR%1-v%2").arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))).arg(version);
    QString copy = folder.filePath(stem + QStringLiteral(".bak"));
    for (int n = 2; QFileInfo::exists(copy); ++n) copy = folder.filePath(QStringLiteral("%1_%2.bak").arg(stem).arg(n));
    QString reason = QStringLiteral("无法建立备份文件夹");
    if (QDir().mkpath(folder.path()) && backupTo(copy, &reason)) {
        g_report.upgradedFrom = version;
        g_report.upgradeCopy = copy;
        return true;
    }
    if (why) *why = QStringLiteral("升级前无法备份数据库：") + reason;
    return false;
}

const OpenReport& lastOpen() { return g_report; }

bool open(QString* why) {
    if (isOpen()) return true;
    g_report = OpenReport{};
    serverStatements().clear();
    // A connection of the other engine from before (tests switch) goes first.
    if (QSqlDatabase::contains(ConnName)
        && (QSqlDatabase::database(ConnName, false).driverName() == QLatin1String("QPSQL")) != Server::configured())
        QSqlDatabase::removeDatabase(ConnName);
    if (Server::configured()) {
        g_engine = Dialect::Engine::Postgres;
        if (Pg::openShop(ConnName, why)) return true;
        g_report.problem = OpenReport::Server;
        return false;
    }
    g_engine = Dialect::Engine::Sqlite;
    g_report.path = databasePath();
    QString detail;
    if (!inspect(databasePath(), false, &detail, !g_readOnly, &g_report)) {
        g_report.detail = detail;
        if (why) *why = detail;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(ConnName) ? QSqlDatabase::database(ConnName, false)
                                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnName);
    db.setDatabaseName(databasePath());
    db.setConnectOptions(g_readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        g_report.problem = OpenReport::Damaged;
        g_report.detail = db.lastError().text();
        if (why) *why = g_report.detail;
        return false;
    }
    g_handle = handleOf(db);
    if (!g_handle) {
        db.close();
        if (why) *why = QStringLiteral("数据库未打开");
        return false;
    }
    registerExtensions(g_handle);
    if (!g_readOnly) {
        sqlite3_exec(g_handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF", nullptr,
                     nullptr, nullptr);
        // Checkpoints come after durable commits only (walHook).
        sqlite3_wal_hook(g_handle, walHook, nullptr);
    }
    QString reason;
    if (!upgradeOpenFile(&reason)) {
        close();
        g_report.problem = OpenReport::UpgradeFailed;
        g_report.detail = reason;
        g_report.upgradedFrom = 0;
        if (why) *why = reason;
        return false;
    }
    g_ready = true;
    return true;
}

void setReadOnly(bool on) { g_readOnly = on; }
bool readOnly() { return g_readOnly; }

void close() {
    for (auto& cb : g_closeCallbacks) cb();
    closeKeptAside();
    if (g_handle) {
        // As SQLite advises: statistics for the tables this run's queries wanted them for, each
        // index read in part, so that the plans hold as the data grows and closing stays quick.
        if (g_ready && !g_readOnly && g_txDepth == 0)
            sqlite3_exec(g_handle, "PRAGMA analysis_limit=400; PRAGMA optimize", nullptr, nullptr, nullptr);
        sqlite3_wal_hook(g_handle, nullptr, nullptr);
    }
    statements().clear();
    serverStatements().clear();
    g_handle = nullptr;
    g_linesCommit = false;
    g_ready = false;
    if (QSqlDatabase::contains(ConnName)) {
        QSqlDatabase db = QSqlDatabase::database(ConnName, false);
        if (db.isOpen()) db.close();
    }
    g_txDepth = 0;
    g_afterCommit.clear();
    g_afterRollback.clear();
    g_written.clear();
}

bool isOpen() {
    if (g_handle) return true;
    return QSqlDatabase::contains(ConnName) && QSqlDatabase::database(ConnName, false).isOpen();
}

void ensureOpen() {
    QString why;
    if (!open(&why)) throw Error(why.isEmpty() ? QStringLiteral("数据库无法打开") : why);
}

QSqlDatabase connection() {
    ensureOpen();
    return QSqlDatabase::database(ConnName, false);
}

sqlite3* handle() {
    if (!g_handle) ensureOpen();
    return g_handle;
}

QString ownerToken() {
    static const QString token = QUuid::createUuid().toString(QUuid::Id128).left(16);
    return token;
}

QString ownerElsewhere(const QString& column) {
    if (!onServer()) return QStringLiteral("0<>0");
    return QStringLiteral("exists (select 1 from pg_stat_activity a where a.pid<>pg_backend_pid() "
                          "and a.datname=current_database() and a.application_name collate \"C\"='%1'||split_part(%2,'/',1))")
        .arg(Pg::sessionName(QString()), column);
}

bool onServer() { return isOpen() ? g_engine == Dialect::Engine::Postgres : Server::configured(); }

Watch::Watch(const Progress& p) : p_(p) {
    if (!p_.tick) return;
    if (g_engine == Dialect::Engine::Postgres) {
        // The server runs a statement to its end: the tick comes once before it and then as its rows arrive.
        if (!p_.tick()) stopped_ = true;
        return;
    }
    h_ = handle();
    if (h_) sqlite3_progress_handler(h_, std::max(1, p_.every), &Watch::call, this);
}

Watch::~Watch() {
    if (h_) sqlite3_progress_handler(h_, 0, nullptr, nullptr);
}

int Watch::call(void* self) {
    auto* w = static_cast<Watch*>(self);
    if (w->stopped_ || !w->p_.tick()) {
        w->stopped_ = true;
        return 1;
    }
    return 0;
}

bool checkFile(const QString& path, QString* why) { return inspect(path, true, why); }

bool createDatabase(const QString& path, const QString& adminPassword, QString* why) {
    auto fail = [&](const QString& w) { if (why) *why = w; return false; };
    if (QFileInfo::exists(path)) return fail(QStringLiteral("文件已存在"));
    const QString schema = Schema::baseScript();
    const QString seed = Schema::seedScript();
    QStringList upgrades;
    QString reason;
    if (!Schema::upgrades(&upgrades, &reason)) return fail(reason);
    if (schema.isEmpty() || seed.isEmpty()) return fail(QStringLiteral("缺少数据库结构"));
    const QString tmp = path + QStringLiteral(".new");
    QFile::remove(tmp);
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(h);
        return fail(QStringLiteral("无法创建文件"));
    }
    QString hash = hashPassword(adminPassword);
    char* err = nullptr;
    // One source for every new database: version 1, each upgrade in order, then the seed.
    int rc = sqlite3_exec(h, (QStringLiteral("BEGIN;") + schema).toUtf8().constData(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK && !Schema::runUpgrades(h, 1, upgrades, &reason)) rc = SQLITE_ERROR;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, (seed + QStringLiteral("\n;COMMIT;")).toUtf8().constData(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "UPDATE yhsz SET yhmm=?", -1, &st, nullptr);
        QByteArray hb = hash.toUtf8();
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, hb.constData(), hb.size(), SQLITE_TRANSIENT);
            rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize(st);
    }
    QString msg = !reason.isEmpty() ? reason : err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_free(err);
    sqlite3_close(h);
    if (rc != SQLITE_OK || hash.isEmpty()) {
        QFile::remove(tmp);
        return fail(msg);
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        return fail(QStringLiteral("无法写入文件"));
    }
    return true;
}

struct Rows::State {
    ~State() {
        if (q) serverStatements().returned(kept, std::move(q), era);
    }
    // One of the two: SQLite's statement, stepped straight on its handle, or the server's query.
    StatementCache::Lease st;
    std::unique_ptr<QSqlQuery> q;
    QString kept;                   // the server's query's text once it ran: kept again after
    quint64 era = 0;                // of the kept statements it came from
    std::unique_ptr<Watch> watch;   // declared after the statement: removed before it goes
    QList<int> types;               // of the columns (the server's), read once
    // SQLite: the first row is stepped as the statement runs, so its errors come at once.
    bool firstPending = false;
    bool row = false;
    bool done = false;
};

namespace {

// Steps a SQLite statement to its next row; false at its end. Throws Error, Cancelled.
bool stepSqlite(Rows::State& s) {
    sqlite3_stmt* st = s.st.get();
    if (!st) throw Error(QStringLiteral("数据库未打开"));
    if (s.done) return s.row = false;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return s.row = true;
    s.row = false;
    s.done = true;
    if (rc != SQLITE_DONE) failSqlite(sqlite3_db_handle(st), s.watch.get());
    return false;
}

// A cell as Qt's SQLite driver gives it: integers as qlonglong, reals as double, texts as
// QString, blobs as QByteArray, NULL as a null text.
QVariant cellOf(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
}

sqlite3_stmt* readable(const Rows::State& s) {
    sqlite3_stmt* st = s.st.get();
    return st && s.row ? st : nullptr;
}

QString columnName(sqlite3_stmt* st, int column) {
    const char* n = st ? sqlite3_column_name(st, column) : nullptr;
    return n ? QString::fromUtf8(n).remove(u'"') : QString();
}

// Each cell of the statement's row straight from the engine into the column's own storage:
// no variant between.
void appendRow(sqlite3_stmt* st, RowStore& store) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: store.pushInteger(c, sqlite3_column_int64(st, c)); break;
        case SQLITE_TEXT:
            store.pushText(c, reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
            break;
        case SQLITE_NULL: store.pushNull(c, QMetaType::fromType<QString>()); break;
        case SQLITE_BLOB:
            store.pushBlob(c, static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
            break;
        default: store.pushValue(c, cellOf(st, c)); break;
        }
    }
    store.endRow();
}

} // namespace

Rows::Rows(std::unique_ptr<State> s) : s_(std::move(s)) {}
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

bool Rows::next() {
    if (!s_->q) {
        if (s_->firstPending) {
            s_->firstPending = false;
            return s_->row;
        }
        return stepSqlite(*s_);
    }
    // Rows arriving from a server: the watch's tick may stop them between two.
    if (s_->watch) s_->watch->rowArrived();
    if (s_->watch && s_->watch->stopped()) throw Cancelled{};
    if (s_->q->next()) return true;
    if (s_->q->lastError().isValid()) fail(*s_->q, s_->watch.get());
    return false;
}

int Rows::columns() const {
    if (!s_->q) return s_->st.get() ? sqlite3_column_count(s_->st.get()) : 0;
    return s_->q->record().count();
}
QString Rows::name(int column) const {
    if (!s_->q) return columnName(s_->st.get(), column);
    return s_->q->record().fieldName(column);
}
QVariant Rows::value(int column) const {
    if (!s_->q) {
        sqlite3_stmt* st = readable(*s_);
        return st && column >= 0 && column < sqlite3_column_count(st) ? cellOf(st, column) : QVariant();
    }
    if (s_->types.isEmpty()) {
        const QSqlRecord r = s_->q->record();
        for (int i = 0; i < r.count(); ++i) s_->types << r.field(i).typeID();
    }
    return Dialect::value(s_->q->value(column), s_->types.value(column));
}
bool Rows::isNull(int column) const {
    if (!s_->q) {
        sqlite3_stmt* st = readable(*s_);
        return !st || sqlite3_column_type(st, column) == SQLITE_NULL;
    }
    return s_->q->isNull(column);
}
QString Rows::text(int column) const {
    if (!s_->q) {
        sqlite3_stmt* st = readable(*s_);
        if (st && sqlite3_column_type(st, column) == SQLITE_TEXT)
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                     sqlite3_column_bytes(st, column));
    }
    return value(column).toString();
}
qint64 Rows::integer(int column) const {
    if (!s_->q) {
        sqlite3_stmt* st = readable(*s_);
        if (st && sqlite3_column_type(st, column) == SQLITE_INTEGER) return sqlite3_column_int64(st, column);
    }
    return value(column).toLongLong();
}
Decimal Rows::dec(int column) const { return Decimal::fromRaw(integer(column)); }

void Rows::appendTo(RowStore& store) const {
    sqlite3_stmt* st = s_->q ? nullptr : readable(*s_);
    if (!st) {
        store.appendWith([&](int c) { return value(c); });
        return;
    }
    appendRow(st, store);
}

Rows query(const QString& sql, const QVariantList& values, const Progress& progress) {
    std::unique_ptr<Watch> watch;
    if (progress.tick) watch = std::make_unique<Watch>(progress);
    if (watch && watch->stopped()) throw Cancelled{};
    auto s = std::make_unique<Rows::State>();
    s->watch = std::move(watch);
    if (sqlite()) {
        s->st = boundSqlite(sql, values);
        s->firstPending = true;
        stepSqlite(*s);
        return Rows(std::move(s));
    }
    const QString text = forEngine(sql);
    if (!boundServer(s->q, s->era, text, values) || !s->q->exec()) fail(*s->q, s->watch.get());
    s->kept = text;
    return Rows(std::move(s));
}

Rows query(const Sql::Select& select, const Progress& progress) {
    // The server sends the whole result at once: the rows outlive the guard.
    const Reading books(select.schemas);
    return query(select.text(), select.values(), progress);
}

namespace {

// The shop file of the open SQLite connection, when work may run beside it on a connection of
// its own: no transaction is open (whose writes only this connection sees) and the database
// is a file. Empty otherwise.
QString asideFile() {
    if (!sqlite() || !g_handle || !sqlite3_get_autocommit(g_handle)) return {};
    const char* f = sqlite3_db_filename(g_handle, "main");
    return f && *f ? QString::fromUtf8(f) : QString();
}

// A private connection to the shop file, with the program's collation and functions; it
// only reads. Null with a reason when it cannot be opened.
sqlite3* openAside(const QString& file, QString* why) {
    sqlite3* h = nullptr;
    const int flags = (g_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, flags, nullptr) != SQLITE_OK) {
        *why = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("数据库无法打开");
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, 5000);
    sqlite3_exec(h, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    registerExtensions(h);
    return h;
}

// The connection long reads aside keep between them: a report opened again finds the schema
// read, the collation and functions registered and its pages cached, as a new connection would
// not. One at a time; a read that finds it taken (a report opened while another runs) gets a
// connection of its own. Closed with the shop's file.
struct KeptAside {
    std::mutex m;
    sqlite3* h = nullptr;
    QString file;
    bool taken = false;
    int opened = 0;   // connections opened aside for long reads, for the tests
};
KeptAside& keptAside() {
    static auto* k = new KeptAside;
    return *k;
}

sqlite3* takeAside(const QString& file, QString* why) {
    KeptAside& k = keptAside();
    {
        const std::lock_guard<std::mutex> lock(k.m);
        if (k.h && !k.taken && k.file == file) {
            k.taken = true;
            return k.h;
        }
        ++k.opened;
    }
    return openAside(file, why);
}

void giveBackAside(sqlite3* h, const QString& file) {
    if (!h) return;
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    KeptAside& k = keptAside();
    {
        const std::lock_guard<std::mutex> lock(k.m);
        if (h == k.h) {
            k.taken = false;
            return;
        }
        if (!k.h) {
            k.h = h;
            k.file = file;
            return;
        }
    }
    sqlite3_close(h);
}

} // namespace

int longReadConnections() {
    KeptAside& k = keptAside();
    const std::lock_guard<std::mutex> lock(k.m);
    return k.opened;
}

namespace {

void closeKeptAside() {
    KeptAside& k = keptAside();
    const std::lock_guard<std::mutex> lock(k.m);
    if (!k.h) return;
    // A read under way keeps it until it ends; its giving back finds it no longer kept.
    if (!k.taken) sqlite3_close(k.h);
    k.h = nullptr;
    k.file.clear();
    k.taken = false;
}

// Runs `work` on a thread of the lowest priority (the scheduler's idle class where it has one),
// so that the counter's scans and saves, in this program and in any other on the PC, go
// first. Meanwhile this thread calls the progress's tick, which keeps the window painted, and
// sets `stop` once the tick says so.
void runAside(const std::function<void()>& work, const Progress& progress, std::atomic<bool>& stop) {
    std::unique_ptr<QThread> t(QThread::create(work));
    t->start(QThread::IdlePriority);
    while (!t->wait(QDeadlineTimer(20)))
        if (progress.tick && !stop && !progress.tick()) stop = true;
}

// Every thousand steps of a long read aside: stop when asked, and give the core up, so that a
// till the scheduler finds behind this thread at a tick waits for a few steps, not the tick.
int yieldOrStop(void* stop) {
    QThread::yieldCurrentThread();
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// Copies every page of `from` into `to`; with `stop`, sixty-four pages at a time with a short
// pause after each, as SQLite advises for a database in use: the scheduler may run this thread
// before a till that has had its share, and without the pause it keeps the core until the tick.
// SQLITE_DONE when whole.
int copyPages(sqlite3* from, sqlite3* to, const std::atomic<bool>* stop) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) return SQLITE_ERROR;
    int rc;
    if (!stop) {
        rc = sqlite3_backup_step(b, -1);
    } else {
        while ((rc = sqlite3_backup_step(b, 64)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (*stop) break;
            QThread::usleep(rc == SQLITE_OK ? 500 : 50000);
        }
    }
    sqlite3_backup_finish(b);
    return rc;
}

} // namespace

void readLong(const QString& sql, const QVariantList& values, const Progress& progress, QStringList* names,
              RowStore& store) {
    const QString file = asideFile();
    if (file.isEmpty()) {
        Rows r = query(sql, values, progress);
        names->clear();
        for (int i = 0; i < r.columns(); ++i) *names << r.name(i);
        store.reset(int(names->size()));
        while (r.next()) r.appendTo(store);
        return;
    }
    if (progress.tick && !progress.tick()) throw Cancelled{};
    std::atomic<bool> stop = false;
    QString why;
    const QByteArray text = forEngine(sql).toUtf8();
    runAside([&] {
        sqlite3* h = takeAside(file, &why);
        if (!h) return;
        sqlite3_progress_handler(h, 1000, yieldOrStop, &stop);
        sqlite3_stmt* st = nullptr;
        std::vector<QByteArray> kept;
        kept.reserve(size_t(values.size()));
        int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
        if (rc == SQLITE_OK && sqlite3_bind_parameter_count(st) != values.size()) {
            why = QStringLiteral("Parameter count mismatch");
        } else {
            if (rc == SQLITE_OK)
                rc = bindValues(st, values, [&](QByteArray b) -> const QByteArray& { return kept.emplace_back(std::move(b)); });
            if (rc == SQLITE_OK) {
                const int n = sqlite3_column_count(st);
                names->clear();
                for (int i = 0; i < n; ++i) *names << columnName(st, i);
                store.reset(n);
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) appendRow(st, store);
            }
            if (rc != SQLITE_DONE) why = QString::fromUtf8(sqlite3_errmsg(h));
        }
        sqlite3_finalize(st);
        giveBackAside(h, file);
    }, progress, stop);
    if (stop) throw Cancelled{};
    if (!why.isEmpty()) throw Error(why);
}

Prepared::Prepared(const QString& sql) : sql_(sql), s_(std::make_unique<Rows::State>()) {
    if (sqlite()) {
        // Prepared now, so a fault in the text shows before the first row; kept by the cache.
        StatementCache::Lease l;
        QString why;
        if (!statements().take(handle(), forEngine(sql), &l, &why)) throw Error(why);
        return;
    }
    s_->q = std::make_unique<QSqlQuery>(connection());
    if (!s_->q->prepare(forEngine(sql))) fail(*s_->q, nullptr);
}

Prepared::~Prepared() = default;

void Prepared::run(const QVariantList& values) {
    refuseWhileReading();
    if (sqlite()) {
        // Kept prepared by the cache: the same text is parsed once for all the rows.
        runSqlite(sql_, values);
    } else {
        for (int i = 0; i < values.size(); ++i) s_->q->bindValue(i, values[i]);
        if (!s_->q->exec()) fail(*s_->q, nullptr);
    }
    noteWritten(sql_, values, -1);
}

bool Prepared::found(const QVariantList& values) {
    if (sqlite()) return exists(sql_, values);
    run(values);
    const bool row = s_->q->next();
    if (!row && s_->q->lastError().isValid()) fail(*s_->q, nullptr);
    s_->q->finish();
    return row;
}

int exec(const QString& sql, const QVariantList& values) {
    refuseWhileReading();
    const int n = sqlite() ? runSqlite(sql, values) : runServer(sql, values).q->numRowsAffected();
    if (n > 0) noteWritten(sql, values, -1);
    return n;
}

qint64 insert(const QString& sql, const QVariantList& values) {
    refuseWhileReading();
    qint64 id = 0;
    if (!sqlite()) {
        id = scalar(Dialect::insertReturningId(sql, g_engine), values).toLongLong();
    } else {
        runSqlite(sql, values);
        id = sqlite3_last_insert_rowid(g_handle);
    }
    noteWritten(sql, values, id);
    return id;
}

QVector<QVariant> insertRow(const QString& sql, const QVariantList& values, const QStringList& columns) {
    const int id = int(columns.indexOf(QStringLiteral("id")));
    if (id < 0) throw Error(QStringLiteral("插入的记录没有 id 列"));
    refuseWhileReading();
    QVector<QVariant> row(columns.size());
    {
        Rows r = query(sql + QStringLiteral(" returning ") + columns.join(u','), values);
        if (!r.next()) throw Error(QStringLiteral("没有插入记录"));
        for (int i = 0; i < columns.size(); ++i) row[i] = r.value(i);
    }
    noteWritten(sql, values, row[id].toLongLong());
    return row;
}

Reading::Reading(const QStringList& schemas) : outer_(g_reading) {
    if (schemas.isEmpty() || schemas == g_reading || sqlite()) return;
    before_ = scalar(QStringLiteral("select current_setting('search_path')")).toString();
    QStringList path;
    for (const QString& s : schemas) path << QStringLiteral("\"%1\"").arg(s);
    path << QStringLiteral("public");
    scalar(QStringLiteral("select set_config('search_path', ?, false)"), {path.join(QStringLiteral(", "))});
    // A kept statement was planned for the tables it found before (a view of the whole chain
    // has one column more: the server refuses a plan whose result changes its type).
    serverStatements().clear();
    g_reading = schemas;
    set_ = true;
}

Reading::~Reading() {
    if (!set_) return;
    g_reading = outer_;
    try {
        scalar(QStringLiteral("select set_config('search_path', ?, false)"), {before_});
    } catch (const Error&) {
        // The connection is gone: a new one starts with the database's own path.
    }
    serverStatements().clear();
}

QStringList readingSchemas() { return g_reading; }

void setWrittenListener(WrittenListener listener) { g_writtenListener = std::move(listener); }

void storeSortKeys(const QString& table, const QString& column, const std::vector<std::pair<qint64, QByteArray>>& keys) {
    if (sqlite()) {
        const QString sql = QStringLiteral("update %1 set %2=? where id=?").arg(table, column);
        for (const auto& [id, key] : keys) runSqlite(sql, {key, id});
        return;
    }
    // A thousand rows a statement: one round trip each.
    for (size_t at = 0; at < keys.size(); at += 1000) {
        QStringList rows;
        for (size_t i = at; i < std::min(keys.size(), at + 1000); ++i)
            rows << QStringLiteral("(%1,'\\x%2'::bytea)").arg(keys[i].first).arg(QString::fromLatin1(keys[i].second.toHex()));
        runServer(QStringLiteral("update %1 set %2 = v.k from (values %3) v(id, k) where %1.id = v.id")
                      .arg(table, column, rows.join(u',')), {});
    }
}

QVariant scalar(const QString& sql, const QVariantList& values) {
    if (sqlite()) {
        StatementCache::Lease l = boundSqlite(sql, values);
        const int rc = sqlite3_step(l.get());
        if (rc == SQLITE_ROW) return cellOf(l.get(), 0);
        if (rc != SQLITE_DONE) failSqlite(g_handle);
        return {};
    }
    const ServerRun r = runServer(sql, values);
    if (!r.q->next()) return {};
    return Dialect::value(r.q->value(0), r.q->record().field(0).typeID());
}

bool exists(const QString& sql, const QVariantList& values) {
    if (sqlite()) {
        StatementCache::Lease l = boundSqlite(sql, values);
        const int rc = sqlite3_step(l.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite(g_handle);
        return rc == SQLITE_ROW;
    }
    return runServer(sql, values).q->next();
}

bool backupTo(const QString& path, QString* why, const Progress& progress) {
    auto fail = [&](const QString& w) { if (why) *why = w; return false; };
    if (onServer()) return Pg::dump(path, why);
    // Written over the live file, the copy would destroy what it copies.
    if (isDatabaseFile(path) || isDatabaseFile(path + QStringLiteral(".part")))
        return fail(QStringLiteral("备份文件不可是数据库文件本身"));
    sqlite3* src = handle();
    if (!src) return fail(QStringLiteral("数据库未打开"));
    const QString stopped = QStringLiteral("备份已取消");
    if (progress.tick && !progress.tick()) return fail(stopped);
    // Written next to the target first, so a failed copy never leaves a broken file under its name.
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    sqlite3* dst = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(dst);
        QFile::remove(tmp);
        return fail(QStringLiteral("无法创建备份文件"));
    }
    int rc = SQLITE_ERROR;
    QString msg;
    const QString file = asideFile();
    if (file.isEmpty()) {
        rc = copyPages(src, dst, nullptr);
    } else {
        std::atomic<bool> stop = false;
        runAside([&] {
            sqlite3* from = openAside(file, &msg);
            if (!from) return;
            // A copy of one moment: the read transaction holds its snapshot while the pages go
            // over in steps, so the commits meanwhile neither wait for it nor start it again.
            if (sqlite3_exec(from, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK)
                rc = copyPages(from, dst, &stop);
            else
                msg = QString::fromUtf8(sqlite3_errmsg(from));
            sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(from);
        }, progress, stop);
        if (stop) msg = stopped;
    }
    if (rc != SQLITE_DONE && msg.isEmpty()) msg = QString::fromUtf8(sqlite3_errmsg(dst));
    // A backup is a standalone file: no WAL beside it.
    if (rc == SQLITE_DONE) sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(dst);
    if (rc != SQLITE_DONE) {
        QFile::remove(tmp);
        return fail(msg);
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(tmp);
        return fail(QStringLiteral("无法替换原有文件"));
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        return fail(QStringLiteral("无法写入备份文件"));
    }
    return true;
}

namespace {

int g_savepoints = 0;   // open savepoints: each is named by its depth, so its statements stay prepared

// Ends a SQLite transaction or undoes one; a connection that already rolled back has nothing
// to undo.
void endQuietly(const QString& sql) {
    try {
        runDirect(sql);
    } catch (const Error&) {
    }
}

} // namespace

Savepoint::Savepoint() {
    if (g_txDepth == 0) throw Error(QStringLiteral("保存点只能用在事务之中"));
    name_ = QStringLiteral("kxr_%1").arg(g_savepoints + 1);
    runDirect(QStringLiteral("SAVEPOINT ") + name_);
    ++g_savepoints;
}

Savepoint::~Savepoint() {
    if (done_) return;
    if (g_savepoints > 0) --g_savepoints;
    if (!isOpen()) return;
    try {
        runDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
        runDirect(QStringLiteral("RELEASE SAVEPOINT ") + name_);
    } catch (const Error&) {
        // The transaction is gone with the connection: its rollback undid this step too.
    }
}

void Savepoint::release() {
    if (done_) return;
    done_ = true;
    if (g_savepoints > 0) --g_savepoints;
    runDirect(QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

Transaction::Transaction(Sync sync) {
    if (g_txDepth == 0) {
        g_savepoints = 0;
        lines_ = sync == Sync::Lines;
        if (sqlite()) {
            // The level cannot change inside a transaction: set before it, put back after it.
            if (lines_) runDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
            try {
                runDirect(QStringLiteral("BEGIN"));
            } catch (const Error&) {
                if (lines_) endQuietly(QStringLiteral("PRAGMA synchronous=FULL"));
                throw;
            }
        } else if (lines_) {
            // One round trip: each is one more wait for the server at a busy counter.
            try {
                runDirect(QStringLiteral("BEGIN; SET LOCAL synchronous_commit TO off"));
            } catch (const Error&) {
                connection().rollback();
                throw;
            }
        } else if (!connection().transaction()) {
            throw Error(Dialect::errorText(connection().lastError()));
        }
        outer_ = true;
        g_txFailed = false;
        g_afterCommit.clear();
        g_afterRollback.clear();
        g_written.clear();
    } else {
        // A refused inner step leaves the outer transaction usable (PostgreSQL refuses every
        // statement after a failed one), and still fails its commit.
        step_ = std::make_unique<Savepoint>();
    }
    ++g_txDepth;
}

void Transaction::rollback() {
    // What it wrote is undone: nothing of it is told.
    g_written.clear();
    if (!isOpen()) return;
    if (!sqlite()) {
        connection().rollback();
        serverStatements().transactionEnded();
        return;
    }
    endQuietly(QStringLiteral("ROLLBACK"));
    if (lines_) endQuietly(QStringLiteral("PRAGMA synchronous=FULL"));
}

Transaction::~Transaction() {
    if (!done_) {
        g_txFailed = true;
        step_.reset();
        if (g_txDepth > 0) --g_txDepth;
        if (outer_) g_afterCommit.clear();
        if (outer_) g_written.clear();
        if (outer_) rollback();
        if (outer_) rolledBack();
    }
}

void Transaction::commit() {
    if (done_) return;
    done_ = true;
    if (g_txDepth > 0) --g_txDepth;
    if (step_) step_->release();
    if (!outer_) return;
    std::vector<std::function<void()>> committed;
    committed.swap(g_afterCommit);
    if (g_txFailed) {
        rollback();
        rolledBack();
        throw Error(QStringLiteral("操作未完成，数据已恢复原状"));
    }
    if (!sqlite()) {
        const bool ok = connection().commit();
        const QSqlError e = connection().lastError();
        if (!ok) {
            connection().rollback();
            g_written.clear();
        }
        serverStatements().transactionEnded();
        if (!ok) rolledBack();
        if (!ok) failWith(e);
    } else {
        g_linesCommit = lines_;
        try {
            runDirect(QStringLiteral("COMMIT"));
        } catch (const Error&) {
            g_linesCommit = false;
            rollback();
            rolledBack();
            throw;
        }
        g_linesCommit = false;
        if (lines_) endQuietly(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    g_afterRollback.clear();
    for (auto& callback : committed) callback();
    deliverWritten();
}

void Transaction::rolledBack() {
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(g_afterRollback);
    for (auto& callback : callbacks) callback();
}

void afterRollback(std::function<void()> callback) {
    if (g_txDepth > 0) g_afterRollback.push_back(std::move(callback));
}

void afterCommit(std::function<void()> callback) {
    if (g_txDepth > 0) g_afterCommit.push_back(std::move(callback));
    else callback();
}

bool inTransaction() { return g_txDepth > 0; }

void pauseBeforeRetry(int attempt) {
    // A moment, a little longer each time, so the two sides do not meet again at once.
    QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(20));
}

void lockTables(const QStringList& tables) {
    if (g_engine != Dialect::Engine::Postgres || tables.isEmpty()) return;
    if (g_txDepth == 0) throw Error(QStringLiteral("锁表只能用在事务之中"));
    // Not a statement the server prepares; the names are the program's own.
    runDirect(QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", "))));
}

bool hold(const QString& table, qint64 id) {
    if (g_engine != Dialect::Engine::Postgres) return true;
    return scalar(QStringLiteral("select pg_try_advisory_lock(hashtext(?), ?)"), {table, id}).toBool();
}

void letGo(const QString& table, qint64 id) {
    if (g_engine != Dialect::Engine::Postgres || !isOpen()) return;
    scalar(QStringLiteral("select pg_advisory_unlock(hashtext(?), ?)"), {table, id});
}

void serialise(const QString& name) {
    if (g_engine != Dialect::Engine::Postgres) return;
    if (g_txDepth == 0) throw Error(QStringLiteral("锁只能用在事务之中"));
    scalar(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {QStringLiteral("serialise ") + name});
}

QString othersConnected() {
    if (!onServer()) return {};
    const qint64 others = scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() "
                                                "and pid<>pg_backend_pid() and backend_type='client backend'"))
                              .toLongLong();
    return others > 0 ? QStringLiteral("还有 %1 台电脑连接着数据库服务器，请先退出它们的软件").arg(others) : QString();
}

void onClose(std::function<void()> callback) { g_closeCallbacks.push_back(std::move(callback)); }

} // namespace Db
