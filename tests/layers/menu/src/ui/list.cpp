/*
 * Pops the menu up at global point (0, 0), blocking until dismissed.
 */
#include <QMenu>
#include <QPoint>

void chooseFrom(QMenu& m) {
    m.exec(QPoint(0, 0));
}
