// Stock alerts and replenishment: the suggestion against hand figures, the alert lists with
// their last supplier, price and sales, the hung purchase slips made per supplier, the slow
// movers over a year of sales; the limits in the goods editor and the import; the windows,
// the overview's count and the main window's status.
#include "ui/records/alertwindows.h"
#include "domain/records/stockalerts.h"

#include "app/mainwindow.h"
#include "app/registry.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/master/goods.h"
#include "domain/master/importer.h"
#include "ui/print/preview.h"
#include "domain/records/ledgers.h"
#include "domain/records/overview.h"
#include "domain/records/stock.h"
#include "domain/slips/slipdomain.h"
#include "support/testkit.h"
#include "ui/panelbar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Tests stock alerts and replenishment against a dated test database, from the pure suggestion
// arithmetic up to the windows and the main window's status text. Helpers in the anonymous
// namespace write goods rows, check out one-line purchase slips and add sales ledger rows. Other
// helpers read slip headers, slip lines, alert rows and grid columns back as plain strings, so
// each case compares text lists. Most cases create a TestDb for a fixed day and seed it with
// shelf() or their own goods() rows. They then call StockAlerts directly or drive TFkcbj1,
// TFzxsp1, TFtjsp1 and TFmain1 while MsgScript and DialogScript capture messages and print
// previews.
const Slips::KindDesc& purchaseKind() { return Slips::kindDesc(Slips::Kind::Purchase); }

// A goods row of unit 个 with its stock at a unit cost, its limits and purchase price.
void goods(const QString& code, const QString& name, const QString& category, const char* stock, const char* min,
           const char* max, const char* jj = "0", const char* cost = "0") {
    // kcje gets the raw number from Stock::valueOf(stock, cost), and the slow-mover expectations
    // agree with quantity times cost: 食用油 at 10 × 60 is listed as 600.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, kcsl, kcjg, kcje, kcxx, kcsx) values (?, ?, ?, '个', ?, ?, ?, ?, ?, ?)",
                 {category, code, name, R(jj), R(stock), R(cost), qlonglong(Stock::valueOf(D(stock), D(cost)).raw()),
                  R(min), R(max)});
}

// Only kcsl changes; kcje and the limits stay as goods() wrote them, so shelf() can set a known
// quantity after its checked-out purchases have moved stock.
void setStock(const QString& code, const char* stock) { TestDb::exec("update sp set kcsl=? where txm=?", {R(stock), code}); }

// The ids it returns are what makePurchaseSlips and hungSlips take, and the expectations show that
// their order in the list sets the order of the slips made.
qint64 idOf(const QString& code) { return TestDb::scalar("select id from sp where txm=?", {code}).toLongLong(); }

// A purchase slip of one line checked out on `date`, as the purchase window saves it.
void purchase(const QString& dh, const QString& date, const QString& supplier, const QString& code, const char* sl,
              const char* jg) {
    // The working line is stored under dh and the lineOwner value before the header with the same
    // number and owner is saved, because saving the header is what turns the working lines under
    // that number into saved ones; true checks the slip out, which moves stock.
    Slips::Line l;
    l.code = code;
    l.name = TestDb::scalar("select ppgg from sp where txm=?", {code}).toString();
    l.unit = QStringLiteral("个");
    l.quantity = D(sl);
    l.price = D(jg);
    l.amount = Slips::lineAmount(l.quantity, l.price);
    const QString owner = Slips::lineOwner(purchaseKind());
    Slips::addWorkingLine(purchaseKind(), dh, l, owner);
    Slips::Header h;
    h.number = dh;
    h.owner = owner;
    h.date = date;
    h.partner = supplier;
    h.handler = QStringLiteral("王小明");
    // paid takes the whole line amount, so each of these slips is settled in full.
    h.paid = l.amount;
    Slips::saveSlip(purchaseKind(), h, true);
}

// A sales ledger row (the fixture of what audited sales left).
void sold(const QString& date, const QString& code, const char* sl) {
    // The select takes name and unit from the goods row, so no ledger row is written for a code
    // missing from sp. A negative sl is a return: the 30-day sales figure keeps it (可乐's 5), while
    // the slow-mover expectations do not take it as a sale.
    TestDb::exec("insert into xsfx (rq, dh, txm, ppgg, dw, sl, jg, je) "
                 "select ?, 'XSD', txm, ppgg, dw, ?, 0, 0 from sp where txm=?",
                 {date, R(sl), code});
}

