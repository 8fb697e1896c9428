/*
 * Writes one change to a member's points or stored value as a ledger row (jfmx or czmx) and adds
 * the same change to the member's balance column on hy. Both statements go through the caller's
 * Run, with `schema` put before the table names, so the same code writes locally or to head
 * office.
 */
#include "domain/members/ledgerrows.h"
#include "data/sql.h"

// Writes: jfmx, czmx, hy (a ledger row and the balance it moves)

namespace Loyalty {

void writeLedgerRow(Ledger ledger, const LedgerRow& r, const Run& run, const QString& schema) {
    // Decimals are bound as their raw integer count.
    auto raw = [](Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); };
    using Sql::stored;
    if (ledger == Ledger::Points)
        run(QStringLiteral("insert into %1jfmx (hyid, rq, sj, dh, lx, jf, je, czy, bz) values (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(schema),
            {r.member, stored(r.date), stored(r.time), stored(r.number), r.kind, raw(r.change), raw(r.paid),
             stored(r.operatorName), stored(r.remark)});
    else
        run(QStringLiteral("insert into %1czmx (hyid, rq, sj, dh, lx, je, ss, zs, fs, czy, bz) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(schema),
            {r.member, stored(r.date), stored(r.time), stored(r.number), r.kind, raw(r.change), raw(r.paid), raw(r.bonus),
             stored(r.method), stored(r.operatorName), stored(r.remark)});
    const QString balance = ledger == Ledger::Points ? QStringLiteral("jf") : QStringLiteral("czye");
    // The balance moves by exactly the row's change, so hy.jf and hy.czye stay equal to the sums
    // of their ledgers.
    run(QStringLiteral("update %1hy set %2 = %2 + ? where id = ?").arg(schema, balance), {raw(r.change), r.member});
}

} // namespace Loyalty
