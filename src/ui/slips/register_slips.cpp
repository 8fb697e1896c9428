/*
 * Registers the four slip windows under their class names; each entry opens its window through Mdi
 * with a factory that builds a new instance.
 */
#include "ui/slips/slipwindow.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
// The name is captured by value, so each registered entry opens the window it was added for.
template <class W> void addSlipWindow(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

void registerSlipWindows() {
    addSlipWindow<TFtjcgd1>("TFtjcgd1");
    addSlipWindow<TFtjxsd1>("TFtjxsd1");
    addSlipWindow<TFtjpfd1>("TFtjpfd1");
    addSlipWindow<TFtjrkd1>("TFtjrkd1");
}
