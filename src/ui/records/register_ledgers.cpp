/*
 * Registers each ledger window under its class name, with an action that opens it through
 * Mdi::open and a factory creating a new window of that class.
 */
#include "ui/records/ledgerwindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
template <class W> void add(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

void registerLedgerWindows() {
    add<TFcgfx1>("TFcgfx1");
    add<TFxsfx1>("TFxsfx1");
    add<TFrkfx1>("TFrkfx1");
    add<TFcghz1>("TFcghz1");
    add<TFxshz1>("TFxshz1");
    add<TFrkhz1>("TFrkhz1");
    add<TFxstj3>("TFxstj3");
}
