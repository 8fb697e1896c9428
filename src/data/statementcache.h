#pragma once
// Statements kept prepared by their text for the next call of the same text: SQLite then
// skips parsing and planning it again. A statement still being read is never handed out a
// second time; a nested call of the same text gets one of its own.
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>

class QSqlDatabase;

namespace Db {

class StatementCache {
public:
    // A statement in use; back to the cache (reset, its values kept for the next binding)
    // when it goes.
    class Lease {
    public:
        explicit Lease(std::shared_ptr<QSqlQuery> q) : q_(std::move(q)) {}   // not from a cache
        Lease(Lease&& o) noexcept;
        Lease& operator=(Lease&& o) noexcept;
        ~Lease();
        QSqlQuery& operator*() const { return *q_; }
        QSqlQuery* operator->() const { return q_.get(); }
        bool prepared() const { return prepared_; }

    private:
        friend class StatementCache;
        void giveBack();
        StatementCache* cache_ = nullptr;
        std::shared_ptr<QSqlQuery> q_;
        QString key_;
        quint64 generation_ = 0;
        bool prepared_ = true;
    };

    // A forward-only statement of `sql` prepared on `db` for `count` values. One that fails
    // to prepare comes back unprepared with its error, and is not kept.
    Lease take(const QSqlDatabase& db, const QString& sql, int count);
    // Drops every statement kept (the connection closes); those in use are dropped when they go.
    void clear();

private:
    struct Entry {
        std::shared_ptr<QSqlQuery> q;
        bool busy = false;
        quint64 used = 0;
    };
    static constexpr int Capacity = 200;
    QHash<QString, Entry> entries_;
    quint64 generation_ = 1;
    quint64 clock_ = 0;
};

} // namespace Db
