/*
 * Returns a fixed query text selecting every column of every sp row.
 */
#include <QString>

QString rows() { return QStringLiteral("select * from sp"); }
