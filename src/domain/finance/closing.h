#pragma once
// The daily closing (日结): for one day and one operator (or all), the money that went through
// the till — retail and wholesale takings received at the check-out, receipts and payments
// entered afterwards, other income and expense — and the cash balance they leave. Audited
// money rows only (an un-audited one is being corrected and counts on no slip); stored value and
// points are not money here (it came in with the top-up). No widgets here.
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace Closing {

// The money of a period by method: what its audited money rows add up to for each method,
// grouped by day, operator (制单) or PC, or not at all.
enum class GroupBy { None, Day, Operator, Pc };
struct MethodRow {
    QString group;       // the day, operator or PC ("" when not grouped)
    QString method;
    int count = 0;       // rows
    Decimal received;    // from customers, at the check-out and later (refunds negative)
    Decimal paid;        // to suppliers, at the check-out and later
    Decimal income;      // other income
    Decimal expense;     // other expense
    // received − paid + income − expense.
    Decimal balance() const;
};
// In group order, and within a group in the methods' order (methods no longer listed last).
// `operatorName` "" for every operator. Throws Db::Error, DecimalOverflow.
QList<MethodRow> byMethod(const QDate& from, const QDate& to, GroupBy group, const QString& operatorName = {});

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
    QList<MethodRow> methods;   // the same money by method; their balances add up to balance()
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
