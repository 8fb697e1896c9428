// The program's speed beside bare SQLite on the same data in the same process: the counter's
// look-up and scan, the audit, a retail sale through the window, the stock list (time and
// memory), the summaries, the export and the start-up. Each figure runs in alternating rounds
// with its reference (the same rows, columns and result through bare sqlite3 calls), medians.
// Not part of the test suite: cmake --build build --target speed_bench, then
// build/bench/speed_bench [divisor [group]] (e.g. 10 for a quick run on a tenth of the data;
// a group runs only those figures, for a profile: list, sale, start, look, audit, report).
#include "app/login.h"
#include "app/startup.h"
#include "data/collation.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/engine.h"
#include "data/pcsettings.h"
#include "master/catalogue.h"
#include "records/ledgers.h"
#include "records/stock.h"
#include "records/stockwindows.h"
#include "slips/slipdomain.h"
#include "slips/slipkinds.h"
#include "slips/slipwindow.h"
#include "support/testkit.h"
#include "ui/datagrid.h"
#include "ui/export.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QComboBox>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

int g_div = 1;
int scaled(int n) { return std::max(1, n / g_div); }
QString g_only;   // one group of figures (list, sale, start, look, audit, report); "" = all
bool wanted(const char* group) { return g_only.isEmpty() || g_only == QLatin1String(group); }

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
void fillGoods(int from, int to) {
    sqlite3* h = Db::handle();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, "insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje, ms) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr), h);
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
        check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// Ledger rows over the first `goods` goods: a year of days, 300 customers, 8 employees.
void fillLedger(const char* table, const char* party, int rows, int goods) {
    sqlite3* h = Db::handle();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    const bool sales = qstrcmp(table, "xsfx") == 0;
    const QByteArray sql = QByteArray("insert into ") + table + " (rq, dh, txm, ppgg, dw, sl, jg, je, " + party +
                           ", jsr" + (sales ? ", cbjg, cbje, maoli" : "") + ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?" +
                           (sales ? ", ?, ?, ?" : "") + ")";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr), h);
    for (int i = 0; i < rows; ++i) {
        const int g = int((qint64(i) * 7919) % goods);
        bindText(st, 1, QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 2, "XSD" + QByteArray::number(i / 5));
        bindText(st, 3, code(g));
        bindText(st, 4, name(g));
        bindText(st, 5, Units[g % 8]);
        const qint64 sl = 10000 * (1 + i % 5), jg = 15000 * (1 + g % 97), je = sl * jg / 10000;
        sqlite3_bind_int64(st, 6, sl);
        sqlite3_bind_int64(st, 7, jg);
        sqlite3_bind_int64(st, 8, je);
        bindText(st, 9, QStringLiteral("客户%1").arg(i % 300).toUtf8());
        bindText(st, 10, QStringLiteral("员工%1").arg(i % 8).toUtf8());
        if (sales) {
            sqlite3_bind_int64(st, 11, jg * 2 / 3);
            sqlite3_bind_int64(st, 12, je * 2 / 3);
            sqlite3_bind_int64(st, 13, je - je * 2 / 3);
        }
        check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// ------------------------------------------------------------------ measuring

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Pair {
    double ours, ref;   // per unit of work, in the figure's own unit
};

// `rounds` alternating rounds; each function returns the seconds of its round per unit.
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

// Times: ratio ours/reference, met when at most `goal`.
void timeFigure(const QString& name, Pair p, double goal, const QString& unit, double scale) {
    const double ratio = p.ours / p.ref;
    g_figures.append({name, QString::number(p.ours * scale, 'f', 3) + unit, QString::number(p.ref * scale, 'f', 3) + unit,
                      QString::number(ratio, 'f', 2) + QStringLiteral("×"), QStringLiteral("≤ %1×").arg(goal),
                      ratio <= goal});
    std::printf("  %s: %.3f%s ours, %.3f%s reference\n", qPrintable(name), p.ours * scale, qPrintable(unit),
                p.ref * scale, qPrintable(unit));
    std::fflush(stdout);
}

// Rates from seconds per unit: ratio ours/reference rate, met when at least `goal`.
void rateFigure(const QString& name, Pair p, double goal) {
    const double ratio = p.ref / p.ours;
    g_figures.append({name, QString::number(1 / p.ours, 'f', 0) + QStringLiteral(" /s"),
                      QString::number(1 / p.ref, 'f', 0) + QStringLiteral(" /s"), QString::number(ratio, 'f', 2) + QStringLiteral("×"),
                      QStringLiteral("≥ %1×").arg(goal), ratio >= goal});
}

// ------------------------------------------------------------------ bare references

struct Stmt {
    sqlite3_stmt* st = nullptr;
    explicit Stmt(const char* sql) { check(sqlite3_prepare_v2(Db::handle(), sql, -1, &st, nullptr), Db::handle()); }
    ~Stmt() { sqlite3_finalize(st); }
};

// What a look-up reads of a goods row.
struct BareGoods {
    qint64 id;
    std::string txm, ppgg, dw;
    qint64 jj, xjpf, xjls, kcsl, kcjg;
};

std::string textOf(sqlite3_stmt* st, int i) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

bool bareLookUp(Stmt& s, const QByteArray& c, BareGoods* g) {
    sqlite3_bind_text(s.st, 1, c.constData(), c.size(), SQLITE_STATIC);
    int found = 0;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        if (++found > 1) break;
        *g = {sqlite3_column_int64(s.st, 0), textOf(s.st, 1), textOf(s.st, 2), textOf(s.st, 3),
              sqlite3_column_int64(s.st, 4), sqlite3_column_int64(s.st, 5), sqlite3_column_int64(s.st, 6),
              sqlite3_column_int64(s.st, 7), sqlite3_column_int64(s.st, 8)};
    }
    sqlite3_reset(s.st);
    return found == 1;
}

