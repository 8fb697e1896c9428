#pragma once
// Other income and expense: entries (szfx) and their named items (szxm). The rules the
// windows follow — what an entry may hold, how its amount lands in se or ze, which rows a
// query selects, the totals, the item duplicates — as plain functions over values and
// datasets, so that they can be called without a window.
#include "data/dataset.h"
#include "data/decimal.h"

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

// An entry as the dialog holds it: texts as typed.
struct Entry {
    QString date;       // "yyyy-mm-dd"
    QString kind;
    QString item;
    QString amount;
    QString handler;
    QString remark;
};

// A typed amount with more than two decimals, rounded to two ("0.00"); other text as it is.
QString roundAmountText(const QString& typed);

// Checks an entry in the order the dialog reports: kind, item, amount, handler. The
// amount is read after roundAmountText. nullopt when it may be saved.
std::optional<Refusal> checkEntry(const Entry& e);

// Where the amount goes: se for income, ze for expense.
struct Amounts {
    Decimal se;
    Decimal ze;
};
Amounts amountsOf(const QString& kind, Decimal amount);

// The amount an entry row shows in the dialog: se for an income, otherwise ze.
Decimal amountOfRow(const Dataset& ds);

// Writes a checked entry through the entries dataset: a new row when `id` < 0, otherwise
// the row with that id. The dataset stands on the written row. Throws Db::Error.
void writeEntry(Dataset* ds, const Entry& e, qint64 id = -1);

// Income, expense and balance over the rows a dataset holds.
struct Totals {
    Decimal income;
    Decimal expense;
    Decimal balance() const { return income - expense; }
};
Totals totalsOf(const Dataset* ds);

// What the query dialog selects. Item and handler match anywhere in the text (typed
// "%" and "_" are literal); the date range only when `dated`.
struct Filter {
    QString item;
    QString handler;
    QString kind = AllKinds;   // "全部", "收入" or "支出"
    bool dated = false;
    QDate from;
    QDate to;
};

// Opens the entries dataset on the matching rows in entry order. Throws Db::Error.
void openEntries(Dataset* ds, const Filter& f);
// Opens it on the entries of one day (the list as it opens).
void openDay(Dataset* ds, const QDate& day);

// ---- items

// Opens the items dataset on every item in entry order. Throws Db::Error.
void openItems(Dataset* ds);
// Checks a new item: kind and name not empty, the (kind, name) pair not there yet
// (trimmed; Latin letters without case). Throws Db::Error.
std::optional<Refusal> checkItem(const QString& kind, const QString& name);
// Appends a checked item (trimmed) through the items dataset. Throws Db::Error.
void addItem(Dataset* ds, const QString& kind, const QString& name);

} // namespace IncomeExpense
