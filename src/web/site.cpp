/*
 * Answers each HTTP request of the web view. handle opens the database through the Options
 * callback (static files excepted), calls route, turns exceptions into plain-text replies, closes
 * the database and adds the same headers to every reply. route serves static files, login and
 * logout, then requires a live session. It reads the operator's rights and the page inside one
 * transaction, checks the path against Pages::allowed and applies head office's 门店 choice. The
 * result is wrapped by framed. The sessions_ and lockout_ members carry login state from one
 * request to the next.
 */
#include "web/site.h"
#include "domain/admin/accounts.h"
#include "domain/chain/books.h"
#include "data/clock.h"
#include "data/db.h"
#include "web/html.h"
#include "domain/web/ownerview.h"
#include "web/pages.h"

#include <QFile>
#include <QUrl>

namespace Web {
namespace {

using Html::escaped;

// Uses 303 so a browser follows a POST with a GET to the new address.
Reply redirect(const QString& to) {
    Reply r;
    r.status = 303;
    r.headers << std::pair{QByteArray("Location"), to.toUtf8()};
    return r;
}

Reply plain(int status, const QString& text) {
    Reply r;
    r.status = status;
    r.type = "text/plain; charset=utf-8";
    r.body = text.toUtf8();
    return r;
}

// HttpOnly keeps the token from page scripts, and SameSite=Strict keeps it off cross-site
// requests. Secure is added only when the options say so, and clear adds Max-Age=0 so the browser
// drops the cookie.
QByteArray cookie(const QString& token, bool secure, bool clear) {
    QByteArray c = CookieName + '=' + token.toLatin1() + "; Path=/; HttpOnly; SameSite=Strict";
    if (secure) c += "; Secure";
    if (clear) c += "; Max-Age=0";
    return c;
}

// The shop name follows the title after " - " when it is known; the whole title is escaped.
QString head(const QString& title, const QString& shop) {
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<meta name=\"referrer\" content=\"same-origin\">"
                          "<title>%1</title><link rel=\"stylesheet\" href=\"/static/kxr.css\"></head>")
        .arg(escaped(shop.isEmpty() ? title : title + QStringLiteral(" - ") + shop));
}

// Head office's 门店 choice in a page's address: "" the whole chain, "-" head office's own,
// else the shop's code.
QString keyOf(const Chain::Books& b) {
    return b.which == Chain::Books::Whole ? QString() : b.which == Chain::Books::Own ? QStringLiteral("-") : b.shop;
}
// index points into choices and stays 0 when md matches none. With no choices the viewer reads its
// own books, and key() is empty, so links carry no md.
struct Chosen {
    QList<Chain::BooksChoice> choices;   // none but at head office
    int index = 0;
    Chain::Books books() const { return choices.isEmpty() ? Chain::Books::own() : choices[index].books; }
    QString key() const { return choices.isEmpty() ? QString() : keyOf(books()); }
};

// A page in the frame every screen shares: the shop, the menu the operator may use, logout;
// at head office the 门店 choice, which the menu's links keep.
QByteArray framed(const Pages::Page& p, const QString& path, const OwnerView::Viewer& v, const QString& shop,
                  const Chosen& chosen = {}) {
    QString h = head(p.title, shop);
    h += QStringLiteral("<body><header><div class=\"top\"><span class=\"shop\">%1</span>"
                        "<form method=\"post\" action=\"/logout\" class=\"logout\"><span id=\"who\">%2</span>"
                        "<button type=\"submit\" id=\"tc\">退出</button></form></div><nav>")
             .arg(escaped(shop), escaped(v.name));
    // Every menu link keeps the percent-encoded md key, so moving between pages keeps the chosen
    // shop.
    const QString keep = chosen.key().isEmpty()
                             ? QString()
                             : QStringLiteral("?md=") + QString::fromUtf8(QUrl::toPercentEncoding(chosen.key()));
    for (const Pages::Entry& e : Pages::entries())
        if (e.allowed(v))
            h += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                     .arg(e.path + keep, e.path == path ? QStringLiteral(" class=\"on\"") : QString(), escaped(e.caption));
    h += QStringLiteral("</nav>");
    // The shop selector posts back to the current path by GET; the option matching index is marked
    // selected.
    if (!chosen.choices.isEmpty()) {
        h += QStringLiteral("<form method=\"get\" action=\"%1\" id=\"md-form\"><label for=\"md\">门店</label><select id=\"md\" name=\"md\">")
                 .arg(escaped(path));
        for (int i = 0; i < chosen.choices.size(); ++i)
            h += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                     .arg(escaped(keyOf(chosen.choices[i].books)), i == chosen.index ? QStringLiteral(" selected") : QString(),
                          escaped(chosen.choices[i].caption));
        h += QStringLiteral("</select><button type=\"submit\" id=\"md-go\">查看</button></form>");
    }
    // The page body goes in unescaped, so each Pages function must escape its own text.
    h += QStringLiteral("</header><main><h1>%1</h1>%2</main>"
                        "<footer>只读查看，数据以本店电脑上的为准</footer>"
                        "<script src=\"/static/chart.js\"></script><script src=\"/static/kxr.js\"></script></body></html>")
             .arg(escaped(p.title), p.body);
    return h.toUtf8();
}

// The login page still renders when the shop name cannot be read; it then shows a default caption.
QString shopNameOr() {
    try {
        return OwnerView::shopName();
    } catch (const Db::Error&) {
        return {};
    }
}

} // namespace

