/*
 * Registers five stock windows under their class names. Each registered action calls Mdi::open
 * with the same name and a factory that creates a new window of that class, so the names passed to
 * Windows::add and Mdi::open must stay equal.
 */
#include "ui/records/alertwindows.h"
#include "ui/records/stocktakewindow.h"
#include "ui/records/stockwindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerStockWindows() {
    Windows::add(QStringLiteral("TFkcfx1"), [] { Mdi::open(QStringLiteral("TFkcfx1"), [] { return new TFkcfx1; }); });
    Windows::add(QStringLiteral("TFkctj1"), [] { Mdi::open(QStringLiteral("TFkctj1"), [] { return new TFkctj1; }); });
    Windows::add(QStringLiteral("TFkcbj1"), [] { Mdi::open(QStringLiteral("TFkcbj1"), [] { return new TFkcbj1; }); });
    Windows::add(QStringLiteral("TFzxsp1"), [] { Mdi::open(QStringLiteral("TFzxsp1"), [] { return new TFzxsp1; }); });
    Windows::add(QStringLiteral("TFkcpd1"), [] { Mdi::open(QStringLiteral("TFkcpd1"), [] { return new TFkcpd1; }); });
}
