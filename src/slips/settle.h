#pragma once
// Settling a retail slip at the till (结算): what was handed over by each method becomes the
// slip's tenders. Amounts are typed as magnitudes; a refund (a due amount below zero) pays
// back what is typed, and its tenders are stored negative. Change comes only from methods
// that give change, and never on a refund. No widgets here.
#include "finance/methods.h"
#include "slips/slipdomain.h"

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
// it is one, else the last of them; and, unless `debtAllowed`, lines that leave part of the
// due amount untaken.
Outcome settle(Decimal due, const QList<Typed>& lines, bool debtAllowed = false, int first = -1);

// What is still due after every line but `except` (never below zero), as a magnitude: the
// amount one key puts into a line. Lines that are no number count nothing.
Decimal remainder(Decimal due, const QList<Typed>& lines, int except);

// The method a return pays back by: that of the largest tender of the sales slip it names
// (audited), when it has one; nullopt otherwise. Throws Db::Error.
std::optional<QString> originalMethod(const QString& slipNumber);

} // namespace Settle
