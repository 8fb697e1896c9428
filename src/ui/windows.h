#pragma once
// The window openers the main window's menu items call, by window class name.
#include <QString>
#include <QStringList>
#include <functional>

namespace Windows {

using Opener = std::function<void()>;
void add(const QString& className, Opener open);
// The opener of a class (empty when none); lets a caller put back what it replaced.
Opener opener(const QString& className);
bool has(const QString& className);
// Every class with an opener.
QStringList names();
// Opens the window if its family is built; false when not.
bool open(const QString& className);

} // namespace Windows
