/*
 * Helpers that the master-data lists share for searching, title sorting and totals.
 */
#include "master/mastercommon.h"
#include "ui/datagrid.h"

namespace Master {

QString containsPattern(const QString& text) {
    QString p;
    p.reserve(text.size() + 4);
    p += u'%';
    for (QChar c : text) {
        // For example, "5%_off" becomes "%5\%\_off%", so a typed % matches only itself.
        if (c == u'%' || c == u'_' || c == u'\\') p += u'\\';
        p += c;
    }
    p += u'%';
    return p;
}

void clearTitleSort(DataGrid* grid) {
    if (grid) grid->gridModel()->setBoldColumn(-1);
}

QString sumText(const Dataset* ds, int pos) {
    if (!ds->isOpen() || ds->isEmpty() || ds->value(pos).isNull()) return QStringLiteral("0");
    return ds->dec(pos).toString();
}

} // namespace Master
