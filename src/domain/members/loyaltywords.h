#pragma once
// The words the members' ledgers are written and refused with, below the loyalty rules and
// the chain's spending at head office, which both use them.
#include <QString>

namespace Loyalty {

// The kinds of ledger row (lx).
namespace Kind {
inline const QString Earned = QStringLiteral("消费积分");
inline const QString Redeemed = QStringLiteral("积分抵现");
inline const QString TopUp = QStringLiteral("充值");
inline const QString Spent = QStringLiteral("储值消费");
inline const QString Reversed = QStringLiteral("反审");
inline const QString Adjusted = QStringLiteral("调整");
} // namespace Kind

// The mark of a top-up's money row (skfx.ly): a receipt that no slip's un-audit takes away.
inline const QString TopUpMark = QStringLiteral("充值");

inline const QString StoredShort = QStringLiteral("会员储值余额不足！当前余额：%1");
inline const QString PointsShort = QStringLiteral("会员积分不足！当前积分：%1");

} // namespace Loyalty
