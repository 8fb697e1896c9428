// The owner's web view: kxr-web started over a test database and driven with headless
// Chromium (log in, today's figures, a stock look-up and the goods below their minimum equal to
// the desktop's tables, a clerk without cost rights sees no profit, a wrong password refused,
// no page without a session), what it answers over plain HTTP (limits, headers, escaping,
// methods), a write refused by the connection it reads through, the wait after wrong
// passwords, and the two dialogs that set it up: 系统 → 手机查看 and the server's read-only
// login. Both engines.
#include "domain/admin/accounts.h"
#include "domain/admin/journal.h"
#include "ui/admin/serverwindows.h"
#include "data/db.h"
#include "data/postgres.h"
#include "data/server.h"
#include "data/session.h"
#include "ui/finance/statementwindows.h"
#include "domain/records/ledgers.h"
#include "ui/records/alertwindows.h"
#include "ui/records/overviewwindow.h"
#include "ui/records/profitwindow.h"
#include "ui/records/stockwindows.h"
#include "domain/slips/slipdomain.h"
#include "support/browser.h"
#include "support/pgcluster.h"
#include "support/testkit.h"
#include "ui/datagrid.h"
#include "ui/textgrid.h"
#include "web/sessions.h"
#include "ui/web/webwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <httplib.h>
#include <memory>

