#include "ui/finance/methodwindows.h"
#include "ui/finance/shiftwindows.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/windows.h"

// The counter's money: the payment methods, the handover and the table of money by method.
void registerMoneyWindows() {
    Windows::add(QStringLiteral("TFskfs1"), [] {
        TFskfs1 w(Mdi::mainWindow());
        Dialogs::exec(w);
    });
    Windows::add(QStringLiteral("TFjb1"), [] {
        TFjb1 d(Mdi::mainWindow());
        if (d.hasShift()) Dialogs::exec(d);
    });
    Windows::add(QStringLiteral("TFskfshz1"), [] { Mdi::open(QStringLiteral("TFskfshz1"), [] { return new TFskfshz1; }); });
}
