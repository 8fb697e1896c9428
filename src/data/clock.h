#pragma once
// The one clock of the program: what "today" and "now" are. Tests fix it for a scope.
#include <QDate>
#include <QDateTime>

namespace Clock {

QDate today();
QDateTime now();

// Holds the clock at a moment for its lifetime; nests, restoring the one before.
class Fixed {
public:
    explicit Fixed(const QDateTime& moment);
    explicit Fixed(const QDate& day);
    ~Fixed();
    Fixed(const Fixed&) = delete;
    Fixed& operator=(const Fixed&) = delete;

private:
    QDateTime before_;
};

} // namespace Clock
