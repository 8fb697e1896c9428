/*
 * Applies the member points and stored-value rules: points earned on a payment, the points that
 * pay an amount, posting and reversing a slip, top-ups, administrator adjustments, statements and
 * the balance check. Every write first takes the member's row with locked ("for update"), then
 * goes through the local write helper to writeLedgerRow, so the balance checked is the balance
 * moved. topUp and adjust run their own retried transactions; postSlip and reverseSlip open none
 * and rely on the caller's. Refusals come back as thrown Refused or as text in a variant.
 */
#include "domain/members/loyalty.h"
#include "domain/admin/accounts.h"
#include "domain/admin/journal.h"
#include "domain/chain/chain.h"
#include "domain/chain/memberspend.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/session.h"
#include "domain/finance/methods.h"
#include "domain/finance/moneyrows.h"

#include <QDateTime>

namespace Loyalty {
namespace {

const QString PointsTable = QStringLiteral("jfmx");
const QString StoredTable = QStringLiteral("czmx");

// The ledger's table, its change column and the member's balance column.
struct Book {
    // caption is the word shown in refusals and journal entries; points keep both change and
    // balance in "jf", stored value changes "je" into "czye".
    QString table, change, balance, caption;
};
Book bookOf(Ledger l) {
    return l == Ledger::Points ? Book{PointsTable, QStringLiteral("jf"), QStringLiteral("jf"), QStringLiteral("积分")}
                               : Book{StoredTable, QStringLiteral("je"), QStringLiteral("czye"), QStringLiteral("储值")};
}

// The member's row, locked to the end of the transaction.
std::optional<Members::Member> locked(qint64 id) {
    // The lock lasts only to the end of the current transaction, so this must run inside one.
    Db::Rows q = Db::query(QStringLiteral("select id, hykh, sj, xm, dj, sr, rq, bz, jf, czye from hy where id=? for update"), {id});
    if (!q.next()) return std::nullopt;
    return Members::Member{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7),
                           q.dec(8), q.dec(9)};
}

QString nowTime() { return Clock::now().time().toString(QStringLiteral("hh:mm:ss")); }

// One ledger row and the balance it moves; the caller holds the member's lock.
void write(Ledger l, qint64 member, const QString& date, const QString& number, const QString& kind, Decimal change,
           Decimal paid = {}, Decimal bonus = {}, const QString& method = {}, const QString& remark = {}) {
    // The time is taken now and the operator from the session; the date comes from the caller.
    writeLedgerRow(l, {member, date, nowTime(), number, kind, change, paid, bonus, method, Session::operatorName(), remark},
                   [](const QString& sql, const QVariantList& values) { Db::exec(sql, values); });
}

QString today() { return Clock::today().toString(Qt::ISODate); }

} // namespace

Decimal pointsFor(Decimal paid, const Members::PointsRule& rule) {
    // The size is rounded to four decimals, then cut to whole points by integer division of the
    // raw value, and the sign is put back, so a refund loses what the sale earned: paid -12.35 at
    // 1 point per yuan gives 12.35, then 12, then -12.
    const Decimal p = (paid.abs() * rule.perYuan).rounded(4);
    const Decimal whole = Decimal::fromRaw(p.raw() / Decimal::Scale * Decimal::Scale);
    return paid.isNegative() ? -whole : whole;
}

Decimal valueOf(Decimal points, const Members::PointsRule& rule) { return (points * rule.worth).round2(); }

std::optional<Decimal> pointsPaying(Decimal amount, const Members::PointsRule& rule) {
    // Returns nullopt when points have no positive worth, when the amount needs a fraction of a
    // point, or when the points' value rounded to fen is not the amount: worth 0.5 and 1.20 gives
    // 2.4 points and is refused, while 1.50 gives 3.
    if (rule.worth <= Decimal()) return std::nullopt;
    const Decimal points = amount / rule.worth;
    if (points.raw() % Decimal::Scale != 0 || valueOf(points, rule) != amount) return std::nullopt;
    return points;
}

// ---------------------------------------------------------------- check-out

