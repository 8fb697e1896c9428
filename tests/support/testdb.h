#pragma once
// Shared test fixture without windows: a fresh database in a temporary program folder on
// either engine, fixture rows and slips, decimals from text. The programs testing the rules
// alone use this and link no widgets; support/testkit.h adds the windows' part.
#include "data/clock.h"
#include "data/decimal.h"
#include "domain/slips/slipdomain.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// Makes `folder` the program folder of a portable program: everything stays in it.
void usePortableFolder(const QString& folder);

// The engine the tests run on: KXR_TEST_ENGINE=postgres puts every TestDb on a fresh database
// of a private server (one per test program, see PgCluster); otherwise SQLite files.
bool testOnServer();
class PgCluster;
// The test program's server, started on first use; nullptr on SQLite (and fails the test
// when the server cannot start).
PgCluster* testCluster();

class TestDb {
public:
    // Creates a portable program folder with a new database and opens the data module. On the
    // server the folder holds the connection file of a new database instead.
    explicit TestDb(bool openDataModule = true);
    // The same on a fixed day: the clock stands on it while the database lives.
    explicit TestDb(const QDate& day);
    ~TestDb();
    QString folder() const { return dir_.path(); }
    QString dbPath() const;
    QString serverDatabase() const { return database_; }   // "" on SQLite
    // Runs a statement on the connection (fixture rows); fails the test on error.
    static void exec(const QString& sql, const QVariantList& values = {});
    static QVariant scalar(const QString& sql, const QVariantList& values = {});
    static qint64 count(const QString& table, const QString& where = {}, const QVariantList& values = {});
    // From now on every update of the table's rows (of the row `id` only, when given) fails with
    // `message`, as a full disk would: a trigger on either engine.
    static void failUpdates(const QString& table, const QString& message, qint64 id = 0);
    // The same for every delete from the table, and for inserts (those of rows where `when`
    // holds, a condition on new.<column>, when given).
    static void failDeletes(const QString& table, const QString& message);
    static void failInserts(const QString& table, const QString& message, const QString& when = {});
    // On the server, the next statement that does `event` (insert, update, delete) to the
    // table's rows is broken off as a deadlock breaks a transaction off (SQLSTATE 40P01); the
    // ones after it pass. Nothing on SQLite, where one program writes the file and no
    // deadlock arises.
    static void breakOffOnce(const QString& table, const QString& event);
    // The shop's tables on the open engine, by name.
    static QStringList tables();
    // A backup the engine wrote: a sound database file on SQLite, a dump on the server.
    static bool soundBackup(const QString& path);
private:
    QTemporaryDir dir_;
    std::unique_ptr<Clock::Fixed> day_;
    QString database_;
    // On SQLite the engine itself says which tables each commit wrote; every one of them must
    // have had its change notice by the end of the test (no rule can write unannounced).
    struct Notices;
    std::unique_ptr<Notices> notices_;
};

// Every entry under a folder with its size and time: what "nothing was written there" compares.
QMap<QString, QString> snapshot(const QString& folder);

// From now on this program is the till named `name` (this PC's name in its settings file).
void bePc(const QString& name);

// One member of a zip file (an exported workbook's part); empty when missing.
QByteArray unzipped(const QString& zipPath, const QString& member);

// Decimal from text, for table-driven cases.
inline Decimal D(const char* s) { return Decimal::parse(QString::fromUtf8(s)).value(); }
// The same as a decimal column stores it, for binding into fixture rows.
inline QVariant R(const char* s) { return QVariant::fromValue<qlonglong>(D(s).raw()); }

// A slip saved as its entry window saves it: one line of KKKL 可口可乐 瓶, `sl` at `jg` (a sales line
// at unit cost `cost`), `paid` paid (nullptr: all of it), hung or checked out.
struct SlipFixture {
    QString date = QStringLiteral("2024-03-10");
    QString handler = QStringLiteral("王小明");
    const char* cost = "0";
    QString maker = {};   // the operator who checks it out
    QList<Slips::Tender> tenders = {};   // the check-out's tenders (none: `paid` by cash)
};
void savedSlip(Slips::Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg,
               const char* paid, bool audited, const SlipFixture& more = {});

// One slip checked out as a till does it: the number proposed first, the lines entered under
// it as this program's (goods of unit 瓶; a sales line at the goods' cost now), then the
// save, which makes the number final. Returns the number kept. Throws Db::Error.
struct TillLine {
    QString code, name;
    const char* sl;
    QString price;
};
// A retail slip's member and the tenders it is paid by (none: the paid amount in cash).
struct TillPayer {
    qint64 member = 0;
    QString card;
    QList<Slips::Tender> tenders;
};
QString tillCheckOut(Slips::Kind kind, const QList<TillLine>& lines, const QString& partner, bool paidInFull,
                     const TillPayer& payer = {});
