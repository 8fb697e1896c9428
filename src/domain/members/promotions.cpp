/*
 * Reads and writes promotion rows in table cx and reports the sales lines (xsfx) they priced.
 * checkEntry validates an editor entry field by field and returns the first refusal. saveEntry
 * then writes the entry in a transaction, copying the goods' code, name and unit from sp and
 * normalising weekdays, price and rate. byId, ofDay and notInForce build Pricing::Promotion values
 * through promotionOf, whose indices follow Columns. notInForce re-reads each promotion under a
 * shared lock at check-out and applies Pricing::inForce.
 */
#include "domain/members/promotions.h"
#include "data/db.h"

namespace Promotions {
namespace {

// Binds a Decimal as its raw() integer in a qlonglong, which is the form jg and zk are written in
// here.
QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }

// promotionOf reads these columns by index, so a column added or moved here must be moved there
// too.
const QString Columns = QStringLiteral("id, mc, lx, spid, lb, jg, zk, ns, ksrq, jsrq, kssj, jssj, xq, hyxs, ty");
// Hours are kept as "hh:mm" text; text in any other form parses to an invalid QTime.
const QString TimeFormat = QStringLiteral("hh:mm");

// Empty kssj and jssj parse to null times, which is the whole-day case pricing.h describes;
// malformed dates give invalid QDates.
Pricing::Promotion promotionOf(const Db::Rows& q) {
    Pricing::Promotion p;
    p.id = q.integer(0);
    p.name = q.text(1);
    p.kind = q.text(2);
    p.goods = q.integer(3);
    p.category = q.text(4);
    p.price = q.dec(5);
    p.rate = q.dec(6);
    p.nth = int(q.integer(7));
    p.from = QDate::fromString(q.text(8), Qt::ISODate);
    p.to = QDate::fromString(q.text(9), Qt::ISODate);
    p.start = QTime::fromString(q.text(10), TimeFormat);
    p.end = QTime::fromString(q.text(11), TimeFormat);
    p.weekdays = q.text(12);
    p.membersOnly = q.integer(13) != 0;
    p.stopped = q.integer(14) != 0;
    return p;
}

// Special and Nth name one goods row, while Discount names a category instead.
bool goodsKind(const QString& kind) { return kind == Pricing::Kind::Special || kind == Pricing::Kind::Nth; }

// Both texts empty means the whole day. Otherwise both must parse and the end must be strictly
// later, so "09:00"–"09:00" and an overnight "22:00"–"02:00" are both refused.
bool hoursKept(const QString& start, const QString& end) {
    if (start.isEmpty() && end.isEmpty()) return true;
    const QTime s = QTime::fromString(start, TimeFormat), e = QTime::fromString(end, TimeFormat);
    return s.isValid() && e.isValid() && s < e;
}

} // namespace

// The checks run in this order, and the first failure returns with the column of its box. A
// missing price or rate counts as zero, so a Discount with no rate fails the rate check before any
// date is looked at.
std::optional<Words::Refusal> checkEntry(const Entry& e, const QDate& today) {
    using R = Words::Refusal;
    if (e.name.isEmpty()) return R{NameEmpty, QStringLiteral("mc")};
    if (e.kind != Pricing::Kind::Special && e.kind != Pricing::Kind::Discount && e.kind != Pricing::Kind::Nth)
        return R{KindMissing, QStringLiteral("lx")};
    if (goodsKind(e.kind) && e.goods == 0) return R{GoodsMissing, QStringLiteral("txm")};
    const Decimal zero, one = Decimal::fromInt(1);
    const Decimal price = e.price.value_or(zero), rate = e.rate.value_or(zero);
    if (e.kind == Pricing::Kind::Special && price <= zero) return R{PriceBad, QStringLiteral("jg")};
    if (e.kind == Pricing::Kind::Discount && (rate <= zero || rate >= one)) return R{RateBad, QStringLiteral("zk")};
    if (e.kind == Pricing::Kind::Nth) {
        if (e.nth < 2 || e.nth > 99) return R{NthBad, QStringLiteral("ns")};
        // An Nth entry passes with a price above zero, or else with a share strictly between 0 and
        // 1. Price 5 with rate 0 passes; price 0 with rate 1 is refused.
        if (price <= zero && (rate <= zero || rate >= one)) return R{NthPriceBad, QStringLiteral("jg")};
    }
    if (!e.from.isValid() || !e.to.isValid() || e.to < e.from) return R{DatesBad, QStringLiteral("jsrq")};
    // An end date already past is accepted only when the entry is being saved stopped.
    if (e.to < today && !e.stopped) return R{Expired, QStringLiteral("jsrq")};
    if (!hoursKept(e.start, e.end)) return R{HoursBad, QStringLiteral("kssj")};
    return std::nullopt;
}

