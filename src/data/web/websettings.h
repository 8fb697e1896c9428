#pragma once
// Where the owner's web view (kxr-web) listens, kept per PC in the data folder beside the
// program's own settings: the address and port the owner picked and an optional TLS
// certificate. Read by kxr-web at start and written by 系统 → 手机查看.
#include <QString>
#include <optional>

namespace WebSettings {

QString filePath();

struct Listen {
    QString address = QStringLiteral("127.0.0.1");   // this PC only until the owner picks the shop's network
    int port = 8080;
    QString certificate;   // PEM files; both or neither
    QString key;
    bool tls() const { return !certificate.isEmpty(); }
    bool operator==(const Listen&) const = default;
};

// Read afresh; a missing file gives the defaults.
Listen read();
// False with a reason when the file cannot be written.
bool write(const Listen& l, QString* why = nullptr);

// A refusal naming the box at fault ("address", "port", "certificate", "key"); nullopt when
// the settings can be used.
struct Refusal { QString field; QString text; };
std::optional<Refusal> check(const Listen& l);

// The address every interface listens on: only when the owner asks for it.
inline const QString AnyAddress = QStringLiteral("0.0.0.0");

} // namespace WebSettings
