/*
 * Registers the goods work window, which opens once in the MDI area, and the barcode-scale
 * settings dialog, shown modally over the main window.
 */
#include "ui/master/goods.h"
#include "ui/master/scalewindow.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerGoodsWindows() {
    Windows::add(QStringLiteral("TFsp1"), [] { Mdi::open(QStringLiteral("TFsp1"), [] { return new TFsp1; }); });
    Windows::add(QStringLiteral("TFtmcsz1"), [] {
        TFtmcsz1 w(Mdi::mainWindow());
        Dialogs::exec(w);
    });
}
