#pragma once
// A chain of shops over PostgreSQL's own logical replication (publications, subscriptions and
// their slots): no copying of our own. Each shop keeps its own server and sells on whatever
// happens to the line; head office subscribes to every shop's books, each shop to head
// office's catalogue. Ownership decides the direction, and no table is written on both sides:
// the lists below are the one place that says which side owns what.
//
// The setup acts on both servers over administrator logins the operator gives (creating
// subscriptions takes a superuser); the role then lives in the database (lssz), read by every
// program on it.
#include "data/server.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Chain {

enum class Role { Single, Shop, HeadOffice };
QString roleName(Role r);   // 单店, 门店, 总部

struct Setup {
    Role role = Role::Single;
    QString shopCode;            // a chain shop's code
    Server::Settings headOffice; // a chain shop's head office (host, port, database; no user)
};
// The open database's part in a chain; Single on SQLite and before the chain's upgrade.
Setup setup();
Role role();

// A refusal when this database may not change catalogue rows head office owns, "" when it may
// (every role but a chain shop). The server refuses such a write at a shop in any case.
QString catalogueRefusal();
// The same for the members' file, ledgers and points rule, head office's at a chain shop.
QString memberRefusal();

// Ownership. Head office owns the catalogue and publishes it down; a shop's subscription
// writes those tables and nothing else writes them there. Goods (sp) go down with the
// catalogue columns only: the shop's stock columns are never in the message.
const QStringList& catalogueTables();   // sp, lb, dw, cx, hydj, skfs, and lsbb: head office's version
const QStringList& stockColumns();      // kcsl, kcjg, kcje: the shop's own in sp
// A chain member is one account, kept at head office: the file, both ledgers and the points
// rule go down to every shop (publication kxr_members), read-only there like the catalogue.
const QStringList& memberTables();      // hy, czmx, jfmx, hycs
// A shop owns its books and publishes them up from its schema md_<code>, where they live at
// the shop and at head office alike. A table with a condition goes up only while its rows
// meet it (audited slips, saved lines); stock per goods goes up as the table kc (id, kcsl,
// kcjg, kcje), which a trigger keeps beside the shop's sp.
struct ShopTable {
    QString name;
    QString upWhen;   // the publication's row filter; "" every row
};
const QList<ShopTable>& shopTables();
inline const QString StockTable = QStringLiteral("kc");
// Head office's views of the whole chain: each shop table's name over every shop's (domain/chain/books.h).
inline const QString WholeChainSchema = QStringLiteral("chain_all");

// A shop code: 1 to 8 lower-case letters and digits, a letter first; names its schema
// md_<code>, its subscription at head office and the replication logins.
std::optional<QString> checkShopCode(const QString& code);
QString shopSchema(const QString& code);

// Makes the server database `hq` (an administrator's login on it) the chain's head office: its
// catalogue published, the schema chain for the chain-wide views, the reader of the server's
// log for the links' errors. The database must be this program's, a single shop, on a server
// with wal_level = logical. False with the reason; then nothing changed.
bool makeHeadOffice(const Server::Settings& hq, const QString& password, QString* why = nullptr);

// Joins the shop database `shop` to the head office `hq` (administrators' logins on both, as this
// PC reaches them) as shop `code`: a replication login on each side for the other, the shop's books
// moved into md_<code> (its search_path following, so the program's statements are unchanged),
// published up and subscribed at head office into a schema of the same name, the catalogue
// subscribed at the shop. Head office's server reaches the shop's at `reach` (its address from
// outside; an empty host: as this PC does). A shop with books keeps them: the subscription's first
// copy takes them up. Goods of a shop must be head office's (the same id and key), or head office
// must have none yet, in which case the first shop's catalogue becomes head office's. What can be
// checked is checked before anything is written; a join broken off between the two servers is
// finished by running it again with the same code. False with the reason.
struct Reach {
    QString host;
    int port = 0;
};
bool joinShop(const Server::Settings& shop, const QString& shopPassword, const Server::Settings& hq,
              const QString& hqPassword, const QString& code, const Reach& reach, QString* why = nullptr);

// A shop's link as head office sees it, read on the program's connection at head office.
struct Link {
    QString shop;            // code
    QString name;            // the shop's name
    bool enabled = false;    // the subscription is on (an error turns it off)
    bool running = false;    // its worker is connected and applying
    QDateTime lastReceived;  // the last message from the shop; invalid when none yet
    std::optional<double> lagSeconds;   // from the shop's sending to head office's receipt
    qint64 errors = 0;       // apply errors counted since the statistics were reset
    QString error;           // when stopped by an error: the server's words, table and position
    QString subscription;    // its name on this server (md_<code> at head office, zb_<code> at a shop)
    // Stopped because the other server went away mid-stream (PostgreSQL's disable_on_error
    // stops a link on any error): resumeLinks() starts it again.
    bool lineLost() const;
    QString state() const;   // 正常, 未连接, 线路中断, 已停止
};
// Every shop of head office, by code; throws Db::Error.
QList<Link> links();

// A chain shop's own link, the catalogue's from head office (shop: its code, name: 总部); nullopt
// at any other role. Throws Db::Error.
std::optional<Link> catalogueLink();

// Starts again, on the program's connection, the links of this database that the line stopped
// (lineLost), never one a refused row stopped: that one would stop again on the same row, and
// waits for the row to be mended. The main window calls it every minute, 连锁设置 when it reads
// the links. Returns how many were started; never throws (a link it cannot start stays as it is).
int resumeLinks();

// Starts shop `code`'s stopped link again on `server` (an administrator's login: the subscription
// is the administrator's) once the row at fault has been mended: at head office the shop's books
// coming up, at the shop the catalogue coming down. The row that stopped it is applied again
// first; nothing is skipped. False with the reason.
bool restartLink(const Server::Settings& server, const QString& password, const QString& code, QString* why = nullptr);

} // namespace Chain
