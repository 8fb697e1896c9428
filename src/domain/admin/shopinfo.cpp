/*
 * Reads and writes the shop's row in danwei through the fixed column list fields(). read takes the
 * row with the lowest id. save checks the name and the print header, updates that same row in one
 * transaction and tells the program through Changes::shop.
 */
#include "domain/admin/shopinfo.h"
#include "domain/admin/changes.h"
#include "data/db.h"
#include "data/sql.h"

namespace Shop {
namespace {
const QString Missing = QStringLiteral("缺少店铺信息");
}

const QStringList& fields() {
    static const QStringList f = {"mczc", "mcdy", "lxr", "dh", "cz", "dz", "bz1", "bz2", "bz3", "bz4"};
    return f;
}

Info read() {
    // q.text(i) lines up with fields()[i] because the select list is fields() itself.
    Db::Rows q = Db::query(QStringLiteral("select %1 from danwei order by id limit 1").arg(fields().join(u',')));
    if (!q.next()) throw Db::Error(Missing);
    Info info;
    for (int i = 0; i < fields().size(); ++i) info.insert(fields()[i], q.text(i));
    return info;
}

std::optional<Words::Refusal> save(const Info& info) {
    if (info.value(QStringLiteral("mczc")).trimmed().isEmpty())
        return Words::Refusal{QStringLiteral("店铺名称不可为空！"), QStringLiteral("mczc")};
    if (info.value(QStringLiteral("mcdy")).trimmed().isEmpty())
        return Words::Refusal{QStringLiteral("打印抬头不可为空！"), QStringLiteral("mcdy")};
    QVariantList values;
    for (const QString& f : fields()) values << Sql::stored(info.value(f));
    Db::retried([&] {
        Db::Transaction tx;
        // join("=?,") with the trailing "=?" gives "mczc=?,mcdy=?,…,bz4=?", bound in the same
        // order as values; zero rows updated means there is no row, and the throw rolls back.
        if (Db::exec(QStringLiteral("update danwei set %1=? where id=(select min(id) from danwei)")
                         .arg(fields().join(QStringLiteral("=?,"))),
                     values)
            == 0)
            throw Db::Error(Missing);
        Changes::shop();
        tx.commit();
    });
    return std::nullopt;
}

void setNames(const QString& shopName, const QString& printHeader) {
    Db::exec(QStringLiteral("update danwei set mczc=?, mcdy=?"), {shopName, printHeader});
}

} // namespace Shop
