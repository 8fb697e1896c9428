/*
 * Keeps, for each whole goods item, a bill of parts in table zu or chai (chosen by Kind through
 * texts()), and moves stock in sp when a bill is confirmed. addPart and rescale keep each row's sl
 * equal to the quantity × xs. confirm reads the bill, then in one transaction changes the kcsl of
 * the whole and of each part. It also rewrites sl for the quantity used and journals the stock
 * before and after. A refusal carries its text and the box it concerns; an empty text means
 * accepted.
 */
#include "domain/records/assembly.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "domain/records/stock.h"

#include <optional>
#include <stdexcept>

// Writes: zu, chai

namespace Assembly {

// Returns references to function statics, so callers may keep them. Any Kind other than Assemble
// gets the split words.
const Texts& texts(Kind kind) {
    static const Texts assemble{"zu", "组装数量", "组装系数", "组装而成的整件不可为空！", "组装数量不可为零！",
                                "组装所需的零件不可为空！", "组装系数不可为零！"};
    static const Texts split{"chai", "拆分数量", "拆分系数", "拆分所需的整件不可为空！", "拆分数量不可为零！",
                             "拆分而成的零件不可为空！", "拆分系数不可为零！"};
    return kind == Kind::Assemble ? assemble : split;
}

namespace {

const QString TooLarge = QStringLiteral("数值超出范围！");

// An id of zero or below counts as missing without a query.
bool goodsExists(qint64 id) { return id > 0 && Db::exists(QStringLiteral("select id from sp where id=?"), {id}); }

// Quantity and cost of a goods row, locked to the end of the transaction; nullopt when it is gone.
std::optional<std::pair<Decimal, Decimal>> stockOf(qint64 id) {
    Db::Rows q = Db::query(QStringLiteral("select kcsl,kcjg from sp where id=? for update"), {id});
    if (!q.next()) return std::nullopt;
    return std::make_pair(q.dec(0), q.dec(1));
}

// kcsl += delta, and the value at the row's own unit cost.
void moveStock(qint64 id, Decimal delta) {
    const auto s = stockOf(id);
    // A row no longer in sp is skipped without error; this is how confirm passes over parts that
    // are gone.
    if (!s) return;
    const Decimal now = s->first + delta;
    // The value follows the new quantity at the row's unchanged unit cost.
    Stock::setStock(id, now, Stock::valueOf(now, s->second));
}

Refusal refuse(const QString& text, Refusal::Field field) { return Refusal{text, field}; }

// The stock of the whole and its parts, as the journal shows it.
QString stockTexts(qint64 wholeId, const QList<std::pair<qint64, Decimal>>& bill) {
    // Texts that come back empty are dropped before joining.
    QStringList out{Journal::stockOf(wholeId)};
    for (const auto& part : bill) out << Journal::stockOf(part.first);
    out.removeAll(QString());
    return Journal::join(out);
}

// The whole and the quantity, checked in that order.
Refusal checkWhole(const Texts& t, qint64 wholeId, const std::optional<Decimal>& quantity) {
    // Checks the missing whole first, then a non-number or negative quantity, then zero. A default
    // Refusal has empty text and is ok().
    if (!goodsExists(wholeId)) return refuse(t.wholeMissing, Refusal::Whole);
    if (!quantity || quantity->isNegative()) return refuse(t.quantityLabel + QStringLiteral("不是有效的数字！"), Refusal::Quantity);
    if (quantity->isZero()) return refuse(t.quantityZero, Refusal::Quantity);
    return {};
}

} // namespace

// Passes the quantity's raw integer to dmul with each row's xs, so no bill row is read here.
void rescale(Kind kind, qint64 wholeId, Decimal quantity) {
    const QString table = texts(kind).table;
    Db::Transaction tx;
    Db::exec(QStringLiteral("update %1 set sl=dmul(xs,?) where spid1=?").arg(table), {qlonglong(quantity.raw()), wholeId});
    tx.commit();
}

// Checks the whole, the quantity, that the part exists, part ≠ whole, then the coefficient. The
// product is computed before the insert, so an overflow becomes a refusal on the coefficient box.
// A part already on the bill is not refused and gets a second row.
Refusal addPart(Kind kind, qint64 wholeId, std::optional<Decimal> q, qint64 partId, std::optional<Decimal> xs) {
    const Texts& t = texts(kind);
    if (Refusal r = checkWhole(t, wholeId, q); !r.ok()) return r;
    if (!goodsExists(partId)) return refuse(t.partMissing, Refusal::Part);
    if (partId == wholeId) return refuse(PartIsWhole, Refusal::Part);
    if (!xs || xs->isNegative()) return refuse(t.coefficientLabel + QStringLiteral("不是有效的数字！"), Refusal::Coefficient);
    if (xs->isZero()) return refuse(t.coefficientZero, Refusal::Coefficient);
    Decimal sl;
    try {
        sl = *q * *xs;
    } catch (const DecimalOverflow&) {
        return refuse(TooLarge, Refusal::Coefficient);
    }
    Db::exec(QStringLiteral("insert into %1 (spid1,spid2,xs,sl) values (?,?,?,?)").arg(t.table),
             {wholeId, partId, qlonglong(xs->raw()), qlonglong(sl.raw())});
    return {};
}

// Deletes only the lowest id among matching rows, so a part added twice needs two removals.
bool removePart(Kind kind, qint64 wholeId, qint64 partId) {
    const QString table = texts(kind).table;
    return Db::exec(QStringLiteral("delete from %1 where id=(select min(id) from %1 where spid1=? and spid2=?)")
                        .arg(table),
                    {wholeId, partId})
           > 0;
}

int billSize(Kind kind, qint64 wholeId) {
    return Db::scalar(QStringLiteral("select count(*) from %1 where spid1=?").arg(texts(kind).table), {wholeId}).toInt();
}

// The bill is read before the transaction opens, and those rows then drive every stock move.
static Refusal confirmOnce(Kind kind, qint64 wholeId, std::optional<Decimal> q) {
    const Texts& t = texts(kind);
    if (Refusal r = checkWhole(t, wholeId, q); !r.ok()) return r;
    // A whole with no bill rows is refused on the part box.
    if (billSize(kind, wholeId) == 0) return refuse(NoParts, Refusal::Part);

    // The bill as it stands: part and coefficient, in entry order.
    QList<std::pair<qint64, Decimal>> bill;
    {
        Db::Rows b = Db::query(QStringLiteral("select spid2,xs from %1 where spid1=? order by id").arg(t.table), {wholeId});
        while (b.next()) bill.append({b.integer(0), b.dec(1)});
    }
    const bool assemble = kind == Kind::Assemble;
    // A DecimalOverflow in any move or product leaves the transaction uncommitted and becomes a
    // refusal on the quantity box.
    try {
        Db::Transaction tx;
        const QString was = stockTexts(wholeId, bill);
        // Assembling 3 with a part of coefficient 2 raises the whole by 3 and lowers that part by
        // 6; splitting reverses both signs.
        moveStock(wholeId, assemble ? *q : -*q);
        for (const auto& [part, xs] : bill) {
            const Decimal amount = *q * xs;
            moveStock(part, assemble ? -amount : amount);
        }
        // The bill's quantities follow the quantity just used.
        Db::exec(QStringLiteral("update %1 set sl=dmul(xs,?) where spid1=?").arg(t.table), {qlonglong(q->raw()), wholeId});
        Journal::record(assemble ? Journal::What::Assembly : Journal::What::Split,
                        Journal::goodsOf(wholeId) + QStringLiteral("，") + Journal::pair(t.quantityLabel, q->toString()), was, stockTexts(wholeId, bill));
        tx.commit();
    } catch (const DecimalOverflow&) {
        return refuse(TooLarge, Refusal::Quantity);
    }
    return {};
}

// The left join keeps bill rows whose part is gone from sp, with empty code, name and stock.
Sql::Select billQuery(Kind kind, qint64 wholeId) {
    const QString table = texts(kind).table;
    return Sql::Select(QStringLiteral("select sp.txm,sp.ppgg,sp.dw,sp.kcsl as kc,%1.xs,%1.sl,%1.spid2 from %1 "
                                      "left join sp on sp.id=%1.spid2")
                           .arg(table))
        .add(QStringLiteral("where %1.spid1=?").arg(table), {wholeId})
        .add(QStringLiteral("order by %1.id").arg(table));
}

// Runs all of confirmOnce inside Db::retried, including the checks and the bill read.
Refusal confirm(Kind kind, qint64 wholeId, std::optional<Decimal> q) {
    return Db::retried([&] { return confirmOnce(kind, wholeId, q); });
}

} // namespace Assembly
