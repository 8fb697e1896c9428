/*
 * Builds the SQL for the three ledger tables from a LedgerDesc. Filters become condition Lines,
 * which detailTotals, detailQuery, summaryQuery and drillLines attach to their own heads and tails
 * through Sql::Select. drillLines puts the goods key first and turns the filter's "where" into
 * "and", so the rows behind a summary line are chosen by the same conditions that summed it. Cost
 * columns enter the sums only for sales, and commissionQuery joins the goods table sp to the sales
 * ledger.
 */
#include "domain/records/ledgers.h"
#include "data/db.h"
#include "data/session.h"
#include "data/sql.h"

namespace Ledgers {
namespace {

// Adds the condition lines with their bound values in order, then the unbound tail clauses, so
// each value stays with its placeholder.
Sql::Select selectLines(const QString& head, const QList<Line>& lines, const QStringList& tail) {
    Sql::Select select(head);
    for (const Line& l : lines) select.add(l.text, l.values);
    for (const QString& t : tail) select.add(t);
    return select;
}

// Only sales has cost(), so only sales gets cbje and maoli. The named form gives the z… aliases
// that summaries are read by, and detailTotals reads the unnamed form by position.
QString sums(const LedgerDesc& d, bool named) {
    QString s = named ? QStringLiteral("sum(sl)as zsl,sum(je)as zje") : QStringLiteral("sum(sl),sum(je)");
    if (d.cost()) s += named ? QStringLiteral(",sum(cbje)as zcb,sum(maoli)as zmaoli") : QStringLiteral(",sum(cbje),sum(maoli)");
    return s;
}

// Grouping::None gives an empty string, which summaryQuery and drillLines take to mean no group
// column.
QString groupField(const LedgerDesc& d, Grouping g) {
    switch (g) {
    case Grouping::Party: return d.partyField;
    case Grouping::Handler: return QStringLiteral("jsr");
    default: return {};
    }
}

} // namespace

const LedgerDesc& desc(Ledger ledger) {
    static const LedgerDesc purchase{Ledger::Purchase, "cgfx", "ghs"};
    static const LedgerDesc sales{Ledger::Sales, "xsfx", "kh"};
    static const LedgerDesc movement{Ledger::Movement, "rkfx", "lx"};
    switch (ledger) {
    case Ledger::Purchase: return purchase;
    case Ledger::Sales: return sales;
    default: return movement;
    }
}

bool seesCost() { return Session::operatorName() == Administrator; }

QList<Line> filterLines(const LedgerDesc& d, const Filter& f) {
    // An empty box selects every row (the columns are never NULL), so it adds no line: an
    // unfiltered summary then reads only the covering index of the goods key.
    QList<Line> lines;
    auto like = [&](const QString& field, const QString& typed) {
        if (!typed.isEmpty()) lines << Line{field + Sql::LikeEscape, {Sql::contains(typed)}};
    };
    like(d.partyField, f.party);
    like(QStringLiteral("jsr"), f.handler);
    like(QStringLiteral("txm"), f.code);
    like(QStringLiteral("ppgg"), f.name);
    like(QStringLiteral("dh"), f.number);
    if (f.type == 1) lines << Line{QStringLiteral("sl>0"), {}};
    if (f.type == 2) lines << Line{QStringLiteral("sl<0"), {}};
    if (f.dates)
        lines << Line{QStringLiteral("rq>=? and rq<=?"),
                      {f.dates->from.toString(Qt::ISODate), f.dates->to.toString(Qt::ISODate)}};
    // The prefixes are added only once the list is complete. For example, a sales filter with a
    // party text and type 1 gives "where kh…" followed by "and sl>0".
    for (int i = 0; i < lines.size(); ++i) lines[i].text.prepend(i == 0 ? QStringLiteral("where ") : QStringLiteral("and "));
    return lines;
}

QList<Line> dayLines(const QDate& day) { return {{QStringLiteral("where rq=?"), {day.toString(Qt::ISODate)}}}; }

// Reads the sums by position. If the aggregate statement returns no row, Db::Error is thrown. cost
// and profit stay default for ledgers without cost().
Totals detailTotals(const LedgerDesc& d, const QList<Line>& lines, const Db::Progress& p) {
    Sql::Select select(QStringLiteral("SELECT %1 FROM %2").arg(sums(d, false), d.table));
    for (const Line& l : lines) select.add(l.text, l.values);
    Db::Rows q = Db::query(select, p);
    if (!q.next()) throw Db::Error(QStringLiteral("没有统计结果"));
    Totals t;
    t.quantity = q.dec(0);
    t.amount = q.dec(1);
    if (d.cost()) {
        t.cost = q.dec(2);
        t.profit = q.dec(3);
    }
    return t;
}

Sql::Select detailQuery(const LedgerDesc& d, const QList<Line>& lines) {
    return selectLines(QStringLiteral("SELECT * FROM ") + d.table, lines, {QStringLiteral("order by id")});
}

Sql::Select summaryQuery(const LedgerDesc& d, Grouping g, const Filter& f) {
    const QString group = groupField(d, g);
    // For example, sales grouped by party gives "select kh as fenzu,txm,ppgg,dw,sum(sl)as zsl,…
    // from xsfx", grouped by kh and the goods key and ordered by kh in pinyin, then by code.
    const QString head = QStringLiteral("select %1txm,ppgg,dw,%2 from %3")
                             .arg(group.isEmpty() ? QString() : group + QStringLiteral(" as fenzu,"), sums(d, true), d.table);
    const QStringList tail =
        group.isEmpty() ? QStringList{QStringLiteral("group by txm,ppgg,dw"), QStringLiteral("order by txm")}
                        : QStringList{QStringLiteral("group by %1,txm,ppgg,dw").arg(group),
                                      QStringLiteral("order by %1 collate pinyin,txm").arg(group)};
    return selectLines(head, filterLines(d, f), tail);
}

QList<Line> drillLines(const LedgerDesc& d, Grouping g, const Filter& f, const SummaryKey& key) {
    QList<Line> lines{{QStringLiteral("where ppgg=?"), {key.ppgg}},
                      {QStringLiteral("and txm=?"), {key.txm}},
                      {QStringLiteral("and dw=?"), {key.dw}}};
    const QString group = groupField(d, g);
    if (!group.isEmpty()) lines << Line{QStringLiteral("and %1=?").arg(group), {key.fenzu}};
    for (Line l : filterLines(d, f)) {
        // l is a copy, so a leading "where " (6 characters) can become "and " here, because the
        // key lines have already opened the clause.
        if (l.text.startsWith(QLatin1String("where "))) l.text = QStringLiteral("and ") + l.text.mid(6);
        lines << l;
    }
    return lines;
}

Sql::Select commissionQuery(const CommissionFilter& f) {
    // The goods key matches as goods lookups do (Latin letters without case), and the
    // products are exact ten-thousandths (dmul), so the sums are exact.
    QList<Line> lines{
        {QStringLiteral("and sp.ppgg=xsfx.ppgg collate nocase and sp.dw=xsfx.dw collate nocase"), {}},
        {QStringLiteral("where xsfx.jsr") + Sql::LikeEscape, {Sql::contains(f.employee)}},
        {QStringLiteral("and xsfx.jsr<>''"), {}}};
    if (f.dates)
        lines << Line{QStringLiteral("and xsfx.rq>=? and xsfx.rq<=?"),
                      {f.dates->from.toString(Qt::ISODate), f.dates->to.toString(Qt::ISODate)}};
    // The first line starts with "and" because it continues the left join's on clause that the
    // head leaves open, so it must stay before the "where" line.
    return selectLines(
              QStringLiteral("select xsfx.jsr as yuangong,\n"
                             "sum(dmul(xsfx.sl,sp.slt)) as sltc,sum(dmul(xsfx.je,sp.jet)) as jetc,"
                             "sum(dmul(xsfx.sl,sp.slt)+dmul(xsfx.je,sp.jet))as ztc "
                             "from sp left join xsfx on sp.txm=xsfx.txm collate nocase"),
              lines, {QStringLiteral("group by xsfx.jsr order by xsfx.jsr collate pinyin")});
}

} // namespace Ledgers
