#pragma once
// Who is logged in to the web view, and the wait after wrong passwords. Kept in memory only:
// a restart of kxr-web logs everyone out. Used on one thread (the one that owns the
// connection); times come from the caller, so a test can move the clock.
#include <QDateTime>
#include <QHash>
#include <QString>

namespace Web {

class Sessions {
public:
    // A session ends after this long without a page, and in any case this long after login.
    static constexpr int IdleMinutes = 120;
    static constexpr int MaxHours = 12;
    // A new session of the operator: its token (unguessable, 256 random bits, URL-safe).
    QString open(const QString& name, const QDateTime& now);
    // The operator of a live session, which the request keeps alive; "" when none.
    QString who(const QString& token, const QDateTime& now);
    void close(const QString& token);
    // Ends every session of the operator (gone, or its password changed).
    void closeAll(const QString& name);

private:
    struct Session {
        QString name;
        QDateTime started, seen;
    };
    QHash<QString, Session> live_;
};

// Wrong passwords: after a few tries of one name from one address (or many of any name from
// one address) every further try waits, twice as long after each failure, up to a cap. The
// right password in the meantime is refused too, so guessing is slowed, not only reported.
class Lockout {
public:
    static constexpr int FreeTries = 3;          // of one name from one address
    static constexpr int FreeTriesAnyName = 10;  // from one address
    static constexpr int FirstWaitSeconds = 30;
    static constexpr int MaxWaitSeconds = 15 * 60;
    // Seconds to wait before the next try; 0 when it may be tried now.
    int waitSeconds(const QString& name, const QString& address, const QDateTime& now) const;
    void failed(const QString& name, const QString& address, const QDateTime& now);
    void succeeded(const QString& name, const QString& address);

private:
    struct Record {
        int failures = 0;
        QDateTime last;
    };
    int waitOf(const QString& key, int freeTries, const QDateTime& now) const;
    void count(const QString& key, const QDateTime& now);
    QHash<QString, Record> records_;
};

} // namespace Web
