/*
 * Validates, stores and queries hand-entered income and expense rows in szfx and the named items
 * in szxm. checkEntry and checkItem return a Refusal naming the box to fix before anything is
 * written. writeEntry splits the amount into se or ze through amountsOf, stamps the payment method
 * and announces the row through Changes::money, all in one retried transaction. Both deletes share
 * deleteRow, which runs the delete and its change notice together. The query builders only compose
 * Sql::Select objects and leave running them to the caller.
 */
#include "domain/finance/incomeexpense.h"
#include "domain/admin/changes.h"
#include "data/db.h"
#include "data/session.h"
#include "data/sql.h"
#include "domain/finance/methods.h"

#include <functional>

// Writes: szxm, szfx

namespace IncomeExpense {

namespace {

const QString KindEmpty = QStringLiteral("类别不可为空！");
const QString KindUnknown = QStringLiteral("类别只能是收入或支出！");
const QString ItemEmpty = QStringLiteral("项目不可为空！");
const QString AmountZero = QStringLiteral("金额不可为零！");
const QString AmountBad = QStringLiteral("金额格式不正确！");
const QString AmountNegative = QStringLiteral("金额不可为负数！");
const QString AmountTooLarge = QStringLiteral("金额超出范围！");
const QString HandlerEmpty = QStringLiteral("经办人不可为空！");
const QString ItemRepeated = QStringLiteral("项目不可重复！");

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

using Sql::stored;

} // namespace

std::optional<Refusal> checkEntry(const Entry& e) {
    const QString kind = e.kind.trimmed();
    if (kind.isEmpty()) return Refusal{KindEmpty, Field::Kind};
    // Any other word would be stored with its amount in neither column.
    if (kind != Income && kind != Expense) return Refusal{KindUnknown, Field::Kind};
    if (e.item.trimmed().isEmpty()) return Refusal{ItemEmpty, Field::Item};
    const auto& amount = e.amount;
    // A nullopt amount means the typed text did not parse, so it is reported as a bad format,
    // ahead of the zero and sign checks.
    if (!amount) return Refusal{AmountBad, Field::Amount};
    if (amount->isZero()) return Refusal{AmountZero, Field::Amount};
    if (amount->isNegative()) return Refusal{AmountNegative, Field::Amount};
    // An amount equal to MaxAmount passes; only one above it is refused.
    if (*amount > MaxAmount) return Refusal{AmountTooLarge, Field::Amount};
    if (e.handler.trimmed().isEmpty()) return Refusal{HandlerEmpty, Field::Handler};
    return std::nullopt;
}

// The default Decimal fills the unused column. For example, an Income kind typed with surrounding
// spaces and 12.50 gives se 12.50 and a default ze. An unknown kind gets defaults in both, which
// checkEntry keeps from being saved.
Amounts amountsOf(const QString& kind, Decimal amount) {
    const QString k = kind.trimmed();
    if (k == Income) return {amount, Decimal()};
    if (k == Expense) return {Decimal(), amount};
    return {};
}

// Any kind other than Income, including an empty or unknown one, reads ze.
Decimal amountOf(const QString& kind, Decimal se, Decimal ze) { return kind.trimmed() == Income ? se : ze; }

qint64 writeEntry(const Entry& e, qint64 id) {
    // Rounded to two places before the split. An entry with no amount would store defaults, so the
    // entry is expected to have passed checkEntry. The values are built outside the retried
    // lambda, so every attempt reuses them.
    const Amounts a = amountsOf(e.kind, e.amount.value_or(Decimal()).round2());
    const QVariantList values{stored(e.date),          stored(e.kind.trimmed()),        stored(e.item),
                              qlonglong(a.se.raw()),   qlonglong(a.ze.raw()),           stored(e.handler.trimmed()),
                              stored(e.remark.trimmed()), stored(Session::operatorName())};
    // Db::retried reruns the whole lambda, so the transaction and the method stamp are taken
    // afresh on each attempt.
    return Db::retried([&] {
        Db::Transaction tx;
        // A new row falls in this PC's open shift; a corrected one stays where it was.
        const Methods::Stamp stamp = Methods::stamp(e.method, e.reference);
        // The first ten values match both statements below. Only the insert appends dn and bc, so
        // an update keeps the row's PC and shift.
        const QVariantList row = QVariantList(values) << stamp.method << stamp.reference;
        qint64 written = id;
        // When no row is updated, the id no longer exists and the throw abandons the transaction.
        if (id < 0)
            written = Db::insert(QStringLiteral("insert into szfx (rq, lb, xm, se, ze, jsr, bz, zhidan, fs, ckh, dn, bc) "
                                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                 QVariantList(row) << stamp.pc << stamp.shift);
        else if (Db::exec(QStringLiteral("update szfx set rq=?, lb=?, xm=?, se=?, ze=?, jsr=?, bz=?, zhidan=?, fs=?, ckh=? where id=?"),
                          QVariantList(row) << id)
                 == 0)
            throw Db::Error(QStringLiteral("没有可修改的记录"));
        // The change notice sits inside the transaction, so it commits or rolls back with the row.
        Changes::money(QStringLiteral("szfx"), {written});
        tx.commit();
        return written;
    });
}

namespace {
// One row of szfx or szxm deleted, and said so.
void deleteRow(const QString& table, qint64 id, const std::function<void()>& announce) {
    // An id that no longer exists still deletes nothing and still runs announce.
    Db::retried([&] {
        Db::Transaction tx;
        Db::exec(QStringLiteral("delete from %1 where id=?").arg(table), {id});
        // The notice runs before commit, so a failure there also undoes the delete.
        announce();
        tx.commit();
    });
}
} // namespace

void deleteEntry(qint64 id) {
    deleteRow(QStringLiteral("szfx"), id, [id] { Changes::money(QStringLiteral("szfx"), {id}); });
}

Sql::Select entriesQuery(const Filter& f) {
    Sql::Where w;
    w.like(QStringLiteral("xm"), f.item).like(QStringLiteral("jsr"), f.handler);
    // AllKinds or any other value adds no kind condition, so rows of both kinds are selected.
    if (f.kind == Income || f.kind == Expense) w.add(QStringLiteral("lb=?"), {f.kind});
    w.within(QStringLiteral("rq"), f.dates);
    return Sql::Select(QStringLiteral("SELECT * FROM szfx")).add(w).add(QStringLiteral("order by id"));
}

// The day is compared as yyyy-MM-dd text, the form in which Entry keeps its date.
Sql::Select entriesOfDay(const QDate& day) {
    return Sql::Select(QStringLiteral("SELECT * FROM szfx"))
        .add(QStringLiteral("where rq=?"), {day.toString(DateFormat)})
        .add(QStringLiteral("order by id"));
}

Sql::Select itemsQuery() { return Sql::Select(QStringLiteral("SELECT * FROM szxm")).add(QStringLiteral("order by id")); }

std::optional<Refusal> checkItem(const QString& kind, const QString& name) {
    const QString k = kind.trimmed();
    const QString n = name.trimmed();
    // Unlike checkEntry, the kind only has to be non-empty here; it is not limited to Income or
    // Expense.
    if (k.isEmpty()) return Refusal{KindEmpty, Field::Kind};
    if (n.isEmpty()) return Refusal{ItemEmpty, Field::Item};
    // The stored values are trimmed, so the check compares trimmed values too.
    if (Db::exists(QStringLiteral("select lb,xm from szxm where lb=? collate nocase and xm=? collate nocase"), {k, n}))
        return Refusal{ItemRepeated, Field::Item, true};
    return std::nullopt;
}

// No duplicate check is made here, so the pair is expected to have passed checkItem.
qint64 addItem(const QString& kind, const QString& name) {
    return Db::retried([&] {
        Db::Transaction tx;
        const qint64 id =
            Db::insert(QStringLiteral("insert into szxm (lb, xm) values (?, ?)"), {stored(kind.trimmed()), stored(name.trimmed())});
        Changes::words(QStringLiteral("szxm"), {id});
        tx.commit();
        return id;
    });
}

void deleteItem(qint64 id) {
    deleteRow(QStringLiteral("szxm"), id, [id] { Changes::words(QStringLiteral("szxm"), {id}); });
}

} // namespace IncomeExpense
