/*
 * Registers each member and promotion window by name with Windows::add; four open through
 * Mdi::open with a factory that builds the window, while TFhydj1 is built on the stack over the
 * main window and run modally by Dialogs::exec.
 */
#include "ui/members/memberwindows.h"
#include "ui/members/promotionwindows.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerMemberWindows() {
    Windows::add(QStringLiteral("TFhy1"), [] { Mdi::open(QStringLiteral("TFhy1"), [] { return new TFhy1; }); });
    Windows::add(QStringLiteral("TFhydj1"), [] {
        TFhydj1 w(Mdi::mainWindow());
        Dialogs::exec(w);
    });
    Windows::add(QStringLiteral("TFhydz1"), [] { Mdi::open(QStringLiteral("TFhydz1"), [] { return new TFhydz1; }); });
    Windows::add(QStringLiteral("TFcxgl1"), [] { Mdi::open(QStringLiteral("TFcxgl1"), [] { return new TFcxgl1; }); });
    Windows::add(QStringLiteral("TFcxtj1"), [] { Mdi::open(QStringLiteral("TFcxtj1"), [] { return new TFcxtj1; }); });
}
