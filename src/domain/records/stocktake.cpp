/*
 * Keeps stocktake sheets in two tables: a head row in kcpd and one row per goods in kcpdmx.
 * start() copies each goods's stock into a new sheet; counts are written line by line as they are
 * typed (setCounted) or scanned (scan), so a sheet can be left and taken up again at any time.
 * post() turns the differences into one audited stock movement slip, marks the count posted and
 * writes the journal, all in one retried transaction. At static initialisation a check is
 * registered with the slip code that refuses to un-audit a movement slip a posted count carries.
 * difference(), differenceValue() and totals() only compute, and both the screen and posting use
 * them.
 */
#include "domain/records/stocktake.h"
#include "domain/admin/journal.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/sql.h"
#include "domain/master/catalogue.h"
#include "domain/master/words.h"
#include "domain/slips/slipdomain.h"

#include <QVariant>

namespace Stocktake {

using Sql::stored;
namespace {

// Quantities are stored as Decimal raw integers. start copies kcsl straight into zmsl and load
// reads zmsl back with decOf, so sheet and goods quantities can be copied and compared in SQL
// without conversion.
QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }
Decimal decOf(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

// The goods row of a sheet line, by code, name and unit as the audit finds it.
const QString GoodsOfLine = QStringLiteral("from sp where txm=m.txm collate nocase and ppgg=m.ppgg collate nocase "
                                           "and dw=m.dw collate nocase order by id limit 1");

// The next movement number that no slip uses, not even as the working lines of an open window.
QString freeNumber() {
    // A number still held by working lines in rkglc is passed over. numberAfter steps on until it
    // returns none, and then the daily limit is thrown.
    const Slips::KindDesc& kind = Slips::kindDesc(Slips::Kind::Movement);
    std::optional<QString> n = Slips::nextNumber(kind);
    while (n && Db::exists(QStringLiteral("select 1 from rkglc where dh=?"), {*n})) n = Slips::numberAfter(kind, *n);
    if (!n) throw Db::Error(Slips::DailyLimit);
    return *n;
}

// postedBy builds its text through this too, so a refused un-audit names the count just as the
// journal did.
QString journalObject(const Count& c) {
    return QStringLiteral("库存盘点（%1，%2开始）").arg(c.category.isEmpty() ? AllCategories : c.category, c.date);
}

QString journalText(const Count& c, bool uncountedToZero) {
    const Totals t = totals(c.lines, uncountedToZero);
    return Journal::join({Journal::pair(QStringLiteral("已盘"), QString::number(t.counted)),
                          Journal::pair(QStringLiteral("未盘"), QString::number(t.uncounted)),
                          Journal::pair(QStringLiteral("未盘商品"), uncountedToZero ? QStringLiteral("归零") : QStringLiteral("不变")),
                          Journal::pair(QStringLiteral("差异商品"), QString::number(t.differing)),
                          Journal::pair(QStringLiteral("差异数量"), t.quantity.toString()),
                          Journal::pair(QStringLiteral("差异金额"), Journal::money(t.value))});
}

} // namespace

namespace {
// Taken back, a posted count's slip would leave the count posted with nothing behind it.
QString refusePostedSlip(const Slips::KindDesc& kind, const QString& number) {
    // Any slip other than a movement slip gets an empty text, which means no refusal.
    if (kind.kind != Slips::Kind::Movement) return {};
    const QString count = postedBy(number);
    return count.isEmpty() ? QString() : Text::PostedSlip.arg(count);
}
// Registering through a namespace-scope initialiser makes the check take effect once this file's
// statics are initialised, before any un-audit can run.
const bool guarded = Slips::refuseUnauditWhen(&refusePostedSlip);
} // namespace

QString postedBy(const QString& number) {
    // An empty number returns at once, so it can never match a count posted without a slip.
    if (number.isEmpty()) return {};
    Db::Rows q = Db::query(QStringLiteral("select lb, rq from kcpd where dh=? and zt=?"), {number, Posted});
    if (!q.next()) return {};
    Count c;
    c.category = q.value(0).toString();
    c.date = q.value(1).toString();
    return journalObject(c);
}

// Example: book 10, counted 8 gives −2; an uncounted line with book 10 gives −10 when uncounted
// goods go to zero, otherwise 0.
Decimal difference(const Line& l, bool uncountedToZero) {
    if (l.counted) return *l.counted - l.book;
    return uncountedToZero ? -l.book : Decimal();
}

Decimal differenceValue(const Line& l, bool uncountedToZero) {
    return (difference(l, uncountedToZero) * l.unitCost).round2();
}

// Every line counts as counted or uncounted; only non-zero differences add to `differing`. The
// value is the sum of values already rounded per line, so it matches the sum of the lines shown.
Totals totals(const QList<Line>& lines, bool uncountedToZero) {
    Totals t;
    for (const Line& l : lines) {
        if (l.counted) ++t.counted;
        else ++t.uncounted;
        const Decimal d = difference(l, uncountedToZero);
        if (d.isZero()) continue;
        ++t.differing;
        t.quantity += d;
        t.value += differenceValue(l, uncountedToZero);
    }
    return t;
}

QStringList categories() {
    QStringList out;
    Db::Rows q = Db::query(QStringLiteral("select lb from lb order by id"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

std::optional<qint64> openCount() {
    // If more than one were open, the lowest id would be returned.
    const QVariant id = Db::scalar(QStringLiteral("select id from kcpd where zt=? order by id limit 1"), {Open});
    if (id.isNull()) return std::nullopt;
    return id.toLongLong();
}

std::optional<qint64> start(const QString& category, const QString& maker) {
    Db::Transaction tx;
    // The open-count check runs inside the same transaction as the insert; when a count is open,
    // the function returns without committing and nothing is written.
    if (openCount()) return std::nullopt;
    const qint64 id = Db::insert(QStringLiteral("insert into kcpd (rq, lb, zhidan, zt) values (?, ?, ?, ?)"),
                                 {Clock::today().toString(Qt::ISODate), stored(category), stored(maker), Open});
    // One insert-select copies the key and stock of every goods that the category condition from
    // Catalogue selects. Rows go in ordered by name, so line ids follow that order, and load lists
    // lines by id.
    const Sql::Select sheet =
        Sql::Select(QStringLiteral("insert into kcpdmx (pdid, txm, ppgg, dw, zmsl) select ?, txm, ppgg, dw, kcsl from sp"), {id})
            .add(Catalogue::ofCategory(category))
            .add(QStringLiteral("order by ppgg collate pinyin, id"));
    Db::exec(sheet.text(), sheet.values());
    tx.commit();
    return id;
}

// Unit cost is looked up now, not when the sheet was made, matching code, name and unit without
// regard to case and taking the lowest goods id. When no goods matches, the null marks the line
// gone and converts to a zero cost.
Count load(qint64 id) {
    Count c;
    Db::Rows h = Db::query(QStringLiteral("select id, rq, lb, zhidan, zt, dh, wpgl from kcpd where id=?"), {id});
    // A discarded or unknown id gives NotOpen.
    if (!h.next()) throw Db::Error(Text::NotOpen);
    c.id = h.value(0).toLongLong();
    c.date = h.value(1).toString();
    c.category = h.value(2).toString();
    c.maker = h.value(3).toString();
    c.state = h.value(4).toString();
    c.number = h.value(5).toString();
    c.uncountedToZero = h.value(6).toInt() != 0;
    Db::Rows q = Db::query(QStringLiteral("select m.id, m.txm, m.ppgg, m.dw, m.zmsl, m.pdsl, (select kcjg %1) "
                                     "from kcpdmx m where m.pdid=? order by m.id").arg(GoodsOfLine),
                      {id});
    while (q.next()) {
        Line l;
        l.id = q.value(0).toLongLong();
        l.code = q.value(1).toString();
        l.name = q.value(2).toString();
        l.unit = q.value(3).toString();
        l.book = decOf(q.value(4));
        if (!q.value(5).isNull()) l.counted = decOf(q.value(5));
        l.goodsGone = q.value(6).isNull();
        l.unitCost = decOf(q.value(6));
        c.lines << l;
    }
    return c;
}

void setCounted(qint64 lineId, std::optional<Decimal> counted) {
    // Without a count, a typed null is written, so the line is read back as uncounted.
    Db::exec(QStringLiteral("update kcpdmx set pdsl=? where id=?"),
             {counted ? raw(*counted) : QVariant(QMetaType(QMetaType::LongLong)), lineId});
}

Scan scan(qint64 countId, const QString& code) {
    Scan s;
    qint64 line = 0;
    {
        // Limit 2 is enough to tell one match from several; the code matches regardless of case.
        // No match returns NotFound.
        Db::Rows q = Db::query(QStringLiteral("select id from kcpdmx where pdid=? and txm=? collate nocase limit 2"), {countId, code});
        if (!q.next()) return s;
        line = q.integer(0);
        if (q.next()) {
            s.result = Scan::Ambiguous;
            return s;
        }
    }
    // Coalesce lets the first scan of an uncounted line store 1; a line at 4 goes to 5. The stored
    // value is read back so the caller shows what the database holds.
    Db::exec(QStringLiteral("update kcpdmx set pdsl=coalesce(pdsl, 0)+? where id=?"), {raw(Decimal::fromInt(1)), line});
    s.result = Scan::Added;
    s.lineId = line;
    s.counted = decOf(Db::scalar(QStringLiteral("select pdsl from kcpdmx where id=?"), {line}));
    return s;
}

void discard(qint64 id) {
    Db::Transaction tx;
    // Only an open count is deleted; if no row was deleted, the count is already posted or gone,
    // and NotOpen is thrown before its lines are touched.
    if (Db::exec(QStringLiteral("delete from kcpd where id=? and zt=?"), {id, Open}) != 1) throw Db::Error(Text::NotOpen);
    Db::exec(QStringLiteral("delete from kcpdmx where pdid=?"), {id});
    tx.commit();
}

QStringList movedSince(qint64 id) {
    QStringList out;
    // A line whose goods is gone yields a null, and a comparison with null is not true, so such
    // goods are not listed.
    Db::Rows q = Db::query(QStringLiteral("select m.ppgg from kcpdmx m where m.pdid=? and (select kcsl %1) <> m.zmsl order by m.id")
                          .arg(GoodsOfLine),
                      {id});
    while (q.next()) out << q.value(0).toString();
    return out;
}

static QString postOnce(qint64 id, bool uncountedToZero, const QString& handler, const QString& maker) {
    // The handler is checked before the transaction opens; the count is loaded and its state
    // checked inside it, so a count posted since it was shown is refused.
    if (handler.trimmed().isEmpty()) throw Db::Error(Text::NoHandler);
    Db::Transaction tx;
    const Count c = load(id);
    if (c.state != Open) throw Db::Error(Text::NotOpen);
    QString number;
    Slips::Header h;
    for (const Line& l : c.lines) {
        const Decimal d = difference(l, uncountedToZero);
        if (d.isZero() || l.goodsGone) continue;
        // The number is taken only at the first line that differs, so a count with no differences
        // uses none and produces no slip.
        if (number.isEmpty()) number = freeNumber();
        // The amount carries the sign of the difference: a shortfall gives a negative line.
        const Decimal amount = Slips::lineAmount(d, l.unitCost);
        Slips::Line line;
        line.code = l.code;
        line.name = l.name;
        line.unit = l.unit;
        line.quantity = d;
        line.price = l.unitCost;
        line.amount = amount;
        Slips::addWorkingLine(Slips::kindDesc(Slips::Kind::Movement), number, line, QString());
    }
    const QString today = Clock::today().toString(Qt::ISODate);
    if (!number.isEmpty()) {
        h.number = number;
        h.date = today;
        h.partner = Reason;
        h.handler = handler;
        h.remark = QStringLiteral("库存盘点（%1，%2）").arg(c.category.isEmpty() ? AllCategories : c.category,
                                                    uncountedToZero ? QStringLiteral("未盘商品归零")
                                                                    : QStringLiteral("未盘商品不变"));
        h.maker = maker;
        Slips::saveSlip(Slips::kindDesc(Slips::Kind::Movement), h, true);
        // Cleared with the stock data or deleted by hand: the slip's reason is listed again.
        Words::ensure(Words::reasons(), Reason);
    }
    // wpgl records which choice posted the count; load reports it later as uncountedToZero.
    Db::exec(QStringLiteral("update kcpd set zt=?, dh=?, gzrq=?, wpgl=? where id=?"),
             {Posted, stored(number), today, uncountedToZero ? 1 : 0, id});
    Journal::record(Journal::What::Stocktake, journalObject(c), journalText(c, uncountedToZero),
                    number.isEmpty() ? QStringLiteral("无差异，未生成异动单") : Journal::pair(QStringLiteral("库存异动单"), number));
    tx.commit();
    return number;
}

QString post(qint64 id, bool uncountedToZero, const QString& handler, const QString& maker) {
    // A retry runs postOnce whole, loading the count again and checking its state again.
    return Db::retried([&] { return postOnce(id, uncountedToZero, handler, maker); });
}

} // namespace Stocktake
