#pragma once
// Points (积分, ledger jfmx) and stored value (储值, ledger czmx) of members: one ledger row per
// change with the slip or voucher that made it, written in the transaction of that change; the
// member's balance columns move with them, under a lock on the member's row, so two tills never
// spend the same value twice and a balance never goes below zero. A check-out earns points on
// what was paid by other methods and spends points and stored value paid with; an un-audit
// writes the rows that take a slip's effect back exactly. Top-ups (with their money row),
// the administrator's adjustments (journalled), and the member's statement. No widgets.
#include "data/decimal.h"
#include "data/error.h"
#include "data/sql.h"
#include "domain/members/ledgerrows.h"
#include "domain/members/loyaltywords.h"
#include "domain/members/members.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace Loyalty {

// A rule refused what was asked (shown as a prompt; nothing was written).
class Refused : public Db::Error {
public:
    using Db::Error::Error;
};

// Points earned on an amount paid: whole points, toward zero (a refund takes them back alike).
Decimal pointsFor(Decimal paid, const Members::PointsRule& rule);
// The yuan `points` are worth, and the points an amount paid with them takes (nullopt when the
// amount is not a whole number of points).
Decimal valueOf(Decimal points, const Members::PointsRule& rule);
std::optional<Decimal> pointsPaying(Decimal amount, const Members::PointsRule& rule);

// ---------------------------------------------------------------- at a slip's check-out

struct SlipMoney {
    QString number, date;
    qint64 member = 0;
    QString card;               // as the slip has it, for the message when the member is gone
    Decimal earnedOn;           // paid by methods of no ledger of their own (below zero: refunded)
    Decimal pointsPaid;         // yuan paid with points (below zero: given back)
    Decimal storedPaid;         // yuan paid from stored value (below zero: given back)
};
// What the receipt shows of a member.
struct Posted {
    Decimal earned, used;       // points
    Decimal points, stored;     // the balances after
    Decimal storedUsed;         // yuan paid from stored value (below zero: given back)
};
inline const QString PointsStep = QStringLiteral("积分抵现金额必须是%1元的整数倍！");
// Inside the check-out's transaction: the member's row locked, its ledger rows and balances
// written. Throws Refused — the member gone, or points or stored value beyond the balance —
// and Db::Error; the check-out then writes nothing.
Posted postSlip(const SlipMoney& m);
// Inside an un-audit's transaction: for each member the slip's rows moved, one row (反审) that
// takes their sum back. Throws Refused when a balance would go below zero (points earned and
// spent since), Db::Error.
void reverseSlip(const QString& number);
// The points and balances a slip's receipt shows: its rows, the member's balances now.
// nullopt when the slip moved none. Throws Db::Error.
std::optional<Posted> postedOn(const QString& number, qint64 member);

// ---------------------------------------------------------------- top-up

inline const QString AmountBad = QStringLiteral("充值金额必须大于0！");
inline const QString BonusBad = QStringLiteral("赠送金额不可为负数！");
inline const QString DailyLimit = QStringLiteral("每天充值不可超过999笔！");
inline const QString TopUpPrefix = QStringLiteral("CZD");

struct TopUp {
    qint64 member = 0;
    std::optional<Decimal> amount;   // the money taken
    std::optional<Decimal> bonus;    // given with it (0 for none)
    QString method;                  // the payment method it was taken by
    QString handler;                 // jsr of the money row
    QString remark;
};
// What the voucher prints.
struct Voucher {
    QString number, time;            // "yyyy-mm-dd hh:mm:ss"
    QString card, name;
    Decimal amount, bonus, balance;  // balance after
    QString method, operatorName;
};
// In one transaction: the ledger row (its voucher number CZD + day + serial), the balance, and
// the money row (skfx, marked TopUpMark). The refusal, or the voucher. Throws Db::Error.
std::variant<QString, Voucher> topUp(const TopUp& t);

// ---------------------------------------------------------------- adjustments

inline const QString AdminOnly = QStringLiteral("只有系统管理员可以调整会员积分和储值！");
inline const QString ChangeZero = QStringLiteral("调整数不可为零！");
inline const QString ReasonEmpty = QStringLiteral("调整原因不可为空！");
inline const QString BelowZero = QStringLiteral("调整后的余额不可小于零！");
inline const QString PointsWhole = QStringLiteral("积分调整数必须是整数！");
// The administrator's change of a balance by `change`, with its ledger row and its journal line
// (before and after) in one transaction. The refusal, or the balance after. Throws Db::Error.
std::variant<QString, Decimal> adjust(Ledger ledger, qint64 member, Decimal change, const QString& reason);

// ---------------------------------------------------------------- statement

struct Line {
    QString date, time, number, kind;
    Decimal change;          // je / jf
    Decimal paid, bonus;     // a top-up's money and bonus
    Decimal balance;         // after the row
    QString method, operatorName, remark;
};
struct Statement {
    Members::Member member;
    Sql::DateRange days;
    Decimal opening, in, out, closing;   // in: Σ of rows above zero; out: Σ of those below
    QList<Line> lines;
};
// A member's rows of one ledger within the days, oldest first, with the balance after each.
// Throws Db::Error (a member that is gone: Refused with Members::Unknown).
Statement statementOf(Ledger ledger, qint64 member, const Sql::DateRange& days);

// The members whose balance columns differ from the sums of their ledgers (none, always).
// Throws Db::Error.
QList<qint64> unbalanced();

} // namespace Loyalty
