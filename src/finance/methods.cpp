/*
 * Manages the payment methods in skfs: listing them, saving, removing, and stamping the money rows
 * that use them. A save or removal runs in one transaction. It locks the method's row, or
 * serialises skfs for a new method, and then checks names, use by money rows, and that some other
 * plain, offered method remains. Only after those checks does it write, journal, notify Changes
 * and commit. A refusal returns before commit, so nothing is written. stamp reads the method under
 * a shared lock as a money row is written.
 */
#include "finance/methods.h"
#include "admin/changes.h"
#include "admin/journal.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "data/sql.h"
#include "finance/shifts.h"

namespace Methods {

using Sql::stored;
namespace {

// The column order must match the indices in methodOf.
const QString Columns = QStringLiteral("id, mc, lx, zl, qx, yc, xh");

Method methodOf(const Db::Rows& q) {
    // Flags are stored as integers, and any nonzero value reads as true.
    return Method{q.integer(0), q.text(1), q.text(2), q.integer(3) != 0, q.integer(4) != 0, q.integer(5) != 0,
                  int(q.integer(6))};
}

std::optional<Method> byId(qint64 id, bool lock) {
    // With lock, "for update" holds the row until the transaction ends.
    Db::Rows q = Db::query(QStringLiteral("select %1 from skfs where id=?%2").arg(Columns, lock ? QStringLiteral(" for update") : QString()),
                           {id});
    if (!q.next()) return std::nullopt;
    return methodOf(q);
}

QString yesNo(bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); }

// A method as the journal shows it.
QString journalText(const Method& m) {
    return Journal::join({Journal::pair(QStringLiteral("名称"), m.name), Journal::pair(QStringLiteral("找零"), yesNo(m.givesChange)),
                          Journal::pair(QStringLiteral("计入钱箱"), yesNo(m.inDrawer)),
                          Journal::pair(QStringLiteral("隐藏"), yesNo(m.hidden)),
                          Journal::pair(QStringLiteral("序号"), QString::number(m.order))});
}

// Whether any method but `id` is offered.
// Another method that takes a plain amount is offered: stored value and points alone cannot
// take a payment.
bool othersOffered(qint64 id) { return Db::exists(QStringLiteral("select 1 from skfs where yc=0 and lx='' and id<>?"), {id}); }

// Returns a refusal text or the saved id. A new method has id 0, so the duplicate-name check
// covers every row. Renaming is refused while money rows hold the old name, because inUse finds
// those rows by name.
std::variant<QString, qint64> saveOnce(const Method& typed) {
    Method m = typed;
    m.name = m.name.trimmed();
    if (m.name.isEmpty()) return NameEmpty;
    if (!Kinds.contains(m.kind)) return KindBad;
    // What a ledger pays never goes through the drawer.
    if (spendsLedger(m.kind)) m.givesChange = m.inDrawer = false;
    Db::Transaction tx;
    std::optional<Method> before;
    if (m.id != 0) {
        before = byId(m.id, true);
        if (!before) return Gone.arg(m.name);
    } else {
        // New methods one at a time, so that the check stands against another PC's.
        Db::serialise(QStringLiteral("skfs"));
    }
    if (Db::exists(QStringLiteral("select 1 from skfs where mc=? collate nocase and id<>?"), {m.name, m.id})) return NameTaken;
    if (before && before->name != m.name && inUse(before->name)) return UsedNoRename.arg(before->name);
    // Hiding a method or making it a ledger kind is refused when no other visible plain method
    // would remain.
    if ((m.hidden || spendsLedger(m.kind)) && !othersOffered(m.id)) return LastOne;
    const QVariantList values{stored(m.name), stored(m.kind), int(m.givesChange), int(m.inDrawer), int(m.hidden)};
    if (!before) {
        // A new method goes after the last in order: with max xh 5, it gets 6. An update keeps the
        // order passed in.
        m.order = Db::scalar(QStringLiteral("select coalesce(max(xh), 0) + 1 from skfs")).toInt();
        m.id = Db::insert(QStringLiteral("insert into skfs (mc, lx, zl, qx, yc, xh) values (?, ?, ?, ?, ?, ?)"),
                          QVariantList(values) << m.order);
        Journal::record(Journal::What::MethodAdd, m.name, {}, journalText(m));
    } else {
        Db::exec(QStringLiteral("update skfs set mc=?, lx=?, zl=?, qx=?, yc=?, xh=? where id=?"),
                 QVariantList(values) << m.order << m.id);
        Journal::record(Journal::What::MethodChange, before->name, journalText(*before), journalText(m));
    }
    Changes::methods({m.id});
    tx.commit();
    return m.id;
}

// Returns nullopt both on success and when the id is already gone. The journal row is written
// before the delete, inside the same transaction.
std::optional<QString> removeOnce(qint64 id) {
    Db::Transaction tx;
    // Locked: a money row written meanwhile on another PC holds the method (stamp) until it is
    // in, and is then seen here.
    const std::optional<Method> m = byId(id, true);
    if (!m) return std::nullopt;
    if (inUse(m->name)) return UsedNoDelete.arg(m->name);
    // The last-one rule applies only when the method removed is itself visible and plain.
    if (!m->hidden && !spendsLedger(m->kind) && !othersOffered(id)) return LastOne;
    Journal::record(Journal::What::MethodDelete, m->name, journalText(*m));
    Db::exec(QStringLiteral("delete from skfs where id=?"), {id});
    Changes::methods({id});
    tx.commit();
    return std::nullopt;
}

} // namespace

