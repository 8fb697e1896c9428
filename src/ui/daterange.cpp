/*
 * Keeps a from/to pair of date boxes usable together. orderedRange settles a reversed range toward
 * the end that moved, keepDatesOrdered applies it to every way a date can change, showLastMonth
 * fills in a month's span, and datesOf reads the pair only while a check box enables it.
 */
#include "ui/daterange.h"
#include "data/clock.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>

Sql::DateRange orderedRange(Sql::DateRange r, bool startMoved) {
    // With from 3 and to 5, moving from to 7 pulls to up to 7; moving to to 1 instead pulls from
    // down to 1.
    if (r.from > r.to) {
        if (startMoved) r.to = r.from;
        else r.from = r.to;
    }
    return r;
}

void showLastMonth(QDateEdit* from, QDateEdit* to) {
    const QDate today = Clock::today();
    to->setDate(today);
    from->setDate(today.addMonths(-1));
}

void keepDatesOrdered(QDateEdit* from, QDateEdit* to) {
    auto order = [from, to](bool startMoved) {
        const Sql::DateRange r = orderedRange({from->date(), to->date()}, startMoved);
        if (r.from != from->date()) from->setDate(r.from);
        if (r.to != to->date()) to->setDate(r.to);
    };
    for (QDateEdit* box : {from, to}) {
        const bool start = box == from;
        QDateEdit* other = start ? to : from;
        // While a date is being typed it is not yet meant: it counts once the box is left.
        QObject::connect(box, &QDateEdit::editingFinished, other, [order, start] { order(start); });
        QObject::connect(box, &QDateEdit::dateChanged, other, [box, order, start] {
            // The date changing while its box has focus is typing, which waits for
            // editingFinished. Any other change, such as one set by the program, is ordered at
            // once.
            if (!box->hasFocus()) order(start);
        });
        if (QCalendarWidget* c = box->calendarWidget())
            QObject::connect(c, &QCalendarWidget::clicked, other, [order, start] { order(start); }, Qt::QueuedConnection);
    }
}

std::optional<Sql::DateRange> datesOf(const QCheckBox* dated, const QDateEdit* from, const QDateEdit* to) {
    // A missing check box counts as unticked.
    if (!dated || !dated->isChecked()) return std::nullopt;
    return Sql::DateRange{from->date(), to->date()};
}
