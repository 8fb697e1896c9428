/*
 * Keeps the shared server's connection settings in an INI file in the data folder, and each
 * login's password in the system keychain or else in an owner-only scrambled file beside it. The
 * shop, web and two replication logins take one path: keep() stores the password through
 * keepPassword, writes the settings plus a "<slot>/password" marker naming the place, then
 * forgetOthers deletes any copy in the other place. Readers look up that marker and call
 * passwordIn. runJob makes keychain jobs synchronous with a local event loop, and g_keychain
 * decides whether keeping and removing touch the keychain.
 */
#include "data/server.h"
#include "data/db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace Server {
namespace {

// When false, keepPassword, forgetOthers and remove leave the keychain alone; reading a keychain
// marker still asks the keychain.
bool g_keychain = true;

const QString Service = QStringLiteral("kxr");
const QByteArray Scramble = QByteArrayLiteral("kxr-server-password-v1");
const QByteArray FileMark = QByteArrayLiteral("kxr1:");

// Which password: the shop's login ("server"), the web view's read-only one ("web"), a chain
// shop's replication logins ("chainup", "chaindown").
struct Slot {
    QString word;
    QString file;
};
// Each slot pairs its INI group name, also the start of its keychain key, with its own fallback
// password file.
Slot shopSlot() { return {QStringLiteral("server"), passwordFilePath()}; }
Slot webSlot() { return {QStringLiteral("web"), webPasswordFilePath()}; }
Slot replicationSlot(Replication which) {
    return {which == Replication::Up ? QStringLiteral("chainup") : QStringLiteral("chaindown"), replicationPasswordFilePath(which)};
}

// One entry per data folder, so two portable copies keep their own passwords.
QString keychainKey(const Slot& slot) { return slot.word + u':' + QFileInfo(filePath()).absoluteFilePath(); }

// Runs a keychain job to its end; the jobs answer through the event loop (D-Bus on Linux).
bool runJob(QKeychain::Job& job, const Slot& slot) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setKey(keychainKey(slot));
    bool finished = false;
    QEventLoop loop;
    // The flag tells a finished job from the timeout below, which also quits the loop.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // After 15 seconds the loop quits with finished still false, and the job counts as failed.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);   // a keyring that never answers
    job.start();
    // A job that already finished during start() is not waited on until the timeout.
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

bool keychainWrite(const QString& password, const Slot& slot) {
    QKeychain::WritePasswordJob job(Service);
    job.setTextData(password);
    return runJob(job, slot);
}

std::optional<QString> keychainRead(const Slot& slot) {
    QKeychain::ReadPasswordJob job(Service);
    // A failed read, including no entry under this key, gives nullopt rather than an empty
    // password.
    if (!runJob(job, slot)) return std::nullopt;
    return job.textData();
}

void keychainForget(const Slot& slot) {
    QKeychain::DeletePasswordJob job(Service);
    // The result is ignored: an entry that was never there needs no deleting.
    runJob(job, slot);
}

// Not encryption: the key is in the program. It keeps the password from showing in an editor
// or a search over the disk.
QByteArray xorStream(const QByteArray& data, const QByteArray& salt) {
    QByteArray out = data;
    QByteArray block;
    // Block n of the key stream is SHA-256 of the constant, the salt and the decimal n, so byte 33
    // is XORed with byte 1 of block 1; the same call undoes itself, which is how readPasswordFile
    // decodes.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i % 32 == 0)
            block = QCryptographicHash::hash(Scramble + salt + QByteArray::number(i / 32), QCryptographicHash::Sha256);
        out[i] = char(out[i] ^ block[i % 32]);
    }
    return out;
}

bool writePasswordFile(const QString& password, const Slot& slot, QString* why) {
    // Eight random salt bytes make the same password scramble differently on every save.
    QByteArray salt(8, '\0');
    for (char& c : salt) c = char(QRandomGenerator::global()->bounded(256));
    // The file holds the mark, then base64 of salt plus scrambled UTF-8, then a newline.
    const QByteArray text = FileMark + (salt + xorStream(password.toUtf8(), salt)).toBase64() + '\n';
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile f(slot.file);
    // Permissions given to open apply only to a new file, so they are set again for an existing
    // one; a short write or failed flush also fails.
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && f.setPermissions(ownerOnly)
                    && f.write(text) == text.size() && f.flush();
    if (!ok && why) *why = QStringLiteral("无法保存密码文件：") + f.errorString();
    return ok;
}

