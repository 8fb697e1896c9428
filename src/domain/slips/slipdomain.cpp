#include "domain/slips/slipdomain.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "domain/chain/chain.h"
#include "domain/chain/memberspend.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/sql.h"
#include "domain/finance/methods.h"
#include "domain/finance/moneyrows.h"
#include "domain/members/loyalty.h"
#include "domain/members/promotions.h"
#include "domain/records/stock.h"

#include <QVariant>
#include <algorithm>
#include <vector>

// Writes: cgglz, cgglc, cgfx, xsglz, xsglc, xsfx, rkglz, rkglc, rkfx (a slip's header, lines and ledger)

namespace Slips {

using Sql::stored;
namespace {

QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }
Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

std::optional<QString> numberWithSerial(const KindDesc& kind, int last) {
    if (last > 998) return std::nullopt;
    return makeNumber(kind.prefix, Clock::today(), last + 1);
}

QList<Line> slipLines(const KindDesc& kind, const QString& number, const QString& owner = {}, bool isNew = false) {
    const bool sales = kind.sales();
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, sl, jg, je%1 from %2 where dh=? and bj<>'ds' "
                                          "and %3 order by id")
                          .arg(sales ? QStringLiteral(", cbjg, cbje, maoli, jgly, cxid, gd") : QString(), kind.lineTable,
                               isNew && !owner.isEmpty() ? QStringLiteral("hh=?") : QStringLiteral("(bj='yz' or hh=?)")),
                      {number, stored(owner)});
    QList<Line> lines;
    while (q.next()) {
        Line l;
        l.code = stored(q.value(0).toString());
        l.name = stored(q.value(1).toString());
        l.unit = stored(q.value(2).toString());
        l.quantity = decOf(q.value(3));
        l.price = decOf(q.value(4));
        l.amount = decOf(q.value(5));
        if (sales) {
            l.unitCost = decOf(q.value(6));
            l.cost = decOf(q.value(7));
            l.profit = decOf(q.value(8));
            l.rule = q.text(9);
            l.promotion = q.integer(10);
            l.fixed = q.integer(11) != 0;
        }
        lines << l;
    }
    return lines;
}

void writeLedgerRow(const KindDesc& kind, const Header& h, const Line& l) {
    switch (kind.kind) {
    case Kind::Purchase:
        Db::exec(QStringLiteral("insert into cgfx (txm, ppgg, dw, sl, jg, je, ghs, jsr, dh, rq) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {l.code, l.name, l.unit, raw(l.quantity), raw(l.price), raw(l.amount), h.partner, h.handler, h.number,
                  h.date});
        break;
    case Kind::Retail:
    case Kind::Wholesale:
        Db::exec(QStringLiteral("insert into xsfx (txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr, dh, rq, jgly, cxid) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {l.code, l.name, l.unit, raw(l.quantity), raw(l.price), raw(l.amount), raw(l.unitCost), raw(l.cost),
                  raw(l.profit), h.partner, h.handler, h.number, h.date, stored(l.rule), l.promotion});
        break;
    case Kind::Movement:
        Db::exec(QStringLiteral("insert into rkfx (txm, ppgg, dw, jg, sl, je, rq, dh, lx, jsr) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {l.code, l.name, l.unit, raw(l.price), raw(l.quantity), raw(l.amount), h.date, h.number, h.partner,
                  h.handler});
        break;
    }
}

// Moves a line's stock into the goods row it names by code, name and unit, or takes it back
// out (`back`: the un-audit). A line whose goods are gone (renamed, deleted) makes a row of
// category "未知" with the line's own stock values. A line `atCost` comes in at its own
// price (a transfer received at the sending shop's cost), as a purchase does.
void postStock(const KindDesc& kind, Line l, bool back, bool atCost = false) {
    if (back) {
        l.quantity = -l.quantity;
        l.amount = -l.amount;
    }
    qlonglong id = 0;
    Stock s;
    auto find = [&] {
        // Locked until the transaction ends: another PC's audit of the same goods waits for this one.
        Db::Rows q = Db::query(QStringLiteral("select id, kcsl, kcje, kcjg from sp where txm=? collate nocase "
                                              "and ppgg=? collate nocase and dw=? collate nocase order by id limit 1 for update"),
                               {l.code, l.name, l.unit});
        if (!q.next()) return false;
        id = q.integer(0);
        s = Stock{q.dec(1), q.dec(2), q.dec(3)};
        return true;
    };
    bool found = find();
    if (!found) {
        // A row not yet there locks nothing: two audits adding the same goods would make two
        // rows. They add goods one at a time, and look again once it is their turn.
        Db::serialise(QStringLiteral("sp"));
        found = find();
    }
    if (!found) {
        s = Stock{l.quantity, l.amount, l.price};
        if (kind.sales()) {
            s.unitCost = l.unitCost;
            s.quantity = -l.quantity;
            s.value = (s.unitCost * s.quantity).round2();
        }
        // Taken back, the row also gets the cost as its purchase price.
        const qint64 added = Catalogue::addUnlisted(l.code, l.name, l.unit, back ? s.unitCost : Decimal());
        ::Stock::setStock(added, s.quantity, s.value, s.unitCost);
        return;
    }
    switch (kind.kind) {
    case Kind::Purchase: s = purchased(s, l.quantity, l.amount); break;
    case Kind::Retail:
    case Kind::Wholesale: s = sold(s, l.quantity); break;
    case Kind::Movement: s = atCost ? purchased(s, l.quantity, l.amount) : moved(s, l.quantity); break;
    }
    ::Stock::setStock(id, s.quantity, s.value, s.unitCost);
}