// On 2024-03-31: 可乐 bought from 甲 and later from 乙 (and returned to 甲 since), 雪碧 from 丙 and 甲
// on one day (甲 entered last) and from 乙 on an earlier day entered after both; 薯片 never
// bought; 面包 above its maximum; 矿泉水 without limits; 奶茶 at its minimum.
void shelf() {
    // Worked figures after the purchases and setStock: 可乐 stands at 3 and wants 7 up to its
    // minimum, 雪碧 at -2 wants 14 up to its maximum 12, and 薯片 at 1.5 wants 2.5. 面包 lies 2 over its
    // maximum 6, and 奶茶 exactly at its minimum is not below.
    goods("KL", "可乐", "饮料", "0", "10", "0");
    goods("XB", "雪碧", "饮料", "0", "5", "12");
    goods("SP", "薯片", "零食", "1.5", "4", "0", "3.33");
    goods("MB", "面包", "零食", "8", "5", "6");
    goods("KQS", "矿泉水", "饮料", "20", "0", "0");
    goods("NC", "奶茶", "饮料", "5", "5", "10");
    // These take numbers 001 to 006, so every slip made later in the cases starts at
    // CGD20240331007 and cgglz starts with six headers.
    purchase("CGD20240331001", "2024-03-01", "甲", "KL", "10", "2");
    purchase("CGD20240331002", "2024-03-10", "乙", "KL", "10", "2.5");
    purchase("CGD20240331003", "2024-03-20", "甲", "KL", "-1", "2");
    purchase("CGD20240331004", "2024-03-05", "丙", "XB", "6", "1.8");
    purchase("CGD20240331005", "2024-03-05", "甲", "XB", "6", "1.9");
    purchase("CGD20240331006", "2024-03-02", "乙", "XB", "6", "1.7");
    // Set after the purchases, overriding whatever stock their check-outs left.
    setStock("KL", "3");
    setStock("XB", "-2");
    // 30 days up to 03-31 start on 03-02.
    sold("2024-03-01", "KL", "100");
    // The 100 sold on 03-01 lies outside the window, so 可乐's sales add up as 4 − 1 + 2 = 5.
    sold("2024-03-02", "KL", "4");
    sold("2024-03-15", "KL", "-1");
    sold("2024-03-31", "KL", "2");
}

// Each row becomes "name quantity supplier price sold", with '-' for an empty supplier. For
// example, "薯片 2.5 - 3.33 0" reads: 2.5 to buy, never bought, purchase price 3.33, nothing sold.
QStringList shown(const QList<StockAlerts::Row>& rows) {
    QStringList out;
    for (const StockAlerts::Row& r : rows)
        out << QStringList{r.name, r.quantity.toString(), r.supplier.isEmpty() ? "-" : r.supplier, r.price.toString(),
                           r.sold.toString()}
                   .join(' ');
    return out;
}

// Returns an empty list when no header has that number. Columns 1 to 6, hjsl to qk, are read as
// decimals and the rest as text, giving the thirteen fields compared below.
QStringList headerOf(const QString& dh) {
    QStringList out;
    Db::Rows q = Db::query("select ghs, hjsl, hjje, yhe, yfe, sfe, qk, shbj, jsr, zhidan, rq, kdrq, bz from cgglz where dh=?", {dh});
    if (!q.next()) return out;
    for (int c = 0; c < q.columns(); ++c) out << (c >= 1 && c <= 6 ? q.dec(c).toString() : q.text(c));
    return out;
}

// Lines come back in insert order as "ppgg sl jg je bj hh". In the expectations a working line
// shows bj 'dz' with its owner in hh, while saved lines show 'yz' and an empty hh.
QStringList linesOf(const QString& dh) {
    QStringList out;
    Db::Rows q = Db::query("select ppgg, sl, jg, je, bj, hh from cgglc where dh=? order by id", {dh});
    while (q.next())
        out << QStringList{q.text(0), q.dec(1).toString(), q.dec(2).toString(), q.dec(3).toString(), q.text(4), q.text(5)}
                   .join(' ');
    return out;
}

// Reads each model row's display text in the field's column, so a blank cell (no maximum, no hung
// quantity) comes back as an empty string.
QStringList gridColumn(const TextGrid* g, const QString& field) {
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r) out << g->model()->index(r, g->columnOf(field)).data().toString();
    return out;
}

// Reopens dm()'s AQyhsz1 on the yhsz row with that yhmc; each TFmain1 in these cases is built
// after a call to it.
void standOn(const QString& name) {
    Dataset* q = dm()->AQyhsz1;
    q->clearSql();
    q->add("select * from yhsz where yhmc=?", {name});
    q->open();
}

} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class TstStockAlerts : public QObject {
    Q_OBJECT
private slots:
    // init runs before every case, so a case that switches to the clerk still leaves the next one
    // starting as the administrator.
    void init() { Session::set(Ledgers::Administrator, true, true); }
    void suggestion_data();
    void suggestion();
    void lists_data();
    void lists();
    void purchaseSlipsPerSupplier();
    void purchaseSlipsAllOrNothing();
    void slowMoversOverAYear_data();
    void slowMoversOverAYear();
    void limitsInEditorAndImport();
    void alertWindow();
    void slowMoversWindow();
    void overviewAndMainWindow();
    void screenshots();
};

// ------------------------------------------------------------------ the suggestion

