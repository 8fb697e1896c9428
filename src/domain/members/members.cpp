/*
 * Reads and writes members (hy), their levels (hydj) and the points rule (hycs). Each write runs
 * in Db::retried around one transaction, and returns its refusal as a value before anything is
 * committed. Saves of levels and members first serialise their table, so that a uniqueness check
 * and the write it guards are not interleaved with another PC's save. A member holds its level by
 * name (dj) and not by id, so renaming a level rewrites its members and deleting one checks that
 * name. Balances (jf, czye) are only read here, except that deleting a member takes them with its
 * row.
 */
#include "domain/members/members.h"
#include "domain/admin/journal.h"
#include "domain/chain/chain.h"
#include "data/clock.h"
#include "data/db.h"
#include "domain/master/pinyin.h"

#include <QDate>

namespace Members {
namespace {

// Decimals are stored as their raw scaled integer. storedValueOwed sums czye back through
// Decimal::fromRaw, so every Decimal column written here must be in this same form.
QVariant raw(Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); }

// memberOf reads these by position, so a column added here needs its index added there.
const QString MemberColumns = QStringLiteral("id, hykh, sj, xm, dj, sr, rq, bz, jf, czye");

Member memberOf(const Db::Rows& q) {
    return Member{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7),
                  q.dec(8), q.dec(9)};
}

// `where` is pasted into the SQL text, so callers pass fixed fragments with ? placeholders. "order
// by id limit 1" takes the oldest row when several match, as with two members on one mobile.
std::optional<Member> one(const QString& where, const QVariantList& values) {
    Db::Rows q = Db::query(QStringLiteral("select %1 from hy where %2 order by id limit 1").arg(MemberColumns, where), values);
    if (!q.next()) return std::nullopt;
    return memberOf(q);
}

// yhyj is stored as 1 or 0, and any nonzero value counts as the member price applying.
Level levelOf(const Db::Rows& q) { return Level{q.integer(0), q.text(1), q.dec(2), q.integer(3) != 0, q.text(4)}; }

// An empty string passes, which is what lets checkEntry accept a member with no mobile.
bool allDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// ---------------------------------------------------------------- levels

QList<Level> levels() {
    QList<Level> out;
    Db::Rows q = Db::query(QStringLiteral("select id, mc, zk, yhyj, bz from hydj order by id"));
    while (q.next()) out << levelOf(q);
    return out;
}

std::optional<Level> levelNamed(const QString& name) {
    Db::Rows q = Db::query(QStringLiteral("select id, mc, zk, yhyj, bz from hydj where mc=? collate nocase order by id limit 1"),
                           {name});
    if (!q.next()) return std::nullopt;
    return levelOf(q);
}

Sql::Select levelsQuery() { return Words::listQuery(QStringLiteral("hydj")); }

// Only a rate strictly between 0 and 1 gets a text, so a rate of 1, zero or a negative rate all
// show nothing.
QString rateText(Decimal rate) {
    if (rate >= Decimal::fromInt(1) || rate <= Decimal()) return {};
    // 0.95 -> 9.5折, 0.9 -> 9折, 0.875 -> 8.75折
    return (rate * Decimal::fromInt(10)).toString() + QStringLiteral("折");
}

// The name is trimmed before it is checked and compared. The rate must lie in (0, 1] and is stored
// rounded to 4 places. The uniqueness test ignores Latin case and excludes the row itself; a new
// level is compared against id 0.
Words::Saved saveLevel(const Level& level, std::optional<qint64> id) {
    const QString name = level.name.trimmed();
    if (name.isEmpty()) return Words::Refusal{LevelEmpty, QStringLiteral("mc")};
    if (level.rate <= Decimal() || level.rate > Decimal::fromInt(1)) return Words::Refusal{RateRange, QStringLiteral("zk")};
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        // Without this, two PCs could both find the name free and both save it.
        Db::serialise(QStringLiteral("hydj"));
        if (Db::exists(QStringLiteral("select 1 from hydj where mc=? collate nocase and id<>?"), {name, id.value_or(0)}))
            return Words::Refusal{LevelTaken, QStringLiteral("mc"), true};
        // The old name is read before the write, because the members' dj must be moved from it
        // once the level is renamed.
        QString before;
        if (id) {
            const QVariant was = Db::scalar(QStringLiteral("select mc from hydj where id=?"), {*id});
            // A level deleted meanwhile throws, so the transaction rolls back and nothing is
            // written.
            if (was.isNull()) throw Db::Error(QStringLiteral("没有可修改的记录"));
            before = was.toString();
        }
        const qint64 saved = Words::write(QStringLiteral("hydj"),
                                          {{QStringLiteral("mc"), name},
                                           {QStringLiteral("zk"), raw(level.rate.rounded(4))},
                                           {QStringLiteral("yhyj"), level.memberPrice ? 1 : 0},
                                           {QStringLiteral("bz"), level.remark.trimmed()}},
                                          id);
        // The members keep their level under its new name.
        if (id && before != name) Db::exec(QStringLiteral("update hy set dj=? where dj=?"), {name, before});
        tx.commit();
        return saved;
    });
}

