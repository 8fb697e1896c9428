/*
 * Inserts, rewrites, re-states and deletes rows in the money ledger of a slip kind, using the
 * table and partner column taken from KindDesc. None of these functions opens a transaction, so
 * each runs in the caller's. Every write ends with a Changes::money notice naming the ids it
 * touched. write inserts a check-out's or top-up's rows already audited, while addEntered and
 * rewriteEntered take hand-entered values in a fixed positional order.
 */
#include "domain/finance/moneyrows.h"
#include "data/db.h"
#include "domain/admin/changes.h"

// Writes: fkfx, skfx (the ledger of the kind's slips)

namespace MoneyRows {

QList<qint64> write(const Slips::KindDesc& kind, const QList<Row>& rows) {
    // A check-out's sales row also keeps what was handed over (sx); made once, not per row.
    const auto statement = [&](bool handed) {
        return QStringLiteral("insert into %1 (shbj, rq, dh, %2, je, jsr, bz, ly, zhidan, fs, ckh, dn, bc%3) "
                              "values ('已审核', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%4)")
            .arg(kind.moneyLedger, kind.partnerField, handed ? QStringLiteral(", sx") : QString(),
                 handed ? QStringLiteral(", ?") : QString());
    };
    // For a non-sales kind both texts are the same, so the handed amount is never written.
    const QString plain = statement(false), withHanded = kind.sales() ? statement(true) : plain;
    QList<qint64> ids;
    for (const Row& r : rows) {
        // A handed amount on a row of a non-sales kind is ignored.
        const bool handed = kind.sales() && r.handed;
        // The order must follow the column list above, from rq through bc.
        QVariantList values{r.date, r.number, r.partner, qlonglong(r.amount.raw()), r.handler, r.remark, r.mark,
                            r.maker, r.method, r.reference, r.pc, r.shift};
        if (handed) values << qlonglong(r.handed->raw());
        ids << Db::insert(handed ? withHanded : plain, values);
    }
    // A single notice covers all rows, and no rows means no notice.
    if (!ids.isEmpty()) Changes::money(kind.moneyLedger, ids);
    return ids;
}

void drop(const Slips::KindDesc& kind, const QString& number, const QString& mark) {
    // The ids are collected before the delete, so the notice can name rows that no longer exist.
    QList<qint64> gone;
    for (Db::Rows q = Db::query(QStringLiteral("select id from %1 where dh=? and ly=?").arg(kind.moneyLedger), {number, mark});
         q.next();)
        gone << q.integer(0);
    Db::exec(QStringLiteral("delete from %1 where dh=? and ly=?").arg(kind.moneyLedger), {number, mark});
    if (!gone.isEmpty()) Changes::money(kind.moneyLedger, gone);
}

qint64 addEntered(const Slips::KindDesc& kind, const QVariantList& values) {
    // values must hold all twelve items, dn and bc included, to fill every placeholder.
    const qint64 id = Db::insert(QStringLiteral("insert into %1 (shbj, rq, dh, %2, je, jsr, bz, zhidan, fs, ckh, dn, bc) "
                                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                     .arg(kind.moneyLedger, kind.partnerField),
                                 values);
    Changes::money(kind.moneyLedger, {id});
    return id;
}

void rewriteEntered(const Slips::KindDesc& kind, qint64 id, const QVariantList& values) {
    // dn and bc are not part of this statement, so a rewrite keeps the row's PC and shift.
    Db::exec(QStringLiteral("update %1 set shbj=?, rq=?, dh=?, %2=?, je=?, jsr=?, bz=?, zhidan=?, fs=?, ckh=? where id=?")
                 .arg(kind.moneyLedger, kind.partnerField),
             QVariantList(values) << id);
    Changes::money(kind.moneyLedger, {id});
}

void setState(const Slips::KindDesc& kind, qint64 id, const QString& state) {
    Db::exec(QStringLiteral("update %1 set shbj=? where id=?").arg(kind.moneyLedger), {state, id});
    Changes::money(kind.moneyLedger, {id});
}

void remove(const Slips::KindDesc& kind, qint64 id) {
    Db::exec(QStringLiteral("delete from %1 where id=?").arg(kind.moneyLedger), {id});
    Changes::money(kind.moneyLedger, {id});
}

} // namespace MoneyRows
