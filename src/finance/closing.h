#pragma once
// The daily closing (日结): for one day and one operator (or all), the money that went through
// the till — retail and wholesale takings received at the check-out, receipts and payments
// entered afterwards, other income and expense — and the cash balance they leave. Audited
// money rows only (an un-audited one is being corrected and counts on no slip). No widgets here.
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace Closing {

struct Item {
    QString caption;   // "零售收款", …
    int count = 0;     // rows
    Decimal amount;
};

struct Day {
    QDate day;
    QString operatorName;   // "" for every operator
    Item retail;            // received at the check-out of retail slips (returns negative)
    Item wholesale;         // the same for wholesale slips
    Item receipts;          // receipts entered in the receipts list (refunds negative)
    Item payments;          // paid to suppliers: at the check-out of purchase slips and later
    Item income;            // other income
    Item expense;           // other expense
    // retail + wholesale + receipts − payments + income − expense.
    Decimal balance() const;
    // The six items in the order above.
    QList<Item> items() const;
};

inline const QString AllOperators = QStringLiteral("全部操作员");

// Throws Db::Error, DecimalOverflow.
Day closingOf(const QDate& day, const QString& operatorName);

// Every operator by name (yhsz), for the choice.
QStringList operators();

} // namespace Closing
