#pragma once
// What the rules hand to the printing: the content of a till receipt and the goods a price
// label shows. Plain values, no layout: the domain fills them, print lays them out.
#include "data/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Print {

struct ReceiptLine {
    QString name;
    Decimal quantity, price, amount;
    QString rule = {};       // what priced the line ("" the retail price)
};

// A member's part of a receipt.
struct ReceiptMember {
    QString card, name;
    Decimal earned, used;    // points on this slip
    Decimal points, stored;  // balances after it
    Decimal storedUsed;      // paid from stored value on this slip (below zero: given back)
};

// What one method took ("微信", 30.00, its payment code).
struct ReceiptTender {
    QString method;
    Decimal amount;
    QString reference;
    bool drawer = false;   // a method counted in the cash drawer
};

// A tender as the receipt names it: the method, and the reference by its last four
// characters ("微信（尾号1234）"), enough to find the payment without printing all of it.
inline QString tenderCaption(const ReceiptTender& t) {
    if (t.reference.trimmed().isEmpty()) return t.method;
    return t.method + QStringLiteral("（尾号") + t.reference.trimmed().right(4) + QStringLiteral("）");
}

struct Receipt {
    QString shopName;        // danwei.mczc
    QString printHeader;     // danwei.mcdy (printed when it differs from the name)
    QString number;          // dh
    QString time;            // "yyyy-mm-dd hh:mm:ss", or the slip date alone
    QString operatorName;    // zhidan
    QString customer;        // kh (not printed for the walk-in customer)
    QList<ReceiptLine> lines;
    Decimal quantity, total, discount, due, received;
    QList<ReceiptTender> tenders;    // each method's part of what was received
    std::optional<Decimal> cash;     // "收现": handed over on the methods that give change
    std::optional<Decimal> change;   // "找零"
    std::optional<ReceiptMember> member;
    QStringList footer;      // the shop's footer lines
    bool reprint = false;    // printed again later: marked "（补打）"
};

struct LabelGoods {
    QString code, name, unit;
    Decimal price;          // retail price
    int count = 1;          // labels wanted
};

} // namespace Print
