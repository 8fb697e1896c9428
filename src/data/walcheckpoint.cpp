#include "data/walcheckpoint.h"

#include <QThread>
#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace WalCheckpoint {
namespace {

struct Aside {
    std::mutex lock;
    std::condition_variable wake;
    bool wanted = false;
    bool quit = false;
    QString file;
    // Its own connection, opened and closed by the thread; interrupted under `lock`.
    sqlite3* handle = nullptr;
    std::unique_ptr<QThread> thread;
};

// Never destroyed: a thread still running at the program's end ends with it.
Aside& aside() {
    static auto* a = new Aside;
    return *a;
}

void run(Aside& a, const QByteArray& file) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    } else {
        sqlite3_close(h);
        h = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.handle = h;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(a.lock);
            a.wake.wait(hold, [&] { return a.wanted || a.quit; });
            if (a.quit) break;
            a.wanted = false;
        }
        // Passive: never waits for the tills' writes nor for a report's snapshot; what a reader
        // still needs is copied by a later one.
        if (h) sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> hold(a.lock);
    a.handle = nullptr;
    sqlite3_close(h);
}

} // namespace

bool request(const QString& file) {
    if (file.isEmpty()) return false;
    Aside& a = aside();
    if (a.thread && a.file != file) stop();
    if (!a.thread) {
        a.file = file;
        a.quit = false;
        a.wanted = false;
        const QByteArray name = file.toUtf8();
        a.thread.reset(QThread::create([&a, name] { run(a, name); }));
        a.thread->start(QThread::IdlePriority);
    }
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.wanted = true;
    }
    a.wake.notify_one();
    return true;
}

void stop() {
    Aside& a = aside();
    if (!a.thread) return;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.quit = true;
        if (a.handle) sqlite3_interrupt(a.handle);
    }
    a.wake.notify_one();
    a.thread->wait();
    a.thread.reset();
    a.file.clear();
}

} // namespace WalCheckpoint
