#pragma once
// What the owner's web view reads that no desktop table gives as such: who may see what
// (decided as the program decides it), the goods look-up of a phone's search box, and the
// slips of a day. The figures themselves come from the same rules as the desktop's tables
// (Profit, Overview, Closing, Statements, Journal, StockAlerts). No widgets.
#include "data/decimal.h"
#include "domain/slips/slipkinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace OwnerView {

// What an operator may see: the program's menu permissions, the stock price right for unit
// cost and stock value, and the system administrator alone for cost and gross profit.
struct Viewer {
    QString name;
    bool sales = false;           // 销售查询: sales figures and the overview
    bool salesSlips = false;      // 零售开单 or 批发开单: the sales slips
    bool purchaseSlips = false;   // 采购开单: the purchase slips
    bool finance = false;         // 财务管理: takings, receivables and payables
    bool journal = false;         // 系统设置: the operation journal
    bool prices = false;          // 显示库存价格: unit cost and stock value
    bool cost = false;            // 系统管理员: cost and gross profit
};
// The rights of an operator as stored now; nullopt when no operator has the name. Throws Db::Error.
std::optional<Viewer> viewerOf(const QString& name);

// The shop's name (店铺信息); "" when there is no shop row. Throws Db::Error.
QString shopName();

struct Goods {
    QString code, name, unit, category;   // txm, ppgg, dw, lb
    Decimal stock, unitCost, value;       // kcsl, kcjg, kcje
    Decimal wholesale, retail;            // xjpf, xjls
};

// The goods whose code or name holds the typed text (Latin letters without case), or whose
// name's pinyin initials do (可乐 for "kl"), by name in pinyin order; at most `limit`, and
// `more` tells whether others were left out. Blank text finds nothing. Throws Db::Error.
QList<Goods> lookUp(const QString& typed, int limit, bool* more = nullptr);

struct Slip {
    QString number, date, party, state, maker;   // dh, rq, partner, shbj, zhidan
    Decimal total, due, paid, debt;              // hjje, due, paid, qk (0 for movements)
};
// The slips of one kind dated `day` (retail and wholesale told apart by their prefix), in
// entry order. Throws Db::Error.
QList<Slip> slipsOfDay(const Slips::KindDesc& kind, const QDate& day);

} // namespace OwnerView
