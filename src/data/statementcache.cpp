#include "data/statementcache.h"

#include <QSqlDatabase>

namespace Db {

StatementCache::Lease::Lease(Lease&& o) noexcept
    : cache_(std::exchange(o.cache_, nullptr)), q_(std::move(o.q_)), key_(std::move(o.key_)), generation_(o.generation_),
      prepared_(o.prepared_) {}

StatementCache::Lease& StatementCache::Lease::operator=(Lease&& o) noexcept {
    if (this != &o) {
        giveBack();
        cache_ = std::exchange(o.cache_, nullptr);
        q_ = std::move(o.q_);
        key_ = std::move(o.key_);
        generation_ = o.generation_;
        prepared_ = o.prepared_;
    }
    return *this;
}

StatementCache::Lease::~Lease() { giveBack(); }

void StatementCache::Lease::giveBack() {
    if (!q_) return;
    // Reset: a statement left open would hold its read transaction.
    q_->finish();
    if (cache_ && cache_->generation_ == generation_) {
        auto it = cache_->entries_.find(key_);
        if (it != cache_->entries_.end() && it->q == q_) it->busy = false;
    }
    cache_ = nullptr;
    q_.reset();
}

StatementCache::Lease StatementCache::take(const QSqlDatabase& db, const QString& sql, int count) {
    // The count is part of the key: a cached statement is always bound in full, so values
    // missing from a call are never taken from the one before.
    const QString key = QString::number(count) + u'\n' + sql;
    auto kept = [&](std::shared_ptr<QSqlQuery> q) {
        Lease l(std::move(q));
        l.cache_ = this;
        l.key_ = key;
        l.generation_ = generation_;
        return l;
    };
    auto it = entries_.find(key);
    if (it != entries_.end() && !it->busy) {
        it->busy = true;
        it->used = ++clock_;
        return kept(it->q);
    }
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        Lease l(std::move(q));
        l.prepared_ = false;
        return l;
    }
    if (it != entries_.end()) return Lease(std::move(q));
    if (entries_.size() >= Capacity) {
        auto oldest = entries_.end();
        for (auto e = entries_.begin(); e != entries_.end(); ++e)
            if (!e->busy && (oldest == entries_.end() || e->used < oldest->used)) oldest = e;
        if (oldest != entries_.end()) entries_.erase(oldest);
    }
    entries_.insert(key, Entry{q, true, ++clock_});
    return kept(std::move(q));
}

void StatementCache::clear() {
    entries_.clear();
    ++generation_;
}

} // namespace Db
