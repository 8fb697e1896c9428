/*
 * Registers the chain settings and transfer windows by name, each opening over the currently
 * active window.
 */
#include "ui/chain/chainwindow.h"
#include "ui/chain/transferwindow.h"
#include "ui/windows.h"

#include <QApplication>

void registerChainWindows() {
    Windows::add(QStringLiteral("TFlssz1"), [] { TFlssz1::open(QApplication::activeWindow()); });
    Windows::add(QStringLiteral("TFdbrk1"), [] { TFdbrk1::open(QApplication::activeWindow()); });
}
