/*
 * Maps each clearing group to a fixed list of statements, each naming its shared dataset, its
 * table, its SQL with bound values and the select it is reopened on. clearGroup refuses while
 * other connections exist. Otherwise it works in one transaction: it locks every table of the
 * group, runs the statements in list order and writes the journal line before committing. shown
 * hands callers the dataset and select pairs, so they can reopen the views afterwards. A Basic
 * clear keeps the administrator's rows in yhsz and quanxian.
 */
#include "admin/clearing.h"
#include "admin/accounts.h"
#include "admin/journal.h"
#include "data/db.h"

namespace Clearing {
namespace {

// The table named here is the one locked before writing; values bind to the ? marks of sql in
// order.
struct Statement {
    const char* dataset;
    const char* table;
    QString sql;
    QVariantList values;
    QString reopen;
};

QString selectFrom(const char* table) { return QStringLiteral("select* from ") + QLatin1String(table); }

// A whole-table delete with nothing bound, reopened on a select of the same table.
Statement plain(const char* dataset, const char* table) {
    return {dataset, table, QStringLiteral("delete from ") + QLatin1String(table), {}, selectFrom(table)};
}

// The list is built anew on each call, and its order is the order the statements run in.
QList<Statement> statements(Group g) {
    const QString admin = Accounts::Administrator;
    switch (g) {
    case Basic:
        return {plain("AQghs1", "ghs"), plain("AQkh1", "kh"), plain("AQyg1", "yg"), plain("AQsp1", "sp"),
                plain("AQlb1", "lb"), plain("AQdw1", "dw"),
                {"AQyhsz1", "yhsz", QStringLiteral("delete from yhsz\nwhere yhmc<>?"), {admin}, selectFrom("yhsz")},
                {"AQquanxian1", "quanxian", QStringLiteral("delete from quanxian\nwhere yh<>?"), {admin}, selectFrom("quanxian")}};
    case Purchase:
        return {plain("AQcgz1", "cgglz"), plain("AQcgc1", "cgglc"), plain("AQcgfx1", "cgfx"),
                plain("AQcghz1", "cghz")};
    case Sales:
        return {plain("AQxsz1", "xsglz"), plain("AQxsc1", "xsglc"), plain("AQxsfx1", "xsfx"),
                plain("AQxshz1", "xshz"), plain("AQxstj3", "xstj3")};
    case Stock:
        // Goods stay, with their prices and unit cost; only quantity and value go to 0.
        return {{"AQkcfx1", "sp", QStringLiteral("update sp\nset kcsl=0,kcje=0"), {}, QStringLiteral("select* from  sp")},
                plain("AQkctj1", "kctj"), plain("AQzu1", "zu"), plain("AQchai1", "chai"),
                plain("AQrkz1", "rkglz"), plain("AQrkc1", "rkglc"), plain("AQrkfx1", "rkfx"),
                plain("AQrkhz1", "rkhz"), plain("AQrklx1", "rklx")};
    case Finance:
        // The payment methods stay: they are the shop's settings, not its records.
        return {plain("AQfkfx1", "fkfx"), plain("AQskfx1", "skfx"), plain("AQszxm1", "szxm"),
                plain("AQszfx1", "szfx"), plain("", "jb"), plain("", "jbmx")};
    }
    // This is reached only for a value outside the enum; the empty list makes clearGroup lock and
    // run nothing but still write its journal line.
    return {};
}

} // namespace

const QStringList& captions() {
    static const QStringList c = {
        QStringLiteral("清除所有基本数据（厂商、客户、商品等）"),
        QStringLiteral("清除所有采购数据（采购、退货、统计等）"),
        QStringLiteral("清除所有销售数据（销售、退货、统计等）"),
        QStringLiteral("清除所有库存数据（异动、库存、统计等）"),
        QStringLiteral("清除所有财务数据（应付、付款、收支等）")};
    return c;
}

void clearGroup(Group group) {
    // The check comes before the transaction opens, so a refusal changes nothing.
    if (const QString why = Db::othersConnected(); !why.isEmpty()) throw Refused(why);
    Db::Transaction tx;
    // A PC that connects meanwhile sees the group whole or not at all, never half of it.
    QStringList tables;
    for (const Statement& s : statements(group)) tables << QLatin1String(s.table);
    Db::lockTables(tables);
    for (const Statement& s : statements(group)) Db::exec(s.sql, s.values);
    // QList::value gives an empty caption, rather than failing, for a group outside the list.
    Journal::record(Journal::What::Clearing, captions().value(group));
    // Commit follows the journal line, so the clearing and its record stand or fall together; an
    // exception before this point leaves tx uncommitted.
    tx.commit();
}

QList<Shown> shown(Group group) {
    QList<Shown> list;
    // Entries follow statement order, one per statement.
    for (const Statement& s : statements(group)) list.append({QString::fromLatin1(s.dataset), Sql::Select(s.reopen)});
    return list;
}

} // namespace Clearing
