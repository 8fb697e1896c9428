#include "ui/admin/journalwindow.h"
#include "ui/records/overviewwindow.h"
#include "ui/records/profitwindow.h"
#include "ui/mdi.h"
#include "ui/windows.h"

namespace {
template <class W> void add(const char* className) {
    const QString name = QLatin1String(className);
    Windows::add(name, [name] { Mdi::open(name, [] { return new W; }); });
}
} // namespace

// The owner's windows under "查询统计": profit and loss, the overview and the journal.
void registerOwnerWindows() {
    add<TFjylr1>("TFjylr1");
    add<TFjygk1>("TFjygk1");
    add<TFczrz1>("TFczrz1");
}
