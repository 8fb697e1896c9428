#pragma once
// SQLite statements kept prepared by their text for the next call of the same text: SQLite
// then skips parsing and planning it again. A statement still being read is never handed out
// a second time; a nested call of the same text gets one of its own.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Db {

class StatementCache {
    struct Entry;

public:
    // A statement in use; reset, its values cleared, and back to the cache when it goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& o) noexcept;
        Lease& operator=(Lease&& o) noexcept;
        ~Lease();
        // nullptr once the connection closed under it.
        sqlite3_stmt* get() const;
        // Keeps a text value's bytes while the statement may read them.
        const QByteArray& keep(QByteArray bytes);

    private:
        friend class StatementCache;
        void giveBack();
        StatementCache* cache_ = nullptr;
        std::shared_ptr<Entry> e_;
    };

    ~StatementCache();
    // The statement of `sql` prepared on `h`; false with the engine's text when it does not
    // prepare (nothing kept then).
    bool take(sqlite3* h, const QString& sql, Lease* out, QString* why);
    // Finalizes every statement (the connection closes), those in use too: their leases then
    // hold nothing.
    void clear();

private:
    struct Entry {
        sqlite3_stmt* st = nullptr;
        QString sql;
        bool cached = false;
        bool busy = false;
        quint64 used = 0;
        std::vector<QByteArray> texts;
    };
    void finalize(Entry& e);
    static constexpr int Capacity = 200;
    QHash<QString, std::shared_ptr<Entry>> entries_;
    std::unordered_set<Entry*> live_;   // every prepared statement, cached or not
    quint64 clock_ = 0;
};

} // namespace Db
