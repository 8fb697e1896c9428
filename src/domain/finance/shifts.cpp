/*
 * Starts and closes till shifts and works out what each payment method should hold from the
 * audited money rows. `start` and `close` each pass a one-shot worker to `Db::retried`, and each
 * worker opens its own transaction. `startOnce` serialises on jb and returns a shift already open
 * for this PC and operator rather than inserting a second. `closeOnce` locks the shift row,
 * rebuilds its lines with `linesOf`, writes one jbmx row per line, marks the shift closed and
 * journals it before committing. A refusal comes back as the text alternative of the variant.
 */
#include "domain/finance/shifts.h"
#include "domain/admin/journal.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "data/sql.h"
#include "domain/finance/methods.h"
#include "domain/slips/slipkinds.h"

#include <QDateTime>

namespace Shifts {

using Sql::stored;
namespace {

// jb and jbmx money columns are written as the Decimal's raw scaled integer, the form
// `proposedFloat` reads back with `fromRaw`.
QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }
QString nowText() { return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// A negative float is refused before any transaction opens. The float that is stored is rounded to
// two places.
std::variant<QString, Shift> startOnce(Decimal floatAmount) {
    if (floatAmount.isNegative()) return FloatNegative;
    const QString pc = PcSettings::pcName();
    const QString who = Session::operatorName();
    Db::Transaction tx;
    // One start at a time for the shop: two windows (or a second start after a crash) find
    // the shift already open rather than make another.
    Db::serialise(QStringLiteral("jb"));
    // The check runs after the serialise call, so a concurrent start waits and then finds the row
    // the first one inserted. Returning here leaves the transaction uncommitted.
    if (std::optional<Shift> open = openOf(pc, who)) return *open;
    // The end time stays empty, matching the '' the insert writes for jssj, until `closeOnce`
    // fills it.
    Shift s{0, pc, who, nowText(), {}, floatAmount.round2(), Open};
    s.id = Db::insert(QStringLiteral("insert into jb (dn, czy, kssj, jssj, byj, zt) values (?, ?, ?, '', ?, ?)"),
                      {stored(s.pc), stored(s.operatorName), s.start, raw(s.floatAmount), Open});
    tx.commit();
    return s;
}

// Returns the method's line, appending a new one at the end when no offered method has that name
// (for example a method the rows name that `Methods::all` no longer lists). The returned reference
// is used before the next append.
Line& lineFor(QList<Line>& lines, const QString& method) {
    for (Line& l : lines)
        if (l.method == method) return l;
    Line l;
    l.method = method;
    lines.append(l);
    return lines.last();
}

QString moneyText(const QString& method, Decimal amount) { return method + u' ' + Journal::money(amount); }

// Every count is checked before the transaction opens, and the refusal names the first negative
// method through %1.
std::variant<QString, Handover> closeOnce(qint64 shiftId, const QList<std::pair<QString, Decimal>>& counted) {
    for (const auto& [method, amount] : counted)
        if (amount.isNegative()) return CountNegative.arg(method);
    Db::Transaction tx;
    Handover h;
    {
        // Locked: a second handover of the same shift waits, then finds it closed.
        Db::Rows q = Db::query(QStringLiteral("select %1 from jb where id=? for update").arg(Columns), {shiftId});
        // An id with no row is reported as NoneOpen.
        if (!q.next()) return NoneOpen;
        h.shift = shiftOf(q);
    }
    if (h.shift.state != Open) return AlreadyClosed;
    h.lines = linesOf(h.shift);
    QStringList expectedTexts, countedTexts;
    for (const Line& l : h.lines) {
        // A default Decimal is zero, so a method missing from `counted` counts 0. A name given
        // twice takes its last amount, and names with no line are ignored.
        Decimal count;
        for (const auto& [method, amount] : counted)
            if (method == l.method) count = amount.round2();
        const Decimal expected = l.expected();
        // For example, expected 100.00 and counted 95.00 give −5.00, which `differenceText` shows
        // as 短款 5.00.
        const Decimal difference = count - expected;
        h.counted << count;
        h.differences << difference;
        Db::exec(QStringLiteral("insert into jbmx (jbid, fs, yq, sd, ce) values (?, ?, ?, ?, ?)"),
                 {shiftId, l.method, raw(expected), raw(count), raw(difference)});
        expectedTexts << moneyText(l.method, expected);
        const QString diff = differenceText(difference);
        // The counted text gets the difference in parentheses only when it is nonzero.
        countedTexts << moneyText(l.method, count) + (diff.isEmpty() ? QString() : QStringLiteral("（%1）").arg(diff));
    }
    h.shift.end = nowText();
    h.shift.state = Closed;
    // The state and end time are written after the jbmx lines, in the same transaction, so a
    // failure leaves the shift open with no lines.
    Db::exec(QStringLiteral("update jb set zt=?, jssj=? where id=?"), {Closed, h.shift.end, shiftId});
    Journal::record(Journal::What::Handover,
                    QStringLiteral("%1 %2（%3起）").arg(h.shift.pc, h.shift.operatorName, h.shift.start),
                    Journal::pair(QStringLiteral("应有"), expectedTexts.join(QStringLiteral("，"))),
                    Journal::pair(QStringLiteral("实点"), countedTexts.join(QStringLiteral("，"))));
    tx.commit();
    return h;
}

} // namespace

std::variant<QString, Shift> start(Decimal floatAmount) {
    return Db::retried([&] { return startOnce(floatAmount); });
}

// Takes the float of this PC's newest shift by id.
Decimal proposedFloat() {
    return Decimal::fromRaw(
        Db::scalar(QStringLiteral("select byj from jb where dn=? order by id desc limit 1"), {PcSettings::pcName()}).toLongLong());
}

// For example, float 200, sales 500, refunds −30, receipts 50, payments 100 and other 20 give 640.
Decimal Line::expected() const { return floatAmount + sales + refunds + receipts - payments + other; }

QList<Line> linesOf(const Shift& shift) {
    QList<Line> lines;
    QStringList hidden;
    // Only the first visible in-drawer method, in `Methods::all` order, carries the float. A
    // hidden method never gets it.
    bool floatPlaced = false;
    for (const Methods::Method& m : Methods::all(true)) {
        if (Methods::spendsLedger(m.kind)) continue;   // no money in the shift: the top-up brought it
        Line l;
        l.method = m.name;
        l.inDrawer = m.inDrawer;
        if (m.hidden) {
            hidden << m.name;
        } else if (m.inDrawer && !floatPlaced) {
            l.floatAmount = shift.floatAmount;
            floatPlaced = true;
        }
        lines << l;
    }
    QStringList named;
    {
        // skfx rows are split by ly: positive check-out rows go to sales, negative ones to
        // refunds, and every other row to receipts. %1 adds `Methods::BroughtMoney` as a further
        // condition.
        Db::Rows q = Db::query(QStringLiteral("select fs, sum(case when ly=? and je>0 then je else 0 end), "
                                              "sum(case when ly=? and je<0 then je else 0 end), "
                                              "sum(case when ly<>? then je else 0 end) from skfx "
                                              "where bc=? and shbj='已审核' and %1 group by fs")
                                   .arg(Methods::BroughtMoney),
                               {Slips::CheckOutMark, Slips::CheckOutMark, Slips::CheckOutMark, shift.id});
        while (q.next()) {
            Line& l = lineFor(lines, q.text(0));
            l.sales = q.dec(1);
            l.refunds = q.dec(2);
            l.receipts = q.dec(3);
            // `named` records the methods the rows use, so that a hidden method with rows survives
            // the filter below.
            named << l.method;
        }
    }
    {
        // Payments count only audited fkfx rows.
        Db::Rows q = Db::query(QStringLiteral("select fs, sum(je) from fkfx where bc=? and shbj='已审核' group by fs"), {shift.id});
        while (q.next()) {
            lineFor(lines, q.text(0)).payments = q.dec(1);
            named << q.text(0);
        }
    }
    {
        // szfx rows are taken without an audit condition.
        Db::Rows q = Db::query(QStringLiteral("select fs, sum(se), sum(ze) from szfx where bc=? group by fs"), {shift.id});
        while (q.next()) {
            // other = sum(se) − sum(ze) for the method.
            lineFor(lines, q.text(0)).other = q.dec(1) - q.dec(2);
            named << q.text(0);
        }
    }
    // A hidden method only where the shift's rows name it.
    lines.removeIf([&](const Line& l) { return hidden.contains(l.method) && !named.contains(l.method); });
    return lines;
}

// The sign picks the word, and the amount is printed without its sign.
QString differenceText(Decimal difference) {
    if (difference > Decimal()) return QStringLiteral("长款 ") + difference.format00();
    if (difference < Decimal()) return QStringLiteral("短款 ") + difference.abs().format00();
    return {};
}

std::variant<QString, Handover> close(qint64 shiftId, const QList<std::pair<QString, Decimal>>& counted) {
    return Db::retried([&] { return closeOnce(shiftId, counted); });
}

} // namespace Shifts
