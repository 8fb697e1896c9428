#pragma once
// Members (会员, table hy) and their levels (会员等级, hydj): what a level gives at the till, the
// points rule, finding a member by card or mobile, and the rules that add, change and delete
// them. Balances are not written here: they follow their ledgers (domain/members/loyalty.h). No widgets.
#include "data/db.h"
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/words.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace Members {

// ---------------------------------------------------------------- levels

struct Level {
    qint64 id = 0;
    QString name;                           // mc
    Decimal rate = Decimal::fromInt(1);     // zk: the share of the retail price paid (0.95: 9.5折)
    bool memberPrice = true;                // yhyj: the goods' member price applies
    QString remark;                         // bz
};

inline const QString LevelEmpty = QStringLiteral("等级名称不可为空！");
inline const QString LevelTaken = QStringLiteral("会员等级不可重复！");
inline const QString RateRange = QStringLiteral("折扣率必须大于0且不大于1！");
inline const QString LevelInUse = QStringLiteral("等级“%1”已有会员使用，不可删除！");
inline const QString LevelGone = QStringLiteral("会员等级“%1”不存在！");

// In the order entered. Throws Db::Error.
QList<Level> levels();
std::optional<Level> levelNamed(const QString& name);   // Latin letters without case; throws Db::Error
Sql::Select levelsQuery();
// "9.5折" for 0.95, "" for 1 (no discount).
QString rateText(Decimal rate);
// Adds (id nullopt) or changes a level in one transaction; a new name of a level in use goes
// to its members with it. The refusal (field "mc" or "zk") or the row's id. Throws Db::Error.
Words::Saved saveLevel(const Level& level, std::optional<qint64> id);
// Deletes a level no member has; the refusal otherwise. Throws Db::Error.
std::optional<QString> removeLevel(qint64 id);

// ---------------------------------------------------------------- points rule

struct PointsRule {
    Decimal perYuan = Decimal::fromInt(1);          // jfbl: points earned per yuan paid
    Decimal worth = Decimal::fromRaw(100);          // jfdx: yuan a point is worth when paid with
};
inline const QString PerYuanRange = QStringLiteral("积分比例不可为负数！");
inline const QString WorthRange = QStringLiteral("每积分抵现金额必须大于0！");
PointsRule pointsRule();                            // throws Db::Error
// The refusal, or nothing once stored. Throws Db::Error.
std::optional<QString> setPointsRule(const PointsRule& rule);

// ---------------------------------------------------------------- members

struct Member {
    qint64 id = 0;
    QString card, mobile, name, level, birthday, joined, remark;   // hykh, sj, xm, dj, sr, rq, bz
    Decimal points, stored;                                        // jf, czye
};

inline const QString Unknown = QStringLiteral("会员不存在！");
// The member is gone since it was chosen (deleted on another PC).
inline const QString Gone = QStringLiteral("会员“%1”已不存在（可能已在另一台电脑上删除）！");

std::optional<Member> byId(qint64 id);   // throws Db::Error
// The member a scanned card or a typed mobile number names: the card first (Latin letters
// without case), then the mobile. nullopt when none does. Throws Db::Error.
std::optional<Member> find(const QString& cardOrMobile);
// The terms of a member's level at the till (no discount when the level is gone). Throws Db::Error.
Level termsOf(const Member& m);

// One member as its editor holds it, texts trimmed.
struct Entry {
    QString card, mobile, name, level, birthday, remark;
};
inline const QString CardEmpty = QStringLiteral("会员卡号不可为空！");
inline const QString NameEmpty = QStringLiteral("会员姓名不可为空！");
inline const QString LevelMissing = QStringLiteral("会员等级不可为空！");
inline const QString MobileDigits = QStringLiteral("手机号码只可为数字！");
inline const QString BirthdayBad = QStringLiteral("生日必须是“年-月-日”格式的日期，如1990-05-01！");
inline const QString CardTaken = QStringLiteral("会员卡号不可重复！");
inline const QString MobileTaken = QStringLiteral("手机号码已有会员“%1”使用！");
// The first thing missing or wrong, in the editor's order; the fields are the columns.
std::optional<Words::Refusal> checkEntry(const Entry& e);
// Saves a checked entry in one transaction (the level must exist; card and mobile belong to
// one member each); added members start today with no points and no stored value. Throws
// Db::Error ("没有可修改的记录" when the member is gone), and then nothing is written.
Words::Saved saveEntry(const Entry& e, std::optional<qint64> id);
// The statement that adds an import's members, their `fields` bound in that order.
std::unique_ptr<Db::Prepared> importRows(const QStringList& fields);

inline const QString StoredLeft = QStringLiteral("会员“%1”尚有储值余额%2元，不可删除！");
// Deletes a member whose stored value is used up, with its journal line (its points go with
// it); the refusal otherwise. Its ledger rows stay, as the slips that made them. Throws Db::Error.
std::optional<QString> remove(qint64 id);

// Every member in the order entered.
Sql::Select listQuery();
// The member query: card, mobile and name match anywhere, the name also by its pinyin
// initials; empty boxes match everything; `level` "" for every level.
struct Query {
    QString card, mobile, name, level;
};
Sql::Select search(const Query& q);
// The stored value members hold: what the shop owes them (预收款). Throws Db::Error.
Decimal storedValueOwed();

} // namespace Members
