/*
 * Reads and writes the sp goods table for the till, the editors and the lists. Lookups by code or
 * PLU build Goods from one fixed column list, while the list queries are Sql::Select builders that
 * the caller opens. saveEntry, remove and regenerateCodes each run in a Db::Transaction inside
 * Db::retried, write their journal lines and announce the changed ids through Changes::goods
 * before committing. saveEntry and regenerateCodes also serialise on sp wherever a uniqueness
 * check must hold until the commit. addUnlisted and importRows work inside a transaction that
 * their caller holds.
 */
#include "domain/master/catalogue.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "domain/chain/chain.h"
#include "data/db.h"
#include "domain/master/pinyin.h"
#include "data/collation.h"
#include "domain/records/stockvalue.h"

namespace Catalogue {

namespace {

// Everything the till prices a line by comes with the row: no second read per scan.
const QString Columns = QStringLiteral("select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, jz, plu, lb, hyj from sp ");

// Reads the columns by position in the order Columns lists them, so a column added there must be
// read here at the same index; jz is stored as an integer and any non-zero value means weighed.
Goods goodsOf(const Db::Rows& q) {
    return Goods{q.integer(0), q.text(1), q.text(2),          q.text(3),    q.dec(4),  q.dec(5), q.dec(6),
                 q.dec(7),     q.dec(8),  q.integer(9) != 0,  q.integer(10), q.text(11), q.dec(12)};
}

} // namespace

std::optional<Goods> byCode(const QString& code) {
    // Two rows at most are enough to tell one match from many: with goods coded "ab1" and "AB1",
    // either code gives nullopt rather than one of them.
    Db::Rows q = Db::query(Columns + QStringLiteral("where txm=? collate nocase limit 2"), {code});
    if (!q.next()) return std::nullopt;
    const Goods g = goodsOf(q);
    if (q.next()) return std::nullopt;
    return g;
}

std::optional<Goods> byPlu(qint64 plu) {
    // Zero and negative numbers mean no PLU, so they find nothing without a query.
    if (plu <= 0) return std::nullopt;
    Db::Rows q = Db::query(Columns + QStringLiteral("where plu=?"), {plu});
    if (!q.next()) return std::nullopt;
    return goodsOf(q);
}

QString pluTaken(const QString& byName) { return QStringLiteral("PLU号已被商品“%1”使用！").arg(byName); }

std::optional<QString> pluOwner(qint64 plu, std::optional<qint64> except) {
    if (plu <= 0) return std::nullopt;
    // A nullopt `except` becomes id 0, so then every row holding the PLU counts unless its id is
    // 0; saveEntry passes the edited row's id so that the row does not find itself.
    Db::Rows q = Db::query(QStringLiteral("select ppgg from sp where plu=? and id<>?"), {plu, except.value_or(0)});
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

Sql::Where ofCategory(const QString& category) {
    Sql::Where w;
    // An empty category adds no condition, so inCategory and stockInCategory then read every goods
    // row.
    if (!category.isEmpty()) w.add(QStringLiteral("lb=? collate nocase"), {category});
    return w;
}

Sql::Select inCategory(const QString& category) { return Sql::Select(QStringLiteral("select * from sp")).add(ofCategory(category)); }

Sql::Select stockInCategory(const QString& category) {
    return Sql::Select(QStringLiteral("select id, txm, ppgg, dw, kcsl, kcjg, kcje, xjpf, xjls, ms, bz, lb, pypx from sp"))
        .add(ofCategory(category));
}

Sql::Select matching(const QString& typed) {
    const QString pattern = Sql::contains(typed);
    // The one contains-pattern is bound three times, joined by or, so a typed text matches a row
    // whose name, code or category holds it.
    return Sql::Select(QStringLiteral("SELECT * FROM sp"))
        .add(QStringLiteral("where ppgg") + Sql::LikeEscape, {pattern})
        .add(QStringLiteral("or txm") + Sql::LikeEscape, {pattern})
        .add(QStringLiteral("or lb") + Sql::LikeEscape, {pattern});
}

Sql::Select byKey(const QString& code, const QString& name, const QString& unit) {
    return Sql::Select(QStringLiteral("SELECT * FROM sp"))
        .add(QStringLiteral("where txm=? collate nocase"), {code})
        .add(QStringLiteral("and ppgg=? collate nocase"), {name})
        .add(QStringLiteral("and dw=? collate nocase"), {unit});
}

bool keyTaken(const QString& name, const QString& code, const QString& unit) {
    return Db::exists(QStringLiteral("select ppgg,txm,dw from sp where ppgg=? collate nocase "
                                     "and txm=? collate nocase and dw=? collate nocase"),
                      {name, code, unit});
}

std::optional<Words::Refusal> checkEntry(const Entry& e) {
    struct Required { const QString& text; const char* field; const char* message; };
    // Checked in the listed order and only the first empty one is reported: with both name and
    // code empty, the refusal names ppgg.
    for (const Required& r : {Required{e.category, "lb", "类别不可为空！"}, Required{e.name, "ppgg", "商品名称不可为空！"},
                              Required{e.code, "txm", "商品编码不可为空！"}, Required{e.unit, "dw", "计量单位不可为空！"}})
        if (r.text.isEmpty()) return Words::Refusal{QString::fromUtf8(r.message), QString::fromLatin1(r.field)};
    // 0 passes and means no PLU; -1 and 1000000 are refused.
    if (e.plu < 0 || e.plu > MaxPlu) return Words::Refusal{PluRange, QStringLiteral("plu")};
    // A limit missing from the hash reads as 0, which limitsCross takes as no limit.
    if (limitsCross(e.numbers.value(QStringLiteral("kcxx")), e.numbers.value(QStringLiteral("kcsx"))))
        return Words::Refusal{LimitsCross, QStringLiteral("kcsx")};
    return std::nullopt;
}

// A maximum of 0 or below is no limit: minimum 5 with maximum 0 passes, minimum 5 with maximum 3
// is refused.
bool limitsCross(Decimal minimum, Decimal maximum) { return maximum > Decimal() && minimum > maximum; }

Words::Saved saveEntry(const Entry& e, std::optional<qint64> id) {
    // A chain shop's goods are head office's (its server refuses the write in any case).
    if (const QString chain = Chain::catalogueRefusal(); !chain.isEmpty()) return Words::Refusal{chain, QString(), true};
    if (auto refused = checkEntry(e)) return *refused;
    const QString kcsl = QStringLiteral("kcsl"), kcjg = QStringLiteral("kcjg");
    Words::Values values{{QStringLiteral("lb"), e.category}, {QStringLiteral("ppgg"), e.name},
                         {QStringLiteral("txm"), e.code},    {QStringLiteral("dw"), e.unit}};
    // Each number goes in as its raw integer form under its key in the hash, so those keys must be
    // sp column names.
    for (auto it = e.numbers.cbegin(); it != e.numbers.cend(); ++it) values.append({it.key(), qlonglong(it.value().raw())});
    // kcje is never taken from the entry: it is made here from kcsl and kcjg, and a missing one
    // counts as 0.
    values.append({QStringLiteral("kcje"), qlonglong(Stock::valueOf(e.numbers.value(kcsl), e.numbers.value(kcjg)).raw())});
    values.append({QStringLiteral("ms"), e.description});
    values.append({QStringLiteral("bz"), e.remark});
    values.append({QStringLiteral("jz"), e.weighed ? 1 : 0});
    values.append({QStringLiteral("plu"), e.plu});
    // The sort key is written with every save, so the lists' pinyin order follows a renamed name.
    values.append({QStringLiteral("pypx"), Collation::key(e.name)});

    // The lambda may run more than once; values is built outside it and only read, so each attempt
    // writes the same row.
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        // New goods and PLU numbers are given one at a time, audits adding goods included, so the
        // checks stand.
        if (!id || e.plu > 0) Db::serialise(QStringLiteral("sp"));
        // Only new rows are checked for an existing name, code and unit; the check and the insert
        // sit under the same serialisation.
        if (!id && keyTaken(e.name, e.code, e.unit))
            return Words::Refusal{QStringLiteral("商品不可重复！"), QStringLiteral("txm"), true};
        if (const std::optional<QString> owner = pluOwner(e.plu, id))
            return Words::Refusal{pluTaken(*owner), QStringLiteral("plu"), true};
        // The old prices are read before the write so that the journal can compare them with the
        // saved row.
        const std::optional<Journal::Prices> before = id ? Journal::Prices::of(*id) : std::nullopt;
        const qint64 saved = Words::write(QStringLiteral("sp"), values, id);
        if (id) Journal::Prices::record(before, saved);
        Changes::goods({saved});
        tx.commit();
        return saved;
    });
}

