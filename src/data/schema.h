#pragma once
// The schema scripts behind Db: db/schema.sql (version 1), db/upgrades/NNNN-<what>.sql (each
// raises the version by one, 0002 brings 1 to 2) and db/seed.sql (rows of a new database).
#include <QString>
#include <QStringList>

struct sqlite3;

namespace Db::Schema {

QString baseScript();
QString seedScript();
// The upgrade scripts in order ([0] brings version 1 to 2); false with a reason when the
// files do not form a chain 0002, 0003, … or cannot be read.
bool upgrades(QStringList* scripts, QString* why = nullptr);
// Runs the upgrades that follow version `from` inside the caller's transaction, setting
// user_version after each, then fills the goods' stored sort keys that are missing; false
// with the engine's text.
bool runUpgrades(sqlite3* handle, int from, const QStringList& scripts, QString* why = nullptr);
// The newest schema as one script: the base, then every upgrade with its version.
QString currentScript();
// Brings a closed database file of an older version to the newest, in one transaction.
bool upgradeFile(const QString& path, QString* why = nullptr);

} // namespace Db::Schema