Words::Saved saveEntry(const Entry& e, std::optional<qint64> id) {
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        QString code, name, unit;
        if (goodsKind(e.kind)) {
            Db::Rows g = Db::query(QStringLiteral("select txm, ppgg, dw from sp where id=?"), {e.goods});
            // The goods may have been deleted since the editor picked them. The refusal returns
            // before anything is written, and the transaction is left uncommitted.
            if (!g.next()) return Words::Refusal{GoodsGone, QStringLiteral("txm")};
            code = g.text(0);
            name = g.text(1);
            unit = g.text(2);
        }
        // Keeps only the digits 1 to 7, each once and in ascending order, so "715x" is stored as
        // "157". All seven days are stored as "", meaning every day.
        QString days;
        for (QChar c : QStringLiteral("1234567"))
            if (e.weekdays.contains(c)) days += c;
        const bool special = e.kind == Pricing::Kind::Special, nth = e.kind == Pricing::Kind::Nth;
        const Decimal price = e.price.value_or(Decimal()).round2();
        // jg and zk exclude each other. A Special, or an Nth whose price is above zero after
        // round2, stores the price and zk 0. A Discount, or an Nth without such a price, stores
        // the rate to four places and jg 0.
        const qint64 saved = Words::write(
            QStringLiteral("cx"),
            {{QStringLiteral("mc"), e.name},
             {QStringLiteral("lx"), e.kind},
             {QStringLiteral("spid"), goodsKind(e.kind) ? e.goods : 0},
             {QStringLiteral("txm"), code},
             {QStringLiteral("ppgg"), name},
             {QStringLiteral("dw"), unit},
             {QStringLiteral("lb"), e.kind == Pricing::Kind::Discount ? e.category : QString()},
             {QStringLiteral("jg"), raw(special || (nth && price > Decimal()) ? price : Decimal())},
             {QStringLiteral("zk"), raw(special || (nth && price > Decimal()) ? Decimal() : e.rate.value_or(Decimal()).rounded(4))},
             {QStringLiteral("ns"), nth ? e.nth : 0},
             {QStringLiteral("ksrq"), e.from.toString(Qt::ISODate)},
             {QStringLiteral("jsrq"), e.to.toString(Qt::ISODate)},
             {QStringLiteral("kssj"), e.start},
             {QStringLiteral("jssj"), e.end},
             {QStringLiteral("xq"), days.size() == 7 ? QString() : days},
             {QStringLiteral("hyxs"), e.membersOnly ? 1 : 0},
             {QStringLiteral("ty"), e.stopped ? 1 : 0},
             {QStringLiteral("bz"), e.remark}},
            id);
        tx.commit();
        return saved;
    });
}

// An update that touches no row means the id is gone, and it is reported by throwing Db::Error.
void setStopped(qint64 id, bool stopped) {
    Db::retried([&] {
        Db::Transaction tx;
        if (Db::exec(QStringLiteral("update cx set ty=? where id=?"), {stopped ? 1 : 0, id}) == 0)
            throw Db::Error(QStringLiteral("没有可修改的记录"));
        tx.commit();
    });
}

