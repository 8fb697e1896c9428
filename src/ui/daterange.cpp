#include "ui/daterange.h"

#include <QDateEdit>

void keepDatesOrdered(QDateEdit* from, QDateEdit* to) {
    QObject::connect(from, &QDateEdit::dateChanged, to, [to](const QDate& d) { if (d > to->date()) to->setDate(d); });
    QObject::connect(to, &QDateEdit::dateChanged, from, [from](const QDate& d) { if (d < from->date()) from->setDate(d); });
}
