/*
 * Checks the payment lines typed against an amount due and turns them into the tenders of a slip;
 * a negative due is a refund, checked against its absolute value. settle() refuses the first line
 * that cannot stand: unreadable or negative amounts, stored value or points the member's Wallet
 * cannot cover, or methods without change holding more than is due. It then works out what is
 * still owed and the change, and takes the change off the lines that give it. remainder() and
 * offered() propose an amount for one line, walletOf() loads a member's balances, and
 * originalMethod() finds how an audited checkout was paid.
 */
#include "domain/slips/settle.h"
#include "data/db.h"
#include "domain/members/loyalty.h"

namespace Settle {
namespace {

// On a refund nothing gives change: what is paid back is exactly what is typed.
bool givesChange(const Typed& l, bool refund) {
    // Stored value and points never give change, whatever the method says.
    return l.method.givesChange && !Methods::spendsLedger(l.method.kind) && !refund;
}

// Why a ledger method's line cannot take `amount` ("" when it can).
QString ledgerRefusal(const Typed& l, Decimal amount, bool refund, const Wallet& w) {
    // A zero amount is always accepted. A points line fails when the amount is not a whole number
    // of points, refund or not; balances are only checked when taking payment.
    if (!Methods::spendsLedger(l.method.kind) || amount.isZero()) return {};
    if (!w.member) return NoMember.arg(l.method.name);
    if (l.method.kind == Methods::StoredValue)
        return !refund && amount > w.stored ? Loyalty::StoredShort.arg(w.stored.format00()) : QString();
    const std::optional<Decimal> points = Loyalty::pointsPaying(amount, w.rule);
    if (!points) return Loyalty::PointsStep.arg(w.rule.worth.toString());
    return !refund && *points > w.points ? Loyalty::PointsShort.arg(w.points.toString()) : QString();
}

} // namespace

Outcome settle(Decimal due, const QList<Typed>& lines, bool debtAllowed, int first, const Wallet& wallet) {
    Outcome o;
    o.due = due;
    const bool refund = due.isNegative();
    // Returns the outcome so far with the refusal and the line it concerns; −1 means the payment
    // as a whole.
    auto refuse = [&](const QString& text, int line) {
        o.refusal = text;
        o.line = line;
        return o;
    };
    for (int i = 0; i < lines.size(); ++i) {
        // An amount that could not be read carries its own refusal text.
        if (!lines[i].amount) return refuse(lines[i].refusal, i);
        if (lines[i].amount->isNegative()) return refuse(lines[i].method.name + QStringLiteral("不可为负数！"), i);
    }
    try {
        for (int i = 0; i < lines.size(); ++i)
            if (const QString why = ledgerRefusal(lines[i], *lines[i].amount, refund, wallet); !why.isEmpty())
                return refuse(why, i);
        // On a refund every comparison below uses the amount to pay back.
        const Decimal owed = due.abs();
        Decimal tendered, exact;   // exact: what methods without change hold
        for (const Typed& l : lines) {
            tendered += *l.amount;
            if (!givesChange(l, refund)) exact += *l.amount;
        }
        // The line asked about first, then from the last one typed in the panel's order up.
        QList<int> order;
        if (first >= 0 && first < lines.size()) order << first;
        for (int i = int(lines.size()) - 1; i >= 0; --i)
            if (i != first) order << i;
        for (int i : order) {
            const Typed& l = lines[i];
            if (givesChange(l, refund) || l.amount->isZero()) continue;
            const Decimal room = owed - (exact - *l.amount);
            if (*l.amount > room)
                return refuse(QStringLiteral("%1不可大于%2%3！")
                                  .arg(l.method.name, refund ? QStringLiteral("待退金额") : QStringLiteral("待收金额"),
                                       std::max(room, Decimal()).format00()),
                              i);
        }
        o.tendered = tendered;
        if (tendered < owed) {
            o.remaining = owed - tendered;
            // With debt allowed, the shortfall is kept in remaining instead of refused.
            if (!debtAllowed)
                return refuse((refund ? QStringLiteral("退款不足，尚差%1！") : QStringLiteral("收款不足，尚差%1！"))
                                  .arg(o.remaining.format00()),
                              -1);
        }
        // Example: owed 100, cash 150 typed gives change 50: the tender records 100 with 150
        // handed.
        o.change = tendered > owed ? tendered - owed : Decimal();
        Decimal changeLeft = o.change;
        for (const Typed& l : lines) {
            if (l.amount->isZero()) continue;
            Slips::Tender t{l.method.name, *l.amount, {}, {}};
            if (givesChange(l, refund)) {
                t.handed = *l.amount;
                const Decimal taken = std::min(changeLeft, t.amount);
                t.amount -= taken;
                changeLeft -= taken;
                // All of it given back: the customer's other methods paid for everything.
                if (t.amount.isZero()) continue;
            } else {
                t.reference = l.reference.trimmed();
            }
            // Refund tenders are stored negative.
            if (refund) t.amount = -t.amount;
            // Lines dropped above do not count; the drawer flag is set only when a kept tender's
            // method is in the drawer.
            o.drawer = o.drawer || l.method.inDrawer;
            o.tenders << t;
        }
    } catch (const DecimalOverflow&) {
        return refuse(QStringLiteral("金额超出范围！"), -1);
    }
    return o;
}

Decimal remainder(Decimal due, const QList<Typed>& lines, int except) {
    try {
        Decimal left = due.abs();
        for (int i = 0; i < lines.size(); ++i)
            if (i != except && lines[i].amount && !lines[i].amount->isNegative()) left -= *lines[i].amount;
        return std::max(left, Decimal());
    } catch (const DecimalOverflow&) {
        return Decimal();
    }
}

Wallet walletOf(qint64 member) {
    // Member 0 or a member not found gives an empty wallet, which ledger methods refuse.
    const std::optional<Members::Member> m = member == 0 ? std::nullopt : Members::byId(member);
    if (!m) return {};
    return Wallet{true, m->stored, m->points, Members::pointsRule()};
}

Decimal offered(Decimal due, const QList<Typed>& lines, int line, const Wallet& wallet) {
    const Decimal left = remainder(due, lines, line);
    // Methods that spend no ledger are offered the remainder as it is; a refund to a ledger method
    // also gets the remainder, uncapped by balance.
    if (line < 0 || line >= lines.size() || !Methods::spendsLedger(lines[line].method.kind)) return left;
    if (!wallet.member) return Decimal();
    if (due.isNegative()) return left;
    if (lines[line].method.kind == Methods::StoredValue) return std::min(left, wallet.stored);
    if (wallet.rule.worth <= Decimal()) return Decimal();
    try {
        // Whole points, no more than the balance; a step that rounds off is taken one point less.
        const Decimal most = left / wallet.rule.worth;
        // Integer division of the raw value truncates to whole points: 33.33 becomes 33. The count
        // is also capped at the points balance. Up to three counts, each one point less, are tried
        // until the value fits within what is left and maps back to the same points.
        Decimal points = std::min(Decimal::fromRaw(most.raw() / Decimal::Scale * Decimal::Scale), wallet.points);
        for (int tries = 0; points > Decimal() && tries < 3; ++tries, points -= Decimal::fromInt(1)) {
            const Decimal amount = Loyalty::valueOf(points, wallet.rule);
            if (amount <= left && Loyalty::pointsPaying(amount, wallet.rule) == points) return amount;
        }
    } catch (const DecimalOverflow&) {
    }
    return Decimal();
}

std::optional<QString> originalMethod(const QString& slipNumber) {
    const QString number = slipNumber.trimmed();
    if (number.isEmpty()) return std::nullopt;
    // Only audited checkout ledger lines of that number count, matched regardless of case; the
    // line with the largest absolute amount wins, earliest entry on a tie.
    const QVariant fs = Db::scalar(QStringLiteral("select fs from skfx where dh=? collate nocase and ly=? and shbj='已审核' "
                                                  "order by abs(je) desc, id limit 1"),
                                   {number, Slips::CheckOutMark});
    if (fs.isNull()) return std::nullopt;
    return fs.toString();
}

} // namespace Settle
