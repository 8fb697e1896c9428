#pragma once
// The address books — suppliers (ghs), customers (kh), employees (yg) — as the lists, the
// pickers and the query dialog read them. What is written goes through the books below.
#include "data/db.h"
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/master/words.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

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

// A book and the words of its refusals.
struct Book {
    QString table;       // "ghs", "kh", "yg"
    QString nameField;   // "mc" or "xm"
    QString emptyName;   // "名称不可为空！"
    QString duplicate;   // "厂商名称不可重复！"
    bool sexRequired = false;
};
inline const QString SexEmpty = QStringLiteral("性别不可为空！");
// The three books, the rules' own: a window chooses one.
const Book& suppliers();   // ghs
const Book& customers();   // kh
const Book& employees();   // yg

// One entry as its editor holds it: each text column's trimmed text (the sex among them),
// and the salary of an employee.
struct Entry {
    QHash<QString, QString> texts;
    std::optional<Decimal> salary;   // jbgz
};

// The name, then the sex of an employee, must be there; nullopt when the entry may be saved.
std::optional<Words::Refusal> checkEntry(const Book& book, const Entry& e);
// Saves a checked entry in one transaction: added when `id` is nullopt (refused when the name
// is in the book already, Latin letters without case), otherwise the row `id` rewritten, its
// name free to be any. Throws Db::Error, and then nothing is written.
Words::Saved saveEntry(const Book& book, const Entry& e, std::optional<qint64> id);
// The statement that adds an import's rows to the book, their `fields` bound in that order.
std::unique_ptr<Db::Prepared> importRows(const Book& book, const QStringList& fields);
// Deletes the entry `id` from the book. Throws Db::Error ("没有可删除的记录" when it is gone
// already), and then nothing changes.
void remove(const Book& book, qint64 id);

} // namespace Parties
