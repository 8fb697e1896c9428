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

bool g_keychain = true;

const QString Service = QStringLiteral("kxr");
const QByteArray Scramble = QByteArrayLiteral("kxr-server-password-v1");
const QByteArray FileMark = QByteArrayLiteral("kxr1:");

// One entry per data folder, so two portable copies keep their own passwords.
QString keychainKey() { return QStringLiteral("server:") + QFileInfo(filePath()).absoluteFilePath(); }

// Runs a keychain job to its end; the jobs answer through the event loop (D-Bus on Linux).
bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setKey(keychainKey());
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);   // a keyring that never answers
    job.start();
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

bool keychainWrite(const QString& password) {
    QKeychain::WritePasswordJob job(Service);
    job.setTextData(password);
    return runJob(job);
}

std::optional<QString> keychainRead() {
    QKeychain::ReadPasswordJob job(Service);
    if (!runJob(job)) return std::nullopt;
    return job.textData();
}

void keychainForget() {
    QKeychain::DeletePasswordJob job(Service);
    runJob(job);
}

// Not encryption: the key is in the program. It keeps the password from showing in an editor
// or a search over the disk.
QByteArray xorStream(const QByteArray& data, const QByteArray& salt) {
    QByteArray out = data;
    QByteArray block;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i % 32 == 0)
            block = QCryptographicHash::hash(Scramble + salt + QByteArray::number(i / 32), QCryptographicHash::Sha256);
        out[i] = char(out[i] ^ block[i % 32]);
    }
    return out;
}

bool writePasswordFile(const QString& password, QString* why) {
    QByteArray salt(8, '\0');
    for (char& c : salt) c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray text = FileMark + (salt + xorStream(password.toUtf8(), salt)).toBase64() + '\n';
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile f(passwordFilePath());
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && f.setPermissions(ownerOnly)
                    && f.write(text) == text.size() && f.flush();
    if (!ok && why) *why = QStringLiteral("无法保存密码文件：") + f.errorString();
    return ok;
}

std::optional<QString> readPasswordFile() {
    QFile f(passwordFilePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = f.read(4096).trimmed();
    if (!text.startsWith(FileMark)) return std::nullopt;
    const auto raw = QByteArray::fromBase64Encoding(text.mid(FileMark.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!raw || raw.decoded.size() < 8) return std::nullopt;
    return QString::fromUtf8(xorStream(raw.decoded.mid(8), raw.decoded.left(8)));
}

Vault vaultOf(const QString& word) {
    if (word == u"keychain") return Vault::Keychain;
    if (word == u"file") return Vault::File;
    return Vault::None;
}

QString wordOf(Vault v) {
    return v == Vault::Keychain ? QStringLiteral("keychain") : v == Vault::File ? QStringLiteral("file") : QStringLiteral("none");
}

} // namespace

QString filePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-server.ini")); }
QString passwordFilePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-server.key")); }
bool configured() { return QFile::exists(filePath()); }
void setKeychainEnabled(bool on) { g_keychain = on; }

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
    s.port = ini.value(QStringLiteral("server/port"), 5432).toString().toInt(&portOk);
    s.database = ini.value(QStringLiteral("server/database")).toString().trimmed();
    s.user = ini.value(QStringLiteral("server/user")).toString().trimmed();
    if (ini.status() != QSettings::NoError || !portOk || check(s)) {
        if (why) *why = QStringLiteral("数据库连接设置文件不完整：") + QDir::toNativeSeparators(filePath());
        return std::nullopt;
    }
    return s;
}

QString password(Vault* where) {
    QSettings ini(filePath(), QSettings::IniFormat);
    const Vault v = vaultOf(ini.value(QStringLiteral("server/password")).toString());
    std::optional<QString> pw;
    if (v == Vault::Keychain) pw = keychainRead();
    else if (v == Vault::File) pw = readPasswordFile();
    if (where) *where = pw ? v : Vault::None;
    return pw.value_or(QString());
}

bool write(const Settings& s, const QString& password, QString* why) {
    if (auto r = check(s)) {
        if (why) *why = r->text;
        return false;
    }
    Vault v = Vault::None;
    if (!password.isEmpty()) {
        if (g_keychain && keychainWrite(password)) {
            v = Vault::Keychain;
        } else {
            if (!writePasswordFile(password, why)) return false;
            v = Vault::File;
        }
    }
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("server/host"), s.host.trimmed());
    ini.setValue(QStringLiteral("server/port"), s.port);
    ini.setValue(QStringLiteral("server/database"), s.database.trimmed());
    ini.setValue(QStringLiteral("server/user"), s.user.trimmed());
    ini.setValue(QStringLiteral("server/password"), wordOf(v));
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (why) *why = QStringLiteral("无法保存数据库连接设置：") + QDir::toNativeSeparators(filePath());
        return false;
    }
    // One copy only: the other place may hold an older password.
    if (v != Vault::File) QFile::remove(passwordFilePath());
    if (v != Vault::Keychain && g_keychain) keychainForget();
    return true;
}

bool remove(QString* why) {
    if (g_keychain) keychainForget();
    QFile::remove(passwordFilePath());
    if (QFile::exists(filePath()) && !QFile::remove(filePath())) {
        if (why) *why = QStringLiteral("无法删除数据库连接设置：") + QDir::toNativeSeparators(filePath());
        return false;
    }
    return true;
}

} // namespace Server
