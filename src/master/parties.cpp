/*
 * Builds the Sql::Select queries that the party lists run, each ordered by id so entries keep the
 * order they were entered in.
 */
#include "master/parties.h"

namespace Parties {

Sql::Select named(const QString& table, const QString& nameField, const QString& typed) {
    return Sql::Select(QStringLiteral("SELECT * FROM %1").arg(table))
        .add(QStringLiteral("where ") + nameField + Sql::LikeEscape + QStringLiteral(" and ") + nameField
                 + QStringLiteral("<>''"),
             {Sql::contains(typed)})
        .add(QStringLiteral("order by id"));
}

// Sex boxes add "and xb=?" only for 男 or 女. The first other box always adds its LIKE condition
// plus "<>''", even when its text is empty; later boxes add theirs only when their text is not
// blank. For example, name 张, phone blank and sex 男 give: where mc like … and mc<>'' and xb=?
// order by id.
Sql::Select queryFor(const QString& table, const QList<QueryBox>& boxes) {
    Sql::Select s(QStringLiteral("SELECT * FROM ") + table);
    bool first = true;
    for (const QueryBox& b : boxes) {
        if (b.sexChoice) {
            if (b.text == u"男" || b.text == u"女") s.add(QStringLiteral("and xb=?"), {b.text});
            continue;
        }
        if (first) {
            s.add(QStringLiteral("where ") + b.field + Sql::LikeEscape, {Sql::contains(b.text)});
            s.add(QStringLiteral("and ") + b.field + QStringLiteral("<>''"));
            first = false;
        } else if (!b.text.trimmed().isEmpty()) {
            s.add(QStringLiteral("and ") + b.field + Sql::LikeEscape, {Sql::contains(b.text)});
        }
    }
    return s.add(QStringLiteral("order by id"));
}

} // namespace Parties
