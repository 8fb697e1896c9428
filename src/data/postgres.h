#pragma once
// A shop database on a PostgreSQL server, through Qt's QPSQL driver: connecting, what a server
// database holds, and copying a shop's SQLite file into an empty one.
#include "data/server.h"

#include <QString>
#include <functional>

class QSqlDatabase;   // declared only: windows include this header, Qt SQL stays in the data layer

namespace Pg {

// Nondeterministic ICU collations (the nocase equality) came with PostgreSQL 12.
inline constexpr int MinServerVersion = 120000;

// Adds a QPSQL connection under `name` and opens it; false with the server's text. The
// connection stays added either way: the caller removes it.
bool connect(const QString& name, const Server::Settings& s, const QString& password, QString* why = nullptr);

// Why a connection failed, in Chinese, with the server's own text (libpq's, in English) as
// the detail on a second line.
QString connectionFailure(const QString& serverText);

// Opens the shop database the connection file names as the program's connection `name`: the
// password from where Server keeps it, the session set up for the program (one text per engine,
// decimals read exactly), the schema checked and an older one upgraded in one transaction.
// False with a reason that says the server could not be used.
bool openShop(const QString& name, QString* why = nullptr);

// The read-only login of the owner's web view: a login role `user` (made, or its password and
// rights set anew) that may connect to the shop database and read its tables, and nothing
// else; its transactions are read-only. Run with a login that may create roles (the server's
// administrator, or the shop's login given CREATEROLE) on settings `s`. The role's password
// is made here and returned in `login`. False with the server's reason; then nothing changed.
bool createWebLogin(const Server::Settings& s, const QString& password, const QString& user,
                    Server::Login* login, QString* why = nullptr);
// The name the web view's login takes by default: the shop's login and "_web".
QString webLoginName(const QString& shopUser);

// A name for this program's connection, which other PCs see while it is connected: working
// lines carry it (see Db::ownerToken).
QString sessionName(const QString& token);

// Makes an empty server database a new shop: schema, the delivered rows and the
// administrator's password, in one transaction. False with the reason.
bool createShop(const Server::Settings& s, const QString& password, const QString& adminPassword,
                QString* why = nullptr);

// What a server database is to this program.
enum class State {
    Unreachable,   // no connection (wrong address, password, database name …)
    Unsuitable,    // the server lacks what the program needs (version, ICU)
    Empty,         // no tables: ready for a copy of a shop
    Current,       // a shop database of this program's schema version
    Older,         // a shop database that an upgrade would bring up to date
    Newer,         // made by a newer program
    Foreign,       // holds tables of something else
};
struct Probe {
    State state = State::Unreachable;
    QString text;           // the reason, for every state but Empty and Current
    QString serverVersion;  // e.g. "15.18"
};
Probe inspect(const QSqlDatabase& db);
Probe probe(const Server::Settings& s, const QString& password);

// Copies a shop database file of this program (of the current schema version) into an empty
// server database: schema and every row, with the id sequences following the copied ids, in
// one transaction. False with the reason; the server database is then left as it was.
// `progress` gets rows done and rows in all, and stops the copy by returning false.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;
bool copyDatabase(const QString& sqlitePath, const Server::Settings& s, const QString& password,
                  const CopyProgress& progress = {}, QString* why = nullptr);

// Head office's views that let the program's own statements read the chain (domain/chain/books.h):
// chain_all.<table> holds head office's own rows of public.<table> (md '总部') and every shop's
// md_<code>.<table>, with the shop in column md after `columns` (public.<table>'s, in order);
// the statements that make it again.
QStringList wholeChainView(const QString& table, const QStringList& columns, const QStringList& codes);
// The goods as a shop's books see them: md_<code>.sp is the catalogue with that shop's stock
// (its kc; none: 0), chain_all.sp with head office's stock and every shop's added up, the cost
// price their value over their quantity. `columns`: public.sp's, in order.
QStringList chainGoodsViews(const QStringList& columns, const QStringList& codes);

} // namespace Pg
