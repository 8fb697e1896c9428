#pragma once
// A from/to pair of date boxes that stay in order.
#include "data/sql.h"

class QDateEdit;

// The range after one end moved: a start moved past the end takes the end along, an end
// moved before the start takes the start back.
Sql::DateRange orderedRange(Sql::DateRange range, bool startMoved);

// Keeps the pair ordered when a date is typed (on leaving the box), picked in the calendar,
// or set by the program.
void keepDatesOrdered(QDateEdit* from, QDateEdit* to);

// Shows the month up to today: from a month back to today.
void showLastMonth(QDateEdit* from, QDateEdit* to);

class QCheckBox;
// The range the boxes hold when the check box is ticked; nullopt otherwise.
std::optional<Sql::DateRange> datesOf(const QCheckBox* dated, const QDateEdit* from, const QDateEdit* to);
