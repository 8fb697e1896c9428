#pragma once
// What differs between the two engines behind Db, in one place: a few words of statement
// text, values as they come back, and the engine's errors. The rest of the program writes
// one text for both.
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlError;

namespace Db::Dialect {

enum class Engine { Sqlite, Postgres };
Engine of(const QSqlDatabase& db);

// The statement as the engine reads it, rewritten outside string literals only:
//   PostgreSQL: the condition builder's " like ? escape '\'" becomes ilike (SQLite's like
//               ignores the case of A–Z, and so does ilike under the "C" text collation);
//               SQLite's planner hint " NOT INDEXED" goes.
//   SQLite:     " for update" and " for share" go (a write transaction already holds the whole file).
QString statement(const QString& sql, Engine e);
// An insert that answers with the new row's id (PostgreSQL: "returning id"; lastval() would
// answer for whatever sequence was used last).
QString insertReturningId(const QString& sql, Engine e);
// A value read from PostgreSQL: the driver gives what it does not know as text — the decimal
// columns (domain fixed4) and sums (numeric) — which becomes the integer it is, so decimals
// are read exactly and sort as numbers. `pgType` is the column's type (QSqlField::typeID());
// text columns stay text.
QVariant value(const QVariant& v, int pgType);

// PostgreSQL names an unnamed aggregate "sum"; SQLite by its text, "sum(je)", which tells the
// lists that it is a decimal. The server's statement gets that name as an alias.

// The engine's own sentence: PostgreSQL's first line without "ERROR:" and the statement after it
// (which may hold a row of the shop's data); SQLite's text as Qt gives it.
QString errorText(const QSqlError& e);
// A UNIQUE constraint refused the row.
bool isUniqueViolation(const QSqlError& e);
// The server broke the transaction off: a deadlock or a serialization failure.
bool isConflict(const QSqlError& e);

} // namespace Db::Dialect
