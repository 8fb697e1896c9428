/*
 * Gathers every figure of the overview in one call. Profit::table supplies the rows per day and
 * per month. The 30-day goods sums from the sales ledger are ranked twice by topBy. Stock value
 * comes per category, debts only from audited slips, and the remaining figures come from the
 * members, stock alert and closing modules. Each figure is read by its own query.
 */
#include "domain/records/overview.h"
#include "domain/finance/closing.h"
#include "domain/members/members.h"
#include "data/db.h"
#include "domain/records/stockalerts.h"

#include <algorithm>

namespace Overview {
namespace {

Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

// all is taken by value, so ranking by sales and then by profit sorts two separate copies. Ties
// fall back to code, name and unit so the order is fixed, and only the first Top are kept.
QList<Goods> topBy(QList<Goods> all, Decimal Goods::*figure) {
    std::sort(all.begin(), all.end(), [figure](const Goods& a, const Goods& b) {
        if (a.*figure != b.*figure) return a.*figure > b.*figure;
        return std::tie(a.code, a.name, a.unit) < std::tie(b.code, b.name, b.unit);
    });
    if (all.size() > Top) all.resize(Top);
    return all;
}

Decimal debtsOf(const QString& table) {
    return decOf(Db::scalar(QStringLiteral("select sum(qk) from %1 where shbj='已审核'").arg(table)));
}

} // namespace

// Steps back Months − 1 months from the first of today's month, so any day gives the first day of
// the same month eleven months earlier.
QDate monthsFrom(const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    return first.addMonths(-(Months - 1));
}

Data load(const QDate& today) {
    Data d;
    d.today = today;
    d.days = Profit::table(today.addDays(-(Days - 1)), today, Profit::Period::Day).rows;
    const QDate from = monthsFrom(today);
    d.months = Profit::table(from, today, Profit::Period::Month).rows;

    QList<Goods> goods;
    // The start bound is the first day row's period, the ISO date Days − 1 days back. periods
    // creates a row for every day of a valid range, so that row exists even without figures.
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, sum(je), sum(maoli) from xsfx where rq>=? and rq<=? "
                                            "group by txm, ppgg, dw"),
                             {d.days.first().period, today.toString(Qt::ISODate)});
    while (q.next())
        goods << Goods{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), decOf(q.value(3)),
                       decOf(q.value(4))};
    d.topSales = topBy(goods, &Goods::sales);
    d.topProfit = topBy(goods, &Goods::profit);

    Db::Rows s = Db::query(QStringLiteral("select lb, sum(kcje) from sp group by lb"));
    while (s.next()) {
        d.stock << Share{s.value(0).toString(), decOf(s.value(1))};
        d.stockValue += d.stock.last().value;
    }
    std::sort(d.stock.begin(), d.stock.end(), [](const Share& a, const Share& b) {
        return a.value != b.value ? a.value > b.value : a.name < b.name;
    });

    d.receivables = debtsOf(QStringLiteral("xsglz"));
    d.payables = debtsOf(QStringLiteral("cgglz"));
    d.storedOwed = Members::storedValueOwed();
    d.belowMinimum = StockAlerts::belowMinimumCount();
    for (const Closing::MethodRow& m : Closing::byMethod(today, today, Closing::GroupBy::None))
        d.takings.append({m.method, m.balance()});
    return d;
}

} // namespace Overview
