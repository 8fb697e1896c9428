/*
 * Implements the plain word lists and the one-row writer that every master table shares. Each list
 * accessor returns a function-local static List naming its table, column and refusal texts. save
 * trims the word, then inside a retried transaction checks new words for duplicates, writes the
 * row through write and records the change with Changes::words. ensure does the same check and add
 * inside the caller's transaction, and remove deletes the row before recording the change.
 */
#include "domain/master/words.h"
#include "domain/admin/changes.h"
#include "data/db.h"

// Writes: callers (the row writer and the deletes serve the modules that own their tables, and
// the word lists lb, dw and rklx are this module's)
namespace Words {

const List& categories() {
    static const List l{QStringLiteral("lb"), QStringLiteral("lb"), QStringLiteral("商品类别不可为空！"),
                        QStringLiteral("商品类别不可重复！")};
    return l;
}

const List& units() {
    static const List l{QStringLiteral("dw"), QStringLiteral("dw"), QStringLiteral("计量单位不可为空！"),
                        QStringLiteral("计量单位不可重复！")};
    return l;
}

const List& reasons() {
    static const List l{QStringLiteral("rklx"), QStringLiteral("lx"), QStringLiteral("异动原因不可为空！"),
                        QStringLiteral("异动原因不可重复！")};
    return l;
}

// Opens no transaction and takes no lock of its own, so it relies on the caller's; nothing is
// written or recorded when the word is already there.
void ensure(const List& list, const QString& word) {
    if (taken(list.table, list.column, word)) return;
    const qint64 id = write(list.table, {{list.column, word}}, std::nullopt);
    Changes::words(list.table, {id});
}

bool taken(const QString& table, const QString& column, const QString& word) {
    // "collate nocase" makes "KG" and "kg" the same word. Table and column are pasted into the SQL
    // text, so they must come from the code's own lists.
    return Db::exists(QStringLiteral("select %1 from %2 where %1=? collate nocase").arg(column, table), {word});
}

Sql::Select listQuery(const QString& table) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(table)).add(QStringLiteral("order by id"));
}

QStringList all(const QString& table, const QString& column) {
    QStringList out;
    for (Db::Rows q = Db::query(QStringLiteral("select %1 from %2 order by id").arg(column, table)); q.next();) out << q.text(0);
    return out;
}

qint64 write(const QString& table, const Values& values, std::optional<qint64> id) {
    QStringList columns;
    QVariantList bound;
    for (const auto& [column, value] : values) {
        columns << column;
        // Text values are bound through Sql::stored; every other type is bound as it comes.
        bound << (value.metaType().id() == QMetaType::QString ? QVariant(Sql::stored(value.toString())) : value);
    }
    if (!id)
        return Db::insert(QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                          bound);
    // Joining with "=?," and adding the format's last "=?" gives e.g. "update lb set lb=? where
    // id=?" for the columns [lb]; the id is appended as the last bound value. No row changed means
    // the row is gone.
    if (Db::exec(QStringLiteral("update %1 set %2=? where id=?").arg(table, columns.join(QStringLiteral("=?,"))),
                 bound << *id)
        == 0)
        throw Db::Error(QStringLiteral("没有可修改的记录"));
    return *id;
}

Saved save(const List& list, const QString& typed, std::optional<qint64> id) {
    const QString word = typed.trimmed();
    if (word.isEmpty()) return Refusal{list.emptyText, list.column};
    // Db::retried may run the lambda again, so each run opens its own transaction; returning a
    // refusal before commit leaves nothing written.
    return Db::retried([&]() -> Saved {
        Db::Transaction tx;
        if (!id) {
            // New rows are added one at a time, so the check stands against another PC's.
            Db::serialise(list.table);
            if (taken(list.table, list.column, word)) return Refusal{list.duplicateText, list.column, true};
        }
        // A rename (id given) skips the duplicate check.
        const qint64 saved = write(list.table, {{list.column, word}}, id);
        Changes::words(list.table, {saved});
        tx.commit();
        return saved;
    });
}

void deleteRow(const QString& table, qint64 id) {
    Db::retried([&] {
        Db::Transaction tx;
        if (Db::exec(QStringLiteral("delete from %1 where id=?").arg(table), {id}) == 0)
            throw Db::Error(QStringLiteral("没有可删除的记录"));
        tx.commit();
    });
}

void remove(const List& list, qint64 id) {
    // The change is recorded after deleteRow's transaction has committed, outside it.
    deleteRow(list.table, id);
    Changes::words(list.table, {id});
}

} // namespace Words
