/*
 * Runs a caller's database work under a SQLite progress handler. Every few thousand engine steps,
 * the handler pumps the event loop and shows a cancellable dialog once the work has run long
 * enough. It stops the statement when the dialog is cancelled. Run holds the state shared between
 * run and the callback. Handler installs the callback for the duration of the work and removes it
 * again.
 */
#include "records/busy.h"
#include "data/db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSqlDriver>
#include <sqlite3.h>

namespace Busy {
namespace {

bool g_cancelForTesting = false;

sqlite3* handle() {
    const QVariant v = Db::connection().driver()->handle();
    // Only a SQLite driver hands back a sqlite3* here. For any other driver, nullptr means no
    // handler is installed and the work runs without a dialog.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

struct Run {
    QProgressDialog* dialog;
    QElapsedTimer started;
    QElapsedTimer lastPump;
    bool cancelled = false;
};

int onProgress(void* p) {
    auto* run = static_cast<Run*>(p);
    if (g_cancelForTesting) run->cancelled = true;
    // Pumping is throttled to once every 50 ms, and the dialog appears only after 400 ms.
    if (!run->cancelled && run->lastPump.elapsed() >= 50) {
        run->lastPump.restart();
        if (!run->dialog->isVisible() && run->started.elapsed() >= 400) run->dialog->show();
        // Until the modal window is up, input must not reach the windows behind it.
        QCoreApplication::processEvents(run->dialog->isVisible() ? QEventLoop::AllEvents
                                                                 : QEventLoop::ExcludeUserInputEvents);
        if (run->dialog->wasCanceled()) run->cancelled = true;
    }
    // A nonzero return makes SQLite interrupt the running statement.
    return run->cancelled ? 1 : 0;
}

// Removes the handler on every way out.
struct Handler {
    sqlite3* db;
    Handler(sqlite3* h, Run* run) : db(h) {
        // The callback runs every 10000 virtual-machine steps. In test mode it runs every step, so
        // the first call cancels.
        if (db) sqlite3_progress_handler(db, g_cancelForTesting ? 1 : 10000, onProgress, run);
    }
    ~Handler() {
        if (db) sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
};

} // namespace

bool run(QWidget* parent, const QString& label, const std::function<void()>& work) {
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("busy"));
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown by the progress reports, not by the dialog's own timer.
    dialog.setMinimumDuration(24 * 3600 * 1000);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    Run r{&dialog, {}, {}, false};
    r.started.start();
    r.lastPump.start();
    {
        Handler h(handle(), &r);
        try {
            work();
        } catch (...) {
            // After a cancel, the interrupt error that work throws is expected and swallowed. Any
            // other exception propagates.
            if (!r.cancelled) throw;
        }
    }
    dialog.hide();
    return !r.cancelled;
}

void setCancelForTesting(bool cancel) { g_cancelForTesting = cancel; }

} // namespace Busy