void TstStockAlerts::suggestion_data() {
    // As the rows expect, a suggestion appears only when stock is below a nonzero minimum and
    // fills up to the maximum if one is set, else to the minimum. toBuy takes away what hung slips
    // bring without going below zero, and a hung return adds to it: 22 − 10 = 12, 7 − 9.5 gives 0,
    // 7 − (−2) = 9.
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("ordered");   // on hung purchase slips
    QTest::addColumn<QString>("toBuy");
    QTest::newRow("no maximum: up to the minimum") << "3" << "10" << "0" << "7" << "0" << "7";
    QTest::newRow("partly on hung slips") << "3" << "10" << "25" << "22" << "10" << "12";
    QTest::newRow("all on hung slips") << "3" << "10" << "25" << "22" << "22" << "0";
    QTest::newRow("more on hung slips") << "3" << "10" << "0" << "7" << "9.5" << "0";
    QTest::newRow("a hung return") << "3" << "10" << "0" << "7" << "-2" << "9";
    // Stock equal to the minimum is not below it, so nothing is suggested whatever the hung slips
    // hold.
    QTest::newRow("hung slips, not below") << "10" << "10" << "25" << "0" << "5" << "0";
    QTest::newRow("a maximum: up to it") << "3" << "10" << "25" << "22" << "0" << "22";
    QTest::newRow("negative stock, no maximum") << "-4" << "5" << "0" << "9" << "0" << "9";
    QTest::newRow("negative stock, a maximum") << "-4.5" << "5" << "20" << "24.5" << "0" << "24.5";
    QTest::newRow("a fraction") << "2.35" << "5" << "0" << "2.65" << "0" << "2.65";
    QTest::newRow("fractions to a maximum") << "0.75" << "1.5" << "3.25" << "2.5" << "0" << "2.5";
    QTest::newRow("at the minimum") << "10" << "10" << "25" << "0" << "0" << "0";
    // With no minimum nothing is suggested, even at stock -3 with a maximum of 20.
    QTest::newRow("no minimum") << "-3" << "0" << "20" << "0" << "0" << "0";
}

void TstStockAlerts::suggestion() {
    QFETCH(QString, stock);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, buy);
    QFETCH(QString, ordered);
    QFETCH(QString, toBuy);
    // Every table entry is a valid number, so the parse result is unwrapped with value()
    // unchecked, and results are compared as text.
    const auto d = [](const QString& s) { return Decimal::parse(s).value(); };
    QCOMPARE(StockAlerts::suggestion(d(stock), d(min), d(max)).toString(), buy);
    QCOMPARE(StockAlerts::toBuy(d(stock), d(min), d(max), d(ordered)).toString(), toBuy);
}

// ------------------------------------------------------------------ the lists

void TstStockAlerts::lists_data() {
    QTest::addColumn<bool>("above");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("supplier");   // "*": every supplier
    QTest::addColumn<QStringList>("rows");
    // 可乐 goes to 乙 at 2.5 because its later return to 甲 does not count as the last purchase. 雪碧
    // goes to 甲 at 1.9: the latest date wins, and 甲, entered last, wins that day's tie over 丙 and
    // over the earlier-dated 乙. 薯片, never bought, shows its own purchase price 3.33.
    const QString kl = "可乐 7 乙 2.5 5", sp = "薯片 2.5 - 3.33 0", xb = "雪碧 14 甲 1.9 0";
    QTest::newRow("below") << false << "" << "*" << QStringList{kl, sp, xb};
    // 面包 is 8 against a maximum of 6, so 2 over; never bought, so no supplier and price 0.
    QTest::newRow("above") << true << "" << "*" << QStringList{"面包 2 - 0 0"};
    QTest::newRow("a category") << false << "零食" << "*" << QStringList{sp};
    QTest::newRow("a category and a supplier") << false << "饮料" << "甲" << QStringList{xb};
    QTest::newRow("a supplier") << false << "" << "乙" << QStringList{kl};
    // An empty supplier selects only goods never bought, unlike "*", which leaves f.supplier
    // unset.
    QTest::newRow("never bought") << false << "" << "" << QStringList{sp};
    // 丙 is the last supplier of nothing listed, although it once sold 雪碧.
    QTest::newRow("a supplier of none") << false << "" << "丙" << QStringList{};
}

void TstStockAlerts::lists() {
    QFETCH(bool, above);
    QFETCH(QString, category);
    QFETCH(QString, supplier);
    QFETCH(QStringList, rows);
    TestDb db(QDate(2024, 3, 31));
    shelf();
    StockAlerts::Filter f;
    f.category = category;
    if (supplier != "*") f.supplier = supplier;
    const QList<StockAlerts::Row> got =
        StockAlerts::list(above ? StockAlerts::Side::AboveMaximum : StockAlerts::Side::BelowMinimum, f, QDate(2024, 3, 31));
    QCOMPARE(shown(got), rows);
    // The count ignores side and filter: 3 below the minimum for this shelf in every row.
    QCOMPARE(StockAlerts::belowMinimumCount(), 3);
}

// ------------------------------------------------------------------ hung purchase slips

