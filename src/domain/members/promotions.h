#pragma once
// Promotions (促销管理, table cx): the rules that add, change, stop and delete them, the ones in
// force for the pricing at the till, and the sales each one priced (促销销售表). No widgets.
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/words.h"
#include "domain/members/pricing.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Promotions {

// A promotion as its editor holds it: texts trimmed, numbers as their boxes read them.
struct Entry {
    QString name;                    // mc
    QString kind;                    // lx, one of Pricing::Kind
    qint64 goods = 0;                // spid: 特价 and 第N件 (the goods chosen)
    QString category;                // lb: 折扣, "" for all goods
    std::optional<Decimal> price;    // jg
    std::optional<Decimal> rate;     // zk
    int nth = 0;                     // ns
    QDate from, to;
    QString start, end;              // "hh:mm"; both "" for the whole day
    QString weekdays;                // "1".."7"; "" for every day
    bool membersOnly = false;
    bool stopped = false;
    QString remark;
};

inline const QString NameEmpty = QStringLiteral("促销名称不可为空！");
inline const QString KindMissing = QStringLiteral("请选择促销方式！");
inline const QString GoodsMissing = QStringLiteral("请选择促销商品！");
inline const QString GoodsGone = QStringLiteral("促销商品已不存在，请重新选择！");
inline const QString PriceBad = QStringLiteral("特价必须大于0！");
inline const QString RateBad = QStringLiteral("折扣率必须大于0且小于1！");
inline const QString NthBad = QStringLiteral("第N件的N必须是2至99的整数！");
inline const QString NthPriceBad = QStringLiteral("第N件须有大于0的价格，或大于0且小于1的折扣率！");
inline const QString DatesBad = QStringLiteral("结束日期不可早于开始日期！");
inline const QString Expired = QStringLiteral("结束日期已过，促销不会生效！");
inline const QString HoursBad = QStringLiteral("时段必须是“时:分”格式，结束时间须晚于开始时间，或两者都不填！");
inline const QString InUse = QStringLiteral("促销“%1”已有销售记录，不可删除，可以停用！");
// A line priced by a promotion that ended before the slip was checked out.
inline const QString Ended = QStringLiteral("促销“%1”已结束，本单价格已按现价重新计算，请核对后再结单！");

// The first thing missing or wrong, in the editor's order (fields by column); an end date
// before `today` is refused unless the promotion is being stopped.
std::optional<Words::Refusal> checkEntry(const Entry& e, const QDate& today);
// Saves a checked entry in one transaction (the goods must still be there). Throws Db::Error.
Words::Saved saveEntry(const Entry& e, std::optional<qint64> id);
// Stops (ty = 1) or starts again a promotion. Throws Db::Error ("没有可修改的记录").
void setStopped(qint64 id, bool stopped);
// Deletes a promotion no sale names; the refusal otherwise. Throws Db::Error.
std::optional<QString> remove(qint64 id);

// Every promotion, the newest first.
Sql::Select listQuery();
// The goods categories a discount may name, in the order entered. Throws Db::Error.
QStringList categories();
// What a promotion's row shows in the list's state column: "停用", "未开始", "已结束" or "有效".
QString stateOf(bool stopped, const QString& from, const QString& to, const QDate& today);
// The promotion of a row. Throws Db::Error.
std::optional<Pricing::Promotion> byId(qint64 id);
// Those not stopped whose dates hold `day`: what the till prices with that day. Throws Db::Error.
QList<Pricing::Promotion> ofDay(const QDate& day);

// At check-out: the refusal (Ended) for the first of the promotions `ids` that is no longer in
// force at `at` for the slip (deleted, stopped, outside its days or hours, or for members while
// the slip has none); nothing when all are. Throws Db::Error.
std::optional<QString> notInForce(const QList<qint64>& ids, bool member, const QDateTime& at);

// ---------------------------------------------------------------- 促销销售表

struct Sales {
    qint64 id = 0;
    QString name, kind;         // "（已删除）" for a promotion no longer there
    int slips = 0;              // slips with a line it priced
    Decimal quantity, amount, cost, profit;   // Σ sl, je, cbje, maoli of those lines
};
// The audited sales lines each promotion priced within the days, by promotion; the lines of the
// sales ledger, so the sums are the ledger's. Throws Db::Error.
QList<Sales> sales(const Sql::DateRange& days);

} // namespace Promotions
