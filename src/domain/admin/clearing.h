#pragma once
// Clearing the database: five groups of tables emptied (stock: quantities and values set to
// 0), each in one transaction with its journal line; the journal itself is never cleared.
#include "data/error.h"
#include "data/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Clearing {

enum Group { Basic, Purchase, Sales, Stock, Finance };
// The captions of the five boxes, in the order the groups run.
const QStringList& captions();
// Clearing refused for a reason to show as a prompt.
class Refused : public Db::Error {
public:
    using Db::Error::Error;
};
// Empties one group and writes the journal's line, in one transaction, its tables locked
// against other PCs' writes until it ends. Throws Db::Error; Refused, with nothing cleared,
// on the server while other PCs are connected, whose windows would go on working on what the
// clearing empties. A failing statement rolls the group back. The lists showing its tables
// follow (Changes::tablesReplaced).
void clearGroup(Group group);

} // namespace Clearing