// A stock-list row as bare storage: the integer columns and the texts as read.
struct BareRow {
    std::array<qint64, 13> ints;         // id, jj, xjpf, xjls, kcsl, kcjg, kcje, slt, jet, jz, plu, kcxx, kcsx
    std::array<std::string, 6> texts;    // lb, txm, ppgg, dw, ms, bz
};
constexpr int TextColumns[] = {1, 2, 3, 4, 13, 14};   // of select * from sp
constexpr int GoodsColumns = 19;

std::vector<BareRow> bareStockList() {
    Stmt s("select * from sp");
    std::vector<BareRow> rows;
    std::vector<Collation::SortKey> keys;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        BareRow r;
        int ti = 0, ii = 0;
        for (int c = 0; c < GoodsColumns; ++c) {
            if (ti < 6 && TextColumns[ti] == c) r.texts[ti++] = textOf(s.st, c);
            else r.ints[ii++] = sqlite3_column_int64(s.st, c);
        }
        keys.emplace_back(QString::fromUtf8(r.texts[2].data(), qsizetype(r.texts[2].size())));
        rows.push_back(std::move(r));
    }
    // Pinyin order by the name, from keys made once per row.
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::vector<BareRow> sorted;
    sorted.reserve(rows.size());
    for (int i : order) sorted.push_back(std::move(rows[i]));
    return sorted;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// Reads every row of a statement (the columns as their stored types); the rows.
int bareFetch(const char* sql) {
    Stmt s(sql);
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

QString decimalText(qint64 raw) { return Decimal::fromRaw(raw).toString(); }

// ------------------------------------------------------------------ start-up (a child process)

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
        sqlite3_close(h);
        return box->count() > 0 ? 0 : 1;
    }
    Startup::initApplication(app);
    TFmain1* main = Startup::createMain();
    if (!main) return 1;
    TFdl1 login;
    if (!login.loadNames()) return 1;
    login.show();
    QApplication::processEvents();
    return 0;
}

