// The profit and loss table and the business overview against the tables they must agree
// with: the sales detail totals and the income and expense list to the cent, the sales
// summary for the top goods, the stock list's sums per category and the payables and
// receivables lists; and their windows.
#include "domain/records/overview.h"
#include "ui/records/overviewwindow.h"
#include "domain/records/profit.h"
#include "ui/records/profitwindow.h"

#include "data/dm.h"
#include "data/session.h"
#include "domain/finance/incomeexpense.h"
#include "domain/finance/payments.h"
#include "ui/print/preview.h"
#include "domain/records/ledgers.h"
#include "ui/records/ledgerwindows.h"
#include "domain/records/stock.h"
#include "domain/slips/slipdomain.h"
#include "support/pdftext.h"
#include "support/testkit.h"
#include "ui/export.h"

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const LedgerScreen& sales() { return ledgerScreen(Ledgers::Ledger::Sales); }

// A checked-out retail slip of one line of the goods `code`, at a unit cost.
void sale(const QString& dh, const QString& date, const QString& code, const char* sl, const char* jg,
          const char* cost) {
    const Decimal je = Slips::lineAmount(D(sl), D(jg));
    const Slips::SalesCost c = Slips::salesCost(D(cost), D(sl), je);
    TestDb::exec("insert into xsglc (dh, bj, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                 "values (?, 'dz', ?, ?, '个', ?, ?, ?, ?, ?, ?)",
                 {dh, code, "商品" + code, R(sl), R(jg), qlonglong(je.raw()), R(cost), qlonglong(c.cost.raw()),
                  qlonglong(c.profit.raw())});
    Slips::Header h;
    h.number = dh;
    h.date = date;
    h.partner = "散客";
    h.handler = "王小明";
    h.paid = je;
    Slips::saveSlip(Slips::kindDesc(Slips::Kind::Retail), h, true);
}

void entry(const QString& date, const QString& kind, const char* amount) {
    IncomeExpense::writeEntry({date, kind, "杂项", D(amount), "王五", {}});
}

// Sales with cents, returns and amounts whose costs round, over the turn of February and
// March and the end of March, and other income and expense on some of those days.
void fixture() {
    sale("XSD20240227001", "2024-02-27", "A01", "3", "2.35", "1.111");
    sale("XSD20240229001", "2024-02-29", "A02", "7", "0.99", "0.555");
    sale("XSD20240301001", "2024-03-01", "A01", "1.5", "12.34", "9.876");
    sale("XSD20240301002", "2024-03-01", "A03", "2", "5", "6.25");
    sale("XSD20240302001", "2024-03-02", "A01", "-1", "2.35", "1.111");
    sale("XSD20240331001", "2024-03-31", "A02", "11", "3.33", "1.5");
    sale("XSD20240401001", "2024-04-01", "A03", "1", "100", "1");
    entry("2024-02-29", "收入", "100.5");
    entry("2024-03-01", "支出", "20.25");
    entry("2024-03-31", "收入", "0.01");
    entry("2024-03-31", "支出", "7");
    entry("2024-04-01", "支出", "1000");
}

Ledgers::Totals ledgerTotals(const QDate& from, const QDate& to) {
    Ledgers::Filter f;
    f.dates = Sql::DateRange{from, to};
    return Ledgers::detailTotals(sales(), Ledgers::filterLines(sales(), f));
}

IncomeExpense::Totals entriesTotals(const QDate& from, const QDate& to) {
    IncomeExpense::Filter f;
    f.dates = Sql::DateRange{from, to};
    Dataset* ds = dm()->AQszfx1;
    ds->open(IncomeExpense::entriesQuery(f));
    return {ds->sum("se"), ds->sum("ze")};
}

// The dates a row of the table covers, within the range asked for.
std::pair<QDate, QDate> rangeOf(const Profit::Row& r, const QDate& from, const QDate& to) {
    if (r.period.size() == 10) {
        const QDate d = QDate::fromString(r.period, Qt::ISODate);
        return {d, d};
    }
    const QDate first = QDate::fromString(r.period + "-01", Qt::ISODate);
    return {std::max(first, from), std::min(first.addMonths(1).addDays(-1), to)};
}

// A row equals the ledger and the entries over its dates, to the cent.
void sameAsLedgers(const Profit::Row& r, const QDate& from, const QDate& to) {
    const Ledgers::Totals l = ledgerTotals(from, to);
    const IncomeExpense::Totals e = entriesTotals(from, to);
    QCOMPARE(r.sales, l.amount);
    QCOMPARE(r.cost, l.cost);
    QCOMPARE(r.gross, l.profit);
    QCOMPARE(r.income, e.income);
    QCOMPARE(r.expense, e.expense);
    QCOMPARE(r.net(), l.profit + e.balance());
}

} // namespace

