/*
 * Runs a throwaway PostgreSQL server for one test program and hands out connections to it. The
 * constructor finds the newest installed server. start() then makes a temporary folder and leaves
 * a detached shell watcher that cleans the folder if the program dies. It runs initdb with a
 * password file and tries launch() on random ports until one binds. Every external program goes
 * through run(), which switches to the postgres user when the test runs as root. stopServer,
 * crashServer and startServer reuse port_ and base_, so a restarted server keeps its data, and
 * stop() removes everything; PgSession wraps one uniquely named Qt connection opened through
 * connect() and removed when it ends.
 */
#include "support/pgcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QStandardPaths>
#include <QUuid>
#include <QVersionNumber>
#include <csignal>
#include <unistd.h>

namespace {

// The newest server installed the Debian way (/usr/lib/postgresql/<version>/bin).
QString serverBinFolder() {
    // Each subfolder name is read as a version: with 14 and 16 both holding initdb and pg_ctl, 16
    // wins; a folder missing either program is skipped, and "" comes back when none qualifies.
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    // A null QVersionNumber compares below any parsed version, so the first complete folder
    // replaces it.
    QVersionNumber bestVersion;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))
            && n > bestVersion) {
            best = bin;
            bestVersion = n;
        }
    }
    return best;
}

// Waits for the test program to end, then stops the server and removes the folder: what the
// destructor does, for when it never runs. Arguments: the program's pid, the folder.
const char* WatcherScript = R"(
while kill -0 "$1" 2>/dev/null; do sleep 1; done
pidfile="$2/data/postmaster.pid"
if [ -f "$pidfile" ]; then
  pid=$(head -n 1 "$pidfile")
  kill -INT "$pid" 2>/dev/null
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done
  kill -KILL "$pid" 2>/dev/null
fi
rm -rf "$2"
)";

} // namespace

// Checks run in order and the first failure sets error_; start() may set a more precise message
// itself, which the last branch keeps by filling error_ only while it is still empty.
PgCluster::PgCluster(Kind kind) : kind_(kind) {
    // Decided once here; run() reads it for every program it starts.
    asRoot_ = ::geteuid() == 0;
    bin_ = serverBinFolder();
    if (bin_.isEmpty()) error_ = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (scripts/setup installs it)");
    else if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        error_ = QStringLiteral("Qt's QPSQL driver is missing (scripts/setup installs libqt6sql6-psql)");
    else if (!start() && error_.isEmpty())
        error_ = QStringLiteral("the test server did not start");
}

PgCluster::~PgCluster() { stop(); }

