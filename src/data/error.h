#pragma once
// The error an operation reports: an engine error or a number out of range. Either way it
// is shown through the message service and the operation's transaction rolls back.
#include <QString>
#include <stdexcept>

namespace Db {

// what() carries the text to show.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace Db