void TstStockAlerts::purchaseSlipsPerSupplier() {
    TestDb db(QDate(2024, 3, 31));
    shelf();
    // The purchase window has a line under the number it proposes; the new slips leave it alone.
    Slips::Line open;
    open.code = "KQS";
    open.name = "矿泉水";
    open.unit = "个";
    open.quantity = D("1");
    open.price = D("1");
    open.amount = D("1");
    const QString owner = Slips::lineOwner(purchaseKind());
    // CGD20240331007 is the next free number after shelf()'s six slips; makePurchaseSlips takes
    // the same number for its first slip, and the window's line ends up among that slip's lines.
    Slips::addWorkingLine(purchaseKind(), "CGD20240331007", open, owner);

    // 面包 and 奶茶 are passed in to show they are skipped; the other three are made per supplier in
    // the order given.
    const StockAlerts::Made made =
        StockAlerts::makePurchaseSlips({idOf("XB"), idOf("KL"), idOf("MB"), idOf("SP"), idOf("NC")}, "系统管理员");
    QCOMPARE(made.skipped, 2);   // 面包 above, 奶茶 at its minimum
    QStringList slips;
    for (const StockAlerts::Slip& s : made.slips)
        slips << QStringList{s.number, s.supplier, QString::number(s.lines), s.total.toString()}.join(' ');
    // In the order given, one per supplier; 2.5 × 3.33 = 8.325 to the cent half to even.
    QCOMPARE(slips, (QStringList{"CGD20240331007 甲 1 26.6", "CGD20240331008 乙 1 17.5", "CGD20240331009  1 8.32"}));
    const QString made_ = StockAlerts::SlipRemark;
    // yfe and sfe both equal hjje, and qk is 0, so the made slip is recorded as fully paid; jsr
    // stays empty, zhidan is the operator passed in, and both dates are today.
    QCOMPARE(headerOf("CGD20240331007"), (QStringList{"甲", "14", "26.6", "0", "26.6", "26.6", "0", "未审核", "",
                                                      "系统管理员", "2024-03-31", "2024-03-31", made_}));
    // The never-bought goods gets a slip with an empty ghs, totalled at 8.32.
    QCOMPARE(headerOf("CGD20240331009"), (QStringList{"", "2.5", "8.32", "0", "8.32", "8.32", "0", "未审核", "",
                                                      "系统管理员", "2024-03-31", "2024-03-31", made_}));
    // Saved lines; the window's working line under that number is still its own.
    QCOMPARE(linesOf("CGD20240331007"), (QStringList{"矿泉水 1 1 1 dz " + owner, "雪碧 14 1.9 26.6 yz "}));
    QCOMPARE(linesOf("CGD20240331008"), QStringList{"可乐 7 2.5 17.5 yz "});
    QCOMPARE(linesOf("CGD20240331009"), QStringList{"薯片 2.5 3.33 8.32 yz "});

    // Hung slips: listed for F6, no stock moved, the window's own slip takes the next number.
    Dataset hung("hung");
    // Opened with an empty second argument and std::nullopt, the query lists exactly the three new
    // slips and none of shelf()'s checked-out ones.
    hung.open(Slips::hungSlipsQuery(purchaseKind(), "", std::nullopt));
    QCOMPARE(hung.recordCount(), 3);
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KL'").toLongLong(), D("3").raw());
    Slips::Header window;
    window.number = "CGD20240331007";
    window.date = "2024-03-31";
    window.partner = "丁";
    window.handler = "王小明";
    window.owner = owner;
    QString kept;
    // Saved hung (false) under the number already taken, the window's slip comes back in kept as
    // CGD20240331010, the next free number after 008 and 009, and its working line is saved with
    // it.
    Slips::saveSlip(purchaseKind(), window, false, 0, &kept);
    QCOMPARE(kept, QString("CGD20240331010"));
    QCOMPARE(linesOf(kept), QStringList{"矿泉水 1 1 1 yz "});

    // Checked out as usual, 乙's slip brings 可乐 to its minimum.
    Slips::Header h;
    h.number = "CGD20240331008";
    h.date = "2024-03-31";
    h.partner = "乙";
    h.handler = "王小明";
    h.paid = D("17.5");
    // The last argument is the hung header's id, so this check-out completes that slip: 可乐 rises
    // from 3 by 7 to 10, its minimum, and the below-minimum count drops from 3 to 2.
    Slips::saveSlip(purchaseKind(), h, true, TestDb::scalar("select id from cgglz where dh=?", {h.number}).toLongLong());
    QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KL'").toLongLong(), D("10").raw());
    QCOMPARE(StockAlerts::belowMinimumCount(), 2);
    // Nothing left to buy of it: asked again, no slip.
    QCOMPARE(StockAlerts::makePurchaseSlips({idOf("KL"), 999}, "系统管理员").skipped, 2);
    QCOMPARE(TestDb::count("cgglz"), qint64(10));

    // Run again, the hung slips count: nothing more for 雪碧 and 薯片; once 雪碧 falls by two
    // more, those two alone.
    const StockAlerts::Made again = StockAlerts::makePurchaseSlips({idOf("XB"), idOf("SP")}, "系统管理员");
    // covered counts goods whose hung slips already bring all that is needed.
    QCOMPARE(again.covered, 2);
    QVERIFY(again.slips.isEmpty());
    // At -4, 雪碧 wants 16 to reach 12; 007 holds 14, so 2 remain, put on a new slip to 甲 at 1.9 =
    // 3.8.
    setStock("XB", "-4");
    const StockAlerts::Made more = StockAlerts::makePurchaseSlips({idOf("XB"), idOf("SP")}, "系统管理员");
    QCOMPARE(more.covered, 1);
    QCOMPARE(more.slips.size(), 1);
    QCOMPARE(linesOf(more.slips[0].number), QStringList{"雪碧 2 1.9 3.8 yz "});
    QStringList holding;
    // Lists the hung slips carrying either goods: 007 and the new slip for 雪碧, and 010 for 矿泉水.
    // 008 is checked out and 009 holds only 薯片.
    for (const StockAlerts::Slip& s : StockAlerts::hungSlips({idOf("XB"), idOf("KQS")}))
        holding << QStringList{s.number, s.supplier, QString::number(s.lines), s.total.toString()}.join(' ');
    QCOMPARE(holding, (QStringList{"CGD20240331007 甲 1 26.6", "CGD20240331010 丁 1 1", more.slips[0].number + " 甲 1 3.8"}));
}

