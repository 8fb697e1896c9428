#pragma once
// Transfers between the shops of a chain (调拨), on the replication that carries the books.
// Shop A's audited transfer-out (a movement of reason 调拨出库, Slips) goes up in A's books;
// head office's triggers turn its ledger rows into rows of lsdb, which go down to A and to the
// receiving shop B alone; B's receipt (调拨入库) is B's own audited movement naming the
// transfer, going up again, where head office marks the transfer received — and that mark
// comes down to both. One receipt per transfer: B's unique index, and head office refusing a
// second one (B's link stops on it, named).
#include "data/decimal.h"

#include <QList>
#include <QString>

namespace Transfers {

struct Line {
    qint64 id = 0;                 // head office's row
    QString code, name, unit;
    Decimal quantity;              // sent, positive
    Decimal price, amount;         // at the sending shop's cost
};

struct Transfer {
    QString from, number, to, date;   // the sending shop, its transfer-out's number, the receiving shop, the day
    QString receipt;                  // the receiving shop's 调拨入库 number, "" while in transit
    QList<Line> lines;
    Decimal quantity, amount;         // of its lines
};

// At a chain shop: the transfers to this shop that are not received, neither by head office's
// word nor by a receipt of its own not yet heard of there (the line may be down). Throws Db::Error.
QList<Transfer> pending();
// Goods in transit: at head office every transfer of the chain not received; at a shop those
// to and from it, as head office last told. Throws Db::Error.
QList<Transfer> inTransit();

// What the receiving shop took of a transfer: a quantity for each of its lines, in their
// order (0: none of it arrived). A quantity other than the one sent needs a note.
struct Receipt {
    QString from, number;
    QList<Decimal> quantities;
    QString note;        // the difference noted; the receipt's remark
    QString handler;     // jsr
    QString maker;       // the operator logged in
};
inline const QString DifferenceUnnoted = QStringLiteral("收货数量与调出数量不同，请在备注中写明差异！");
// Receives a pending transfer at this shop as one audited 调拨入库, each line at the sending
// shop's cost, in one transaction; returns its number. A second receipt of the same transfer,
// one not addressed here, a difference without a note: Slips::Refused, and nothing written.
QString receive(const Receipt& r);

} // namespace Transfers
