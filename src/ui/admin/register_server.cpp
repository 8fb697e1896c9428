/*
 * Registers the two server windows, each parented to whichever window is active when it is opened.
 */
#include "ui/admin/serverwindows.h"
#include "ui/dialogs.h"
#include "ui/windows.h"

#include <QApplication>

void registerServerWindows() {
    Windows::add(QStringLiteral("TFsjklj1"), [] {
        TFsjklj1 w(QApplication::activeWindow());
        Dialogs::exec(w);
    });
    Windows::add(QStringLiteral("copyToServer"), [] { ServerCopy::run(QApplication::activeWindow()); });
}
