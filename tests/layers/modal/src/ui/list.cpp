/*
 * Runs the dialog modally and returns its result code once it closes.
 */
#include <QDialog>

int shown(QDialog& d) {
    return d.exec();
}
