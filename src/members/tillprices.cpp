/*
 * Prices a till slip's lines from the goods row, the member's terms and the promotions of the day.
 * `proposal` prices one new unit of a scanned goods. `reprice` walks every visible line of the
 * slip and writes back only the lines whose result changed, all in one transaction. Both match a
 * line to its goods by code, name and unit through `goodsOfLine`, so they resolve the same row.
 * For quantity promotions, both count the units of that goods that come before the line.
 */
#include "members/tillprices.h"
#include "data/db.h"
#include "data/sql.h"
#include "members/members.h"
#include "members/promotions.h"
#include "slips/slipdomain.h"

#include <QHash>

namespace TillPrices {
namespace {

// The Decimal is bound as its raw integer, so the stored value carries no rounding from a floating
// conversion.
QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }

std::optional<Pricing::Goods> goodsById(qint64 id) {
    Db::Rows q = Db::query(QStringLiteral("select id, lb, xjls, hyj from sp where id=?"), {id});
    if (!q.next()) return std::nullopt;
    return Pricing::Goods{q.integer(0), q.text(1), q.dec(2), q.dec(3)};
}

// The goods row a line names, as the audit finds it.
std::optional<Pricing::Goods> goodsOfLine(const QString& code, const QString& name, const QString& unit) {
    // Each match ignores case, and ties go to the lowest id, so repeated calls for the same line
    // always pick the same goods row.
    Db::Rows q = Db::query(QStringLiteral("select id, lb, xjls, hyj from sp where txm=? collate nocase and ppgg=? collate nocase "
                                          "and dw=? collate nocase order by id limit 1"),
                           {code, name, unit});
    if (!q.next()) return std::nullopt;
    return Pricing::Goods{q.integer(0), q.text(1), q.dec(2), q.dec(3)};
}

// `fixed` comes from a nonzero `gd`, and a fixed line is never repriced. `rule` and `promotion`
// hold the line's last pricing, which `reprice` compares against.
struct SlipLine {
    qint64 id;
    QString code, name, unit;
    Decimal quantity, price, amount, unitCost;
    bool fixed;
    QString rule;
    qint64 promotion;
};

// The slip's lines as its window shows them: all but those deleted while editing, this
// owner's working lines only.
QList<SlipLine> linesOf(const QString& number, const QString& owner) {
    // Lines marked 'ds' are always left out. A 'yz' line is kept whatever its `hh`, and any other
    // line only when its `hh` equals this owner.
    Db::Rows q = Db::query(QStringLiteral("select id, txm, ppgg, dw, sl, jg, je, cbjg, gd, jgly, cxid from xsglc "
                                          "where dh=? and bj<>'ds' and (bj='yz' or hh=?) order by id"),
                           {number, Sql::stored(owner)});
    QList<SlipLine> out;
    while (q.next())
        out << SlipLine{q.integer(0), q.text(1),      q.text(2),          q.text(3),  q.dec(4),     q.dec(5),
                        q.dec(6),     q.dec(7),       q.integer(8) != 0,  q.text(9),  q.integer(10)};
    return out;
}

} // namespace

// Member 0 means no member. An id with no member row also gives no terms, so pricing falls back to
// non-member prices.
std::optional<Pricing::Terms> termsOf(qint64 member) {
    if (member == 0) return std::nullopt;
    const std::optional<Members::Member> m = Members::byId(member);
    if (!m) return std::nullopt;
    const Members::Level l = Members::termsOf(*m);
    return Pricing::Terms{l.rate, l.memberPrice};
}

std::optional<Pricing::Priced> proposal(qint64 goodsId, const QString& number, const QString& owner, qint64 member,
                                        const QDateTime& at) {
    const std::optional<Pricing::Goods> g = goodsById(goodsId);
    if (!g) return std::nullopt;
    const QList<Pricing::Promotion> promotions = Promotions::ofDay(at.date());
    // Only a quantity price counts the units on the slip already.
    Decimal earlier;
    // Only lines with a positive quantity count, so return lines do not lower the count: lines of
    // 2 and −1 of this goods give `earlier` 2.
    if (std::any_of(promotions.begin(), promotions.end(),
                    [&](const Pricing::Promotion& p) { return p.kind == Pricing::Kind::Nth && p.goods == goodsId; }))
        for (const SlipLine& l : linesOf(number, owner)) {
            if (l.quantity <= Decimal()) continue;
            const std::optional<Pricing::Goods> of = goodsOfLine(l.code, l.name, l.unit);
            if (of && of->id == goodsId) earlier += l.quantity;
        }
    // The proposal is always for one unit, placed after the `earlier` units already on the slip.
    return Pricing::price(*g, Decimal::fromInt(1), earlier, termsOf(member), promotions, at);
}

QList<qint64> reprice(const QString& number, const QString& owner, qint64 member, const QDateTime& at) {
    const std::optional<Pricing::Terms> terms = termsOf(member);
    const QList<Pricing::Promotion> promotions = Promotions::ofDay(at.date());
    QList<qint64> changed;
    // Working lines, like those typed: the slip's save is the durable one. Opened at the first
    // line priced anew: most scans change no other line.
    std::optional<Db::Transaction> tx;
    // A miss is cached as nullopt too, so a line with no goods row is looked up only once per
    // call.
    QHash<QString, std::optional<Pricing::Goods>> goods;
    QHash<qint64, Decimal> units;   // of each goods on the lines before
    for (const SlipLine& l : linesOf(number, owner)) {
        // The parts are joined with a NUL character, so ("ab","c") and ("a","bc") give different
        // keys.
        const QString key = QStringList{l.code.toLower(), l.name.toLower(), l.unit.toLower()}.join(QChar(0));
        if (!goods.contains(key)) goods.insert(key, goodsOfLine(l.code, l.name, l.unit));
        const std::optional<Pricing::Goods>& g = goods[key];
        if (!g) continue;
        // `earlier` is the count before this line: three lines of one unit each get 0, 1 and 2.
        // Fixed lines still add their units, so they push later lines along an Nth promotion.
        const Decimal earlier = units.value(g->id);
        if (l.quantity > Decimal()) units[g->id] = earlier + l.quantity;
        if (l.fixed) continue;
        const Pricing::Priced p = Pricing::price(*g, l.quantity, earlier, terms, promotions, at);
        // An unchanged result writes nothing, and the transaction is not opened for it.
        if (p.price == l.price && p.amount == l.amount && p.rule == l.rule && p.promotion == l.promotion) continue;
        // Cost and profit are worked out again from the line's stored unit cost against the new
        // amount.
        const Slips::SalesCost c = Slips::salesCost(l.unitCost, l.quantity, p.amount);
        if (!tx) tx.emplace(Db::Sync::Lines);
        Db::exec(QStringLiteral("update xsglc set jg=?, je=?, cbje=?, maoli=?, jgly=?, cxid=? where id=?"),
                 {raw(p.price), raw(p.amount), raw(c.cost), raw(c.profit), Sql::stored(p.rule), p.promotion, l.id});
        changed << l.id;
    }
    // The commit comes only when at least one line was written.
    if (tx) tx->commit();
    return changed;
}

} // namespace TillPrices
