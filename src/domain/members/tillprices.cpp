#include "domain/members/tillprices.h"
#include "data/db.h"
#include "data/sql.h"
#include "domain/members/members.h"
#include "domain/slips/slipdomain.h"

#include <QHash>
#include <algorithm>

namespace TillPrices {
namespace {

struct SlipLine {
    qint64 id;
    QString code, name, unit;
    Decimal quantity, price, amount, unitCost;
    bool fixed;
    QString rule;
    qint64 promotion;
    std::optional<Pricing::Goods> goods;   // the row the line names, as the audit finds it
};

// The slip's lines as its window shows them (all but those deleted while editing, this owner's
// working lines only), each with its goods row, in one statement: on the server every
// statement is a round trip, and a scan prices the whole slip again.
QList<SlipLine> linesOf(const Slip& slip) {
    Db::Rows q = Db::query(
        QStringLiteral("select c.id, c.txm, c.ppgg, c.dw, c.sl, c.jg, c.je, c.cbjg, c.gd, c.jgly, c.cxid, g.id, g.lb, g.xjls, g.hyj "
                       "from xsglc c left join sp g on g.id=(select s.id from sp s where s.txm=c.txm collate nocase "
                       "and s.ppgg=c.ppgg collate nocase and s.dw=c.dw collate nocase order by s.id limit 1) "
                       "where c.dh=? and c.bj<>'ds' and %1 order by c.id")
            .arg(slip.takenUp ? QStringLiteral("(c.bj='yz' or c.hh=?)") : QStringLiteral("c.hh=?")),
        {slip.number, Sql::stored(slip.owner)});
    QList<SlipLine> out;
    while (q.next()) {
        SlipLine l{q.integer(0), q.text(1), q.text(2),         q.text(3), q.dec(4),      q.dec(5), q.dec(6),
                   q.dec(7),     q.integer(8) != 0, q.text(9), q.integer(10), std::nullopt};
        if (!q.isNull(11)) l.goods = Pricing::Goods{q.integer(11), q.text(12), q.dec(13), q.dec(14)};
        out << l;
    }
    return out;
}

} // namespace

std::optional<Pricing::Terms> termsOf(qint64 member) {
    if (member == 0) return std::nullopt;
    const std::optional<Members::Member> m = Members::byId(member);
    if (!m) return std::nullopt;
    const Members::Level l = Members::termsOf(*m);
    return Pricing::Terms{l.rate, l.memberPrice};
}

Pricing::Priced proposal(const Pricing::Goods& g, const Slip& slip, qint64 member, const QDateTime& at,
                         const QList<Pricing::Promotion>& promotions) {
    // Only a quantity price counts the units on the slip already.
    Decimal earlier;
    if (std::any_of(promotions.begin(), promotions.end(),
                    [&](const Pricing::Promotion& p) { return p.kind == Pricing::Kind::Nth && p.goods == g.id; }))
        for (const SlipLine& l : linesOf(slip))
            if (l.quantity > Decimal() && l.goods && l.goods->id == g.id) earlier += l.quantity;
    return Pricing::price(g, Decimal::fromInt(1), earlier, termsOf(member), promotions, at);
}

QList<qint64> reprice(const Slip& slip, qint64 member, const QDateTime& at, const QList<Pricing::Promotion>& promotions) {
    const std::optional<Pricing::Terms> terms = termsOf(member);
    QList<qint64> changed;
    // Working lines, like those typed: the slip's save is the durable one. Opened at the first
    // line priced anew: most scans change no other line.
    std::optional<Db::Transaction> tx;
    QHash<qint64, Decimal> units;   // of each goods on the lines before
    for (const SlipLine& l : linesOf(slip)) {
        if (!l.goods) continue;
        const Pricing::Goods& g = *l.goods;
        const Decimal earlier = units.value(g.id);
        if (l.quantity > Decimal()) units[g.id] = earlier + l.quantity;
        if (l.fixed) continue;
        const Pricing::Priced p = Pricing::price(g, l.quantity, earlier, terms, promotions, at);
        if (p.price == l.price && p.amount == l.amount && p.rule == l.rule && p.promotion == l.promotion) continue;
        const Slips::SalesCost c = Slips::salesCost(l.unitCost, l.quantity, p.amount);
        if (!tx) tx.emplace(Db::Sync::Lines);
        Slips::repriceLine(l.id, p.price, p.amount, c.cost, c.profit, p.rule, p.promotion);
        changed << l.id;
    }
    if (tx) tx->commit();
    return changed;
}

} // namespace TillPrices