std::optional<QString> readPasswordFile(const Slot& slot) {
    QFile f(slot.file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 4096 bytes are read, and the trailing newline is trimmed before the mark is checked.
    const QByteArray text = f.read(4096).trimmed();
    if (!text.startsWith(FileMark)) return std::nullopt;
    const auto raw = QByteArray::fromBase64Encoding(text.mid(FileMark.size()), QByteArray::AbortOnBase64DecodingErrors);
    // Strict base64 and at least the eight salt bytes: an unmarked, malformed or cut-off file
    // gives nullopt.
    if (!raw || raw.decoded.size() < 8) return std::nullopt;
    return QString::fromUtf8(xorStream(raw.decoded.mid(8), raw.decoded.left(8)));
}

Vault vaultOf(const QString& word) {
    // Any other word, including a missing or empty value, means no password is kept.
    if (word == u"keychain") return Vault::Keychain;
    if (word == u"file") return Vault::File;
    return Vault::None;
}

QString wordOf(Vault v) {
    return v == Vault::Keychain ? QStringLiteral("keychain") : v == Vault::File ? QStringLiteral("file") : QStringLiteral("none");
}

// Where a password is kept ("keychain", "file" or "none"), the password written there.
bool keepPassword(const QString& password, const Slot& slot, Vault* where, QString* why) {
    *where = Vault::None;
    // An empty password is stored nowhere, so the marker says "none" and forgetOthers then deletes
    // both older copies.
    if (password.isEmpty()) return true;
    // On a failed keychain write the file is tried; only a failed file write fails the keep.
    if (g_keychain && keychainWrite(password, slot)) {
        *where = Vault::Keychain;
        return true;
    }
    if (!writePasswordFile(password, slot, why)) return false;
    *where = Vault::File;
    return true;
}

// One copy only: the other place may hold an older password.
void forgetOthers(Vault kept, const Slot& slot) {
    // Removing a missing file only returns false, which is ignored.
    if (kept != Vault::File) QFile::remove(slot.file);
    if (kept != Vault::Keychain && g_keychain) keychainForget(slot);
}

// Keeps a login: its password where it can be kept, the settings and where the password went
// (the key "<slot>/password") in the connection file.
bool keep(const Slot& slot, const QString& password, const QList<std::pair<QString, QVariant>>& values, QString* why) {
    Vault v = Vault::None;
    // A failure here, or in saving the settings below, returns before forgetOthers, so no existing
    // copy is deleted.
    if (!keepPassword(password, slot, &v, why)) return false;
    QSettings ini(filePath(), QSettings::IniFormat);
    for (const auto& [key, value] : values) ini.setValue(key, value);
    // password(), webLogin() and replicationLogin() read this marker to know where to look.
    ini.setValue(slot.word + QStringLiteral("/password"), wordOf(v));
    ini.sync();
    // sync() writes the file; status() then reports a write or format error.
    if (ini.status() != QSettings::NoError) {
        if (why) *why = QStringLiteral("无法保存数据库连接设置：") + QDir::toNativeSeparators(filePath());
        return false;
    }
    forgetOthers(v, slot);
    return true;
}

std::optional<QString> passwordIn(Vault v, const Slot& slot) {
    // None, or an unknown marker, gives nullopt.
    if (v == Vault::Keychain) return keychainRead(slot);
    if (v == Vault::File) return readPasswordFile(slot);
    return std::nullopt;
}

} // namespace

// All the files lie in Db::dataFolder(), so each data folder has its own connection file and
// password files.
QString filePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-server.ini")); }
QString passwordFilePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-server.key")); }
QString webPasswordFilePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-server-web.key")); }
QString replicationPasswordFilePath(Replication which) {
    return QDir(Db::dataFolder()).filePath(which == Replication::Up ? QStringLiteral("kxr-server-up.key") : QStringLiteral("kxr-server-down.key"));
}
bool configured() { return QFile::exists(filePath()); }
void setKeychainEnabled(bool on) { g_keychain = on; }

// Fields are checked in order and the first bad one is reported with its box name; a host,
// database or user of only spaces counts as empty.
std::optional<Refusal> check(const Settings& s) {
    if (s.host.trimmed().isEmpty()) return Refusal{QStringLiteral("host"), QStringLiteral("服务器不可为空！")};
    if (s.port < 1 || s.port > 65535) return Refusal{QStringLiteral("port"), QStringLiteral("端口号不正确！")};
    if (s.database.trimmed().isEmpty()) return Refusal{QStringLiteral("database"), QStringLiteral("数据库名称不可为空！")};
    if (s.user.trimmed().isEmpty()) return Refusal{QStringLiteral("user"), QStringLiteral("用户名不可为空！")};
    return std::nullopt;
}

