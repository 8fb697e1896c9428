/*
 * Holds one process-wide fixed moment that today() and now() return while it is set; each Fixed
 * saves the previous moment and restores it when destroyed.
 */
#include "data/clock.h"

namespace Clock {
namespace {
QDateTime g_fixed;   // invalid: the real clock
}

QDate today() { return g_fixed.isValid() ? g_fixed.date() : QDate::currentDate(); }
QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }

Fixed::Fixed(const QDateTime& moment) : before_(g_fixed) { g_fixed = moment; }
Fixed::Fixed(const QDate& day) : Fixed(QDateTime(day, QTime(12, 0))) {}
Fixed::~Fixed() { g_fixed = before_; }

} // namespace Clock
