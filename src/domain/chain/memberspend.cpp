#include "domain/chain/memberspend.h"
#include "domain/chain/chain.h"
#include "data/chain/pgadmin.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/server.h"
#include "data/session.h"
#include "data/sql.h"
#include "domain/members/ledgerrows.h"
#include "domain/members/loyaltywords.h"

#include <functional>
#include <memory>

namespace Chain {
namespace {

Decimal dec(const QVariant& v) { return Decimal::fromRaw(v.toLongLong()); }

using Loyalty::PointsShort;
using Loyalty::StoredShort;
using Loyalty::TopUpMark;
using Loyalty::Ledger;
using Loyalty::writeLedgerRow;
// Head office's tables by their schema: the shop's login there may find others of their names first.
const QString Public = QStringLiteral("public.");
// A ledger row's statements, run on head office's connection.
Loyalty::Run atHeadOffice(const std::shared_ptr<Pg::Admin>& hq) {
    return [hq](const QString& sql, const QVariantList& values) { hq->exec(sql, values); };
}
const QString Short = QStringLiteral("会员“%1”的%2余额%3不足以扣回本单的%4，不能反审！");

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

// What a prepared transaction of this shop at head office belongs to, by its name: a give-back
// (suffix GiveBack) is the shop's un-audit, anything else its audit or top-up.
const QString GiveBack = QStringLiteral("_th");

// Ends the prepared transaction `gid` at head office as the shop's books say: a spend committed
// when its slip is audited here (a top-up when its money row is here), a give-back when the slip
// is not audited any more; taken back otherwise. False when either server cannot say or do it now.
bool settle(Pg::Admin& hq, const QString& gid, const QString& name) {
    try {
        const bool back = name.endsWith(GiveBack);
        const QString number = back ? name.chopped(GiveBack.size()) : name;
        const bool audited = Db::exists(QStringLiteral("select 1 from xsglz where dh = ? and shbj = '已审核'"), {number});
        const bool done = back ? !audited
                               : audited || Db::exists(QStringLiteral("select 1 from skfx where dh = ? and ly = ?"), {number, TopUpMark});
        hq.exec(QStringLiteral("%1 prepared %2").arg(done ? QStringLiteral("commit") : QStringLiteral("rollback"), Pg::literal(gid)));
        return true;
    } catch (const Db::Error&) {
        return false;
    }
}

// Runs `write` at head office on `hq` in a transaction of its own, prepared as `gid` and made one
// with the shop's open transaction: committed after the shop's commit, settled by the shop's books
// after its rollback. Throws SpendRefused (`away` with the reason when head office cannot be
// reached or fails); then nothing is written there.
void twoPhase(const std::shared_ptr<Pg::Admin>& hq, const QString& gid, const QString& name, const QString& away,
              const QString& failed, const std::function<bool()>& write) {
    Db::scalar(SpendLock, {gid});
    try {
        hq->exec(QStringLiteral("begin"));
        if (!write()) {
            hq->exec(QStringLiteral("rollback"));
            return;
        }
        hq->exec(QStringLiteral("prepare transaction %1").arg(Pg::literal(gid)));
    } catch (const SpendRefused&) {
        hq->rollback();
        throw;
    } catch (const Db::Error& e) {
        hq->rollback();
        bool answers = false;   // the line, or head office's refusal
        try {
            answers = hq->scalar(QStringLiteral("select 1")).isValid();
        } catch (const Db::Error&) {
        }
        throw SpendRefused((answers ? failed : away).arg(e.text()));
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
    // A failed commit may still have committed (the line lost on its answer): judged by the
    // shop's books, as settleSpends does; what cannot be judged now waits for it.
    Db::afterRollback([hq, gid, name] { settle(*hq, gid, name); });
}

QString label() { return QStringLiteral("门店 %1").arg(setup().shopCode); }
QString nowDay() { return Clock::today().toString(Qt::ISODate); }
QString nowTime() { return Clock::now().time().toString(QStringLiteral("hh:mm:ss")); }

} // namespace

QString spendName(const QString& shopCode, const QString& number) {
    return QStringLiteral("kxr_hy_%1_%2").arg(shopCode, number);
}

void spendAtHeadOffice(const Spend& s) {
    QString why;
    std::shared_ptr<Pg::Admin> hq = headOffice(&why);
    if (!hq) throw SpendRefused(HeadOfficeAway.arg(why));
    twoPhase(hq, spendName(setup().shopCode, s.number), s.number, HeadOfficeAway, HeadOfficeFailed, [&] {
        const QList<QVariantList> rows =
            hq->rows(QStringLiteral("select id, jf, czye from public.hy where lower(hykh) = lower(?) for update"), {s.card});
        if (rows.isEmpty()) throw SpendRefused(NoMemberAtHeadOffice.arg(s.card));
        const QVariant member = rows[0][0];
        const Decimal points = dec(rows[0][1]), stored = dec(rows[0][2]);
        if (points - s.points + s.earned < Decimal()) throw SpendRefused(PointsShort.arg(points.toString()));
        if (stored - s.stored < Decimal()) throw SpendRefused(StoredShort.arg(stored.format00()));
        const auto write = [&](Ledger l, const QString& kind, Decimal change, Decimal paid = {}) {
            writeLedgerRow(l, {member, nowDay(), nowTime(), s.number, kind, change, paid, {}, {}, Session::operatorName(), label()},
                           atHeadOffice(hq), Public);
        };
        if (!s.points.isZero()) write(Ledger::Points, Loyalty::Kind::Redeemed, -s.points, s.pointsValue);
        // A return's points taken back at once (the header's arrival then finds them there).
        if (!s.earned.isZero()) write(Ledger::Points, Loyalty::Kind::Earned, s.earned);
        if (!s.stored.isZero()) write(Ledger::Stored, Loyalty::Kind::Spent, -s.stored);
        return true;
    });
}

void giveBackAtHeadOffice(const QString& number, const QString& card, Decimal earned) {
    QString why;
    std::shared_ptr<Pg::Admin> hq = headOffice(&why);
    if (!hq) throw SpendRefused(GiveBackAway.arg(why));
    const QString code = setup().shopCode;
    twoPhase(hq, spendName(code, number) + GiveBack, number + GiveBack, GiveBackAway, GiveBackFailed, [&] {
        const QList<QVariantList> rows =
            hq->rows(QStringLiteral("select id, jf, czye, xm from public.hy where lower(hykh) = lower(?) for update"), {card});
        // A member deleted at head office since has nothing left to give back or take.
        if (rows.isEmpty()) return false;
        const QVariant member = rows[0][0];
        const Decimal points = dec(rows[0][1]), stored = dec(rows[0][2]);
        // Points the slip earned are head office's once its header is there (its trigger adds
        // them); taken back before, they would be added after.
        if (!earned.isZero()
            && !hq->scalar(QStringLiteral("select 1 from %1.xsglz where dh = ? and shbj = '已审核'").arg(shopSchema(code)), {number}).isValid())
            throw SpendRefused(NotUpYet);
        // What the slip moved at head office so far, given back whole: a second un-audit finds 0.
        const QVariantList where{member, number, label()};
        const Decimal storedNet = dec(hq->scalar(QStringLiteral("select coalesce(sum(je), 0) from public.czmx where hyid = ? and dh = ? and bz = ?"), where));
        const Decimal spentNet = dec(hq->scalar(QStringLiteral("select coalesce(sum(jf), 0) from public.jfmx where hyid = ? and dh = ? and bz = ? "
                                                               "and lx <> '消费积分'"), where));
        const Decimal earnedNet = dec(hq->scalar(QStringLiteral("select coalesce(sum(jf), 0) from public.jfmx where hyid = ? and dh = ? and bz = ? "
                                                                "and lx = '消费积分'"), where));
        if (storedNet.isZero() && spentNet.isZero() && earnedNet.isZero()) return false;
        const QString name = rows[0][3].toString();
        if (points - spentNet - earnedNet < Decimal())
            throw SpendRefused(Short.arg(name, QStringLiteral("积分"), points.toString(), (spentNet + earnedNet).toString()));
        if (stored - storedNet < Decimal())
            throw SpendRefused(Short.arg(name, QStringLiteral("储值"), stored.format00(), storedNet.format00()));
        const auto write = [&](Ledger l, const QString& kind, Decimal change) {
            writeLedgerRow(l, {member, nowDay(), nowTime(), number, kind, change, {}, {}, {}, Session::operatorName(), label()},
                           atHeadOffice(hq), Public);
        };
        if (!spentNet.isZero()) write(Ledger::Points, Loyalty::Kind::Reversed, -spentNet);
        // The points earned go back as earned points below zero: an audit again, arriving,
        // adds them again.
        if (!earnedNet.isZero()) write(Ledger::Points, Loyalty::Kind::Earned, -earnedNet);
        if (!storedNet.isZero()) write(Ledger::Stored, Loyalty::Kind::Reversed, -storedNet);
        return true;
    });
}

Decimal topUpAtHeadOffice(const TopUp& t) {
    QString why;
    std::shared_ptr<Pg::Admin> hq = headOffice(&why);
    if (!hq) throw SpendRefused(TopUpAway.arg(why));
    Decimal after;
    twoPhase(hq, spendName(setup().shopCode, t.number), t.number, TopUpAway, TopUpFailed, [&] {
        const QList<QVariantList> rows =
            hq->rows(QStringLiteral("select id, czye from public.hy where lower(hykh) = lower(?) for update"), {t.card});
        if (rows.isEmpty()) throw SpendRefused(NoMemberAtHeadOffice.arg(t.card));
        const Decimal credited = t.amount + t.bonus;
        const QString remark = t.remark.trimmed().isEmpty() ? label() : label() + u' ' + t.remark.trimmed();
        writeLedgerRow(Ledger::Stored,
                       {rows[0][0], nowDay(), nowTime(), t.number, Loyalty::Kind::TopUp, credited, t.amount, t.bonus, t.method,
                        Session::operatorName(), remark},
                       atHeadOffice(hq), Public);
        after = dec(rows[0][1]) + credited;
        return true;
    });
    return after;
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
            Db::Transaction tx;
            Db::scalar(SpendLock, {gid});   // a till still auditing it finishes first
            // False: settled meanwhile by the till that made it, or a server gone.
            if (settle(*hq, gid, gid.mid(prefix.size()))) ++settled;
            tx.commit();
        }
    } catch (const Db::Error&) {
    }
    return settled;
}

} // namespace Chain
