/*
 * Computes the daily closing and the money by method from three tables: skfx for money received,
 * fkfx for money paid and szfx for other income and expense. Both take audited skfx and fkfx rows,
 * leave stored value and points out of skfx through noLedger(), and sum je in Decimal's raw units.
 * closingOf() splits one day into items by source and slip prefix. It then fills Day::methods with
 * byMethod() for the same day and operator.
 */
#include "domain/finance/closing.h"
#include "data/db.h"
#include "domain/finance/methods.h"
#include "domain/slips/slipdomain.h"

#include <algorithm>

namespace Closing {
namespace {

// Stored value and points settle a slip but bring no money (points are a discount): the money
// of a day leaves their rows out.
QString noLedger() { return QStringLiteral(" and ") + Methods::BroughtMoney; }

// Count and sum of the audited money rows of a day that a condition selects.
Item moneyItem(const QString& caption, const QString& table, const QString& condition, const QVariantList& values) {
    // When nothing matches, count is 0 and the null sum reads as 0, so the item is zero rather
    // than missing.
    Db::Rows q = Db::query(QStringLiteral("select count(*), sum(je) from %1 where shbj='已审核' and rq=?%2")
                                 .arg(table, condition),
                             values);
    Item i{caption, 0, {}};
    if (q.next()) {
        i.count = q.value(0).toInt();
        i.amount = Decimal::fromRaw(q.value(1).toLongLong());
    }
    return i;
}

} // namespace

Decimal MethodRow::balance() const { return received - paid + income - expense; }

QList<MethodRow> byMethod(const QDate& from, const QDate& to, GroupBy group, const QString& operatorName) {
    QString column;
    switch (group) {
    // The constant '' puts every row into one group with an empty name.
    case GroupBy::None: column = QStringLiteral("''"); break;
    case GroupBy::Day: column = QStringLiteral("rq"); break;
    case GroupBy::Operator: column = QStringLiteral("zhidan"); break;
    case GroupBy::Pc: column = QStringLiteral("dn"); break;
    }
    QString where = QStringLiteral("rq>=? and rq<=?");
    QVariantList values{from.toString(Qt::ISODate), to.toString(Qt::ISODate)};
    // An empty operator name adds no filter, so every operator counts.
    if (!operatorName.isEmpty()) {
        where += QStringLiteral(" and zhidan=?");
        values << operatorName;
    }
    // Each branch fills only its own column and zeros the others, so one group by sets received,
    // paid, income and expense side by side. The szfx rows carry no audit condition, and the
    // no-money filter applies to skfx alone.
    const QString sql = QStringLiteral(
        "select g, fs, count(*), sum(a), sum(b), sum(c), sum(d) from ("
        "select %1 as g, fs, je as a, 0 as b, 0 as c, 0 as d from skfx where shbj='已审核' and %2%3 "
        "union all select %1, fs, 0, je, 0, 0 from fkfx where shbj='已审核' and %2 "
        "union all select %1, fs, 0, 0, se, ze from szfx where %2) t group by g, fs").arg(column, where, noLedger());
    QList<MethodRow> rows;
    // The period and operator placeholders appear once in each of the three branches, so the
    // values go three times.
    Db::Rows q = Db::query(sql, values + values + values);
    while (q.next())
        rows << MethodRow{q.text(0), q.text(1), int(q.integer(2)), q.dec(3), q.dec(4), q.dec(5), q.dec(6)};
    QStringList order;
    for (const Methods::Method& m : Methods::all(true)) order << m.name;
    auto place = [&](const QString& method) {
        const qsizetype i = order.indexOf(method);
        // A method missing from Methods::all(true) sorts after every listed one; among such
        // methods, the name decides.
        return i < 0 ? order.size() : i;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const MethodRow& a, const MethodRow& b) {
        // Groups compare as text; day groups are ISO dates, so they fall in date order.
        if (a.group != b.group) return a.group < b.group;
        if (place(a.method) != place(b.method)) return place(a.method) < place(b.method);
        return a.method < b.method;
    });
    return rows;
}

Decimal Day::balance() const {
    return retail.amount + wholesale.amount + receipts.amount - payments.amount + income.amount - expense.amount;
}

QList<Item> Day::items() const { return {retail, wholesale, receipts, payments, income, expense}; }

Day closingOf(const QDate& day, const QString& operatorName) {
    Day d;
    d.day = day;
    d.operatorName = operatorName;
    const QString date = day.toString(Qt::ISODate);
    QString who;
    QVariantList base{date};
    if (!operatorName.isEmpty()) {
        who = QStringLiteral(" and zhidan=?");
        base << operatorName;
    }
    // Values follow the placeholders: the date, then the operator if filtered, then the check-out
    // mark for ly.
    const QVariantList checkOut = base + QVariantList{Slips::CheckOutMark};
    // Check-out rows (ly equal to the mark) split into retail and wholesale by the slip number's
    // prefix. Receipts take every other skfx row.
    d.retail = moneyItem(QStringLiteral("零售收款"), QStringLiteral("skfx"),
                         who + QStringLiteral(" and ly=? and dh like 'XSD%'") + noLedger(), checkOut);
    d.wholesale = moneyItem(QStringLiteral("批发收款"), QStringLiteral("skfx"),
                            who + QStringLiteral(" and ly=? and dh like 'PFD%'") + noLedger(), checkOut);
    d.receipts = moneyItem(QStringLiteral("销售收款"), QStringLiteral("skfx"), who + QStringLiteral(" and ly<>?") + noLedger(), checkOut);
    // Payments take every audited fkfx row of the day, with no ly or no-money filter.
    d.payments = moneyItem(QStringLiteral("采购付款"), QStringLiteral("fkfx"), who, base);

    d.income = Item{QStringLiteral("其他收入"), 0, {}};
    d.expense = Item{QStringLiteral("其他支出"), 0, {}};
    // szfx has no audit condition here. A row counts in an item where its amount is nonzero, so a
    // row with both se and ze counts in both.
    Db::Rows q = Db::query(QStringLiteral("select sum(case when se<>0 then 1 else 0 end), sum(se), "
                                            "sum(case when ze<>0 then 1 else 0 end), sum(ze) from szfx where rq=?%1")
                                 .arg(who),
                             base);
    if (q.next()) {
        d.income.count = q.value(0).toInt();
        d.income.amount = Decimal::fromRaw(q.value(1).toLongLong());
        d.expense.count = q.value(2).toInt();
        d.expense.amount = Decimal::fromRaw(q.value(3).toLongLong());
    }
    d.methods = byMethod(day, day, GroupBy::None, operatorName);
    return d;
}

QStringList operators() {
    QStringList out;
    // In the order of the rows' id.
    Db::Rows q = Db::query(QStringLiteral("select yhmc from yhsz order by id"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

} // namespace Closing
