#pragma once
// Copies the SQLite write-ahead log into the database on a thread of the lowest priority, so a
// check-out never waits for the copy and its syncs.
#include <QString>

namespace WalCheckpoint {

// Asks for a passive checkpoint of `file` on the thread (started at the first request). False
// when it cannot be done aside (no file): the caller checkpoints itself.
bool request(const QString& file);
// Stops the thread and closes its connection; a checkpoint under way stops at its next page.
// Before the shop's own connection closes, so that closing removes the log.
void stop();

} // namespace WalCheckpoint
