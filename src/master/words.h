#pragma once
// The plain word lists: goods categories (lb), units (dw) and movement reasons (rklx.lx);
// the two reads serve every master table. Table and column come from the windows'
// descriptors, never from what was typed.
#include "data/sql.h"

#include <QString>

namespace Words {

// Whether the word is already in the column (Latin letters without case).
bool taken(const QString& table, const QString& column, const QString& word);

// The whole table in the order it was entered.
Sql::Select listQuery(const QString& table);

} // namespace Words