// The lines in one order for every PC, so that two audits lock their goods rows in the
// same order and never wait for each other in a circle.
QList<Line> inLockOrder(QList<Line> lines) {
    auto key = [](const Line& l) { return QStringList{l.code.toLower(), l.name.toLower(), l.unit.toLower()}; };
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return key(a) < key(b); });
    return lines;
}

// What the tenders of methods that spend a member's ledger took.
struct LedgerPaid {
    Decimal stored, points;
};

// One money row per tender, each with its method, reference, PC and shift.
LedgerPaid writeTenders(const KindDesc& kind, const Header& h, const QList<Tender>& tenders) {
    QList<MoneyRows::Row> rows;
    LedgerPaid ledger;
    for (const Tender& t : tenders) {
        if (t.amount.isZero()) continue;
        const Methods::Stamp s = Methods::stamp(t.method, t.reference, h.member != 0);
        if (s.kind == Methods::StoredValue) ledger.stored += t.amount;
        else if (s.kind == Methods::Points) ledger.points += t.amount;
        rows << MoneyRows::Row{h.date, h.number, h.partner, t.amount, h.handler, kind.moneyBusiness, CheckOutMark,
                                   h.maker, s.method, s.reference, s.pc, s.shift,
                                   kind.sales() ? std::optional<Decimal>(t.handed) : std::nullopt};
    }
    MoneyRows::write(kind, rows);
    return ledger;
}

void audit(const KindDesc& kind, const Header& h, const QList<Line>& lines, const QList<Tender>& tenders) {
    for (const Line& l : lines) writeLedgerRow(kind, h, l);
    const bool atCost = kind.kind == Kind::Movement && h.partner == TransferIn;
    for (const Line& l : inLockOrder(lines)) postStock(kind, l, false, atCost);
    const LedgerPaid ledger = kind.money() ? writeTenders(kind, h, tenders) : LedgerPaid{};
    // The member earns points on what was paid by other methods, and pays from the ledgers.
    if (kind.sales() && h.member != 0) {
        try {
            const Decimal earnedOn = h.paid - ledger.stored - ledger.points;
            Decimal earned;
            // A chain member's account is head office's: spent there, one with this audit; the
            // points earned go up on the header, and the shop writes no row of its own.
            if (Chain::role() == Chain::Role::Shop) {
                const Members::PointsRule rule = Members::pointsRule();
                earned = Loyalty::pointsFor(earnedOn, rule);
                Decimal points;
                if (!ledger.points.isZero()) {
                    const std::optional<Decimal> used = Loyalty::pointsPaying(ledger.points.abs(), rule);
                    if (!used) throw Refused(Loyalty::PointsStep.arg(rule.worth.toString()));
                    points = ledger.points.isNegative() ? -*used : *used;
                }
                // A return takes its points back at once; a sale's go up with the header.
                if (!ledger.stored.isZero() || !ledger.points.isZero() || earned.isNegative())
                    Chain::spendAtHeadOffice({h.number, h.memberCard, ledger.stored, points, ledger.points,
                                              earned.isNegative() ? earned : Decimal()});
            } else {
                earned = Loyalty::postSlip({h.number, h.date, h.member, h.memberCard, earnedOn, ledger.points, ledger.stored}).earned;
            }
            // On the header they travel up with it at a chain.
            if (!earned.isZero())
                Db::exec(QStringLiteral("update %1 set hyjf=? where dh=?").arg(kind.headerTable), {raw(earned), h.number});
        } catch (const Loyalty::Refused& e) {
            throw Refused(e.text());
        } catch (const Chain::SpendRefused& e) {
            throw Refused(e.text());
        }
    }
}

// A slip's header as the journal shows it before an un-audit or a delete.
QString journalText(const KindDesc& kind, const QString& number) {
    const QString money = kind.money() ? QStringLiteral(", %1, %2, qk").arg(kind.dueField, kind.paidField) : QString();
    Db::Rows q = Db::query(QStringLiteral("select shbj, %1, hjsl, hjje%2 from %3 where dh=?")
                          .arg(kind.partnerField, money, kind.headerTable),
                      {number});
    if (!q.next()) return {};
    QStringList parts{Journal::pair(QStringLiteral("审核"), q.value(0).toString()),
                      Journal::pair(kind.partnerCaption, q.value(1).toString()),
                      Journal::pair(QStringLiteral("合计数量"), decOf(q.value(2)).toString()),
                      Journal::pair(QStringLiteral("合计金额"), Journal::money(decOf(q.value(3))))};
    if (kind.money())
        parts << Journal::pair(kind.dueCaption, Journal::money(decOf(q.value(4))))
              << Journal::pair(kind.paidCaption, Journal::money(decOf(q.value(5))))
              << Journal::pair(QStringLiteral("欠款"), Journal::money(decOf(q.value(6))));
    return Journal::join(parts);
}

Totals totalsOf(const QList<Line>& lines) {
    Totals t;
    for (const Line& l : lines) {
        t.quantity += l.quantity;
        t.total += l.amount;
    }
    return t;
}

// The kind's own slips in a line table that retail and wholesale share.
QString ofKind(const KindDesc& kind) {
    return kind.numberLike().isEmpty() ? QString() : QStringLiteral(" and dh like '%1'").arg(kind.numberLike());
}

} // namespace

