#pragma once
// Every table a chain shop sends, row by row as text, read on one server: at the shop filtered
// as its publication filters them, at head office as they arrived. Head office holds exactly the
// shop's rows when the two are equal.
#include "domain/chain/chain.h"
#include "support/pgcluster.h"

#include <QStringList>

inline QString shopBooks(const PgCluster& c, const QString& database, const QString& schema, bool atShop) {
    PgSession s(c, database);
    QList<Chain::ShopTable> tables = Chain::shopTables();
    tables << Chain::ShopTable{Chain::StockTable, {}};
    QStringList parts;
    for (const Chain::ShopTable& t : tables)
        parts << s.scalar(QStringLiteral("select '%2 ' || count(*) || ' ' || md5(coalesce(string_agg(x::text, '|' order by x.id), '')) "
                                         "from %1.%2 x%3")
                              .arg(schema, t.name, atShop && !t.upWhen.isEmpty() ? QStringLiteral(" where ") + t.upWhen : QString()))
                     .toString();
    return parts.join(QStringLiteral(", "));
}
