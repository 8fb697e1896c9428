#pragma once
// Writing the web view's pages: every text that comes from the data or the request goes
// through escaped(), so nothing typed into the shop's program or a URL becomes markup.
#include "data/decimal.h"

#include <QString>
#include <QStringList>

namespace Html {

// & < > " ' as entities.
QString escaped(const QString& text);
// A number as the desktop's tables show it (no trailing zeros).
QString number(Decimal d);

// A table: the titles, then rows of cells (escaped here); columns listed in `numeric` are
// right-aligned. `id` names the table for the tests and the stylesheet.
struct Table {
    QString id;
    QStringList titles;
    QList<QStringList> rows;
    QList<int> numeric;
    QStringList footer;   // a totals row, when not empty
    QString toHtml() const;
};

// A list of label and figure pairs, the big figures at the top of a page.
struct Figures {
    QList<std::pair<QString, QString>> items;   // label -> figure text
    QString id;
    QString toHtml() const;
};

} // namespace Html
