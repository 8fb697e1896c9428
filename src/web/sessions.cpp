/*
 * Keeps web logins and the delay after wrong passwords in two hash tables. Sessions maps a random
 * token to the operator and to the times of login and last request. open sweeps expired entries,
 * and who applies the same two limits and refreshes the last-seen time. Lockout counts failures
 * under two keys, name plus address and address alone. A wait grows by doubling past the free
 * tries, and waitSeconds takes the longer of the two.
 */
#include "web/sessions.h"

#include <QRandomGenerator>
#include <algorithm>

namespace Web {

QString Sessions::open(const QString& name, const QDateTime& now) {
    // 32 bytes are filled as eight quint32 values from the system generator, giving 256 random
    // bits.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    // URL-safe Base64 without padding turns the 32 bytes into a 43-character token that fits a
    // cookie unquoted.
    const QString token = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    live_.insert(token, Session{name, now, now});
    // Ended sessions go now and then, so the table does not grow without end.
    for (auto it = live_.begin(); it != live_.end();) {
        // The same idle and maximum-age rule as who, applied to all sessions whenever one opens.
        if (it->seen.secsTo(now) > IdleMinutes * 60 || it->started.secsTo(now) > MaxHours * 3600) it = live_.erase(it);
        else ++it;
    }
    return token;
}

QString Sessions::who(const QString& token, const QDateTime& now) {
    auto it = live_.find(token);
    if (token.isEmpty() || it == live_.end()) return {};
    if (it->seen.secsTo(now) > IdleMinutes * 60 || it->started.secsTo(now) > MaxHours * 3600) {
        live_.erase(it);
        return {};
    }
    // Each successful look-up moves seen forward, so the idle limit counts from the last request.
    it->seen = now;
    return it->name;
}

void Sessions::close(const QString& token) { live_.remove(token); }

void Sessions::closeAll(const QString& name) {
    for (auto it = live_.begin(); it != live_.end();) {
        if (it->name == name) it = live_.erase(it);
        else ++it;
    }
}

int Lockout::waitOf(const QString& key, int freeTries, const QDateTime& now) const {
    const auto it = records_.constFind(key);
    if (it == records_.constEnd() || it->failures < freeTries) return 0;
    // Doublings are capped at 10 before the shift, and the product at MaxWaitSeconds. For example,
    // 5 failures with 3 free tries give 30<<2, 120 s, while 8 failures give 960, capped to 900.
    const int doublings = std::min(it->failures - freeTries, 10);
    const qint64 wait = std::min<qint64>(qint64(FirstWaitSeconds) << doublings, MaxWaitSeconds);
    // The wait counts from the last failure, so the seconds left shrink as time passes.
    const qint64 left = wait - it->last.secsTo(now);
    return left > 0 ? int(left) : 0;
}

int Lockout::waitSeconds(const QString& name, const QString& address, const QDateTime& now) const {
    // The per-name key is name, newline, address; the address-only key starts with a newline. The
    // longer of the two waits applies.
    return std::max(waitOf(name + u'\n' + address, FreeTries, now), waitOf(u'\n' + address, FreeTriesAnyName, now));
}

void Lockout::count(const QString& key, const QDateTime& now) {
    Record& r = records_[key];
    ++r.failures;
    r.last = now;
}

void Lockout::failed(const QString& name, const QString& address, const QDateTime& now) {
    count(name + u'\n' + address, now);
    count(u'\n' + address, now);
}

void Lockout::succeeded(const QString& name, const QString& address) {
    records_.remove(name + u'\n' + address);
    records_.remove(u'\n' + address);
}

} // namespace Web