Posted postSlip(const SlipMoney& m) {
    const std::optional<Members::Member> member = locked(m.member);
    if (!member) throw Refused(Members::Gone.arg(m.card));
    const Members::PointsRule rule = Members::pointsRule();
    Posted p;
    p.earned = pointsFor(m.earnedOn, rule);
    if (!m.pointsPaid.isZero()) {
        // The amount is matched as a positive, and the sign is put back so a returned slip gives
        // its points back.
        const std::optional<Decimal> used = pointsPaying(m.pointsPaid.abs(), rule);
        if (!used) throw Refused(PointsStep.arg(rule.worth.toString()));
        p.used = m.pointsPaid.isNegative() ? -*used : *used;
    }
    // Both new balances are worked out and checked before any row is written, so a refusal leaves
    // nothing half-posted.
    p.points = member->points + p.earned - p.used;
    p.stored = member->stored - m.storedPaid;
    p.storedUsed = m.storedPaid;
    if (p.points < Decimal()) throw Refused(PointsShort.arg(member->points.toString()));
    if (p.stored < Decimal()) throw Refused(StoredShort.arg(member->stored.format00()));
    // At most three rows, each only when its change is non-zero; the redeemed row carries the
    // points taken off and the money they paid.
    if (!p.earned.isZero()) write(Ledger::Points, m.member, m.date, m.number, Kind::Earned, p.earned, m.earnedOn);
    if (!p.used.isZero()) write(Ledger::Points, m.member, m.date, m.number, Kind::Redeemed, -p.used, m.pointsPaid);
    if (!m.storedPaid.isZero()) write(Ledger::Stored, m.member, m.date, m.number, Kind::Spent, -m.storedPaid);
    return p;
}

void reverseSlip(const QString& number) {
    for (Ledger l : {Ledger::Points, Ledger::Stored}) {
        const Book b = bookOf(l);
        QList<std::pair<qint64, Decimal>> sums;
        {
            Db::Rows q = Db::query(QStringLiteral("select hyid, sum(%1) from %2 where dh=? group by hyid order by hyid")
                                       .arg(b.change, b.table),
                                   {number});
            while (q.next()) sums.append({q.integer(0), q.dec(1)});
        }
        for (const auto& [member, sum] : sums) {
            // A zero sum means the slip's rows already cancel out, as after an earlier reversal.
            if (sum.isZero()) continue;
            const std::optional<Members::Member> m = locked(member);
            // A member deleted since has nothing left to take back or give.
            if (!m) continue;
            const Decimal balance = l == Ledger::Points ? m->points : m->stored;
            // Rows already written for earlier members or for the points ledger stay unless the
            // caller rolls the transaction back on Refused.
            if (balance - sum < Decimal())
                throw Refused(QStringLiteral("会员“%1”的%2余额%3不足以扣回本单的%4，不能反审！")
                                  .arg(m->name, b.caption, balance.toString(), sum.toString()));
            // The reversal row is dated today and carries -sum, so the slip's sum becomes zero and
            // a second reversal writes nothing.
            write(l, member, today(), number, Kind::Reversed, -sum);
        }
    }
}

std::optional<Posted> postedOn(const QString& number, qint64 member) {
    // Member 0 means the slip has no member.
    if (member == 0) return std::nullopt;
    const std::optional<Members::Member> m = Members::byId(member);
    if (!m) return std::nullopt;
    Posted p;
    Db::Rows q = Db::query(QStringLiteral("select lx, sum(jf) from jfmx where dh=? and hyid=? group by lx"), {number, member});
    // Redeemed rows hold negative points, so their sum is negated back to the points used.
    while (q.next()) {
        if (q.text(0) == Kind::Earned) p.earned = q.dec(1);
        else if (q.text(0) == Kind::Redeemed) p.used = -q.dec(1);
    }
    p.storedUsed = -Decimal::fromRaw(
        Db::scalar(QStringLiteral("select coalesce(sum(je), 0) from czmx where dh=? and hyid=? and lx=?"), {number, member, Kind::Spent})
            .toLongLong());
    // These are the member's balances now, not as they stood when the slip was posted.
    p.points = m->points;
    p.stored = m->stored;
    return p;
}

// ---------------------------------------------------------------- top-up