// True only when the program finished within msecs with a normal exit and code 0; out gets stdout
// and stderr merged and trimmed even on failure, so callers can quote it.
bool PgCluster::run(const QString& program, const QStringList& args, QString* out, int msecs) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot_) {
        // initdb and the server refuse to run as root.
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin", "/usr/bin"});
        p.start(runuser, QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    } else {
        p.start(program, args);
    }
    const bool finished = p.waitForFinished(msecs);
    if (out) *out = QString::fromLocal8Bit(p.readAll()).trimmed();
    // A process still running after the timeout is killed rather than left behind.
    if (!finished) p.kill();
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Order matters: the folder must exist before the watcher can guard it, and the password file
// before initdb reads it.
bool PgCluster::start() {
    QString out;
    // mktemp goes through run(), so as root the folder belongs to the postgres user and the server
    // can write in it.
    if (!run(QStringLiteral("mktemp"), {QStringLiteral("-d"), QStringLiteral("-t"), QStringLiteral("kxr-pg-XXXXXX")}, &out)) {
        error_ = QStringLiteral("cannot make a folder for the test server: ") + out;
        return false;
    }
    base_ = out;
    QProcess watcher;
    watcher.setProgram(QStringLiteral("/bin/sh"));
    // With sh -c the word after the script becomes $0, so the pid is $1 and the folder $2, as the
    // script expects.
    watcher.setArguments({QStringLiteral("-c"), QString::fromLatin1(WatcherScript), QStringLiteral("sh"),
                          QString::number(QCoreApplication::applicationPid()), base_});
    // Not on the test's own output: ctest would wait for the watcher to close it.
    watcher.setStandardInputFile(QProcess::nullDevice());
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    // Detached, the watcher outlives a killed test; its pid goes to watcher_ so stop() can end it.
    watcher.startDetached(&watcher_);

    // The folder is the server user's (0700): the password file in it is for that user alone.
    const QString pwFile = base_ + QStringLiteral("/pw");
    {
        QFile f(pwFile);
        // The password and a newline; initdb takes the file's first line as the superuser's
        // password.
        if (!f.open(QIODevice::WriteOnly) || f.write(password().toUtf8() + '\n') < 0) {
            error_ = QStringLiteral("cannot write the password file");
            return false;
        }
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const QString data = base_ + QStringLiteral("/data");
    const bool made = run(bin_ + QStringLiteral("/initdb"),
                          {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile=") + pwFile,
                           QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                           QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                          &out);
    // Removed whether initdb succeeded or not, so the password does not stay on disk.
    QFile::remove(pwFile);
    if (!made) {
        error_ = QStringLiteral("initdb failed: ") + out;
        return false;
    }
    // A port is free when the server can bind it; another program may hold the one tried. Once
    // its log collector runs, the server writes its reasons there, not to server.log.
    auto logs = [this] {
        QString text;
        // Keeps the last 2000 characters of each log and deletes the file, so the next attempt's
        // logs hold only its own messages.
        for (const QString& name : {QStringLiteral("/server.log"), QStringLiteral("/data/log/postgresql.log")}) {
            QFile f(base_ + name);
            if (f.open(QIODevice::ReadOnly)) text += QString::fromLocal8Bit(f.readAll()).right(2000) + u'\n';
            f.remove();
        }
        return text;
    };
    int otherFailures = 0;
    // Up to ten random ports in [20000, 60000). A bind failure just tries another port; any other
    // failure is tried again twice, and the third ends with both logs. Ten bind failures in a row
    // end with the no-free-port error.
    for (int attempt = 0; attempt < 10; ++attempt) {
        port_ = int(QRandomGenerator::global()->bounded(20000, 60000));
        if (launch(&out)) return true;
        const QString text = logs();
        if (text.contains(QLatin1String("could not bind")) || text.contains(QLatin1String("Address already in use"))) continue;
        // Seen once among many servers starting at once, its reason not kept: tried again, and
        // reported with both logs if it fails again.
        if (++otherFailures < 3) continue;
        error_ = QStringLiteral("the test server did not start: ") + out + u'\n' + text;
        return false;
    }
    error_ = QStringLiteral("no free port for the test server");
    return false;
}

bool PgCluster::launch(QString* out) {
    // -k puts the server's Unix socket in the private folder; fsync, synchronous_commit and
    // full_page_writes off trade durability, which a throwaway cluster has no use for, for speed.
    QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                     "-c synchronous_commit=off -c full_page_writes=off "
                                     "-c max_connections=40 -c shared_buffers=16MB")
                          .arg(port_).arg(base_);
    // log_directory is relative to the data folder, so the collector writes
    // data/log/postgresql.log, the second file that log() and start() read.
    if (kind_ == Logical)
        // Room for a few shops each way; a broken link is tried again after a second, not five.
        options += QStringLiteral(" -c wal_level=logical -c max_replication_slots=10 -c max_wal_senders=10"
                                  " -c max_logical_replication_workers=8 -c max_worker_processes=16 -c max_prepared_transactions=10"
                                  " -c wal_retrieve_retry_interval=1s"
                                  " -c logging_collector=on -c log_directory=log -c log_filename=postgresql.log");
    const QString data = base_ + QStringLiteral("/data");
    // -w makes pg_ctl wait up to 60 seconds until the server accepts connections, so true means it
    // is ready; -l sends its early output to server.log.
    return run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"),
                                                  QStringLiteral("60"), QStringLiteral("-D"), data, QStringLiteral("-l"),
                                                  base_ + QStringLiteral("/server.log"), QStringLiteral("-o"), options},
               out);
}

// Judged by the server's pid file in the data folder; false before start() made a folder.
bool PgCluster::running() const {
    return !base_.isEmpty() && QFile::exists(base_ + QStringLiteral("/data/postmaster.pid"));
}

bool PgCluster::stopServer() { return stopAs(QStringLiteral("fast")); }
bool PgCluster::crashServer() { return stopAs(QStringLiteral("immediate")); }

bool PgCluster::stopAs(const QString& mode) {
    QString out;
    // Stopping a stopped server counts as success, so a test may call this twice.
    if (!running()) return true;
    if (run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"), mode,
                                               QStringLiteral("-D"), base_ + QStringLiteral("/data")},
            &out))
        return true;
    error_ = QStringLiteral("the test server did not stop: ") + out;
    return false;
}

// Starts on the port and folder of the first launch; no other port is tried, so a program that
// took port_ in between makes this fail.
bool PgCluster::startServer() {
    QString out;
    if (running()) return true;
    if (launch(&out)) return true;
    error_ = QStringLiteral("the test server did not start again: ") + out;
    return false;
}

// Unlike the lambda in start(), reads whole files and deletes nothing, so it can be called again;
// a missing file adds nothing.
QString PgCluster::log() const {
    QString text;
    for (const QString& name : {QStringLiteral("/server.log"), QStringLiteral("/data/log/postgresql.log")}) {
        QFile f(base_ + name);
        if (f.open(QIODevice::ReadOnly)) text += QString::fromLocal8Bit(f.readAll());
    }
    return text;
}