// The row is read for update before xsfx is checked. Any xsfx line naming the id refuses the
// delete with InUse, and the transaction is left uncommitted.
std::optional<QString> remove(qint64 id) {
    return Db::retried([&]() -> std::optional<QString> {
        Db::Transaction tx;
        const QString name = Db::scalar(QStringLiteral("select mc from cx where id=? for update"), {id}).toString();
        // A line on a slip not yet checked out names it too: its check-out would find it gone.
        if (Db::exists(QStringLiteral("select 1 from xsfx where cxid=?"), {id})) return InUse.arg(name);
        Db::exec(QStringLiteral("delete from cx where id=?"), {id});
        tx.commit();
        return std::nullopt;
    });
}

Sql::Select listQuery() { return Sql::Select(QStringLiteral("SELECT * FROM cx")).add(QStringLiteral("order by id desc")); }

// Skips empty names and repeats, keeping each name at its first position in lb's id order.
QStringList categories() {
    QStringList out;
    Db::Rows q = Db::query(QStringLiteral("select lb from lb order by id"));
    while (q.next())
        if (!q.text(0).isEmpty() && !out.contains(q.text(0))) out << q.text(0);
    return out;
}

// ISO date texts compare as strings in date order. Stopped wins over the dates, and a day equal to
// from or to counts as 有效.
QString stateOf(bool stopped, const QString& from, const QString& to, const QDate& today) {
    const QString day = today.toString(Qt::ISODate);
    if (stopped) return QStringLiteral("停用");
    if (day < from) return QStringLiteral("未开始");
    if (day > to) return QStringLiteral("已结束");
    return QStringLiteral("有效");
}

std::optional<Pricing::Promotion> byId(qint64 id) {
    Db::Rows q = Db::query(QStringLiteral("select %1 from cx where id=?").arg(Columns), {id});
    if (!q.next()) return std::nullopt;
    return promotionOf(q);
}

// Filters only by the date range and ty. Weekdays, hours and members-only are left to
// Pricing::inForce at the moment of pricing.
QList<Pricing::Promotion> ofDay(const QDate& day) {
    const QString d = day.toString(Qt::ISODate);
    Db::Rows q = Db::query(QStringLiteral("select %1 from cx where jsrq>=? and ksrq<=? and ty=0 order by id").arg(Columns), {d, d});
    QList<Pricing::Promotion> out;
    while (q.next()) out << promotionOf(q);
    return out;
}

// Id 0 (a line no promotion priced) and repeated ids are skipped, so each promotion is read once.
// The first one failing ends the scan.
std::optional<QString> notInForce(const QList<qint64>& ids, bool member, const QDateTime& at) {
    QList<qint64> seen;
    for (qint64 id : ids) {
        if (id == 0 || seen.contains(id)) continue;
        seen << id;
        // Read under a shared lock: not deleted on another PC before this check-out is in.
        Db::Rows q = Db::query(QStringLiteral("select %1 from cx where id=? for share").arg(Columns), {id});
        // A row gone since pricing gives Ended with （已删除） in place of the name.
        if (!q.next()) return Ended.arg(QStringLiteral("（已删除）"));
        const Pricing::Promotion p = promotionOf(q);
        if (!Pricing::inForce(p, at, member)) return Ended.arg(p.name);
    }
    return std::nullopt;
}

// The left join from xsfx keeps a promotion deleted from cx; coalesce then gives （已删除） and an
// empty kind. max() picks the single joined value per group. Lines with cxid 0 are left out, and
// both days are included.
QList<Sales> sales(const Sql::DateRange& days) {
    Db::Rows q = Db::query(QStringLiteral("select f.cxid, coalesce(max(c.mc), '（已删除）'), coalesce(max(c.lx), ''), "
                                          "count(distinct f.dh), sum(f.sl), sum(f.je), sum(f.cbje), sum(f.maoli) "
                                          "from xsfx f left join cx c on c.id=f.cxid "
                                          "where f.cxid>0 and f.rq>=? and f.rq<=? group by f.cxid order by f.cxid"),
                           {days.from.toString(Qt::ISODate), days.to.toString(Qt::ISODate)});
    QList<Sales> out;
    while (q.next())
        out << Sales{q.integer(0), q.text(1), q.text(2), int(q.integer(3)), q.dec(4), q.dec(5), q.dec(6), q.dec(7)};
    return out;
}

} // namespace Promotions
