#pragma once
// Clearing the database: five groups of tables emptied (stock: quantities and values set to
// 0), each in one transaction with its journal line; the journal itself is never cleared.
#include "data/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Clearing {

enum Group { Basic, Purchase, Sales, Stock, Finance };
// The captions of the five boxes, in the order the groups run.
const QStringList& captions();
// Empties one group and writes the journal's line, in one transaction. Throws Db::Error;
// a failing statement rolls the group back.
void clearGroup(Group group);

// The shared datasets that show a group's tables, each with the statement it is reopened
// on after clearing.
struct Shown {
    QString dataset;   // "AQghs1", …
    Sql::Select select;
};
QList<Shown> shown(Group group);

} // namespace Clearing