QList<Method> all(bool withHidden) {
    QList<Method> out;
    // Hidden methods are excluded unless asked for, and the rest are ordered by xh, then id.
    Db::Rows q = Db::query(QStringLiteral("select %1 from skfs%2 order by xh, id")
                               .arg(Columns, withHidden ? QString() : QStringLiteral(" where yc=0")));
    while (q.next()) out << methodOf(q);
    return out;
}

QList<Method> plain() {
    QList<Method> out = all();
    out.removeIf([](const Method& m) { return spendsLedger(m.kind); });
    return out;
}

QString defaultName() {
    // Prefers the Cash method when it is offered, then the first plain method in order, then "".
    const QList<Method> offered = plain();
    for (const Method& m : offered)
        if (m.name == Cash) return m.name;
    return offered.isEmpty() ? QString() : offered.first().name;
}

QString kindCaption(const QString& kind) { return kind.isEmpty() ? QStringLiteral("普通") : kind; }

Sql::Select listQuery() { return Sql::Select(QStringLiteral("SELECT * FROM skfs")).add(QStringLiteral("order by xh, id")); }

bool inUse(const QString& name) {
    // A method counts as used when any of these four tables has a row whose fs equals its exact
    // name.
    for (const char* table : {"skfx", "fkfx", "szfx", "jbmx"})
        if (Db::exists(QStringLiteral("select 1 from %1 where fs=?").arg(QLatin1String(table)), {name})) return true;
    return false;
}

std::variant<QString, qint64> save(const Method& m) {
    return Db::retried([&] { return saveOnce(m); });
}

std::optional<QString> remove(qint64 id) {
    return Db::retried([&] { return removeOnce(id); });
}

// Matches the exact stored name and throws Missing when none matches. A ledger kind is refused
// unless ledgerAllowed. The stamp carries the trimmed reference, this PC's name and the current
// shift id.
Stamp stamp(const QString& method, const QString& reference, bool ledgerAllowed) {
    Db::Rows q = Db::query(QStringLiteral("select mc, lx from skfs where mc=? for share"), {stored(method)});
    if (!q.next()) throw Missing(Gone.arg(method));
    if (!ledgerAllowed && spendsLedger(q.text(1))) throw Missing(LedgerOnlyAtTill.arg(q.text(0)));
    return Stamp{q.text(0), q.text(1), stored(reference.trimmed()), PcSettings::pcName(), Shifts::currentId()};
}

} // namespace Methods