void TstStockAlerts::purchaseSlipsAllOrNothing() {
    TestDb db(QDate(2024, 3, 31));
    shelf();
    const qint64 headers = TestDb::count("cgglz"), lines = TestDb::count("cgglc");
    // Inserting a header with ghs '乙' now fails. 甲's slip for 雪碧 comes first, so unchanged counts
    // afterwards show that its header and lines were undone along with the error.
    TestDb::failInserts("cgglz", "磁盘已满", "new.ghs = '乙'");
    QVERIFY_THROWS_EXCEPTION(Db::Error, StockAlerts::makePurchaseSlips({idOf("XB"), idOf("KL"), idOf("SP")}, "系统管理员"));
    QCOMPARE(TestDb::count("cgglz"), headers);
    QCOMPARE(TestDb::count("cgglc"), lines);
}

// ------------------------------------------------------------------ slow movers

void TstStockAlerts::slowMoversOverAYear_data() {
    // days is the window ending today. In the expected rows, goods are listed only with positive
    // stock and no sale within the window, ordered by stock value from highest.
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("rows");
    // Values: 食用油 10 × 60 = 600, 酱油 30 × 8.5 = 255, 白糖 5 × 7 = 35, 火柴 100 × 0.1 = 10 and never
    // sold.
    const QString oil = "食用油 600 2024-10-02", soy = "酱油 255 2024-01-31", sugar = "白糖 35 2024-06-30",
                  matches = "火柴 10 -";
    QTest::newRow("30 days") << 30 << "" << QStringList{oil, soy, sugar, matches};
    // 90 days back from 12-31 begin on 10-03, one day after 食用油's last sale, so it is still slow;
    // 91 days begin on 10-02 itself.
    QTest::newRow("90 days: the oil's last sale just before") << 90 << "" << QStringList{oil, soy, sugar, matches};
    QTest::newRow("91 days: the oil's last sale the first day") << 91 << "" << QStringList{soy, sugar, matches};
    // 184 days begin on 07-01, after 白糖's last sale on 06-30; 185 days begin on 06-30.
    QTest::newRow("184 days") << 184 << "" << QStringList{soy, sugar, matches};
    QTest::newRow("185 days") << 185 << "" << QStringList{soy, matches};
    // 366 days cover all of leap year 2024, catching 酱油's January sales.
    QTest::newRow("the whole year") << 366 << "" << QStringList{matches};
    QTest::newRow("a category") << 30 << "调料" << QStringList{soy, sugar};
}

void TstStockAlerts::slowMoversOverAYear() {
    QFETCH(int, days);
    QFETCH(QString, category);
    QFETCH(QStringList, rows);
    const QDate today(2024, 12, 31);
    TestDb db(today);
    // 大米 sells daily, 盐 has no stock and 醋 has negative stock; none of the three appears in any
    // expected row.
    goods("DM", "大米", "粮油", "50", "0", "0", "0", "4");
    goods("SYY", "食用油", "粮油", "10", "0", "0", "0", "60");
    goods("JY", "酱油", "调料", "30", "0", "0", "0", "8.5");
    goods("HC", "火柴", "杂货", "100", "0", "0", "0", "0.1");
    goods("Y", "盐", "调料", "0", "0", "0", "0", "2");
    goods("BT", "白糖", "调料", "5", "0", "0", "0", "7");
    goods("C", "醋", "调料", "-3", "0", "0", "0", "3");
    {
        // All the year's ledger rows go in under one Db::Transaction, committed before slowMovers
        // reads them.
        Db::Transaction tx;
        for (QDate d(2024, 1, 1); d <= today; d = d.addDays(1)) {
            const QString day = d.toString(Qt::ISODate);
            sold(day, "DM", "2");
            // 食用油 sells weekly on 2024-10-02's weekday up to that day, so 10-02 is its last sale.
            if (d <= QDate(2024, 10, 2) && d.dayOfWeek() == QDate(2024, 10, 2).dayOfWeek()) sold(day, "SYY", "1");
            if (d.month() == 1) sold(day, "JY", "1");
            // 白糖 sells on the 30th of January to June; February has no 30th, and the last sale is
            // 06-30.
            if (d.day() == 30 && d.month() <= 6) sold(day, "BT", "1");
            if (d.day() == 15) sold(day, "C", "1");
        }
        sold("2024-12-20", "BT", "-1");   // a return is no sale
        tx.commit();
    }
    QStringList got;
    for (const StockAlerts::SlowMover& m : StockAlerts::slowMovers(days, category, today))
        got << QStringList{m.name, m.value.toString(), m.lastSale.isValid() ? m.lastSale.toString(Qt::ISODate) : "-"}.join(' ');
    QCOMPARE(got, rows);
}

// ------------------------------------------------------------------ the limits of the goods

