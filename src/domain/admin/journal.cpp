/*
 * Writes lines into czrz and reads them back for the journal window. record and Prices::record
 * write inside whatever transaction the caller has open. money, pair, join and goodsText shape the
 * texts those lines carry. Prices::of takes a snapshot of a goods row before an edit, and
 * Prices::record compares it with the row afterwards, writing only the fields that changed.
 * listStatement turns a Filter into one select with its bound values, entries runs it, and
 * operatorNames fills the operator filter.
 */
#include "domain/admin/journal.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/session.h"
#include "data/sql.h"

#include <QDateTime>

namespace Journal {

using Sql::stored;
namespace {

QDateTime now() { return Clock::now(); }


// entries reads these by position into Entry's fields, so a change to this order must change
// entries too.
const QString Columns = QStringLiteral("id, rq, sj, czy, cz, dx, bgq, bgh");

} // namespace

const QStringList& whats() {
    static const QStringList all = {What::SlipUnaudit, What::SlipDelete,  What::PaymentUnaudit, What::PaymentDelete,
                                    What::ReceiptUnaudit, What::ReceiptDelete, What::StockZero, What::Conversion,
                                    What::Assembly,   What::Split,       What::Stocktake,      What::Prices,
                                    What::GoodsDelete, What::Codes,
                                    What::Import,     What::Restore,     What::Clearing,       What::OperatorAdd,
                                    What::OperatorDelete, What::Password, What::Grants,   What::Drawer,
                                    What::Opening,    What::MethodAdd,   What::MethodChange,   What::MethodDelete,
                                    What::Handover,   What::MemberDelete, What::MemberPoints,  What::MemberStored};
    return all;
}

void record(const QString& what, const QString& object, const QString& before, const QString& after) {
    // The date and time columns both come from this one read, so a line written at midnight never
    // gets one day's date with the next day's time.
    const QDateTime t = now();
    // rq is stored as yyyy-MM-dd, so the plain string comparisons in listStatement sort and filter
    // it in date order.
    Db::exec(QStringLiteral("insert into czrz (rq, sj, czy, cz, dx, bgq, bgh) values (?, ?, ?, ?, ?, ?, ?)"),
             {t.date().toString(Qt::ISODate), t.time().toString(QStringLiteral("hh:mm:ss")),
              stored(Session::operatorName()), stored(what), stored(object), stored(before), stored(after)});
}

QString money(Decimal d) { return d.format00(); }
QString pair(const QString& name, const QString& value) { return name + QStringLiteral("：") + value; }
QString join(const QStringList& parts) { return parts.join(QStringLiteral("；")); }

QString goodsText(const QString& code, const QString& name, const QString& unit) {
    return code + u' ' + name + QStringLiteral("（") + unit + QStringLiteral("）");
}

QString goodsOf(qint64 goodsId) {
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw from sp where id=?"), {goodsId});
    // The row is looked up by id; when it is gone, no row comes back and the text is empty.
    return q.next() ? goodsText(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()) : QString();
}

QString stockOf(qint64 goodsId) {
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, kcsl, kcje from sp where id=?"), {goodsId});
    if (!q.next()) return {};
    // Both numbers are stored as raw integers; the quantity is shown with Decimal::toString and
    // the amount with money's two decimals.
    return goodsText(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
           + QStringLiteral(" 数量 %1 金额 %2").arg(Decimal::fromRaw(q.value(3).toLongLong()).toString(),
                                                money(Decimal::fromRaw(q.value(4).toLongLong())));
}

std::optional<Prices> Prices::of(qint64 goodsId) {
    // The columns from jj to kcsl are in the same order as the captions below, so value 3+i
    // belongs to caption i (i=0: jj, 采购单价).
    Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, jj, xjpf, xjls, hyj, kcjg, kcsl from sp where id=?"), {goodsId});
    if (!q.next()) return std::nullopt;
    Prices p{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), {}};
    const QStringList captions = {"采购单价", "批发单价", "零售单价", "会员价", "库存单价", "库存数量"};
    for (int i = 0; i < captions.size(); ++i) p.values.append({captions[i], Decimal::fromRaw(q.value(3 + i).toLongLong())});
    return p;
}

void Prices::record(const std::optional<Prices>& before, qint64 goodsId) {
    const std::optional<Prices> after = of(goodsId);
    // No line is written when either snapshot is missing, for example for a new row with no before
    // or a row deleted by the edit.
    if (!before || !after) return;
    QStringList was, is;
    // The fields are paired by index, which holds because both snapshots come from of with the
    // same six captions.
    for (int i = 0; i < after->values.size(); ++i) {
        const auto& [caption, value] = after->values[i];
        if (value == before->values[i].second) continue;
        was << pair(caption, before->values[i].second.toString());
        is << pair(caption, value.toString());
    }
    // For example, with only the purchase price changed, before is "采购单价：<old>", after is
    // "采购单价：<new>", and the other five fields are left out.
    if (!was.isEmpty()) Journal::record(What::Prices, goodsText(after->code, after->name, after->unit), join(was), join(is));
}

QStringList grantsOf(const QString& operatorName) {
    QStringList held;
    Db::Rows q = Db::query(QStringLiteral("select qx from quanxian where yh=?"), {operatorName});
    while (q.next()) held << q.value(0).toString();
    QStringList out;
    // The result follows Session::permissionNames' order; a grant in quanxian that is not in that
    // list is dropped.
    for (const QString& p : Session::permissionNames())
        if (held.contains(p)) out << p;
    return out;
}

Statement listStatement(const Filter& f) {
    Statement s{QStringLiteral("select %1 from czrz").arg(Columns), {}};
    QStringList where;
    if (f.dates) {
        where << QStringLiteral("rq>=? and rq<=?");
        s.values << f.dates->first.toString(Qt::ISODate) << f.dates->second.toString(Qt::ISODate);
    }
    if (!f.operatorName.isEmpty()) {
        where << QStringLiteral("czy=?");
        s.values << f.operatorName;
    }
    if (!f.what.isEmpty()) {
        where << QStringLiteral("cz=?");
        s.values << f.what;
    }
    if (!f.text.isEmpty()) {
        // One escape clause is applied to all three columns, so the same pattern is bound three
        // times, once for each placeholder.
        const QString like = Sql::LikeEscape;
        where << QStringLiteral("(dx%1 or bgq%1 or bgh%1)").arg(like);
        const QString pattern = Sql::contains(f.text);
        s.values << pattern << pattern << pattern;
    }
    // Only the filters that are set add a condition, all joined with and; with none set, every
    // line is selected.
    if (!where.isEmpty()) s.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    s.sql += QStringLiteral(" order by id desc");
    return s;
}

QList<Entry> entries(const Filter& f) {
    const Statement s = listStatement(f);
    Db::Rows q = Db::query(s.sql, s.values);
    QList<Entry> out;
    while (q.next())
        out << Entry{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
    return out;
}

QStringList operatorNames() {
    QStringList out;
    // union drops duplicates, so an operator who is in both sources is listed once; one deleted
    // from yhsz still appears while the journal names them; blank czy is left out.
    Db::Rows q = Db::query(QStringLiteral("select yhmc from yhsz union select czy from czrz where czy<>'' order by 1"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

} // namespace Journal
