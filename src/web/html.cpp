/*
 * Produces the HTML fragments of the web pages. Each text placed in them passes through escaped,
 * and tables and figure lists are built as plain strings.
 */
#include "web/html.h"

namespace Html {

QString escaped(const QString& text) {
    QString out;
    // Reserves an extra eighth of the length, room for a few entities before the string has to
    // grow.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // The single quote is escaped too, so text stays inert inside single-quoted attributes as
        // well.
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString number(Decimal d) { return d.toString(); }

QString Table::toHtml() const {
    QString h = QStringLiteral("<div class=\"scroll\"><table id=\"%1\"><thead><tr>").arg(escaped(id));
    for (int i = 0; i < titles.size(); ++i)
        h += QStringLiteral("<th%1>%2</th>").arg(numeric.contains(i) ? QStringLiteral(" class=\"n\"") : QString(), escaped(titles[i]));
    h += QStringLiteral("</tr></thead><tbody>");
    auto cells = [&](const QStringList& row, const char* tag) {
        QString r = QStringLiteral("<tr>");
        for (int i = 0; i < row.size(); ++i)
            r += QStringLiteral("<%1%2>%3</%1>")
                     .arg(QLatin1String(tag), numeric.contains(i) ? QStringLiteral(" class=\"n\"") : QString(), escaped(row[i]));
        return r + QStringLiteral("</tr>");
    };
    for (const QStringList& row : rows) h += cells(row, "td");
    h += QStringLiteral("</tbody>");
    // The footer row uses td cells like the body, and is left out entirely when empty.
    if (!footer.isEmpty()) h += QStringLiteral("<tfoot>") + cells(footer, "td") + QStringLiteral("</tfoot>");
    return h + QStringLiteral("</table></div>");
}

QString Figures::toHtml() const {
    QString h = QStringLiteral("<dl class=\"figures\" id=\"%1\">").arg(escaped(id));
    for (const auto& [label, figure] : items)
        h += QStringLiteral("<div><dt>%1</dt><dd>%2</dd></div>").arg(escaped(label), escaped(figure));
    return h + QStringLiteral("</dl>");
}

} // namespace Html