void TstStockAlerts::limitsInEditorAndImport() {
    TestDb db;
    MsgScript msgs;
    dm()->AQsp1->open(Sql::Select("select * from sp order by id"));
    TFtjsp1 ed;
    ed.prepareAdd();
    ed.show();
    ed.field("lb")->setText("饮料");
    ed.field("ppgg")->setText("可乐");
    ed.field("dw")->setText("瓶");
    // A maximum of 5 under a minimum of 10 breaks the limit rule: save shows the message, focuses
    // kcsx and writes no row.
    ed.field("kcxx")->setText("10");
    ed.field("kcsx")->setText("5");
    ed.save();
    QCOMPARE(msgs.texts(), QStringList{"库存上限不可小于库存下限！"});
    QCOMPARE(ed.focusWidget(), ed.field("kcsx"));
    QCOMPARE(TestDb::count("sp"), qint64(0));
    ed.field("kcsx")->setText("0");   // no maximum
    // With kcsx at 0 the check passes, and the row is stored with kcxx 10.
    ed.save();
    QCOMPARE(TestDb::count("sp", "kcxx=? and kcsx=0", {R("10")}), qint64(1));
    TFtjsp1 modify;
    // A new editor in modify mode shows the kcxx saved above.
    modify.prepareModify();
    QCOMPARE(modify.field("kcxx")->text(), QString("10"));

    // The import takes the two columns when the sheet has them, and goes without them.
    const Import::Target& t = *Import::target("sp");
    // Headings become row 0 and each data row follows, numbered by position; empty strings are
    // left out, so missing values become missing cells.
    auto sheet = [](const QStringList& headings, const QList<QStringList>& rows) {
        Import::Sheet s;
        QList<QStringList> all{headings};
        all << rows;
        for (int r = 0; r < all.size(); ++r) {
            Import::Row row;
            row.number = r;
            for (int c = 0; c < all[r].size(); ++c)
                if (!all[r][c].isEmpty()) row.cells.append({c, Import::Cell{Import::Cell::Text, 0, all[r][c]}});
            s.rows << row;
        }
        return s;
    };
    // Headings of the non-optional columns only, so the sheet has no limit columns.
    QStringList without;
    for (const Import::Column& c : t.columns)
        if (!c.optional) without << c.heading;
    // Lays a value map out in heading order; a heading absent from the map gives an empty string,
    // which sheet() drops.
    auto rowOf = [&](const QStringList& headings, const QHash<QString, QString>& v) {
        QStringList r;
        for (const QString& h : headings) r << v.value(h);
        return r;
    };
    const QHash<QString, QString> chips{{"类别", "零食"}, {"商品名称", "薯片"}, {"单位", "袋"}};
    // Imported without the limit columns, 薯片 gets kcxx and kcsx of 0.
    Import::Result r = Import::importSheet(t, sheet(without, {rowOf(without, chips)}));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(TestDb::count("sp", "ppgg='薯片' and kcxx=0 and kcsx=0"), qint64(1));
    QStringList with = without;
    with << "库存下限" << "库存上限";
    QHash<QString, QString> bread{{"类别", "零食"}, {"商品名称", "面包"}, {"单位", "个"}, {"库存下限", "5"}, {"库存上限", "12.5"}};
    r = Import::importSheet(t, sheet(with, {rowOf(with, bread)}));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(TestDb::count("sp", "ppgg='面包' and kcxx=? and kcsx=?", {R("5"), R("12.5")}), qint64(1));
    bread["商品名称"] = "蛋糕";
    bread["库存上限"] = "4";
    // The limit rule holds on import too: maximum 4 under minimum 5 fails, nothing is written, and
    // the error names the sheet's row 1, its first data row, as 第2行.
    r = Import::importSheet(t, sheet(with, {rowOf(with, bread)}));
    QCOMPARE(r.error, QString("第2行“库存上限”列：不可小于库存下限"));
    QCOMPARE(TestDb::count("sp", "ppgg='蛋糕'"), qint64(0));
}

// ------------------------------------------------------------------ windows

