/*
 * Adds the opener for TFlssz1, parented to the currently active window.
 */
#include "chain/chainwindow.h"
#include "ui/windows.h"

#include <QApplication>

void registerChainWindows() {
    Windows::add(QStringLiteral("TFlssz1"), [] { TFlssz1::open(QApplication::activeWindow()); });
}