std::optional<Settings> read(QString* why) {
    if (!configured()) return std::nullopt;
    QSettings ini(filePath(), QSettings::IniFormat);
    Settings s;
    bool portOk = false;
    s.host = ini.value(QStringLiteral("server/host")).toString().trimmed();
    // The port is parsed from text so a non-number clears portOk; a missing port reads as 5432.
    s.port = ini.value(QStringLiteral("server/port"), 5432).toString().toInt(&portOk);
    s.database = ini.value(QStringLiteral("server/database")).toString().trimmed();
    s.user = ini.value(QStringLiteral("server/user")).toString().trimmed();
    // The same check() that write() uses, so a hand-edited file with an empty field or bad port is
    // refused as incomplete.
    if (ini.status() != QSettings::NoError || !portOk || check(s)) {
        if (why) *why = QStringLiteral("数据库连接设置文件不完整：") + QDir::toNativeSeparators(filePath());
        return std::nullopt;
    }
    return s;
}

QString password(Vault* where) {
    QSettings ini(filePath(), QSettings::IniFormat);
    const Vault v = vaultOf(ini.value(QStringLiteral("server/password")).toString());
    const std::optional<QString> pw = passwordIn(v, shopSlot());
    // None when the marked place held nothing, so a caller can tell a found password from a
    // missing one.
    if (where) *where = pw ? v : Vault::None;
    return pw.value_or(QString());
}

bool write(const Settings& s, const QString& password, QString* why) {
    // Refused before anything is written, so the old settings stay.
    if (auto r = check(s)) {
        if (why) *why = r->text;
        return false;
    }
    return keep(shopSlot(), password,
                {{QStringLiteral("server/host"), s.host.trimmed()},
                 {QStringLiteral("server/port"), s.port},
                 {QStringLiteral("server/database"), s.database.trimmed()},
                 {QStringLiteral("server/user"), s.user.trimmed()}},
                why);
}

std::optional<Login> webLogin() {
    if (!configured()) return std::nullopt;
    QSettings ini(filePath(), QSettings::IniFormat);
    const QString user = ini.value(QStringLiteral("web/user")).toString().trimmed();
    const auto pw = passwordIn(vaultOf(ini.value(QStringLiteral("web/password")).toString()), webSlot());
    // Both a user and a found password are needed; a login saved with an empty password is marked
    // "none" and so reads back as nullopt.
    if (user.isEmpty() || !pw) return std::nullopt;
    return Login{user, *pw};
}

bool setWebLogin(const Login& login, QString* why) {
    return keep(webSlot(), login.password, {{QStringLiteral("web/user"), login.user.trimmed()}}, why);
}

std::optional<Login> replicationLogin(Replication which) {
    if (!configured()) return std::nullopt;
    const Slot slot = replicationSlot(which);
    QSettings ini(filePath(), QSettings::IniFormat);
    // The slot word is the INI group, e.g. "chainup/user" and "chainup/password" for Up.
    const QString user = ini.value(slot.word + QStringLiteral("/user")).toString().trimmed();
    const auto pw = passwordIn(vaultOf(ini.value(slot.word + QStringLiteral("/password")).toString()), slot);
    if (user.isEmpty() || !pw) return std::nullopt;
    return Login{user, *pw};
}

bool setReplicationLogin(Replication which, const Login& login, QString* why) {
    const Slot slot = replicationSlot(which);
    return keep(slot, login.password, {{slot.word + QStringLiteral("/user"), login.user.trimmed()}}, why);
}

bool remove(QString* why) {
    // Every slot's keychain entry and file are cleared with failures ignored; only an existing
    // connection file that cannot be deleted is reported.
    for (const Slot& slot : {shopSlot(), webSlot(), replicationSlot(Replication::Up), replicationSlot(Replication::Down)}) {
        if (g_keychain) keychainForget(slot);
        QFile::remove(slot.file);
    }
    if (QFile::exists(filePath()) && !QFile::remove(filePath())) {
        if (why) *why = QStringLiteral("无法删除数据库连接设置：") + QDir::toNativeSeparators(filePath());
        return false;
    }
    return true;
}

} // namespace Server
