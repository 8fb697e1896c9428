#pragma once
// The engine behind Db, for the data layer only (tests and benchmarks that measure against
// the bare engine may look too): the Qt SQL connection, SQLite's own handle, and the watch
// that lets a long statement report progress and be stopped.
#include "data/db.h"

#include <QSqlDatabase>

struct sqlite3;

namespace Db {

QSqlDatabase connection();   // opened if closed; throws Error
sqlite3* handle();           // the open connection's SQLite handle; nullptr when none
int longReadConnections();   // connections opened aside for long reads so far (kept between them)

// Calls the progress's tick while statements run on the connection, for its lifetime, and
// stops the running statement when the tick says so.
class Watch {
public:
    explicit Watch(const Progress& p);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool stopped() const { return stopped_; }
    // On the server: a row arrived; ticks now and then.
    void rowArrived() {
        if (p_.tick && !stopped_ && ++rows_ % 256 == 0 && !p_.tick()) stopped_ = true;
    }

private:
    static int call(void* self);
    Progress p_;
    sqlite3* h_ = nullptr;
    bool stopped_ = false;
    qint64 rows_ = 0;
};

// Runs `f` under a watch: a statement the progress stopped throws Cancelled, whatever the
// engine said.
template <class F> void watched(const Progress& p, F&& f) {
    Watch w(p);
    try {
        f();
    } catch (const Error&) {
        if (w.stopped()) throw Cancelled{};
        throw;
    }
    if (w.stopped()) throw Cancelled{};
}

} // namespace Db
