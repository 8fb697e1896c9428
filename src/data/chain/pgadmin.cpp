/*
 * Wraps a named Qt SQL connection to a PostgreSQL server, opened for one task under a given login.
 * Each Admin takes a unique connection name from a UUID, so several can be open at once beside the
 * program's own, and the destructor closes and removes it. open connects through Pg::connect and
 * sets the session options the other calls rely on. exec, rows, scalar and column then run
 * statements on that connection, turning any failure into Db::Error with the server's first line.
 * The free functions check, quote and generate the text that is spliced into statements.
 */
#include "data/chain/pgadmin.h"
#include "data/postgres.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace Pg {
namespace {

// The server's first line, without "ERROR:" and the statement after it.
QString errorText(const QSqlError& e) {
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
    // Keeps only the first line, so "ERROR:  role x exists" followed by a newline and a STATEMENT
    // line gives "role x exists"; with no server text, the driver's own message is used.
    QString t = e.databaseText().trimmed().section(u'\n', 0, 0).trimmed();
    t.remove(severity);
    return t.isEmpty() ? e.text().trimmed() : t;
}

} // namespace

Admin::Admin() : name_(QStringLiteral("kxr-admin-") + QUuid::createUuid().toString(QUuid::Id128)) {}

Admin::~Admin() {
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
}

bool Admin::open(const Server::Settings& s, const QString& password, QString* why) {
    settings_ = s;
    // settings_ is kept even when connecting fails.
    if (!connect(name_, s, password, why)) return false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // HighPrecision has numeric values returned as strings rather than doubles, so no digits are
    // lost.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    try {
        // literal() depends on this setting: with it on, backslashes inside quoted text are plain
        // characters.
        exec(QStringLiteral("set standard_conforming_strings = on"));
        exec(QStringLiteral("set client_min_messages = warning"));
        // A table a till holds is reported, not waited for without end.
        exec(QStringLiteral("set lock_timeout = '30s'"));
    } catch (const Db::Error& e) {
        // A session that cannot take its options counts as not opened.
        if (why) *why = e.text();
        return false;
    }
    return true;
}

void Admin::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    bool ok;
    if (values.isEmpty()) {
        // Statements with several parts (a function's body) are not prepared.
        ok = q.exec(sql);
    } else {
        // The result of prepare is kept, so a failed prepare still throws after the values are
        // bound by position.
        ok = q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok) throw Db::Error(errorText(q.lastError()));
}

QList<QVariantList> Admin::rows(const QString& sql, const QVariantList& values) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // Forward-only, because rows are read once in order and need not be kept for scrolling back.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!(ok && q.exec())) throw Db::Error(errorText(q.lastError()));
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        out << row;
    }
    // An error while fetching, not only while running, throws rather than returning a partial
    // list.
    if (q.lastError().isValid()) throw Db::Error(errorText(q.lastError()));
    return out;
}

QVariant Admin::scalar(const QString& sql, const QVariantList& values) {
    const QList<QVariantList> r = rows(sql, values);
    // No row, or a row with no column, gives an invalid QVariant.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

QStringList Admin::column(const QString& sql, const QVariantList& values) {
    QStringList out;
    // One string per row from its first column; a NULL reads as an empty string.
    for (const QVariantList& r : rows(sql, values)) out << (r.isEmpty() ? QString() : r.first().toString());
    return out;
}

void Admin::begin() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.transaction()) throw Db::Error(errorText(db.lastError()));
}

void Admin::commit() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.commit()) throw Db::Error(errorText(db.lastError()));
}

// The result is ignored, so rollback never throws, even with no transaction open.
void Admin::rollback() { QSqlDatabase::database(name_, false).rollback(); }

State Admin::state(QString* text) {
    const Probe p = inspect(QSqlDatabase::database(name_, false));
    if (text) *text = p.text;
    return p.state;
}

bool Admin::isSuperuser() {
    return scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool();
}

bool plainName(const QString& name) {
    // At most 63 characters, starting with a letter or underscore; unquoted names fold to lower
    // case, so such a name means the same when spliced in bare.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

// Doubles each single quote, so it's becomes 'it''s'; this relies on standard_conforming_strings
// being set in open.
QString literal(const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

QString conninfoValue(const QString& text) {
    // Connection strings escape both backslash and quote with a backslash; backslashes are doubled
    // first so the ones added for quotes are not doubled again.
    return u'\'' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
}

QString generatedPassword(int length) {
    // sizeof counts the trailing NUL, hence the minus one, so the terminator is never picked.
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString secret;
    for (int i = 0; i < length; ++i)
        secret += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return secret;
}

} // namespace Pg
