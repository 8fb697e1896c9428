#pragma once
// Work on the database file as a whole: restore from a backup and compaction. Both write
// the new content beside the database first and swap it in with one rename, so the
// program's file name always holds a working database, whatever step fails.
#include <QString>
#include <functional>

namespace DbFile {

// Puts `source` in place of `target` in one rename, replacing it. False when it fails;
// `target` is then untouched.
bool replace(const QString& source, const QString& target);

// Tests: replaces the rename step (return false to simulate a failed rename).
using Replacer = std::function<bool(const QString& source, const QString& target)>;
void setReplacer(Replacer r);

// Restores the database from a backup file: the file must be a database of this program
// (BackupCheck: tables and columns, schema version, integrity) and not the database itself.
// Closes the connection for the swap and reopens it. On failure the database is unchanged.
bool restoreFrom(const QString& backupPath, QString* why = nullptr);

// The newest backup in the backup folder that a restore would take (by its time); "" when none.
QString newestBackup();
// Copies the database file as it is (a damaged one, before a restore replaces it) into the
// backup folder; the copy's path, "" when it could not be made.
QString keepCopy();

// Rewrites the database compactly into databasePath() + ".tmp" and swaps it in; the
// connection is reopened afterwards. On failure the database is unchanged.
bool compact(QString* why = nullptr);

// The temporary files beside the database.
QString compactPath();   // databasePath() + ".tmp"
QString restorePath();   // databasePath() + ".restore"

} // namespace DbFile