std::variant<QString, Voucher> topUp(const TopUp& t) {
    // The amount must be given and above zero; a missing bonus counts as 0, a negative one is
    // refused; both are rounded to fen.
    if (!t.amount || *t.amount <= Decimal()) return AmountBad;
    const Decimal amount = t.amount->round2(), bonus = t.bonus.value_or(Decimal()).round2();
    if (bonus < Decimal()) return BonusBad;
    // A chain member's stored value is head office's: written there, one with the shop's money row.
    const bool atHeadOffice = Chain::role() == Chain::Role::Shop;
    return Db::retried([&]() -> std::variant<QString, Voucher> {
        Db::Transaction tx;
        const std::optional<Members::Member> m = locked(t.member);
        if (!m) return Members::Unknown;
        // Voucher numbers are given one at a time.
        Db::serialise(QStringLiteral("czd"));
        const QString day = Clock::today().toString(QStringLiteral("yyyyMMdd"));
        // A chain shop numbers by its own money rows (head office's ledger holds every shop's).
        const QString last = Db::scalar(atHeadOffice ? QStringLiteral("select max(dh) from skfx where dh like ? and ly = ?")
                                                     : QStringLiteral("select max(dh) from czmx where dh like ?"),
                                        atHeadOffice ? QVariantList{TopUpPrefix + day + u'%', TopUpMark} : QVariantList{TopUpPrefix + day + u'%'})
                                 .toString();
        // The number is TopUpPrefix, yyyyMMdd, then a three-digit serial; mid(11, 3) reads that
        // serial only when the prefix has three characters. A last number ending "007" gives 8 and
        // a new one ending "008"; the 1000th top-up of a day is refused.
        const int serial = last.isEmpty() ? 1 : last.mid(11, 3).toInt() + 1;
        if (serial > 999) return DailyLimit;
        const QString number = TopUpPrefix + day + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0'));
        const Decimal credited = amount + bonus;
        // The money row counts under its method and in this PC's shift, like a check-out's.
        Methods::Stamp stamp;
        try {
            stamp = Methods::stamp(t.method.isEmpty() ? Methods::defaultName() : t.method);
        } catch (const Methods::Missing& e) {
            // A missing method is returned as text before any row is written.
            return e.text();
        }
        const QString method = stamp.method;
        // Locally the new balance is worked out from the locked row; at head office the balance
        // head office returns replaces it.
        Decimal balance = m->stored + credited;
        if (atHeadOffice) {
            try {
                balance = Chain::topUpAtHeadOffice({number, m->card, amount, bonus, method, t.remark});
            } catch (const Chain::SpendRefused& e) {
                return e.text();
            }
        } else {
            // The ledger is credited with amount plus bonus, with the money paid and the bonus
            // kept in their own columns.
            write(Ledger::Stored, m->id, today(), number, Kind::TopUp, credited, amount, bonus, method, t.remark);
        }
        // The money row holds only the money paid, not the bonus, and is marked TopUpMark, the
        // mark a chain shop's numbering looks for.
        MoneyRows::write(Slips::kindDesc(Slips::Kind::Retail),
                            {MoneyRows::Row{today(), number, m->name, amount,
                                                Sql::stored(t.handler.isEmpty() ? Session::operatorName() : t.handler),
                                                QStringLiteral("会员充值 %1").arg(m->card), TopUpMark,
                                                Sql::stored(Session::operatorName()), stamp.method, stamp.reference, stamp.pc,
                                                stamp.shift, std::nullopt}});
        tx.commit();
        return Voucher{number, Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), m->card, m->name, amount, bonus,
                       balance, method, Session::operatorName()};
    });
}

// ---------------------------------------------------------------- adjustments

