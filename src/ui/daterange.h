#pragma once
class QDateEdit;

// A from/to pair of date pickers that stay in order: a "from" moved past "to" pulls "to"
// along, a "to" moved before "from" pulls "from" back.
void keepDatesOrdered(QDateEdit* from, QDateEdit* to);
