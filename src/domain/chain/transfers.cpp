/*
 * Reads and receives transfers between shops from lsdb. Every reader goes through read(), which
 * turns the rows a condition selects into whole transfers; pending() and inTransit() choose the
 * condition by the role Chain::setup() gives. receive() reads the one transfer named and checks
 * the receipt against it line by line. It then writes one audited movement slip through Slips, all
 * in one transaction.
 */
#include "domain/chain/transfers.h"
#include "domain/chain/chain.h"
#include "data/clock.h"
#include "data/db.h"
#include "domain/slips/slipdomain.h"

#include <QDate>

namespace Transfers {
namespace {

// lsdb's rows the condition selects, as transfers in the order of sending shop and number.
QList<Transfer> read(const QString& condition, const QVariantList& values) {
    QList<Transfer> out;
    Db::Rows q = Db::query(QStringLiteral("select d.id, d.dcmd, d.dh, d.drmd, d.rq, d.txm, d.ppgg, d.dw, d.sl, d.jg, d.je, d.shdh "
                                          "from lsdb d where %1 order by d.dcmd, d.dh, d.id").arg(condition),
                           values);
    while (q.next()) {
        // A new transfer starts whenever the sending shop or number changes. This only works
        // because the order by keeps each transfer's rows together. The header fields come from
        // its first row.
        if (out.isEmpty() || out.last().from != q.text(1) || out.last().number != q.text(2))
            out << Transfer{q.text(1), q.text(2), q.text(3), q.text(4), q.text(11), {}, {}, {}};
        Transfer& t = out.last();
        t.lines << Line{q.integer(0), q.text(5), q.text(6), q.text(7), q.dec(8), q.dec(9), q.dec(10)};
        t.quantity += q.dec(8);
        t.amount += q.dec(10);
    }
    return out;
}

// Rows of lsdb not received here: neither marked by head office nor named by a receipt of this shop.
const QString NotReceivedHere =
    QStringLiteral("d.shdh='' and not exists (select 1 from rkglz r where r.dbmd=d.dcmd and r.dbdh=d.dh)");

} // namespace

QList<Transfer> pending() {
    const Chain::Setup s = Chain::setup();
    if (s.role != Chain::Role::Shop) return {};
    // Only a shop has transfers addressed to it; elsewhere this returns empty without a query.
    return read(QStringLiteral("d.drmd=? and ") + NotReceivedHere, {s.shopCode});
}

QList<Transfer> inTransit() {
    const Chain::Setup s = Chain::setup();
    switch (s.role) {
    // Head office goes by its own mark (shdh) alone, with no look at rkglz.
    case Chain::Role::HeadOffice: return read(QStringLiteral("d.shdh=''"), {});
    case Chain::Role::Shop: return read(QStringLiteral("d.shdh='' and (d.dcmd=? or d.drmd=?)"), {s.shopCode, s.shopCode});
    case Chain::Role::Single: break;
    }
    return {};
}

QString receive(const Receipt& r) {
    const Slips::KindDesc& kind = Slips::kindDesc(Slips::Kind::Movement);
    return Db::retried([&] {
        Db::Transaction tx;
        const Chain::Setup s = Chain::setup();
        if (s.role != Chain::Role::Shop) throw Slips::Refused(QStringLiteral("只有连锁门店才能调拨入库！"));
        // This shop's own receipts are checked first, so a receipt head office has not marked yet
        // still stops a second one.
        if (Db::exists(QStringLiteral("select 1 from rkglz where dbmd=? and dbdh=?"), {r.from, r.number}))
            throw Slips::Refused(Slips::transferAlreadyReceived(r.from, r.number));
        const QList<Transfer> found =
            read(QStringLiteral("d.dcmd=? and d.dh=? and d.drmd=?"), {r.from, r.number, s.shopCode});
        if (found.isEmpty())
            throw Slips::Refused(QStringLiteral("门店 %1 的调拨单 %2 不是本店待收货的调拨单！").arg(r.from, r.number));
        const Transfer& t = found.first();
        if (!t.receipt.isEmpty()) throw Slips::Refused(Slips::transferAlreadyReceived(r.from, r.number));
        if (r.quantities.size() != t.lines.size())
            throw Slips::Refused(QStringLiteral("收货明细与调拨单 %1 的明细不符！").arg(r.number));
        bool differs = false;
        // All quantities are checked before anything is written, so a negative one on any line
        // refuses the whole receipt; differs compares exactly.
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            if (r.quantities[i] < Decimal()) throw Slips::Refused(QStringLiteral("收货数量不可小于零！"));
            differs = differs || r.quantities[i] != t.lines[i].quantity;
        }
        if (differs && r.note.trimmed().isEmpty()) throw Slips::Refused(DifferenceUnnoted);

        // When no number is left for the day, the receipt is refused with nothing written.
        const std::optional<QString> number = Slips::nextNumber(kind);
        if (!number) throw Slips::Refused(Slips::DailyLimit);
        const QString owner = Slips::lineOwner(kind);
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            const Line& l = t.lines[i];
            const Decimal q = r.quantities[i];
            // A line received as zero gets no line on the slip, so the slip may have fewer lines
            // than the transfer.
            if (q.isZero()) continue;
            Slips::Line line;
            line.code = l.code;
            line.name = l.name;
            line.unit = l.unit;
            line.quantity = q;
            line.price = l.price;
            // All of a line: its value as it left; part of it: at the same cost.
            line.amount = q == l.quantity ? l.amount : Slips::lineAmount(q, l.price);
            Slips::addWorkingLine(kind, *number, line, owner);
        }
        Slips::Header h;
        h.number = *number;
        h.date = Clock::today().toString(Qt::ISODate);
        h.partner = Slips::TransferIn;
        h.handler = r.handler;
        h.remark = r.note.trimmed();
        h.maker = r.maker;
        h.owner = owner;
        h.shop = r.from;
        h.transfer = r.number;
        QString saved;
        // The working lines above were added under this header's number and owner; saved receives
        // the number returned.
        Slips::saveSlip(kind, h, true, 0, &saved);
        tx.commit();
        return saved;
    });
}

} // namespace Transfers