class TstProfit : public QObject {
    Q_OBJECT
private slots:
    void init() { Session::set(Ledgers::Administrator, true, true); }
    void tableEqualsLedgers_data();
    void tableEqualsLedgers();
    void overviewEqualsTables();
    void windows();
};

void TstProfit::tableEqualsLedgers_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("byMonth");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("net");
    QTest::newRow("one day") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << false << 1 << "-19.05";
    QTest::newRow("a month by day") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << false << 31 << "-7.15";
    QTest::newRow("months") << QDate(2024, 2, 1) << QDate(2024, 4, 30) << true << 3 << "-800.88";
    QTest::newRow("part of two months") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << true << 2 << "84.5";
    QTest::newRow("nothing sold") << QDate(2023, 1, 1) << QDate(2023, 1, 5) << false << 5 << "0";
}

void TstProfit::tableEqualsLedgers() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, byMonth);
    QFETCH(int, rows);
    QFETCH(QString, net);
    TestDb db;
    fixture();
    const Profit::Table t = Profit::table(from, to, byMonth ? Profit::Period::Month : Profit::Period::Day);
    QCOMPARE(t.rows.size(), rows);
    sameAsLedgers(t.total, from, to);
    QCOMPARE(t.total.net().toString(), net);
    for (const Profit::Row& r : t.rows) {
        const auto [a, b] = rangeOf(r, from, to);
        sameAsLedgers(r, a, b);
    }
}

// What the charts draw is what the tables show: the profit table's days and months, the sales
// summary's largest lines, the stock list's sums per category, the debts lists' totals.
void TstProfit::overviewEqualsTables() {
    TestDb db;
    fixture();
    // Twelve goods, two of them tied, so that the cut after ten and the order of ties show.
    for (int g = 0; g < 12; ++g) {
        const QString code = QString("B%1").arg(g, 2, 10, QChar('0'));
        const char* price = g == 1 ? "60" : g == 3 || g == 4 ? "40" : g % 2 ? "10" : "30";
        sale("XSD2024" + QString::number(g + 301) + "001", "2024-03-20", code, QByteArray::number(g + 1).constData(), price, "8");
    }
    sale("XSD20240301009", "2024-03-01", "C01", "1000", "1000", "1");   // a day before the 30
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('饮料', 'S1', '水', '瓶', 3, 20000, 60000),"
                 "('饮料', 'S2', '茶', '瓶', 1, 15000, 15000), ('零食', 'S3', '饼', '包', -2, 10000, -20000)");
    savedSlip(Slips::Kind::Purchase, "CGD20240301001", "甲厂", "1", "90", "40", true);
    savedSlip(Slips::Kind::Wholesale, "PFD20240301001", "乙", "1", "70", "5", true);

    const QDate today(2024, 3, 31);
    const Overview::Data d = Overview::load(today);
    QCOMPARE(d.days.size(), Overview::Days);
    QCOMPARE(d.days.first().period, QString("2024-03-02"));
    for (const Profit::Row& r : d.days) {
        const auto [a, b] = rangeOf(r, today.addDays(-29), today);
        sameAsLedgers(r, a, b);
    }
    QCOMPARE(d.months.size(), Overview::Months);
    QCOMPARE(d.months.first().period, QString("2023-04"));
    for (const Profit::Row& r : d.months) {
        const auto [a, b] = rangeOf(r, QDate(2023, 4, 1), today);
        sameAsLedgers(r, a, b);
    }

    // The sales summary over the 30 days, in the order of each chart.
    Ledgers::Filter f;
    f.dates = Sql::DateRange{QDate(2024, 3, 2), today};
    Dataset* summary = summaryDataset(sales());
    summary->open(Ledgers::summaryQuery(sales(), Ledgers::Grouping::None, f));
    auto ranked = [summary](const QString& field) {
        QList<std::pair<Decimal, QString>> rows;
        for (int r = 0; r < summary->recordCount(); ++r)
            rows.append({summary->decAt(r, field), summary->textAt(r, "txm")});
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        QStringList out;
        for (int i = 0; i < std::min<int>(Overview::Top, rows.size()); ++i)
            out << rows[i].second + " " + rows[i].first.toString();
        return out;
    };
    auto shown = [](const QList<Overview::Goods>& goods, Decimal Overview::Goods::*figure) {
        QStringList out;
        for (const Overview::Goods& g : goods) out << g.code + " " + (g.*figure).toString();
        return out;
    };
    QCOMPARE(shown(d.topSales, &Overview::Goods::sales), ranked("zje"));
    QCOMPARE(shown(d.topProfit, &Overview::Goods::profit), ranked("zmaoli"));
    QCOMPARE(d.topSales.size(), Overview::Top);
    QVERIFY(!shown(d.topSales, &Overview::Goods::sales).join(' ').contains("C01"));

    // The stock list of each category, and of all goods.
    Dataset* stock = dm()->AQkcfx1;
    for (const Overview::Share& s : d.stock) {
        stock->setSql("select * from sp where lb=?", {s.name});
        stock->open();
        QCOMPARE(s.value, stock->sum("kcje"));
    }
    stock->setSql("select * from sp");
    stock->open();
    QCOMPARE(d.stockValue, stock->sum("kcje"));
    QCOMPARE(d.stock.first().name, QString("饮料"));

    // The payables and receivables lists as they open.
    for (const Payments::Side* side : {&Payments::paymentSide(), &Payments::receiptSide()}) {
        Dataset debts("debts");
        debts.open(Payments::debtsQuery(*side, {}));
        QCOMPARE(side->purchase ? d.payables : d.receivables, debts.sum("qk"));
    }
    QCOMPARE(d.payables, D("50"));
    QCOMPARE(d.receivables, D("65"));
}

