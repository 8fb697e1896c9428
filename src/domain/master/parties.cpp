/*
 * Builds the three address books and the statements the lists, pickers and query dialog run over
 * them, and writes entries. saveEntry runs checkEntry first; only then, inside Db::retried, it
 * opens a transaction, serialises the table and tests the name for a new row, writes, records the
 * change through Changes::parties and commits. A refusal returned inside the transaction leaves it
 * without a commit. remove deletes, then records the change.
 */
#include "domain/master/parties.h"
#include "domain/admin/changes.h"
#include "data/db.h"

// Writes: ghs, kh, yg (through its books)
namespace Parties {

const Book& suppliers() {
    // A function-local static, built on the first call, so the returned reference stays valid for
    // the rest of the program.
    static const Book b{QStringLiteral("ghs"), QStringLiteral("mc"), QStringLiteral("名称不可为空！"),
                        QStringLiteral("厂商名称不可重复！")};
    return b;
}

const Book& customers() {
    static const Book b{QStringLiteral("kh"), QStringLiteral("mc"), QStringLiteral("名称不可为空！"),
                        QStringLiteral("客户名称不可重复！")};
    return b;
}

const Book& employees() {
    // The trailing true sets sexRequired, so checkEntry also demands an xb text for employees.
    static const Book b{QStringLiteral("yg"), QStringLiteral("xm"), QStringLiteral("姓名不可为空！"),
                        QStringLiteral("员工姓名不可重复！"), true};
    return b;
}


// The typed text is bound through Sql::contains, and the <>'' test keeps entries without a name
// out even when nothing is typed.
Sql::Select named(const QString& table, const QString& nameField, const QString& typed) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(table))
        .add(QStringLiteral("where ") + nameField + Sql::LikeEscape + QStringLiteral(" and ") + nameField
                 + QStringLiteral("<>''"),
             {Sql::contains(typed)})
        .add(QStringLiteral("order by id"));
}

Sql::Select queryFor(const QString& table, const QList<QueryBox>& boxes) {
    Sql::Select s(QStringLiteral("SELECT * FROM ") + table);
    bool first = true;
    for (const QueryBox& b : boxes) {
        if (b.sexChoice) {
            // "全部", or any text other than 男 or 女, adds no condition.
            if (b.text == u"男" || b.text == u"女") s.add(QStringLiteral("and xb=?"), {b.text});
            continue;
        }
        // The first box that is not the sex choice opens the where clause and is always added,
        // even when its text is empty; later boxes add a condition only when their trimmed text is
        // not empty.
        if (first) {
            s.add(QStringLiteral("where ") + b.field + Sql::LikeEscape, {Sql::contains(b.text)});
            s.add(QStringLiteral("and ") + b.field + QStringLiteral("<>''"));
            first = false;
        } else if (!b.text.trimmed().isEmpty()) {
            s.add(QStringLiteral("and ") + b.field + Sql::LikeEscape, {Sql::contains(b.text)});
        }
    }
    return s.add(QStringLiteral("order by id"));
}

std::optional<Words::Refusal> checkEntry(const Book& book, const Entry& e) {
    if (e.texts.value(book.nameField).isEmpty()) return Words::Refusal{book.emptyName, book.nameField};
    if (book.sexRequired && e.texts.value(QStringLiteral("xb")).isEmpty())
        return Words::Refusal{SexEmpty, QStringLiteral("xb")};
    return std::nullopt;
}

Words::Saved saveEntry(const Book& book, const Entry& e, std::optional<qint64> id) {
    if (auto refused = checkEntry(book, e)) return *refused;
    Words::Values values;
    // Every text column of the entry is written as it stands; the salary goes in as jbgz, rounded
    // to two decimals and stored as its raw integer.
    for (auto it = e.texts.cbegin(); it != e.texts.cend(); ++it) values.append({it.key(), it.value()});
    if (e.salary) values.append({QStringLiteral("jbgz"), qlonglong(e.salary->round2().raw())});
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        if (!id) {
            // New rows are added one at a time, so the check stands against another PC's.
            Db::serialise(book.table);
            if (nameTaken(book.table, book.nameField, e.texts.value(book.nameField)))
                return Words::Refusal{book.duplicate, book.nameField, true};
        }
        const qint64 saved = Words::write(book.table, values, id);
        // The change is recorded inside the same transaction, so it is committed together with the
        // row or not at all.
        Changes::parties(book.table, {saved});
        tx.commit();
        return saved;
    });
}

void remove(const Book& book, qint64 id) {
    Words::deleteRow(book.table, id);
    Changes::parties(book.table, {id});
}

std::unique_ptr<Db::Prepared> importRows(const Book& book, const QStringList& fields) {
    // For example, kh with fields {mc, dh} gives "insert into kh (mc,dh) values (?,?)": one
    // placeholder per field, in the fields' order.
    return std::make_unique<Db::Prepared>(QStringLiteral("insert into %1 (%2) values (%3)")
                                              .arg(book.table, fields.join(u','),
                                                   QStringList(fields.size(), QStringLiteral("?")).join(u',')));
}

} // namespace Parties
