/*
 * Builds the two reads over a master word table whose table and column names are spliced into the
 * SQL text.
 */
#include "master/words.h"
#include "data/db.h"

namespace Words {

bool taken(const QString& table, const QString& column, const QString& word) {
    // Only the word is a bound parameter; `%1` appears twice, so the column is both selected and
    // compared.
    return Db::exists(QStringLiteral("select %1 from %2 where %1=? collate nocase").arg(column, table), {word});
}

Sql::Select listQuery(const QString& table) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(table)).add(QStringLiteral("order by id"));
}

} // namespace Words
