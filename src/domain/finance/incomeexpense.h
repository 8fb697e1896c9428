#pragma once
// Other income and expense: entries (szfx) and their named items (szxm). The rules the
// windows follow — what an entry may hold, how its amount lands in se or ze, which rows a
// query selects, the item duplicates — as plain functions over values, so that they can be
// called without a window.
#include "data/decimal.h"
#include "data/sql.h"

#include <QDate>
#include <QString>
#include <optional>

namespace IncomeExpense {

inline const QString Income = QStringLiteral("收入");
inline const QString Expense = QStringLiteral("支出");
inline const QString AllKinds = QStringLiteral("全部");

// The largest amount one entry may carry: many entries still add up without overflow.
inline constexpr Decimal MaxAmount = Decimal::fromRaw(Decimal::Scale * 100'000'000'000LL);

// The box a refusal sends the focus back to.
enum class Field { Kind, Item, Amount, Handler };

struct Refusal {
    QString text;
    Field field;
    bool warning = false;   // "警告" rather than "提示"
};

// An entry as the dialog holds it: texts as typed, the amount as read (nullopt: no number).
struct Entry {
    QString date;       // "yyyy-mm-dd"
    QString kind;
    QString item;
    std::optional<Decimal> amount;
    QString handler;
    QString remark;
    QString method = QStringLiteral("现金");   // fs
    QString reference;                        // ckh
};

// Checks an entry in the order the dialog reports: kind, item, amount, handler. nullopt
// when it may be saved.
std::optional<Refusal> checkEntry(const Entry& e);

// Where the amount goes: se for income, ze for expense.
struct Amounts {
    Decimal se;
    Decimal ze;
};
Amounts amountsOf(const QString& kind, Decimal amount);

// The amount an entry row shows in the dialog: se for an income, otherwise ze.
Decimal amountOf(const QString& kind, Decimal se, Decimal ze);

// Writes a checked entry: a new row when `id` < 0 (in this PC's open shift), otherwise the row
// with that id. Returns the row's id. Throws Methods::Missing (its text to show) when the
// method was deleted meanwhile, Db::Error.
qint64 writeEntry(const Entry& e, qint64 id = -1);
// Deletes an entry. Throws Db::Error.
void deleteEntry(qint64 id);

// Income, expense and balance of a list of entries.
struct Totals {
    Decimal income;
    Decimal expense;
    Decimal balance() const { return income - expense; }
};

// What the query dialog selects. Item and handler match anywhere in the text (typed
// "%" and "_" are literal); the date range when there is one.
struct Filter {
    QString item;
    QString handler;
    QString kind = AllKinds;   // "全部", "收入" or "支出"
    std::optional<Sql::DateRange> dates;
};

// The matching entries in entry order.
Sql::Select entriesQuery(const Filter& f);
// The entries of one day (the list as it opens).
Sql::Select entriesOfDay(const QDate& day);

// ---- items

// Every item in entry order.
Sql::Select itemsQuery();
// Checks a new item: kind and name not empty, the (kind, name) pair not there yet
// (trimmed; Latin letters without case). Throws Db::Error.
std::optional<Refusal> checkItem(const QString& kind, const QString& name);
// Stores a checked item (trimmed); returns its id. Throws Db::Error.
qint64 addItem(const QString& kind, const QString& name);
// Deletes an item. Throws Db::Error.
void deleteItem(qint64 id);

} // namespace IncomeExpense
