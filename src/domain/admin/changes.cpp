/*
 * Turns each announcement into a signal emitted later. Each static method copies its arguments
 * into a closure and hands it to Db::afterCommit, so the matching signal of the single hub fires
 * once the commit happens. hub() also registers a data-layer listener that emits rowsChanged for
 * each write Db reports. restored() reads the table names from the catalog of whichever engine is
 * in use and announces them all as replaced, then the shop.
 */
#include "domain/admin/changes.h"
#include "data/db.h"

#include <functional>

namespace {

// Delivered after the commit; a window's follow-up that fails says so itself, and must not
// turn a committed operation into an error.
void deliver(std::function<void(Changes*)> emitIt) {
    // The closure holds copies of the ids, table and number, because the caller's values may be
    // gone by the time the commit runs it.
    Db::afterCommit([emitIt = std::move(emitIt)] {
        try {
            // Only Db::Error is caught and logged; any other exception thrown by a connected slot
            // passes on.
            emitIt(Changes::hub());
        } catch (const Db::Error& e) {
            qWarning("change notice: %s", qPrintable(e.text()));
        }
    });
}

} // namespace

Changes* Changes::hub() {
    // Every write the data layer passes on, so that no rule can forget to say what it wrote.
    static Changes* h = [] {
        auto* c = new Changes;
        Db::setWrittenListener([c](const QString& table, const QList<qint64>& ids) { emit c->rowsChanged(table, ids); });
        return c;
    }();
    return h;
}

void Changes::goods(const QList<qint64>& ids) {
    deliver([ids](Changes* h) { emit h->goodsChanged(ids); });
}
void Changes::stock(const QList<qint64>& ids) {
    deliver([ids](Changes* h) { emit h->stockChanged(ids); });
}
void Changes::words(const QString& table, const QList<qint64>& ids) {
    deliver([table, ids](Changes* h) { emit h->wordsChanged(table, ids); });
}
void Changes::parties(const QString& table, const QList<qint64>& ids) {
    deliver([table, ids](Changes* h) { emit h->partiesChanged(table, ids); });
}
void Changes::saved(Slips::Kind kind, const QString& number, bool audited) {
    deliver([kind, number, audited](Changes* h) { emit h->slipSaved(kind, number, audited); });
}
void Changes::unaudited(Slips::Kind kind, const QString& number) {
    deliver([kind, number](Changes* h) { emit h->slipUnaudited(kind, number); });
}
void Changes::deleted(Slips::Kind kind, const QString& number) {
    deliver([kind, number](Changes* h) { emit h->slipDeleted(kind, number); });
}
void Changes::money(const QString& table, const QList<qint64>& ids) {
    deliver([table, ids](Changes* h) { emit h->moneyChanged(table, ids); });
}
void Changes::methods(const QList<qint64>& ids) {
    deliver([ids](Changes* h) { emit h->methodsChanged(ids); });
}
void Changes::shop() {
    deliver([](Changes* h) { emit h->shopChanged(); });
}
void Changes::replaced(const QStringList& tables) {
    deliver([tables](Changes* h) { emit h->tablesReplaced(tables); });
}
void Changes::restored() {
    QStringList tables;
    // On the server the tables come from the schemas in PostgreSQL's search path. On SQLite they
    // come from sqlite_master, leaving out its own tables whose names begin with "sqlite".
    Db::Rows q = Db::query(Db::onServer()
                               ? QStringLiteral("select tablename from pg_tables where schemaname = any (current_schemas(false))")
                               : QStringLiteral("select name from sqlite_master where type = 'table' "
                                                "and name not like 'sqlite%'"));
    while (q.next()) tables << q.text(0);
    // Both notices go through afterCommit, so the replaced tables are announced before the shop.
    replaced(tables);
    shop();
}
