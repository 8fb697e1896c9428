/*
 * Bridges cpp-httplib to Site. start builds a plain or TLS server, sets its limits, sends every
 * method and path to one handler, binds, and runs the accept loop on a thread of its own. Each
 * handler runs on one of httplib's pool threads: it copies the httplib request into a Request,
 * queues Site::handle onto the owner's thread, and blocks until the reply comes back, which put
 * then writes out. Because in-flight handlers wait on the owner's thread, stop pumps that thread's
 * events until the loop has ended.
 */
#include "web/webserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <future>
#include <httplib.h>

namespace Web {
namespace {

// Decodes the bytes as UTF-8, passing the explicit size so the whole string is taken.
QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The value of our cookie in a Cookie header ("" when absent).
QString sessionCookie(const std::string& header) {
    // For the header "a=1; kxrweb=xyz", splitting and trimming yields "kxrweb=xyz", and mid skips
    // the six-letter name plus '=' (7 characters) to give "xyz". The first matching piece wins.
    const QStringList parts = text(header).split(u';');
    for (const QString& part : parts) {
        const QString p = part.trimmed();
        if (p.startsWith(QString::fromLatin1(CookieName) + u'=')) return p.mid(CookieName.size() + 1);
    }
    return {};
}

// Headers go in first; set_content then sets the body together with the Content-Type taken from
// Reply.type.
void put(httplib::Response& res, const Reply& out) {
    res.status = out.status;
    for (const auto& [name, value] : out.headers) res.set_header(name.toStdString(), value.toStdString());
    res.set_content(out.body.toStdString(), out.type.toStdString());
}

} // namespace

HttpServer::HttpServer(Site& site, QObject* owner) : site_(site), owner_(owner) {}

HttpServer::~HttpServer() { stop(); }

Reply HttpServer::onSiteThread(const Request& r) {
    // The promise is shared with the queued lambda, so it stays alive if the wait below gives up
    // first. In that case the lambda sets a value that nobody reads.
    auto reply = std::make_shared<std::promise<Reply>>();
    std::future<Reply> answer = reply->get_future();
    Site* site = &site_;
    // QueuedConnection posts the call to owner_'s thread, so Site::handle runs there and not on
    // this pool thread. If that thread's event loop isn't running, the wait below times out.
    QMetaObject::invokeMethod(
        owner_, [site, r, reply] { reply->set_value(site->handle(r)); }, Qt::QueuedConnection);
    // With no reply after 120 seconds, the client gets a 503 with a plain-text busy message. The
    // queued call can still run later.
    if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        Reply busy;
        busy.status = 503;
        busy.type = "text/plain; charset=utf-8";
        busy.body = QStringLiteral("服务器忙，请稍后再试").toUtf8();
        return busy;
    }
    return answer.get();
}

bool HttpServer::start(const WebSettings::Listen& l, QString* why) {
    // Each failure resets server_, so a later stop() finds no server and returns at once.
    auto fail = [&](const QString& w) {
        if (why) *why = w;
        server_.reset();
        return false;
    };
    if (l.tls()) {
        // The certificate and key are given as absolute paths in the local 8-bit encoding.
        // is_valid is false when httplib could not load them.
        auto tls = std::make_unique<httplib::SSLServer>(QFileInfo(l.certificate).absoluteFilePath().toLocal8Bit().constData(),
                                                        QFileInfo(l.key).absoluteFilePath().toLocal8Bit().constData());
        if (!tls->is_valid()) return fail(QStringLiteral("证书文件或私钥文件无法使用"));
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    httplib::Server& s = *server_;
    // The pool has Threads (4) workers, so at most that many requests are being handled at a time.
    s.new_task_queue = [] { return new httplib::ThreadPool(Threads); };
    // A body over MaxBody (16 KiB) is refused by httplib and answered through the error handler
    // below.
    s.set_payload_max_length(MaxBody);
    s.set_read_timeout(TimeoutSeconds, 0);
    s.set_write_timeout(TimeoutSeconds, 0);
    s.set_keep_alive_timeout(TimeoutSeconds);
    s.set_keep_alive_max_count(50);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = text(req.method);
        r.path = text(req.path);
        // QHash::insert replaces an existing key, so for a repeated field name the last one
        // iterated wins.
        for (const auto& [k, v] : req.params) r.params.insert(text(k), text(v));
        r.token = sessionCookie(req.get_header_value("Cookie"));
        r.address = text(req.remote_addr);
        r.origin = text(req.get_header_value("Origin"));
        r.host = text(req.get_header_value("Host"));
        put(res, onSiteThread(r));
    };
    // Catch-all patterns for every method; Site decides what each path means.
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Delete(".*", handler);
    s.Patch(".*", handler);
    s.Options(".*", handler);
    // What httplib refuses by itself (a body too large, a malformed request) carries the same headers.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        for (const auto& [name, value] : Site::safetyHeaders()) res.set_header(name.toStdString(), value.toStdString());
        // An error reply with no body gets a short plain-text one: the too-large text for 413, the
        // malformed-request text for every other status.
        if (res.body.empty()) res.set_content(res.status == 413 ? "请求太大" : "请求有误", "text/plain; charset=utf-8");
    });
    // An exception escaping the handler becomes a plain-text 500.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("服务器内部错误", "text/plain; charset=utf-8");
    });
    const std::string host = l.address.toStdString();
    // bind_to_any_port returns the port it chose, or a negative value on failure; port_ keeps it
    // for port().
    if (l.port == 0) {
        port_ = s.bind_to_any_port(host);
        if (port_ < 0) return fail(QStringLiteral("无法在 %1 上监听").arg(l.address));
    } else {
        if (!s.bind_to_port(host, l.port)) return fail(QStringLiteral("无法在 %1:%2 上监听（地址不属于本机，或端口已被占用）").arg(l.address).arg(l.port));
        port_ = l.port;
    }
    // This is set before the thread starts, so a stop() called right after start() sees the loop
    // as pending.
    listening_ = true;
    // listen_after_bind blocks until stop(); clearing listening_ afterwards tells stop() the loop
    // has ended.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listening_ = false;
    });
    return true;
}

void HttpServer::stop() {
    if (!server_) return;
    // A stop before the loop runs would be lost: let it start first.
    for (int i = 0; i < 400 && listening_ && !server_->is_running(); ++i) QThread::msleep(5);
    server_->stop();
    // Requests in flight wait for their pages: serve them until the last one is answered.
    while (listening_) {
        // When stop() runs on the owner's thread, this is what runs the queued Site::handle calls.
        // Without it, the blocked handlers would wait out their 120 s and the loop would not end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    if (thread_.joinable()) thread_.join();
    // The server is released only after the loop thread has been joined.
    server_.reset();
}

} // namespace Web
