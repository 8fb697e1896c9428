#pragma once
// kxr-web's HTTP side, by cpp-httplib: listens on the address the owner picked (TLS when a
// certificate is given), limits what a request may carry, and hands each request to the Site
// on the thread that owns the database connection, waiting for its reply.
#include "web/site.h"
#include "data/web/websettings.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace httplib { class Server; }

namespace Web {

class HttpServer {
public:
    // `owner` lives on the site's thread, which must run its event loop while serving.
    HttpServer(Site& site, QObject* owner);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts listening; port 0 takes a free one. False with a reason.
    bool start(const WebSettings::Listen& l, QString* why = nullptr);
    int port() const { return port_; }
    // Stops listening and waits for the requests in flight, serving them meanwhile.
    void stop();

    // Limits of a request.
    static constexpr size_t MaxBody = 16 * 1024;
    static constexpr int Threads = 4;
    static constexpr int TimeoutSeconds = 5;

private:
    Reply onSiteThread(const Request& r);
    Site& site_;
    QObject* owner_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    int port_ = 0;
};

} // namespace Web