namespace {

const QString Clerk = QStringLiteral("店员");
const QString ClerkPassword = QStringLiteral("收银 abc");
const QString Markup = QStringLiteral("<img src=x onerror=alert(1)>饼干&\"'");

// kxr-web over the test's folder, on a free port of 127.0.0.1; ended when it goes.
class WebView {
public:
    explicit WebView(const QStringList& extra = {}) {
        p_.start(QStringLiteral(KXR_WEB_BIN),
                 QStringList{QStringLiteral("--folder"), Db::programFolder(), QStringLiteral("--address"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")}
                     + extra);
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine() && p_.state() != QProcess::NotRunning && t.elapsed() < 20000) p_.waitForReadyRead(100);
        first_ = QString::fromLocal8Bit(p_.readLine()).trimmed();
        const qsizetype colon = first_.lastIndexOf(u':');
        port_ = colon < 0 ? 0 : first_.mid(colon + 1).remove(u'/').toInt();
    }
    ~WebView() {
        p_.terminate();
        if (!p_.waitForFinished(10000)) p_.kill();
        p_.waitForFinished(2000);
    }
    int port() const { return port_; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString firstLine() const { return first_; }
    QString errors() { return QString::fromLocal8Bit(p_.readAllStandardError()); }

private:
    QProcess p_;
    QString first_;
    int port_ = 0;
};

httplib::Headers cookieOf(const QString& token) { return {{"Cookie", "kxrweb=" + token.toStdString()}}; }

// Logs in over plain HTTP; the session's token, "" when refused.
QString loginToken(int port, const QString& name, const QString& password) {
    httplib::Client c("127.0.0.1", port);
    const auto r = c.Post("/login", httplib::Params{{"name", name.toStdString()}, {"password", password.toStdString()}});
    if (!r || r->status != 303) return {};
    const QString cookie = QString::fromStdString(r->get_header_value("Set-Cookie"));
    return cookie.section(u';', 0, 0).section(u'=', 1);
}

QString body(const httplib::Result& r) { return r ? QString::fromStdString(r->body) : QString(); }

// A checked-out sales slip of one line (retail XSD, wholesale PFD), paid `paid` of it (in cash
// unless tenders are given).
void sale(const Slips::Kind kind, const QString& dh, const QString& customer, const QString& code,
          const QString& name, const char* sl, const char* jg, const char* cost, const char* paid,
          const QList<Slips::Tender>& tenders = {}) {
    const Decimal je = Slips::lineAmount(D(sl), D(jg));
    const Slips::SalesCost c = Slips::salesCost(D(cost), D(sl), je);
    TestDb::exec("insert into xsglc (dh, bj, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                 "values (?, 'dz', ?, ?, '瓶', ?, ?, ?, ?, ?, ?)",
                 {dh, code, name, R(sl), R(jg), qlonglong(je.raw()), R(cost), qlonglong(c.cost.raw()),
                  qlonglong(c.profit.raw())});
    Slips::Header h;
    h.number = dh;
    h.date = Clock::today().toString(Qt::ISODate);
    h.partner = customer;
    h.handler = "王小明";
    h.maker = Ledgers::Administrator;
    h.paid = D(paid);
    h.tenders = tenders;
    Slips::saveSlip(Slips::kindDesc(kind), h, true);
}

// Goods (one whose name is markup, one named only by a barcode, some out of stock, three below
// their minimum), today's sales with a debt, a purchase owed to a supplier, and a clerk who may sell and see sales
// but neither stock prices nor cost.
void fixture() {
    Session::set(Ledgers::Administrator, true, true);
    const QString day = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    auto goods = [](const char* code, const QString& name, const char* sl, const char* jg, const char* ls) {
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje, xjpf, xjls) values ('饮料', ?, ?, '瓶', ?, ?, ?, ?, ?)",
                     {code, name, R(sl), R(jg), qlonglong((D(sl) * D(jg)).round2().raw()), R(ls), R(ls)});
    };
    goods("6901234567892", "可口可乐", "48", "2.15", "3.5");
    goods("BSKL", "百事可乐", "1", "2.2", "3.5");
    goods("KQS", "矿泉水", "-2", "0.8", "2");
    goods("X<1>", Markup, "0", "1", "2");
    auto limits = [](const char* code, const char* minimum, const char* maximum) {
        TestDb::exec("update sp set kcxx=?, kcsx=? where txm=?", {R(minimum), R(maximum), code});
    };
    limits("BSKL", "6", "24");
    limits("KQS", "10", "0");
    limits("X<1>", "1", "0");
    sale(Slips::Kind::Retail, "XSD" + day + "001", "散客", "6901234567892", "可口可乐", "6", "3.5", "2.15", "21");
    sale(Slips::Kind::Retail, "XSD" + day + "002", "散客", "BSKL", "百事可乐", "1", "3.5", "2.2", "3.5",
         {{"微信", D("3.5"), "4200001234567890", {}}});
    sale(Slips::Kind::Wholesale, "PFD" + day + "001", "张三超市", "6901234567892", "可口可乐", "24", "3", "2.15", "50");
    TestDb::exec("insert into cgglc (dh, bj, txm, ppgg, dw, sl, jg, je) values (?, 'dz', 'KQS', '矿泉水', '瓶', ?, ?, ?)",
                 {"CGD" + day + "001", R("10"), R("0.8"), R("8")});
    Slips::Header p;
    p.number = "CGD" + day + "001";
    p.date = Clock::today().toString(Qt::ISODate);
    p.partner = "水厂";
    p.handler = "王小明";
    p.maker = Ledgers::Administrator;
    Slips::saveSlip(Slips::kindDesc(Slips::Kind::Purchase), p, true);
    Accounts::add(Clerk, ClerkPassword);
    Accounts::saveGrants(Clerk, {"零售开单", "销售查询"});
}

// The cells of the desktop grid's first row, by field.
QString cell(const TextGrid* g, int row, const QString& field) {
    return g->model()->data(g->model()->index(row, g->columnOf(field))).toString();
}

} // namespace

class TstWeb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noPageWithoutSession();
    void limitsAndHeaders();
    void followsTheProgramsWrites();
    void browserAdministrator();
    void browserClerkSeesNoProfit();
    void browserWrongPasswordRefused();
    void writeRefusedByTheDatabase();
    void lockout_data();
    void lockout();
    void viewDialogStartsAndStops();
    void servesTlsWithACertificate();

