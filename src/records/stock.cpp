/*
 * Keeps the stock figures of goods rows in table sp. It sums quantity and value columns of a
 * dataset, and zeroes the stock of every listed goods row. It moves stock from one goods row into
 * a row of another unit, and builds the statistics query over the cgfx, xsfx and rkfx ledgers.
 * Zeroing and conversion both record the before and after stock text through Journal inside the
 * same Db::Transaction as their writes. They commit only after every write has succeeded.
 */
#include "records/stock.h"
#include "admin/journal.h"
#include "data/db.h"
#include "data/sql.h"

#include <optional>

namespace Stock {

// Rounds the product to two places, so a value is derived from full-precision inputs and rounded
// once.
Decimal valueOf(Decimal quantity, Decimal unitCost) { return (quantity * unitCost).round2(); }

// Columns hold Decimal raw integers, hence fromRaw. A field that is missing (index -1) leaves its
// total at zero, and a null or closed dataset yields zero totals.
Totals sumRows(const Dataset* ds, const QString& quantityField, const QString& valueField) {
    Totals t;
    if (!ds || !ds->isOpen()) return t;
    const int q = ds->fieldIndex(quantityField);
    const int v = ds->fieldIndex(valueField);
    for (int r = 0; r < ds->recordCount(); ++r) {
        if (q >= 0) t.quantity += Decimal::fromRaw(ds->valueAt(r, q).toLongLong());
        if (v >= 0) t.value += Decimal::fromRaw(ds->valueAt(r, v).toLongLong());
    }
    return t;
}

// The table name is matched case-insensitively; the three fields are the ones zeroListed reads and
// writes.
bool listsGoods(const Dataset* ds) {
    return ds && ds->isOpen() && ds->tableName().compare(QLatin1String("sp"), Qt::CaseInsensitive) == 0
           && ds->hasField(QStringLiteral("id")) && ds->hasField(QStringLiteral("kcsl"))
           && ds->hasField(QStringLiteral("kcje"));
}

void zeroListed(Dataset* ds) {
    if (!listsGoods(ds) || ds->isEmpty()) return;
    // The loop below moves the current record, so the position is put back after a successful
    // commit.
    const int keep = ds->recNo();
    try {
        Db::Transaction tx;
        QStringList was;
        const int id = ds->fieldIndex(QStringLiteral("id"));
        // Every row's stock is captured before any edit, so the journal holds the values as they
        // were before zeroing.
        for (int r = 0; r < ds->recordCount(); ++r) was << Journal::stockOf(ds->valueAt(r, id).toLongLong());
        Journal::record(Journal::What::StockZero, QStringLiteral("%1种商品").arg(ds->recordCount()), Journal::join(was),
                        QStringLiteral("库存数量、库存金额归零"));
        for (int r = 0; r < ds->recordCount(); ++r) {
            ds->setRecNo(r);
            ds->edit();
            ds->setDec(QStringLiteral("kcsl"), Decimal());
            ds->setDec(QStringLiteral("kcje"), Decimal());
            ds->post();
        }
        tx.commit();
        ds->setRecNo(keep);
    } catch (const Db::Error&) {
        // Drops any pending edit; reopening discards rows already posted in memory. A failed
        // reopen is swallowed so the original Db::Error is rethrown.
        ds->cancel();
        // The rows in memory ran ahead of the rolled-back table.
        try { ds->reopen(); } catch (const Db::Error&) {}
        throw;
    }
}

// ------------------------------------------------------------------ unit conversion

QString roundTyped(const QString& text) {
    const QString t = text.trimmed();
    const int dot = t.indexOf(u'.');
    // Text with no dot, or with at most two digits after it, is returned untouched; "1.256" is
    // parsed and shown with two decimals. Unparsable text also comes back as typed.
    if (dot < 0 || t.size() - dot - 1 <= 2) return text;
    const auto d = Decimal::parse(t);
    return d ? d->format00() : text;
}

QString totalText(const QString& base, const QString& quantity) {
    const auto b = Decimal::parse(base.trimmed());
    const auto q = Decimal::parse(quantity.trimmed());
    // Either side unparsable, or a product that overflows, shows as zero instead of an error.
    if (!b || !q) return QStringLiteral("0.00");
    try {
        return (*b * *q).format00();
    } catch (const DecimalOverflow&) {
        return QStringLiteral("0.00");
    }
}

namespace {

struct GoodsRow {
    qint64 id = 0;
    QString unit;
    Decimal quantity;
    Decimal unitCost;
};

std::optional<GoodsRow> readRow(const QString& sql, const QVariantList& values) {
    Db::Rows q = Db::query(sql, values);
    if (!q.next()) return std::nullopt;
    // Only the first row is used; the columns must be selected in the order id, unit, quantity,
    // unit cost.
    return GoodsRow{q.integer(0), q.text(1), q.dec(2), q.dec(3)};
}

ConversionResult refuse(const QString& text, ConversionResult::Field field) {
    ConversionResult r;
    r.refusal = text;
    r.field = field;
    return r;
}

} // namespace

ConversionResult convert(const Conversion& c) {
    // Inputs go through the same two-place rounding as the typed boxes, so the checks and the
    // total use what the user sees.
    const auto base = Decimal::parse(roundTyped(c.base).trimmed());
    const auto quantity = Decimal::parse(roundTyped(c.quantity).trimmed());

    // Opened before the source is read, so the checks and the updates work on one state; each
    // refusal below returns before commit.
    Db::Transaction tx;
    // The current goods as stored now, not as the list showed them.
    const auto source = readRow(QStringLiteral("select id,dw,kcsl,kcjg from sp where id=?"), {c.sourceId});
    if (!source) return refuse(Text::SourceGone, ConversionResult::Source);
    if (source->quantity.isZero()) return refuse(Text::SourceZero, ConversionResult::Source);
    if (c.name.trimmed().isEmpty()) return refuse(Text::TargetEmpty, ConversionResult::Target);
    if (source->unit.trimmed().compare(c.unit.trimmed(), Qt::CaseInsensitive) == 0)
        return refuse(Text::SameUnit, ConversionResult::Unit);
    // Checks run in field order (source, target name, unit, base, quantity), so the first refusal
    // names the field the focus goes to.
    if (!base || base->isNegative()) return refuse(Text::BaseInvalid, ConversionResult::Base);
    if (base->isZero()) return refuse(Text::BaseZero, ConversionResult::Base);
    if (!quantity || quantity->isNegative()) return refuse(Text::QuantityInvalid, ConversionResult::Quantity);
    if (quantity->isZero()) return refuse(Text::QuantityZero, ConversionResult::Quantity);

    ConversionResult r;
    const QString sourceWas = Journal::stockOf(source->id);
    try {
        // The target receives base × quantity: with base 12 and quantity 2, the target gains 24
        // while the source loses 2.
        r.total = (*base * *quantity).round2();
        const Decimal left = source->quantity - *quantity;
        // The source value is recomputed from the remaining quantity at its own unit cost, not
        // reduced by a proportion of the old value.
        Db::exec(QStringLiteral("update sp set kcsl=?,kcje=? where id=?"),
                 {qlonglong(left.raw()), qlonglong(valueOf(left, source->unitCost).raw()), source->id});

        // Code, name and unit match case-insensitively; with several matches, the lowest id is the
        // one topped up.
        const auto target = readRow(QStringLiteral("select id,dw,kcsl,kcjg from sp where txm=? collate nocase "
                                                   "and ppgg=? collate nocase and dw=? collate nocase order by id"),
                                    {c.code, c.name, c.unit});
        // Returns before commit, so the source update just executed is not committed.
        if (target && target->id == source->id) return refuse(Text::SameUnit, ConversionResult::Unit);
        const QString targetWas = target ? Journal::stockOf(target->id) : QStringLiteral("新建 ") + Journal::goodsText(c.code, c.name, c.unit);
        if (!target) {
            // A new row starts with the converted total as its quantity and with zero unit cost
            // and value.
            r.targetId = Db::insert(QStringLiteral("insert into sp (lb,txm,ppgg,dw,kcsl,kcjg,kcje) values (?,?,?,?,?,0,0)"),
                                    {QStringLiteral("未知"), c.code, c.name, c.unit, qlonglong(r.total.raw())});
            r.created = true;
        } else {
            // Existing target: the quantity grows by the total and the value is recomputed at the
            // target's unit cost.
            const Decimal now = target->quantity + r.total;
            Db::exec(QStringLiteral("update sp set kcsl=?,kcje=? where id=?"),
                     {qlonglong(now.raw()), qlonglong(valueOf(now, target->unitCost).raw()), target->id});
            r.targetId = target->id;
        }
        Journal::record(Journal::What::Conversion,
                        QStringLiteral("%1 × %2 → %3").arg(quantity->toString(), base->toString(),
                                                          Journal::goodsText(c.code, c.name, c.unit)),
                        Journal::join({sourceWas, targetWas}), Journal::join({Journal::stockOf(source->id), Journal::stockOf(r.targetId)}));
    } catch (const DecimalOverflow&) {
        // Any overflow in the arithmetic is reported against the quantity box and returns before
        // commit.
        return refuse(Text::TooLarge, ConversionResult::Quantity);
    }
    tx.commit();
    return r;
}

// ------------------------------------------------------------------ statistics

void setStatistics(Dataset* ds, const StatisticsQuery& q) {
    const QString pattern = Sql::contains(q.text);
    // Dates are formatted as text, so rq is compared as yyyy-MM-dd strings.
    const QString from = q.from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = q.to.toString(QStringLiteral("yyyy-MM-dd"));
    // Each branch: rows whose name or code holds the text, each within the dates. A row
    // without name and code is never counted. No text: every row with a name or a code (the
    // columns are never NULL), without a LIKE to test on each row.
    auto conditions = [&] {
        if (q.text.isEmpty()) {
            ds->add(QStringLiteral("where (ppgg<>'' or txm<>'')"));
            if (q.dated) ds->add(QStringLiteral("and rq>=? and rq<=?"), {from, to});
            return;
        }
        // AND binds tighter than OR, so the date range added after each LIKE applies to its own
        // side: (name match and dates) or (code match and dates).
        ds->add(QStringLiteral("where ppgg") + Sql::LikeEscape + QStringLiteral(" and ppgg<>''"), {pattern});
        if (q.dated) ds->add(QStringLiteral("and rq>=? and rq<=?"), {from, to});
        ds->add(QStringLiteral("or txm") + Sql::LikeEscape + QStringLiteral(" and txm<>''"), {pattern});
        if (q.dated) ds->add(QStringLiteral("and rq>=? and rq<=?"), {from, to});
    };
    // Each ledger is summed per goods key first: undated, the covering index on (txm, ppgg,
    // dw, sl, je) serves the grouping; dated, a plain scan beats fetching every row for its
    // date through that index.
    const QString source = q.dated ? QStringLiteral(" NOT INDEXED") : QString();
    auto branch = [&](const QString& head, const QString& table) {
        ds->add(head + table + source);
        conditions();
        ds->add(QStringLiteral("group by txm,ppgg,dw"));
    };
    // The SQL is rebuilt from scratch on every call.
    ds->clearSql();
    ds->add(QStringLiteral("select txm,ppgg,dw,"));
    ds->add(QStringLiteral("ifnull(sum(num1),0) as cgsl,ifnull(sum(je1),0) as cgje,"));
    ds->add(QStringLiteral("ifnull(sum(num2),0) as xssl,ifnull(sum(je2),0) as xsje,"));
    ds->add(QStringLiteral("ifnull(sum(num3),0) as rksl,ifnull(sum(je3),0) as rkje,"));
    // Balance = purchased − sold + received; for 10 bought, 3 sold and 2 received, ysl is 9.
    ds->add(QStringLiteral("ifnull(sum(num1),0)-ifnull(sum(num2),0)+ifnull(sum(num3),0) as ysl,"));
    ds->add(QStringLiteral("ifnull(sum(je1),0)-ifnull(sum(je2),0)+ifnull(sum(je3),0) as yje from ("));
    branch(QStringLiteral("SELECT txm,ppgg,dw,sum(sl) as num1,sum(je) as je1,0 as num2,0 as je2,0 as num3,"
                          "0 as je3 FROM "),
           QStringLiteral("cgfx"));
    branch(QStringLiteral("union all SELECT txm,ppgg,dw,0 as num1,0 as je1,sum(sl) as num2,sum(je) as je2,"
                          "0 as num3,0 as je3 FROM "),
           QStringLiteral("xsfx"));
    branch(QStringLiteral("union all SELECT txm,ppgg,dw,0 as num1,0 as je1,0 as num2,0 as je2,sum(sl) as num3,"
                          "sum(je) as je3 FROM "),
           QStringLiteral("rkfx"));
    ds->add(QStringLiteral(") as 总计"));
    // Regroups the three ledgers' per-key rows, so each goods key yields one line with all six
    // sums filled.
    ds->add(QStringLiteral("group by txm,ppgg,dw"));
    ds->add(QStringLiteral("order by txm"));
}

} // namespace Stock
