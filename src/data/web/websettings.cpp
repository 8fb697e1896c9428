/*
 * Reads, checks and writes the web view's listening settings, kept in an INI file in the data
 * folder. read() falls back to the Listen default for each missing key. write() runs check()
 * before it touches the file, so a refused setting is never stored. check() tests the address form
 * and port range, requires certificate and key together, and requires each given file to exist.
 */
#include "data/web/websettings.h"
#include "data/db.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace WebSettings {

QString filePath() { return QDir(Db::dataFolder()).filePath(QStringLiteral("kxr-web.ini")); }

Listen read() {
    QSettings ini(filePath(), QSettings::IniFormat);
    Listen l;
    l.address = ini.value(QStringLiteral("web/address"), l.address).toString().trimmed();
    bool ok = false;
    // The port is read as text and converted. A non-number such as "abc" keeps 8080, while the int
    // stored by write() reads back unchanged.
    const int port = ini.value(QStringLiteral("web/port"), l.port).toString().toInt(&ok);
    if (ok) l.port = port;
    l.certificate = ini.value(QStringLiteral("web/certificate")).toString().trimmed();
    l.key = ini.value(QStringLiteral("web/key")).toString().trimmed();
    return l;
}

bool write(const Listen& l, QString* why) {
    // Example: port 0 stops here with the port refusal's text, and the file is left untouched.
    if (const auto r = check(l)) {
        if (why) *why = r->text;
        return false;
    }
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("web/address"), l.address.trimmed());
    ini.setValue(QStringLiteral("web/port"), l.port);
    ini.setValue(QStringLiteral("web/certificate"), l.certificate.trimmed());
    ini.setValue(QStringLiteral("web/key"), l.key.trimmed());
    // sync() writes now so that status() reports a failed write here instead of at destruction.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (why) *why = QStringLiteral("无法保存手机查看设置：") + QDir::toNativeSeparators(filePath());
        return false;
    }
    return true;
}

namespace {

// A numeric IPv4 or IPv6 address: the web view listens on one address, never on a name.
bool isAddress(const QString& text) {
    static const QRegularExpression v4(QStringLiteral("^(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    // The second form accepts hex digits, colons and dots, 2 to 45 characters, with at least one
    // colon: "::1" passes, "abc" does not.
    return v4.match(text).hasMatch() || (text.contains(u':') && v6.match(text).hasMatch());
}

} // namespace

std::optional<Refusal> check(const Listen& l) {
    if (!isAddress(l.address.trimmed()))
        return Refusal{QStringLiteral("address"), QStringLiteral("地址不正确！")};
    // 0 and 65536 are refused; 1 and 65535 pass.
    if (l.port < 1 || l.port > 65535) return Refusal{QStringLiteral("port"), QStringLiteral("端口号不正确！")};
    // When only one of the two is filled in, the refusal names the empty box.
    if (l.certificate.isEmpty() != l.key.isEmpty())
        return Refusal{l.certificate.isEmpty() ? QStringLiteral("certificate") : QStringLiteral("key"),
                       QStringLiteral("证书文件和私钥文件要一起填写！")};
    if (!l.certificate.isEmpty() && !QFileInfo(l.certificate).isFile())
        return Refusal{QStringLiteral("certificate"), QStringLiteral("证书文件不存在！")};
    if (!l.key.isEmpty() && !QFileInfo(l.key).isFile())
        return Refusal{QStringLiteral("key"), QStringLiteral("私钥文件不存在！")};
    return std::nullopt;
}

} // namespace WebSettings
