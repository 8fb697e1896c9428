// The program's speed beside bare SQLite on the same data in the same run: the syncs and the
// rate of a one-line sale, the counter's look-up and scan, the audit, the stock list (time and
// memory), the export, the summaries, the start-up, the counter while another PC runs a
// year's statistics and a backup is written (on the SQLite file and on the server), and a
// shop after ten years. Each figure runs in alternating rounds with its reference (the same
// rows, columns and result through bare sqlite3 calls), half of them with the reference
// first; medians.
// Not part of the test suite: cmake --build build --target speed_bench, then
// build/bench/speed_bench [divisor [group]] (e.g. 10 for a quick run on a tenth of the data;
// a group runs only those figures: list, million, sale, start, look, audit, report, load, server, tenyear).
#include "app/login.h"
#include "app/startup.h"
#include "data/collation.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/dialect.h"
#include "data/dm.h"
#include "data/engine.h"
#include "data/pcsettings.h"
#include "data/collation.h"
#include "data/postgres.h"
#include "data/server.h"
#include "data/session.h"
#include "domain/master/catalogue.h"
#include "domain/records/ledgers.h"
#include "domain/records/overview.h"
#include "domain/records/stock.h"
#include "ui/records/stockwindows.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "support/pgcluster.h"
#include "support/powercut.h"
#include "support/testkit.h"
#include "ui/datagrid.h"
#include "ui/export.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <tuple>
#include <vector>
#include <xlsxwriter.h>

namespace {

int g_div = 1;
int scaled(int n) { return std::max(1, n / g_div); }
QString g_only;   // one group of figures; "" = all but the ten-year shop and the server
bool wanted(const char* group) {
    const QLatin1String g(group);
    if (g_only.isEmpty()) return g != QLatin1String("tenyear") && g != QLatin1String("server");
    // "profile": our side of the sale alone, without the disk, for callgrind.
    if (g_only == QLatin1String("profile")) return g == QLatin1String("sale");
    return g_only == g;
}
const QDate Today(2024, 12, 31);

// ------------------------------------------------------------------ data

// EAN-13: "69" (China), ten digits spread over the range, the check digit.
QByteArray code(int n) {
    QByteArray c = "69" + QByteArray::number((qint64(n) * 7919 + 12345) % 10000000000LL).rightJustified(10, '0');
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (c[i] - '0') * (i % 2 ? 3 : 1);
    return c + char('0' + (10 - sum % 10) % 10);
}

const char* const Brands[] = {"康师傅", "统一", "农夫山泉", "伊利", "蒙牛", "可口可乐", "百事", "娃哈哈", "旺旺", "雀巢",
                              "立白", "蓝月亮", "海天", "李锦记", "金龙鱼", "青岛", "雪花", "三只松鼠", "良品铺子", "洽洽",
                              "达利园", "徐福记", "白象", "今麦郎", "光明", "君乐宝", "维达", "清风", "心相印", "舒肤佳"};
const char* const Products[] = {"红烧牛肉面", "矿泉水", "纯牛奶", "酸奶", "冰红茶", "绿茶", "苏打饼干", "洗衣液", "生抽酱油",
                                "调和油", "啤酒", "薯片", "香瓜子", "方便面", "橙汁", "速溶咖啡", "牙膏", "洗发水", "香皂",
                                "抽纸", "火腿肠", "面包", "巧克力", "口香糖", "八宝粥", "老陈醋", "蚝油", "大米", "挂面", "鸡精"};
const char* const Sizes[] = {"500ml", "1.5L", "250g", "5kg", "12盒装", "330ml×6", "100g", "2L", "袋装", "礼盒"};
const char* const Units[] = {"瓶", "袋", "盒", "箱", "包", "桶", "个", "罐"};
const char* const Categories[] = {"饮料", "乳品", "方便食品", "日化", "调味品", "粮油", "酒水", "零食", "纸品", "冲调"};

QByteArray name(int n) {
    return QByteArray(Brands[n % 30]) + Products[(n / 30) % 30] + Sizes[(n / 900) % 10] +
           (n >= 9000 ? "-" + QByteArray::number(n / 9000) : QByteArray());
}

void check(int rc, sqlite3* h) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(2);
    }
}

void bindText(sqlite3_stmt* st, int i, const QByteArray& b) { sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT); }

// Goods `from`..`to`-1, in one transaction with one prepared insert.
void fillGoods(sqlite3* h, int from, int to) {
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    // With the name's sort key, as every write of a goods name stores it.
    check(sqlite3_prepare_v2(h, "insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje, ms, pypx) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr), h);
    for (int n = from; n < to; ++n) {
        bindText(st, 1, Categories[n % 10]);
        bindText(st, 2, code(n));
        bindText(st, 3, name(n));
        bindText(st, 4, Units[n % 8]);
        const qint64 cost = 10000 * (1 + n % 97);
        sqlite3_bind_int64(st, 5, cost);
        sqlite3_bind_int64(st, 6, cost * 12 / 10);
        sqlite3_bind_int64(st, 7, cost * 15 / 10);
        sqlite3_bind_int64(st, 8, 10000 * (n % 50));
        sqlite3_bind_int64(st, 9, cost);
        sqlite3_bind_int64(st, 10, cost * (n % 50));
        bindText(st, 11, n % 3 ? QByteArray() : QByteArray("畅销"));
        const QByteArray key = Collation::key(QString::fromUtf8(name(n)));
        sqlite3_bind_blob(st, 12, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// Ledger rows over the first `goods` goods, `days` days from `first` in date order, 300
// customers, 8 employees; sales slips' headers (one per five rows) when `headers`.
void fillLedger(sqlite3* h, const char* table, const char* party, int rows, int goods, const QDate& first, int days,
                bool headers = false) {
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    const bool sales = qstrcmp(table, "xsfx") == 0;
    const QByteArray sql = QByteArray("insert into ") + table + " (rq, dh, txm, ppgg, dw, sl, jg, je, " + party +
                           ", jsr" + (sales ? ", cbjg, cbje, maoli" : "") + ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?" +
                           (sales ? ", ?, ?, ?" : "") + ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* head = nullptr;
    check(sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr), h);
    if (headers)
        check(sqlite3_prepare_v2(h, "insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yhe, yse, sse, qk, jsr, zhidan, shbj) "
                                    "values (?, ?, ?, ?, 50000, ?, 0, ?, ?, ?, '员工1', '系统管理员', '已审核')",
                                 -1, &head, nullptr),
              h);
    QByteArray day;
    int dayOf = -1;
    for (int i = 0; i < rows; ++i) {
        const int d = int(qint64(i) * days / rows);
        if (d != dayOf) {
            dayOf = d;
            day = first.addDays(d).toString(Qt::ISODate).toUtf8();
        }
        const int g = int((qint64(i) * 7919) % goods);
        const QByteArray dh = (sales ? "XSD" : "D") + QByteArray::number(i / 5);
        bindText(st, 1, day);
        bindText(st, 2, dh);
        bindText(st, 3, code(g));
        bindText(st, 4, name(g));
        bindText(st, 5, Units[g % 8]);
        const qint64 sl = 10000 * (1 + i % 5), jg = 15000 * (1 + g % 97), je = sl * jg / 10000;
        sqlite3_bind_int64(st, 6, sl);
        sqlite3_bind_int64(st, 7, jg);
        sqlite3_bind_int64(st, 8, je);
        const QByteArray customer = "客户" + QByteArray::number(i % 300);
        bindText(st, 9, customer);
        bindText(st, 10, "员工" + QByteArray::number(i % 8));
        if (sales) {
            sqlite3_bind_int64(st, 11, jg * 2 / 3);
            sqlite3_bind_int64(st, 12, je * 2 / 3);
            sqlite3_bind_int64(st, 13, je - je * 2 / 3);
        }
        check(sqlite3_step(st), h);
        sqlite3_reset(st);
        if (head && i % 5 == 0) {
            bindText(head, 1, dh);
            bindText(head, 2, day);
            bindText(head, 3, day);
            bindText(head, 4, customer);
            const qint64 total = 5 * je, owed = i % 40 == 0 ? total / 2 : 0;
            sqlite3_bind_int64(head, 5, total);
            sqlite3_bind_int64(head, 6, total);
            sqlite3_bind_int64(head, 7, total - owed);
            sqlite3_bind_int64(head, 8, owed);
            check(sqlite3_step(head), h);
            sqlite3_reset(head);
        }
    }
    sqlite3_finalize(st);
    sqlite3_finalize(head);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// ------------------------------------------------------------------ measuring

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Pair {
    double ours, ref;   // per unit of work, in the figure's own unit
};

constexpr int Rounds = 6;

// `rounds` rounds, the reference first in every other one (half of them); each function
// returns its round's figure. Medians.
Pair alternate(int rounds, const std::function<double()>& ours, const std::function<double()>& ref) {
    std::vector<double> o, r;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2) { o.push_back(ours()); r.push_back(ref()); }
        else { r.push_back(ref()); o.push_back(ours()); }
    }
    return {median(o), median(r)};
}

double seconds(QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

struct Figure {
    QString name;
    QString ours, ref, ratio, goal;
    bool met;
};
QList<Figure> g_figures;

void note(const Figure& f) {
    g_figures.append(f);
    std::printf("  %s: %s ours, %s reference (%s, goal %s)\n", qPrintable(f.name), qPrintable(f.ours), qPrintable(f.ref),
                qPrintable(f.ratio), qPrintable(f.goal));
    std::fflush(stdout);
}

QString times(double r) { return QString::number(r, 'f', 2) + QStringLiteral("×"); }

// Times: ratio ours/reference, met when at most `goal`.
void timeFigure(const QString& name, Pair p, double goal, const QString& unit, double scale) {
    const double ratio = p.ours / p.ref;
    note({name, QString::number(p.ours * scale, 'f', 3) + unit, QString::number(p.ref * scale, 'f', 3) + unit, times(ratio),
          QStringLiteral("≤ %1×").arg(goal), ratio <= goal});
}

// Rates from seconds per unit: ratio ours/reference rate, met when at least `goal`.
void rateFigure(const QString& name, Pair p, double goal) {
    const double ratio = p.ref / p.ours;
    note({name, QString::number(1 / p.ours, 'f', 0) + QStringLiteral(" /s"), QString::number(1 / p.ref, 'f', 0) + QStringLiteral(" /s"),
          times(ratio), QStringLiteral("≥ %1×").arg(goal), ratio >= goal});
}

QString loadNow() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

// This process's resident memory, in bytes.
qint64 resident() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
// Allocated from the heap, large blocks (each mapped on its own) included.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// ------------------------------------------------------------------ bare references

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* h, const char* sql) { check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h); }
    explicit Stmt(const char* sql) : Stmt(Db::handle(), sql) {}
    ~Stmt() { sqlite3_finalize(st); }
    void step() { check(sqlite3_step(st), sqlite3_db_handle(st)); sqlite3_reset(st); }
};

void run(sqlite3* h, const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); }

