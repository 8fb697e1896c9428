#pragma once
// The one connection to the shop database (ADOC1) over Qt SQL / SQLite.
#include "data/decimal.h"
#include "data/error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Sql { struct Select; }
class RowStore;

namespace Db {

inline constexpr int ApplicationId = 0x4B585231;  // "KXR1"
inline const QString FileName = QStringLiteral("KXRData1.mdb");
inline const QString BackupFolderName = QStringLiteral("数据备份库");
inline const QString TemplateFolderName = QStringLiteral("数据导入模版");
inline const QString ExportFolderName = QStringLiteral("数据导出");
inline const QString PortableMarker = QStringLiteral("portable");

// Where things are. A portable program (a file "portable" beside the executable, as in the
// build tree) keeps everything in its own folder. An installed one has a read-only folder: it
// reads its delivered files from ../share/kxr beside it and keeps the shop's data in the
// user's data folder, seeded from the delivered copies on first run.
QString programFolder();                        // the executable's folder
void setProgramFolder(const QString& folder);   // tests and tools
bool isPortable();
QString deliveredFolder();   // read-only: help files, the delivered database and templates
QString dataFolder();        // writable: database, backups, exports, templates (per-PC files belong here too)
QString databasePath();
QString backupFolder();
QString exportFolder();
QString templateFolder();
QString helpFile(const QString& name);
// Installed: makes the data folder and copies the delivered database and templates into it
// where they are missing; never replaces a file. Portable: nothing to do. False with a reason.
bool prepareDataFolder(QString* why = nullptr);

// The schema: db/schema.sql is version 1; each db/upgrades/NNNN-<what>.sql raises it by one.
int schemaVersion();                             // -1 when the upgrade files do not form a chain
void setUpgradeFolder(const QString& folder);    // tests: upgrades from this folder; "" restores the delivered ones
// Decimal columns are declared with the type FIXED4 INTEGER; true for such a column name.
bool isDecimalColumn(const QString& name);

// Opens the connection: on the shop server when the connection file (Server) exists, else on
// databasePath(). False with a reason when the file is missing, not SQLite, not ours, of a
// newer schema or unreadable, or the server cannot be reached or holds no shop of this
// schema. A file of an older schema is first copied into the backup folder, then upgraded in
// place in one transaction; a server database of an older schema is upgraded in one transaction.
bool open(QString* why = nullptr);
// What the last open() met, for the start-up to say: why it failed, or that it upgraded the
// database (from which version, and where the copy from before is).
struct OpenReport {
    enum Problem { None, Missing, Unreadable, Foreign, Newer, Damaged, UpgradeFailed, Server };
    Problem problem = None;
    QString path;             // the database file (SQLite)
    int fileVersion = 0;      // Newer: the schema version the file carries
    int upgradedFrom = 0;     // an upgrade ran: the version before it; 0 when none
    QString upgradeCopy;      // the copy made before that upgrade
    QString detail;           // the engine's own text
};
const OpenReport& lastOpen();
// A connection that cannot write, for the owner's web view: set before open(). The file is
// opened read-only beside the running program (WAL: it reads what the program committed and
// holds nothing the program waits for) and is neither recovered nor upgraded; on the server
// the read-only login the server settings made (Server::webLogin) is used, its transactions
// read-only. A database of another schema is refused, never changed.
void setReadOnly(bool on);
bool readOnly();
// The copy made before an upgrade of a database of schema `version`: into the backup folder,
// named by the day and the version (pg_dump's on the server). False with the reason to show.
bool backupBeforeUpgrade(int version, QString* why = nullptr);
// The open (else the configured) database is the shop server's.
bool onServer();

// Working rows carry their owner: this program's token (the same for its whole run), then "/"
// and the window's own part.
QString ownerToken();
// An SQL condition on the owner `column`: true while the program that owns the row is another
// one still connected to the database, whose working rows are not ours to recover. Never
// true on SQLite, where one program works on the file.
QString ownerElsewhere(const QString& column);
void close();                 // closes every dataset with it
bool isOpen();
void ensureOpen();            // reopens after close(); throws Error on failure

// Checks that a file is a readable database of this program (application id,
// schema version, integrity check), without touching the connection.
bool checkFile(const QString& path, QString* why = nullptr);

// Builds a new database file from the schema, every upgrade in order and the seed; the
// administrator's password is stored hashed. Replaces nothing: fails if the file exists.
bool createDatabase(const QString& path, const QString& adminPassword, QString* why = nullptr);

// Long statements call `tick` now and then (every `every` engine steps) while they run; it
// keeps the screen alive and returns false to stop the statement, which then throws Cancelled.
// On the server a statement runs to its end: `tick` comes before it and as its rows arrive.
struct Progress {
    std::function<bool()> tick;
    int every = 20000;
};
struct Cancelled {};

// The rows of a select, read forward with next(). Throws Error (Cancelled when its progress
// stopped it), also when reading fails part-way: part of a result never passes for all of it.
class Rows {
public:
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();
    bool next();
    int columns() const;
    QString name(int column) const;
    QVariant value(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    Decimal dec(int column) const;        // a decimal column (its count of ten-thousandths)
    qint64 integer(int column) const;
    // The current row onto the end of a store of as many columns, each cell as value() gives it.
    void appendTo(RowStore& store) const;

    struct State;
private:
    friend Rows query(const QString&, const QVariantList&, const Progress&);
    explicit Rows(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

// Every statement of the program is prepared here, its values bound, never spliced.
// Runs a select. Throws Error, Cancelled.
Rows query(const QString& sql, const QVariantList& values = {}, const Progress& progress = {});
Rows query(const Sql::Select& select, const Progress& progress = {});
// A long read (a report) with its progress: the rows into `store`, their column names into
// `names`. On SQLite, outside a transaction, it runs on a connection of its own in a thread of
// the lowest priority, so that the counter's work goes first; this thread calls the tick
// meanwhile. Otherwise as query(). Throws Error, Cancelled.
void readLong(const QString& sql, const QVariantList& values, const Progress& progress, QStringList* names,
              RowStore& store);
// One statement run again and again with new values (an import's inserts), prepared once.
class Prepared {
public:
    explicit Prepared(const QString& sql);   // throws Error
    ~Prepared();
    void run(const QVariantList& values);    // throws Error
    bool found(const QVariantList& values);  // a select: whether it gives a row; throws Error
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

private:
    QString sql_;
    std::unique_ptr<Rows::State> s_;
};

// A UNIQUE constraint refused the row (two PCs took the same slip number).
class Duplicate : public Error {
public:
    using Error::Error;
};

// The server broke the transaction off to end a deadlock, or for a conflict with another PC's
// concurrent work (SQLSTATE 40P01, 40001): everything it did is undone, and the same work run
// again normally succeeds.
class Conflict : public Error {
public:
    using Error::Error;
};

// Runs one statement; returns rows affected. Throws Error (Duplicate, Conflict).
int exec(const QString& sql, const QVariantList& values = {});
// Runs an insert; returns the new row's id. Throws Error.
qint64 insert(const QString& sql, const QVariantList& values = {});
// Runs an insert and gives the new row as stored, its `columns` in that order, each cell as
// Rows::value() gives it (one statement: on the server no second round trip to read it back).
// `columns` must name "id". Throws Error.
QVector<QVariant> insertRow(const QString& sql, const QVariantList& values, const QStringList& columns);
// First column of the first row (null when none); throws Error.
QVariant scalar(const QString& sql, const QVariantList& values = {});
// True when the select returns at least one row.
bool exists(const QString& sql, const QVariantList& values = {});

// Online backup of the open database into a file (a consistent copy); false with a reason.
// On SQLite it is written beside the program's own work, at the lowest priority and in steps,
// so the counter does not wait for it; the progress's tick comes meanwhile and may stop it.
bool backupTo(const QString& path, QString* why = nullptr, const Progress& progress = {});

// A step inside a transaction that may fail without failing it: rolled back to its start
// unless released (a retry after a Duplicate). Throws Error outside a transaction.
class Savepoint {
public:
    Savepoint();
    ~Savepoint();
    void release();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
private:
    QString name_;
    bool done_ = false;
};

// How a transaction's commit reaches the disk. A save of money or stock waits until it is
// there, so a power cut loses none. The working lines of an open slip do not wait: their
// commit is atomic and survives a killed program, and a power cut may lose only the last lines
// typed (never a saved slip: its durable commit takes every line before it along).
enum class Sync { Durable, Lines };

// A transaction; rolls back unless committed. Nested guards join the outer one (and its
// Sync): a nested guard not committed undoes its own statements and makes the outer commit fail.
class Transaction {
public:
    explicit Transaction(Sync sync = Sync::Durable);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
private:
    void rollback();
    static void rolledBack();
    bool outer_ = false;
    bool lines_ = false;
    bool done_ = false;
    std::unique_ptr<Savepoint> step_;
};

// A transaction (a guard's) is open.
bool inTransaction();
// Runs `callback` once the outermost transaction open now commits, at once when none is open;
// never when it rolls back. The change notices go out this way.
void afterCommit(std::function<void()> callback);
// Runs `callback` once the outermost transaction open now rolls back (or fails its commit);
// never when it commits. What a transaction began on another server is taken back this way.
void afterRollback(std::function<void()> callback);

// Every insert, update and delete passes through exec(), insert() or Prepared::run(); each
// notes the table it wrote and, where the statement names it (an insert's new row, "… where
// id=? …"), the row's id. Once the outermost transaction commits (at once outside one; never
// for one rolled back) the listener hears each table written, once, with those ids — none
// when some row of the table went unnamed: follow by reading again. The change notices'
// hub listens.
using WrittenListener = std::function<void(const QString& table, const QList<qint64>& ids)>;
void setWrittenListener(WrittenListener listener);
// Writes each row's stored sort key (`column` of `table`, by id), noting nothing: a key is no
// change any window shows or follows, and a list may write back many at once. Throws Error.
void storeSortKeys(const QString& table, const QString& column, const std::vector<std::pair<qint64, QByteArray>>& keys);

// Runs `work`, one operation that opens its own transaction (a slip's save, an audit, a
// payment); when the server broke it off for a Conflict, it runs again, up to Attempts times
// in all, before the error shows. Inside another transaction it runs once: the outer one
// holds the work done before it, which only its owner can start over.
inline constexpr int Attempts = 4;
void pauseBeforeRetry(int attempt);
template <class F> decltype(auto) retried(F&& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const Conflict&) {
            if (attempt >= Attempts || inTransaction()) throw;
        }
        pauseBeforeRetry(attempt);
    }
}

// Tables written by one transaction while no other may write them: the guard's transaction
// holds them until it ends (on the server; on SQLite a write already holds the whole file).
void lockTables(const QStringList& tables);
// The other programs connected to the shop database (none on SQLite, where one program works
// on the file); as a refusal to show, "" when there are none.
QString othersConnected();

// This program's hold on one row while a window works on it (a hung slip taken up): kept
// until let go, or until the program's connection ends (a crash lets go too). False when
// another program holds it. Holds of one row by this program count: each is let go once.
// On SQLite, where one program works on the file, always granted.
bool hold(const QString& table, qint64 id);
void letGo(const QString& table, qint64 id);

// Taken inside a transaction, kept to its end: work under one name (the goods rows audits
// create) one transaction at a time. Nothing on SQLite, where a write holds the whole file.
void serialise(const QString& name);

// Head office reads one shop's books, or the whole chain's, with the program's own statements:
// while a guard lives, an unqualified table name is found first in `schemas` (md_<code>, or
// the chain-wide views), then in public, where the catalogue stays. It only reads: a write
// under it throws Error and writes nothing. Guards nest; each puts back what it found. On
// SQLite (never in a chain) it does nothing.
class Reading {
public:
    explicit Reading(const QStringList& schemas);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
private:
    QString before_;
    QStringList outer_;
    bool set_ = false;
};
// The schemas of the innermost guard; empty when none.
QStringList readingSchemas();

// Called when the connection closes, so datasets can drop their rows.
void onClose(std::function<void()> callback);

} // namespace Db
