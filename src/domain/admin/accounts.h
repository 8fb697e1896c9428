#pragma once
// Operators (yhsz) and their permissions (quanxian): login, adding, passwords, grants.
// Grants carry the operator's name exactly as yhsz holds it, which is what login and the
// menu check compare against. Each change writes its journal line in its own transaction.
#include "data/sql.h"

#include <QString>
#include <QStringList>

namespace Accounts {

inline const QString Administrator = QStringLiteral("系统管理员");

// Every operator's name, as stored (the login list).
QStringList names();
// Every operator row (id, yhmc, yhmm), and the row of one name.
Sql::Select all();
Sql::Select named(const QString& name);

enum class Login { Ok, Unknown, WrongPassword };
// Passwords as typed: case and blanks count, and an empty one is a password too.
Login login(const QString& name, const QString& password);

// Whether the name is taken (Latin letters without case).
bool nameTaken(const QString& name);
// Adds an operator with the password stored hashed; returns the row's id. Throws Db::Error.
qint64 add(const QString& name, const QString& password);
// Stores a new password for the operator row. Throws Db::Error.
void setPassword(qint64 id, const QString& password);
// Deletes the operator row and the grants of its name. Throws Db::Error.
void remove(qint64 id, const QString& name);

// The permissions the operator holds (none for a name not in yhsz).
QStringList grants(const QString& name);
// Replaces the operator's grants by `permissions`, all or nothing. Throws Db::Error.
void saveGrants(const QString& name, const QStringList& permissions);
// Clearing the basic data: every operator but the administrator goes, with their grants.
// Inside the caller's transaction.
void removeAllButAdministrator();

} // namespace Accounts