qint64 addUnlisted(const QString& code, const QString& name, const QString& unit, Decimal purchasePrice) {
    // The stock columns start at 0 and the category is fixed; the caller's transaction covers both
    // the insert and the change notice.
    const qint64 id = Db::insert(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, kcsl, kcje, kcjg, pypx) "
                                                "values ('未知', ?, ?, ?, ?, 0, 0, 0, ?)"),
                                 {code, name, unit, qlonglong(purchasePrice.raw()), Collation::key(name)});
    Changes::goods({id});
    return id;
}

std::unique_ptr<Db::Prepared> importRows(const QStringList& fields) {
    // One placeholder per field: fields txm and ppgg give "insert into sp (txm,ppgg) values
    // (?,?)", with the names put into the text as given.
    return std::make_unique<Db::Prepared>(QStringLiteral("insert into sp (%1) values (%2)")
                                              .arg(fields.join(u','), QStringList(fields.size(), QStringLiteral("?")).join(u',')));
}

void remove(qint64 id) {
    Db::retried([&] {
        Db::Transaction tx;
        // The row is read before it is deleted because the journal line needs its code, name,
        // unit, quantity and value.
        Db::Rows q = Db::query(QStringLiteral("select txm, ppgg, dw, kcsl, kcje from sp where id=?"), {id});
        if (!q.next()) throw Db::Error(QStringLiteral("没有可删除的记录"));
        const QString goods = Journal::goodsText(q.text(0), q.text(1), q.text(2));
        const QString stock = Journal::join({Journal::pair(QStringLiteral("库存数量"), q.dec(3).toString()),
                                             Journal::pair(QStringLiteral("库存金额"), Journal::money(q.dec(4)))});
        Db::exec(QStringLiteral("delete from sp where id=?"), {id});
        Journal::record(Journal::What::GoodsDelete, goods, stock);
        Changes::goods({id});
        tx.commit();
    });
}

