#pragma once
// The goods catalogue as the rules and lists read it: the goods a code names and the goods of
// a category.
#include "data/decimal.h"
#include "data/sql.h"

#include <QString>
#include <optional>

namespace Catalogue {

struct Goods {
    qint64 id = 0;
    QString code, name, unit;   // txm, ppgg, dw
    Decimal jj, xjpf, xjls;     // purchase, wholesale and retail price
    Decimal kcsl, kcjg;         // stock quantity and unit cost
};

// The one goods row a code names (Latin letters without case); nullopt when no row or more
// than one answers it. Throws Db::Error.
std::optional<Goods> byCode(const QString& code);

// Every goods row of a category ("": of all). Lists show them by name in pinyin order, sorted
// as they open (Dataset::openInPinyinOrder on OrderField): SQL would call the collation on
// every comparison.
Sql::Select inCategory(const QString& category);
inline const QString OrderField = QStringLiteral("ppgg");

} // namespace Catalogue
