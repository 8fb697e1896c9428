/*
 * Registers the phone-view dialog under its class name, shown modally over the main window.
 */
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/windows.h"
#include "ui/web/webwindow.h"

void registerWebWindows() {
    Windows::add(QStringLiteral("TFsjck1"), [] {
        TFsjck1 w(Mdi::mainWindow());
        Dialogs::exec(w);
    });
}
