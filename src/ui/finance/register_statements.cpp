/*
 * Registers the statement of account, the ageing table and the daily closing by class name, each
 * opened through Mdi::open with a factory that creates it.
 */
#include "ui/finance/statementwindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
template <class W> void add(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

void registerStatementWindows() {
    add<TFdzd1>("TFdzd1");
    add<TFzlfx1>("TFzlfx1");
    add<TFrj1>("TFrj1");
}