private:
    std::unique_ptr<TestDb> db_;
    std::unique_ptr<WebView> web_;
    std::unique_ptr<Browser> browser_;
};

void TstWeb::initTestCase() {
    db_ = std::make_unique<TestDb>();
    fixture();
    if (testOnServer()) {
        // The read-only login, made as the owner would: the server settings' button.
        MsgScript msgs;
        msgs.answer(true);
        TFsjklj1 settings;
        settings.show();
        settings.webLoginButton()->click();
        QVERIFY2(msgs.last().contains("kxr_web"), qPrintable(msgs.texts().join('|')));
        const auto login = Server::webLogin();
        QVERIFY(login && login->user == "kxr_web" && login->password.size() >= 20);
    }
    web_ = std::make_unique<WebView>();
    QVERIFY2(web_->port() > 0, qPrintable(web_->firstLine() + web_->errors()));
    browser_ = std::make_unique<Browser>();
    QVERIFY2(browser_->ok(), qPrintable(browser_->error()));
}

void TstWeb::cleanupTestCase() {
    browser_.reset();
    web_.reset();
    db_.reset();
}

void TstWeb::noPageWithoutSession() {
    httplib::Client c("127.0.0.1", web_->port());
    for (const char* path : {"/", "/overview", "/stock?q=kl", "/low", "/debts", "/journal", "/nowhere"}) {
        for (const QString& token : {QString(), QStringLiteral("forged-token")}) {
            const auto r = c.Get(path, cookieOf(token));
            QVERIFY(r);
            QCOMPARE(r->status, 303);
            QCOMPARE(r->get_header_value("Location"), std::string("/login"));
            QVERIFY(!body(r).contains("可口可乐"));
        }
    }
    // Nothing but a login is taken without a session.
    const auto post = c.Post("/stock", "q=kl", "application/x-www-form-urlencoded");
    QVERIFY(post && post->status == 401);
    // The login page needs none, nor its stylesheet and scripts.
    QCOMPARE(c.Get("/login")->status, 200);
    QCOMPARE(c.Get("/static/kxr.css")->status, 200);
    const auto chart = c.Get("/static/chart.js");
    QVERIFY(chart && chart->status == 200 && chart->body.find("Chart") != std::string::npos);
}

void TstWeb::limitsAndHeaders() {
    const QString token = loginToken(web_->port(), Ledgers::Administrator, "888");
    QVERIFY(!token.isEmpty());
    httplib::Client c("127.0.0.1", web_->port());
    const auto page = c.Get("/low", cookieOf(token));
    QVERIFY(page && page->status == 200);
    // Every text is escaped: the goods named with markup shows as its text.
    QVERIFY(body(page).contains("&lt;img src=x onerror=alert(1)&gt;饼干&amp;&quot;&#39;"));
    QVERIFY(!body(page).contains(Markup));
    QVERIFY(page->get_header_value("Content-Security-Policy").find("script-src 'self'") != std::string::npos);
    QCOMPARE(page->get_header_value("X-Frame-Options"), std::string("DENY"));
    QCOMPARE(page->get_header_value("Cache-Control"), std::string("no-store"));
    // A typed search is escaped back into its box too.
    const auto typed = c.Get("/stock?q=%22%3E%3Cscript%3E", cookieOf(token));
    QVERIFY(typed && body(typed).contains("value=\"&quot;&gt;&lt;script&gt;\"") && !body(typed).contains("\"><script>"));

    struct Case { const char* what; std::function<httplib::Result()> send; int status; };
    const std::string big(64 * 1024, 'a');
    const QList<Case> cases = {
        {"a body beyond the limit", [&] { return c.Post("/login", "name=" + big, "application/x-www-form-urlencoded"); }, 413},
        {"a write with a session", [&] { return c.Post("/stock", cookieOf(token), "q=1", "application/x-www-form-urlencoded"); }, 405},
        {"another method", [&] { return c.Delete("/", cookieOf(token)); }, 405},
        {"a login posted from another site",
         [&] {
             return c.Post("/login", {{"Origin", "http://evil.example"}}, "name=a&password=b", "application/x-www-form-urlencoded");
         },
         403},
        {"a page the operator has no menu for", [&] { return c.Get("/nowhere", cookieOf(token)); }, 404},
    };
    for (const Case& k : cases) {
        const auto r = k.send();
        QVERIFY2(r, k.what);
        QVERIFY2(r->status == k.status, qPrintable(QStringLiteral("%1: %2").arg(k.what).arg(r->status)));
    }
    // Logout ends the session on the server, not only in the browser.
    QCOMPARE(c.Post("/logout", cookieOf(token), "", "application/x-www-form-urlencoded")->status, 303);
    QCOMPARE(c.Get("/", cookieOf(token))->status, 303);
}

