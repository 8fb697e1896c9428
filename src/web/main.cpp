// kxr-web: the owner's read-only view of the shop for a phone's browser, over the same data
// layer as the program. Started by hand, by the systemd user unit, or from 系统 → 手机查看.
#include "data/db.h"
#include "web/site.h"
#include "web/webserver.h"
#include "data/web/websettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// The signal handler only sets this atomic flag; a timer in the event loop reads it.
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

// Each message is one line, flushed at once, because the desktop program reads the first line to
// learn the listening address.
void say(const QString& line, FILE* to = stdout) {
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same data folder as the program's.
    QCoreApplication::setOrganizationName(QStringLiteral("Kexing"));
    QCoreApplication::setApplicationName(QStringLiteral("kxr"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("柯星软件 手机查看（只读）"));
    args.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("监听的地址（默认取手机查看设置，再默认 127.0.0.1）"), QStringLiteral("ip"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("端口（0：任一空闲端口）"), QStringLiteral("n"));
    const QCommandLineOption cert(QStringLiteral("certificate"), QStringLiteral("TLS 证书文件（PEM）"), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS 私钥文件（PEM）"), QStringLiteral("file"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("便携版的程序文件夹（数据库所在）"), QStringLiteral("dir"));
    const QCommandLineOption chart(QStringLiteral("chartjs"), QStringLiteral("Chart.js 文件"), QStringLiteral("file"),
                                   QStringLiteral("/usr/share/javascript/chart.js/chart.min.js"));
    args.addOptions({address, port, cert, key, folder, chart});
    args.process(app);

    // A relative folder is made absolute before the database is looked up.
    if (args.isSet(folder)) Db::setProgramFolder(QDir(args.value(folder)).absolutePath());
    // The saved settings come first, and each option given on the command line overrides its own
    // field.
    WebSettings::Listen l = WebSettings::read();
    if (args.isSet(address)) l.address = args.value(address);
    if (args.isSet(port)) l.port = args.value(port).toInt();
    if (args.isSet(cert)) l.certificate = args.value(cert);
    if (args.isSet(key)) l.key = args.value(key);
    WebSettings::Listen checked = l;
    // The check is given 1 in place of 0 so that it does not refuse a command-line port of 0,
    // while the server still gets 0; a saved 0 is checked as it is.
    if (args.isSet(port) && args.value(port) == u"0") checked.port = 1;   // any free port
    // A refused setting exits with 2 and other failures with 1; the messages go to stderr, where
    // the desktop program takes its reason from.
    if (const auto r = WebSettings::check(checked)) {
        say(QStringLiteral("kxr-web：") + r->text, stderr);
        return 2;
    }
    // A missing Chart.js only warns; the pages are still served, without charts.
    if (!QFileInfo::exists(args.value(chart)))
        say(QStringLiteral("kxr-web：找不到 Chart.js（%1），图表将不显示；请安装 libjs-chart.js").arg(args.value(chart)), stderr);

    // Nothing is ever written: the file opened read-only, on the server the read-only login.
    Db::setReadOnly(true);
    QString why;
    // A trial open proves the database can be reached before listening starts, then closes it
    // again; afterwards the site opens and closes it through o.open and o.close.
    if (!Db::open(&why)) {
        say(QStringLiteral("kxr-web：数据库无法打开：") + why, stderr);
        return 1;
    }
    Db::close();

    Web::Site::Options o;
    o.chartJs = args.value(chart);
    o.secure = l.tls();
    o.open = [](QString* w) { return Db::open(w); };
    o.close = [] { Db::close(); };
    Web::Site site(o);
    Web::HttpServer http(site, &app);
    if (!http.start(l, &why)) {
        say(QStringLiteral("kxr-web：") + why, stderr);
        return 1;
    }
    // An IPv6 address contains colons, so it is bracketed in the URL; for example, ::1 becomes
    // [::1].
    const QString host = l.address.contains(u':') ? u'[' + l.address + u']' : l.address;
    // http.port() gives the port actually bound, which matters when 0 asked for any free port.
    say(QStringLiteral("kxr-web：手机查看已启动 %1://%2:%3/").arg(l.tls() ? QStringLiteral("https") : QStringLiteral("http"), host).arg(http.port()));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer watch;
    // Every 200 ms the flag is checked and the loop exits with 0, so the shutdown runs inside the
    // event loop rather than in the handler.
    QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
        if (g_stop) app.exit(0);
    });
    watch.start(200);
    const int rc = app.exec();
    // The server is stopped after the loop ends, and the final line reports the stop.
    http.stop();
    say(QStringLiteral("kxr-web：已停止"));
    return rc;
}