QString makeNumber(const QString& prefix, const QDate& day, int serial) {
    return prefix + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0'));
}

int serialOf(const QString& number) { return number.mid(11, 3).toInt(); }

std::optional<QString> nextNumber(const KindDesc& kind) {
    QString sql = QStringLiteral("select dh from %1 where kdrq=?").arg(kind.headerTable);
    QVariantList values{Clock::today().toString(Qt::ISODate)};
    if (!kind.numberLike().isEmpty()) {
        sql += QStringLiteral(" and dh like ?");
        values << kind.numberLike();
    }
    sql += QStringLiteral(" order by dh desc limit 1");
    const QVariant last = Db::scalar(sql, values);
    return numberWithSerial(kind, last.isNull() ? 0 : serialOf(last.toString()));
}

std::optional<QString> numberAfter(const KindDesc& kind, const QString& saved) {
    return numberWithSerial(kind, serialOf(saved));
}

Decimal lineAmount(Decimal quantity, Decimal price) { return (quantity * price).round2(); }

Decimal priceOf(const KindDesc& kind, const Catalogue::Goods& goods) {
    if (kind.priceField == QLatin1String("jj")) return goods.jj;
    if (kind.priceField == QLatin1String("xjls")) return goods.xjls;
    if (kind.priceField == QLatin1String("xjpf")) return goods.xjpf;
    return goods.kcjg;
}

SalesCost salesCost(Decimal unitCost, Decimal quantity, Decimal amount) {
    const Decimal cost = (unitCost * quantity).round2();
    return {cost, amount - cost};
}

namespace {

const QString GoodsEmpty = QStringLiteral("商品不可为空！");
const QString QuantityZero = QStringLiteral("数量不可为零！");

// Quantity and price checked, amount (and cost) worked out, onto `line`.
std::variant<LineRefusal, Line> priced(const KindDesc& kind, Line line, const Typed& quantity, const Typed& price,
                                       std::optional<Decimal> amount = std::nullopt) {
    if (!quantity.value) return LineRefusal{quantity.refusal, LineBox::Quantity};
    if (quantity.value->isZero()) return LineRefusal{QuantityZero, LineBox::Quantity};
    if (!price.value) return LineRefusal{price.refusal, LineBox::Price};
    line.quantity = *quantity.value;
    line.price = *price.value;
    try {
        line.amount = amount ? amount->round2() : lineAmount(line.quantity, line.price);
        if (kind.sales()) {
            const SalesCost c = salesCost(line.unitCost, line.quantity, line.amount);
            line.cost = c.cost;
            line.profit = c.profit;
        }
    } catch (const DecimalOverflow& e) {
        return LineRefusal{e.text(), LineBox::Quantity};
    }
    return line;
}

} // namespace

std::variant<LineRefusal, Line> makeLine(const KindDesc& kind, const LineInput& in) {
    if (in.name.trimmed().isEmpty()) return LineRefusal{GoodsEmpty, LineBox::Goods};
    Line line;
    line.code = in.code;
    line.name = in.name;
    line.unit = in.unit;
    if (kind.sales()) line.unitCost = in.unitCost;
    return priced(kind, line, in.quantity, in.price, in.amount);
}

Decimal dueOf(Decimal total, std::optional<Decimal> discount) { return discount ? total - *discount : total; }

QString moneyRuleBroken(const KindDesc& kind, const Money& m, bool blankAfterComma) {
    const QString paid = kind.paidCaption;
    const QString due = kind.dueCaption;
    if (m.total.isZero()) {
        if (!m.discount.isZero()) return QStringLiteral("总金额为零，抹零额只可为零！");
        if (!m.paid.isZero()) return QStringLiteral("总金额为零，%1只可为零！").arg(paid);
        return {};
    }
    if (m.total > Decimal()) {
        const QString w = kind.slipWord;
        if (m.discount < Decimal())
            return w + (blankAfterComma ? QStringLiteral("， 抹零额不可为负数！") : QStringLiteral("，抹零额不可为负数！"));
        if (m.discount > m.total) return w + QStringLiteral("，抹零额不可大于总金额！");
        if (m.paid < Decimal()) return w + QStringLiteral("，%1不可为负数！").arg(paid);
        if (m.paid > m.due) return w + QStringLiteral("，%1不可大于%2！").arg(paid, due);
        return {};
    }
    const QString w = QStringLiteral("退款单据");
    if (m.discount > Decimal()) return w + QStringLiteral("，抹零额不可为正数！");
    if (m.discount < m.total) return w + QStringLiteral("，抹零额不可小于总金额！");
    if (m.paid > Decimal()) return w + QStringLiteral("，%1不可为正数！").arg(paid);
    if (m.paid < m.due) return w + QStringLiteral("，%1不可小于%2！").arg(paid, due);
    return {};
}

Stock purchased(Stock s, Decimal quantity, Decimal amount) {
    s.quantity += quantity;
    s.value += amount;
    if (!s.quantity.isZero() && !s.value.isZero()) s.unitCost = (s.value / s.quantity).round2();
    if (!s.quantity.isZero() && s.value.isZero()) s.value = (s.unitCost * s.quantity).round2();
    if (s.quantity.isZero()) s.value = Decimal();
    return s;
}

Stock sold(Stock s, Decimal quantity) {
    s.quantity -= quantity;
    s.value = (s.unitCost * s.quantity).round2();
    return s;
}

