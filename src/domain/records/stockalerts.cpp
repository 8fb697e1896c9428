/*
 * Finds the goods whose stock is below their minimum or above their maximum and works out what to
 * buy of them, then turns a chosen set of goods into hung purchase slips, one per supplier. One
 * query in read() gathers, for each goods row, its last purchase (supplier and price), its sales
 * over the last SalesDays days and what saved lines of hung purchase slips already bring. list()
 * and makePurchaseSlips() both rely on it, so the screen and the slips made from it use the same
 * figures. Slip making reads each goods afresh inside one retried transaction. The file also lists
 * the hung slips that hold given goods, the slow movers, and the choices for the filters.
 */
#include "domain/records/stockalerts.h"
#include "data/clock.h"
#include "data/collation.h"
#include "data/db.h"
#include "domain/slips/slipdomain.h"

#include <QSet>

#include <algorithm>

namespace StockAlerts {
namespace {

// ISO form sorts as text in date order, so the queries can compare the ledgers' rq column with
// these strings as a range.
QString day(const QDate& d) { return d.toString(Qt::ISODate); }

// What the hung purchase slips bring per goods key: their saved lines (a line typed in an open
// window and not yet saved is nobody's order).
const QString Hung = QStringLiteral(
    "select c.txm, c.ppgg, c.dw, sum(c.sl) as gdsl from cgglc c join cgglz z on z.dh=c.dh "
    "where z.shbj<>'已审核' and c.bj<>'dz' group by c.txm, c.ppgg, c.dw");

// The goods rows with their last purchase and their sales over the days up to `today`. The
// ledgers carry the goods key as the line took it from the goods row. A purchase is a line of
// positive quantity: a return names no supplier to buy from.
QList<Row> read(const QString& condition, QVariantList values, const QDate& today) {
    // The correlated subquery with limit 1 picks exactly one purchase line per goods, so goods
    // bought many times still give one row; ties on date go to the later entry. Every join is a
    // left join, so goods never bought, never sold or not on any hung slip still appear. The sales
    // subquery's two placeholders come before the caller's condition in the text, which is why
    // they are prepended below.
    const QString sql = QStringLiteral(
        "select s.id, s.txm, s.ppgg, s.dw, s.lb, s.kcsl, s.kcxx, s.kcsx, s.jj, c.id, c.ghs, c.jg, v.xssl, o.gdsl from sp s "
        "left join cgfx c on c.id=(select l.id from cgfx l where l.txm=s.txm and l.ppgg=s.ppgg and l.dw=s.dw "
        "and l.sl>0 order by l.rq desc, l.id desc limit 1) "
        "left join (select txm, ppgg, dw, sum(sl) as xssl from xsfx where rq>=? and rq<=? group by txm, ppgg, dw) v "
        "on v.txm=s.txm and v.ppgg=s.ppgg and v.dw=s.dw "
        "left join (") + Hung + QStringLiteral(") o on o.txm=s.txm and o.ppgg=s.ppgg and o.dw=s.dw where ") + condition;
    values.prepend(day(today));
    // Prepending in reverse leaves [from, today, condition values…], the order of the
    // placeholders. With SalesDays 30, from is today less 29 days, so the range holds 30 days
    // including today.
    values.prepend(day(today.addDays(-(SalesDays - 1))));
    QList<Row> rows;
    Db::Rows q = Db::query(sql, values);
    while (q.next()) {
        Row r;
        r.id = q.integer(0);
        r.code = q.text(1);
        r.name = q.text(2);
        r.unit = q.text(3);
        r.category = q.text(4);
        r.stock = q.dec(5);
        r.minimum = q.dec(6);
        r.maximum = q.dec(7);
        // A matched purchase line is told apart by its id, not its supplier, since the supplier
        // text may be empty; goods never bought fall back to the goods row's jj as price.
        r.bought = !q.isNull(9);
        r.supplier = r.bought ? q.text(10) : QString();
        r.price = r.bought ? q.dec(11) : q.dec(8);
        r.sold = q.dec(12);
        r.ordered = q.dec(13);
        rows << r;
    }
    return rows;
}

// A zero limit means no limit is set, so such goods never show on either side. belowMinimumCount
// uses the same condition, so its count matches the unfiltered below list.
const QString Below = QStringLiteral("s.kcxx>0 and s.kcsl<s.kcxx");
const QString Above = QStringLiteral("s.kcsx>0 and s.kcsl>s.kcsx");

// Stable, so rows whose names collate equal keep the order the query gave them.
void byName(QList<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return Collation::compare(a.name, b.name) < 0; });
}

} // namespace

