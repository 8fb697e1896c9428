#pragma once
// The money rows (fkfx paid to suppliers, skfx received from customers) are this module's: a
// payment or receipt entered in the finance windows, a slip's check-out and a member's top-up
// are all written here, inside the caller's transaction, each told as a money change. Below the
// payments, the slips and the members' rules, which call it. No widgets.
#include "data/decimal.h"
#include "domain/slips/slipkinds.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace MoneyRows {

// An audited row a check-out or a top-up brings, stamped with its method, PC and shift.
struct Row {
    QString date, number, partner;
    Decimal amount;
    QString handler, remark, mark, maker;
    QString method, reference, pc;   // as Methods::stamp gives them
    qint64 shift = 0;
    std::optional<Decimal> handed;   // a check-out's sales row: what was handed over (sx)
};
// Into the money ledger of `kind`'s slips; gives their ids.
QList<qint64> write(const Slips::KindDesc& kind, const QList<Row>& rows);
// Takes away the rows marked `mark` of slip `number` (a check-out's, at its un-audit).
void drop(const Slips::KindDesc& kind, const QString& number, const QString& mark);

// A payment or receipt entered by hand: its values in the order shbj, rq, dh, the party, je,
// jsr, bz, zhidan, fs, ckh, then (when added) dn and bc.
qint64 addEntered(const Slips::KindDesc& kind, const QVariantList& values);
void rewriteEntered(const Slips::KindDesc& kind, qint64 id, const QVariantList& values);
// Its state (shbj), and its removal.
void setState(const Slips::KindDesc& kind, qint64 id, const QString& state);
void remove(const Slips::KindDesc& kind, qint64 id);

} // namespace MoneyRows
