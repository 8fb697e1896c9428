// Head office's reports over the chain: one shop's figures read at head office are the shop's
// own, 全部 is every shop's and head office's own added up, and only head office shows the
// 门店 box. Three private servers (head office, shops a and b); both shops buy and sell under
// the same slip numbers, so a report that mixed shops up would show it.
#include "domain/chain/books.h"
#include "domain/chain/chain.h"
#include "chain/chainpicture.h"
#include "chain/chainservers.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/finance/closing.h"
#include "domain/finance/payments.h"
#include "domain/finance/statements.h"
#include "domain/records/overview.h"
#include "domain/records/profit.h"
#include "domain/master/catalogue.h"
#include "domain/records/stockalerts.h"
#include "domain/records/ledgers.h"
#include "ui/records/ledgerwindows.h"
#include "ui/records/sliprecords.h"
#include "domain/records/stock.h"
#include "ui/master/goods.h"
#include "ui/records/stockwindows.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "support/pgcluster.h"
#include "support/testdb.h"
#include "support/testkit.h"
#include "ui/booksbox.h"
#include "ui/panelbar.h"
#include "web/site.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Chain::Books;
using Slips::Kind;

namespace {

const QString Database = QStringLiteral("kxr");

// A report's rows as figures: the text columns make the key, the decimal columns are summed
// per key (so that 全部 can be compared with the shops' sum).
using Figures = QMap<QString, QList<qint64>>;

// Columns are sorted once into key columns and number columns by Dataset::isDecimalName, skipping
// id and md and, when `only` is given, every column not in it. Each row's key texts are joined
// with '|' and its number columns are added into that key's list. For example, two rows keyed KKKL
// with 30 and 5 in a number column become one entry KKKL=35.
Figures figuresOf(Db::Rows r, const QStringList& only = {}) {
    Figures out;
    QList<int> numbers, keys;
    for (int c = 0; c < r.columns(); ++c) {
        const QString name = r.name(c);
        if (name == u"id" || name == u"md" || (!only.isEmpty() && !only.contains(name))) continue;
        (Dataset::isDecimalName(name) ? numbers : keys) << c;
    }
    while (r.next()) {
        QStringList key;
        for (int c : keys) key << r.text(c);
        // operator[] inserts an empty list the first time a key is seen. resize then pads it with
        // zeros to the number-column count, so the += below starts from 0.
        QList<qint64>& sums = out[key.join(u'|')];
        sums.resize(numbers.size());
        for (int i = 0; i < numbers.size(); ++i) sums[i] += r.integer(numbers[i]);
    }
    return out;
}

// Merges several Figures key by key. A key found in one part keeps its values, and a key found in
// several has its values summed position by position. For example, {X:[2]}, {X:[3]} and {} give
// {X:[5]}, which is how 全部 is built from the shops and head office.
Figures added(const QList<Figures>& parts) {
    Figures out;
    for (const Figures& f : parts)
        for (auto it = f.begin(); it != f.end(); ++it) {
            QList<qint64>& sums = out[it.key()];
            sums.resize(it.value().size());
            for (int i = 0; i < it.value().size(); ++i) sums[i] += it.value()[i];
        }
    return out;
}

// Turns Figures into one comparable string. QMap iterates in key order, so equal maps give equal
// strings, and a failing QCOMPARE prints both sides readably. For example, {"":[6,17]} shows as
// "=6,17".
QString shown(const Figures& f) {
    QStringList out;
    for (auto it = f.begin(); it != f.end(); ++it) {
        QStringList n;
        for (qint64 v : it.value()) n << QString::number(v);
        out << it.key() + u'=' + n.join(u',');
    }
    return out.join(QStringLiteral("; "));
}

// The reports compared, each as the rule its window calls.
Figures report(const QString& name, const Books& books) {
    using namespace Ledgers;
    // Each branch runs the rule its window uses for the given books. Query rules are passed
    // through Chain::inBooks, and the others run inside Chain::reading. A name with no branch
    // falls through to qFatal.
    if (name == u"商品进销存统计表") return figuresOf(Db::query(Chain::inBooks(Stock::statisticsQuery({}), books)));
    if (name == u"销售统计表")
        return figuresOf(Db::query(Chain::inBooks(summaryQuery(desc(Ledger::Sales), Grouping::Party, {}), books)));
    if (name == u"采购统计表")
        return figuresOf(Db::query(Chain::inBooks(summaryQuery(desc(Ledger::Purchase), Grouping::None, {}), books)));
    if (name == u"销售明细") {
        // The totals become a single entry under an empty key, in a fixed order, so that added can
        // sum them position by position.
        const Totals t = Chain::reading(books, [] { return detailTotals(desc(Ledger::Sales), {}); });
        return {{QString(), {t.quantity.raw(), t.amount.raw(), t.cost.raw(), t.profit.raw()}}};
    }
    if (name == u"采购单据") {
        // Purchase header totals of four columns with an empty Sql::Where, so every purchase slip
        // in the books is counted.
        const Slips::KindDesc& k = Slips::kindDesc(Kind::Purchase);
        const QList<Decimal> sums = Chain::reading(books, [&] {
            return Slips::recordTotals(k, {QStringLiteral("hjsl"), QStringLiteral("hjje"), QStringLiteral("sfe"), QStringLiteral("qk")}, Sql::Where());
        });
        QList<qint64> raw;
        for (const Decimal& d : sums) raw << d.raw();
        return {{QString(), raw}};
    }
    if (name == u"员工提成表") return figuresOf(Db::query(Chain::inBooks(commissionQuery({}), books)));
    // Both 日结 and 收款方式汇总 read this one day.
    const QDate day(2024, 3, 10);
    if (name == u"日结") {
        const Closing::Day d = Chain::reading(books, [&] { return Closing::closingOf(day, {}); });
        Figures f;
        // Method rows get the "方式 " prefix, so a method named like an item caption cannot
        // overwrite that item's entry.
        for (const Closing::Item& i : d.items()) f[i.caption] = {i.count, i.amount.raw()};
        for (const Closing::MethodRow& m : d.methods) f[QStringLiteral("方式 ") + m.method] = {m.count, m.balance().raw()};
        return f;
    }
    if (name == u"收款方式汇总") {
        Figures f;
        // The range runs from day to the same day, grouped by day. Each method is keyed by its
        // group and method name.
        for (const Closing::MethodRow& m :
             Chain::reading(books, [&] { return Closing::byMethod(day, day, Closing::GroupBy::Day); }))
            f[m.group + u' ' + m.method] = {m.count, m.received.raw(), m.paid.raw(), m.income.raw(), m.expense.raw()};
        return f;
    }
    // Only txm, kcsl and kcje are kept, so no other column enters the key or the sums.
    if (name == u"库存明细表")
        return figuresOf(Db::query(Chain::inBooks(Catalogue::inCategory({}), books)),
                         {QStringLiteral("txm"), QStringLiteral("kcsl"), QStringLiteral("kcje")});
    // Listed but never summed (adds is false in the data), because an alert holds one shop's stock
    // against its limits.
    if (name == u"库存报警") {
        Figures f;
        for (const StockAlerts::Row& r : Chain::reading(books, [&] {
                 return StockAlerts::list(StockAlerts::Side::BelowMinimum, {}, QDate(2024, 3, 12));
             }))
            f[r.code + u' ' + r.supplier] = {r.stock.raw(), r.quantity.raw(), r.price.raw(), r.sold.raw()};
        return f;
    }
    if (name == u"滞销商品") {
        Figures f;
        // The key carries the last sale date, so rows from different books need not meet under one
        // key; this report is never summed either.
        for (const StockAlerts::SlowMover& m : Chain::reading(books, [&] { return StockAlerts::slowMovers(30, {}, QDate(2024, 5, 1)); }))
            f[m.code + u' ' + m.lastSale.toString(Qt::ISODate)] = {m.stock.raw(), m.unitCost.raw(), m.value.raw()};
        return f;
    }
    if (name == u"经营利润表") {
        Figures f;
        const Profit::Table t = Chain::reading(books, [] { return Profit::table(QDate(2024, 3, 1), QDate(2024, 3, 31), Profit::Period::Day); });
        // Days without sales are dropped, leaving only the days that traded to compare.
        for (const Profit::Row& r : t.rows)
            if (!r.sales.isZero()) f[r.period] = {r.sales.raw(), r.cost.raw(), r.gross.raw(), r.income.raw(), r.expense.raw()};
        return f;
    }
    if (name == u"经营概况") {
        // Several parts are flattened into one map: the fixed totals, categories under "类别 ", top
        // goods under "前十 ", and months with sales under their period.
        const Overview::Data d = Chain::reading(books, [] { return Overview::load(QDate(2024, 3, 12)); });
        Figures f{{QStringLiteral("应收"), {d.receivables.raw()}},
                  {QStringLiteral("应付"), {d.payables.raw()}},
                  {QStringLiteral("库存"), {d.stockValue.raw()}}};
        for (const Overview::Share& sh : d.stock) f[QStringLiteral("类别 ") + sh.name] = {sh.value.raw()};
        for (const Overview::Goods& g : d.topSales) f[QStringLiteral("前十 ") + g.code] = {g.sales.raw(), g.profit.raw()};
        for (const Profit::Row& r : d.months)
            if (!r.sales.isZero()) f[r.period] = {r.sales.raw(), r.gross.raw()};
        return f;
    }
    if (name == u"往来对账单") {
        Figures f;
        // A statement for one supplier over March on the payment side. Each line is keyed by date,
        // number and description.
        const Statements::Statement st = Chain::reading(books, [] {
            return Statements::statementOf(Payments::paymentSide(), QStringLiteral("可口可乐公司"), QDate(2024, 3, 1), QDate(2024, 3, 31));
        });
        for (const Statements::Line& l : st.lines) f[l.date + u' ' + l.number + u' ' + l.what] = {l.due.raw(), l.paid.raw(), l.balance.raw()};
        return f;
    }
    if (name == u"往来账龄分析表") {
        Figures f;
        // Ageing on the receipt side at the end of April. Only the first two buckets and the total
        // are compared.
        const Statements::Ageing a = Chain::reading(books, [] { return Statements::ageingAt(Payments::receiptSide(), QDate(2024, 4, 30)); });
        for (const Statements::AgeRow& r : a.rows) f[r.party] = {r.bucket[0].raw(), r.bucket[1].raw(), r.total.raw()};
        return f;
    }
    // qFatal ends the whole run, so a report name added to the data table without a branch here
    // stops all the tests.
    qFatal("no report %s", qPrintable(name));
}

} // namespace