// Example: stock 3, minimum 10, maximum 50 gives 47; with maximum 0 it gives 7; stock −2, minimum
// 10, maximum 0 gives 12. Minimum 0, or stock 10 with minimum 10, gives zero.
Decimal suggestion(Decimal stock, Decimal minimum, Decimal maximum) {
    if (minimum <= Decimal() || stock >= minimum) return {};
    return (maximum > Decimal() ? maximum : minimum) - stock;
}

// Example: a suggestion of 47 with 50 already ordered would be −3 and is taken as zero; with 20
// ordered it is 27.
Decimal toBuy(Decimal stock, Decimal minimum, Decimal maximum, Decimal ordered) {
    const Decimal wanted = suggestion(stock, minimum, maximum) - ordered;
    return wanted > Decimal() ? wanted : Decimal();
}

// The category filter goes into the SQL, but the supplier is only known after the join with the
// last purchase, so that filter is applied to the rows read. An empty supplier keeps the
// never-bought goods, whose supplier was left as an empty string.
QList<Row> list(Side side, const Filter& f, const QDate& today) {
    QString condition = side == Side::BelowMinimum ? Below : Above;
    QVariantList values;
    if (!f.category.isEmpty()) {
        condition += QStringLiteral(" and s.lb=? collate nocase");
        values << f.category;
    }
    QList<Row> rows = read(condition, values, today);
    if (f.supplier) rows.removeIf([&](const Row& r) { return r.supplier != *f.supplier; });
    for (Row& r : rows)
        r.quantity = side == Side::BelowMinimum ? toBuy(r.stock, r.minimum, r.maximum, r.ordered) : r.stock - r.maximum;
    byName(rows);
    return rows;
}

int belowMinimumCount() {
    return Db::scalar(QStringLiteral("select count(*) from sp s where ") + Below).toInt();
}

namespace {

// Each goods is read again by id at this moment, so stock, minimum and ordered quantity are
// current rather than what the list showed. Goods gone or no longer below their minimum count as
// skipped; goods whose hung slips already bring enough count as covered; only the rest go on a
// slip.
Made makeOnce(const QList<qint64>& goods, const QString& maker) {
    using namespace Slips;
    const KindDesc& kind = kindDesc(Kind::Purchase);
    // Lines of their own owner: the purchase window of this program may be working under the
    // number these slips take.
    const QString owner = Db::ownerToken() + QStringLiteral("/kcbj");
    Made made;
    // Nothing reaches the database unless commit() is reached; a throw from a later supplier's
    // numbering leaves earlier slips of this run uncommitted as well.
    Db::Transaction tx;
    // Per supplier, in the order the goods were given.
    QList<std::pair<QString, QList<Row>>> groups;
    for (qint64 id : goods) {
        const QList<Row> found = read(QStringLiteral("s.id=?"), {id}, Clock::today());
        if (found.isEmpty() || suggestion(found[0].stock, found[0].minimum, found[0].maximum).isZero()) {
            ++made.skipped;
            continue;
        }
        const Row& r = found[0];
        if (toBuy(r.stock, r.minimum, r.maximum, r.ordered).isZero()) {
            ++made.covered;
            continue;
        }
        // A linear search keeps the suppliers in the order their first goods was given;
        // never-bought goods gather under the empty supplier.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == r.supplier; });
        if (g == groups.end()) g = groups.insert(groups.end(), {r.supplier, {}});
        g->second << r;
    }
    for (const auto& [supplier, rows] : groups) {
        // Each slip takes its number just before its lines are added; when no number is left,
        // Refused(DailyLimit) is thrown.
        const std::optional<QString> number = nextNumber(kind);
        if (!number) throw Refused(DailyLimit);
        Slip slip{*number, supplier, int(rows.size()), {}};
        for (const Row& r : rows) {
            Line l;
            l.code = r.code;
            l.name = r.name;
            l.unit = r.unit;
            // Recomputed with the same inputs as the covered test above, so every line added here
            // has a quantity above zero.
            l.quantity = toBuy(r.stock, r.minimum, r.maximum, r.ordered);
            l.price = r.price;
            l.amount = lineAmount(l.quantity, l.price);
            slip.total += l.amount;
            // The lines go in as working lines under the slip's number and owner first; saveSlip
            // below is called only after all of them are added.
            addWorkingLine(kind, *number, l, owner);
        }
        Header h;
        h.number = *number;
        h.date = day(Clock::today());
        h.partner = supplier;
        h.remark = SlipRemark;
        h.maker = maker;
        // The paid amount is set to the slip total.
        h.paid = slip.total;
        h.owner = owner;
        saveSlip(kind, h, false, 0, &slip.number);
        made.slips << slip;
    }
    tx.commit();
    return made;
}

} // namespace

