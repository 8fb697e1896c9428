#include "master/catalogue.h"
#include "data/db.h"

namespace Catalogue {

std::optional<Goods> byCode(const QString& code) {
    Db::Rows q = Db::query(QStringLiteral("select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg from sp "
                                          "where txm=? collate nocase limit 2"),
                           {code});
    if (!q.next()) return std::nullopt;
    const Goods g{q.integer(0), q.text(1), q.text(2), q.text(3), q.dec(4), q.dec(5), q.dec(6), q.dec(7), q.dec(8)};
    if (q.next()) return std::nullopt;
    return g;
}

Sql::Select inCategory(const QString& category) {
    Sql::Select s(QStringLiteral("select * from sp"));
    if (!category.isEmpty()) s.add(QStringLiteral("where lb=? collate nocase"), {category});
    return s;
}

} // namespace Catalogue
