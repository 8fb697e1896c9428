/*
 * Registers a "TFsp1" window entry that opens through Mdi with a factory building a new TFsp1.
 */
#include "master/goods.h"
#include "ui/mdi.h"
#include "ui/windows.h"

void registerGoodsWindows() {
    Windows::add(QStringLiteral("TFsp1"), [] { Mdi::open(QStringLiteral("TFsp1"), [] { return new TFsp1; }); });
}