std::optional<QString> removeLevel(qint64 id) {
    return Db::retried([&]() -> std::optional<QString> {
        Db::Transaction tx;
        Db::serialise(QStringLiteral("hydj"));
        const QString name = Db::scalar(QStringLiteral("select mc from hydj where id=?"), {id}).toString();
        // Members point at a level by its name, so the check is made on the name read in this same
        // transaction.
        if (Db::exists(QStringLiteral("select 1 from hy where dj=?"), {name})) return LevelInUse.arg(name);
        Db::exec(QStringLiteral("delete from hydj where id=?"), {id});
        tx.commit();
        return std::nullopt;
    });
}

// ---------------------------------------------------------------- points rule

PointsRule pointsRule() {
    // Only the first hycs row counts. With none, the PointsRule defaults apply.
    Db::Rows q = Db::query(QStringLiteral("select jfbl, jfdx from hycs order by id limit 1"));
    if (!q.next()) return {};
    return PointsRule{q.dec(0), q.dec(1)};
}

// perYuan may be zero, meaning no points are earned, but worth must be positive. The update
// touches every row and inserts only when there was none, so after the first save exactly one row
// holds the rule.
std::optional<QString> setPointsRule(const PointsRule& rule) {
    if (rule.perYuan < Decimal()) return PerYuanRange;
    if (rule.worth <= Decimal()) return WorthRange;
    if (const QString chain = Chain::memberRefusal(); !chain.isEmpty()) return chain;
    Db::retried([&] {
        Db::Transaction tx;
        if (Db::exec(QStringLiteral("update hycs set jfbl=?, jfdx=?"), {raw(rule.perYuan), raw(rule.worth)}) == 0)
            Db::exec(QStringLiteral("insert into hycs (jfbl, jfdx) values (?, ?)"), {raw(rule.perYuan), raw(rule.worth)});
        tx.commit();
    });
    return std::nullopt;
}

// ---------------------------------------------------------------- members

std::optional<Member> byId(qint64 id) { return one(QStringLiteral("id=?"), {id}); }

// Blank input returns nullopt without a query. A card match, ignoring Latin case, wins over a
// mobile that happens to equal another member's card.
std::optional<Member> find(const QString& cardOrMobile) {
    const QString typed = cardOrMobile.trimmed();
    if (typed.isEmpty()) return std::nullopt;
    if (auto m = one(QStringLiteral("hykh=? collate nocase"), {typed})) return m;
    return one(QStringLiteral("sj=?"), {typed});
}

// With the level gone, Level's defaults give rate 1 and memberPrice is cleared, so the member pays
// full retail.
Level termsOf(const Member& m) {
    if (std::optional<Level> l = levelNamed(m.level)) return *l;
    Level none;
    none.name = m.level;
    none.memberPrice = false;
    return none;
}

// The checks run in the editor's field order, so the first failure names the field to focus. An
// empty mobile is allowed; a birthday, when given, must parse as an ISO yyyy-mm-dd date.
std::optional<Words::Refusal> checkEntry(const Entry& e) {
    if (e.card.isEmpty()) return Words::Refusal{CardEmpty, QStringLiteral("hykh")};
    if (!allDigits(e.mobile)) return Words::Refusal{MobileDigits, QStringLiteral("sj")};
    if (e.name.isEmpty()) return Words::Refusal{NameEmpty, QStringLiteral("xm")};
    if (e.level.isEmpty()) return Words::Refusal{LevelMissing, QStringLiteral("dj")};
    if (!e.birthday.isEmpty() && !QDate::fromString(e.birthday, Qt::ISODate).isValid())
        return Words::Refusal{BirthdayBad, QStringLiteral("sr")};
    return std::nullopt;
}