void TstWeb::followsTheProgramsWrites() {
    // The view reads beside the program: the program writes while it serves, and the next
    // page shows what was committed.
    const QString token = loginToken(web_->port(), Ledgers::Administrator, "888");
    httplib::Client c("127.0.0.1", web_->port());
    QVERIFY(body(c.Get("/low", cookieOf(token))).contains("百事可乐"));
    TestDb::exec("update sp set kcsl=? where txm='BSKL'", {R("12")});
    QVERIFY(!body(c.Get("/low", cookieOf(token))).contains("百事可乐"));
    TestDb::exec("update sp set kcsl=? where txm='BSKL'", {R("0")});
    QVERIFY(body(c.Get("/low", cookieOf(token))).contains("百事可乐"));
    // Out of stock without a minimum is no alert.
    TestDb::exec("update sp set kcxx=? where txm='BSKL'", {R("0")});
    QVERIFY(!body(c.Get("/low", cookieOf(token))).contains("百事可乐"));
    TestDb::exec("update sp set kcxx=? where txm='BSKL'", {R("6")});
}

void TstWeb::browserAdministrator() {
    Browser& b = *browser_;
    b.go(web_->base() + "/");
    QVERIFY(b.url().endsWith("/login"));
    b.type("#name", Ledgers::Administrator);
    b.type("#password", "888");
    b.click("#dl");
    QTRY_VERIFY2_WITH_TIMEOUT(b.exists("#today"), qPrintable(b.url() + b.text("body")), 20000);
    // The session cookie: not for scripts, not sent by other sites.
    bool found = false;
    for (const QJsonValue& v : b.cookies()) {
        const QJsonObject c = v.toObject();
        if (c.value("name").toString() != "kxrweb") continue;
        found = true;
        QVERIFY(c.value("httpOnly").toBool());
        QCOMPARE(c.value("sameSite").toString(), QStringLiteral("Strict"));
    }
    QVERIFY(found);

    // Today's figures are the profit table's for today, as the desktop shows them.
    Session::set(Ledgers::Administrator, true, true);
    TFjylr1 profit;
    profit.fromDate()->setDate(Clock::today());
    profit.toDate()->setDate(Clock::today());
    profit.show();
    profit.compute();
    const QList<QStringList> figures = {{"今日销售", cell(profit.textGrid(), 0, "xsje")},
                                        {"今日毛利", cell(profit.textGrid(), 0, "mlr")}};
    for (const QStringList& f : figures) {
        const QString shown = b.script("return Array.from(document.querySelectorAll('#today div'))"
                                       ".filter(d => d.querySelector('dt').textContent === arguments[0])"
                                       ".map(d => d.querySelector('dd').textContent)[0] || '';",
                                       {f[0]})
                                  .toString();
        QCOMPARE(shown, f[1]);
    }
    QCOMPARE(cell(profit.textGrid(), 0, "xsje"), QStringLiteral("96.5"));   // 21 + 3.5 + 72: the figures are not all zero

    // Takings: the daily closing's items for every operator.
    TFrj1 closing;
    closing.show();
    closing.operatorBox()->setCurrentIndex(0);
    closing.compute();
    const QList<QStringList> takings = b.rows("#takings");
    QCOMPARE(takings.size(), 6);
    for (int i = 0; i < takings.size(); ++i) {
        QCOMPARE(takings[i][0], cell(closing.textGrid(), i, "xm"));
        QCOMPARE(takings[i][2], cell(closing.textGrid(), i, "je"));
    }
    // Beside them the takings by method, as 日结 lists them under its balance.
    const QList<QStringList> methods = b.rows("#takings-methods");
    QCOMPARE(methods.size(), 2);
    for (int i = 0; i < methods.size(); ++i) {
        const int row = int(takings.size()) + 2 + i;
        QCOMPARE(methods[i][0], cell(closing.textGrid(), row, "xm").trimmed().remove(u'\u3000'));
        QCOMPARE(methods[i][1], cell(closing.textGrid(), row, "bs"));
        QCOMPARE(methods[i][2], cell(closing.textGrid(), row, "je"));
    }
    QCOMPARE(methods[0][0], QStringLiteral("现金"));
    QCOMPARE(methods[1][0], QStringLiteral("微信"));
    QCOMPARE(b.rows("#sales-slips").size(), 3);
    QCOMPARE(b.rows("#purchase-slips").size(), 1);

    // The stock look-up by the name's pinyin initials finds goods whose code is a barcode,
    // with the stock list's figures.
    b.go(web_->base() + "/stock");
    b.type("#q", "kl");
    b.click("#cha");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#goods"), 20000);
    const QList<QStringList> looked = b.rows("#goods");
    QCOMPARE(looked.size(), 2);
    TFkcfx1 stock;
    stock.show();
    Dataset* listed = stock.grid()->dataset();
    for (const QStringList& row : looked) {
        int at = -1;
        for (int i = 0; i < listed->recordCount(); ++i)
            if (listed->textAt(i, "txm") == row[0]) at = i;
        QVERIFY2(at >= 0, qPrintable(row[0]));
        const QStringList desktop{listed->textAt(at, "txm"), listed->textAt(at, "ppgg"), listed->textAt(at, "dw"),
                                  listed->textAt(at, "kcsl"), listed->textAt(at, "kcjg"), listed->textAt(at, "kcje"),
                                  listed->textAt(at, "xjpf"), listed->textAt(at, "xjls")};
        QCOMPARE(row, desktop);
    }
    QCOMPARE(looked[0][1], QStringLiteral("百事可乐"));   // pinyin order
    QCOMPARE(looked[1][3], QStringLiteral("18"));         // 48 − 6 − 24

    // Receivables and payables per party, as the ageing table shows them.
    b.go(web_->base() + "/debts");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#payables"), 20000);
    QCOMPARE(b.rows("#receivables"), QList<QStringList>({{"张三超市", "22", "0", "0", "0", "22"}}));
    QCOMPARE(b.rows("#payables"), QList<QStringList>({{"水厂", "8", "0", "0", "0", "8"}}));

    // The low-stock page lists what 库存报警 lists below the minimum, with its suggestions: up to
    // the maximum, to the minimum where there is none; the last supplier from the purchases.
    b.go(web_->base() + "/low");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#low"), 20000);
    const QList<QStringList> low = b.rows("#low");
    TFkcbj1 alerts;
    alerts.show();
    alerts.compute();
    QCOMPARE(low.size(), alerts.textGrid()->model()->rowCount());
    QMap<QString, QStringList> lowByCode;
    for (int i = 0; i < low.size(); ++i) {
        QStringList desktop;
        for (const char* f : {"txm", "ppgg", "dw", "kcsl", "kcxx", "kcsx", "sl", "ghs"}) desktop << cell(alerts.textGrid(), i, f);
        QCOMPARE(low[i], desktop);
        lowByCode.insert(low[i][0], low[i].mid(3));
    }
    QCOMPARE(lowByCode.size(), 3);
    QCOMPARE(lowByCode.value("BSKL"), QStringList({"0", "6", "24", "24", ""}));   // 1 sold of 1
    QCOMPARE(lowByCode.value("KQS"), QStringList({"8", "10", "", "2", "水厂"}));   // −2 + 10 bought
    QCOMPARE(lowByCode.value("X<1>"), QStringList({"0", "1", "", "1", ""}));

    // The overview draws its charts from the package's Chart.js, loaded under the policy.
    b.go(web_->base() + "/overview");
    QTRY_VERIFY_WITH_TIMEOUT(b.script("return typeof Chart !== 'undefined' && !!Chart.getChart(document.getElementById('xs30'));").toBool(), 20000);
    QVERIFY(b.exists("#topml"));
    // Its figures are the desktop overview's summary, pair by pair.
    TFjygk1 overview;
    overview.show();
    const QJsonArray pairs = b.script("return Array.from(document.querySelectorAll('#summary div'))"
                                      ".map(d => d.querySelector('dt').textContent + '：' + d.querySelector('dd').textContent);")
                                 .toArray();
    QCOMPARE(pairs.size(), 8);   // the desktop's eight, 预收款 among them
    QVERIFY(pairs.contains(QStringLiteral("低于库存下限：3种")));
    for (const QJsonValue& p : pairs) QVERIFY2(overview.summary()->text().contains(p.toString()), qPrintable(p.toString()));

    // The journal lists the week's lines, newest first: the clerk added and granted.
    b.go(web_->base() + "/journal");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#journal"), 20000);
    const QList<QStringList> lines = b.rows("#journal");
    QCOMPARE(lines.size(), Journal::entries().size());
    QCOMPARE(lines.first().mid(1, 3), QStringList({Ledgers::Administrator, "权限设置", Clerk}));

    // A phone-sized picture of the page for the README.
    b.go(web_->base() + "/");
    QTRY_VERIFY2_WITH_TIMEOUT(b.exists("#today"), qPrintable(b.url() + b.text("body")), 20000);
    if (const QString out = qEnvironmentVariable("KXR_WEB_SCREENSHOT"); !out.isEmpty()) {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b.screenshot());
    }
    QVERIFY(!QImage::fromData(b.screenshot()).isNull());

    b.click("#tc");
    QTRY_VERIFY_WITH_TIMEOUT(b.url().endsWith("/login"), 20000);
    b.go(web_->base() + "/stock?q=kl");
    QTRY_VERIFY_WITH_TIMEOUT(b.url().endsWith("/login"), 20000);
}

