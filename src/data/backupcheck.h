#pragma once
// Whether a file may take the place of the shop's database: a sound SQLite database that
// carries this program's application id and a schema version it can open, whose tables
// and columns are exactly those of the program's schema, with no triggers or views of its
// own. Reads the file only, through a private read-only connection.
#include <QByteArray>
#include <QString>

namespace BackupCheck {

enum class Result {
    Ok,        // may replace the database as it is
    Older,     // sound, of an older schema version: upgrade a copy, then check the copy
    Refused,   // `why` says what is wrong
};

// `schemaSql` builds the program's schema at its current version (db/schema.sql and the
// upgrades after it); its user_version is the newest version the program opens.
Result checkFile(const QString& path, const QString& schemaSql, QString* why = nullptr);
// The same for a database file's bytes.
Result checkBytes(const QByteArray& bytes, const QString& schemaSql, QString* why = nullptr);

} // namespace BackupCheck
