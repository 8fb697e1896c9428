#include "data/dbfile.h"
#include "data/schema.h"
#include "data/backupcheck.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/pgmaintenance.h"
#include "data/samefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace DbFile {
namespace {

Replacer g_replacer;

bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

void removeSideFiles(const QString& path) {
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

// Copies a database through the engine rather than byte by byte, so that pages still
// waiting in the source's WAL come along; the copy is a standalone file.
bool copyDatabase(const QString& from, const QString& to, QString* why) {
    QFile::remove(to);
    removeSideFiles(to);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto closeAll = [&] {
        sqlite3_close(src);
        sqlite3_close(dst);
    };
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(src));
        closeAll();
        return fail(why, msg);
    }
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        closeAll();
        QFile::remove(to);
        return fail(why, QStringLiteral("无法创建临时文件"));
    }
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(dst));
    if (rc == SQLITE_DONE) sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    closeAll();
    if (rc != SQLITE_DONE) {
        QFile::remove(to);
        removeSideFiles(to);
        return fail(why, msg);
    }
    return true;
}

// Swaps a checked file in for the database. The connection is closed only for the rename;
// a failed rename leaves the old file, with its WAL, exactly as it was.
bool swapIn(const QString& ready, QString* why) {
    const QString db = Db::databasePath();
    Db::close();
    if (!replace(ready, db)) {
        QFile::remove(ready);
        removeSideFiles(ready);
        Db::open();
        return fail(why, QStringLiteral("无法替换数据库文件"));
    }
    // The old file's WAL and index must never be applied to the new one.
    QFile::remove(db + QStringLiteral("-wal"));
    QFile::remove(db + QStringLiteral("-shm"));
    QString reason;
    if (!Db::open(&reason)) return fail(why, reason);
    return true;
}

} // namespace

QString compactPath() { return Db::databasePath() + QStringLiteral(".tmp"); }
QString restorePath() { return Db::databasePath() + QStringLiteral(".restore"); }

void setReplacer(Replacer r) { g_replacer = std::move(r); }

bool replace(const QString& source, const QString& target) {
    if (g_replacer) return g_replacer(source, target);
    // std::filesystem::rename replaces an existing target in one step on every platform
    // (QFile::rename refuses to).
    std::error_code ec;
    std::filesystem::rename(QFile(source).filesystemFileName(), QFile(target).filesystemFileName(), ec);
    return !ec;
}

// The program's schema at its current version, which a backup must have (after its upgrade).
static QString schemaSql() { return Db::Schema::currentScript(); }

static BackupCheck::Result checkBackup(const QString& path, QString* why) {
    return BackupCheck::checkFile(path, schemaSql(), why);
}

QString newestBackup() {
    const QDir folder(Db::backupFolder());
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.bak")}, QDir::Files, QDir::Time)) {
        QString reason;
        if (checkBackup(f.filePath(), &reason) != BackupCheck::Result::Refused) return f.filePath();
    }
    return {};
}

QString keepCopy() {
    const QString copy = QDir(Db::backupFolder())
                             .filePath(QStringLiteral("KXRData1-%1.damaged")
                                           .arg(Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    if (!QDir().mkpath(Db::backupFolder())) return {};
    QFile::remove(copy);
    if (!QFile::copy(Db::databasePath(), copy)) return {};
    // Pages still in the write-ahead log belong to it too.
    if (QFileInfo::exists(Db::databasePath() + QStringLiteral("-wal")))
        QFile::copy(Db::databasePath() + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    return copy;
}

bool restoreFrom(const QString& backupPath, QString* why) {
    if (Db::onServer()) return Pg::restore(backupPath, why);
    QString reason;
    if (Db::isDatabaseFile(backupPath)) return fail(why, QStringLiteral("不可从数据库文件本身恢复"));
    const BackupCheck::Result first = checkBackup(backupPath, &reason);
    if (first == BackupCheck::Result::Refused) return fail(why, reason);
    const QString tmp = restorePath();
    if (!copyDatabase(backupPath, tmp, &reason)) return fail(why, reason);
    // An older file is brought to the current schema in the copy, never in the backup.
    if (first == BackupCheck::Result::Older && !Db::Schema::upgradeFile(tmp, &reason)) {
        QFile::remove(tmp);
        removeSideFiles(tmp);
        return fail(why, QStringLiteral("备份文件无法升级：") + reason);
    }
    // The copy is what replaces the database: check it too.
    const bool ok = checkBackup(tmp, &reason) == BackupCheck::Result::Ok;
    removeSideFiles(tmp);
    if (!ok) {
        QFile::remove(tmp);
        return fail(why, reason);
    }
    return swapIn(tmp, why);
}

bool compact(QString* why) {
    if (Db::onServer()) return Pg::vacuum(why);
    const QString tmp = compactPath();
    if (Db::isDatabaseFile(tmp)) return fail(why, QStringLiteral("临时文件不可是数据库文件本身"));
    if (QFileInfo::exists(tmp)) QFile::remove(tmp);
    removeSideFiles(tmp);
    if (QFileInfo::exists(tmp)) return fail(why, QStringLiteral("无法删除临时文件"));
    try {
        Db::exec(QStringLiteral("VACUUM INTO ?"), {tmp});
    } catch (const Db::Error& e) {
        QFile::remove(tmp);
        return fail(why, e.text());
    }
    QString reason;
    const bool ok = Db::checkFile(tmp, &reason);
    removeSideFiles(tmp);
    if (!ok) {
        QFile::remove(tmp);
        return fail(why, reason);
    }
    return swapIn(tmp, why);
}

} // namespace DbFile
