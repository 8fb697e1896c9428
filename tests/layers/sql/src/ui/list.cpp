/*
 * Returns query text for all sp columns where lb matches one bound value.
 */
#include <QString>

QString rows() {
    return QStringLiteral("SELECT * FROM sp where lb=?");
}
