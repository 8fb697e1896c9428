/*
 * Builds a party's account statement over a date range, and the ageing of outstanding debts, from
 * the audited slip headers and money rows of one Side. `statementOf` folds everything dated before
 * the range into an opening balance and sorts the rest by date, with slips before money. It then
 * runs a balance through those lines between an opening and a closing line. `ageingAt` works out
 * each slip's outstanding debt up to a day with a subquery, puts it in one of four age buckets and
 * groups consecutive rows per party. Dates are compared as ISO text, whose string order is date
 * order.
 */
#include "domain/finance/statements.h"
#include "data/db.h"
#include "domain/slips/slipdomain.h"

#include <algorithm>

namespace Statements {
namespace {

// Money columns hold the Decimal's raw scaled integer.
Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

// The words of the 摘要 column.
QString slipWhat(const Payments::Side& side, const QString& number, Decimal due) {
    // A negative due marks a return slip.
    const bool ret = due.isNegative();
    if (side.purchase) return ret ? QStringLiteral("采购退货") : QStringLiteral("采购入库");
    // On the sales side a number starting with PFD, in any case, is wholesale; any other number
    // counts as retail.
    const QString kind = number.startsWith(QLatin1String("PFD"), Qt::CaseInsensitive) ? QStringLiteral("批发")
                                                                                       : QStringLiteral("零售");
    return kind + (ret ? QStringLiteral("退货") : QStringLiteral("出库"));
}

// `checkOut` is true when the row's ly equals `Slips::CheckOutMark`. A negative check-out row
// reads as a refund on either side.
QString moneyWhat(const Payments::Side& side, bool checkOut, Decimal amount) {
    if (checkOut) {
        if (amount.isNegative()) return QStringLiteral("结单退款");
        return side.purchase ? QStringLiteral("结单付款") : QStringLiteral("结单收款");
    }
    if (side.purchase) return amount.isNegative() ? QStringLiteral("采购退款") : QStringLiteral("采购付款");
    return amount.isNegative() ? QStringLiteral("销售退款") : QStringLiteral("销售收款");
}

// The audited slips of a party and the audited money rows on them, up to a day.
Db::Rows slipsOf(const Payments::Side& side, const QString& party, const QString& to) {
    // There is no lower date bound, so earlier slips feed the opening balance. `statementOf` reads
    // the columns by index in this order: rq, dh, due, bz, partner. The party matches without
    // case.
    return Db::query(QStringLiteral("select rq, dh, %1, bz, %2 from %3 where shbj='已审核' and lower(%2)=lower(?) "
                                     "and rq<=? order by rq, dh")
                          .arg(side.slip->dueField, side.slip->partnerField, side.slip->headerTable),
                      {party, to});
}

Db::Rows moneyOf(const Payments::Side& side, const QString& party, const QString& to) {
    // A money row counts only when both it and its slip header are audited. Rows are ordered by
    // date, then entry id.
    return Db::query(QStringLiteral("select f.rq, f.dh, f.je, f.bz, f.ly from %1 f join %2 h on h.dh=f.dh "
                                     "where f.shbj='已审核' and h.shbj='已审核' and lower(h.%3)=lower(?) and f.rq<=? "
                                     "order by f.rq, f.id")
                          .arg(side.slip->moneyLedger, side.slip->headerTable, side.slip->partnerField),
                      {party, to});
}

} // namespace

Statement statementOf(const Payments::Side& side, const QString& party, const QDate& from, const QDate& to) {
    Statement s;
    // The trimmed name is only the query key; the first slip row replaces it with the name as
    // stored.
    s.party = party.trimmed();
    s.from = from;
    s.to = to;
    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);

    QList<Line> period;
    Db::Rows slips = slipsOf(side, s.party, last);
    bool named = false;
    while (slips.next()) {
        const QString date = slips.value(0).toString();
        const Decimal due = decOf(slips.value(2));
        if (!named) {
            s.party = slips.value(4).toString();
            named = true;
        }
        // A slip dated before the range adds its due to the opening balance and gets no line.
        if (date < first) {
            s.opening += due;
            continue;
        }
        Line l;
        l.kind = Line::Slip;
        l.date = date;
        l.number = slips.value(1).toString();
        l.what = slipWhat(side, l.number, due);
        l.due = due;
        l.remark = slips.value(3).toString();
        period << l;
    }
    Db::Rows money = moneyOf(side, s.party, last);
    while (money.next()) {
        const QString date = money.value(0).toString();
        const Decimal amount = decOf(money.value(2));
        if (date < first) {
            // A money row before the range takes its amount off the opening, so opening = earlier
            // dues − earlier money.
            s.opening -= amount;
            continue;
        }
        Line l;
        l.kind = Line::Money;
        l.date = date;
        l.number = money.value(1).toString();
        l.what = moneyWhat(side, money.value(4).toString() == Slips::CheckOutMark, amount);
        l.paid = amount;
        l.remark = money.value(3).toString();
        period << l;
    }
    // Each list is in date order already; on one day the slips come before the money.
    std::stable_sort(period.begin(), period.end(), [](const Line& a, const Line& b) {
        if (a.date != b.date) return a.date < b.date;
        // Ties on one date fall back to the order of the Line kinds. The stable sort keeps each
        // list's own order within a kind.
        return a.kind < b.kind;
    });