// The level, the card and the mobile are checked again inside the serialised transaction, because
// another PC may have changed them since the entry was checked.
Words::Saved saveEntry(const Entry& e, std::optional<qint64> id) {
    if (const QString chain = Chain::memberRefusal(); !chain.isEmpty()) return Words::Refusal{chain, QString(), true};
    if (auto refused = checkEntry(e)) return *refused;
    return Db::retried([&]() -> Words::Saved {
        Db::Transaction tx;
        // One writer at a time, so that a card or mobile checked here is not given twice.
        Db::serialise(QStringLiteral("hy"));
        const std::optional<Level> level = levelNamed(e.level);
        if (!level) return Words::Refusal{LevelGone.arg(e.level), QStringLiteral("dj")};
        if (Db::exists(QStringLiteral("select 1 from hy where hykh=? collate nocase and id<>?"), {e.card, id.value_or(0)}))
            return Words::Refusal{CardTaken, QStringLiteral("hykh"), true};
        if (!e.mobile.isEmpty()) {
            const QVariant other =
                Db::scalar(QStringLiteral("select xm from hy where sj=? and id<>? order by id limit 1"), {e.mobile, id.value_or(0)});
            if (!other.isNull()) return Words::Refusal{MobileTaken.arg(other.toString()), QStringLiteral("sj"), true};
        }
        // pym holds the name's pinyin initials, which search matches. jf and czye are not among
        // these values, so an edit never touches the balances.
        Words::Values values{{QStringLiteral("hykh"), e.card},   {QStringLiteral("sj"), e.mobile},
                             {QStringLiteral("xm"), e.name},     {QStringLiteral("pym"), pinyinInitials(e.name, 255)},
                             {QStringLiteral("dj"), level->name}, {QStringLiteral("sr"), e.birthday},
                             {QStringLiteral("bz"), e.remark}};
        // The join date is set only when a member is added, so edits keep the original day.
        if (!id) values.append({QStringLiteral("rq"), Clock::today().toString(Qt::ISODate)});
        const qint64 saved = Words::write(QStringLiteral("hy"), values, id);
        tx.commit();
        return saved;
    });
}

std::optional<QString> remove(qint64 id) {
    if (const QString chain = Chain::memberRefusal(); !chain.isEmpty()) return chain;
    return Db::retried([&]() -> std::optional<QString> {
        Db::Transaction tx;
        // Locked: a till paying from the stored value meanwhile goes first or finds it gone.
        Db::Rows q = Db::query(QStringLiteral("select %1 from hy where id=? for update").arg(MemberColumns), {id});
        if (!q.next()) throw Db::Error(QStringLiteral("没有可删除的记录"));
        const Member m = memberOf(q);
        // The refusal quotes the balance through Journal::money. Any nonzero balance refuses, a
        // negative one included.
        if (!m.stored.isZero()) return StoredLeft.arg(m.name, Journal::money(m.stored));
        // The journal line is written in the same transaction as the delete, so a rolled-back
        // delete leaves no line.
        Journal::record(Journal::What::MemberDelete, m.card,
                        Journal::join({Journal::pair(QStringLiteral("姓名"), m.name),
                                       Journal::pair(QStringLiteral("手机"), m.mobile),
                                       Journal::pair(QStringLiteral("等级"), m.level),
                                       Journal::pair(QStringLiteral("积分"), m.points.toString())}));
        Db::exec(QStringLiteral("delete from hy where id=?"), {id});
        tx.commit();
        return std::nullopt;
    });
}

Sql::Select listQuery() { return Words::listQuery(QStringLiteral("hy")); }

// Each box adds its condition only through the Sql::Where helpers. The name is trimmed and matched
// against both xm and pym, so typing initials finds a member too. The level must match exactly.
Sql::Select search(const Query& q) {
    Sql::Where w;
    w.like(QStringLiteral("hykh"), q.card).likeIfTyped(QStringLiteral("sj"), q.mobile);
    if (!q.name.trimmed().isEmpty())
        w.add(QStringLiteral("(xm") + Sql::LikeEscape + QStringLiteral(" or pym") + Sql::LikeEscape + QStringLiteral(")"),
              {Sql::contains(q.name.trimmed()), Sql::contains(q.name.trimmed())});
    if (!q.level.isEmpty()) w.add(QStringLiteral("dj=?"), {q.level});
    return Sql::Select(QStringLiteral("SELECT * FROM hy")).add(w).add(QStringLiteral("order by id"));
}

Decimal storedValueOwed() {
    // coalesce makes a table with no members give 0 rather than null.
    return Decimal::fromRaw(Db::scalar(QStringLiteral("select coalesce(sum(czye), 0) from hy")).toLongLong());
}

// The field names are pasted into the SQL and one ? is made per field, so the caller binds exactly
// fields.size() values, in the same order.
std::unique_ptr<Db::Prepared> importRows(const QStringList& fields) {
    return std::make_unique<Db::Prepared>(QStringLiteral("insert into hy (%1) values (%2)")
                                              .arg(fields.join(u','), QStringList(fields.size(), QStringLiteral("?")).join(u',')));
}

} // namespace Members
