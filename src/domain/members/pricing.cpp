/*
 * Prices one slip line by offering every price it may take and keeping the cheapest. Retail is the
 * starting offer. A member's terms add the member price and the level's rate, and each promotion
 * that applies to the goods and is in force at the slip's time adds its own offer. The result
 * carries the unit price, the amount, the rule text shown and the promotion's id (0 when none was
 * used).
 */
#include "domain/members/pricing.h"
#include "domain/members/members.h"

namespace Pricing {
namespace {

// Amounts are rounded to cents, and every offer is compared on this rounded amount.
Decimal amountOf(Decimal quantity, Decimal price) { return (quantity * price).round2(); }

// The whole units of a quantity (part units count nothing).
qint64 wholeUnits(Decimal q) { return q.raw() / Decimal::Scale; }

// A discount promotion applies by category, where an empty category means every goods and Latin
// case is ignored. The other kinds apply to one goods id, and id 0 matches none.
bool applies(const Promotion& p, const Goods& g) {
    if (p.kind == Kind::Discount) return p.category.isEmpty() || p.category.compare(g.category, Qt::CaseInsensitive) == 0;
    return p.goods != 0 && p.goods == g.id;
}

} // namespace

// Both dates are inclusive, and a missing date means the promotion is never in force. The weekdays
// text holds dayOfWeek digits (1 for Monday through 7 for Sunday). The time window is checked only
// when both ends are set, and it includes its start but not its end.
bool inForce(const Promotion& p, const QDateTime& at, bool member) {
    if (p.stopped || (p.membersOnly && !member)) return false;
    const QDate day = at.date();
    if (!p.from.isValid() || !p.to.isValid() || day < p.from || day > p.to) return false;
    if (!p.weekdays.isEmpty() && !p.weekdays.contains(QString::number(day.dayOfWeek()))) return false;
    if (p.start.isValid() && p.end.isValid()) {
        const QTime t = at.time();
        if (t < p.start || t >= p.end) return false;
    }
    return true;
}

QString ruleOf(const Promotion& p) {
    const QString kind = p.kind == Kind::Nth ? QStringLiteral("第%1件").arg(p.nth) : p.kind;
    return kind + QStringLiteral("：") + p.name;
}

QString memberRateRule(Decimal rate) { return QStringLiteral("会员") + Members::rateText(rate); }

// Offers are compared by absolute amount, so a refund line with a negative quantity also takes the
// smallest sum. The comparison is strict, so of two equal offers the earlier one stays.
Priced price(const Goods& g, Decimal quantity, Decimal earlier, const std::optional<Terms>& terms,
             const QList<Promotion>& promotions, const QDateTime& at) {
    Priced best{g.retail, amountOf(quantity, g.retail), {}, 0};
    auto offer = [&](Decimal price, Decimal amount, const QString& rule, qint64 promotion) {
        if (amount.abs() < best.amount.abs()) best = Priced{price, amount, rule, promotion};
    };
    auto offerPrice = [&](Decimal price, const QString& rule, qint64 promotion = 0) {
        offer(price, amountOf(quantity, price), rule, promotion);
    };
    if (terms) {
        if (terms->memberPrice && g.memberPrice > Decimal()) offerPrice(g.memberPrice, MemberPriceRule);
        if (terms->rate > Decimal() && terms->rate < Decimal::fromInt(1))
            offerPrice((g.retail * terms->rate).round2(), memberRateRule(terms->rate));
    }
    for (const Promotion& p : promotions) {
        if (!applies(p, g) || !inForce(p, at, terms.has_value())) continue;
        if (p.kind == Kind::Special) {
            offerPrice(p.price, ruleOf(p), p.id);
        } else if (p.kind == Kind::Discount) {
            offerPrice((g.retail * p.rate).round2(), ruleOf(p), p.id);
        } else if (p.kind == Kind::Nth && p.nth > 0 && quantity > Decimal() && earlier >= Decimal()) {
            // Every nth unit counted over the slip: the units of this line that fall on a multiple.
            const qint64 before = wholeUnits(earlier), after = wholeUnits(earlier + quantity);
            const qint64 reduced = after / p.nth - before / p.nth;
            if (reduced <= 0) continue;
            const Decimal nthPrice = p.price > Decimal() ? p.price : (g.retail * p.rate).round2();
            const Decimal amount = (quantity * g.retail + Decimal::fromInt(reduced) * (nthPrice - g.retail)).round2();
            offer(amount / quantity, amount, ruleOf(p), p.id);
        }
    }
    return best;
}

} // namespace Pricing