    Line opening;
    opening.kind = Line::Opening;
    opening.date = first;
    opening.what = QStringLiteral("期初余额");
    opening.balance = s.opening;
    s.lines << opening;
    Decimal balance = s.opening;
    for (Line& l : period) {
        s.due += l.due;
        s.paid += l.paid;
        // For example, an opening of 1000, a slip due 500 and then a payment of 300 give balances
        // of 1500 and 1200.
        balance = balance + l.due - l.paid;
        l.balance = balance;
        s.lines << l;
    }
    s.closing = balance;
    Line closing;
    closing.kind = Line::Closing;
    closing.date = last;
    closing.what = QStringLiteral("期末余额");
    // The closing line carries the period's totals. Its balance includes the opening, while its
    // due and paid do not.
    closing.due = s.due;
    closing.paid = s.paid;
    closing.balance = s.closing;
    s.lines << closing;
    return s;
}

QStringList parties(const Payments::Side& side) {
    QStringList out;
    // Empty partner names are skipped. Names group exactly and sort with the pinyin collation.
    Db::Rows q = Db::query(QStringLiteral("select %1 from %2 where shbj='已审核' and %1<>'' group by %1 order by %1 collate pinyin")
                                 .arg(side.slip->partnerField, side.slip->headerTable));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// ---------------------------------------------------------------- ageing

int bucketOf(int days) {
    // For example, 45 days fall in bucket 1 (31-60天). Exactly 30 days stay in bucket 0.
    if (days <= 30) return 0;
    if (days <= 60) return 1;
    if (days <= 90) return 2;
    return 3;
}

const QStringList& bucketTitles() {
    static const QStringList t = {QStringLiteral("0-30天"), QStringLiteral("31-60天"), QStringLiteral("61-90天"),
                                  QStringLiteral("90天以上")};
    return t;
}

Ageing ageingAt(const Payments::Side& side, const QDate& day) {
    Ageing a;
    a.day = day;
    a.totals.party = QStringLiteral("合计");
    const QString last = day.toString(Qt::ISODate);
    // Each slip's money up to the day, summed per slip.
    Db::Rows q = Db::query(
        QStringLiteral("select h.%1, h.rq, h.%2 - coalesce((select sum(f.je) from %3 f where f.dh=h.dh "
                       "and f.shbj='已审核' and f.rq<=?), 0) from %4 h where h.shbj='已审核' and h.rq<=? "
                       "order by h.%1 collate pinyin, h.rq")
            .arg(side.slip->partnerField, side.slip->dueField, side.slip->moneyLedger, side.slip->headerTable),
        {last, last});
    while (q.next()) {
        const Decimal outstanding = decOf(q.value(2));
        // A slip that is fully settled by the day is skipped.
        if (outstanding.isZero()) continue;
        const QString party = q.value(0).toString();
        // Names that differ only in the case of Latin letters are one party, as in the lists.
        if (a.rows.isEmpty() || a.rows.last().party.compare(party, Qt::CaseInsensitive) != 0) a.rows << AgeRow{party, {}, {}};
        const QDate dated = QDate::fromString(q.value(1).toString(), Qt::ISODate);
        // An unreadable date, or a negative day count, is taken as 0 days and lands in bucket 0.
        const int bucket = bucketOf(std::max<qint64>(0, dated.isValid() ? dated.daysTo(day) : 0));
        AgeRow& row = a.rows.last();
        row.bucket[bucket] += outstanding;
        row.total += outstanding;
        a.totals.bucket[bucket] += outstanding;
        a.totals.total += outstanding;
    }
    // A party whose debts cancel out still shows: its ages differ.
    a.rows.erase(std::remove_if(a.rows.begin(), a.rows.end(),
                                [](const AgeRow& r) {
                                    // A row is dropped only when every bucket is zero. For
                                    // example, +100 in 0-30天 and −100 in 61-90天 keeps the row with
                                    // a total of 0.
                                    return std::all_of(std::begin(r.bucket), std::end(r.bucket),
                                                       [](Decimal d) { return d.isZero(); });
                                }),
                 a.rows.end());
    return a;
}

} // namespace Statements