void TstWeb::browserClerkSeesNoProfit() {
    Browser& b = *browser_;
    b.go(web_->base() + "/login");
    b.type("#name", Clerk);
    b.type("#password", ClerkPassword);
    b.click("#dl");
    QTRY_VERIFY2_WITH_TIMEOUT(b.exists("#today"), qPrintable(b.url() + b.text("body")), 20000);
    QVERIFY(b.text("#today").contains("今日销售"));
    QVERIFY(!b.text("main").contains("毛利"));
    QVERIFY(!b.exists("#takings"));              // no finance right
    QVERIFY(!b.exists("#purchase-slips"));
    QVERIFY(b.exists("#sales-slips"));
    QCOMPARE(b.text("nav"), QStringLiteral("今日概况库存报警"));

    b.go(web_->base() + "/overview");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#summary"), 20000);
    QVERIFY(!b.exists("#topml") && !b.exists("#kcje"));
    QVERIFY(!b.text("main").contains("毛利") && !b.text("main").contains("库存金额"));
    // The desktop's overview hides the same for this operator.
    Session::set(Clerk, false, false);
    TFjygk1 desktop;
    desktop.show();
    QVERIFY(!desktop.summary()->text().contains("毛利"));

    b.go(web_->base() + "/stock?q=kl");
    QTRY_VERIFY_WITH_TIMEOUT(b.exists("#goods"), 20000);
    const QString titles = b.text("#goods thead");
    QVERIFY(!titles.contains("库存单价") && !titles.contains("库存金额"));
    QCOMPARE(b.rows("#goods").first().size(), 6);

    for (const char* page : {"/debts", "/journal"}) {
        b.go(web_->base() + page);
        QTRY_VERIFY_WITH_TIMEOUT(b.exists("#denied"), 20000);
        QVERIFY(!b.exists("table"));
    }
    b.click("#tc");
    QTRY_VERIFY_WITH_TIMEOUT(b.url().endsWith("/login"), 20000);
}