// What a look-up reads of a goods row.
struct BareGoods {
    qint64 id;
    std::string txm, ppgg, dw;
    qint64 jj, xjpf, xjls, kcsl, kcjg, jz, plu;
    std::string lb;
    qint64 hyj;
};

std::string textOf(sqlite3_stmt* st, int i) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

const char* const LookUp =
    "select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, jz, plu, lb, hyj from sp where txm=? collate nocase limit 2";

bool bareLookUp(Stmt& s, const QByteArray& c, BareGoods* g) {
    sqlite3_bind_text(s.st, 1, c.constData(), c.size(), SQLITE_STATIC);
    int found = 0;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        if (++found > 1) break;
        *g = {sqlite3_column_int64(s.st, 0), textOf(s.st, 1), textOf(s.st, 2), textOf(s.st, 3),
              sqlite3_column_int64(s.st, 4), sqlite3_column_int64(s.st, 5), sqlite3_column_int64(s.st, 6),
              sqlite3_column_int64(s.st, 7), sqlite3_column_int64(s.st, 8), sqlite3_column_int64(s.st, 9),
              sqlite3_column_int64(s.st, 10), textOf(s.st, 11), sqlite3_column_int64(s.st, 12)};
    }
    sqlite3_reset(s.st);
    return found == 1;
}

// A stock-list row as bare storage: the columns the list reads (Catalogue::stockInCategory).
struct BareListRow {
    std::array<qint64, 6> ints;          // id, kcsl, kcjg, kcje, xjpf, xjls
    std::array<std::string, 6> texts;    // txm, ppgg, dw, ms, bz, lb
    std::string key;                     // pypx
};

std::vector<BareListRow> bareListRows(sqlite3* h) {
    Stmt s(h, "select id, kcsl, kcjg, kcje, xjpf, xjls, txm, ppgg, dw, ms, bz, lb, pypx from sp");
    std::vector<BareListRow> rows;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        BareListRow r;
        for (int c = 0; c < 6; ++c) r.ints[size_t(c)] = sqlite3_column_int64(s.st, c);
        for (int c = 0; c < 6; ++c) r.texts[size_t(c)] = textOf(s.st, 6 + c);
        r.key.assign(static_cast<const char*>(sqlite3_column_blob(s.st, 12)), size_t(sqlite3_column_bytes(s.st, 12)));
        rows.push_back(std::move(r));
    }
    return rows;
}

// The rows in pinyin order of the name: fetched, then sorted by their stored keys (memcmp).
std::vector<BareListRow> bareStockList(sqlite3* h) {
    std::vector<BareListRow> rows = bareListRows(h);
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a].key < rows[b].key; });
    std::vector<BareListRow> sorted;
    sorted.reserve(rows.size());
    for (int i : order) sorted.push_back(std::move(rows[i]));
    return sorted;
}

// Reads every row of a statement (the columns as their stored types); the rows.
int bareFetch(sqlite3* h, const char* sql, const QList<QByteArray>& texts = {}) {
    Stmt s(h, sql);
    for (int i = 0; i < texts.size(); ++i) sqlite3_bind_text(s.st, i + 1, texts[i].constData(), texts[i].size(), SQLITE_STATIC);
    int rows = 0;
    std::string t;
    qint64 sum = 0;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        ++rows;
        const int n = sqlite3_column_count(s.st);
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(s.st, c) == SQLITE_TEXT) t = textOf(s.st, c);
            else sum += sqlite3_column_int64(s.st, c);
        }
    }
    return rows + int(sum & 0);
}
int bareFetch(const char* sql, const QList<QByteArray>& texts = {}) { return bareFetch(Db::handle(), sql, texts); }

QString decimalText(qint64 raw) { return Decimal::fromRaw(raw).toString(); }

// The statistics statement as the program builds it, its values bound bare.
int bareStatement(const Sql::Select& s) {
    Stmt st(Db::Dialect::statement(s.text(), Db::Dialect::Engine::Sqlite).toUtf8().constData());
    QList<QByteArray> texts;
    for (const QVariant& v : s.values()) texts << v.toString().toUtf8();
    for (int i = 0; i < texts.size(); ++i) sqlite3_bind_text(st.st, i + 1, texts[i].constData(), texts[i].size(), SQLITE_STATIC);
    int rows = 0;
    std::string t;
    qint64 sum = 0;
    while (sqlite3_step(st.st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(st.st); ++c) {
            if (sqlite3_column_type(st.st, c) == SQLITE_TEXT) t = textOf(st.st, c);
            else sum += sqlite3_column_int64(st.st, c);
        }
    }
    return rows + int(sum & 0);
}

// The query plan's lines of a statement, to show which index it reads.
QStringList planOf(const QString& sql, const QVariantList& values) {
    QStringList out;
    for (Db::Rows r = Db::query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values); r.next();) out << r.text(3);
    return out;
}

// ------------------------------------------------------------------ child processes

double runChild(const QString& self, const QStringList& args, QByteArray* out = nullptr) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(self, args);
    p.waitForFinished(-1);
    const double s = seconds(t);
    if (p.exitCode() != 0) std::fprintf(stderr, "child %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    if (out) *out = p.readAllStandardOutput();
    return s;
}

