#pragma once
// Settling a retail slip at the till (结算): what was handed over by each method becomes the
// slip's tenders. Amounts are typed as magnitudes; a refund (a due amount below zero) pays
// back what is typed, and its tenders are stored negative. Change comes only from methods
// that give change, and never on a refund. Methods that spend a member's stored value or
// points need the member, and a sale takes no more than the balance. No widgets here.
#include "domain/finance/methods.h"
#include "domain/members/members.h"
#include "domain/slips/slipdomain.h"

#include <QList>
#include <QString>
#include <optional>

namespace Settle {

// One method's line of the panel as typed: the amount (nullopt with the box's own refusal when
// it is no number) and the reference.
struct Typed {
    Methods::Method method;
    std::optional<Decimal> amount;
    QString refusal;
    QString reference;
};

// The member a slip is settled for, as the panel opened: what the ledger methods may take
// (the audit checks again under the member's lock).
struct Wallet {
    bool member = false;
    Decimal stored, points;   // balances
    Members::PointsRule rule;
};
inline const QString NoMember = QStringLiteral("未指定会员，不可用%1付款！");
// The member's balances now (none: no member, or one deleted meanwhile). Throws Db::Error.
Wallet walletOf(qint64 member);

struct Outcome {
    QList<Slips::Tender> tenders;   // the lines with an amount, in the panel's order
    Decimal due;                    // as the slip has it (below zero: a refund)
    Decimal tendered;               // Σ typed (magnitude)
    Decimal change;                 // given back from the change methods
    Decimal remaining;              // still to take (or, allowed, left as debt)
    bool drawer = false;            // a tender of a method counted in the drawer
    QString refusal;                // the first rule broken ("" when none)
    int line = -1;                  // the line it sends the focus to (-1: none)
    bool ok() const { return refusal.isEmpty(); }
};

// What the typed lines come to against `due`. Refused: a line that is no number or beyond
// range; a line of a method that gives no change beyond what is still due after the others
// ("微信不可大于待收金额12.00！"; on a refund every method is such one) — the line `first` when
// it is one, else the last of them; a ledger method's line without a member, beyond the
// member's balance on a sale, or of points not a whole number of points; and, unless
// `debtAllowed`, lines that leave part of the due amount untaken.
Outcome settle(Decimal due, const QList<Typed>& lines, bool debtAllowed = false, int first = -1, const Wallet& wallet = {});

// What is still due after every line but `except` (never below zero), as a magnitude: the
// amount one key puts into a line. Lines that are no number count nothing.
Decimal remainder(Decimal due, const QList<Typed>& lines, int except);
// What one key puts into line `line`: the remainder, and on a sale by a ledger method no
// more than the member's balance allows (whole points); 0 without a member.
Decimal offered(Decimal due, const QList<Typed>& lines, int line, const Wallet& wallet);

// The method a return pays back by: that of the largest tender of the sales slip it names
// (audited), when it has one; nullopt otherwise. Throws Db::Error.
std::optional<QString> originalMethod(const QString& slipNumber);

} // namespace Settle
