#pragma once
// The plain word lists: goods categories (lb), units (dw) and movement reasons (rklx.lx);
// and what every master table shares: the two reads, the refusal of a save and the write of
// one row. Table and column come from the rules' own lists and books, never from what was
// typed nor from a window.
#include "data/sql.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <variant>

namespace Words {

// Whether the word is already in the column (Latin letters without case).
bool taken(const QString& table, const QString& column, const QString& word);

// The whole table in the order it was entered.
Sql::Select listQuery(const QString& table);
// The words of a list's column, in that order. Throws Db::Error.
QStringList all(const QString& table, const QString& column);

// A save refused: the text shown ("提示", or "警告" when `warning`) and the box it sends the
// focus back to, by column.
struct Refusal {
    QString text;
    QString field;
    bool warning = false;
};
// What a save gives: a refusal, or the id of the row written.
using Saved = std::variant<Refusal, qint64>;

// One row of a master table: column → value (an empty text stored as '', a decimal as its
// count of ten-thousandths).
using Values = QList<std::pair<QString, QVariant>>;
// Inserts the row when `id` is nullopt, otherwise rewrites the row `id`; returns its id.
// Throws Db::Error ("没有可修改的记录" when that row is gone).
qint64 write(const QString& table, const Values& values, std::optional<qint64> id);

// A word list and the words of its refusals.
struct List {
    QString table, column;
    QString emptyText;       // "商品类别不可为空！"
    QString duplicateText;   // "商品类别不可重复！"
};
// The shop's word lists, the rules' own: a window chooses one.
const List& categories();   // lb
const List& units();        // dw
const List& reasons();      // rklx.lx: the movement slips' reasons
// Adds `word` to the list unless it is there (a reason a rule's own slips carry), inside the
// caller's transaction.
void ensure(const List& list, const QString& word);
// Saves a word, trimmed: added when `id` is nullopt (refused when already in the list),
// otherwise the word of the row `id` renamed. Throws Db::Error, and then nothing is written.
Saved save(const List& list, const QString& word, std::optional<qint64> id);
// Deletes the word of the row `id`. Throws Db::Error ("没有可删除的记录" when the row is gone
// already), and then nothing changes.
void remove(const List& list, qint64 id);

// Deletes the row `id` of a master table in one transaction, run again after a server's
// deadlock. Throws Db::Error ("没有可删除的记录" when the row is gone already).
void deleteRow(const QString& table, qint64 id);

} // namespace Words
