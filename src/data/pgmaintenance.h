#pragma once
// Backup, restore and compaction of a shop database on the server, with the server's own
// tools: pg_dump and pg_restore of the server's major version, VACUUM.
#include <QString>

namespace Pg {

// The open shop database into a file of pg_dump's custom format; false with a reason (also
// when no pg_dump of the server's version is installed).
bool dump(const QString& path, QString* why = nullptr);
// Puts a dump of a shop database in place of the open one, in one transaction, while no other
// PC is connected; the connection is reopened afterwards. False with a reason, and then the
// database is as it was.
bool restore(const QString& path, QString* why = nullptr);
// The server's own compaction: VACUUM (ANALYZE), online. False with a reason.
bool vacuum(QString* why = nullptr);
// Tests: pg_dump and pg_restore are looked for in this folder only ("" restores the search).
void setToolFolder(const QString& folder);

} // namespace Pg