class TstChainReports : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The three servers are started in initTestCase and owned here. dir_ is the temporary folder
    // that openOn points the portable settings at.
    std::unique_ptr<PgCluster> hq_, a_, b_;

    // Switches the process-wide Db connection to cluster c. It closes the old connection first,
    // writes c's server settings into the temporary folder, opens the connection, and creates DM1
    // for the windows to use. Every change of server in the tests goes through here.
    void openOn(const PgCluster& c) {
        Db::close();
        usePortableFolder(dir_.path());
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
        QVERIFY2(DM1::create(&why), qPrintable(why));
    }
    // A separate session opened straight on the cluster, so any server can be read while Db is
    // open on another one. The first column of the first row is returned as text.
    static QString at(const PgCluster& c, const QString& sql) {
        PgSession s(c, Database);
        return s.scalar(sql).toString();
    }
    // What head office has of a shop's ledgers and headers, as the shop has it.
    static QString arrived(const PgCluster& c, const QString& schema) {
        // Five counts joined by '/', so a single string equality checks all of them at once. Only
        // audited xsglz rows are counted.
        return at(c, QStringLiteral("select (select count(*) from %1.cgfx) || '/' || (select count(*) from %1.xsfx) || '/' || "
                                    "(select count(*) from %1.cgglz) || '/' || (select count(*) from %1.xsglz where shbj = '已审核') || '/' || "
                                    "(select coalesce(sum(kcsl), 0) from %1.kc)").arg(schema));
    }
    // Polls head office for up to 30 seconds until its copy of the schema matches what the shop
    // itself reports. On timeout it logs both values and the tail of head office's log, then
    // returns false for QVERIFY.
    bool allArrive(const PgCluster& shop, const QString& schema) {
        const QString expected = arrived(shop, schema);
        if (QTest::qWaitFor([&] { return arrived(*hq_, schema) == expected; }, 30000)) return true;
        qWarning("%s: %s at the shop, %s at head office; head office's log ends:\n%s", qPrintable(schema), qPrintable(expected),
                 qPrintable(arrived(*hq_, schema)), qPrintable(hq_->log().right(3000)));
        return false;
    }
    // One day's trade: two purchases and three sales, the numbers the same in every shop.
    static void trade(const char* bought, const char* price, const char* sold, const char* onCredit) {
        // Only the bought quantity, retail price, retail quantity and credit quantity vary between
        // callers. The slip numbers stay fixed, so every set of books holds the same numbers.
        savedSlip(Kind::Purchase, QStringLiteral("CGD20240310001"), QStringLiteral("可口可乐公司"), bought, "2", nullptr, true);
        savedSlip(Kind::Purchase, QStringLiteral("CGD20240310002"), QStringLiteral("饮料批发部"), "5", "2.1", "0", true);
        savedSlip(Kind::Retail, QStringLiteral("LSD20240310001"), QStringLiteral("零售客户"), sold, price, nullptr, true, {.cost = "2"});
        savedSlip(Kind::Wholesale, QStringLiteral("PFD20240310001"), QStringLiteral("张三超市"), onCredit, "2.8", "0", true, {.cost = "2"});
        // This last retail sale passes false where the others pass true. 今日销售 in
        // webViewChoosesTheShop counts only the first two sales (29.2 for shop a is 6 × 3 + 4 ×
        // 2.8).
        savedSlip(Kind::Retail, QStringLiteral("LSD20240310002"), QStringLiteral("零售客户"), "1", price, nullptr, false);
    }

