#pragma once
// Stock alerts and replenishment: the goods below their minimum stock (库存下限) or above their
// maximum (库存上限), what to buy of them and from whom, the hung purchase slips made from
// that, and the slow movers (滞销商品). No widgets here.
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace StockAlerts {

// Sales shown beside each goods: today and the days before, as many as this.
inline constexpr int SalesDays = 30;

// What to buy: up to the maximum, or up to the minimum when there is no maximum (0). Nothing
// when there is no minimum or the stock is not below it. Negative stock is made up too.
Decimal suggestion(Decimal stock, Decimal minimum, Decimal maximum);
// The suggestion less what hung purchase slips already bring (`ordered`), never below zero:
// a second run must not buy again what the first one proposed.
Decimal toBuy(Decimal stock, Decimal minimum, Decimal maximum, Decimal ordered);

enum class Side { BelowMinimum, AboveMaximum };

struct Filter {
    QString category;                  // "" every category
    std::optional<QString> supplier;   // nullopt every supplier; "" the goods never bought
};

struct Row {
    qint64 id = 0;
    QString code, name, unit, category;   // txm, ppgg, dw, lb
    Decimal stock, minimum, maximum;      // kcsl, kcxx, kcsx
    Decimal ordered;    // on hung purchase slips (saved lines), not yet received
    Decimal quantity;   // below: what to buy (toBuy); above: what the stock holds beyond the maximum
    // The last purchase in the purchase ledger (by date, then entry; returns are no purchase):
    // its supplier and price. Goods never bought have no supplier and their purchase price.
    QString supplier;
    Decimal price;
    bool bought = false;
    Decimal sold;       // over the SalesDays days up to `today`, returns taken off
};

// The goods of one side that the filter selects, by name in pinyin order. Throws Db::Error.
QList<Row> list(Side side, const Filter& f, const QDate& today);

// How many goods are below their minimum. Throws Db::Error.
int belowMinimumCount();

// The remark of the purchase slips made here, so that the operator knows them when taking up.
inline const QString SlipRemark = QStringLiteral("库存报警生成");

struct Slip {
    QString number;     // dh
    QString supplier;   // "" for the goods never bought
    int lines = 0;
    Decimal total;
};
struct Made {
    QList<Slip> slips;
    int skipped = 0;   // goods no longer below their minimum, or gone
    int covered = 0;   // goods below it whose hung purchase slips bring enough
};
// The hung purchase slips that hold any of the goods given (sp ids), by number: `lines` counts
// those goods on it, `total` is the slip's. Throws Db::Error.
QList<Slip> hungSlips(const QList<qint64>& goods);
// One hung purchase slip per supplier for the goods given (sp ids, in the order given): each
// line what to buy (toBuy) at the last purchase price, read afresh; the goods never bought on a
// slip without a supplier. Numbered as the purchase window numbers, dated today, made by
// `maker`, paid in full as a new slip offers; all in one transaction. Throws Db::Error, and
// then nothing is made.
Made makePurchaseSlips(const QList<qint64>& goods, const QString& maker);

// ------------------------------------------------------------------ slow movers

struct SlowMover {
    qint64 id = 0;
    QString code, name, unit, category;
    Decimal stock, unitCost, value;   // kcsl, kcjg, kcje
    QDate lastSale;                   // null: never sold
};
// The goods in stock that sold nothing on the `days` days up to `today` (returns are no
// sale), in the category given ("" all), the largest stock value first. Throws Db::Error.
QList<SlowMover> slowMovers(int days, const QString& category, const QDate& today);

// ------------------------------------------------------------------ the filters' choices

QStringList categories();   // as entered
QStringList suppliers();    // in pinyin order

} // namespace StockAlerts
