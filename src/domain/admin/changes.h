#pragma once
// Change notices. A rule says what it changed as it changes it; the notice goes out once the
// outermost transaction commits (never for one rolled back), and the windows that show those
// rows follow: read them again, take new ones in, or run their query again. A window never
// reaches into another window's rows to refresh them. No widgets here.
#include "domain/slips/slipkinds.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Changes : public QObject {
    Q_OBJECT
public:
    // The one hub windows connect to.
    static Changes* hub();

    // What the rules announce. `ids` are the rows' ids; none: rows too many to name (an
    // import), follow by running the query again.
    static void goods(const QList<qint64>& ids);                          // sp: added, rewritten, deleted
    static void stock(const QList<qint64>& ids);                          // sp: quantity, value, unit cost
    static void words(const QString& table, const QList<qint64>& ids);    // lb, dw, rklx
    static void parties(const QString& table, const QList<qint64>& ids);  // ghs, kh, yg
    static void saved(Slips::Kind kind, const QString& number, bool audited);   // a slip
    static void unaudited(Slips::Kind kind, const QString& number);
    static void deleted(Slips::Kind kind, const QString& number);
    static void money(const QString& table, const QList<qint64>& ids);    // fkfx, skfx, szfx
    static void methods(const QList<qint64>& ids);                        // skfs
    static void shop();
    // Every row of these tables may be another now (clearing; a restore names them all).
    static void replaced(const QStringList& tables);
    // A restore: every table of the database now holds the backup's rows, the shop row too.
    // Read (and announced) once the restored database is open.
    static void restored();

signals:
    // Any table any rule wrote, after the commit; no ids: rows not named (read again). The
    // signals below say more of some of them.
    void rowsChanged(const QString& table, const QList<qint64>& ids);
    void goodsChanged(const QList<qint64>& ids);
    void stockChanged(const QList<qint64>& ids);
    void wordsChanged(const QString& table, const QList<qint64>& ids);
    void partiesChanged(const QString& table, const QList<qint64>& ids);
    void slipSaved(Slips::Kind kind, const QString& number, bool audited);
    void slipUnaudited(Slips::Kind kind, const QString& number);
    void slipDeleted(Slips::Kind kind, const QString& number);
    void moneyChanged(const QString& table, const QList<qint64>& ids);
    void methodsChanged(const QList<qint64>& ids);
    void shopChanged();
    void tablesReplaced(const QStringList& tables);

private:
    Changes() = default;
};
