/*
 * Keeps a process-wide table of window openers by class name; add replaces any earlier opener of
 * that name, and open runs the opener it finds or returns false.
 */
#include "ui/windows.h"

#include <QHash>

namespace Windows {
namespace {
QHash<QString, Opener>& table() {
    static QHash<QString, Opener> t;
    return t;
}
}

void add(const QString& className, Opener open) { table().insert(className, std::move(open)); }
Opener opener(const QString& className) { return table().value(className); }
bool has(const QString& className) { return table().contains(className); }
QStringList names() { return table().keys(); }
bool open(const QString& className) {
    auto it = table().constFind(className);
    if (it == table().constEnd()) return false;
    (*it)();
    return true;
}

} // namespace Windows
