#pragma once
// The open shift of a PC and operator: what a money row written now carries. Below the
// payment methods and the shifts' handover, which both ask it. No widgets.
#include "data/db.h"
#include "data/decimal.h"

#include <QString>
#include <optional>

namespace Shifts {

inline const QString Open = QStringLiteral("当班");
inline const QString Closed = QStringLiteral("已交班");

struct Shift {
    qint64 id = 0;
    QString pc;             // dn
    QString operatorName;   // czy
    QString start, end;     // "yyyy-mm-dd hh:mm:ss"; end "" while open
    Decimal floatAmount;    // byj
    QString state;          // zt
};

// The columns of jb a Shift is read from, in shiftOf's order.
inline const QString Columns = QStringLiteral("id, dn, czy, kssj, jssj, byj, zt");
Shift shiftOf(const Db::Rows& q);

// The shift open at `pc` for `operatorName`. Throws Db::Error.
std::optional<Shift> openOf(const QString& pc, const QString& operatorName);
// The open shift of this PC and the operator logged in. Throws Db::Error.
std::optional<Shift> current();
// Its id, 0 for none (what a money row written now carries). Throws Db::Error.
qint64 currentId();

} // namespace Shifts
