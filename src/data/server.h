#pragma once
// The shop server: a connection file in the data folder names a PostgreSQL database that several
// PCs share. Without the file the program works on its own SQLite file.
//
// The password is not in the connection file. It goes to the system's keychain (libsecret or
// KWallet on Linux, the Credential Manager on Windows) when one answers; otherwise to a file
// beside the connection file that only its owner may read, scrambled so that it does not show
// to a glance. That file keeps it from other users of the PC and from a casual look, not from
// anyone who can act as the same user: give the shop's server login no more rights than its
// own database needs.
#include <QString>
#include <optional>

namespace Server {

struct Settings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    bool operator==(const Settings&) const = default;
};

// Where the password of the saved settings is kept.
enum class Vault { None, Keychain, File };

QString filePath();                      // the connection file
QString passwordFilePath();              // the scrambled password, when no keychain holds it
bool configured();                       // the connection file exists

// The saved settings; nullopt when there are none, or (with a reason) when the file is not complete.
std::optional<Settings> read(QString* why = nullptr);
// The saved password ("" when none is kept) and where it was found.
QString password(Vault* where = nullptr);
// Keeps the settings and the password; false with a reason (then the old settings stay).
bool write(const Settings& s, const QString& password, QString* why = nullptr);
// Forgets the settings and the password: the program goes back to its own file.
bool remove(QString* why = nullptr);

// A refusal for settings that cannot name a database, naming the box at fault; nullopt when fine.
struct Refusal { QString field; QString text; };
std::optional<Refusal> check(const Settings& s);

// The read-only login of the owner's web view (kxr-web) on the same server and database: kept
// beside the shop's login, its password in the same kind of place. nullopt when none is kept.
struct Login { QString user; QString password; };
std::optional<Login> webLogin();
bool setWebLogin(const Login& login, QString* why = nullptr);
QString webPasswordFilePath();

// A chain shop's two replication logins (src/domain/chain), kept beside the shop's login as the web
// view's is, for setting a link's connection again: head office's login at this shop (Up: the
// books go up over it) and this shop's at head office (Down: the catalogue comes down over it).
// nullopt when none is kept.
enum class Replication { Up, Down };
std::optional<Login> replicationLogin(Replication which);
bool setReplicationLogin(Replication which, const Login& login, QString* why = nullptr);
QString replicationPasswordFilePath(Replication which);

// Tests and PCs without a keychain: keep the password in the file only.
void setKeychainEnabled(bool on);

} // namespace Server