void TstWeb::browserWrongPasswordRefused() {
    Browser& b = *browser_;
    b.go(web_->base() + "/login");
    b.type("#name", Clerk);
    b.type("#password", "收银 ABC");   // case counts
    b.click("#dl");
    QTRY_COMPARE_WITH_TIMEOUT(b.text("#message"), QStringLiteral("操作员或密码错误！"), 20000);
    QVERIFY(b.url().endsWith("/login"));
    for (const QJsonValue& v : b.cookies()) QVERIFY(v.toObject().value("name").toString() != "kxrweb");
    b.go(web_->base() + "/");
    QTRY_VERIFY_WITH_TIMEOUT(b.url().endsWith("/login"), 20000);
}

void TstWeb::writeRefusedByTheDatabase() {
    // The connection kxr-web reads through, opened as it opens it.
    const qint64 before = TestDb::count("yhsz");
    Db::close();
    Db::setReadOnly(true);
    QString why;
    QVERIFY2(Db::open(&why), qPrintable(why));
    QStringList refused;
    for (const char* sql : {"insert into yhsz (yhmc, yhmm) values ('闯入者', 'x')", "update sp set kcsl=0", "delete from czrz"}) {
        try {
            Db::exec(sql);
        } catch (const Db::Error& e) {
            refused << e.text();
        }
    }
    QCOMPARE(Db::scalar("select count(*) from sp where txm='BSKL'").toInt(), 1);   // it reads
    Db::close();
    Db::setReadOnly(false);
    QVERIFY(Db::open(&why));
    QCOMPARE(refused.size(), 3);
    for (const QString& text : refused)
        QVERIFY2(testOnServer() ? text.contains("read-only") || text.contains("permission denied") : text.contains("readonly"),
                 qPrintable(text));
    QCOMPARE(TestDb::count("yhsz"), before);
    if (testOnServer()) {
        // Not only its transactions: the login itself was granted reading alone.
        QCOMPARE(TestDb::scalar("select count(*) from information_schema.role_table_grants where grantee='kxr_web' "
                                "and privilege_type<>'SELECT'").toInt(), 0);
        QVERIFY(TestDb::scalar("select has_table_privilege('kxr_web', 'sp', 'SELECT')").toBool());
        for (const char* right : {"INSERT", "UPDATE", "DELETE", "TRUNCATE"})
            QVERIFY(!TestDb::scalar(QStringLiteral("select has_table_privilege('kxr_web', 'xsglz', '%1')").arg(right)).toBool());
    }
}

