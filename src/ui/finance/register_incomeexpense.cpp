/*
 * Registers TFszfx1 under its class name; opening it goes through Mdi::open with a factory that
 * creates the window.
 */
#include "ui/finance/incomeexpensewindows.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerIncomeExpenseWindows() {
    Windows::add(QStringLiteral("TFszfx1"), [] { Mdi::open(QStringLiteral("TFszfx1"), [] { return new TFszfx1; }); });
}
