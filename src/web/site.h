#pragma once
// The web view's pages, apart from HTTP: a request as values in, a reply as values out. Runs
// on the thread that owns the database connection; kxr-web's server hands each request here.
#include "web/sessions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace Web {

struct Request {
    QString method;                   // "GET", "POST", …
    QString path;
    QHash<QString, QString> params;   // query and form fields
    QString token;                    // the session cookie's value
    QString address;                  // the client's
    QString origin;                   // the Origin header, when the browser sent one
    QString host;                     // the Host header
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray type = "text/html; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers;
};

inline const QByteArray CookieName = "kxrweb";

class Site {
public:
    struct Options {
        QString chartJs;     // Chart.js as Debian installs it
        bool secure = false; // served over TLS: the cookie is sent over TLS only
        // Opens and closes the database around each page, so that a restore, a compaction or
        // an upgrade by the program is seen at once; the test opens its own.
        std::function<bool(QString*)> open;
        std::function<void()> close;
    };
    explicit Site(Options o);
    // Never throws: an error of the database or of a stored row shows as a page.
    Reply handle(const Request& r);

    // The headers every reply carries (content security policy and the like).
    static QList<std::pair<QByteArray, QByteArray>> safetyHeaders();

private:
    Reply route(const Request& r);
    Reply loginPage(const QString& message, const QString& name, int status = 200);
    Reply login(const Request& r);
    Reply logout(const Request& r);
    Reply staticFile(const QString& path);
    bool sameOrigin(const Request& r) const;

    Options o_;
    Sessions sessions_;
    Lockout lockout_;
};

} // namespace Web