private slots:
    // Order matters here. The chain is made after shop a already has one goods row, and the test
    // waits until shop b has received that row. Head office then changes the catalogue, and each
    // shop must see the change before any trade. Finally all three trade, and both shops' books
    // must reach head office before any report is read.
    void initTestCase() {
        Server::setKeychainEnabled(false);
        bool noServer = false;
        const QString notStarted = startChainServers(hq_, a_, b_, Database, &noServer);
        // The test is skipped, not failed, when no server can be started.
        if (noServer) QSKIP(qPrintable(notStarted));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        openOn(*a_);
        Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('饮料', 'KKKL', '可口可乐', '瓶', 0, 0, 0)"));
        QString why = makeChain(*hq_, *a_, *b_, Database);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return at(*b_, QStringLiteral("select count(*) from sp")) == u"1"; }, 30000));
        // A minimum stock of 100 for every shop and 5% of sales to the handler, from head office's catalogue.
        openOn(*hq_);
        Db::exec(QStringLiteral("update sp set kcxx = 1000000, kcsx = 2000000, jet = 500"));
        // Each wait finishes before the loop moves on, so the lambda's reference to c is never
        // used after its iteration.
        for (PgCluster* c : {a_.get(), b_.get()})
            QVERIFY(QTest::qWaitFor([&] { return at(*c, QStringLiteral("select kcxx from sp")) == u"1000000"; }, 30000));
        openOn(*a_);
        // The two shops trade different quantities and prices, which is what makes their reports
        // differ at the check after the reads.
        trade("30", "3", "6", "4");
        openOn(*b_);
        trade("50", "3.5", "9", "7");
        // Head office buys and sells for itself too (a warehouse of its own).
        openOn(*hq_);
        trade("100", "3.2", "20", "2");
        QVERIFY(allArrive(*a_, QStringLiteral("md_a")));
        QVERIFY(allArrive(*b_, QStringLiteral("md_b")));
    }
    // Only the connection is closed here; the servers go with their unique_ptrs.
    void cleanupTestCase() { Db::close(); }

    // Each report read at head office for one shop is the report read in that shop; 全部 is
    // the shops' and head office's own added up.
    // `adds`: 全部 is offered and is the sum (a stock alert holds one shop's stock against its
    // limits; the last sale of the chain is no sum).
    void oneShopAsAtTheShop_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("adds");
        // These reports are summed for 全部.
        for (const char* r : {"商品进销存统计表", "销售统计表", "采购统计表", "销售明细", "采购单据", "日结", "收款方式汇总", "库存明细表", "经营利润表", "经营概况", "员工提成表"})
            QTest::newRow(r) << QString::fromUtf8(r) << true;
        for (const char* r : {"库存报警", "滞销商品", "往来对账单", "往来账龄分析表"})
            QTest::newRow(r) << QString::fromUtf8(r) << false;
    }
    // Each shop's report is read on that shop's own connection first, as the reference. Then, on
    // head office's connection, the test reads each shop's books, the whole chain, and head
    // office's own books again.
    void oneShopAsAtTheShop() {
        QFETCH(QString, report);
        QFETCH(bool, adds);
        QMap<QString, Figures> atShop;
        for (auto [c, code] : {std::pair{a_.get(), "a"}, std::pair{b_.get(), "b"}}) {
            openOn(*c);
            // The fetched QString named report hides the namespace function, hence the ::
            // qualifier.
            atShop[QLatin1String(code)] = ::report(report, Books::own());
            // An empty reference would make the comparisons below pass without checking anything.
            QVERIFY(!atShop[QLatin1String(code)].isEmpty());
        }
        openOn(*hq_);
        const Figures own = ::report(report, Books::own());
        for (const QString& code : {QStringLiteral("a"), QStringLiteral("b")})
            QCOMPARE(shown(::report(report, Books::of(code))), shown(atShop[code]));
        if (adds) QCOMPARE(shown(::report(report, Books::whole())), shown(added({atShop["a"], atShop["b"], own})));
        // The shops' books differ, so a report that read the wrong ones would show it.
        QVERIFY(shown(atShop["a"]) != shown(atShop["b"]));
        // Head office's connection reads its own again afterwards, and writes nothing meanwhile.
        QCOMPARE(shown(::report(report, Books::own())), shown(own));
        {
            // While shopA lives, reading is set to shop a's schemas, and any write must throw. The
            // count check afterwards confirms the delete removed nothing.
            const Db::Reading shopA(Books::of("a").schemas());
            QVERIFY_THROWS_EXCEPTION(Db::Error, Db::exec(QStringLiteral("delete from xsfx")));
        }
        QVERIFY(at(*hq_, QStringLiteral("select count(*) from md_a.xsfx")) != u"0");
    }

    // The 门店 box of 商品进销存统计表 and the statistics dialog at head office: 全部 first, then
    // 总部 and each shop; a shop chosen shows that shop's figures.
    void boxAtHeadOffice() {
        openOn(*a_);
        // Shop a's own reading is the reference for the box at head office.
        const Figures shopA = ::report(QStringLiteral("商品进销存统计表"), Books::own());
        openOn(*hq_);
        // msgs collects the messages the windows show. It is cleared before each action whose
        // message is checked.
        MsgScript msgs;
        TFkctj1 w;
        w.show();
        auto* box = w.findChild<QComboBox*>(QStringLiteral("md"));
        QVERIFY(box);
        QCOMPARE(box->itemText(0), QStringLiteral("全部"));
        QCOMPARE(box->itemText(1), QStringLiteral("总部"));
        // The four entries are 全部, 总部, shop a and shop b, so index 2 picks shop a.
        QCOMPARE(box->count(), 4);
        box->setCurrentIndex(2);   // shop a
        QTest::mouseClick(w.button(QStringLiteral("tongji")), Qt::LeftButton);
        Dataset* ds = dm()->AQkctj1;
        QVERIFY(ds->isOpen());
        // The record count is compared with the number of keys, and ysl with the seventh summed
        // column of the first key. With only one goods row, that first key is the whole report.
        QCOMPARE(ds->recordCount(), shopA.size());
        QCOMPARE(ds->sum(QStringLiteral("ysl")).raw(), shopA.first().value(6));
        keepPicture(&w, QStringLiteral("chain-reports.png"));
        // Printed, the report says whose books it shows.
        QCOMPARE(Chain::printedName(Books::of(QStringLiteral("a"))), QStringLiteral("（门店 a 柯星商店）"));
        QCOMPARE(Chain::printedName(Books::whole()), QStringLiteral("（全部门店）"));

        // The stock list: shop b's stock, listed and queried; none of it changed here.
        const QString stockB = at(*b_, QStringLiteral("select kcsl from sp where txm = 'KKKL'"));
        {
            TFkcfx1 stock;
            stock.show();
            auto* shop = stock.findChild<QComboBox*>(QStringLiteral("md"));
            QVERIFY(shop);
            shop->setCurrentIndex(3);   // shop b
            Dataset* goods = dm()->AQkcfx1;
            QCOMPARE(QString::number(goods->decAt(0, QStringLiteral("kcsl")).raw()), stockB);
            goods->close();
            // The query dialog is given shop b's books and refills AQkcfx1, which was closed just
            // above.
            TFcxsp1 q(QStringLiteral("kc"), &stock);
            q.books = Books::of(QStringLiteral("b"));
            QVERIFY(q.run());
            QCOMPARE(QString::number(goods->decAt(0, QStringLiteral("kcsl")).raw()), stockB);
            msgs.clear();
            // At head office, zeroing a shop's stock is refused with this message.
            stock.zero();
            QCOMPARE(msgs.last(), QStringLiteral("门店的库存只能在门店修改，请先在“门店”中选择总部！"));
        }

        // The slip records: 全部 lists every shop's slips under the same numbers, and a slip
        // looked at shows its own shop's lines.
        TFcggl1 list;
        list.show();
        list.listWhere(Sql::Where(), Books::whole());
        Dataset* headers = list.dataset();
        // Six headers: two purchases in each of the three books, under the same numbers.
        QCOMPARE(headers->recordCount(), 6);
        // The last grid column is the shop column, and it must be visible.
        const int shopColumn = list.grid()->model()->columnCount() - 1;
        QCOMPARE(list.grid()->model()->headerData(shopColumn, Qt::Horizontal).toString(), QStringLiteral("门店"));
        QVERIFY(!list.grid()->isColumnHidden(shopColumn));
        int rowB = -1;
        for (int r = 0; r < headers->recordCount(); ++r)
            if (headers->textAt(r, QStringLiteral("md")) == u"b" && headers->textAt(r, QStringLiteral("dh")) == u"CGD20240310001") rowB = r;
        QVERIFY(rowB >= 0);
        // The dataset's current row is stepped forward to rowB. The dh check confirms the cursor
        // sits on that row before the browse opens.
        headers->first();
        for (int r = 0; r < rowB; ++r) headers->next();
        QCOMPARE(headers->text(QStringLiteral("dh")), QStringLiteral("CGD20240310001"));
        SlipBrowse* browse = SlipBrowse::open(purchaseFamily(), headers);
        QVERIFY(browse);
        // Shop b bought 50, while shop a and head office bought 30 and 100, so seeing 50 proves
        // these are shop b's lines.
        QCOMPARE(browse->panels()->text(2), QStringLiteral("50"));
        Dataset* lines = dm()->dataset(Slips::kindScreen(Kind::Purchase).lineDataset);
        QCOMPARE(lines->recordCount(), 1);
        QCOMPARE(lines->text(QStringLiteral("sl")), QStringLiteral("50"));
        browse->close();
        // Head office only looks at a shop's slips.
        msgs.clear();
        // Unauditing is refused, and the slip stays audited at shop b itself.
        list.unaudit();
        QCOMPARE(msgs.last(), QStringLiteral("门店的单据只能在门店修改！"));
        QCOMPARE(at(*b_, QStringLiteral("select shbj from cgglz where dh = 'CGD20240310001'")), QStringLiteral("已审核"));
    }

    // The owner's web view at head office: the same 门店 choice, kept by the menu's links; the
    // pages that meet slips by number ask for one shop; its read-only login may read the chain.
    void webViewChoosesTheShop() {
        openOn(*hq_);
        Server::Login login;
        QString why;
        // The web login must be able to read the chain and shop schemas without being able to
        // write to them.
        QVERIFY2(Pg::createWebLogin(hq_->settings(Database), hq_->password(), QStringLiteral("kxr_web"), &login, &why), qPrintable(why));
        QCOMPARE(at(*hq_, QStringLiteral("select has_table_privilege('kxr_web', 'chain_all.xsfx', 'SELECT') and "
                                         "has_table_privilege('kxr_web', 'md_b.sp', 'SELECT') and "
                                         "has_table_privilege('kxr_web', 'md_a.xsfx', 'SELECT') and "
                                         "not has_table_privilege('kxr_web', 'md_a.xsfx', 'INSERT')")),
                 QStringLiteral("true"));
        // Pins today to the trade day for this scope, so 今日销售 shows that day's sales.
        const Clock::Fixed day(QDate(2024, 3, 10));
        Web::Site site({});
        const Web::Reply in = site.handle({QStringLiteral("POST"), QStringLiteral("/login"),
                                           {{QStringLiteral("name"), QStringLiteral("系统管理员")}, {QStringLiteral("password"), QStringLiteral("888")}}});
        QString token;
        for (const auto& [name, value] : in.headers)
            if (name == "Set-Cookie") token = QString::fromLatin1(value).section(u';', 0, 0).section(u'=', 1);
        QVERIFY2(!token.isEmpty(), in.body.constData());
        // A null md sends no parameter, which shows 全部 (149.9, the three sums added). "-" picks
        // head office's own books.
        auto page = [&](const QString& path, const QString& md) {
            Web::Request r{QStringLiteral("GET"), path, {}, token};
            if (!md.isNull()) r.params.insert(QStringLiteral("md"), md);
            return QString::fromUtf8(site.handle(r).body);
        };
        // 今日销售: a 6 × 3 + 4 × 2.8, b 9 × 3.5 + 7 × 2.8, head office 20 × 3.2 + 2 × 2.8.
        const struct {
            QString md, sales;
        } cases[] = {{{}, QStringLiteral("149.9")}, {QStringLiteral("a"), QStringLiteral("29.2")},
                     {QStringLiteral("b"), QStringLiteral("51.1")}, {QStringLiteral("-"), QStringLiteral("69.6")}};
        for (const auto& c : cases) {
            const QString body = page(QStringLiteral("/"), c.md);
            QVERIFY2(body.contains(QStringLiteral("今日销售")) && body.contains(QStringLiteral(">%1<").arg(c.sales)), qPrintable(c.md + body));
            QVERIFY(body.contains(QStringLiteral("<select id=\"md\" name=\"md\">")));
            // The menu's links carry the chosen md, so the choice survives navigation.
            if (!c.md.isEmpty()) QVERIFY(body.contains(QStringLiteral("href=\"/overview?md=%1\"").arg(c.md == u"-" ? QStringLiteral("-") : c.md)));
        }
        // Without a chosen shop, /debts shows the one-shop marker; once a shop is chosen, the
        // marker is gone.
        QVERIFY(page(QStringLiteral("/debts"), {}).contains(QStringLiteral("id=\"one-shop\"")));
        QVERIFY(!page(QStringLiteral("/debts"), QStringLiteral("a")).contains(QStringLiteral("id=\"one-shop\"")));
    }

    // A single shop and a chain shop are never asked which books.
    void noBoxElsewhere_data() {
        QTest::addColumn<int>("where");
        QTest::newRow("单店") << 0;
        QTest::newRow("门店") << 1;
    }
    void noBoxElsewhere() {
        QFETCH(int, where);
        std::unique_ptr<TestDb> single;
        if (where == 0) {
            Db::close();
            // The connection is closed before TestDb opens its own. The unique_ptr keeps that
            // database alive until the test ends.
            single = std::make_unique<TestDb>();
        } else {
            openOn(*a_);
        }
        TFkctj1 w;
        w.show();
        QVERIFY(!w.findChild<QComboBox*>(QStringLiteral("md")));
        // Outside head office, the printed name is empty.
        QCOMPARE(Chain::printedName(Books::own()), QString());
        TFxshz1 summary;
        TFcxxshz1 dialog(&summary, &summary);
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("md")));
        TFxsgl1 list;
        TFcxxs1 query(&list, &list);
        QVERIFY(!query.findChild<QComboBox*>(QStringLiteral("md")));
    }
};

// Runs the private slots in declaration order, so initTestCase builds the chain before any test
// reads it.
QTEST_MAIN(TstChainReports)
#include "tst_chainreports.moc"
