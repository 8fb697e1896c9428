#pragma once
// The pricing rule (domain/members/pricing.h) applied to a retail slip at the till: the price the
// entry row proposes for the goods found, and the slip's lines priced again whenever its lines
// or its member change. Lines whose price was typed, edited or read from a scale's label (gd)
// keep it; every other line takes the lowest valid price at that moment. No widgets.
#include "data/decimal.h"
#include "domain/members/pricing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace TillPrices {

// The member's terms (nullopt without a member, or when it is gone). Throws Db::Error.
std::optional<Pricing::Terms> termsOf(qint64 member);

// The slip a till window works on: its number, the owner of its working lines, and whether it
// is a hung slip taken up. Only then do saved lines under the number belong to it: a new slip's
// number is a proposal that another till may have saved meanwhile.
struct Slip {
    QString number, owner;
    bool takenUp = false;
};

// The unit price the entry row proposes for one more unit of the goods `g` on the slip, by the
// day's `promotions` (Promotions::ofDay). Throws Db::Error.
Pricing::Priced proposal(const Pricing::Goods& g, const Slip& slip, qint64 member, const QDateTime& at,
                         const QList<Pricing::Promotion>& promotions);

// Prices the slip's lines again, in entry order, in one transaction: each line not fixed gets
// the rule's price, amount, cost, profit, rule and promotion by the day's `promotions`. Returns
// the ids of the lines that changed. Throws Db::Error (DecimalOverflow), and then nothing changes.
QList<qint64> reprice(const Slip& slip, qint64 member, const QDateTime& at, const QList<Pricing::Promotion>& promotions);

} // namespace TillPrices