void TstWeb::lockout_data() {
    QTest::addColumn<QList<int>>("failuresAt");   // seconds from the start, one per wrong try
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("wait");
    QTest::newRow("three tries are free") << QList<int>{0, 1, 2} << 2 << 30;
    QTest::newRow("two tries wait nothing") << QList<int>{0, 1} << 2 << 0;
    QTest::newRow("the wait passes") << QList<int>{0, 1, 2} << 40 << 0;
    QTest::newRow("each failure doubles it") << QList<int>{0, 1, 2, 40} << 41 << 59;
    QTest::newRow("capped") << QList<int>{0, 1, 2, 33, 100, 300, 700, 2000, 4000, 8000} << 8000 << 15 * 60;
}

void TstWeb::lockout() {
    QFETCH(QList<int>, failuresAt);
    QFETCH(int, at);
    QFETCH(int, wait);
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 0));
    Web::Lockout l;
    for (int s : failuresAt) l.failed("店员", "192.168.1.20", start.addSecs(s));
    QCOMPARE(l.waitSeconds("店员", "192.168.1.20", start.addSecs(at)), wait);
    // Another phone trying the same name is not held up; the right password clears the count.
    QCOMPARE(l.waitSeconds("店员", "192.168.1.21", start.addSecs(at)), 0);
    l.succeeded("店员", "192.168.1.20");
    QCOMPARE(l.waitSeconds("店员", "192.168.1.20", start.addSecs(at)), 0);
}

