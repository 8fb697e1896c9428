#pragma once
// The command line: kxr takes only --help and --version; anything else is refused before
// the program starts, so a mistyped option never opens the shop's books.
#include <QString>
#include <QStringList>

namespace Options {

struct Parsed {
    enum Action { Run, Help, Version, Refuse };
    Action action = Run;
    QString text;      // what to print: the help, the version line or why it was refused
    int exitCode = 0;  // for Help, Version (0) and Refuse (2)
};

// `arguments` as main() gets them, the program's name first.
Parsed parse(const QStringList& arguments);

// The project's version ("1.0.0"), the package's.
QString version();

} // namespace Options