Stock moved(Stock s, Decimal quantity) {
    s.quantity += quantity;
    s.value = (s.quantity * s.unitCost).round2();
    return s;
}

Totals lineTotals(const KindDesc& kind, const QString& number) { return totalsOf(slipLines(kind, number)); }

QString lineOwner(const KindDesc& kind) { return Db::ownerToken() + u'/' + kind.prefix; }

void recoverWorkingLines(const KindDesc& kind) {
    const QString ours = QStringLiteral("%1 and not %2").arg(ofKind(kind), Db::ownerElsewhere(QStringLiteral("hh")));
    Db::Transaction tx(Db::Sync::Lines);
    Db::exec(QStringLiteral("delete from %1 where bj='dz'%2").arg(kind.lineTable, ours));
    Db::exec(QStringLiteral("update %1 set bj='yz', hh='' where bj='ds'%2").arg(kind.lineTable, ours));
    tx.commit();
}

void recoverAllWorkingLines() {
    Db::Transaction tx(Db::Sync::Lines);
    for (Kind k : {Kind::Purchase, Kind::Retail, Kind::Wholesale, Kind::Movement}) recoverWorkingLines(kindDesc(k));
    tx.commit();
}

void clearOrphanLines(const KindDesc& kind, const QString& number) {
    Db::Transaction tx(Db::Sync::Lines);
    Db::exec(QStringLiteral("delete from %1 where dh=? and not exists (select 1 from %2 where dh=?) and not %3")
                 .arg(kind.lineTable, kind.headerTable, Db::ownerElsewhere(QStringLiteral("hh"))),
             {number, number});
    tx.commit();
}

namespace {

// The statements alone, for the save that runs them inside its own transaction: a nested one
// is a savepoint, on the server two more round trips.
void linesKept(const KindDesc& kind, const QString& number, const QString& owner) {
    Db::exec(QStringLiteral("update %1 set bj='yz', hh='' where dh=? and bj='dz' and hh=?").arg(kind.lineTable),
             {number, stored(owner)});
    Db::exec(QStringLiteral("delete from %1 where dh=? and bj='ds' and hh=?").arg(kind.lineTable), {number, stored(owner)});
}

} // namespace

void commitLines(const KindDesc& kind, const QString& number, const QString& owner) {
    Db::Transaction tx;
    linesKept(kind, number, owner);
    tx.commit();
}

void discardLines(const KindDesc& kind, const QString& number, const QString& owner) {
    Db::Transaction tx(Db::Sync::Lines);
    Db::exec(QStringLiteral("delete from %1 where dh=? and bj='dz' and hh=?").arg(kind.lineTable), {number, stored(owner)});
    Db::exec(QStringLiteral("update %1 set bj='yz', hh='' where dh=? and bj='ds' and hh=?").arg(kind.lineTable),
             {number, stored(owner)});
    tx.commit();
}

namespace {

// The insert of a working line and its values.
std::pair<QString, QVariantList> lineInsert(const KindDesc& kind, const QString& number, const Line& l, const QString& owner) {
    if (kind.sales())
        return {QStringLiteral("insert into %1 (dh, bj, hh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, jgly, cxid, gd) "
                               "values (?, 'dz', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(kind.lineTable),
                {stored(number), stored(owner), stored(l.code), stored(l.name), stored(l.unit), raw(l.quantity),
                 raw(l.price), raw(l.amount), raw(l.unitCost), raw(l.cost), raw(l.profit), stored(l.rule), l.promotion,
                 l.fixed ? 1 : 0}};
    return {QStringLiteral("insert into %1 (dh, bj, hh, txm, ppgg, dw, sl, jg, je) values (?, 'dz', ?, ?, ?, ?, ?, ?, ?)")
                .arg(kind.lineTable),
            {stored(number), stored(owner), stored(l.code), stored(l.name), stored(l.unit), raw(l.quantity), raw(l.price),
             raw(l.amount)}};
}

} // namespace

void setPaid(const KindDesc& kind, qint64 id, Decimal paid, Decimal owing) {
    Db::exec(QStringLiteral("update %1 set %2=?, qk=? where id=?").arg(kind.headerTable, kind.paidField),
             {raw(paid), raw(owing), id});
}

void repriceLine(qint64 id, Decimal price, Decimal amount, Decimal cost, Decimal profit, const QString& rule,
                 qint64 promotion) {
    Db::exec(QStringLiteral("update xsglc set jg=?, je=?, cbje=?, maoli=?, jgly=?, cxid=? where id=?"),
             {raw(price), raw(amount), raw(cost), raw(profit), stored(rule), promotion, id});
}

qint64 addWorkingLine(const KindDesc& kind, const QString& number, const Line& l, const QString& owner) {
    const auto [sql, values] = lineInsert(kind, number, l, owner);
    Db::Transaction tx(Db::Sync::Lines);
    const qint64 id = Db::insert(sql, values);
    tx.commit();
    return id;
}

QVector<QVariant> addWorkingLine(const KindDesc& kind, const QString& number, const Line& l, const QString& owner,
                                 const QStringList& columns) {
    const auto [sql, values] = lineInsert(kind, number, l, owner);
    Db::Transaction tx(Db::Sync::Lines);
    QVector<QVariant> row = Db::insertRow(sql, values, columns);
    tx.commit();
    return row;
}

LineGone deleteWorkingLine(const KindDesc& kind, qint64 lineId, bool slipTakenUp, const QString& owner) {
    Db::Transaction tx(Db::Sync::Lines);
    const QString state =
        Db::scalar(QStringLiteral("select bj from %1 where id=?").arg(kind.lineTable), {lineId}).toString();
    LineGone gone = LineGone::Deleted;
    if (slipTakenUp && state == QLatin1String("yz")) {
        // Marked for this window only: its discard or save gives it back or drops it.
        Db::exec(QStringLiteral("update %1 set bj='ds', hh=? where id=?").arg(kind.lineTable), {stored(owner), lineId});
        gone = LineGone::Marked;
    } else {
        Db::exec(QStringLiteral("delete from %1 where id=?").arg(kind.lineTable), {lineId});
    }
    tx.commit();
    return gone;
}

std::variant<LineRefusal, Line> editedLine(const KindDesc& kind, qint64 lineId, const Typed& quantity,
                                           const Typed& price) {
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw%1 from %2 where id=?")
                               .arg(kind.sales() ? QStringLiteral(", cbjg") : QString(), kind.lineTable),
                           {lineId});
    if (!q.next()) throw Db::Error(QStringLiteral("没有可修改的记录"));
    Line line;
    line.code = q.text(0);
    line.name = q.text(1);
    line.unit = q.text(2);
    // The unit cost stays what it was when the line was made.
    if (kind.sales()) line.unitCost = q.dec(3);
    return priced(kind, line, quantity, price);
}

