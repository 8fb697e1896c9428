/*
 * Makes the given object filter events sent to every object application-wide.
 */
#include <QApplication>

void watch(QObject* o) {
    qApp->installEventFilter(o);
}
