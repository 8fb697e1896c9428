/*
 * Returns today's date from the system clock, read afresh at each call.
 */
#include <QDate>

QDate shown() { return QDate::currentDate(); }