void editWorkingLine(const KindDesc& kind, qint64 lineId, const Line& l) {
    // A typed line's change waits for no disk sync: the slip's save is the durable one.
    const int changed = Db::retried([&] {
        Db::Transaction tx(Db::Sync::Lines);
        // A price typed over the one the slip's pricing gave is kept from then on (the
        // updates below read the stored price before it changes).
        const int n = kind.sales()
            ? Db::exec(QStringLiteral("update %1 set gd=case when jg<>? then 1 else gd end, jgly=case when jg<>? then '' else jgly end, "
                                      "cxid=case when jg<>? then 0 else cxid end, sl=?, jg=?, je=?, cbje=?, maoli=? where id=?")
                           .arg(kind.lineTable),
                       {raw(l.price), raw(l.price), raw(l.price), raw(l.quantity), raw(l.price), raw(l.amount), raw(l.cost),
                        raw(l.profit), lineId})
            : Db::exec(QStringLiteral("update %1 set sl=?, jg=?, je=? where id=?").arg(kind.lineTable),
                       {raw(l.quantity), raw(l.price), raw(l.amount), lineId});
        tx.commit();
        return n;
    });
    if (changed == 0) throw Db::Error(QStringLiteral("没有可修改的记录"));
}

Sql::Select linesQuery(const KindDesc& kind, const QString& number, bool workingOnly, const QString& owner) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(kind.lineTable))
        .add(QStringLiteral("where dh=?"), {number})
        .add(workingOnly ? QStringLiteral("and bj='dz'") : QStringLiteral("and bj<>'ds'"))
        // Working lines of this window only: another PC may work under the same proposed number.
        .add(QStringLiteral("and (bj='yz' or hh=?)"), {stored(owner)})
        .add(QStringLiteral("order by id"));
}

Sql::Select slipLinesQuery(const KindDesc& kind, const QString& number) {
    return Sql::Select(QStringLiteral("SELECT * FROM ") + kind.lineTable)
        .add(QStringLiteral("where dh=?"), {number})
        .add(QStringLiteral("order by id"));
}

Sql::Select hungSlipsQuery(const KindDesc& kind, const QString& partner, const std::optional<Sql::DateRange>& dates) {
    Sql::Where w;
    w.like(kind.partnerField, partner).within(QStringLiteral("rq"), dates).add(QStringLiteral("shbj='未审核'"));
    if (!kind.numberLike().isEmpty()) w.add(QStringLiteral("dh like ?"), {kind.numberLike()});
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(kind.headerTable)).add(w).add(QStringLiteral("order by id"));
}

QString paymentsFirst(const KindDesc& kind) {
    return kind.sales() ? QStringLiteral("本单据已有收款，请先在销售收款明细表中反审本单据的收款！")
                        : QStringLiteral("本单据已有付款，请先在采购付款明细表中反审本单据的付款！");
}

