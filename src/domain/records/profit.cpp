/*
 * Lays out every period of the range first, with zero figures and a hash from period key to row
 * index. It then adds per-day sums from one query into the matching row and into the total. Month
 * tables run the same daily query and key each day by its first seven characters.
 */
#include "domain/records/profit.h"
#include "data/db.h"

#include <QHash>

namespace Profit {

QStringList periods(const QDate& from, const QDate& to, Period p) {
    QStringList out;
    if (!from.isValid() || !to.isValid() || from > to) return out;
    if (p == Period::Day) {
        for (QDate d = from; d <= to; d = d.addDays(1)) out << d.toString(Qt::ISODate);
        return out;
    }
    // Months start at the first of from's month. A range from mid-month to the start of the month
    // after next therefore gives three yyyy-MM keys.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) out << m.toString(QStringLiteral("yyyy-MM"));
    return out;
}

Table table(const QDate& from, const QDate& to, Period p) {
    Table t;
    t.from = from;
    t.to = to;
    t.period = p;
    t.total.period = QStringLiteral("合计");
    const QStringList all = periods(from, to, p);
    QHash<QString, int> at;
    for (const QString& k : all) {
        at.insert(k, int(t.rows.size()));
        t.rows << Row{k, {}, {}, {}, {}, {}};
    }
    if (all.isEmpty()) return t;
    // Always per day: the ledger's date index (which holds the summed columns) gives the days
    // in order without a sort, and months are their days added up.
    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);
    // Each ledger is summed per day in its own branch, with zeros in the other ledger's columns.
    // union all keeps both branches, and the outer sum merges a day's sales and income into one
    // row.
    Db::Rows q = Db::query(
        QStringLiteral("select rq, sum(xs), sum(cb), sum(ml), sum(sr), sum(zc) from ("
                       "select rq, sum(je) as xs, sum(cbje) as cb, sum(maoli) as ml, 0 as sr, 0 as zc "
                       "from xsfx where rq>=? and rq<=? group by rq "
                       "union all select rq, 0, 0, 0, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by rq"
                       ") as t group by rq"),
        {first, last, first, last});
    while (q.next()) {
        const QString day = q.value(0).toString();
        const auto it = at.constFind(p == Period::Day ? day : day.left(7));
        if (it == at.constEnd()) continue;   // a date not in the yyyy-mm-dd form
        Row& r = t.rows[*it];
        const Row add{day,
                      Decimal::fromRaw(q.value(1).toLongLong()),
                      Decimal::fromRaw(q.value(2).toLongLong()),
                      Decimal::fromRaw(q.value(3).toLongLong()),
                      Decimal::fromRaw(q.value(4).toLongLong()),
                      Decimal::fromRaw(q.value(5).toLongLong())};
        // Each day is added once to its period's row and once to the total, so the total equals
        // the sum of the rows.
        for (Row* sum : {&r, &t.total}) {
            sum->sales += add.sales;
            sum->cost += add.cost;
            sum->gross += add.gross;
            sum->income += add.income;
            sum->expense += add.expense;
        }
    }
    return t;
}

} // namespace Profit
