#pragma once
// 开店向导: what a new shop sets up on its first start — the shop's name and print header,
// the first cashier (an employee, this PC's default 经办人 at the till), the units and the
// categories. Done or skipped, the journal says so, and the guide is not offered again.
#include "domain/master/words.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Opening {

// The usual units and a few categories, offered ticked.
const QStringList& usualUnits();
const QStringList& usualCategories();

struct Choices {
    QString shopName, printHeader;   // danwei.mczc, danwei.mcdy
    QString cashier, cashierSex;     // yg.xm, yg.xb ("男" or "女")
    QStringList units, categories;   // blanks and repeats are left out
};

// The first choice that cannot be saved, with the text to show and its box (mczc, mcdy, xm,
// xb); nullopt when all can.
std::optional<Words::Refusal> check(const Choices& c);

// Writes the choices in one transaction with the journal's line: the shop row, the employee,
// the units and categories not there yet. Then makes the cashier this PC's default 经办人.
// Throws Db::Error (nothing written); refuses (returns the refusal, nothing written) as check.
std::optional<Words::Refusal> apply(const Choices& c);

// The owner skipped the guide: only the journal's line.
void skip();   // throws Db::Error

// A new shop that has not been through the guide: no goods, categories, units or employees,
// and no journal line of the guide. Throws Db::Error.
bool needed();

} // namespace Opening
