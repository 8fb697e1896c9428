#pragma once
// Stock rules of the stock list and the purchase–sales–stock statistics: zeroing, unit
// conversion between two goods rows, and the statistics statement over the three ledgers.
// No widgets here; the windows call these and show what they return.
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/records/stockvalue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace Stock {

// The stock columns of goods (kcsl, kcje, kcjg) are this module's: every rule that moves stock
// writes them through setStock; the goods editor's opening stock is typed with the goods.

// Sets a goods row's quantity and value, its unit cost as it is; told as a stock change.
void setStock(qint64 id, Decimal quantity, Decimal value);
// The same with a new unit cost.
void setStock(qint64 id, Decimal quantity, Decimal value, Decimal unitCost);
// Clearing the stock's books: every goods' quantity and value to 0, their unit cost kept.
void emptyAll();

struct Totals {
    Decimal quantity;
    Decimal value;
};

// Sets kcsl and kcje to 0 on the goods rows given, kcjg untouched, with the journal's line,
// all in one transaction. Throws Db::Error (nothing changed).
void zeroStock(const QList<qint64>& ids);

// ------------------------------------------------------------------ unit conversion

struct Conversion {
    qint64 sourceId = 0;     // sp.id of the current goods
    QString code;            // target goods key
    QString name;
    QString unit;
    std::optional<Decimal> base;       // target units per current unit; nullopt: not a number
    std::optional<Decimal> quantity;   // current units to convert; nullopt: not a number
};

struct ConversionResult {
    enum Field { None, Source, Target, Unit, Base, Quantity };
    QString refusal;         // empty on success
    Field field = None;      // the box the refusal is about
    Decimal total;           // target units gained: base × quantity, to cents
    qint64 targetId = 0;
    bool created = false;    // the target row was appended (category "未知")
    bool ok() const { return refusal.isEmpty(); }
};

// base × quantity to cents; nullopt when it is out of range.
std::optional<Decimal> conversionTotal(Decimal base, Decimal quantity);

// Checks and converts in one transaction: the current goods (read afresh) lose `quantity`
// and keep their unit cost; the target goods (by code, name and unit; appended with cost 0
// when missing) gain base × quantity at their own unit cost; the journal gets its line.
// Refusals change nothing.
// Throws Db::Error on an engine error (rolled back).
ConversionResult convert(const Conversion& c);

// The refusal texts (shown with the information icon).
namespace Text {
inline const QString SourceZero = QStringLiteral("当前商品数量为0，不可换算！");
inline const QString TargetEmpty = QStringLiteral("换算商品不可为空！");
inline const QString SameUnit = QStringLiteral("计量单位相同，不可转换！");
inline const QString BaseZero = QStringLiteral("换算基数不可为0！");
inline const QString QuantityZero = QStringLiteral("换算数量不可为0");
inline const QString SourceGone = QStringLiteral("当前商品已不存在，不可换算！");
inline const QString BaseInvalid = QStringLiteral("换算基数不是有效的数字！");
inline const QString QuantityInvalid = QStringLiteral("换算数量不是有效的数字！");
inline const QString TooLarge = QStringLiteral("换算数值超出范围！");
} // namespace Text

// ------------------------------------------------------------------ statistics

struct StatisticsQuery {
    QString text;            // part of the code or the name; empty selects every row
    std::optional<Sql::DateRange> dates;
};

// Per goods key the purchased, sold and moved quantities and
// amounts and the balance (purchase − sales + movement), over the ledger rows whose name
// or code contains the text, each within the dates when given; ordered by code.
Sql::Select statisticsQuery(const StatisticsQuery& q);

} // namespace Stock