Made makePurchaseSlips(const QList<qint64>& goods, const QString& maker) {
    // Each retry runs makeOnce from the start, reading the goods again and building a fresh Made,
    // so counts from a failed try are not carried over.
    return Db::retried([&] { return makeOnce(goods, maker); });
}

// The query returns every saved line of every hung purchase slip joined to its goods row; the
// given ids are picked out in memory. Ordering by slip number keeps a slip's lines together, so a
// new Slip starts exactly when the number changes; the total comes from the slip header's hjje.
QList<Slip> hungSlips(const QList<qint64>& goods) {
    const QSet<qint64> wanted(goods.begin(), goods.end());
    QList<Slip> out;
    Db::Rows q = Db::query(QStringLiteral(
        "select z.dh, z.ghs, z.hjje, s.id from cgglz z join cgglc c on c.dh=z.dh and c.bj<>'dz' "
        "join sp s on s.txm=c.txm and s.ppgg=c.ppgg and s.dw=c.dw where z.shbj<>'已审核' order by z.dh, c.id"));
    QSet<std::pair<QString, qint64>> counted;   // a goods twice on one slip is one goods
    while (q.next()) {
        const qint64 id = q.integer(3);
        if (!wanted.contains(id)) continue;
        const QString number = q.text(0);
        if (out.isEmpty() || out.last().number != number) out << Slip{number, q.text(1), 0, q.dec(2)};
        // The same goods on two lines of one slip adds to `lines` once.
        if (!counted.contains({number, id})) {
            counted.insert({number, id});
            ++out.last().lines;
        }
    }
    return out;
}

// A goods's last sale is its latest positive-quantity sales line, so returns do not count as
// sales. Only goods with stock above zero are taken. The cutoff is today less days−1: with days 30
// a goods is listed when it has no sale on those 30 days including today, or was never sold.
QList<SlowMover> slowMovers(int days, const QString& category, const QDate& today) {
    QString sql = QStringLiteral(
        "select s.id, s.txm, s.ppgg, s.dw, s.lb, s.kcsl, s.kcjg, s.kcje, v.zhrq from sp s "
        "left join (select txm, ppgg, dw, max(rq) as zhrq from xsfx where sl>0 group by txm, ppgg, dw) v "
        "on v.txm=s.txm and v.ppgg=s.ppgg and v.dw=s.dw where s.kcsl>0 and (v.zhrq is null or v.zhrq<?)");
    QVariantList values{day(today.addDays(-(days - 1)))};
    if (!category.isEmpty()) {
        sql += QStringLiteral(" and s.lb=? collate nocase");
        values << category;
    }
    QList<SlowMover> rows;
    Db::Rows q = Db::query(sql, values);
    while (q.next())
        rows << SlowMover{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.dec(5), q.dec(6), q.dec(7),
                          QDate::fromString(q.text(8), Qt::ISODate)};
    // Largest stock value first; equal values are ordered by name.
    std::stable_sort(rows.begin(), rows.end(), [](const SlowMover& a, const SlowMover& b) {
        if (a.value != b.value) return a.value > b.value;
        return Collation::compare(a.name, b.name) < 0;
    });
    return rows;
}

QStringList categories() {
    QStringList out;
    // Empty category names are left out; the table's id order is kept.
    Db::Rows q = Db::query(QStringLiteral("select lb from lb where lb<>'' order by id"));
    while (q.next()) out << q.text(0);
    return out;
}

QStringList suppliers() {
    QStringList out;
    // Group by gives each supplier name once, in pinyin collation.
    Db::Rows q = Db::query(QStringLiteral("select mc from ghs where mc<>'' group by mc order by mc collate pinyin"));
    while (q.next()) out << q.text(0);
    return out;
}

} // namespace StockAlerts