// Also copes with a cluster that never started (empty base_, no watcher), and clears both fields
// so a second call does nothing.
void PgCluster::stop() {
    if (!base_.isEmpty()) {
        const QString data = base_ + QStringLiteral("/data");
        // Only a running server is stopped; the folder is removed either way.
        if (QFile::exists(data + QStringLiteral("/postmaster.pid")))
            run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"),
                                                   QStringLiteral("fast"), QStringLiteral("-D"), data});
        QDir(base_).removeRecursively();
        base_.clear();
    }
    if (watcher_ > 0) {
        ::kill(pid_t(watcher_), SIGTERM);
        watcher_ = 0;
    }
}

Server::Settings PgCluster::settings(const QString& database) const {
    // The host, port and superuser that connect() uses; the password is not among them.
    return Server::Settings{QStringLiteral("127.0.0.1"), port_, database, user()};
}

QSqlDatabase PgCluster::connect(const QString& database, const QString& connection, QString* why) const {
    // The connection is registered under `connection` even when opening fails, so the caller must
    // remove it either way.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port_);
    db.setDatabaseName(database);
    db.setUserName(user());
    db.setPassword(password());
    // why is set only on failure; the returned handle is then closed.
    if (!db.open() && why) *why = db.lastError().text();
    return db;
}

bool PgCluster::exec(const QString& database, const QString& sql, QString* why) const {
    // A session of its own is opened and closed around the one statement, so nothing stays
    // connected between calls.
    PgSession s(*this, database);
    if (!s.isOpen()) {
        if (why) *why = s.error();
        return false;
    }
    return s.exec({sql}, why);
}

bool PgCluster::createDatabase(const QString& name, QString* why) {
    // The name is spliced into the SQL unquoted, so only lower-case letters, digits and
    // underscores, not starting with a digit, pass: "kxr_t1" passes, "Shop-1" is refused.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) {
        if (why) *why = QStringLiteral("not a plain database name: ") + name;
        return false;
    }
    // Connected to the maintenance database, since a database cannot be dropped from a session on
    // it.
    PgSession s(*this, QStringLiteral("postgres"));
    if (!s.isOpen()) {
        if (why) *why = s.error();
        return false;
    }
    // The raised client_min_messages hides the notice drop-if-exists gives for an absent database;
    // with (force) ends other sessions so the drop does not fail; template0 gives a pristine copy.
    return s.exec({QStringLiteral("set client_min_messages = warning"),
                   QStringLiteral("drop database if exists %1 with (force)").arg(name),
                   QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(name)},
                  why);
}

// Values bind to the placeholders in order; forward-only since rows are read once.
QList<QStringList> textRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QList<QStringList> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        // qFail records the failure and returns; the empty list lets the caller go on.
        QTest::qFail(qPrintable(sql + u'\n' + q.lastError().text()), __FILE__, __LINE__);
        return out;
    }
    while (q.next()) {
        QStringList row;
        // Every column becomes text; SQL null shows as ∅ so it differs from an empty string.
        for (int i = 0; i < q.record().count(); ++i) row << (q.isNull(i) ? QStringLiteral("∅") : q.value(i).toString());
        out << row;
    }
    return out;
}

PgSession::PgSession(const PgCluster& cluster, const QString& database)
    : name_(QStringLiteral("kxr-test-") + QUuid::createUuid().toString(QUuid::Id128)) {
    // The open result is not checked here; isOpen() and error() report it.
    cluster.connect(database, name_, &error_);
}

PgSession::~PgSession() {
    // db() is fetched without opening; its temporary handle is gone before removeDatabase, which
    // wants no handle still in use.
    db().close();
    QSqlDatabase::removeDatabase(name_);
}

QVariant PgSession::scalar(const QString& sql, const QVariantList& values) const {
    QSqlQuery q(db());
    bool ok = q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!(ok && q.exec())) {
        QTest::qFail(qPrintable(sql + u'\n' + q.lastError().text()), __FILE__, __LINE__);
        return {};
    }
    // The first column of the first row; no row or a failure gives an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

bool PgSession::exec(const QStringList& statements, QString* why) const {
    QSqlQuery q(db());
    // One query object on the one connection, so settings made by an earlier statement, such as
    // client_min_messages, hold for later ones.
    for (const QString& st : statements)
        if (!q.exec(st)) {
            // Only the first 80 characters of the failing statement are quoted, before the
            // server's message.
            if (why) *why = st.left(80) + u'\n' + q.lastError().text();
            return false;
        }
    return true;
}