namespace {

std::vector<UnauditGuard>& unauditGuards() {
    static std::vector<UnauditGuard> guards;
    return guards;
}

void unauditOnce(const KindDesc& kind, const QString& number) {
    Db::Transaction tx;
    // Locked: a payment against the slip waits for the un-audit, and the other way round.
    const QVariant state = Db::scalar(QStringLiteral("select shbj from %1 where dh=? for update").arg(kind.headerTable), {number});
    if (state.toString() != QStringLiteral("已审核")) throw Refused(AlreadyUnaudited);
    for (UnauditGuard guard : unauditGuards())
        if (const QString why = guard(kind, number); !why.isEmpty()) throw Refused(why);
    // A transfer the other shop received is its stock now. Head office refuses the un-audit
    // too when this shop has not heard of the receipt yet (the shop's link stops on it).
    const QString reason = kind.kind == Kind::Movement
        ? Db::scalar(QStringLiteral("select lx from rkglz where dh=?"), {number}).toString() : QString();
    if (reason == TransferOut && Chain::role() == Chain::Role::Shop
        && Db::exists(QStringLiteral("select 1 from lsdb where dcmd=? and dh=? and shdh<>''"), {Chain::setup().shopCode, number}))
        throw Refused(TransferReceived);
    // A payment entered later counts on the slip: taking the slip back must not take it along.
    if (kind.money()
        && Db::exists(QStringLiteral("select 1 from %1 where dh=? and shbj='已审核' and ly<>?").arg(kind.moneyLedger),
                      {number, CheckOutMark}))
        throw Refused(paymentsFirst(kind));
    Journal::record(Journal::What::SlipUnaudit, number, journalText(kind, number), QStringLiteral("审核：未审核"));
    for (const Line& l : inLockOrder(slipLines(kind, number))) postStock(kind, l, true, reason == TransferIn);
    // A chain member's payment and points earned live at head office: given back there, one
    // with this un-audit.
    if (kind.sales() && Chain::role() == Chain::Role::Shop) {
        QString card;
        Decimal earned;
        if (Db::Rows m = Db::query(QStringLiteral("select hykh, hyjf from %1 where dh=?").arg(kind.headerTable), {number}); m.next()) {
            card = m.text(0);
            earned = m.dec(1);
        }
        if (!card.isEmpty()
            && (!earned.isZero()
                || Db::exists(QStringLiteral("select 1 from %1 where dh=? and ly=? and fs in (select mc from skfs where lx in (?, ?))")
                                  .arg(kind.moneyLedger),
                              {number, CheckOutMark, Methods::StoredValue, Methods::Points}))) {
            try {
                Chain::giveBackAtHeadOffice(number, card, earned);
            } catch (const Chain::SpendRefused& e) {
                throw Refused(e.text());
            }
        }
    }
    // A chain shop's member rows are head office's.
    if (kind.sales() && Chain::role() != Chain::Role::Shop) {
        try {
            Loyalty::reverseSlip(number);
        } catch (const Loyalty::Refused& e) {
            throw Refused(e.text());
        }
    }
    Db::exec(QStringLiteral("delete from %1 where dh=?").arg(kind.ledgerTable), {number});
    if (kind.money()) MoneyRows::drop(kind, number, CheckOutMark);
    Db::exec(QStringLiteral("update %1 set shbj='未审核' where dh=?").arg(kind.headerTable), {number});
    Changes::unaudited(kind.kind, number);
    tx.commit();
}

} // namespace

bool takeUp(const KindDesc& kind, qint64 headerId) {
    if (!Db::hold(kind.headerTable, headerId)) return false;
    // Held now: a line marked deleted under the slip is the mark of a window that held it before
    // and is gone without closing (its program killed). Undone, as closing it would have; left,
    // the slip would be saved without the line and the line would come back beside its ledger.
    try {
        Db::Transaction tx(Db::Sync::Lines);
        Db::exec(QStringLiteral("update %1 set bj='yz', hh='' where bj='ds' and dh=(select dh from %2 where id=?)")
                     .arg(kind.lineTable, kind.headerTable),
                 {headerId});
        tx.commit();
    } catch (...) {
        letGo(kind, headerId);
        throw;
    }
    return true;
}

void letGo(const KindDesc& kind, qint64 headerId) {
    if (headerId == 0) return;
    try {
        Db::letGo(kind.headerTable, headerId);
    } catch (const Db::Error&) {
        // The connection is gone, and the hold with it.
    }
}

void unauditSlip(const KindDesc& kind, const QString& number) {
    Db::retried([&] { unauditOnce(kind, number); });
}

bool refuseUnauditWhen(UnauditGuard guard) {
    unauditGuards().push_back(guard);
    return true;
}

static void deleteOnce(const KindDesc& kind, const QString& number) {
    Db::Transaction tx;
    // Locked: an audit or un-audit elsewhere waits, so the state read is the one deleted.
    const QVariant state = Db::scalar(QStringLiteral("select shbj from %1 where dh=? for update").arg(kind.headerTable), {number});
    if (state.toString() == QStringLiteral("已审核")) throw Refused(AuditedUnchangeable);
    if (const QString was = journalText(kind, number); !was.isEmpty()) Journal::record(Journal::What::SlipDelete, number, was);
    Db::exec(QStringLiteral("delete from %1 where dh=?").arg(kind.lineTable), {number});
    Db::exec(QStringLiteral("delete from %1 where dh=?").arg(kind.ledgerTable), {number});
    Db::exec(QStringLiteral("delete from %1 where dh=?").arg(kind.headerTable), {number});
    Changes::deleted(kind.kind, number);
    tx.commit();
}

Sql::Where recordConditions(const KindDesc& kind, const RecordFilter& f) {
    Sql::Where w;
    w.like(kind.partnerField, f.party).like(QStringLiteral("jsr"), f.handler).like(QStringLiteral("dh"), f.number);
    if (f.state == 1) w.add(QStringLiteral("shbj='未审核'"));
    if (f.state == 2) w.add(QStringLiteral("shbj='已审核'"));
    w.within(QStringLiteral("rq"), f.dates);
    if (f.debtsOnly) w.add(QStringLiteral("qk<>0"));
    return w;
}

Sql::Where hungRecords() { return Sql::Where().add(QStringLiteral("shbj='未审核'")); }

Sql::Select recordsQuery(const KindDesc& kind, const Sql::Where& conditions, bool byNumber) {
    return Sql::Select(QStringLiteral("SELECT * FROM ") + kind.headerTable)
        .add(conditions)
        .add(byNumber ? QStringLiteral("order by dh") : QStringLiteral("order by id"));
}

