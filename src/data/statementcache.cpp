/*
 * Hands out prepared SQLite statements keyed by their SQL text, through move-only leases that give
 * them back when they go. take() reuses a cached entry that is not busy, or else prepares a new
 * statement. A new text is cached, and at capacity the least recently used idle entry is dropped.
 * A text whose cached entry is busy gets an uncached statement, which is finalized when its lease
 * returns it. live_ tracks every prepared statement so that clear() can finalize even leased ones;
 * those leases keep their Entry alive by shared_ptr but then hold a null statement.
 */
#include "data/statementcache.h"

#include <sqlite3.h>

#include <utility>

namespace Db {

StatementCache::Lease::Lease(Lease&& o) noexcept
    : cache_(std::exchange(o.cache_, nullptr)), e_(std::move(o.e_)) {}

// The target first gives back whatever it held. The self check keeps a lease from returning its
// own statement and then taking over an empty one.
StatementCache::Lease& StatementCache::Lease::operator=(Lease&& o) noexcept {
    if (this != &o) {
        giveBack();
        cache_ = std::exchange(o.cache_, nullptr);
        e_ = std::move(o.e_);
    }
    return *this;
}

StatementCache::Lease::~Lease() { giveBack(); }

sqlite3_stmt* StatementCache::Lease::get() const { return e_ ? e_->st : nullptr; }

// The entry must be present (a lease from take()). The bytes live in the entry until giveBack
// clears them after the statement is reset.
const QByteArray& StatementCache::Lease::keep(QByteArray bytes) {
    e_->texts.push_back(std::move(bytes));
    return e_->texts.back();
}

void StatementCache::Lease::giveBack() {
    if (!e_) return;
    // A null statement means clear() already finalized it; only the lease's own pointers are
    // dropped then.
    if (e_->st) {
        // Reset: a statement left open would hold its read transaction.
        sqlite3_reset(e_->st);
        // Bindings are cleared before `texts`, so the statement no longer points into bytes about
        // to be freed.
        sqlite3_clear_bindings(e_->st);
        e_->texts.clear();
        // A cached entry only becomes free again. An uncached one is held by no map and would
        // otherwise stay prepared.
        if (e_->cached) e_->busy = false;
        else if (cache_) cache_->finalize(*e_);
    }
    cache_ = nullptr;
    e_.reset();
}

StatementCache::~StatementCache() { clear(); }

void StatementCache::finalize(Entry& e) {
    // Removing it from live_ keeps clear() from finalizing it a second time.
    live_.erase(&e);
    sqlite3_finalize(e.st);
    e.st = nullptr;
    e.texts.clear();
}

// Example: the same text taken while its first lease is still open finds the entry busy, so a
// second statement is prepared. Because `it` was found, that statement is not cached, and it is
// finalized when its lease goes.
bool StatementCache::take(sqlite3* h, const QString& sql, Lease* out, QString* why) {
    auto lease = [&](std::shared_ptr<Entry> e) {
        e->busy = true;
        // clock_ only grows, so a lower `used` means an entry leased longer ago; eviction relies
        // on this.
        e->used = ++clock_;
        *out = Lease();
        out->cache_ = this;
        out->e_ = std::move(e);
        return true;
    };
    const auto it = entries_.constFind(sql);
    if (it != entries_.cend() && !(*it)->busy) return lease(*it);

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(h, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
        if (why) *why = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return false;
    }
    // One statement a call, as a driver runs them: what follows the first is refused, not skipped.
    const QByteArray rest = QByteArray(tail).trimmed();
    // Text with no statement in it (blank or comment only) leaves st null and is refused as empty.
    // A second statement after the first is refused.
    if (!st || !(rest.isEmpty() || rest == ";")) {
        if (why) *why = st ? QStringLiteral("一次只能执行一条语句") : QStringLiteral("语句为空");
        sqlite3_finalize(st);
        return false;
    }
    auto e = std::make_shared<Entry>();
    e->st = st;
    e->sql = sql;
    live_.insert(e.get());
    if (it == entries_.cend()) {
        // Only idle entries can be evicted. When all 200 are busy, nothing goes and the map grows
        // past Capacity.
        if (entries_.size() >= Capacity) {
            auto oldest = entries_.end();
            for (auto i = entries_.begin(); i != entries_.end(); ++i)
                if (!(*i)->busy && (oldest == entries_.end() || (*i)->used < (*oldest)->used)) oldest = i;
            if (oldest != entries_.end()) {
                finalize(**oldest);
                entries_.erase(oldest);
            }
        }
        e->cached = true;
        entries_.insert(sql, e);
    }
    return lease(std::move(e));
}

void StatementCache::clear() {
    // Leased statements are finalized too. Their entries survive through the leases with st null,
    // so giveBack skips them.
    for (Entry* e : live_) {
        sqlite3_finalize(e->st);
        e->st = nullptr;
        e->texts.clear();
    }
    live_.clear();
    entries_.clear();
}

} // namespace Db