namespace {

std::variant<Words::Refusal, QList<qint64>> regenerateOnce(const QList<qint64>& ids) {
    Db::Transaction tx;
    // Codes are part of the goods key: changed one PC at a time, as new goods are added.
    Db::serialise(QStringLiteral("sp"));
    struct Changed {
        qint64 id;
        QString name, unit, was, is;
    };
    QList<Changed> changed;
    for (qint64 id : ids) {
        Db::Rows q = Db::query(QStringLiteral("select ppgg, dw, txm from sp where id=?"), {id});
        if (!q.next()) continue;
        // Rows whose regenerated code equals the stored one are left out of both the update and
        // the journal.
        const Changed c{id, q.text(0), q.text(1), q.text(2), regeneratedCode(q.text(0), q.text(2))};
        if (c.is != c.was) changed.append(c);
    }
    // All codes are updated before any is checked, so two goods of this batch that end up with the
    // same name, code and unit are caught, as well as clashes with untouched rows.
    for (const Changed& c : changed) Db::exec(QStringLiteral("update sp set txm=? where id=?"), {c.is, c.id});
    QList<qint64> out;
    for (const Changed& c : changed) {
        if (Db::exists(QStringLiteral("select id from sp where id<>? and ppgg=? collate nocase and txm=? collate nocase "
                                      "and dw=? collate nocase"),
                       {c.id, c.name, c.is, c.unit}))
            return Words::Refusal{QStringLiteral("“%1”生成拼音码后与其他商品重复，编码未作修改！")
                                      .arg(Journal::goodsText(c.is, c.name, c.unit)),
                                  QStringLiteral("txm"), true};
        Journal::record(Journal::What::Codes, Journal::goodsText(c.was, c.name, c.unit),
                        Journal::pair(QStringLiteral("编码"), c.was), Journal::pair(QStringLiteral("编码"), c.is));
        out << c.id;
    }
    // Listeners hear only of goods whose code changed, and nothing at all when none did.
    if (!out.isEmpty()) Changes::goods(out);
    tx.commit();
    return out;
}

} // namespace

std::variant<Words::Refusal, QList<qint64>> regenerateCodes(const QList<qint64>& ids) {
    // A retry runs the whole pass again, reads included, so the codes are worked out afresh each
    // time.
    return Db::retried([&] { return regenerateOnce(ids); });
}

Sql::Where Query::where() const {
    Sql::Where w;
    // An empty box still adds its condition, and the <>'' part then keeps out rows with an empty
    // category; the code and name conditions below work the same way.
    w.add(QStringLiteral("lb") + Sql::LikeEscape + QStringLiteral(" and lb<>''"), {Sql::contains(category)});
    w.add(QStringLiteral("txm") + Sql::LikeEscape + QStringLiteral(" and txm<>''"), {Sql::contains(code)});
    w.add(QStringLiteral("ppgg") + Sql::LikeEscape + QStringLiteral(" and ppgg<>''"), {Sql::contains(name)});
    // Any other stock choice, 0 included, adds no stock condition.
    switch (stock) {
    case 1: w.add(QStringLiteral("kcsl>0")); break;
    case 2: w.add(QStringLiteral("kcsl=0")); break;
    case 3: w.add(QStringLiteral("kcsl<0")); break;
    default: break;
    }
    return w;
}

Sql::Select search(const Query& q) {
    return Sql::Select(QStringLiteral("SELECT * FROM sp")).add(q.where());
}

StockTotals stockTotals(const Query& q) {
    // Built from the same where() as search, so the totals cover exactly the rows the list shows.
    Db::Rows r = Db::query(Sql::Select(QStringLiteral("SELECT sum(kcsl),sum(kcje) FROM sp")).add(q.where()));
    StockTotals t;
    if (r.next()) {
        t.quantity = r.dec(0);
        t.value = r.dec(1);
    }
    return t;
}

} // namespace Catalogue
