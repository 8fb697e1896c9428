#include "domain/admin/clearing.h"
#include "domain/admin/accounts.h"
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "domain/chain/chain.h"
#include "data/db.h"
#include "domain/records/stock.h"

#include <functional>

// Writes: emptied (清除数据 empties the tables of a group whole)

namespace Clearing {
namespace {

// A table emptied whole, or what its owner does to clear it.
struct Statement {
    const char* table;
    std::function<void()> run;
};

Statement plain(const char* table) {
    return {table, [table] { Db::exec(QStringLiteral("delete from ") + QLatin1String(table)); }};
}

QList<Statement> statements(Group g) {
    switch (g) {
    case Basic:
        return {plain("ghs"), plain("kh"), plain("yg"), plain("sp"), plain("lb"), plain("dw"),
                {"yhsz", Accounts::removeAllButAdministrator}, {"quanxian", [] {} /* with yhsz */}};
    case Purchase:
        return {plain("cgglz"), plain("cgglc"), plain("cgfx"), plain("cghz")};
    case Sales:
        return {plain("xsglz"), plain("xsglc"), plain("xsfx"), plain("xshz"), plain("xstj3")};
    case Stock:
        // Goods stay, with their prices and unit cost; only quantity and value go to 0.
        return {{"sp", ::Stock::emptyAll},
                plain("kctj"), plain("zu"), plain("chai"), plain("rkglz"), plain("rkglc"), plain("rkfx"),
                plain("rkhz"), plain("rklx"),
                // Stocktakes: no list keeps them open.
                plain("kcpd"), plain("kcpdmx")};
    case Finance:
        // The payment methods stay: they are the shop's settings, not its records.
        return {plain("fkfx"), plain("skfx"), plain("szxm"), plain("szfx"), plain("jb"), plain("jbmx")};
    }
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
    // In a chain the deletes would replicate: a shop's books gone at head office too, head
    // office's catalogue gone at every shop.
    if (Chain::role() != Chain::Role::Single)
        throw Refused(QStringLiteral("连锁的%1不可清空数据库！").arg(Chain::roleName(Chain::role())));
    if (const QString why = Db::othersConnected(); !why.isEmpty()) throw Refused(why);
    Db::Transaction tx;
    // A PC that connects meanwhile sees the group whole or not at all, never half of it.
    QStringList tables;
    for (const Statement& s : statements(group)) tables << QLatin1String(s.table);
    Db::lockTables(tables);
    for (const Statement& s : statements(group)) s.run();
    Journal::record(Journal::What::Clearing, captions().value(group));
    Changes::replaced(tables);
    tx.commit();
}

} // namespace Clearing
