#pragma once
// The price of a line at the till: the lowest valid one of the retail price, the member's
// (the goods' member price, the level's discount) and the promotions in force at the moment —
// never two of them on one line — with the rule that gave it. Pure: values in, values out.
#include "data/decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Pricing {

// The kinds of promotion, as the table cx names them (lx).
namespace Kind {
inline const QString Special = QStringLiteral("特价");     // one goods at a price
inline const QString Discount = QStringLiteral("折扣");    // a category, or all goods, at a share of the retail price
inline const QString Nth = QStringLiteral("第N件");         // every N-th unit of one goods at a price or a share
} // namespace Kind

struct Promotion {
    qint64 id = 0;
    QString name;            // mc
    QString kind;            // lx, one of Kind
    qint64 goods = 0;        // spid: Special and Nth
    QString category;        // lb: Discount; "" for all goods
    Decimal price;           // jg: Special; Nth (0: the share instead)
    Decimal rate;            // zk: Discount; Nth when no price
    int nth = 0;             // ns: Nth
    QDate from, to;          // ksrq, jsrq, both days included
    QTime start, end;        // kssj, jssj: [start, end); both null for the whole day
    QString weekdays;        // xq: "1".."7" (Monday 1); "" for every day
    bool membersOnly = false;   // hyxs
    bool stopped = false;       // ty
};

// Whether the promotion is in force at `at`: not stopped, the day in its range and among its
// weekdays, the time within its hours, and a member on the slip when it is for members only.
bool inForce(const Promotion& p, const QDateTime& at, bool member);

// What the rule needs of the goods.
struct Goods {
    qint64 id = 0;
    QString category;      // lb
    Decimal retail;        // xjls
    Decimal memberPrice;   // hyj, 0 for none
};

// A member's level at the till.
struct Terms {
    Decimal rate = Decimal::fromInt(1);   // share of the retail price paid
    bool memberPrice = false;              // the goods' member price applies
};

struct Priced {
    Decimal price;            // the line's unit price (a quantity price: its average, four decimals)
    Decimal amount;           // the line's amount to cents
    QString rule;             // "" for the retail price, else what priced it ("会员价", "特价：…")
    qint64 promotion = 0;     // the promotion that priced it, 0 for none
};

// The rule's words for a promotion on a line and a receipt: "特价：周末可乐", "第2件：买一送一".
QString ruleOf(const Promotion& p);
// The words of a member's discount: "会员9.5折".
QString memberRateRule(Decimal rate);
inline const QString MemberPriceRule = QStringLiteral("会员价");

// The line of `quantity` of `g`, with `earlier` units of the same goods on the slip's lines
// before it (what a quantity price counts), for a member's `terms` (nullopt: no member), by the
// promotions given, at `at`. The lowest amount wins; on a tie the retail price, then the member's,
// then the promotion listed first. A quantity price counts whole units only and never applies to
// returns (quantity below zero), which take the lowest unit price. Throws DecimalOverflow.
Priced price(const Goods& g, Decimal quantity, Decimal earlier, const std::optional<Terms>& terms,
             const QList<Promotion>& promotions, const QDateTime& at);

} // namespace Pricing
