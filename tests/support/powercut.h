#pragma once
// An SQLite VFS over the system's own that counts the syncs SQLite asks for and can cut the
// power: at a chosen write it throws away every write not yet synced — each file put back as
// its last sync left it — and ends the process on the spot, as SQLite's own crash tests do.
// Only SQLite's files are watched (the database, its log and journal, backups it writes);
// files written around SQLite count as written.
#include <QString>

namespace PowerCut {

// Makes the shim the default VFS: every SQLite connection opened from now on goes through it.
void install();
// Syncs and writes asked for since install().
qint64 syncs();
qint64 writes();
// Syncs of the files whose path begins with `path` (a database, its log and journal).
qint64 syncsOf(const QString& path);
// The syncs counted but not passed on: the disk taken out, for a benchmark.
void skipDiskSyncs(bool skip);
// At the `n`-th write from install() on (1 = the first), the power goes: nothing of that
// write or any unsynced one before it stays, and the process exits with ExitCode. Called
// before SQLite writes anything: only then is what each write replaces kept.
void cutAtWrite(qint64 n);
inline constexpr int ExitCode = 75;
// At the `n`-th write from install() on the process is killed (SIGKILL) before it writes: every
// write before it stays, as the system keeps them after any kill. A kill at a moment leaves
// the files as some write left them; picked by write, every such state is as likely as every
// other, however short the time the program spends in it.
void killAtWrite(qint64 n);

} // namespace PowerCut
