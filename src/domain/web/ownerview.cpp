/*
 * Answers the owner's web view from the database. It turns an operator's stored grants into a
 * Viewer, reads the shop's name, looks goods up by text and pinyin initials, and lists one kind's
 * slips for a day. Look-up first collects the SQL matches on code or name, then adds the initials
 * matches from a scan of every goods row, then sorts by name and cuts to the limit. slipsOfDay
 * reuses the slip records query and reads its columns by name, since which columns it returns
 * depends on the kind.
 */
#include "domain/web/ownerview.h"
#include "domain/admin/accounts.h"
#include "data/collation.h"
#include "data/db.h"
#include "data/sql.h"
#include "domain/master/pinyin.h"
#include "domain/slips/slipdomain.h"

#include <QRegularExpression>
#include <algorithm>

namespace OwnerView {
namespace {

// The column order must match the indices in goodsOf.
const QString GoodsColumns = QStringLiteral("select txm, ppgg, dw, lb, kcsl, kcjg, kcje, xjpf, xjls from sp");

Goods goodsOf(const Db::Rows& q) {
    return Goods{q.text(0), q.text(1), q.text(2), q.text(3), q.dec(4), q.dec(5), q.dec(6), q.dec(7), q.dec(8)};
}

void inNameOrder(QList<Goods>& goods) {
    // Sorts by the program's collation on name, then by plain code comparison. The stable sort
    // keeps equal goods in the order found.
    std::stable_sort(goods.begin(), goods.end(), [](const Goods& a, const Goods& b) {
        const int c = Collation::compare(a.name, b.name);
        return c != 0 ? c < 0 : a.code < b.code;
    });
}

// Sorts before cutting, so the goods kept are the first by name. For example, 25 found with limit
// 20 sets more to true and returns 20.
QList<Goods> firstOf(QList<Goods> goods, int limit, bool* more) {
    inNameOrder(goods);
    if (more) *more = goods.size() > limit;
    if (goods.size() > limit) goods.resize(limit);
    return goods;
}

} // namespace

std::optional<Viewer> viewerOf(const QString& name) {
    // Returns nullopt for an empty name or one with no yhsz row. cost depends only on being the
    // administrator account, not on any grant.
    if (name.isEmpty() || !Db::exists(QStringLiteral("select id from yhsz where yhmc=?"), {name})) return std::nullopt;
    const QStringList grants = Accounts::grants(name);
    Viewer v;
    v.name = name;
    v.sales = grants.contains(QStringLiteral("销售查询"));
    v.salesSlips = grants.contains(QStringLiteral("零售开单")) || grants.contains(QStringLiteral("批发开单"));
    v.purchaseSlips = grants.contains(QStringLiteral("采购开单"));
    v.finance = grants.contains(QStringLiteral("财务管理"));
    v.journal = grants.contains(QStringLiteral("系统设置"));
    v.prices = grants.contains(QStringLiteral("显示库存价格"));
    v.cost = name == Accounts::Administrator;
    return v;
}

QString shopName() {
    return Db::scalar(QStringLiteral("select mczc from danwei order by id limit 1")).toString();
}

QList<Goods> lookUp(const QString& typed, int limit, bool* more) {
    // more is cleared first, so the blank-text return also leaves it false.
    if (more) *more = false;
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    QList<Goods> found;
    const QString pattern = Sql::contains(text);
    Db::Rows q = Db::query(GoodsColumns + QStringLiteral(" where txm") + Sql::LikeEscape + QStringLiteral(" or ppgg")
                               + Sql::LikeEscape,
                           {pattern, pattern});
    while (q.next()) found << goodsOf(q);
    // Letters alone may be the initials of a name whose code is a barcode: those are read by
    // walking the names, as no column holds them.
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]+$"));
    // Only text made solely of Latin letters triggers the scan of every goods row. Upper-casing
    // makes "kl" match initials like "KL". Goods already found by code or name, with the same
    // code, name and unit, are not added twice.
    if (letters.match(text).hasMatch()) {
        const QString initials = text.toUpper();
        Db::Rows all = Db::query(GoodsColumns);
        while (all.next()) {
            const QString name = all.text(1);
            if (!pinyinInitials(name).contains(initials)) continue;
            Goods g = goodsOf(all);
            const bool listed = std::any_of(found.cbegin(), found.cend(), [&](const Goods& f) {
                return f.code == g.code && f.name == g.name && f.unit == g.unit;
            });
            if (!listed) found << g;
        }
    }
    return firstOf(found, limit, more);
}

QList<Slip> slipsOfDay(const Slips::KindDesc& kind, const QDate& day) {
    Slips::RecordFilter f;
    // Retail and wholesale share tables, so those kinds filter by their number prefix. The date
    // range covers one day.
    f.number = kind.sales() ? kind.prefix : QString();
    f.dates = Sql::DateRange{day, day};
    Db::Rows q = Db::query(Slips::recordsQuery(kind, Slips::recordConditions(kind, f), false));
    // Finds a column by name without case and returns −1 when the query lacks it.
    auto column = [&q](const QString& name) {
        for (int i = 0; i < q.columns(); ++i)
            if (q.name(i).compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    QList<Slip> out;
    while (q.next()) {
        // A kind with no such field, such as the movement slip's due and paid, or a missing
        // column, reads as 0.
        auto dec = [&](const QString& field) {
            const int c = field.isEmpty() ? -1 : column(field);
            return c < 0 ? Decimal() : q.dec(c);
        };
        Slip s;
        s.number = q.text(column(QStringLiteral("dh")));
        s.date = q.text(column(QStringLiteral("rq")));
        s.party = q.text(column(kind.partnerField));
        s.state = q.text(column(QStringLiteral("shbj")));
        s.maker = q.text(column(QStringLiteral("zhidan")));
        s.total = dec(QStringLiteral("hjje"));
        s.due = dec(kind.dueField);
        s.paid = dec(kind.paidField);
        s.debt = kind.money() ? dec(QStringLiteral("qk")) : Decimal();
        out << s;
    }
    return out;
}

} // namespace OwnerView
