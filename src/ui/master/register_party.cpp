/*
 * Registers TFghs1, TFkh1 and TFyg1 under their class names; choosing one opens it in the MDI
 * area, or brings forward the one already open.
 */
#include "ui/master/partywindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerPartyWindows() {
    Windows::add(QStringLiteral("TFghs1"), [] { Mdi::open(QStringLiteral("TFghs1"), [] { return new TFghs1; }); });
    Windows::add(QStringLiteral("TFkh1"), [] { Mdi::open(QStringLiteral("TFkh1"), [] { return new TFkh1; }); });
    Windows::add(QStringLiteral("TFyg1"), [] { Mdi::open(QStringLiteral("TFyg1"), [] { return new TFyg1; }); });
}
