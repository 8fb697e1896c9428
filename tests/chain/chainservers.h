#pragma once
// Where every chain test starts: head office and shops a and b, each its own cluster for logical
// replication holding the program's database as a new shop.
#include "domain/chain/chain.h"
#include "data/postgres.h"
#include "support/pgcluster.h"

#include <memory>
#include <utility>

// Empty when all three run; otherwise why not, with *noServer set when this machine has no
// PostgreSQL server to start (the test is then skipped, not failed).
inline QString startChainServers(std::unique_ptr<PgCluster>& hq, std::unique_ptr<PgCluster>& a, std::unique_ptr<PgCluster>& b,
                                 const QString& database, bool* noServer) {
    hq = std::make_unique<PgCluster>(PgCluster::Logical);
    *noServer = !hq->ok() && hq->error().startsWith(QLatin1String("no PostgreSQL server"));
    if (*noServer) return hq->error();
    a = std::make_unique<PgCluster>(PgCluster::Logical);
    b = std::make_unique<PgCluster>(PgCluster::Logical);
    for (PgCluster* c : {hq.get(), a.get(), b.get()}) {
        if (!c->ok()) return c->error();
        QString why;
        if (!c->createDatabase(database, &why) || !Pg::createShop(c->settings(database), c->password(), QStringLiteral("888"), &why))
            return why;
    }
    return {};
}

// Head office made, then shops a and b joined under the codes "a" and "b": empty when done, else why.
inline QString makeChain(PgCluster& hq, PgCluster& a, PgCluster& b, const QString& database) {
    QString why;
    if (!Chain::makeHeadOffice(hq.settings(database), hq.password(), &why)) return why;
    for (auto [c, code] : {std::pair{&a, "a"}, std::pair{&b, "b"}})
        if (!Chain::joinShop(c->settings(database), c->password(), hq.settings(database), hq.password(), QLatin1String(code), {}, &why))
            return why;
    return {};
}
