/*
 * Opens a blocking file picker; returns the chosen path, empty when cancelled.
 */
#include <QFileDialog>

QString chosen() {
    return QFileDialog::getOpenFileName();
}
