/*
 * Builds a profit table with one row per day or month of a date range. periods lists the keys.
 * table pre-fills a zero row for each key, then runs one grouped query over the sales and
 * income/expense tables. It copies each returned key's sums into the matching row and adds them to
 * the total row.
 */
#include "records/profit.h"
#include "data/db.h"

#include <QHash>
#include <QSqlQuery>

namespace Profit {

QStringList periods(const QDate& from, const QDate& to, Period p) {
    QStringList out;
    // An invalid or reversed range gives no keys, so table returns before querying.
    if (!from.isValid() || !to.isValid() || from > to) return out;
    if (p == Period::Day) {
        for (QDate d = from; d <= to; d = d.addDays(1)) out << d.toString(Qt::ISODate);
        return out;
    }
    // Months start at the first of from's month, so a range starting mid-month still includes that
    // month. Keys are "yyyy-MM".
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
        // Rows are pre-filled so periods with no records still appear with zero values.
        t.rows << Row{k, {}, {}, {}, {}, {}};
    }
    if (all.isEmpty()) return t;
    // Day or month of a date text, in a form every engine knows.
    const QString key = p == Period::Day ? QStringLiteral("rq") : QStringLiteral("substr(rq, 1, 7)");
    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);
    // Each half sums per key in its own table, with zeros for the other table's columns. The outer
    // group by merges both halves into one row per key. The range values are bound twice because
    // both halves filter by date.
    QSqlQuery q = Db::select(
        QStringLiteral("select k, sum(xs), sum(cb), sum(ml), sum(sr), sum(zc) from ("
                       "select %1 as k, sum(je) as xs, sum(cbje) as cb, sum(maoli) as ml, 0 as sr, 0 as zc "
                       "from xsfx where rq>=? and rq<=? group by %1 "
                       "union all select %1 as k, 0, 0, 0, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by %1"
                       ") as t group by k order by k")
            .arg(key),
        {first, last, first, last});
    while (q.next()) {
        const auto it = at.constFind(q.value(0).toString());
        if (it == at.constEnd()) continue;   // a date not in the yyyy-mm-dd form
        Row& r = t.rows[*it];
        // The sums are read as 64-bit integers and wrapped with Decimal::fromRaw.
        r.sales = Decimal::fromRaw(q.value(1).toLongLong());
        r.cost = Decimal::fromRaw(q.value(2).toLongLong());
        r.gross = Decimal::fromRaw(q.value(3).toLongLong());
        r.income = Decimal::fromRaw(q.value(4).toLongLong());
        r.expense = Decimal::fromRaw(q.value(5).toLongLong());
        // The total adds only rows whose key matched, so skipped dates are left out of it.
        t.total.sales += r.sales;
        t.total.cost += r.cost;
        t.total.gross += r.gross;
        t.total.income += r.income;
        t.total.expense += r.expense;
    }
    return t;
}

} // namespace Profit