Site::Site(Options o) : o_(std::move(o)) {}

QList<std::pair<QByteArray, QByteArray>> Site::safetyHeaders() {
    return {{"Content-Security-Policy",
             "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
             "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "same-origin"},
            {"Cache-Control", "no-store"}};
}

// The Origin's host and port must equal the Host header, and a missing Host fails the check.
bool Site::sameOrigin(const Request& r) const {
    // A form posted from another site carries its Origin; browsers that send none are older ones.
    if (r.origin.isEmpty()) return true;
    const QUrl origin(r.origin);
    return origin.isValid() && !r.host.isEmpty() && origin.authority() == r.host;
}

Reply Site::handle(const Request& r) {
    Reply out;
    // The stylesheet and scripts need no database.
    const bool connects = bool(o_.open) && !r.path.startsWith(QStringLiteral("/static/"));
    try {
        if (connects) {
            QString why;
            if (!o_.open(&why)) {
                out = plain(503, QStringLiteral("数据库无法打开：") + why);
            } else {
                out = route(r);
            }
        } else {
            out = route(r);
        }
    } catch (const Db::Error& e) {
        out = plain(500, QStringLiteral("错误：") + e.text());
    } catch (const Db::Cancelled&) {
        out = plain(503, QStringLiteral("查询已取消"));
    } catch (const std::exception&) {
        out = plain(500, QStringLiteral("错误：服务器内部错误"));
    }
    // close runs after any exception has been turned into a reply, and only when open was
    // attempted.
    if (connects && o_.close) o_.close();
    out.headers << safetyHeaders();
    return out;
}

Reply Site::route(const Request& r) {
    if (r.path.startsWith(QStringLiteral("/static/"))) {
        if (r.method != u"GET" && r.method != u"HEAD") return plain(405, QStringLiteral("不支持的请求"));
        // Strips the eight characters of "/static/", leaving only the file name for staticFile.
        return staticFile(r.path.mid(8));
    }
    if (r.path == u"/login") {
        if (r.method == u"POST") return login(r);
        if (r.method != u"GET") return plain(405, QStringLiteral("不支持的请求"));
        // A visitor who already has a live session is sent home rather than shown the form.
        if (!sessions_.who(r.token, Clock::now()).isEmpty()) return redirect(QStringLiteral("/"));
        return loginPage({}, {});
    }
    if (r.path == u"/logout") {
        if (r.method != u"POST") return plain(405, QStringLiteral("不支持的请求"));
        return logout(r);
    }
    // who also refreshes the session, so every page request counts as activity.
    const QString name = sessions_.who(r.token, Clock::now());
    if (name.isEmpty()) {
        // No page without a session: a browser goes to the login, anything else is refused.
        if (r.method == u"GET") return redirect(QStringLiteral("/login"));
        return plain(401, QStringLiteral("请先登录"));
    }
    if (r.method != u"GET") return plain(405, QStringLiteral("只能查看，不能修改"));
    Db::Transaction snapshot;   // one moment for every figure of the page
    const std::optional<OwnerView::Viewer> v = OwnerView::viewerOf(name);
    // An operator who no longer yields a viewer loses every session and goes back to the login.
    if (!v) {
        sessions_.closeAll(name);
        return redirect(QStringLiteral("/login"));
    }
    if (!Pages::allowed(r.path, *v)) {
        bool known = false;
        // A known path that is refused gets a framed 403, while an unknown path gets a plain 404.
        for (const Pages::Entry& e : Pages::entries()) known = known || e.path == r.path;
        if (!known) return plain(404, QStringLiteral("没有这个页面"));
        Pages::Page p{QStringLiteral("没有权限"), QStringLiteral("<p class=\"note\" id=\"denied\">您没有查看本页的权限！</p>")};
        Reply out;
        out.status = 403;
        out.body = framed(p, r.path, *v, OwnerView::shopName());
        return out;
    }
    const QDate today = Clock::today();
    // Head office reads the whole chain, its own books or one shop's, as its reports do.
    Chosen chosen;
    chosen.choices = Chain::booksChoices();
    // The key is cut to 20 characters, and the last choice whose key matches it wins.
    const QString md = r.params.value(QStringLiteral("md")).left(20);
    for (int i = 0; i < chosen.choices.size(); ++i)
        if (keyOf(chosen.choices[i].books) == md) chosen.index = i;
    Pages::Page p;
    {
        // The chosen books' schemas apply only within this block, while the page body is built.
        const Db::Reading books(chosen.books().schemas());
        // Debts and stock alerts meet slips by number and limits by one shop's stock.
        if (chosen.books().which == Chain::Books::Whole && (r.path == u"/low" || r.path == u"/debts"))
            p = {r.path == u"/low" ? QStringLiteral("库存报警") : QStringLiteral("往来账款"),
                 QStringLiteral("<p class=\"note\" id=\"one-shop\">请选择总部或一个门店查看。</p>")};
        else if (r.path == u"/") p = Pages::today(*v, today);
        else if (r.path == u"/overview") p = Pages::overview(*v, today);
        else if (r.path == u"/stock") p = Pages::stock(*v, r.params.value(QStringLiteral("q")).left(40));
        else if (r.path == u"/low") p = Pages::low(*v, today);
        else if (r.path == u"/debts") p = Pages::debts(*v, today);
        else {
            const int days = r.params.value(QStringLiteral("days")).toInt();
            // Any days value other than 1 or 30, including a missing one that toInt turns into 0,
            // becomes 7.
            p = Pages::journal(*v, today, days == 1 || days == 30 ? days : 7);
        }
    }
    Reply out;
    out.body = framed(p, r.path, *v, OwnerView::shopName(), chosen);
    // The snapshot is committed only after the frame is built. An exception before this point
    // leaves the transaction uncommitted.
    snapshot.commit();
    return out;
}

Reply Site::loginPage(const QString& message, const QString& name, int status) {
    const QString shop = shopNameOr();
    QString h = head(QStringLiteral("登录"), shop);
    h += QStringLiteral("<body class=\"login\"><main><h1>%1</h1><p class=\"sub\">手机查看 · 请用本店软件的操作员登录</p>")
             .arg(escaped(shop.isEmpty() ? QStringLiteral("柯星软件") : shop));
    // The message is escaped, and so is the refilled operator name below, since both can echo
    // request text.
    if (!message.isEmpty()) h += QStringLiteral("<p class=\"error\" id=\"message\">%1</p>").arg(escaped(message));
    h += QStringLiteral("<form method=\"post\" action=\"/login\" id=\"login\">"
                        "<label for=\"name\">操作员</label><input id=\"name\" name=\"name\" value=\"%1\" autocomplete=\"username\" "
                        "autocapitalize=\"off\" maxlength=\"50\" required>"
                        "<label for=\"password\">密码</label><input id=\"password\" name=\"password\" type=\"password\" "
                        "autocomplete=\"current-password\" maxlength=\"100\">"
                        "<button type=\"submit\" id=\"dl\">登录</button></form></main></body></html>")
             .arg(escaped(name));
    Reply r;
    r.status = status;
    r.body = h.toUtf8();
    return r;
}

Reply Site::login(const Request& r) {
    // A login posted with a different Origin is refused before any name or password is read.
    if (!sameOrigin(r)) return plain(403, QStringLiteral("请求来源不符"));
    const QString name = r.params.value(QStringLiteral("name")).trimmed().left(50);
    const QString password = r.params.value(QStringLiteral("password")).left(100);
    const QDateTime now = Clock::now();
    // The wait is checked before the password, so during a wait even the right password gets 429.
    if (const int wait = lockout_.waitSeconds(name, r.address, now); wait > 0)
        return loginPage(QStringLiteral("密码错误次数过多，请%1秒后再试！").arg(wait), name, 429);
    // An empty name is refused without counting a failure against the address.
    if (name.isEmpty()) return loginPage(QStringLiteral("操作员不可为空！"), name, 401);
    // Any result other than Ok counts as a failure under both lockout keys.
    if (Accounts::login(name, password) != Accounts::Login::Ok) {
        lockout_.failed(name, r.address, now);
        return loginPage(QStringLiteral("操作员或密码错误！"), name, 401);
    }
    // Success clears both counters: this name from this address, and the address on its own.
    lockout_.succeeded(name, r.address);
    Reply out = redirect(QStringLiteral("/"));
    out.headers << std::pair{QByteArray("Set-Cookie"), cookie(sessions_.open(name, now), o_.secure, false)};
    return out;
}

Reply Site::logout(const Request& r) {
    if (!sameOrigin(r)) return plain(403, QStringLiteral("请求来源不符"));
    // Only the presented token ends here; the operator's other sessions stay open.
    sessions_.close(r.token);
    Reply out = redirect(QStringLiteral("/login"));
    out.headers << std::pair{QByteArray("Set-Cookie"), cookie(QString(), o_.secure, true)};
    return out;
}

Reply Site::staticFile(const QString& name) {
    Reply r;
    // chart.js is read from the configured path on disk, and the 404 names that path.
    if (name == u"chart.js") {
        QFile f(o_.chartJs);
        if (!f.open(QIODevice::ReadOnly)) return plain(404, QStringLiteral("缺少 Chart.js（libjs-chart.js）：") + o_.chartJs);
        r.body = f.readAll();
        r.type = "text/javascript; charset=utf-8";
        return r;
    }
    static const QHash<QString, QByteArray> own = {{QStringLiteral("kxr.css"), "text/css; charset=utf-8"},
                                                   {QStringLiteral("kxr.js"), "text/javascript; charset=utf-8"}};
    // Only the names in this table are served, from the built-in :/web/ resources; any other name
    // gets 404.
    if (!own.contains(name)) return plain(404, QStringLiteral("没有这个文件"));
    QFile f(QStringLiteral(":/web/") + name);
    if (!f.open(QIODevice::ReadOnly)) return plain(404, QStringLiteral("没有这个文件"));
    r.body = f.readAll();
    r.type = own.value(name);
    return r;
}

} // namespace Web
