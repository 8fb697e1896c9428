/*
 * Works out where the program's files live and puts the user's data folder in place at start-up. A
 * marker file in the program folder makes the install portable: then delivered and data files both
 * sit there and nothing is copied. Otherwise delivered files come from a share folder relative to
 * the program, and data goes to the platform's per-user application data location.
 * prepareDataFolder creates that folder with its backup and template subfolders, then copies in
 * the delivered database and each template not yet present, stopping at the first failure.
 */
#include "data/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KXR_SHARE_FROM_BIN
// Relative to the program folder and resolved by cleanPath: a program in /opt/kxr/bin gives
// /opt/kxr/share/kxr.
#define KXR_SHARE_FROM_BIN "../share/kxr"
#endif

namespace Db {
namespace {

// Empty until setProgramFolder is called; setting it empty again falls back to the executable's
// folder.
QString g_folder;

// Copies a delivered file where none is; written under a temporary name first, so a copy cut
// short never passes for the file and blocks the next try.
bool seedFile(const QString& from, const QString& to, QString* why) {
    // An existing file is never overwritten, so the user's database and edited templates survive
    // every start.
    if (QFileInfo::exists(to)) return true;
    const QString part = to + QStringLiteral(".part");
    // Clears what a cut-short earlier copy left, since QFile::copy will not write over an existing
    // file.
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        if (why) *why = QStringLiteral("无法复制文件：") + QDir::toNativeSeparators(from);
        return false;
    }
    // The installed copy is read-only; the user's copy is theirs to change.
    QFile::setPermissions(part, QFile::permissions(part) | QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(part, to)) {
        // The temporary copy is not left beside the data when it cannot take its real name.
        QFile::remove(part);
        if (why) *why = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(to);
        return false;
    }
    return true;
}

} // namespace

QString programFolder() {
    if (!g_folder.isEmpty()) return g_folder;
    return QCoreApplication::applicationDirPath();
}
void setProgramFolder(const QString& folder) { g_folder = folder; }

// Only the marker's presence counts; its content is not read.
bool isPortable() { return QFileInfo::exists(QDir(programFolder()).filePath(PortableMarker)); }

QString deliveredFolder() {
    if (isPortable()) return programFolder();
    return QDir::cleanPath(QDir(programFolder()).filePath(QStringLiteral(KXR_SHARE_FROM_BIN)));
}

QString dataFolder() {
    if (isPortable()) return programFolder();
    // May be empty on a platform without such a location; prepareDataFolder treats empty as a
    // failure.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString databasePath() { return QDir(dataFolder()).filePath(FileName); }
QString backupFolder() { return QDir(dataFolder()).filePath(BackupFolderName); }
QString exportFolder() { return QDir(dataFolder()).filePath(ExportFolderName); }
QString templateFolder() { return QDir(dataFolder()).filePath(TemplateFolderName); }
QString helpFile(const QString& name) { return QDir(deliveredFolder()).filePath(name); }

bool prepareDataFolder(QString* why) {
    if (isPortable()) return true;
    const QString data = dataFolder();
    // mkpath also succeeds for folders that already exist, so every later start passes this step.
    if (data.isEmpty() || !QDir().mkpath(data) || !QDir().mkpath(backupFolder()) || !QDir().mkpath(templateFolder())) {
        if (why) *why = QStringLiteral("无法建立数据文件夹：") + QDir::toNativeSeparators(data);
        return false;
    }
    const QDir delivered(deliveredFolder());
    // The database is seeded before the templates; on failure why already holds seedFile's
    // message.
    if (!seedFile(delivered.filePath(FileName), databasePath(), why)) return false;
    const QDir templates(delivered.filePath(TemplateFolderName));
    // Only plain files; a missing delivered template folder gives an empty list and no error.
    for (const QString& name : templates.entryList(QDir::Files))
        if (!seedFile(templates.filePath(name), QDir(templateFolder()).filePath(name), why)) return false;
    return true;
}

} // namespace Db
