/*
 * Starts chromedriver on a port found free and waits for it to answer. It then opens a WebDriver
 * session, which launches headless Chromium with a temporary profile. Each later method sends HTTP
 * requests for that session through call(). Element methods first find the element by running
 * querySelector as a script, then reuse the returned reference in element-scoped requests. Any
 * failed request records its message in error_, and a constructor that gets no session id leaves
 * ok() false. The destructor ends the session before stopping the driver process.
 */
#include "support/browser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <httplib.h>

namespace {

// Key under which the WebDriver protocol serializes an element reference inside a returned value;
// element() reads the reference id from it.
const QString ElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// Tries the two executable names in order and returns the first one found on the search path, or
// an empty string.
QString findChromium() {
    for (const QString& name : {QStringLiteral("chromium"), QStringLiteral("chromium-browser")})
        if (const QString p = QStandardPaths::findExecutable(name); !p.isEmpty()) return p;
    return {};
}

} // namespace

// Binding to port 0 lets the system pick an unused port; the server closes when s goes out of
// scope, so the number comes back unbound. Returns 0 if listening fails.
int freePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

Browser::Browser(QSize window) {
    const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
    const QString chromium = findChromium();
    // Without both programs no process is started and session_ stays empty, so ok() is false and
    // error() says why.
    if (driver.isEmpty() || chromium.isEmpty()) {
        error_ = QStringLiteral("chromium and chromium-driver are not installed (scripts/setup installs them)");
        return;
    }
    port_ = freePort();
    driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver_.setStandardOutputFile(QProcess::nullDevice());
    driver_.start(driver, {QStringLiteral("--port=%1").arg(port_), QStringLiteral("--allowed-ips=127.0.0.1")});
    if (!driver_.waitForStarted(10000)) {
        error_ = QStringLiteral("chromedriver did not start");
        return;
    }
    QElapsedTimer t;
    t.start();
    // Polls /status every 100 ms for up to 20 s until chromedriver answers 200; if it never does,
    // construction carries on and the session request below fails and records its error.
    while (t.elapsed() < 20000) {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(1);
        if (auto r = c.Get("/status"); r && r->status == 200) break;
        QThread::msleep(100);
    }
    QJsonArray args;
    for (const char* a : {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                          "--disable-background-networking", "--disable-component-update", "--disable-sync",
                          "--disable-dev-shm-usage", "--no-proxy-server", "--lang=zh-CN"})
        args.append(QString::fromLatin1(a));
    args.append(QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()));
    // profile_ is a fresh temporary directory, so each Browser starts with no cookies or history
    // from an earlier run, and the directory goes away with the object.
    args.append(QStringLiteral("--user-data-dir=") + profile_.path());
    const QJsonObject options{{QStringLiteral("binary"), chromium}, {QStringLiteral("args"), args}};
    const QJsonObject caps{{QStringLiteral("alwaysMatch"),
                            QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                                        {QStringLiteral("goog:chromeOptions"), options}}}};
    const QJsonValue v = call("POST", QStringLiteral("/session"), {{QStringLiteral("capabilities"), caps}});
    session_ = v.toObject().value(QStringLiteral("sessionId")).toString();
    // call() has already set error_ when the request failed; only a reply without an id gets this
    // generic message.
    if (session_.isEmpty() && error_.isEmpty()) error_ = QStringLiteral("no WebDriver session");
}

Browser::~Browser() {
    // Deleting the session first lets the driver close Chromium; the driver then gets 5 s to exit
    // after terminate before it is killed.
    if (!session_.isEmpty()) call("DELETE", QStringLiteral("/session/") + session_);
    if (driver_.state() != QProcess::NotRunning) {
        driver_.terminate();
        if (!driver_.waitForFinished(5000)) {
            driver_.kill();
            driver_.waitForFinished(2000);
        }
    }
}

QJsonValue Browser::call(const QByteArray& method, const QString& path, const QJsonObject& body) {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(90);
    const std::string p = path.toStdString();
    const std::string json = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    // Any method other than GET and DELETE goes as POST; with no body given it sends {}, which
    // WebDriver expects for commands such as click and clear.
    httplib::Result r = method == "GET"      ? c.Get(p.c_str())
                        : method == "DELETE" ? c.Delete(p.c_str())
                                             : c.Post(p.c_str(), json, "application/json");
    if (!r) {
        error_ = QStringLiteral("WebDriver %1 %2: no answer").arg(QString::fromLatin1(method), path);
        return {};
    }
    // WebDriver wraps every result and every error in a top-level value member. On an error, its
    // message goes into error_ and a null value is returned, which callers read as empty strings,
    // arrays or objects.
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    const QJsonValue value = answer.value(QStringLiteral("value"));
    if (r->status != 200) {
        error_ = QStringLiteral("WebDriver %1 %2: %3").arg(QString::fromLatin1(method), path,
                                                          value.toObject().value(QStringLiteral("message")).toString());
        return {};
    }
    // A new session answers with its id inside the value.
    return value;
}

void Browser::go(const QString& url) { call("POST", QStringLiteral("/session/%1/url").arg(session_), {{QStringLiteral("url"), url}}); }

QString Browser::url() { return call("GET", QStringLiteral("/session/%1/url").arg(session_)).toString(); }
QString Browser::title() { return call("GET", QStringLiteral("/session/%1/title").arg(session_)).toString(); }

QString Browser::element(const QString& css) {
    // A found element comes back as an object keyed by ElementKey; when querySelector returns
    // null, the lookup yields an empty string.
    const QJsonValue v = script(QStringLiteral("return document.querySelector(arguments[0]);"), {css});
    return v.toObject().value(ElementKey).toString();
}

bool Browser::exists(const QString& css) { return !element(css).isEmpty(); }

QString Browser::text(const QString& css) {
    return script(QStringLiteral("var e = document.querySelector(arguments[0]); return e ? e.textContent : '';"), {css}).toString();
}

void Browser::type(const QString& css, const QString& text) {
    const QString e = element(css);
    call("POST", QStringLiteral("/session/%1/element/%2/value").arg(session_, e), {{QStringLiteral("text"), text}});
}

void Browser::clear(const QString& css) {
    call("POST", QStringLiteral("/session/%1/element/%2/clear").arg(session_, element(css)));
}

void Browser::click(const QString& css) {
    call("POST", QStringLiteral("/session/%1/element/%2/click").arg(session_, element(css)));
}

QJsonValue Browser::script(const QString& js, const QJsonArray& args) {
    return call("POST", QStringLiteral("/session/%1/execute/sync").arg(session_),
                {{QStringLiteral("script"), js}, {QStringLiteral("args"), args}});
}

QList<QStringList> Browser::rows(const QString& tableCss) {
    // Only the first tBody is read; a missing table gives an empty list.
    const QJsonArray rows =
        script(QStringLiteral("var t = document.querySelector(arguments[0]); if (!t) return [];"
                              "return Array.from(t.tBodies[0].rows).map(r => Array.from(r.cells).map(c => c.textContent));"),
               {tableCss})
            .toArray();
    QList<QStringList> out;
    for (const QJsonValue& r : rows) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray()) cells << c.toString();
        out << cells;
    }
    return out;
}

QJsonArray Browser::cookies() { return call("GET", QStringLiteral("/session/%1/cookie").arg(session_)).toArray(); }

QByteArray Browser::screenshot() {
    // The screenshot arrives as base64 text in the value and is decoded to PNG bytes; a failed
    // call decodes to an empty array.
    return QByteArray::fromBase64(call("GET", QStringLiteral("/session/%1/screenshot").arg(session_)).toString().toLatin1());
}
