#pragma once
// Shifts at a till (交班), per PC and operator: a shift starts with the float (备用金) put in the
// drawer, every money row written on that PC by that operator while it is open carries it, and
// the handover counts the drawer and the other methods against what the rows say. The shift
// row is written when it starts, so a crash loses nothing of it; it is closed once. No widgets.
#include "data/decimal.h"
#include "domain/finance/openshift.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace Shifts {

inline const QString AlreadyClosed = QStringLiteral("本班已交班，不可重复交班！");
inline const QString NoneOpen = QStringLiteral("本机当前没有未交班的班次！");
inline const QString FloatNegative = QStringLiteral("备用金不可为负数！");
inline const QString CountNegative = QStringLiteral("%1实点金额不可为负数！");

// Starts the shift of this PC and the operator logged in with the float put in the drawer; a
// shift already open (another window, another start) is kept and returned. Refused (the text)
// for a negative float. Throws Db::Error.
std::variant<QString, Shift> start(Decimal floatAmount);
// The float a new shift proposes: the last one this PC's shifts started with (0 for none).
Decimal proposedFloat();   // throws Db::Error

// One method's line of a shift: what its audited rows add up to and what the drawer (or the
// method's own statement) should hold.
struct Line {
    QString method;
    bool inDrawer = false;
    Decimal floatAmount;   // the float, on the first method counted in the drawer
    Decimal sales;         // check-outs' takings (above zero)
    Decimal refunds;       // check-outs' refunds (below zero)
    Decimal receipts;      // receipts entered later (refunds negative)
    Decimal payments;      // paid to suppliers, at check-out and later
    Decimal other;         // other income less other expense
    // float + sales + refunds + receipts − payments + other. Throws DecimalOverflow.
    Decimal expected() const;
};

// Every method offered, and any other that the shift's rows name, in the methods' order.
// Throws Db::Error, DecimalOverflow.
QList<Line> linesOf(const Shift& shift);

// A closed shift: its lines with what was counted.
struct Handover {
    Shift shift;
    QList<Line> lines;
    QList<Decimal> counted;       // per line
    QList<Decimal> differences;   // counted − expected: above zero 长款, below 短款
};
// "长款 5.00", "短款 3.00", "" when it matches.
QString differenceText(Decimal difference);

// Closes the shift with the amounts counted per method (by name; a method not given counts
// 0), in one transaction with its journal line: the expectation is worked out again from the
// rows as they stand. Refused (the text) for a negative count or a shift no longer open.
// Throws Db::Error, DecimalOverflow.
std::variant<QString, Handover> close(qint64 shiftId, const QList<std::pair<QString, Decimal>>& counted);

} // namespace Shifts
