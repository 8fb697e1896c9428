/*
 * Registers the three slip list windows under their class names, each opened through Mdi::open
 * with a factory for its class.
 */
#include "ui/records/sliprecords.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
template <class W> void addList(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

void registerRecordWindows() {
    addList<TFcggl1>("TFcggl1");
    addList<TFxsgl1>("TFxsgl1");
    addList<TFrkgl1>("TFrkgl1");
}
