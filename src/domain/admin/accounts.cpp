/*
 * Operator accounts in yhsz and their grants in quanxian. Reads query directly. Each change runs
 * in Db::retried inside its own Db::Transaction, so the row change and its Journal::record line
 * commit together or not at all. Passwords are hashed before the retried block.
 * removeAllButAdministrator alone opens no transaction and runs inside the caller's.
 */
#include "domain/admin/accounts.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "data/password.h"

namespace Accounts {
namespace {

QString hashed(const QString& plain) {
    const QString h = hashPassword(plain);
    // An empty hash counts as failure: throwing here keeps any account from being stored with it.
    if (h.isEmpty()) throw Db::Error(QStringLiteral("密码加密失败"));
    return h;
}

} // namespace

QStringList names() {
    QStringList list;
    Db::Rows q = Db::query(QStringLiteral("select yhmc from yhsz"));
    while (q.next()) list << q.text(0);
    return list;
}

Sql::Select all() { return Sql::Select(QStringLiteral("SELECT * FROM yhsz")); }

Sql::Select named(const QString& name) { return all().add(QStringLiteral("where yhmc=?"), {name}); }

Login login(const QString& name, const QString& password) {
    Db::Rows q = Db::query(QStringLiteral("select yhmm from yhsz where yhmc=?"), {name});
    // The name must match exactly, with no collation. No row means Unknown, whatever the password.
    if (!q.next()) return Login::Unknown;
    return verifyPassword(password, q.text(0)) ? Login::Ok : Login::WrongPassword;
}

bool nameTaken(const QString& name) {
    // NOCASE folds only ASCII letters: "Ann" is taken when "ann" exists, but Chinese names compare
    // exactly.
    return Db::exists(QStringLiteral("select yhmc from yhsz where yhmc=? collate nocase"), {name});
}

qint64 add(const QString& name, const QString& password) {
    // Hashing happens once, outside the retried block, so a retry stores the same hash.
    const QString hash = hashed(password);
    return Db::retried([&] {
        Db::Transaction tx;
        const qint64 id = Db::insert(QStringLiteral("insert into yhsz (yhmc,yhmm) values (?,?)"), {name, hash});
        Journal::record(Journal::What::OperatorAdd, name);
        tx.commit();
        return id;
    });
}

void setPassword(qint64 id, const QString& password) {
    const QString hash = hashed(password);
    Db::retried([&] {
        Db::Transaction tx;
        Db::exec(QStringLiteral("update yhsz set yhmm=? where id=?"), {hash, id});
        // The name is read inside the same transaction, for the journal line.
        const QString name = Db::scalar(QStringLiteral("select yhmc from yhsz where id=?"), {id}).toString();
        Journal::record(Journal::What::Password, name);
        tx.commit();
    });
}

void remove(qint64 id, const QString& name) {
    Db::retried([&] {
        Db::Transaction tx;
        // The journal line comes first because grantsOf(name) must still see the grants about to
        // be deleted.
        Journal::record(Journal::What::OperatorDelete, name, Journal::join(Journal::grantsOf(name)));
        Db::exec(QStringLiteral("delete from quanxian where yh=?"), {name});
        Db::exec(QStringLiteral("delete from yhsz where id=?"), {id});
        tx.commit();
    });
}

QStringList grants(const QString& name) {
    QStringList list;
    // The subquery yields grants only while an operator of exactly this name exists. Grants left
    // under a deleted name come back empty.
    Db::Rows q =
        Db::query(QStringLiteral("select qx from quanxian where yh=(select yhmc from yhsz where yhmc=?) order by id"), {name});
    while (q.next()) list << q.text(0);
    return list;
}

void saveGrants(const QString& name, const QStringList& permissions) {
    Db::retried([&] {
        Db::Transaction tx;
        // `before` is read ahead of the delete, and the after list is read back after the inserts,
        // so the journal shows what was actually stored. Permissions are inserted as given,
        // duplicates included.
        const QStringList before = Journal::grantsOf(name);
        Db::exec(QStringLiteral("delete from quanxian where yh=?"), {name});
        for (const QString& p : permissions) Db::exec(QStringLiteral("insert into quanxian (yh,qx) values(?,?)"), {name, p});
        Journal::record(Journal::What::Grants, name, Journal::join(before), Journal::join(Journal::grantsOf(name)));
        tx.commit();
    });
}

void removeAllButAdministrator() {
    // Two plain statements with no transaction of their own: without the caller's, a failure
    // between them leaves operators deleted but their grants kept.
    Db::exec(QStringLiteral("delete from yhsz\nwhere yhmc<>?"), {Administrator});
    Db::exec(QStringLiteral("delete from quanxian\nwhere yh<>?"), {Administrator});
}

} // namespace Accounts