double runChild(const QString& self, const QString& folder, bool bare) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(self, {bare ? QStringLiteral("--startup-bare") : QStringLiteral("--startup"), folder});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) std::fprintf(stderr, "start-up child failed: %s\n", p.readAllStandardError().constData());
    return seconds(t);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && (qstrcmp(argv[1], "--startup") == 0 || qstrcmp(argv[1], "--startup-bare") == 0))
        return startupChild(argc, argv, qstrcmp(argv[1], "--startup-bare") == 0);
    if (argc > 1) g_div = std::max(1, atoi(argv[1]));
    if (argc > 2) g_only = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    TestDb db(QDate(2024, 3, 15));
    DialogScript dialogs;
    MsgScript messages;
    PcSettings::setTill({});
    const int listGoods = scaled(100000), allGoods = scaled(1000000), ledgerGoods = scaled(10000);
    const int salesRows = scaled(1000000), otherRows = scaled(200000);
    const int rounds = 5;
    QElapsedTimer t;

    // ---- 100,000 goods: the stock list, its memory, the export, the sale, the start-up
    t.start();
    fillGoods(0, listGoods);
    std::printf("filled %d goods in %.1f s\n", listGoods, seconds(t));
    std::fflush(stdout);
    if (wanted("list")) {
        TFkcfx1 w;
        w.show();
        QApplication::processEvents();
        int listed = 0;
        // Each side holds its list until the next opening replaces it, the old rows freed in
        // the time of the new.
        std::vector<BareRow> held;
        const Pair p = alternate(rounds, [&] {
            QElapsedTimer s; s.start();
            w.load();
            listed = dm()->AQkcfx1->recordCount();
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            held = bareStockList();
            const double took = seconds(s);
            if (int(held.size()) != listed && listed) std::printf("  rows differ: %zu\n", held.size());
            return took;
        });
        held = {};
        timeFigure(QStringLiteral("stock list opened on %1 goods").arg(listGoods), p, 2, QStringLiteral(" ms"), 1000);

        dm()->AQkcfx1->close();
        QApplication::processEvents();
        size_t before = heapInUse();
        w.load();
        const double oursBytes = double(heapInUse() - before) / listGoods;
        before = heapInUse();
        std::vector<BareRow> bare = bareStockList();
        const double bareBytes = double(heapInUse() - before) / listGoods;
        g_figures.append({QStringLiteral("memory of that list"), QString::number(oursBytes, 'f', 0) + QStringLiteral(" B/row"),
                          QString::number(bareBytes, 'f', 0) + QStringLiteral(" B/row"),
                          QString::number(oursBytes / bareBytes, 'f', 2) + QStringLiteral("×"), QStringLiteral("≤ 2×"),
                          oursBytes <= 2 * bareBytes});

        // The export of the list as shown beside a bare libxlsxwriter loop over the same texts.
        QTemporaryDir out;
        GridExport::setFolder(out.path());
        // The grid's columns as the bare rows hold them: a text's index, or ~ an integer's.
        const int source[] = {1, 2, 3, ~4, ~5, ~6, ~2, ~3, 4, 5, 0};
        int file = 0;
        const Pair e = alternate(3, [&] {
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

    // One-line retail sales through the window (code, quantity, add, paid, F8) beside the same
    // writes bare; a sale's look-up, line, slip, ledger row, stock and money row.
    if (wanted("sale")) {
        TFtjxsd1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        w.box(QStringLiteral("jsr"))->setText(QStringLiteral("王小明"));
        const Slips::KindDesc& k = Slips::kindDesc(Slips::Kind::Retail);
        const int sales = 60;
        int serial = 0;
        const Pair p = alternate(rounds, [&] {
            QElapsedTimer s; s.start();
            for (int i = 0; i < sales; ++i) {
                w.box(QStringLiteral("txm"))->setText(QString::fromLatin1(code(i * 13 % listGoods)));
                w.box(QStringLiteral("sl"))->setText(QStringLiteral("1"));
                w.addLine();
                w.checkOut();
            }
            return seconds(s) / sales;
        }, [&] {
            QElapsedTimer s; s.start();
            Stmt look("select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg from sp where txm=? collate nocase limit 2");
            Stmt line("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, bj) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'dz')");
            Stmt head("insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yhe, yse, sse, qk, jsr, zhidan, bz, shbj) "
                      "values (?, '2024-03-15', '2024-03-15', '散客', 10000, ?, 0, ?, ?, 0, '王小明', '系统管理员', '', '已审核')");
            Stmt ledger("insert into xsfx (txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr, dh, rq) "
                        "values (?, ?, ?, 10000, ?, ?, ?, ?, ?, '散客', '王小明', ?, '2024-03-15')");
            Stmt stock("update sp set kcsl=kcsl-10000, kcje=kcje-? where id=?");
            Stmt money("insert into skfx (shbj, rq, dh, kh, je, jsr, bz, ly, zhidan) values ('已审核', '2024-03-15', ?, '散客', ?, '王小明', '销售业务', '结单', '系统管理员')");
            Stmt commit("update xsglc set bj='yz' where dh=? and bj='dz'");
            sqlite3* h = Db::handle();
            for (int i = 0; i < sales; ++i) {
                BareGoods g;
                bareLookUp(look, code(i * 13 % listGoods), &g);
                const QByteArray dh = "BARE" + QByteArray::number(++serial);
                sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
                bindText(line.st, 1, dh); bindText(line.st, 2, QByteArray::fromStdString(g.txm));
                bindText(line.st, 3, QByteArray::fromStdString(g.ppgg)); bindText(line.st, 4, QByteArray::fromStdString(g.dw));
                sqlite3_bind_int64(line.st, 5, 10000); sqlite3_bind_int64(line.st, 6, g.xjls);
                sqlite3_bind_int64(line.st, 7, g.xjls); sqlite3_bind_int64(line.st, 8, g.kcjg);
                sqlite3_bind_int64(line.st, 9, g.kcjg); sqlite3_bind_int64(line.st, 10, g.xjls - g.kcjg);
                sqlite3_step(line.st); sqlite3_reset(line.st);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
                bindText(head.st, 1, dh);
                for (int b = 2; b <= 4; ++b) sqlite3_bind_int64(head.st, b, g.xjls);
                sqlite3_step(head.st); sqlite3_reset(head.st);
                bindText(ledger.st, 1, QByteArray::fromStdString(g.txm)); bindText(ledger.st, 2, QByteArray::fromStdString(g.ppgg));
                bindText(ledger.st, 3, QByteArray::fromStdString(g.dw));
                sqlite3_bind_int64(ledger.st, 4, g.xjls); sqlite3_bind_int64(ledger.st, 5, g.xjls);
                sqlite3_bind_int64(ledger.st, 6, g.kcjg); sqlite3_bind_int64(ledger.st, 7, g.kcjg);
                sqlite3_bind_int64(ledger.st, 8, g.xjls - g.kcjg); bindText(ledger.st, 9, dh);
                sqlite3_step(ledger.st); sqlite3_reset(ledger.st);
                sqlite3_bind_int64(stock.st, 1, g.kcjg); sqlite3_bind_int64(stock.st, 2, g.id);
                sqlite3_step(stock.st); sqlite3_reset(stock.st);
                bindText(money.st, 1, dh); sqlite3_bind_int64(money.st, 2, g.xjls);
                sqlite3_step(money.st); sqlite3_reset(money.st);
                bindText(commit.st, 1, dh);
                sqlite3_step(commit.st); sqlite3_reset(commit.st);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            }
            return seconds(s) / sales;
        });
        const double rate = 1 / p.ours;
        std::printf("  sales saved by the window: %lld (last message: %s)\n", qlonglong(TestDb::count(k.headerTable, "dh not like 'BARE%'")),
                    qPrintable(messages.last()));
        g_figures.append({QStringLiteral("one-line retail sale through the window"), QString::number(rate, 'f', 0) + QStringLiteral(" /s"),
                          QString::number(1 / p.ref, 'f', 0) + QStringLiteral(" /s"), QString::number(p.ref / p.ours, 'f', 2) + QStringLiteral("×"),
                          QStringLiteral("≥ 600 /s"), rate >= 600});
    }

    // Start-up to the login window (after the splash's second), each in a new process.
    if (wanted("start")) {
        const Pair p = alternate(rounds, [&] { return runChild(self, db.folder(), false); },
                                 [&] { return runChild(self, db.folder(), true); });
        g_figures.append({QStringLiteral("start-up to the login window (after the splash)"),
                          QString::number(p.ours * 1000, 'f', 0) + QStringLiteral(" ms"),
                          QString::number(p.ref * 1000, 'f', 0) + QStringLiteral(" ms"),
                          QString::number(p.ours / p.ref, 'f', 2) + QStringLiteral("×"), QStringLiteral("≤ 300 ms"),
                          p.ours <= 0.3});
    }

    // ---- 1,000,000 goods: the look-up, the scan, the audit
    t.restart();
    fillGoods(listGoods, allGoods);
    std::printf("filled %d goods in %.1f s\n", allGoods, seconds(t));
    t.restart();
    fillLedger("xsfx", "kh", salesRows, ledgerGoods);
    fillLedger("cgfx", "ghs", otherRows, ledgerGoods);
    fillLedger("rkfx", "lx", otherRows / 4, ledgerGoods);
    Db::exec(QStringLiteral("analyze"));
    std::printf("filled %d sales, %d purchase and %d movement ledger rows in %.1f s\n", salesRows, otherRows,
                otherRows / 4, seconds(t));
    std::fflush(stdout);
    if (wanted("look")) {
        TFtjxsd1 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        QLineEdit* txm = w.box(QStringLiteral("txm"));
        Stmt look("select id, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg from sp where txm=? collate nocase limit 2");
        const int codes = 2000;
        int found = 0;
        // The window's path: the code set into its box, the goods shown in the others.
        auto windowLookUps = [&] {
            QElapsedTimer s; s.start();
            for (int i = 0; i < codes; ++i) txm->setText(QString::fromLatin1(code(i * 389 % allGoods)));
            return seconds(s) / codes;
        };
        const Pair p = alternate(rounds, windowLookUps, [&] {
            QElapsedTimer s; s.start();
            BareGoods g;
            for (int i = 0; i < codes; ++i) found += bareLookUp(look, code(i * 389 % allGoods), &g);
            return seconds(s) / codes;
        });
        if (w.box(QStringLiteral("ppgg"))->text().isEmpty() || !found) std::printf("  look-up found nothing!\n");
        timeFigure(QStringLiteral("goods look-up by code at %1 goods (window)").arg(allGoods), p, 1.5, QStringLiteral(" µs"), 1e6);

        // The window shows what it found: beside the bare look-up that puts the code and the
        // same five texts (name, unit, stock, price, the hidden cost) into plain line edits.
        QWidget plain;
        auto* plainLayout = new QVBoxLayout(&plain);
        std::array<QLineEdit*, 6> edits{};
        for (QLineEdit*& e : edits) plainLayout->addWidget(e = new QLineEdit(&plain));
        edits[5]->hide();
        plain.show();
        QApplication::processEvents();
        const Pair shown = alternate(rounds, windowLookUps, [&] {
            QElapsedTimer s; s.start();
            BareGoods g;
            for (int i = 0; i < codes; ++i) {
                const QByteArray c = code(i * 389 % allGoods);
                edits[0]->setText(QString::fromLatin1(c));
                if (bareLookUp(look, c, &g)) {
                    ++found;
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
        timeFigure(QStringLiteral("the same, beside a bare look-up shown in line edits"), shown, 1.5, QStringLiteral(" µs"), 1e6);

        // A scanner's burst: 13 keys and Enter as fast as events go.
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
        const Pair q = alternate(rounds, [&] { return keys(txm); }, [&] {
            QElapsedTimer s; s.start();
            BareGoods g;
            for (int i = 0; i < scans; ++i) found += bareLookUp(look, code(i * 577 % allGoods), &g);
            return seconds(s) / scans;
        });
        if (w.box(QStringLiteral("ppgg"))->text().isEmpty()) std::printf("  scan found nothing!\n");
        timeFigure(QStringLiteral("13-key scan and Enter at %1 goods (window)").arg(allGoods), q, 1.5, QStringLiteral(" µs"), 1e6);
        // The same keys into a bare line edit, and one bare look-up on its Enter: what any
        // window pays for the keys themselves.
        QLineEdit bare;
        bare.show();
        BareGoods bg;
        QObject::connect(&bare, &QLineEdit::returnPressed, [&] { found += bareLookUp(look, bare.text().toLatin1(), &bg); });
        const Pair k = alternate(rounds, [&] { return keys(txm); }, [&] { return keys(&bare); });
        timeFigure(QStringLiteral("the same, beside its keys into a bare line edit"), k, 1.5, QStringLiteral(" µs"), 1e6);
        w.close();
    }

    // The audit of a 10-line retail slip (saveSlip with check-out) beside the same writes bare.
    if (wanted("audit")) {
        const Slips::KindDesc& k = Slips::kindDesc(Slips::Kind::Retail);
        int serial = 0;
        const int slips = 40;
        auto lines = [&](const QByteArray& dh) {
            Stmt line("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, bj) values (?, ?, ?, ?, 10000, 30000, 30000, 20000, 20000, 10000, 'dz')");
            for (int n = 0; n < 10; ++n) {
                const int g = (serial * 10 + n) * 31 % ledgerGoods;
                bindText(line.st, 1, dh); bindText(line.st, 2, code(g)); bindText(line.st, 3, name(g)); bindText(line.st, 4, Units[g % 8]);
                sqlite3_step(line.st); sqlite3_reset(line.st);
            }
        };
        const Pair p = alternate(rounds, [&] {
            double total = 0;
            for (int i = 0; i < slips; ++i) {
                const QByteArray dh = "AUDIT" + QByteArray::number(++serial);
                lines(dh);
                Slips::Header h{QString::fromLatin1(dh), QStringLiteral("2024-03-15"), QStringLiteral("散客"), QStringLiteral("王小明"),
                                QString(), QStringLiteral("系统管理员"), Decimal(), Decimal::fromRaw(300000)};
                QElapsedTimer s; s.start();
                Slips::saveSlip(k, h, true);
                total += seconds(s);
            }
            return total / slips;
        }, [&] {
            Stmt head("insert into xsglz (dh, rq, kdrq, kh, hjsl, hjje, yhe, yse, sse, qk, jsr, zhidan, bz, shbj) "
                      "values (?, '2024-03-15', '2024-03-15', '散客', 100000, 300000, 0, 300000, 300000, 0, '王小明', '系统管理员', '', '已审核')");
            Stmt ledger("insert into xsfx (txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, kh, jsr, dh, rq) "
                        "values (?, ?, ?, 10000, 30000, 30000, 20000, 20000, 10000, '散客', '王小明', ?, '2024-03-15')");
            Stmt stock("update sp set kcsl=kcsl-10000, kcje=kcje-20000 where txm=? collate nocase and ppgg=? collate nocase and dw=? collate nocase");
            Stmt money("insert into skfx (shbj, rq, dh, kh, je, jsr, bz, ly, zhidan) values ('已审核', '2024-03-15', ?, '散客', 300000, '王小明', '销售业务', '结单', '系统管理员')");
            Stmt commit("update xsglc set bj='yz' where dh=? and bj='dz'");
            sqlite3* h = Db::handle();
            double total = 0;
            for (int i = 0; i < slips; ++i) {
                const QByteArray dh = "AUDIT" + QByteArray::number(++serial);
                lines(dh);
                QElapsedTimer s; s.start();
                sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
                bindText(head.st, 1, dh);
                sqlite3_step(head.st); sqlite3_reset(head.st);
                for (int n = 0; n < 10; ++n) {
                    const int g = ((serial - 1) * 10 + n) * 31 % ledgerGoods;
                    const QByteArray c = code(g), nm = name(g), u = Units[g % 8];
                    bindText(ledger.st, 1, c); bindText(ledger.st, 2, nm); bindText(ledger.st, 3, u); bindText(ledger.st, 4, dh);
                    sqlite3_step(ledger.st); sqlite3_reset(ledger.st);
                    bindText(stock.st, 1, c); bindText(stock.st, 2, nm); bindText(stock.st, 3, u);
                    sqlite3_step(stock.st); sqlite3_reset(stock.st);
                }
                bindText(money.st, 1, dh);
                sqlite3_step(money.st); sqlite3_reset(money.st);
                bindText(commit.st, 1, dh);
                sqlite3_step(commit.st); sqlite3_reset(commit.st);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
                total += seconds(s);
            }
            return total / slips;
        });
        rateFigure(QStringLiteral("audit of a 10-line slip (saveSlip with check-out)"), p, 0.5);
    }

    // The reports over the ledgers beside their covering GROUP BY statements, bare.
    if (wanted("report")) {
        Dataset* stats = dm()->AQkctj1;
        const Pair p = alternate(rounds, [&] {
            QElapsedTimer s; s.start();
            stats->open(Stock::statisticsQuery({QString(), std::nullopt}));
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareFetch("select txm,ppgg,dw,ifnull(sum(num1),0),ifnull(sum(je1),0),ifnull(sum(num2),0),ifnull(sum(je2),0),"
                      "ifnull(sum(num3),0),ifnull(sum(je3),0),"
                      "ifnull(sum(num1),0)-ifnull(sum(num2),0)+ifnull(sum(num3),0),ifnull(sum(je1),0)-ifnull(sum(je2),0)+ifnull(sum(je3),0) from ("
                      "select txm,ppgg,dw,sum(sl) as num1,sum(je) as je1,0 as num2,0 as je2,0 as num3,0 as je3 from cgfx where ppgg<>'' or txm<>'' group by txm,ppgg,dw "
                      "union all select txm,ppgg,dw,0,0,sum(sl),sum(je),0,0 from xsfx where ppgg<>'' or txm<>'' group by txm,ppgg,dw "
                      "union all select txm,ppgg,dw,0,0,0,0,sum(sl),sum(je) from rkfx where ppgg<>'' or txm<>'' group by txm,ppgg,dw"
                      ") group by txm,ppgg,dw order by txm");
            return seconds(s);
        });
        timeFigure(QStringLiteral("商品进销存统计表 over %1 ledger rows").arg(salesRows + otherRows + otherRows / 4), p, 1.2,
                   QStringLiteral(" ms"), 1000);
        stats->close();

        const Ledgers::LedgerDesc& sales = Ledgers::desc(Ledgers::Ledger::Sales);
        Dataset* ds = dm()->AQxshz1;
        const Pair q = alternate(rounds, [&] {
            QElapsedTimer s; s.start();
            ds->open(Ledgers::summaryQuery(sales, Ledgers::Grouping::None, {}));
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareFetch("select txm,ppgg,dw,sum(sl),sum(je),sum(cbje),sum(maoli) from xsfx group by txm,ppgg,dw order by txm");
            return seconds(s);
        });
        timeFigure(QStringLiteral("销售统计表 by goods over %1 rows").arg(salesRows), q, 1.5, QStringLiteral(" ms"), 1000);

        const Pair byParty = alternate(rounds, [&] {
            QElapsedTimer s; s.start();
            ds->open(Ledgers::summaryQuery(sales, Ledgers::Grouping::Party, {}));
            return seconds(s);
        }, [&] {
            QElapsedTimer s; s.start();
            bareFetch("select kh as fenzu,txm,ppgg,dw,sum(sl),sum(je),sum(cbje),sum(maoli) from xsfx "
                      "group by kh,txm,ppgg,dw order by kh collate pinyin,txm");
            return seconds(s);
        });
        timeFigure(QStringLiteral("销售统计表 by customer over %1 rows").arg(salesRows), byParty, 1.5, QStringLiteral(" ms"), 1000);
        ds->close();
    }

    std::printf("\nrounds: %d, alternating; medians (2 cores shared with other work: the ratios are the figures)\n", rounds);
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