void TstWeb::viewDialogStartsAndStops() {
    WebProcess::setProgram(QStringLiteral(KXR_WEB_BIN));
    MsgScript msgs;
    TFsjck1 d;
    d.show();
    QCOMPARE(d.addressBox()->currentText(), QStringLiteral("127.0.0.1"));   // this PC only until the owner picks
    // Refused settings keep it stopped, with the reason.
    struct Refused { const char* address; const char* port; const char* says; };
    for (const Refused& r : {Refused{"shop.lan", "8080", "地址不正确！"}, Refused{"127.0.0.1", "70000", "端口号不正确！"}}) {
        d.addressBox()->setCurrentText(r.address);
        d.box("port")->setText(r.port);
        d.startButton()->click();
        QCOMPARE(msgs.last(), QString::fromUtf8(r.says));
        QVERIFY(!WebProcess::running());
    }
    const int port = freePort();
    d.addressBox()->setCurrentText("127.0.0.1");
    d.box("port")->setText(QString::number(port));
    d.startButton()->click();
    QVERIFY2(WebProcess::running(), qPrintable(msgs.texts().join('|')));
    QVERIFY(d.status()->text().contains(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    httplib::Client c("127.0.0.1", port);
    const auto r = c.Get("/");
    QVERIFY(r && r->status == 303);
    d.stopButton()->click();
    QVERIFY(!WebProcess::running());
    QVERIFY(!c.Get("/"));
    QCOMPARE(d.status()->text(), QStringLiteral("手机查看未启动。"));
}

void TstWeb::servesTlsWithACertificate() {
    // A self-signed certificate for 127.0.0.1, made as the README says.
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=shop", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, qPrintable(openssl.readAllStandardError()));
    WebView tls({"--certificate", cert, "--key", key});
    QVERIFY2(tls.port() > 0 && tls.firstLine().contains("https://"), qPrintable(tls.firstLine() + tls.errors()));
    httplib::SSLClient c("127.0.0.1", tls.port());
    c.set_ca_cert_path(cert.toStdString().c_str());
    c.enable_server_certificate_verification(true);
    const auto page = c.Get("/login");
    QVERIFY(page && page->status == 200 && body(page).contains("id=\"login\""));
    const auto in = c.Post("/login", httplib::Params{{"name", Clerk.toStdString()}, {"password", ClerkPassword.toStdString()}});
    QVERIFY(in && in->status == 303);
    QVERIFY(in->get_header_value("Set-Cookie").find("; Secure") != std::string::npos);
    // Plain HTTP gets no page from it.
    httplib::Client plain("127.0.0.1", tls.port());
    const auto r = plain.Get("/login");
    QVERIFY(!r || r->status != 200);
    // A key that does not open refuses to start, with the reason.
    QFile::resize(key, 10);
    WebView broken({"--certificate", cert, "--key", key});
    QCOMPARE(broken.port(), 0);
}

QTEST_MAIN(TstWeb)
#include "tst_web.moc"
