#pragma once
#include <QString>

namespace Db {

// Whether `path` is the database file or one of the files SQLite keeps beside it (-wal,
// -shm, -journal), however the path is spelled (relative, "..", links, letter case): the
// files themselves are compared, not the texts.
bool isDatabaseFile(const QString& path);

} // namespace Db
