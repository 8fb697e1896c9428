#pragma once
// The address books — suppliers (ghs), customers (kh), employees (yg) — as the lists, the
// pickers and the query dialog read them. Table and field names come from the descriptors.
#include "data/sql.h"
#include "master/words.h"

#include <QList>
#include <QString>

namespace Parties {

// Whether a name is already in the book (Latin letters without case).
inline bool nameTaken(const QString& table, const QString& nameField, const QString& name) {
    return Words::taken(table, nameField, name);
}

// The whole book in the order it was entered.
inline Sql::Select listQuery(const QString& table) { return Words::listQuery(table); }

// The entries whose name contains the typed text; entries without a name stay out.
Sql::Select named(const QString& table, const QString& nameField, const QString& typed);

// One box of the query dialog, in dialog order; the first is the name.
struct QueryBox {
    QString field;
    QString text;
    bool sexChoice = false;   // "全部", "男", "女": a condition only for 男 or 女
};
// The name is always tested (only entries with a name are listed); the other boxes only
// when something is typed.
Sql::Select queryFor(const QString& table, const QList<QueryBox>& boxes);

} // namespace Parties
