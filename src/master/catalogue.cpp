/*
 * Builds and runs the SQL that reads goods rows from table sp. byCode reads one row directly
 * through Db, and keyTaken asks Db whether a row exists. The other functions return Sql::Select
 * objects for a caller to open. search and stockTotals both take their filter from Query::where,
 * so the listed rows and the totals answer the same conditions.
 */
#include "master/catalogue.h"
#include "data/db.h"

namespace Catalogue {

std::optional<Goods> byCode(const QString& code) {
    // Asking for at most two rows is enough to tell one match from several: a code held by two
    // rows yields nullopt at the second next(), exactly as no row does.
    Db::Rows q = Db::query(QStringLiteral("select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg from sp "
                                          "where txm=? collate nocase limit 2"),
                           {code});
    if (!q.next()) return std::nullopt;
    const Goods g{q.integer(0), q.text(1), q.text(2), q.text(3), q.dec(4), q.dec(5), q.dec(6), q.dec(7), q.dec(8)};
    if (q.next()) return std::nullopt;
    return g;
}

// An empty category adds no where clause, so every row of sp is selected.
Sql::Select inCategory(const QString& category) {
    Sql::Select s(QStringLiteral("select * from sp"));
    if (!category.isEmpty()) s.add(QStringLiteral("where lb=? collate nocase"), {category});
    return s;
}

Sql::Select matching(const QString& typed) {
    // The same pattern is matched against name, code and category, joined by or, so a hit in any
    // one of them lists the row.
    const QString pattern = Sql::contains(typed);
    return Sql::Select(QStringLiteral("SELECT * FROM sp"))
        .add(QStringLiteral("where ppgg") + Sql::LikeEscape, {pattern})
        .add(QStringLiteral("or txm") + Sql::LikeEscape, {pattern})
        .add(QStringLiteral("or lb") + Sql::LikeEscape, {pattern})
        .add(QStringLiteral("order by ppgg collate pinyin"));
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

Sql::Where Query::where() const {
    Sql::Where w;
    // Each text condition also demands a non-empty column, so even with empty boxes a row whose
    // lb, txm or ppgg is '' drops out.
    w.add(QStringLiteral("lb") + Sql::LikeEscape + QStringLiteral(" and lb<>''"), {Sql::contains(category)});
    w.add(QStringLiteral("txm") + Sql::LikeEscape + QStringLiteral(" and txm<>''"), {Sql::contains(code)});
    w.add(QStringLiteral("ppgg") + Sql::LikeEscape + QStringLiteral(" and ppgg<>''"), {Sql::contains(name)});
    // Stock filter: 1 means positive stock, 2 zero and 3 negative; 0 or any other value adds no
    // condition.
    switch (stock) {
    case 1: w.add(QStringLiteral("kcsl>0")); break;
    case 2: w.add(QStringLiteral("kcsl=0")); break;
    case 3: w.add(QStringLiteral("kcsl<0")); break;
    default: break;
    }
    return w;
}

Sql::Select search(const Query& q) {
    return Sql::Select(QStringLiteral("SELECT * FROM sp")).add(q.where()).add(QStringLiteral("order by ppgg collate pinyin"));
}

StockTotals stockTotals(const Query& q) {
    Db::Rows r = Db::query(Sql::Select(QStringLiteral("SELECT sum(kcsl),sum(kcje) FROM sp")).add(q.where()));
    StockTotals t;
    // With no result row, t keeps its default values.
    if (r.next()) {
        t.quantity = r.dec(0);
        t.value = r.dec(1);
    }
    return t;
}

} // namespace Catalogue