std::variant<QString, Decimal> adjust(Ledger ledger, qint64 member, Decimal change, const QString& reason) {
    // A chain member's balances are adjusted at head office.
    if (const QString chain = Chain::memberRefusal(); !chain.isEmpty()) return chain;
    // Only the Administrator account may adjust, and then only when the chain allows local member
    // changes.
    if (Session::operatorName() != Accounts::Administrator) return AdminOnly;
    if (change.isZero()) return ChangeZero;
    // Points change only in whole points; a stored value is rounded to fen below.
    if (ledger == Ledger::Points && change.raw() % Decimal::Scale != 0) return PointsWhole;
    if (reason.trimmed().isEmpty()) return ReasonEmpty;
    const Decimal amount = ledger == Ledger::Stored ? change.round2() : change;
    return Db::retried([&]() -> std::variant<QString, Decimal> {
        Db::Transaction tx;
        const std::optional<Members::Member> m = locked(member);
        if (!m) return Members::Unknown;
        const Book b = bookOf(ledger);
        const Decimal before = ledger == Ledger::Points ? m->points : m->stored;
        const Decimal after = before + amount;
        // An adjustment may not leave the balance below zero.
        if (after < Decimal()) return BelowZero;
        // An adjustment carries no slip number; the trimmed reason is its remark.
        write(ledger, member, today(), {}, Kind::Adjusted, amount, {}, {}, {}, reason.trimmed());
        const auto shown = [&](Decimal d) { return ledger == Ledger::Points ? d.toString() : Journal::money(d); };
        // The journal keeps the balance before and the balance after, with the reason.
        Journal::record(ledger == Ledger::Points ? Journal::What::MemberPoints : Journal::What::MemberStored,
                        QStringLiteral("%1 %2").arg(m->card, m->name), Journal::pair(b.caption, shown(before)),
                        Journal::join({Journal::pair(b.caption, shown(after)), Journal::pair(QStringLiteral("原因"), reason.trimmed())}));
        tx.commit();
        return after;
    });
}

// ---------------------------------------------------------------- statement

Statement statementOf(Ledger ledger, qint64 member, const Sql::DateRange& days) {
    const std::optional<Members::Member> m = Members::byId(member);
    if (!m) throw Refused(Members::Unknown);
    const Book b = bookOf(ledger);
    Statement s;
    s.member = *m;
    s.days = days;
    const QString from = days.from.toString(Qt::ISODate), to = days.to.toString(Qt::ISODate);
    // The opening balance sums every row dated before the first day; ISO dates stored as text sort
    // as dates.
    s.opening = Decimal::fromRaw(
        Db::scalar(QStringLiteral("select coalesce(sum(%1), 0) from %2 where hyid=? and rq<?").arg(b.change, b.table), {member, from})
            .toLongLong());
    // Points rows have no bonus or method, so 0 and '' keep the column positions the same for both
    // ledgers.
    const QString extra = ledger == Ledger::Stored ? QStringLiteral("ss, zs, fs") : QStringLiteral("je, 0, ''");
    Db::Rows q = Db::query(QStringLiteral("select rq, sj, dh, lx, %1, %2, czy, bz from %3 where hyid=? and rq>=? and rq<=? order by rq, id")
                               .arg(b.change, extra, b.table),
                           {member, from, to});
    Decimal balance = s.opening;
    while (q.next()) {
        // Columns 4 to 9 are change, paid, bonus, method, operator and remark.
        Line l{q.text(0), q.text(1), q.text(2), q.text(3), q.dec(4), {}, {}, {}, {}, q.text(8), q.text(9)};
        if (ledger == Ledger::Stored) {
            l.paid = q.dec(5);
            l.bonus = q.dec(6);
            l.method = q.text(7);
        } else {
            l.paid = q.dec(5);   // what the points were earned on, or the value paid with them
        }
        // Each line shows the running balance; `in` sums the positive changes and `out` the
        // others, so `out` is zero or negative.
        balance += l.change;
        l.balance = balance;
        if (l.change > Decimal()) s.in += l.change;
        else s.out += l.change;
        s.lines << l;
    }
    s.closing = balance;
    return s;
}

QList<qint64> unbalanced() {
    QList<qint64> out;
    // Lists members whose hy balance no longer equals the sum of their ledger rows, which
    // writeLedgerRow keeps equal.
    Db::Rows q = Db::query(QStringLiteral("select id from hy where jf<>(select coalesce(sum(jf), 0) from jfmx where hyid=hy.id) "
                                          "or czye<>(select coalesce(sum(je), 0) from czmx where hyid=hy.id) order by id"));
    while (q.next()) out << q.integer(0);
    return out;
}

} // namespace Loyalty
