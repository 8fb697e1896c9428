/*
 * Shows an ownerless information box titled x reading y, blocking until closed.
 */
#include <QMessageBox>

void tell() {
    QMessageBox::information(nullptr, "x", "y");
}