void TstStockAlerts::alertWindow() {
    TestDb db(QDate(2024, 3, 31));
    MsgScript msgs;
    DialogScript dialogs;
    QList<Print::Document> printed;
    // Each print preview opened is caught and its document appended, so print() is checked without
    // a dialog.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed << p.document(); });
    shelf();
    TFkcbj1 w;
    w.show();
    TextGrid* g = w.textGrid();
    // The window opens on the below-minimum tab with shelf()'s three rows, and sl holds each
    // suggestion.
    QCOMPARE(gridColumn(g, "ppgg"), (QStringList{"可乐", "薯片", "雪碧"}));
    QCOMPARE(gridColumn(g, "sl"), (QStringList{"7", "2.5", "14"}));
    QCOMPARE(gridColumn(g, "kcsx"), (QStringList{"", "", "12"}));   // no maximum: blank
    // 52.42 is the sum of the three suggested amounts, 17.5 + 8.32 + 26.6.
    QCOMPARE(w.panels()->text(2), QString("建议采购金额：52.42"));
    QCOMPARE(g->model()->headerData(g->columnOf("sl"), Qt::Horizontal).toString(), QString("建议采购"));

    // The other tab: what lies beyond the maximum, nothing to buy.
    w.tabs()->setCurrentIndex(1);
    QCOMPARE(gridColumn(g, "ppgg"), QStringList{"面包"});
    QCOMPARE(g->model()->headerData(g->columnOf("sl"), Qt::Horizontal).toString(), QString("超出数量"));
    // Nothing is bought on the above-maximum tab, so sccgd is disabled there.
    QVERIFY(!w.button("sccgd")->isEnabled());
    w.print();
    QVERIFY(printed.last().pages.first().text("title").endsWith("库存报警表（高于上限）"));
    w.tabs()->setCurrentIndex(0);

    // Filters, as typed or chosen.
    w.supplierBox()->setCurrentText("（无厂商）");
    // （无厂商） selects goods never bought; compute() applies the boxes as they stand.
    w.compute();
    QCOMPARE(gridColumn(g, "ppgg"), QStringList{"薯片"});
    // Index 0 clears the supplier choice, and the tongji button recomputes with the category
    // alone.
    w.supplierBox()->setCurrentIndex(0);
    w.categoryBox()->setCurrentText("饮料");
    w.button("tongji")->click();
    QCOMPARE(gridColumn(g, "ppgg"), (QStringList{"可乐", "雪碧"}));
    w.categoryBox()->setCurrentIndex(0);
    w.compute();

    // 生成采购单: an operator who may not enter purchases is refused.
    Session::set("店员", false, false);
    // The clerk session set just before lacks the purchase right, so the click only shows the
    // refusal, and cgglz keeps shelf()'s 6 headers.
    w.button("sccgd")->click();
    QCOMPARE(msgs.last(), QString("你无权采购开单！"));
    Session::set(Ledgers::Administrator, true, true);
    QCOMPARE(TestDb::count("cgglz"), qint64(6));

    // The rows selected, after a question; cancelled, nothing is made.
    g->selectionModel()->select(g->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g->selectionModel()->select(g->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    msgs.clear();
    msgs.answer(false);
    w.button("sccgd")->click();
    QCOMPARE(msgs.texts(), QStringList{"确定要为选中的2种商品生成采购单么？"});
    QCOMPARE(TestDb::count("cgglz"), qint64(6));
    msgs.clear();
    // This time the question goes through, giving two messages. 乙's slip takes 007 because 可乐
    // comes first in the grid, and 甲's takes 008 for 雪碧.
    w.button("sccgd")->click();
    QCOMPARE(msgs.texts().size(), 2);
    QCOMPARE(msgs.last(), QString("已生成采购单（挂单）：\nCGD20240331007　乙　1种商品　金额17.5\n"
                                  "CGD20240331008　甲　1种商品　金额26.6\n\n请在采购窗口按F6取单，核对后结单。"));
    QCOMPARE(TestDb::count("cgglz", "shbj='未审核'"), qint64(2));

    // The two now stand on hung slips and there is nothing more to buy of them.
    QCOMPARE(gridColumn(g, "gdsl"), (QStringList{"7", "", "14"}));
    // gdsl shows the quantity on hung slips, and sl drops by it to 0 for both, while 薯片 keeps its
    // 2.5.
    QCOMPARE(gridColumn(g, "sl"), (QStringList{"0", "2.5", "0"}));

    // None selected: all of them. The hung slips are named first; cancelled, nothing is made.
    const QString named = "所选商品已在以下采购挂单中：\nCGD20240331007　乙　1种商品　金额17.5\n"
                          "CGD20240331008　甲　1种商品　金额26.6\n\n仍要生成采购单么？（只补足挂单以外的数量）";
    // With no selection the button acts on every row, and names the hung slips already holding
    // them before asking.
    g->clearSelection();
    msgs.clear();
    msgs.answer(false);
    w.button("sccgd")->click();
    QCOMPARE(msgs.texts(), QStringList{named});
    QCOMPARE(TestDb::count("cgglz", "shbj='未审核'"), qint64(2));
    // Wanted all the same: only 薯片, which no hung slip brings.
    msgs.clear();
    // Only 薯片 gets a slip, 009, shown with （无厂商）, and the message counts the two goods already
    // covered.
    w.button("sccgd")->click();
    QCOMPARE(msgs.texts().first(), named);
    QCOMPARE(msgs.last(), QString("已生成采购单（挂单）：\nCGD20240331009　（无厂商）　1种商品　金额8.32\n"
                                  "另有2种商品的采购挂单已足够，未生成。\n\n请在采购窗口按F6取单，核对后结单。"));
    QCOMPARE(TestDb::count("cgglz", "shbj='未审核'"), qint64(3));
    // And again: nothing new, and said so.
    msgs.clear();
    // Every row is now covered, so the click makes nothing and says so.
    w.button("sccgd")->click();
    QCOMPARE(msgs.last(), QString("所选商品的采购挂单已足够，没有生成采购单！"));
    QCOMPARE(TestDb::count("cgglz", "shbj='未审核'"), qint64(3));
}

void TstStockAlerts::slowMoversWindow() {
    const QDate today(2024, 12, 31);
    TestDb db(today);
    MsgScript msgs;
    DialogScript dialogs;
    QList<Print::Document> printed;
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed << p.document(); });
    goods("SYY", "食用油", "粮油", "10", "0", "0", "0", "60");
    goods("HC", "火柴", "杂货", "100", "0", "0", "0", "0.1");
    sold("2024-08-01", "SYY", "1");
    {
        TFzxsp1 w;
        w.show();
        // The days box starts at 90.
        QCOMPARE(w.daysBox()->value(), 90);
        QCOMPARE(gridColumn(w.textGrid(), "ppgg"), (QStringList{"食用油", "火柴"}));
        // zhrq shows 从未销售 for goods never sold and wxts stays blank for them; 食用油's 152 counts the
        // days from 08-01 to 12-31.
        QCOMPARE(gridColumn(w.textGrid(), "zhrq"), (QStringList{"2024-08-01", "从未销售"}));
        QCOMPARE(gridColumn(w.textGrid(), "wxts"), (QStringList{"152", ""}));
        // 610 is the value of both rows, 600 + 10.
        QCOMPARE(w.panels()->text(3), QString("库存金额：610"));
        // 200 days reach back past 08-01, so only 火柴 remains.
        w.daysBox()->setValue(200);
        w.button("tongji")->click();
        QCOMPARE(gridColumn(w.textGrid(), "ppgg"), QStringList{"火柴"});
        w.print();
        QVERIFY(printed.last().pages.first().text("title").endsWith("滞销商品表（200天未销售）"));
        QVERIFY(printed.last().pages.first().contains("库存金额"));
    }
    // Without the stock price right: neither cost nor value.
    Session::set("店员", false, false);
    // For a clerk with both flags false, kcjg and kcje are hidden, the value panel is empty and
    // the printout leaves 库存金额 out, all without a message.
    TFzxsp1 w;
    w.show();
    for (const char* f : {"kcjg", "kcje"}) QVERIFY(w.textGrid()->isColumnHidden(w.textGrid()->columnOf(f)));
    QCOMPARE(w.panels()->text(3), QString());
    w.print();
    QVERIFY(!printed.last().pages.first().contains("库存金额"));
    QCOMPARE(msgs.texts(), QStringList());
}

