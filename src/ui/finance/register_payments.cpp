/*
 * Registers the two money lists and the two debt lists by class name, so opening any of them goes
 * through Mdi::open with a factory that builds that class.
 */
#include "ui/finance/paymentwindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
template <class W> void addList(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

void registerPaymentWindows() {
    addList<TFfkfx1>("TFfkfx1");
    addList<TFskfx1>("TFskfx1");
    addList<TFyffx1>("TFyffx1");
    addList<TFysfx1>("TFysfx1");
}
