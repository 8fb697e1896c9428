#pragma once
// The counter's rules for retail slips, without windows: a repeated scan added to the last
// line, the goods a check-out would take below zero, and the receipt of a saved slip (the
// settle panel's rules are in domain/slips/settle.h).
#include "data/decimal.h"
#include "domain/print/values.h"
#include "domain/slips/slipkinds.h"

#include <QList>
#include <QString>
#include <optional>

namespace Till {

// The customer a retail slip starts with.
inline const QString WalkIn = QStringLiteral("散客");

namespace Text {
inline const QString NoReceipt = QStringLiteral("没有可打印的小票！");
inline const QString DrawerRefused = QStringLiteral("只有系统管理员可以打开钱箱！");
} // namespace Text

// A line as the repeated-scan rule sees it.
struct ScanLine {
    QString code, name, unit;
    Decimal quantity, price, unitCost;
};
// Whether a new line of `scanned` is added to `last` instead: the same goods (code, name and
// unit, case aside for the code), price and unit cost, both quantities sold (above zero);
// the line is then edited to the sum of both quantities (Slips::editedLine).
bool addsToLast(const ScanLine& last, const ScanLine& scanned);

// Goods whose stock a check-out of the slip would take below zero.
struct Short {
    QString name, unit;
    Decimal stock;      // now
    Decimal sold;       // on this slip
};
QList<Short> goodsGoingNegative(const Slips::KindDesc& kind, const QString& number);   // throws Db::Error
QString negativeStockQuestion(const QList<Short>& goods);

// The receipt of a saved sales slip as the database holds it (time: the slip date), with its
// tenders, the cash handed over and the change, and the shop's name, print header and footer
// lines. nullopt when there is no such slip. Throws Db::Error.
std::optional<Print::Receipt> receiptOf(const QString& number);
// The number of the last retail slip checked out ("" when none). Throws Db::Error.
QString lastRetailSlip();

// Whether the slip was paid (or refunded) in cash, so that the drawer opens: cash handed over,
// or a tender of a method counted in the drawer.
bool cashTendered(const Print::Receipt& r);

// The receipt a printer's test prints: the shop's name and footer around one line that shows
// Chinese, Latin letters and digits. Throws Db::Error.
Print::Receipt testReceipt();

// The drawer opened by hand, without a sale: for the system administrator only, and written to
// the journal first. The refusal to show, "" when it may open. Throws Db::Error, and then the
// drawer stays shut.
QString openDrawerByHand();

// Labels for the goods of a slip's lines (those still on it): one label per unit received,
// a part unit counting whole, lines of the same goods together, returns left out; the retail
// price is the goods' own (0 for goods no longer in the catalogue). Throws Db::Error.
QList<Print::LabelGoods> labelGoodsOfSlip(const Slips::KindDesc& kind, const QString& number);

} // namespace Till
