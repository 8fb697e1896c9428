#pragma once
// How a change of a member's points or stored value is written: its ledger row (jfmx, czmx) and
// the balance it moves on the member's row (hy), on this PC's connection or, for a chain shop,
// on head office's. Below the loyalty rules and the chain's spending at head office, which both
// write through it; the caller holds the member's row locked. No widgets.
#include "data/decimal.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace Loyalty {

enum class Ledger { Points, Stored };

struct LedgerRow {
    QVariant member;                   // hy.id
    QString date, time, number, kind;  // rq, sj, dh, lx
    Decimal change;                    // jf or je
    Decimal paid;                      // points: je, the yuan they paid; stored value: ss, the money paid in
    Decimal bonus;                     // stored value: zs
    QString method;                    // stored value: fs
    QString operatorName, remark;      // czy, bz
};
// Runs one statement with its values (Db::exec, or another connection's own).
using Run = std::function<void(const QString& sql, const QVariantList& values)>;
// `schema`: "" for the connection's own tables, "public." for head office's from a shop.
void writeLedgerRow(Ledger ledger, const LedgerRow& row, const Run& run, const QString& schema = {});

} // namespace Loyalty