void TstProfit::windows() {
    TestDb db;
    MsgScript msgs;
    fixture();
    QList<Print::Document> printed;
    DialogScript dialogs;
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { printed << p.document(); });

    // The profit table: the administrator sees cost and profit, and the print carries the totals.
    {
        TFjylr1 w;
        w.fromDate()->setDate(QDate(2024, 2, 1));
        w.toDate()->setDate(QDate(2024, 4, 30));
        w.periodBox()->setCurrentIndex(1);
        w.show();
        w.compute();
        QCOMPARE(w.textGrid()->model()->rowCount(), 3);
        QVERIFY(!w.textGrid()->isColumnHidden(w.textGrid()->columnOf("mlr")));
        w.print();
        QVERIFY(printed.last().pages.first().contains("-800.88"));
        QVERIFY(printed.last().pages.first().contains("毛利润"));
    }
    Session::set("店员", false, false);
    {
        TFjylr1 w;
        w.show();
        for (const char* f : {"xscb", "mlr", "jlr"}) QVERIFY(w.textGrid()->isColumnHidden(w.textGrid()->columnOf(f)));
        w.print();
        QVERIFY(!printed.last().pages.first().contains("毛利润"));
    }

    // The overview: what a chart draws, and the charts saved as a picture and as a PDF page.
    QTemporaryDir out;
    {
        TFjygk1 w;
        w.show();
        QVERIFY(w.chart("topml")->isHidden());
        QVERIFY(w.chart("kcje")->isHidden());
        QVERIFY(!w.summary()->text().contains("毛利"));
    }
    Session::set(Ledgers::Administrator, true, true);
    // A category whose name the desktop's faces give back from a PDF as radicals (门 ⻔, 金 ⾦).
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('门窗五金', 'KS01', '合页', '个', 2, 30000, 60000)");
    TFjygk1 w;
    w.show();
    QVERIFY(!w.chart("topml")->isHidden());
    auto* bars = qobject_cast<QHorizontalBarSeries*>(w.chart("topxs")->chart()->series().first());
    QVERIFY(bars);
    QList<double> drawn;
    for (int i = 0; i < bars->barSets().first()->count(); ++i) drawn.prepend(bars->barSets().first()->at(i));
    QCOMPARE(drawn.size(), w.data().topSales.size());
    for (int i = 0; i < drawn.size(); ++i) QCOMPARE(drawn[i], w.data().topSales[i].sales.raw() / 10000.0);

    QStringList answers{out.filePath("概况.png"), out.filePath("概况.pdf"), out.filePath("没有此目录/概况.png"), ""};
    DialogScript files;
    files.answerFiles([&](const Dialogs::FileRequest&) { return answers.takeFirst(); });
    w.save();
    QCOMPARE(msgs.last(), QString("保存成功！"));
    QImage png(out.filePath("概况.png"));
    QVERIFY(!png.isNull());
    QCOMPARE(png.size(), w.chartArea()->size());
    w.save();
    QFile pdf(out.filePath("概况.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // Its text comes back whole: the summary, the charts' titles, the categories' names (drawn
    // whole: the days and months under the other charts are cut short as room allows).
    const QString read = pdfText(pdf.fileName());
    QStringList texts{w.summary()->text()};
    for (QChartView* view : w.findChildren<QChartView*>()) texts << view->chart()->title();
    for (QAbstractAxis* axis : w.chart("kcje")->chart()->axes())
        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis)) texts << names->categories();
    QVERIFY(texts.contains("门窗五金"));
    for (const QString& t : texts) QVERIFY2(read.contains(withoutSpaces(t)), qPrintable(t));
    w.save();
    QCOMPARE(msgs.last(), QString("保存失败！"));
    msgs.clear();
    w.save();
    QVERIFY(msgs.texts().isEmpty());
}

QTEST_MAIN(TstProfit)
#include "tst_profit.moc"
