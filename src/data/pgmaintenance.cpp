#include "data/pgmaintenance.h"
#include "data/db.h"
#include "data/engine.h"
#include "data/pgschema.h"
#include "data/server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#if defined(Q_OS_LINUX)
#include <sched.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace Pg {
namespace {

bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// pg_dump/pg_restore of the server's major version: a newer server writes what an older tool
// cannot read, and the other way round a newer tool may write what an older server refuses.
QString g_toolFolder;

QString tool(const QString& name) {
    if (!g_toolFolder.isEmpty()) {
        const QString there = QDir(g_toolFolder).filePath(name);
        return QFileInfo(there).isExecutable() ? there : QString();
    }
    const int major = Db::scalar(QStringLiteral("select current_setting('server_version_num')::int / 10000")).toInt();
    const QString debian = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(major).arg(name);
    if (QFileInfo(debian).isExecutable()) return debian;
    const QString onPath = QStandardPaths::findExecutable(name);
    if (onPath.isEmpty()) return {};
    QProcess p;
    p.start(onPath, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000)) return {};
    // "pg_dump (PostgreSQL) 15.8"
    const QString version = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().section(u' ', -1);
    return version.section(u'.', 0, 0).toInt() == major ? onPath : QString();
}

QString missing(const QString& name, const QString& action) {
    return QStringLiteral("未找到与服务器版本相同的 %1，无法%2！").arg(name, action);
}

// Runs a tool against the shop database; the password goes through the environment, never
// the command line (which other users of the PC can see).
bool runTool(const QString& program, QStringList args, QString* out, bool background = false) {
    QString why;
    const auto s = Server::read(&why);
    if (!s) return fail(out, why);
    args << QStringLiteral("-h") << s->host << QStringLiteral("-p") << QString::number(s->port) << QStringLiteral("-U")
         << s->user << QStringLiteral("--no-password") << QStringLiteral("-d") << s->database;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), Server::password());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    p.setProcessEnvironment(env);
    // A backup yields the PC to the counter: the tool runs at the lowest priority.
    if (background) {
#if defined(Q_OS_LINUX)
        p.setChildProcessModifier([] {
            sched_param none{};
            sched_setscheduler(0, SCHED_IDLE, &none);
        });
#elif defined(Q_OS_UNIX)
        p.setChildProcessModifier([] { setpriority(PRIO_PROCESS, 0, 19); });
#elif defined(Q_OS_WIN)
        p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) { a->flags |= IDLE_PRIORITY_CLASS; });
#endif
    }
    p.start(program, args);
    if (!p.waitForFinished(30 * 60 * 1000)) {
        p.kill();
        p.waitForFinished();
        return fail(out, QStringLiteral("%1 没有完成").arg(QFileInfo(program).fileName()));
    }
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (out) *out = p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput()) : err.section(u'\n', 0, 0);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool dump(const QString& path, QString* why) {
    try {
        const QString pgDump = tool(QStringLiteral("pg_dump"));
        if (pgDump.isEmpty()) return fail(why, missing(QStringLiteral("pg_dump"), QStringLiteral("备份")));
        // Written beside the target first: a failed dump never leaves a broken file under its name.
        const QString part = path + QStringLiteral(".part");
        QFile::remove(part);
        QString out;
        if (!runTool(pgDump, {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), part}, &out, true)) {
            QFile::remove(part);
            return fail(why, out);
        }
        if ((QFileInfo::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
            QFile::remove(part);
            return fail(why, QStringLiteral("无法写入备份文件"));
        }
        return true;
    } catch (const Db::Error& e) {
        return fail(why, e.text());
    }
}

bool restore(const QString& path, QString* why) {
    try {
        const QString pgRestore = tool(QStringLiteral("pg_restore"));
        if (pgRestore.isEmpty()) return fail(why, missing(QStringLiteral("pg_restore"), QStringLiteral("恢复")));
        // Only a dump of a shop database: its table of contents holds our bookkeeping table.
        QProcess list;
        list.start(pgRestore, {QStringLiteral("-l"), path});
        if (!list.waitForFinished(60000) || list.exitCode() != 0
            || !QString::fromLocal8Bit(list.readAllStandardOutput()).contains(QStringLiteral(" TABLE DATA public %1 ").arg(VersionTable)))
            return fail(why, QStringLiteral("备份文件不是本软件的数据库备份"));
        // Restoring under another PC's feet would pull its data away mid-work.
        if (const QString others = Db::othersConnected(); !others.isEmpty()) return fail(why, others);
        // A chain's database replicates (src/domain/chain): put back, its books and the links' positions
        // would part from the other side's.
        if (Db::exists(QStringLiteral("select 1 from pg_tables where tablename = 'lssz' and schemaname = 'public'"))
            && !Db::exists(QStringLiteral("select 1 from public.lssz where js = '单店'")))
            return fail(why, QStringLiteral("连锁的门店或总部不可恢复数据库！"));
        Db::close();
        QString out;
        const bool ok = runTool(pgRestore, {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                                            QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), path},
                                &out);
        QString reason;
        const bool reopened = Db::open(&reason);
        if (!ok) return fail(why, out);
        if (!reopened) return fail(why, reason);
        return true;
    } catch (const Db::Error& e) {
        return fail(why, e.text());
    }
}

void setToolFolder(const QString& folder) { g_toolFolder = folder; }

bool vacuum(QString* why) {
    try {
        // Not a statement the server prepares.
        QSqlQuery q(Db::connection());
        if (!q.exec(QStringLiteral("VACUUM (ANALYZE)"))) return fail(why, q.lastError().databaseText().section(u'\n', 0, 0));
        return true;
    } catch (const Db::Error& e) {
        return fail(why, e.text());
    }
}

} // namespace Pg