void TstStockAlerts::overviewAndMainWindow() {
    Windows::registerAll();
    TestDb db(QDate(2024, 3, 31));
    MsgScript msgs;
    // On an empty database the overview counts none, and the administrator's main window shows no
    // alert text and keeps the login notice hidden.
    QCOMPARE(Overview::load(QDate(2024, 3, 31)).belowMinimum, 0);
    {
        standOn(Ledgers::Administrator);
        TFmain1 w;
        w.applyPermissions();
        QCOMPARE(w.stockAlertText(), QString());
        QVERIFY(w.loginNotice()->isHidden());
    }
    shelf();
    // After shelf(), three goods stand below their minimum.
    QCOMPARE(Overview::load(QDate(2024, 3, 31)).belowMinimum, 3);

    // A clerk sees the count in the status bar, and no line at login.
    TestDb::exec("insert into yhsz (yhmc, yhmm) values ('店员', '')");
    // The yhsz row for 店员 is added with an empty yhmm so that standOn has a row to open.
    standOn("店员");
    {
        TFmain1 w;
        w.applyPermissions();
        QCOMPARE(w.stockAlertText(), QString("库存报警：3种商品低于库存下限"));
        QVERIFY(w.loginNotice()->isHidden());
    }
    // The administrator also gets one line at login, which opens the alert.
    standOn(Ledgers::Administrator);
    TFmain1 w;
    w.show();
    // Shown as the administrator with goods below the minimum, the notice appears; its kcbjck
    // action hides it and opens a TFkcbj1 as a child of the main window.
    QVERIFY(!w.loginNotice()->isHidden());
    QCOMPARE(w.findChild<QLabel*>("kcbjtsText")->text(), QString("3种商品低于库存下限，请及时补货。"));
    w.findChild<QAction*>("kcbjck")->trigger();
    QVERIFY(w.loginNotice()->isHidden());
    QVERIFY(w.findChild<TFkcbj1*>());
    // 可乐 at 10 meets its minimum, so after refreshStockAlert the count reads 2.
    setStock("KL", "10");
    w.refreshStockAlert();
    QCOMPARE(w.stockAlertText(), QString("库存报警：2种商品低于库存下限"));
    QCOMPARE(msgs.texts(), QStringList());
}

void TstStockAlerts::screenshots() {
    // KXR_SCREENSHOTS=<folder> writes stock-alerts.png, slow-movers.png and login-notice.png.
    const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
    // QSKIP ends the case when the variable is unset or empty, so ordinary runs write no files.
    if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the pictures");
    Windows::registerAll();
    TestDb db(QDate(2024, 3, 31));
    shelf();
    goods("BSKL", "百事可乐", "饮料", "0", "12", "36");
    goods("KSF", "康师傅矿泉水", "饮料", "0", "24", "48");
    goods("ALA", "奥利奥饼干", "零食", "0", "6", "0");
    // These take 007 to 009 after shelf()'s six slips.
    purchase("CGD20240331007", "2024-03-12", "乙", "BSKL", "24", "2.2");
    purchase("CGD20240331008", "2024-03-18", "丙", "KSF", "48", "0.9");
    purchase("CGD20240331009", "2024-03-03", "丙", "ALA", "12", "5.8");
    setStock("BSKL", "-3");
    setStock("KSF", "4");
    setStock("ALA", "2");
    sold("2024-03-20", "BSKL", "27");
    sold("2024-03-25", "KSF", "44");
    sold("2024-03-28", "ALA", "10");
    {
        TFkcbj1 w;
        w.resize(1100, 400);
        w.show();
        // grab() renders the shown window to a pixmap, and save() picks PNG from the file
        // extension.
        w.grab().save(folder + "/stock-alerts.png");
    }
    {
        TFzxsp1 w;
        w.daysBox()->setValue(20);
        w.compute();
        w.resize(900, 300);
        w.show();
        w.grab().save(folder + "/slow-movers.png");
    }
    standOn(Ledgers::Administrator);
    TFmain1 m;
    m.resize(1366, 768);
    m.show();
    // Pending events are processed before the grab so the shown window is drawn as it stands.
    QApplication::processEvents();
    m.grab().save(folder + "/login-notice.png");
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this source.
QTEST_MAIN(TstStockAlerts)
#include "tst_stockalerts.moc"
