/*
 * Writes the stock columns of goods rows and builds the purchase–sales–stock statistics statement.
 * setStock writes one row and reports it through Changes::stock. Zeroing and unit conversion each
 * run one Db::Transaction inside Db::retried, record a journal line with stock before and after,
 * and commit only at the end. statisticsQuery only builds SQL, summing each ledger per goods key
 * and then across the three ledgers.
 */
#include "domain/records/stock.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "data/sql.h"
#include "domain/master/catalogue.h"

#include <optional>

namespace Stock {

void setStock(qint64 id, Decimal quantity, Decimal value) {
    Db::exec(QStringLiteral("update sp set kcsl=?,kcje=? where id=?"), {qlonglong(quantity.raw()), qlonglong(value.raw()), id});
    Changes::stock({id});
}

void setStock(qint64 id, Decimal quantity, Decimal value, Decimal unitCost) {
    Db::exec(QStringLiteral("update sp set kcsl=?, kcje=?, kcjg=? where id=?"),
             {qlonglong(quantity.raw()), qlonglong(value.raw()), qlonglong(unitCost.raw()), id});
    Changes::stock({id});
}

void emptyAll() { Db::exec(QStringLiteral("update sp\nset kcsl=0,kcje=0")); }

// The before-values are read inside the transaction, ahead of the updates, so the journal records
// the stock each row had just before zeroing.
static void zeroOnce(const QList<qint64>& ids) {
    Db::Transaction tx;
    QStringList was;
    for (qint64 id : ids) was << Journal::stockOf(id);
    Journal::record(Journal::What::StockZero, QStringLiteral("%1种商品").arg(ids.size()), Journal::join(was),
                    QStringLiteral("库存数量、库存金额归零"));
    for (qint64 id : ids) Db::exec(QStringLiteral("update sp set kcsl=0,kcje=0 where id=?"), {id});
    Changes::stock(ids);
    tx.commit();
}

void zeroStock(const QList<qint64>& ids) {
    // An empty list opens no transaction and writes no journal line.
    if (!ids.isEmpty()) Db::retried([&] { zeroOnce(ids); });
}

// ------------------------------------------------------------------ unit conversion

std::optional<Decimal> conversionTotal(Decimal base, Decimal quantity) {
    try {
        // For example, base 12 and quantity 2.5 give 30.00. An overflow in the product or the
        // rounding gives nullopt.
        return (base * quantity).round2();
    } catch (const DecimalOverflow&) {
        return std::nullopt;
    }
}

namespace {

struct GoodsRow {
    qint64 id = 0;
    QString unit;
    Decimal quantity;
    Decimal unitCost;
};

// Only the first row is read, and the statement must list id, unit, quantity and unit cost in that
// order.
std::optional<GoodsRow> readRow(const QString& sql, const QVariantList& values) {
    Db::Rows q = Db::query(sql, values);
    if (!q.next()) return std::nullopt;
    return GoodsRow{q.integer(0), q.text(1), q.dec(2), q.dec(3)};
}

ConversionResult refuse(const QString& text, ConversionResult::Field field) {
    ConversionResult r;
    r.refusal = text;
    r.field = field;
    return r;
}

} // namespace

static ConversionResult convertOnce(const Conversion& c) {
    const std::optional<Decimal>& base = c.base;
    const std::optional<Decimal>& quantity = c.quantity;

    Db::Transaction tx;
    // The current goods as stored now, not as the list showed them, locked against another PC's audit.
    const auto source = readRow(QStringLiteral("select id,dw,kcsl,kcjg from sp where id=? for update"), {c.sourceId});
    // The checks run in this order and the first failure names its box: source gone, zero stock,
    // empty target name, same unit (trimmed, case ignored), then base, then quantity. For base and
    // quantity, invalid or negative is refused before zero.
    if (!source) return refuse(Text::SourceGone, ConversionResult::Source);
    if (source->quantity.isZero()) return refuse(Text::SourceZero, ConversionResult::Source);
    if (c.name.trimmed().isEmpty()) return refuse(Text::TargetEmpty, ConversionResult::Target);
    if (source->unit.trimmed().compare(c.unit.trimmed(), Qt::CaseInsensitive) == 0)
        return refuse(Text::SameUnit, ConversionResult::Unit);
    if (!base || base->isNegative()) return refuse(Text::BaseInvalid, ConversionResult::Base);
    if (base->isZero()) return refuse(Text::BaseZero, ConversionResult::Base);
    if (!quantity || quantity->isNegative()) return refuse(Text::QuantityInvalid, ConversionResult::Quantity);
    if (quantity->isZero()) return refuse(Text::QuantityZero, ConversionResult::Quantity);

    ConversionResult r;
    const QString sourceWas = Journal::stockOf(source->id);
    try {
        // For example, converting 2 from a source holding 5 with base 12 leaves 3, revalued at the
        // source's unit cost by valueOf, and gives the target 24.00.
        r.total = (*base * *quantity).round2();
        const Decimal left = source->quantity - *quantity;
        setStock(source->id, left, valueOf(left, source->unitCost));

        const auto target = readRow(QStringLiteral("select id,dw,kcsl,kcjg from sp where txm=? collate nocase "
                                                   "and ppgg=? collate nocase and dw=? collate nocase order by id for update"),
                                    {c.code, c.name, c.unit});
        // Covers the case where the lookup finds the source row itself. Like every refusal, it
        // returns before tx.commit(), so the source write above is not committed.
        if (target && target->id == source->id) return refuse(Text::SameUnit, ConversionResult::Unit);
        const QString targetWas = target ? Journal::stockOf(target->id) : QStringLiteral("新建 ") + Journal::goodsText(c.code, c.name, c.unit);
        // A missing target is appended with unit cost 0, so it holds the gained quantity with a
        // value of 0.
        if (!target) {
            r.targetId = Catalogue::addUnlisted(c.code, c.name, c.unit, Decimal());
            setStock(r.targetId, r.total, Decimal());
            r.created = true;
        } else {
            const Decimal now = target->quantity + r.total;
            setStock(target->id, now, valueOf(now, target->unitCost));
            r.targetId = target->id;
        }
        Journal::record(Journal::What::Conversion,
                        QStringLiteral("%1 × %2 → %3").arg(quantity->toString(), base->toString(),
                                                          Journal::goodsText(c.code, c.name, c.unit)),
                        Journal::join({sourceWas, targetWas}), Journal::join({Journal::stockOf(source->id), Journal::stockOf(r.targetId)}));
    } catch (const DecimalOverflow&) {
        // Any overflow in the total, the new quantities or their values is refused on the quantity
        // box.
        return refuse(Text::TooLarge, ConversionResult::Quantity);
    }
    tx.commit();
    return r;
}

// ------------------------------------------------------------------ statistics

Sql::Select statisticsQuery(const StatisticsQuery& q) {
    Sql::Select s;
    const bool dated = q.dates.has_value();
    const QString pattern = Sql::contains(q.text);
    const QString from = dated ? q.dates->from.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const QString to = dated ? q.dates->to.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // Each branch: rows whose name or code holds the text, each within the dates. A row
    // without name and code is never counted. No text: every row with a name or a code (the
    // columns are never NULL), without a LIKE to test on each row.
    auto within = [&] {
        if (dated) s.add(QStringLiteral("and rq>=? and rq<=?"), {from, to});
    };
    auto conditions = [&] {
        if (q.text.isEmpty()) {
            s.add(QStringLiteral("where (ppgg<>'' or txm<>'')"));
            within();
            return;
        }
        s.add(QStringLiteral("where ppgg") + Sql::LikeEscape + QStringLiteral(" and ppgg<>''"), {pattern});
        within();
        // Each branch repeats the date range because "or" binds looser than "and". The text
        // condition therefore reads as (ppgg matches and dates) or (txm matches and dates).
        s.add(QStringLiteral("or txm") + Sql::LikeEscape + QStringLiteral(" and txm<>''"), {pattern});
        within();
    };
    // Each ledger is summed per goods key first: undated, the covering index on (txm, ppgg,
    // dw, sl, je) serves the grouping; dated, the date index, which holds the same columns,
    // gives the period's rows alone.
    auto branch = [&](const QString& head, const QString& table) {
        s.add(head + table);
        conditions();
        s.add(QStringLiteral("group by txm,ppgg,dw"));
    };
    s.add(QStringLiteral("select txm,ppgg,dw,"));
    s.add(QStringLiteral("coalesce(sum(num1),0) as cgsl,coalesce(sum(je1),0) as cgje,"));
    s.add(QStringLiteral("coalesce(sum(num2),0) as xssl,coalesce(sum(je2),0) as xsje,"));
    s.add(QStringLiteral("coalesce(sum(num3),0) as rksl,coalesce(sum(je3),0) as rkje,"));
    // For example, 10 purchased, 4 sold and 1 moved give a ysl of 7 for that key. coalesce turns a
    // NULL sum into 0.
    s.add(QStringLiteral("coalesce(sum(num1),0)-coalesce(sum(num2),0)+coalesce(sum(num3),0) as ysl,"));
    s.add(QStringLiteral("coalesce(sum(je1),0)-coalesce(sum(je2),0)+coalesce(sum(je3),0) as yje from ("));
    branch(QStringLiteral("SELECT txm,ppgg,dw,sum(sl) as num1,sum(je) as je1,0 as num2,0 as je2,0 as num3,"
                          "0 as je3 FROM "),
           QStringLiteral("cgfx"));
    branch(QStringLiteral("union all SELECT txm,ppgg,dw,0 as num1,0 as je1,sum(sl) as num2,sum(je) as je2,"
                          "0 as num3,0 as je3 FROM "),
           QStringLiteral("xsfx"));
    branch(QStringLiteral("union all SELECT txm,ppgg,dw,0 as num1,0 as je1,0 as num2,0 as je2,sum(sl) as num3,"
                          "sum(je) as je3 FROM "),
           QStringLiteral("rkfx"));
    // The outer group by merges each key's rows from the three branches into one row.
    s.add(QStringLiteral(") as 总计"));
    s.add(QStringLiteral("group by txm,ppgg,dw"));
    s.add(QStringLiteral("order by txm"));
    return s;
}

ConversionResult convert(const Conversion& c) {
    // Db::retried runs the whole convertOnce transaction, checks included, and returns its result.
    return Db::retried([&] { return convertOnce(c); });
}

} // namespace Stock