QList<Decimal> recordTotals(const KindDesc& kind, const QStringList& fields, const Sql::Where& conditions) {
    QStringList sums;
    for (const QString& f : fields) sums << QStringLiteral("sum(%1)").arg(f);
    Db::Rows q = Db::query(Sql::Select(QStringLiteral("SELECT %1 FROM %2").arg(sums.join(u','), kind.headerTable)).add(conditions));
    q.next();
    QList<Decimal> out;
    for (int i = 0; i < fields.size(); ++i) out << q.dec(i);
    return out;
}

Sql::Select noRows(const QString& table) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1 where dh='刷新数据'").arg(table));
}

QString transferAlreadyReceived(const QString& shop, const QString& number) {
    return QStringLiteral("门店 %1 的调拨单 %2 已收货，不可重复收货！").arg(shop, number);
}

namespace {

// A transfer leaves at the sending shop's cost as it stands at the audit, not as it stood when
// its lines were entered: each line of the slip (those slipLines reads) priced again from the
// goods its stock leaves.
void priceAtCost(const KindDesc& kind, const QString& number, const QString& owner, bool isNew) {
    struct Row {
        qint64 id;
        QString code, name, unit;
        Decimal quantity, price;
    };
    QList<Row> rows;
    for (Db::Rows q = Db::query(QStringLiteral("select id, txm, ppgg, dw, sl, jg from %1 where dh=? and bj<>'ds' and %2")
                                    .arg(kind.lineTable, isNew && !owner.isEmpty() ? QStringLiteral("hh=?")
                                                                                   : QStringLiteral("(bj='yz' or hh=?)")),
                                {number, stored(owner)});
         q.next();)
        rows << Row{q.integer(0), q.text(1), q.text(2), q.text(3), q.dec(4), q.dec(5)};
    for (const Row& r : rows) {
        const QVariant cost = Db::scalar(QStringLiteral("select kcjg from sp where txm=? collate nocase and ppgg=? collate nocase "
                                                        "and dw=? collate nocase order by id limit 1"),
                                         {r.code, r.name, r.unit});
        if (cost.isNull() || decOf(cost) == r.price) continue;
        Db::exec(QStringLiteral("update %1 set jg=?, je=? where id=?").arg(kind.lineTable),
                 {raw(decOf(cost)), raw(lineAmount(r.quantity, decOf(cost))), r.id});
    }
}

// A movement's transfer rules, on the header about to be written: a transfer-out names another
// shop of the chain and takes stock out; a receipt names a transfer addressed to this shop that
// is not received yet. Any other movement names no shop.
void checkTransfer(Header& h, const QList<Line>& lines, qint64 headerId) {
    if (h.partner != TransferOut && h.partner != TransferIn) {
        h.shop.clear();
        h.transfer.clear();
        return;
    }
    const Chain::Setup chain = Chain::setup();
    if (chain.role != Chain::Role::Shop) throw Refused(QStringLiteral("只有连锁门店才能%1！").arg(h.partner));
    if (h.partner == TransferOut) {
        h.transfer.clear();
        if (h.shop.trimmed().isEmpty()) throw Refused(QStringLiteral("调入门店不可为空！"));
        if (h.shop == chain.shopCode) throw Refused(QStringLiteral("调入门店不能是本店！"));
        if (!Db::exists(QStringLiteral("select 1 from lsmd where mddm=?"), {h.shop}))
            throw Refused(QStringLiteral("连锁中没有门店 %1！").arg(h.shop));
        for (const Line& l : lines)
            if (!(l.quantity < Decimal())) throw Refused(QStringLiteral("调拨出库的数量必须小于零！"));
        return;
    }
    // A receipt saved again (audited after an un-audit) keeps the transfer it names.
    if (h.transfer.isEmpty() && headerId != 0) {
        Db::Rows q = Db::query(QStringLiteral("select dbmd, dbdh from rkglz where id=?"), {headerId});
        if (q.next()) {
            h.shop = q.text(0);
            h.transfer = q.text(1);
        }
    }
    if (h.transfer.isEmpty()) throw Refused(QStringLiteral("调拨入库只能从待收货的调拨单收货！"));
    if (Db::exists(QStringLiteral("select 1 from rkglz where dbmd=? and dbdh=? and id<>?"), {h.shop, h.transfer, headerId}))
        throw Refused(transferAlreadyReceived(h.shop, h.transfer));
    if (!Db::exists(QStringLiteral("select 1 from lsdb where dcmd=? and dh=? and drmd=? and (shdh='' or shdh=?)"),
                    {h.shop, h.transfer, chain.shopCode, h.number}))
        throw Refused(QStringLiteral("门店 %1 的调拨单 %2 不是本店待收货的调拨单！").arg(h.shop, h.transfer));
    for (const Line& l : lines)
        if (!(l.quantity > Decimal())) throw Refused(QStringLiteral("调拨入库的数量必须大于零！"));
}

qint64 saveOnce(const KindDesc& kind, const Header& slip, bool checkOut, qint64 headerId, QString* saved) {
    Header h = slip;
    for (QString* s : {&h.number, &h.date, &h.partner, &h.handler, &h.remark, &h.maker, &h.owner, &h.memberCard})
        *s = stored(*s);
    Db::Transaction tx;
    // The totals are those of the lines as stored now, read inside this transaction.
    if (checkOut && kind.kind == Kind::Movement && h.partner == TransferOut) priceAtCost(kind, h.number, h.owner, headerId == 0);
    const QList<Line> lines = slipLines(kind, h.number, h.owner, headerId == 0);
    if (lines.isEmpty()) throw Refused(QStringLiteral("明细不可为空！"));
    const Totals t = totalsOf(lines);
    const Decimal due = t.total - h.discount;
    // What the check-out takes: its tenders, whose sum is the paid amount, or the paid amount
    // by the default method.
    QList<Tender> tenders = checkOut ? h.tenders : QList<Tender>{};
    if (!tenders.isEmpty()) {
        h.paid = Decimal();
        for (const Tender& tender : tenders) h.paid += tender.amount;
    } else if (checkOut && kind.money() && !h.paid.isZero()) {
        tenders << Tender{Methods::defaultName(), h.paid, {}, {}};
    }
    if (kind.money()) {
        const QString broken = moneyRuleBroken(kind, {t.total, h.discount, due, h.paid},
                                               checkOut && kind.kind == Kind::Retail);
        if (!broken.isEmpty()) throw Refused(broken);
    }
    if (kind.sales() && h.member != 0) {
        // Checked again at the audit, under the member's lock.
        if (!Db::exists(QStringLiteral("select 1 from hy where id=?"), {h.member}))
            throw Refused(Members::Gone.arg(h.memberCard));
    }
    if (checkOut && kind.sales()) {
        QList<qint64> promotions;
        for (const Line& l : lines) promotions << l.promotion;
        if (const auto ended = Promotions::notInForce(promotions, h.member != 0, Clock::now())) throw Refused(*ended);
    }
    if (kind.kind == Kind::Movement) checkTransfer(h, lines, headerId);
    const QString state = checkOut ? QStringLiteral("已审核") : QStringLiteral("未审核");
    QStringList columns{"shbj", "zhidan", "rq", kind.partnerField, "hjsl", "hjje"};
    QVariantList values{state, h.maker, h.date, h.partner, raw(t.quantity), raw(t.total)};
    if (kind.money()) {
        columns << "yhe" << kind.dueField << kind.paidField << "qk";
        values << raw(h.discount) << raw(due) << raw(h.paid) << raw(due - h.paid);
    }
    if (kind.sales()) {
        columns << "hyid" << "hykh";
        values << h.member << (h.member != 0 ? h.memberCard : QString(""));
    }
    columns << "jsr" << "bz";
    values << h.handler << h.remark;
    if (kind.kind == Kind::Movement) {
        columns << "dbmd" << "dbdh";
        values << stored(h.shop) << stored(h.transfer);
    }
    qint64 id = headerId;
    if (headerId == 0) {
        columns << "kdrq" << "dh";
        values << Clock::today().toString(Qt::ISODate) << h.number;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        const QString insert =
            QStringLiteral("insert into %1 (%2) values (%3)").arg(kind.headerTable, columns.join(u','), marks.join(u','));
        // The number shown was a proposal: another PC may have saved it since. Then the next
        // free one, with this slip's lines moved along; a day has 999 at most.
        for (int attempt = 0;; ++attempt) {
            {
                Db::Savepoint step;
                try {
                    id = Db::insert(insert, values);
                    step.release();
                    break;
                } catch (const Db::Duplicate&) {
                    // Another till received the same transfer meanwhile: the index says no.
                    if (!h.transfer.isEmpty()
                        && Db::exists(QStringLiteral("select 1 from rkglz where dbmd=? and dbdh=?"), {h.shop, h.transfer}))
                        throw Refused(transferAlreadyReceived(h.shop, h.transfer));
                    if (attempt >= 999) throw;
                }
            }
            std::optional<QString> next = nextNumber(kind);
            if (next && next->left(11) == h.number.left(11) && *next <= h.number) next = numberAfter(kind, h.number);
            if (!next) throw Refused(DailyLimit);
            Db::exec(QStringLiteral("update %1 set dh=? where dh=? and bj='dz' and hh=?").arg(kind.lineTable),
                     {*next, h.number, h.owner});
            h.number = *next;
            values.last() = h.number;
        }
    } else {
        QStringList sets;
        for (const QString& c : columns) sets << c + QStringLiteral("=?");
        values << headerId << h.number;
        // Only a hung slip that is still there may be saved over.
        const int n = Db::exec(QStringLiteral("update %1 set %2 where id=? and dh=? and shbj='未审核'")
                                   .arg(kind.headerTable, sets.join(u',')),
                               values);
        if (n != 1) throw Db::Error(QStringLiteral("单据 %1 已被删除或已审核，不能保存！").arg(h.number));
    }
    if (checkOut) {
        try {
            audit(kind, h, lines, tenders);
        } catch (const Methods::Missing& e) {
            throw Refused(e.text());
        }
    }
    linesKept(kind, h.number, h.owner);
    Changes::saved(kind.kind, h.number, checkOut);
    tx.commit();
    if (saved) *saved = h.number;
    return id;
}

} // namespace

qint64 saveSlip(const KindDesc& kind, const Header& h, bool checkOut, qint64 headerId, QString* saved) {
    return Db::retried([&] { return saveOnce(kind, h, checkOut, headerId, saved); });
}

bool deleteSlip(const KindDesc& kind, const QString& number) {
    const qint64 id = Db::scalar(QStringLiteral("select id from %1 where dh=?").arg(kind.headerTable), {number}).toLongLong();
    if (id != 0 && !takeUp(kind, id)) return false;
    try {
        Db::retried([&] { deleteOnce(kind, number); });
    } catch (...) {
        letGo(kind, id);
        throw;
    }
    letGo(kind, id);
    return true;
}

} // namespace Slips
