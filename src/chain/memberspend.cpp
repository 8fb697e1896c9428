#include "chain/memberspend.h"
#include "chain/chain.h"
#include "chain/pgadmin.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/server.h"
#include "data/session.h"
#include "data/sql.h"

#include <memory>

namespace Chain {
namespace {

QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }
Decimal dec(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

const QString StoredShort = QStringLiteral("会员储值余额不足！当前余额：%1");
const QString PointsShort = QStringLiteral("会员积分不足！当前积分：%1");

// This shop's connection to head office under its own login there; nullptr with the reason.
std::shared_ptr<Pg::Admin> headOffice(QString* why) {
    const Setup st = setup();
    const std::optional<Server::Login> login = Server::replicationLogin(Server::Replication::Down);
    if (!login) {
        *why = QStringLiteral("本机没有保存本店在总部的登录，请在本机重新加入连锁");
        return nullptr;
    }
    Server::Settings hq = st.headOffice;
    hq.user = login->user;
    auto c = std::make_shared<Pg::Admin>();
    if (!c->open(hq, login->password, why)) return nullptr;
    return c;
}

// The shop's audit holds this lock to its end; settling waits on it, so that a spend is never
// judged while the till that prepared it is still deciding.
const QString SpendLock = QStringLiteral("select pg_advisory_xact_lock(hashtext(?))");

// Ends the prepared spend `gid` at head office as the shop's books say: committed when its slip is
// audited here, taken back when not. False when either server cannot say or do it now.
bool settle(Pg::Admin& hq, const QString& gid, const QString& number) {
    try {
        const bool audited = Db::exists(QStringLiteral("select 1 from xsglz where dh = ? and shbj = '已审核'"), {number});
        hq.exec(QStringLiteral("%1 prepared %2").arg(audited ? QStringLiteral("commit") : QStringLiteral("rollback"), Pg::literal(gid)));
        return true;
    } catch (const Db::Error&) {
        return false;
    }
}

} // namespace

QString spendName(const QString& shopCode, const QString& number) {
    return QStringLiteral("kxr_hy_%1_%2").arg(shopCode, number);
}

void spendAtHeadOffice(const Spend& s) {
    QString why;
    std::shared_ptr<Pg::Admin> hq = headOffice(&why);
    if (!hq) throw SpendRefused(HeadOfficeAway.arg(why));
    const QString gid = spendName(setup().shopCode, s.number);
    Db::scalar(SpendLock, {gid});
    const QString label = QStringLiteral("门店 %1").arg(setup().shopCode);
    const QString day = Clock::today().toString(Qt::ISODate), time = Clock::now().time().toString(QStringLiteral("hh:mm:ss"));
    try {
        hq->exec(QStringLiteral("begin"));
        const QList<QVariantList> rows =
            hq->rows(QStringLiteral("select id, jf, czye from public.hy where lower(hykh) = lower(?) for update"), {s.card});
        if (rows.isEmpty()) throw SpendRefused(NoMemberAtHeadOffice.arg(s.card));
        const QVariant member = rows[0][0];
        const Decimal points = dec(rows[0][1]), stored = dec(rows[0][2]);
        if (points - s.points < Decimal()) throw SpendRefused(PointsShort.arg(points.toString()));
        if (stored - s.stored < Decimal()) throw SpendRefused(StoredShort.arg(stored.format00()));
        const QString operatorName = Sql::stored(Session::operatorName());
        if (!s.points.isZero()) {
            hq->exec(QStringLiteral("insert into public.jfmx (hyid, rq, sj, dh, lx, jf, je, czy, bz) values (?, ?, ?, ?, '积分抵现', ?, ?, ?, ?)"),
                     {member, day, time, s.number, raw(-s.points), raw(s.pointsValue), operatorName, label});
            hq->exec(QStringLiteral("update public.hy set jf = jf - ? where id = ?"), {raw(s.points), member});
        }
        if (!s.stored.isZero()) {
            hq->exec(QStringLiteral("insert into public.czmx (hyid, rq, sj, dh, lx, je, czy, bz) values (?, ?, ?, ?, '储值消费', ?, ?, ?)"),
                     {member, day, time, s.number, raw(-s.stored), operatorName, label});
            hq->exec(QStringLiteral("update public.hy set czye = czye - ? where id = ?"), {raw(s.stored), member});
        }
        hq->exec(QStringLiteral("prepare transaction %1").arg(Pg::literal(gid)));
    } catch (const SpendRefused&) {
        try {
            hq->exec(QStringLiteral("rollback"));
        } catch (const Db::Error&) {
        }
        throw;
    } catch (const Db::Error& e) {
        try {
            hq->exec(QStringLiteral("rollback"));
        } catch (const Db::Error&) {
        }
        bool answers = false;   // the line, or head office's refusal
        try {
            answers = hq->scalar(QStringLiteral("select 1")).isValid();
        } catch (const Db::Error&) {
        }
        throw SpendRefused((answers ? HeadOfficeFailed : HeadOfficeAway).arg(e.text()));
    }
    // Head office's row stays locked until one of these: a second shop spending the same
    // member waits for it and then reads the balance after.
    Db::afterCommit([hq, gid] {
        try {
            hq->exec(QStringLiteral("commit prepared %1").arg(Pg::literal(gid)));
        } catch (const Db::Error&) {
            // Head office went away between the commits: settleSpends commits it later.
        }
    });
    // A failed commit may still have committed (the line lost on its answer): judged by the slip,
    // as settleSpends does; what cannot be judged now waits for it.
    Db::afterRollback([hq, gid, number = s.number] { settle(*hq, gid, number); });
}

int settleSpends() {
    if (role() != Role::Shop) return 0;
    int settled = 0;
    try {
        QString why;
        std::shared_ptr<Pg::Admin> hq = headOffice(&why);
        if (!hq) return 0;
        const QString prefix = spendName(setup().shopCode, QString());
        const QStringList pending = hq->column(
            QStringLiteral("select gid from pg_prepared_xacts where database = current_database() and owner = current_user "
                           "and starts_with(gid, ?) order by prepared"),
            {prefix});
        for (const QString& gid : pending) {
            const QString number = gid.mid(prefix.size());
            Db::Transaction tx;
            Db::scalar(SpendLock, {gid});   // a till still auditing it finishes first
            // False: settled meanwhile by the till that made it, or a server gone.
            if (settle(*hq, gid, number)) ++settled;
            tx.commit();
        }
    } catch (const Db::Error&) {
    }
    return settled;
}

} // namespace Chain
