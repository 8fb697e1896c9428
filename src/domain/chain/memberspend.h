#pragma once
// A chain member's stored value and points are one account, kept at head office: a shop's
// payment from them, its give-back when the slip is un-audited, and a top-up at the shop are
// checked and written there, over a connection the shop opens under its own login at head
// office, and made one with the shop's transaction by PostgreSQL's two-phase commit — prepared
// at head office inside it, committed there once the shop's commit is done, taken back when it
// rolls back. A prepared one a crash left behind is settled by the shop's books (settleSpends).
// Without head office these are refused; every other method sells on.
#include "data/decimal.h"
#include "data/error.h"

#include <QString>

namespace Chain {

// A refusal of the spend (shown as a prompt; nothing was written on either side).
class SpendRefused : public Db::Error {
public:
    using Db::Error::Error;
};

inline const QString HeadOfficeAway =
    QStringLiteral("连接不上总部，不能用会员储值或积分付款，请改用其他付款方式！（%1）");
inline const QString GiveBackAway =
    QStringLiteral("连接不上总部，不能退回会员储值或积分，请稍后再反审！（%1）");
inline const QString GiveBackFailed = QStringLiteral("总部未能退回会员储值或积分，请稍后再反审！（%1）");
inline const QString TopUpAway = QStringLiteral("连接不上总部，不能为会员充值，请稍后再试！（%1）");
inline const QString TopUpFailed = QStringLiteral("总部未能完成会员充值，请稍后再试！（%1）");
// The slip's points were earned at head office only once its header is there.
inline const QString NotUpYet = QStringLiteral("本单还没有传到总部，会员积分无法退回，请稍后再反审！");
// Head office answered but could not finish it (a member held by another spend past the wait, no
// prepared transactions allowed there).
inline const QString HeadOfficeFailed =
    QStringLiteral("总部未能完成会员储值或积分付款，请改用其他付款方式！（%1）");
inline const QString NoMemberAtHeadOffice = QStringLiteral("总部没有会员卡号%1！");

struct Spend {
    QString number;      // the shop's slip
    QString card;        // the member's card (hykh), the same at head office
    Decimal stored;      // yuan from stored value (below zero: given back)
    Decimal points;      // points taken (below zero: given back)
    Decimal pointsValue; // the yuan they paid
    Decimal earned;      // points earned, written at once only when below zero (a return)
};
// At a chain shop, inside the audit's open transaction: the member's row at head office locked,
// the balances checked and the ledger rows written there and prepared. Throws SpendRefused
// (head office away, the member unknown there, a balance short: Loyalty's words with head
// office's balance); the audit then writes nothing.
void spendAtHeadOffice(const Spend& s);

// At a chain shop, inside an un-audit's open transaction: what slip `number` moved at head office
// for the member of `card` (stored value and points paid, points earned — `earned` as the slip
// says) given back whole there, one with the un-audit in the same way. Throws SpendRefused (head
// office away; the slip's header not at head office yet while it earned points; a balance that
// cannot give back what the slip added); the un-audit then writes nothing.
void giveBackAtHeadOffice(const QString& number, const QString& card, Decimal earned);

// A top-up at a chain shop, inside its open transaction beside the shop's own money row: head
// office's ledger row 充值 (voucher `number`, `bz`: the shop and the remark) and balance, made
// one with it in the same way. Returns head office's balance after; throws SpendRefused (head
// office away, the member not there), and then the shop writes nothing.
struct TopUp {
    QString number, card;
    Decimal amount, bonus;   // the money taken, given with it
    QString method, remark;
};
Decimal topUpAtHeadOffice(const TopUp& t);

// At a chain shop: every spend, give-back and top-up of this shop head office still holds
// prepared (a till that died between the two commits) committed when the shop's books have
// what it belongs to (the slip audited, or no longer for a give-back; the top-up's money row),
// taken back when not. Waits for a till still in its audit. Returns how many were settled;
// never throws.
int settleSpends();

// The name of a shop's spend at head office (the prepared transaction's).
QString spendName(const QString& shopCode, const QString& number);

} // namespace Chain