// The program's path to the login window: the data module, the main window, the login's names.
int startupChild(int& argc, char** argv, bool bare) {
    QApplication app(argc, argv);
    Db::setProgramFolder(QString::fromLocal8Bit(argv[2]));
    if (bare) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(Db::databasePath()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "select yhmc from yhsz order by id", -1, &st, nullptr);
        QDialog d;
        auto* box = new QComboBox(&d);
        (new QVBoxLayout(&d))->addWidget(box);
        while (sqlite3_step(st) == SQLITE_ROW) box->addItem(QString::fromUtf8(textOf(st, 0)));
        sqlite3_finalize(st);
        d.show();
        QApplication::processEvents();
        std::fflush(stdout);
        _exit(box->count() > 0 ? 0 : 1);
    }
    Startup::initApplication(app);
    TFmain1* main = Startup::createMain();
    if (!main) return 1;
    TFdl1 login;
    if (!login.loadNames()) return 1;
    login.show();
    QApplication::processEvents();
    // The program ends without closing the database: the start-up is what is timed.
    std::fflush(stdout);
    _exit(0);
}

// The stock list's rows opened for the first time in a new process (the dataset the window
// shows, in pinyin order; the bare rows sorted the same way): how many, and what that added to
// the resident memory and to the heap in use. "ours|bare folder".
int memoryChild(int& argc, char** argv) {
    QApplication app(argc, argv);
    usePortableFolder(QString::fromLocal8Bit(argv[3]));
    const bool bare = qstrcmp(argv[2], "bare") == 0;
    sqlite3* h = nullptr;
    if (bare) {
        sqlite3_open_v2(QFile::encodeName(Db::databasePath()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    } else {
        QString why;
        if (!DM1::create(&why)) return 1;
    }
    // The same window on screen on both sides before the count starts.
    QWidget w;
    w.resize(1366, 768);
    w.show();
    QApplication::processEvents();
    const qint64 rss0 = resident();
    const size_t heap0 = heapInUse();
    std::vector<BareListRow> held;
    qint64 rows = 0;
    if (bare) {
        held = bareStockList(h);
        rows = qint64(held.size());
    } else {
        dm()->AQkcfx1->openInPinyinOrder(Catalogue::stockInCategory(QString()), Catalogue::OrderField, Catalogue::OrderKeyField);
        rows = dm()->AQkcfx1->recordCount();
    }
    const qint64 rss1 = resident();
    const size_t heap1 = heapInUse();
    std::printf("%lld %lld %lld\n", qlonglong(rows), qlonglong(rss1 - rss0), qlonglong(heap1) - qlonglong(heap0));
    std::fflush(stdout);
    _exit(0);
}

// Another PC's work while the counter sells: "stats|backup folder from to" runs a period's
// 商品进销存统计表, or writes a backup, again and again until killed; a line each time.
int loadChild(int& argc, char** argv) {
    QCoreApplication app(argc, argv);
    usePortableFolder(QString::fromLocal8Bit(argv[3]));
    Server::setKeychainEnabled(false);
    Session::set(QStringLiteral("系统管理员"), true, true);
    QString why;
    if (!DM1::create(&why)) return 1;
    const bool stats = qstrcmp(argv[2], "stats") == 0;
    const Sql::DateRange year{QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate),
                              QDate::fromString(QString::fromLatin1(argv[5]), Qt::ISODate)};
    // Into the shop's folder, which the benchmark removes: a loader is killed, never cleans up.
    const QString folder = QString::fromLocal8Bit(argv[3]);
    for (int n = 1;; ++n) {
        if (stats) {
            Dataset ds(QStringLiteral("AQkctj1"));
            // As the statistics window runs it: a long read with its progress.
            ds.open(Stock::statisticsQuery({QString(), year}), Db::Progress{[] { return true; }, 10000});
        } else {
            const QString path = QDir(folder).filePath(QStringLiteral("load.bak"));
            if (!Db::backupTo(path, &why)) std::fprintf(stderr, "backup: %s\n", qPrintable(why));
            // The bench's own clearing-up, which the shop never does (its backups are kept):
            // at the lowest priority, not as work the program puts beside the counter.
            std::unique_ptr<QThread> clear(QThread::create([path] { QFile::remove(path); }));
            clear->start(QThread::IdlePriority);
            clear->wait();
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

// A till at the counter: `scans` scans (13 keys and Enter, the quantity and Enter) a cashier's
// pace apart, a sale checked out every five; the time of each from the first key to the line
// on screen, in microseconds, a line each. "folder scans paceMs first".
int tillChild(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    usePortableFolder(QString::fromLocal8Bit(argv[2]));
    Server::setKeychainEnabled(false);
    Session::set(QStringLiteral("系统管理员"), true, true);
    const int scans = atoi(argv[3]), pace = atoi(argv[4]), first = atoi(argv[5]);
    const int goods = atoi(argv[6]);
    QString why;
    if (!DM1::create(&why)) {
        std::fprintf(stderr, "till: %s\n", qPrintable(why));
        return 1;
    }
    DialogScript dialogs;
    MsgScript messages;
    // F8 and Enter: the settle panel takes the whole amount in cash.
    dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
    PcSettings::setTill({});
    TFtjxsd1 w;
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    w.box(QStringLiteral("jsr"))->setText(QStringLiteral("王小明"));
    QLineEdit* txm = w.box(QStringLiteral("txm"));
    for (int i = 0; i < scans; ++i) {
        QThread::msleep(ulong(pace));
        QApplication::processEvents();
        // The till's window is the active one again after the settle panel, as a desktop makes it.
        QApplication::setActiveWindow(&w);
        txm->setFocus();
        const QString c = QString::fromLatin1(code((first + i) * 13 % goods));
        const int before = w.lineDataset()->recordCount();
        QElapsedTimer s;
        s.start();
        QTest::keyClicks(txm, c);
        QTest::keyClick(txm, Qt::Key_Return);
        QWidget* sl = w.box(QStringLiteral("sl"));
        QTest::keyClicks(sl, QStringLiteral("1"));
        QTest::keyClick(sl, Qt::Key_Return);
        const qint64 us = s.nsecsElapsed() / 1000;
        if (w.lineDataset()->recordCount() != before + 1) {
            std::fprintf(stderr, "till: no line for %s (%s)\n", qPrintable(c), qPrintable(messages.last()));
            return 1;
        }
        std::printf("%lld\n", qlonglong(us));
        if (i % 5 == 4) {
            s.start();
            w.checkOut();
            std::printf("c %lld\n", qlonglong(s.nsecsElapsed() / 1000));
        }
    }
    std::fflush(stdout);
    w.close();
    DM1::destroy();
    return 0;
}

// ------------------------------------------------------------------ the counter under load

// The p99 of scan-to-line of `tills` till processes on the shop of `folder`, without and with
// another PC running a year's 商品进销存统计表 and a backup; rounds alternate.
void counterUnderLoad(const QString& self, const QString& folder, int tills, int goods, const QString& name) {
    const int scans = 300, pace = 40;
    std::vector<double> idle, loaded, checkOutsIdle, checkOutsLoaded;
    int statsRuns = 0, backups = 0, first = 0;
    auto phase = [&](bool load) {
        QList<QProcess*> loaders;
        if (load) {
            for (const char* what : {"stats", "backup"}) {
                auto* p = new QProcess;
                p->start(self, {QStringLiteral("--load"), QString::fromLatin1(what), folder, QStringLiteral("2024-01-01"),
                                QStringLiteral("2024-12-31")});
                p->waitForStarted();
                loaders << p;
            }
            // Both at work before the first scan.
            for (QProcess* p : loaders) p->waitForReadyRead(60000);
        }
        QList<QProcess*> ts;
        for (int n = 0; n < tills; ++n) {
            auto* p = new QProcess;
            p->start(self, {QStringLiteral("--till"), folder, QString::number(scans), QString::number(pace),
                            QString::number(first), QString::number(goods)});
            first += scans;
            ts << p;
        }
        for (QProcess* p : ts) {
            p->waitForFinished(-1);
            if (p->exitCode() != 0) std::fprintf(stderr, "till failed: %s\n", p->readAllStandardError().constData());
            for (const QByteArray& l : p->readAllStandardOutput().split('\n')) {
                if (l.startsWith("c ")) (load ? checkOutsLoaded : checkOutsIdle).push_back(l.mid(2).trimmed().toDouble() / 1000);
                else if (!l.trimmed().isEmpty()) (load ? loaded : idle).push_back(l.trimmed().toDouble() / 1000);
            }
            delete p;
        }
        for (int i = 0; i < loaders.size(); ++i) {
            loaders[i]->kill();
            loaders[i]->waitForFinished();
            (i == 0 ? statsRuns : backups) += int(loaders[i]->readAllStandardOutput().count('\n'));
            delete loaders[i];
        }
    };
    for (int round = 0; round < 8; ++round) phase(round % 2 == 1);
    const double p99Loaded = percentile(loaded, 0.99), p99Idle = percentile(idle, 0.99);
    std::printf("  %s: %zu scans each way, median %.1f ms idle, %.1f ms loaded; %d statistics and %d backups meanwhile\n",
                qPrintable(name), idle.size(), median(idle), median(loaded), statsRuns, backups);
    std::printf("  check-outs (%zu each way): p99 %.1f ms idle, %.1f ms loaded; the slowest %.1f ms loaded\n", checkOutsIdle.size(),
                percentile(checkOutsIdle, 0.99), percentile(checkOutsLoaded, 0.99),
                checkOutsLoaded.empty() ? 0.0 : *std::max_element(checkOutsLoaded.begin(), checkOutsLoaded.end()));
    note({name, QString::number(p99Loaded, 'f', 1) + QStringLiteral(" ms"), QString::number(p99Idle, 'f', 1) + QStringLiteral(" ms"),
          times(p99Loaded / p99Idle), QStringLiteral("≤ 2×"), p99Loaded <= 2 * p99Idle});
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && (qstrcmp(argv[1], "--startup") == 0 || qstrcmp(argv[1], "--startup-bare") == 0))
        return startupChild(argc, argv, qstrcmp(argv[1], "--startup-bare") == 0);
    if (argc == 4 && qstrcmp(argv[1], "--memory") == 0) return memoryChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--load") == 0) return loadChild(argc, argv);
    if (argc == 7 && qstrcmp(argv[1], "--till") == 0) return tillChild(argc, argv);
    // Counts the syncs SQLite asks for; with the disk taken out for the figures that say so.
    PowerCut::install();
    if (argc > 1) g_div = std::max(1, atoi(argv[1]));
    if (argc > 2) g_only = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("load at the start: %s\n", qPrintable(loadNow()));
    const int listGoods = scaled(100000), allGoods = scaled(1000000), ledgerGoods = scaled(10000);
    const int salesRows = scaled(1000000), otherRows = scaled(200000);
    QElapsedTimer t;
    DialogScript dialogs;
    MsgScript messages;
    // F8 and Enter: the settle panel takes the whole amount in cash.
    dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
    std::optional<TestDb> db;
    if (!wanted("tenyear") || g_only.isEmpty()) db.emplace(QDate(2024, 3, 15));
    if (db) PcSettings::setTill({});

    // ---- 100,000 goods: the stock list, its memory, the export, the sale, the start-up
    if (db) {
        t.start();
        fillGoods(Db::handle(), 0, listGoods);
        std::printf("filled %d goods in %.1f s\n", listGoods, seconds(t));
        std::fflush(stdout);
    }
    if (db && wanted("list")) {
        TFkcfx1 w;
        w.show();
        QApplication::processEvents();
        sqlite3* h = Db::handle();
        // The rows into the store beside the same rows into bare storage.
        Dataset ds(QStringLiteral("fetch"));
        std::vector<BareListRow> held;
        const Pair f = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            ds.open(Catalogue::stockInCategory(QString()));
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            held = bareListRows(h);
            return seconds(s);
        });
        if (int(held.size()) != ds.recordCount()) std::printf("  rows differ: %zu, %d\n", held.size(), ds.recordCount());
        ds.close();
        timeFigure(QStringLiteral("stock list fetch, %1 goods into the rows").arg(listGoods), f, 1.3, QStringLiteral(" ms"), 1000);
        // Each side holds its list until the next opening replaces it, the old rows freed in
        // the time of the new.
        int listed = 0;
        const Pair p = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            w.load();
            listed = dm()->AQkcfx1->recordCount();
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            held = bareStockList(h);
            return seconds(s);
        });
        if (int(held.size()) != listed) std::printf("  rows differ: %zu\n", held.size());
        timeFigure(QStringLiteral("stock list opened in pinyin order (window)"), p, 1.5, QStringLiteral(" ms"), 1000);
        held = {};

        // Memory at the first opening, each side in a new process.
        std::vector<double> oursRss, bareRss, oursHeap, bareHeap;
        for (int i = 0; i < Rounds; ++i) {
            for (bool bare : {i % 2 == 0, i % 2 != 0}) {
                QByteArray out;
                runChild(self, {QStringLiteral("--memory"), bare ? QStringLiteral("bare") : QStringLiteral("ours"), db->folder()}, &out);
                const QList<QByteArray> v = out.trimmed().split(' ');
                const double rows = std::max(1.0, v.value(0).toDouble());
                (bare ? bareRss : oursRss).push_back(v.value(1).toDouble() / rows);
                (bare ? bareHeap : oursHeap).push_back(v.value(2).toDouble() / rows);
            }
        }
        auto memoryFigure = [](const QString& name, double ours, double bare) {
            note({name, QString::number(ours, 'f', 0) + QStringLiteral(" B/row"), QString::number(bare, 'f', 0) + QStringLiteral(" B/row"),
                  times(ours / bare), QStringLiteral("≤ 1.5×"), ours <= 1.5 * bare});
        };
        memoryFigure(QStringLiteral("resident memory of the list's rows, first opening"), median(oursRss), median(bareRss));
        memoryFigure(QStringLiteral("heap in use by them"), median(oursHeap), median(bareHeap));

        // The export of the list as shown beside a bare libxlsxwriter loop over the same texts.
        w.load();
        const std::vector<BareListRow> bare = bareStockList(h);
        QTemporaryDir out;
        GridExport::setFolder(out.path());
        // The grid's columns as the bare rows hold them: a text's index, or ~ an integer's.
        const int source[] = {0, 1, 2, ~1, ~2, ~3, ~4, ~5, 3, 4, 5};
        int file = 0;
        const Pair e = alternate(4, [&] {
            QElapsedTimer s; s.start();
            exportGrid(w.grid(), &w);
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            const QByteArray path = QFile::encodeName(out.filePath(QStringLiteral("bare%1.xlsx").arg(++file)));
            lxw_workbook_options options{};
            options.constant_memory = LXW_TRUE;
            lxw_workbook* book = workbook_new_opt(path.constData(), &options);
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            lxw_format* text = workbook_add_format(book);
            format_set_num_format_index(text, 49);
            QList<int> shown;
            for (int c = 0; c < 11; ++c)
                if (!w.grid()->isColumnHidden(c)) shown << c;
            for (int c : shown) {
                worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, text);
                worksheet_write_string(sheet, 0, lxw_col_t(c),
                                       w.grid()->model()->headerData(c, Qt::Horizontal).toString().toUtf8().constData(), text);
            }
            for (size_t r = 0; r < bare.size(); ++r) {
                for (int c : shown) {
                    const int f = source[c];
                    const std::string v = f >= 0 ? bare[r].texts[f] : decimalText(bare[r].ints[~f]).toStdString();
                    if (!v.empty()) worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.c_str(), text);
                }
            }
            workbook_close(book);
            return seconds(s);
        });
        timeFigure(QStringLiteral("export of %1 rows").arg(listGoods), e, 1.5, QStringLiteral(" s"), 1);
        dm()->AQkcfx1->close();
    }

    // One-line retail sales through the window (code, quantity, add, F8) beside the same
    // writes bare: the look-up, the line in a commit of its own that waits for no disk, then
    // the slip, ledger row, stock, money row and the line saved in one durable commit.
    if (db && wanted("sale")) {
        TFtjxsd1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        w.box(QStringLiteral("jsr"))->setText(QStringLiteral("王小明"));
        int serial = 0, goodsAt = 0;
        auto oursSales = [&](int sales) {
            QElapsedTimer s; s.start();
            for (int i = 0; i < sales; ++i) {
                w.box(QStringLiteral("txm"))->setText(QString::fromLatin1(code(goodsAt++ * 13 % listGoods)));
                w.box(QStringLiteral("sl"))->setText(QStringLiteral("1"));
                w.addLine();
                w.checkOut();
            }
            return seconds(s) / sales;
        };
        sqlite3* h = Db::handle();
        Stmt look(LookUp);
        Stmt line("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, bj, hh) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'dz', ?)");
        Stmt head("insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yhe, yse, sse, qk, jsr, zhidan, bz, shbj) "
                  "values (?, '2024-03-15', '2024-03-15', '散客', 10000, ?, 0, ?, ?, 0, '王小明', '系统管理员', '', '已审核')");
        Stmt ledger("insert into xsfx (txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr, dh, rq) "
                    "values (?, ?, ?, 10000, ?, ?, ?, ?, ?, '散客', '王小明', ?, '2024-03-15')");
        Stmt stock("update sp set kcsl=kcsl-10000, kcje=kcje-? where id=?");
        // The money row as the settle panel's cash tender writes it: method, reference, PC, shift, handed.
        Stmt money("insert into skfx (shbj, rq, dh, kh, je, jsr, bz, ly, zhidan, fs, ckh, dn, bc, sx) values ('已审核', "
                   "'2024-03-15', ?, '散客', ?, '王小明', '销售业务', '结单', '系统管理员', '现金', '', ?, 0, ?)");
        const QByteArray pc = PcSettings::pcName().toUtf8();
        Stmt commit("update xsglc set bj='yz', hh='' where dh=? and bj='dz' and hh=?");
        Stmt normal("PRAGMA synchronous=NORMAL"), full("PRAGMA synchronous=FULL");
        const QByteArray owner = "bare";
        auto bareSales = [&](int sales) {
            QElapsedTimer s; s.start();
            for (int i = 0; i < sales; ++i) {
                BareGoods g;
                bareLookUp(look, code(goodsAt++ * 13 % listGoods), &g);
                const QByteArray dh = "BARE" + QByteArray::number(++serial);
                const QByteArray txm = QByteArray::fromStdString(g.txm), ppgg = QByteArray::fromStdString(g.ppgg),
                                 dw = QByteArray::fromStdString(g.dw);
                normal.step();
                bindText(line.st, 1, dh); bindText(line.st, 2, txm); bindText(line.st, 3, ppgg); bindText(line.st, 4, dw);
                sqlite3_bind_int64(line.st, 5, 10000); sqlite3_bind_int64(line.st, 6, g.xjls);
                sqlite3_bind_int64(line.st, 7, g.xjls); sqlite3_bind_int64(line.st, 8, g.kcjg);
                sqlite3_bind_int64(line.st, 9, g.kcjg); sqlite3_bind_int64(line.st, 10, g.xjls - g.kcjg);
                bindText(line.st, 11, owner);
                line.step();
                full.step();
                run(h, "BEGIN");
                bindText(head.st, 1, dh);
                for (int b = 2; b <= 4; ++b) sqlite3_bind_int64(head.st, b, g.xjls);
                head.step();
                bindText(ledger.st, 1, txm); bindText(ledger.st, 2, ppgg); bindText(ledger.st, 3, dw);
                sqlite3_bind_int64(ledger.st, 4, g.xjls); sqlite3_bind_int64(ledger.st, 5, g.xjls);
                sqlite3_bind_int64(ledger.st, 6, g.kcjg); sqlite3_bind_int64(ledger.st, 7, g.kcjg);
                sqlite3_bind_int64(ledger.st, 8, g.xjls - g.kcjg); bindText(ledger.st, 9, dh);
                ledger.step();
                sqlite3_bind_int64(stock.st, 1, g.kcjg); sqlite3_bind_int64(stock.st, 2, g.id);
                stock.step();
                bindText(money.st, 1, dh); sqlite3_bind_int64(money.st, 2, g.xjls);
                bindText(money.st, 3, pc); sqlite3_bind_int64(money.st, 4, g.xjls);
                money.step();
                bindText(commit.st, 1, dh); bindText(commit.st, 2, owner);
                commit.step();
                run(h, "COMMIT");
            }
            return seconds(s) / sales;
        };
        if (g_only == QLatin1String("profile")) {
            PowerCut::skipDiskSyncs(true);
            oursSales(20);
            std::printf("%.1f µs a sale\n", oursSales(200) * 1e6);
            return 0;
        }
        // The syncs of one sale, each side after a sale that starts the log afresh (a log
        // started anew has its header synced once), and per sale over a hundred, the
        // checkpoints that copy the log into the database included.
        auto syncsOf = [&](const std::function<double(int)>& sale, int sales) {
            const qint64 before = PowerCut::syncsOf(Db::databasePath());
            sale(sales);
            return double(PowerCut::syncsOf(Db::databasePath()) - before) / sales;
        };
        double oursSyncs = 0, bareSyncs = 0, oursMany = 0, bareMany = 0;
        for (bool bare : {false, true}) {
            const std::function<double(int)> sale = bare ? std::function<double(int)>(bareSales) : oursSales;
            run(h, "PRAGMA wal_checkpoint(TRUNCATE)");
            sale(1);
            (bare ? bareSyncs : oursSyncs) = syncsOf(sale, 1);
            (bare ? bareMany : oursMany) = syncsOf(sale, 100);
        }
        std::printf("  syncs per sale over 100 sales, checkpoints included: %.2f ours, %.2f reference\n", oursMany, bareMany);
        note({QStringLiteral("disk syncs of one one-line sale"), QString::number(oursSyncs), QString::number(bareSyncs),
              times(oursSyncs / std::max(1.0, bareSyncs)), QStringLiteral("= 1"), oursSyncs == bareSyncs && oursSyncs == 1});
        rateFigure(QStringLiteral("one-line retail sale through the window, durable"),
                   alternate(Rounds, [&] { return oursSales(40); }, [&] { return bareSales(40); }), 0.7);
        PowerCut::skipDiskSyncs(true);
        rateFigure(QStringLiteral("the same with the disk's syncs taken out"),
                   alternate(Rounds, [&] { return oursSales(100); }, [&] { return bareSales(100); }), 0.7);
        PowerCut::skipDiskSyncs(false);
        std::printf("  sales saved by the window: %lld (last message: %s)\n",
                    qlonglong(TestDb::count(QStringLiteral("xsglz"), QStringLiteral("dh not like 'BARE%'"))), qPrintable(messages.last()));
        w.close();
    }

    // Start-up to the login window (after the splash's second), each in a new process.
    if (db && wanted("start")) {
        const Pair p = alternate(Rounds, [&] { return runChild(self, {QStringLiteral("--startup"), db->folder()}); },
                                 [&] { return runChild(self, {QStringLiteral("--startup-bare"), db->folder()}); });
        note({QStringLiteral("start-up to the login window (after the splash)"), QString::number(p.ours * 1000, 'f', 0) + QStringLiteral(" ms"),
              QString::number(p.ref * 1000, 'f', 0) + QStringLiteral(" ms"), times(p.ours / p.ref), QStringLiteral("≤ 300 ms"),
              p.ours <= 0.3});
    }

    // ---- 1,000,000 goods and a year of ledgers: the look-up, the scan, the audit, the
    // reports, the counter under load
    if (db && (wanted("look") || wanted("audit") || wanted("report") || wanted("load"))) {
        t.restart();
        sqlite3* h = Db::handle();
        fillGoods(h, listGoods, allGoods);
        std::printf("filled %d goods in %.1f s\n", allGoods, seconds(t));
        t.restart();
        const QDate year(2024, 1, 1);
        fillLedger(h, "xsfx", "kh", salesRows, ledgerGoods, year, 366);
        fillLedger(h, "cgfx", "ghs", otherRows, ledgerGoods, year, 366);
        fillLedger(h, "rkfx", "lx", otherRows / 4, ledgerGoods, year, 366);
        std::printf("filled %d sales, %d purchase and %d movement ledger rows in %.1f s\n", salesRows, otherRows,
                    otherRows / 4, seconds(t));
        // As a shop's file is after the program closed it once: its statistics kept (PRAGMA
        // optimize), as the program keeps them.
        Db::close();
        Db::ensureOpen();
        std::printf("load: %s\n", qPrintable(loadNow()));
        std::fflush(stdout);
    }
    // ---- the stock list at 1,000,000 goods (the look-up's goods, or filled here alone)
    if (db && wanted("million")) {
        sqlite3* h = Db::handle();
        const int have = int(Db::scalar("select count(*) from sp").toLongLong());
        if (have < allGoods) {
            t.restart();
            fillGoods(h, have, allGoods);
            std::printf("filled %d goods in %.1f s\n", allGoods, seconds(t));
            std::fflush(stdout);
        }
        TFkcfx1 w;
        w.show();
        QApplication::processEvents();
        std::vector<BareListRow> held;
        int listed = 0;
        const Pair p = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            w.load();
            listed = dm()->AQkcfx1->recordCount();
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            held = bareStockList(h);
            return seconds(s);
        });
        if (int(held.size()) != listed) std::printf("  rows differ: %zu, %d\n", held.size(), listed);
        held = {};
        note({QStringLiteral("stock list opened in pinyin order at %1 goods (window)").arg(allGoods),
              QString::number(p.ours * 1000, 'f', 0) + QStringLiteral(" ms"), QString::number(p.ref * 1000, 'f', 0) + QStringLiteral(" ms"),
              times(p.ours / p.ref), QStringLiteral("≤ 1000 ms"), p.ours <= 1.0});
        w.close();
        dm()->AQkcfx1->close();
        std::vector<double> oursRss, bareRss, oursHeap, bareHeap;
        for (int i = 0; i < Rounds / 2; ++i) {
            for (bool bare : {i % 2 == 0, i % 2 != 0}) {
                QByteArray out;
                runChild(self, {QStringLiteral("--memory"), bare ? QStringLiteral("bare") : QStringLiteral("ours"), db->folder()}, &out);
                const QList<QByteArray> v = out.trimmed().split(' ');
                const double rows = std::max(1.0, v.value(0).toDouble());
                (bare ? bareRss : oursRss).push_back(v.value(1).toDouble() / rows);
                (bare ? bareHeap : oursHeap).push_back(v.value(2).toDouble() / rows);
            }
        }
        for (const auto& [name, ours, bare] : {std::tuple{QStringLiteral("resident memory of the list's rows at %1 goods"), median(oursRss), median(bareRss)},
                                               std::tuple{QStringLiteral("heap in use by them at %1 goods"), median(oursHeap), median(bareHeap)}})
            note({name.arg(allGoods), QString::number(ours, 'f', 0) + QStringLiteral(" B/row"), QString::number(bare, 'f', 0) + QStringLiteral(" B/row"),
                  times(ours / bare), QStringLiteral("reported"), true});
    }
    if (db && wanted("look")) {
        Stmt look(LookUp);
        const int codes = 2000;
        int found = 0;
        const Pair d = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            for (int i = 0; i < codes; ++i) found += Catalogue::byCode(QString::fromLatin1(code(i * 389 % allGoods))).has_value();
            return seconds(s) / codes;
        }, [&] {
            QElapsedTimer s; s.start();
            BareGoods g;
            for (int i = 0; i < codes; ++i) found += bareLookUp(look, code(i * 389 % allGoods), &g);
            return seconds(s) / codes;
        });
        if (found != 2 * Rounds * codes) std::printf("  look-ups found %d of %d!\n", found, 2 * Rounds * codes);
        timeFigure(QStringLiteral("goods look-up by code at %1 goods").arg(allGoods), d, 1.3, QStringLiteral(" µs"), 1e6);

        TFtjxsd1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        QLineEdit* txm = w.box(QStringLiteral("txm"));
        // The window's path: the code set into its box, the goods shown in the others; beside
        // the bare look-up that puts the code and the same five texts (name, unit, stock,
        // price, the hidden cost) into plain line edits.
        QWidget plain;
        auto* plainLayout = new QVBoxLayout(&plain);
        std::array<QLineEdit*, 6> edits{};
        for (QLineEdit*& e : edits) plainLayout->addWidget(e = new QLineEdit(&plain));
        edits[5]->hide();
        plain.show();
        QApplication::processEvents();
        const Pair shown = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            for (int i = 0; i < codes; ++i) txm->setText(QString::fromLatin1(code(i * 389 % allGoods)));
            return seconds(s) / codes;
        }, [&] {
            QElapsedTimer s; s.start();
            BareGoods g;
            for (int i = 0; i < codes; ++i) {
                const QByteArray c = code(i * 389 % allGoods);
                edits[0]->setText(QString::fromLatin1(c));
                if (bareLookUp(look, c, &g)) {
                    edits[1]->setText(QString::fromStdString(g.ppgg));
                    edits[2]->setText(QString::fromStdString(g.dw));
                    edits[3]->setText(decimalText(g.kcsl));
                    edits[4]->setText(decimalText(g.xjls));
                    edits[5]->setText(decimalText(g.kcjg));
                }
            }
            return seconds(s) / codes;
        });
        if (edits[1]->text() != w.box(QStringLiteral("ppgg"))->text()) std::printf("  the plain boxes differ!\n");
        timeFigure(QStringLiteral("the same in the window, beside it shown in line edits"), shown, 1.5, QStringLiteral(" µs"), 1e6);

        // A scanner's burst: 13 keys and Enter as fast as events go, beside the same keys into
        // a bare line edit with one bare look-up on its Enter.
        const int scans = 200;
        auto keys = [&](QLineEdit* box) {
            double total = 0;
            for (int i = 0; i < scans; ++i) {
                QApplication::setActiveWindow(box->window());
                box->clear();
                box->setFocus();
                const QString c = QString::fromLatin1(code(i * 577 % allGoods));
                QElapsedTimer s; s.start();
                QTest::keyClicks(box, c);
                QTest::keyClick(box, Qt::Key_Return);
                total += seconds(s);
            }
            return total / scans;
        };
        QLineEdit bare;
        bare.show();
        BareGoods bg;
        QObject::connect(&bare, &QLineEdit::returnPressed, [&] { found += bareLookUp(look, bare.text().toLatin1(), &bg); });
        const Pair k = alternate(Rounds, [&] { return keys(txm); }, [&] { return keys(&bare); });
        if (w.box(QStringLiteral("ppgg"))->text().isEmpty()) std::printf("  scan found nothing!\n");
        timeFigure(QStringLiteral("13-key scan and Enter, beside a bare line edit"), k, 1.5, QStringLiteral(" µs"), 1e6);
        w.close();
    }

    // The audit of a 10-line retail slip, its lines typed, beside the same writes bare: ten
    // lines each in its own commit that waits for no disk, then the slip, ten ledger rows,
    // ten stock rows, the money row and the lines saved in one durable commit. Both sides
    // move the same goods in each round.
    if (db && wanted("audit")) {
        const Slips::KindDesc& k = Slips::kindDesc(Slips::Kind::Retail);
        const int slips = 20;
        int serial = 0, oursRound = 0, bareRound = 0;
        sqlite3* h = Db::handle();
        auto goodsOf = [&](int round, int slip, int n) { return (round * slips * 10 + slip * 10 + n) * 31 % ledgerGoods; };
        const Pair p = alternate(Rounds, [&] {
            const int round = oursRound++;
            QElapsedTimer s; s.start();
            for (int i = 0; i < slips; ++i) {
                const QString dh = QStringLiteral("AUDIT%1").arg(++serial);
                for (int n = 0; n < 10; ++n) {
                    const int g = goodsOf(round, i, n);
                    Slips::Line l{QString::fromLatin1(code(g)), QString::fromUtf8(name(g)), QString::fromUtf8(Units[g % 8]),
                                  Decimal::fromRaw(10000), Decimal::fromRaw(30000), Decimal::fromRaw(30000),
                                  Decimal::fromRaw(20000), Decimal::fromRaw(20000), Decimal::fromRaw(10000)};
                    Slips::addWorkingLine(k, dh, l, QString());
                }
                Slips::Header hd{dh, QStringLiteral("2024-03-15"), QStringLiteral("散客"), QStringLiteral("王小明"),
                                 QString(), QStringLiteral("系统管理员"), Decimal(), Decimal::fromRaw(300000)};
                Slips::saveSlip(k, hd, true);
            }
            return seconds(s) / slips;
        }, [&] {
            Stmt line("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, bj, hh) "
                      "values (?, ?, ?, ?, 10000, 30000, 30000, 20000, 20000, 10000, 'dz', '')");
            Stmt head("insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yhe, yse, sse, qk, jsr, zhidan, bz, shbj) "
                      "values (?, '2024-03-15', '2024-03-15', '散客', 100000, 300000, 0, 300000, 300000, 0, '王小明', '系统管理员', '', '已审核')");
            Stmt ledger("insert into xsfx (txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr, dh, rq) "
                        "values (?, ?, ?, 10000, 30000, 30000, 20000, 20000, 10000, '散客', '王小明', ?, '2024-03-15')");
            Stmt stock("update sp set kcsl=kcsl-10000, kcje=kcje-20000 where txm=? collate nocase and ppgg=? collate nocase and dw=? collate nocase");
            Stmt money("insert into skfx (shbj, rq, dh, kh, je, jsr, bz, ly, zhidan) values ('已审核', '2024-03-15', ?, '散客', 300000, '王小明', '销售业务', '结单', '系统管理员')");
            Stmt commit("update xsglc set bj='yz' where dh=? and bj='dz' and hh=''");
            Stmt normal("PRAGMA synchronous=NORMAL"), full("PRAGMA synchronous=FULL");
            const int round = bareRound++;
            QElapsedTimer s; s.start();
            for (int i = 0; i < slips; ++i) {
                const QByteArray dh = "AUDIT" + QByteArray::number(++serial);
                normal.step();
                for (int n = 0; n < 10; ++n) {
                    const int g = goodsOf(round, i, n);
                    bindText(line.st, 1, dh); bindText(line.st, 2, code(g)); bindText(line.st, 3, name(g)); bindText(line.st, 4, Units[g % 8]);
                    line.step();
                }
                full.step();
                run(h, "BEGIN");
                bindText(head.st, 1, dh);
                head.step();
                for (int n = 0; n < 10; ++n) {
                    const int g = goodsOf(round, i, n);
                    const QByteArray c = code(g), nm = name(g), u = Units[g % 8];
                    bindText(ledger.st, 1, c); bindText(ledger.st, 2, nm); bindText(ledger.st, 3, u); bindText(ledger.st, 4, dh);
                    ledger.step();
                    bindText(stock.st, 1, c); bindText(stock.st, 2, nm); bindText(stock.st, 3, u);
                    stock.step();
                }
                bindText(money.st, 1, dh);
                money.step();
                bindText(commit.st, 1, dh);
                commit.step();
                run(h, "COMMIT");
            }
            return seconds(s) / slips;
        });
        rateFigure(QStringLiteral("10-line slip typed and audited (lines, saveSlip)"), p, 0.7);
    }

    // The reports over the ledgers beside their statements bare on the same schema.
    if (db && wanted("report")) {
        Dataset* stats = dm()->AQkctj1;
        const Sql::Select all = Stock::statisticsQuery({QString(), std::nullopt});
        const Pair p = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            stats->open(all);
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareStatement(all);
            return seconds(s);
        });
        timeFigure(QStringLiteral("商品进销存统计表 over %1 ledger rows").arg(salesRows + otherRows + otherRows / 4), p, 1.2,
                   QStringLiteral(" ms"), 1000);
        stats->close();

        const Ledgers::LedgerDesc& sales = Ledgers::desc(Ledgers::Ledger::Sales);
        Dataset* ds = dm()->AQxshz1;
        for (auto [grouping, what] : {std::pair{Ledgers::Grouping::None, "goods"}, std::pair{Ledgers::Grouping::Party, "customer"}}) {
            const Sql::Select q = Ledgers::summaryQuery(sales, grouping, {});
            const Pair r = alternate(Rounds, [&] {
                QElapsedTimer s; s.start();
                ds->open(q);
                return seconds(s);
            }, [&] {
                QElapsedTimer s; s.start();
                bareStatement(q);
                return seconds(s);
            });
            timeFigure(QStringLiteral("销售统计表 by %1 over %2 rows").arg(QLatin1String(what)).arg(salesRows), r, 1.5,
                       QStringLiteral(" ms"), 1000);
        }
        ds->close();
    }

    // The counter while another PC runs a year's statistics and a backup is written.
    if (db && wanted("load")) {
        const QString folder = db->folder();
        DM1::destroy();
        counterUnderLoad(self, folder, 1, allGoods, QStringLiteral("scan-to-line p99 under statistics and a backup"));
        QString why;
        DM1::create(&why);
    }

    // The same on the server: two tills, and another PC's statistics and pg_dump.
    if (wanted("server")) {
        Server::setKeychainEnabled(false);
        PgCluster cluster;
        if (!cluster.ok()) qFatal("%s", qPrintable(cluster.error()));
        // Durable commits, as a shop's server has them (the test cluster runs without).
        QString why;
        for (const char* st : {"alter system set fsync = on", "alter system set synchronous_commit = on",
                               "alter system set full_page_writes = on", "select pg_reload_conf()"})
            if (!cluster.exec(QStringLiteral("postgres"), QString::fromLatin1(st), &why)) qFatal("%s", qPrintable(why));
        QTemporaryDir server;
        usePortableFolder(server.path());
        if (!cluster.createDatabase(QStringLiteral("shop"), &why)
            || !Pg::createShop(cluster.settings(QStringLiteral("shop")), cluster.password(), QStringLiteral("888"), &why)
            || !Server::write(cluster.settings(QStringLiteral("shop")), cluster.password(), &why) || !DM1::create(&why))
            qFatal("%s", qPrintable(why));
        const int goods = scaled(100000), rows = scaled(250000);
        t.restart();
        {
            Db::Transaction tx;
            Db::Prepared g(QStringLiteral("insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje, ms) "
                                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')"));
            for (int n = 0; n < goods; ++n) {
                const qint64 cost = 10000 * (1 + n % 97);
                g.run({QString::fromUtf8(Categories[n % 10]), QString::fromLatin1(code(n)), QString::fromUtf8(name(n)),
                       QString::fromUtf8(Units[n % 8]), cost, cost * 12 / 10, cost * 15 / 10, qlonglong(1000000000), cost,
                       cost * 100000});
            }
            Db::Prepared l(QStringLiteral("insert into xsfx (rq, dh, txm, ppgg, dw, sl, jg, je, kh, jsr, cbjg, cbje, maoli) "
                                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < rows; ++i) {
                const int gd = int((qint64(i) * 7919) % std::min(goods, ledgerGoods));
                const qint64 sl = 10000 * (1 + i % 5), jg = 15000 * (1 + gd % 97), je = sl * jg / 10000;
                l.run({QDate(2024, 1, 1).addDays(i * 366 / rows).toString(Qt::ISODate), QStringLiteral("XSD%1").arg(i / 5),
                       QString::fromLatin1(code(gd)), QString::fromUtf8(name(gd)), QString::fromUtf8(Units[gd % 8]), sl, jg, je,
                       QStringLiteral("客户%1").arg(i % 300), QStringLiteral("员工%1").arg(i % 8), jg * 2 / 3, je * 2 / 3,
                       je - je * 2 / 3});
            }
            tx.commit();
        }
        DM1::destroy();
        if (!cluster.exec(QStringLiteral("shop"), QStringLiteral("analyze"), &why)) qFatal("%s", qPrintable(why));
        std::printf("filled the server with %d goods and %d sales ledger rows in %.1f s; load: %s\n", goods, rows, seconds(t),
                    qPrintable(loadNow()));
        std::fflush(stdout);
        counterUnderLoad(self, server.path(), 2, goods, QStringLiteral("the same on the server, two tills (pg_dump)"));
        if (db) {
            usePortableFolder(db->folder());
            DM1::create(&why);
        }
    }

    // ---- a shop after ten years: 10,000,000 sales ledger rows, 1,000,000 goods
    if (wanted("tenyear")) {
        const QString folder = qEnvironmentVariableIsSet("KXR_TENYEAR_DIR") ? qEnvironmentVariable("KXR_TENYEAR_DIR")
                                                                              : QDir::tempPath() + QStringLiteral("/kxr-tenyear");
        const QDate first(2015, 1, 1), last(2024, 12, 31);
        const Clock::Fixed today(last);
        QDir().mkpath(folder);
        usePortableFolder(folder);
        QString why;
        const int sales = scaled(10000000), others = sales / 5;
        if (!QFileInfo::exists(Db::databasePath())) {
            t.restart();
            if (!Db::createDatabase(Db::databasePath(), QStringLiteral("888"), &why)) qFatal("%s", qPrintable(why));
            sqlite3* h = nullptr;
            sqlite3_open_v2(QFile::encodeName(Db::databasePath()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
            run(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-4000000");
            const int days = int(first.daysTo(last)) + 1;
            fillGoods(h, 0, scaled(1000000));
            fillLedger(h, "xsfx", "kh", sales, scaled(20000), first, days, true);
            fillLedger(h, "cgfx", "ghs", others, scaled(20000), first, days);
            fillLedger(h, "rkfx", "lx", others / 4, scaled(20000), first, days);
            sqlite3_close(h);
            std::printf("filled ten years: %d sales, %d purchase and %d movement ledger rows, %d goods in %.0f s\n", sales,
                        others, others / 4, scaled(1000000), seconds(t));
            // The program opened and closed it once: its statistics kept, as at every close.
            if (!DM1::create(&why)) qFatal("%s", qPrintable(why));
            DM1::destroy();
        }
        const qint64 ledgerRows = qint64(sales) + others + others / 4;
        const qint64 bytes = QFileInfo(Db::databasePath()).size();
        std::printf("  the file: %.2f GB, %.0f bytes per ledger row (every table and index counted); load: %s\n", bytes / 1e9,
                    double(bytes) / double(ledgerRows), qPrintable(loadNow()));
        note({QStringLiteral("ten years: file size per ledger row"), QString::number(double(bytes) / double(ledgerRows), 'f', 0) + QStringLiteral(" B"),
              QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("reported"), true});
        if (!DM1::create(&why)) qFatal("%s", qPrintable(why));
        Session::set(Ledgers::Administrator, true, true);

        Dataset stats(QStringLiteral("AQkctj1"));
        const Sql::Select month = Stock::statisticsQuery({QString(), Sql::DateRange{QDate(2024, 12, 1), last}});
        std::printf("  the month's statistics read: %s\n", qPrintable(planOf(month.text(), month.values()).join(QStringLiteral("; "))));
        // The covering GROUP BY: each ledger's month from its date index (which holds the goods
        // key, quantity and amount), grouped per goods.
        const QByteArray from = "2024-12-01", to = "2024-12-31";
        const char* covering =
            "select txm,ppgg,dw,sum(a),sum(b),sum(c),sum(d),sum(e),sum(f) from ("
            "select txm,ppgg,dw,sum(sl) a,sum(je) b,0 c,0 d,0 e,0 f from cgfx where rq>=?1 and rq<=?2 group by txm,ppgg,dw "
            "union all select txm,ppgg,dw,0,0,sum(sl),sum(je),0,0 from xsfx where rq>=?1 and rq<=?2 group by txm,ppgg,dw "
            "union all select txm,ppgg,dw,0,0,0,0,sum(sl),sum(je) from rkfx where rq>=?1 and rq<=?2 group by txm,ppgg,dw"
            ") group by txm,ppgg,dw order by txm";
        const Pair m = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            stats.open(month);
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareFetch(covering, {from, to});
            return seconds(s);
        });
        timeFigure(QStringLiteral("ten years: a month's 商品进销存统计表"), m, 1.2, QStringLiteral(" ms"), 1000);
        stats.close();

        // The overview beside its statements bare.
        const QByteArray days = last.addDays(-(Overview::Days - 1)).toString(Qt::ISODate).toUtf8();
        const QByteArray months = Overview::monthsFrom(last).toString(Qt::ISODate).toUtf8();
        const QByteArray end = last.toString(Qt::ISODate).toUtf8();
        const Pair o = alternate(Rounds, [&] {
            QElapsedTimer s; s.start();
            const Overview::Data d = Overview::load(last);
            if (d.months.isEmpty()) std::printf("  no months!\n");
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareFetch("select rq, sum(je), sum(cbje), sum(maoli) from xsfx where rq>=? and rq<=? group by rq", {days, end});
            bareFetch("select rq, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by rq", {days, end});
            bareFetch("select rq, sum(je), sum(cbje), sum(maoli) from xsfx where rq>=? and rq<=? group by rq", {months, end});
            bareFetch("select rq, sum(se), sum(ze) from szfx where rq>=? and rq<=? group by rq", {months, end});
            bareFetch("select txm, ppgg, dw, sum(je), sum(maoli) from xsfx where rq>=? and rq<=? group by txm, ppgg, dw", {days, end});
            bareFetch("select lb, sum(kcje) from sp group by lb");
            bareFetch("select sum(qk) from xsglz where shbj='已审核'");
            bareFetch("select sum(qk) from cgglz where shbj='已审核'");
            return seconds(s);
        });
        timeFigure(QStringLiteral("ten years: 经营概况 (the overview's figures)"), o, 1.3, QStringLiteral(" ms"), 1000);
        DM1::destroy();

        const Pair st = alternate(Rounds, [&] { return runChild(self, {QStringLiteral("--startup"), folder}); },
                                  [&] { return runChild(self, {QStringLiteral("--startup-bare"), folder}); });
        note({QStringLiteral("ten years: start-up to the login window"), QString::number(st.ours * 1000, 'f', 0) + QStringLiteral(" ms"),
              QString::number(st.ref * 1000, 'f', 0) + QStringLiteral(" ms"), times(st.ours / st.ref), QStringLiteral("≤ 300 ms"),
              st.ours <= 0.3});
        if (!qEnvironmentVariableIsSet("KXR_TENYEAR_DIR")) QDir(folder).removeRecursively();
    }

    std::printf("\nrounds: %d, the reference first in half of them; medians. Load at the end: %s (2 cores shared with other work: "
                "the ratios are the figures)\n", Rounds, qPrintable(loadNow()));
    std::printf("%-52s %14s %14s %8s %10s %s\n", "figure", "ours", "reference", "ratio", "goal", "met");
    for (const Figure& f : g_figures) {
        // Padded by the width on screen: a Chinese character takes two columns.
        auto width = [](const QString& s) {
            int w = 0;
            for (QChar c : s) w += c.unicode() >= 0x2E80 ? 2 : 1;
            return w;
        };
        auto pad = [&](const QString& s, int w) { return s + QString(std::max(0, w - width(s)), u' '); };
        auto lpad = [&](const QString& s, int w) { return QString(std::max(0, w - width(s)), u' ') + s; };
        std::printf("%s %s %s %s %s %s\n", qPrintable(pad(f.name, 52)), qPrintable(lpad(f.ours, 14)), qPrintable(lpad(f.ref, 14)),
                    qPrintable(lpad(f.ratio, 8)), qPrintable(lpad(f.goal, 10)), f.met ? "yes" : "no");
    }
    return 0;
}
