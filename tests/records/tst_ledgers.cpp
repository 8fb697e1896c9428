// The ledger reports without windows: the rows a query selects and their totals, the
// summaries per goods key and group, the rows behind a summary line, the commission, and
// stopping a long statement.
#include "domain/records/ledgers.h"
#include "ui/records/ledgerwindows.h"
#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QtTest>

using namespace Ledgers;
using Db::Cancelled;

namespace {

// Turns a decimal text, through D, into the raw integer passed as a bound value for numeric
// columns.
qlonglong raw(const char* d) { return D(d).raw(); }

// One ledger line given as texts. Each field goes into the column of the same name, except party,
// which goes into the screen's party column.
struct Row {
    const char* rq;
    const char* dh;
    const char* txm;
    const char* ppgg;
    const char* dw;
    const char* sl;
    const char* je;
    const char* party;
    const char* jsr;
    // cbje and maoli default to "0" and are written only for screens whose cost() is true.
    const char* cbje = "0";
    const char* maoli = "0";
};

void insert(const LedgerScreen& d, const QList<Row>& rows) {
    for (const Row& r : rows) {
        // jg is always written as 1. No test here reads it back.
        QString cols = QStringLiteral("rq, dh, txm, ppgg, dw, sl, jg, je, jsr, ") + d.partyField;
        QVariantList v{r.rq, r.dh, QString::fromUtf8(r.txm), QString::fromUtf8(r.ppgg), QString::fromUtf8(r.dw),
                       raw(r.sl), raw("1"), raw(r.je), QString::fromUtf8(r.jsr), QString::fromUtf8(r.party)};
        // Purchase rows skip the cost columns, while sales rows get the two extra columns.
        if (d.cost()) {
            cols += QStringLiteral(", cbje, maoli");
            v << raw(r.cbje) << raw(r.maoli);
        }
        // There is one "?" per bound value, so 10 placeholders without cost columns and 12 with
        // them.
        TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(d.table, cols, QStringList(v.size(), QStringLiteral("?")).join(u',')),
                     v);
    }
}

// Purchase rows 1–4: a return, a zero line, an apostrophe, a percent sign, empty party.
void purchaseLedger() {
    // On a fresh database these four rows get ids 1 to 4 in this order, which the expected id
    // lists in detailFilters_data rely on.
    insert(ledgerScreen(Ledger::Purchase),
           {{"2024-03-01", "CGD20240301001", "KKKL", "可口可乐", "瓶", "10", "20", "甲厂", "王小明"},
            {"2024-03-10", "CGD20240310001", "XBL", "雪碧", "瓶", "-2", "-4", "乙厂", "李四"},
            {"2024-03-15", "CGD20240315001", "KKKL", "可口可乐", "箱", "0", "0", "甲'厂", "王小明"},
            {"2024-03-15", "CGD20240315002", "KK%1", "百分", "个", "1", "3", "", ""}});
}

// Sales rows 1–4 with cost and profit.
void salesLedger() {
    insert(ledgerScreen(Ledger::Sales),
           {{"2024-03-01", "XSD20240301001", "KKKL", "可口可乐", "瓶", "3", "9", "张三", "王", "6", "3"},
            {"2024-03-05", "XSD20240305001", "KKKL", "可口可乐", "瓶", "2", "6", "李四", "王", "4", "2"},
            {"2024-03-10", "XSD20240310001", "KKKL", "可口可乐", "瓶", "-1", "-3", "张三", "赵", "-2", "-1"},
            {"2024-03-12", "PFD20240312001", "XBL", "雪碧", "瓶", "-2", "-5", "李四", "赵", "-4", "-1"}});
}

// Collects the id column of each record, in the dataset's current order, so the tests also check
// the order of rows.
QList<qlonglong> ids(Dataset* ds) {
    QList<qlonglong> out;
    for (int r = 0; r < ds->recordCount(); ++r) out << ds->valueAt(r, ds->fieldIndex("id")).toLongLong();
    return out;
}

// "fenzu|txm|zsl|zje" per summary row.
QStringList summaryRows(Dataset* ds) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << QStringList{ds->textAt(r, "fenzu"), ds->textAt(r, "txm"), ds->textAt(r, "zsl"), ds->textAt(r, "zje")}
                   .join(u'|');
    return out;
}

Filter dated(const char* from, const char* to) {
    Filter f;
    // Both ends are parsed as ISO dates. The date-range test rows show the range includes both
    // ends.
    f.dates = Sql::DateRange{QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate)};
    return f;
}

} // namespace

// These declarations let QTest data columns and QFETCH carry Filter and Grouping values.
Q_DECLARE_METATYPE(Ledgers::Filter)
Q_DECLARE_METATYPE(Ledgers::Grouping)

class TstLedgers : public QObject {
    Q_OBJECT
private slots:
    void detailFilters_data();
    void detailFilters();
    void summaries_data();
    void summaries();
    void drillAddsUpToTheLine_data();
    void drillAddsUpToTheLine();
    void commission_data();
    void commission();
    void commissionFollowsTheRates();
    void stoppingALongStatement();
    void overflowIsAnErrorNotAShortResult();
};

void TstLedgers::detailFilters_data() {
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QList<qlonglong>>("listed");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");
    // Builds a Filter by running the given setter on a default one, so each row below sets only
    // the field it tests.
    auto f = [](auto set) { Filter x; set(x); return x; };
    // All four rows are listed. Quantity is 10 − 2 + 0 + 1 = 9 and amount is 20 − 4 + 0 + 3 = 19,
    // including the row with an empty party.
    QTest::newRow("all, empty party included") << Filter{} << QList<qlonglong>{1, 2, 3, 4} << "9" << "19";
    // "甲" matches both 甲厂 and 甲'厂, so party matching is by substring.
    QTest::newRow("party") << f([](Filter& x) { x.party = "甲"; }) << QList<qlonglong>{1, 3} << "10" << "20";
    QTest::newRow("apostrophe") << f([](Filter& x) { x.party = "甲'"; }) << QList<qlonglong>{3} << "0" << "0";
    QTest::newRow("handler") << f([](Filter& x) { x.handler = "小明"; }) << QList<qlonglong>{1, 3} << "10" << "20";
    QTest::newRow("code without case") << f([](Filter& x) { x.code = "kkkl"; }) << QList<qlonglong>{1, 3} << "10" << "20";
    // The "%" is taken literally and matches only code KK%1, not every code.
    QTest::newRow("percent literal") << f([](Filter& x) { x.code = "%"; }) << QList<qlonglong>{4} << "1" << "3";
    QTest::newRow("name") << f([](Filter& x) { x.name = "雪"; }) << QList<qlonglong>{2} << "-2" << "-4";
    // "0310" matches only the number CGD20240310001.
    QTest::newRow("number") << f([](Filter& x) { x.number = "0310"; }) << QList<qlonglong>{2} << "-2" << "-4";
    // Type 1 keeps rows 1 and 4, with 10 + 1 = 11 and 20 + 3 = 23; the zero-quantity row 3 is left
    // out.
    QTest::newRow("in only") << f([](Filter& x) { x.type = 1; }) << QList<qlonglong>{1, 4} << "11" << "23";
    QTest::newRow("returns only") << f([](Filter& x) { x.type = 2; }) << QList<qlonglong>{2} << "-2" << "-4";
    // Rows 2 to 4 are in range, giving −2 + 0 + 1 = −1 for both quantity and amount.
    QTest::newRow("dates inclusive") << dated("2024-03-10", "2024-03-15") << QList<qlonglong>{2, 3, 4} << "-1" << "-1";
    QTest::newRow("nothing") << f([](Filter& x) { x.party = "丙"; }) << QList<qlonglong>{} << "0" << "0";
}

void TstLedgers::detailFilters() {
    QFETCH(Filter, filter);
    QFETCH(QList<qlonglong>, listed);
    TestDb db;
    purchaseLedger();
    const LedgerScreen& d = ledgerScreen(Ledger::Purchase);
    // Both the listed rows and the totals come from the same lines, so they cannot disagree about
    // which rows were selected.
    const QList<Line> lines = filterLines(d, filter);
    detailDataset(d)->open(detailQuery(d, lines));
    QCOMPARE(ids(detailDataset(d)), listed);
    const Totals t = detailTotals(d, lines);
    QTEST(t.quantity.toString(), "quantity");
    QTEST(t.amount.toString(), "amount");
}

void TstLedgers::summaries_data() {
    QTest::addColumn<Grouping>("grouping");
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("totals");   // quantity, amount, cost, profit
    // KKKL adds up to 3 + 2 − 1 = 4 and 9 + 6 − 3 = 12. Cost totals 6 + 4 − 2 − 4 = 4 and profit 3
    // + 2 − 1 − 1 = 3. fenzu is empty when ungrouped.
    QTest::newRow("by goods") << Grouping::None << Filter{} << QStringList{"|KKKL|4|12", "|XBL|-2|-5"}
                              << QStringList{"2", "7", "4", "3"};
    QTest::newRow("by customer, pinyin order")
        << Grouping::Party << Filter{} << QStringList{"李四|KKKL|2|6", "李四|XBL|-2|-5", "张三|KKKL|2|6"}
        << QStringList{"2", "7", "4", "3"};
    QTest::newRow("by handler") << Grouping::Handler << Filter{}
                                << QStringList{"王|KKKL|5|15", "赵|KKKL|-1|-3", "赵|XBL|-2|-5"}
                                << QStringList{"2", "7", "4", "3"};
    Filter returns;
    returns.type = 2;
    // Only the two negative lines remain. Cost totals −2 − 4 = −6 and profit −1 − 1 = −2.
    QTest::newRow("returns only: negative lines") << Grouping::None << returns << QStringList{"|KKKL|-1|-3", "|XBL|-2|-5"}
                                                  << QStringList{"-3", "-8", "-6", "-2"};
    QTest::newRow("dates") << Grouping::Party << dated("2024-03-05", "2024-03-10")
                           << QStringList{"李四|KKKL|2|6", "张三|KKKL|-1|-3"} << QStringList{"1", "3", "2", "1"};
}

void TstLedgers::summaries() {
    QFETCH(Grouping, grouping);
    QFETCH(Filter, filter);
    QFETCH(QStringList, totals);
    TestDb db;
    salesLedger();
    const LedgerScreen& d = ledgerScreen(Ledger::Sales);
    summaryDataset(d)->open(summaryQuery(d, grouping, filter));
    QTEST(summaryRows(summaryDataset(d)), "rows");
    // The totals are computed from the opened summary dataset, not from a separate query.
    const Totals t = summaryTotals(*summaryDataset(d));
    QCOMPARE((QStringList{t.quantity.toString(), t.amount.toString(), t.cost.toString(), t.profit.toString()}), totals);
}

void TstLedgers::drillAddsUpToTheLine_data() {
    QTest::addColumn<Grouping>("grouping");
    QTest::addColumn<Filter>("filter");
    Filter returns;
    returns.type = 2;
    Filter handler;
    handler.handler = "赵";
    QTest::newRow("ungrouped after nothing") << Grouping::None << Filter{};
    QTest::newRow("by customer, returns") << Grouping::Party << returns;
    QTest::newRow("by handler, dates") << Grouping::Handler << dated("2024-03-05", "2024-03-12");
    QTest::newRow("ungrouped, handler pattern") << Grouping::None << handler;
}

// Every summary line opens into ledger rows that add up to exactly that line.
void TstLedgers::drillAddsUpToTheLine() {
    QFETCH(Grouping, grouping);
    QFETCH(Filter, filter);
    TestDb db;
    salesLedger();
    const LedgerScreen& d = ledgerScreen(Ledger::Sales);
    Dataset* sum = summaryDataset(d);
    sum->open(summaryQuery(d, grouping, filter));
    QVERIFY(!sum->isEmpty());
    for (int r = 0; r < sum->recordCount(); ++r) {
        // The key is the line's code, name, unit and group value, which is everything that
        // identifies one summary line.
        const SummaryKey key{sum->textAt(r, "txm"), sum->textAt(r, "ppgg"), sum->textAt(r, "dw"), sum->textAt(r, "fenzu")};
        const QList<Line> lines = drillLines(d, grouping, filter, key);
        const Totals t = detailTotals(d, lines);
        QCOMPARE(t.quantity, sum->decAt(r, "zsl"));
        QCOMPARE(t.amount, sum->decAt(r, "zje"));
        QCOMPARE(t.cost, sum->decAt(r, "zcb"));
        detailDataset(d)->open(detailQuery(d, lines));
        Decimal q;
        // Summing sl over the opened detail rows checks that detailQuery selects the same rows
        // that detailTotals added up.
        for (int i = 0; i < detailDataset(d)->recordCount(); ++i) q += detailDataset(d)->decAt(i, "sl");
        QCOMPARE(q, t.quantity);
    }
}

void TstLedgers::commission_data() {
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("range");   // "from,to" or ""
    QTest::addColumn<QStringList>("rows");   // "yuangong|sltc|jetc|ztc"
    QTest::addColumn<QStringList>("totals");
    // 王: 3 × 0.5 + 0.3333 × 0.0015 (0.00049995 → 0.0005); 9.99 × 0.035 = 0.34965 → 0.3496 (half to even).
    // 赵: a return, -1 × 0.5 and -3.33 × 0.035 = -0.11655 → -0.1166.
    QTest::newRow("everyone") << "" << "" << QStringList{"王|1.5005|0.3496|1.8501", "赵|-0.5|-0.1166|-0.6166"}
                              << QStringList{"1.0005", "0.233", "1.2335"};
    QTest::newRow("one employee") << "赵" << "" << QStringList{"赵|-0.5|-0.1166|-0.6166"}
                                  << QStringList{"-0.5", "-0.1166", "-0.6166"};
    // XSD1 on 03-01 falls outside the range, so 王 keeps only the XBL line: 0.0005 by quantity, and
    // 0 by amount since that goods' amount rate is 0. The totals are 0.0005 − 0.5 = −0.4995 and
    // 0.0005 − 0.6166 = −0.6161.
    QTest::newRow("dates inclusive") << "" << "2024-03-02,2024-03-10" << QStringList{"王|0.0005|0|0.0005", "赵|-0.5|-0.1166|-0.6166"}
                                     << QStringList{"-0.4995", "-0.1166", "-0.6161"};
    // No rows are returned, and every total is 0 rather than empty.
    QTest::newRow("no sales in range") << "" << "2025-01-01,2025-01-31" << QStringList{} << QStringList{"0", "0", "0"};
}

void TstLedgers::commission() {
    QFETCH(QString, employee);
    QFETCH(QString, range);
    QFETCH(QStringList, totals);
    TestDb db;
    // Rates exist only for KKKL and XBL in 瓶. The expected rows show that XSD4 (goods not listed),
    // XSD5 (no handler) and XSD6 (unit 箱) add no commission.
    TestDb::exec("insert into sp (txm, ppgg, dw, slt, jet) values ('KKKL', '可口可乐', '瓶', ?, ?), ('XBL', '雪碧', '瓶', ?, 0)",
                 {raw("0.5"), raw("0.035"), raw("0.0015")});
    insert(ledgerScreen(Ledger::Sales),
           {{"2024-03-01", "XSD1", "KKKL", "可口可乐", "瓶", "3", "9.99", "", "王"},
            {"2024-03-05", "XSD2", "XBL", "雪碧", "瓶", "0.3333", "1", "", "王"},
            {"2024-03-10", "XSD3", "KKKL", "可口可乐", "瓶", "-1", "-3.33", "", "赵"},
            {"2024-03-10", "XSD4", "GONE", "已删商品", "个", "5", "50", "", "钱"},     // goods gone
            {"2024-03-10", "XSD5", "KKKL", "可口可乐", "瓶", "8", "80", "", ""},      // no handler
            {"2024-03-11", "XSD6", "KKKL", "可口可乐", "箱", "8", "80", "", "王"}}); // another unit
    CommissionFilter f;
    f.employee = employee;
    if (!range.isEmpty()) {
        f.dates = Sql::DateRange{QDate::fromString(range.section(',', 0, 0), Qt::ISODate),
                                 QDate::fromString(range.section(',', 1), Qt::ISODate)};
    }
    Dataset* ds = dm()->AQxstj3;
    ds->open(commissionQuery(f));
    QStringList rows;
    for (int r = 0; r < ds->recordCount(); ++r)
        rows << QStringList{ds->textAt(r, "yuangong"), ds->textAt(r, "sltc"), ds->textAt(r, "jetc"), ds->textAt(r, "ztc")}
                    .join(u'|');
    QTEST(rows, "rows");
    const CommissionTotals t = commissionTotals(*ds);
    QCOMPARE((QStringList{t.quantity.toString(), t.amount.toString(), t.total.toString()}), totals);
}

void TstLedgers::commissionFollowsTheRates() {
    TestDb db;
    TestDb::exec("insert into sp (txm, ppgg, dw, slt, jet) values ('kkkl', '可口可乐', '瓶', ?, 0)", {raw("1")});
    insert(ledgerScreen(Ledger::Sales), {{"2024-03-01", "XSD1", "KKKL", "可口可乐", "瓶", "4", "10", "", "王"}});
    Dataset* ds = dm()->AQxstj3;
    ds->open(commissionQuery({}));
    // The computation is 4 × 1 = 4 by quantity, with no amount rate.
    QCOMPARE(ds->text("ztc"), QString("4"));   // the code matches without case, as lookups do
    TestDb::exec("update sp set slt=0, jet=?", {raw("0.1")});
    // Reopening reads the changed rates: 4 × 0 = 0 by quantity and 10 × 0.1 = 1 by amount.
    ds->open(commissionQuery({}));
    QCOMPARE(ds->text("sltc"), QString("0"));
    QCOMPARE(ds->text("ztc"), QString("1"));
}

void TstLedgers::stoppingALongStatement() {
    TestDb db;
    salesLedger();
    const LedgerScreen& d = ledgerScreen(Ledger::Sales);
    int ticks = 0;
    // A callback that returns true lets the statement run to the end. The count shows it was
    // called at least once during a normal open.
    summaryDataset(d)->open(summaryQuery(d, Grouping::Party, {}), {[&] { return ++ticks > 0; }, 1});
    QVERIFY(ticks > 0);
    QCOMPARE(summaryDataset(d)->recordCount(), 3);

    // A callback that returns false stops the statement with Cancelled, and the dataset is left
    // closed rather than half-filled.
    QVERIFY_THROWS_EXCEPTION(Cancelled, summaryDataset(d)->open(summaryQuery(d, Grouping::None, {}), {[] { return false; }, 1}));
    QVERIFY(!summaryDataset(d)->isOpen());
    // detailTotals takes the same kind of callback and throws the same way.
    QVERIFY_THROWS_EXCEPTION(Cancelled, detailTotals(d, {}, {[] { return false; }, 1}));
    // Stopped statements leave the connection as it was.
    summaryDataset(d)->open(summaryQuery(d, Grouping::None, {}));
    // The ungrouped summary of the sales rows has two goods lines, KKKL and XBL.
    QCOMPARE(summaryDataset(d)->recordCount(), 2);
}

void TstLedgers::overflowIsAnErrorNotAShortResult() {
    TestDb db;
    // The rate is inserted as a raw integer without raw(), so the commission product on the next
    // row goes out of range.
    TestDb::exec("insert into sp (txm, ppgg, dw, slt, jet) values ('A', 'a', '个', 1000000, 0)");
    TestDb::exec("insert into xsfx (txm, ppgg, dw, sl, je, jsr) values ('A', 'a', '个', 900000000000000000, 0, '王')");
    // The failed calculation must surface as Db::Error and leave the dataset closed, never as an
    // empty or partial result.
    QVERIFY_THROWS_EXCEPTION(Db::Error, dm()->AQxstj3->open(commissionQuery({})));
    QVERIFY(!dm()->AQxstj3->isOpen());
    // A statement failing on a later row is not read as a shorter result.
    TestDb::exec("insert into xsfx (txm, sl) values ('B', 1)");
    // The descending order puts row B first, and it computes fine. The failure comes from the
    // older row after it, so a reader that stopped on error would show just one row.
    dm()->AQ1->setSql("select dmul(sl, 100000000000) from xsfx order by id desc");
    QVERIFY_THROWS_EXCEPTION(Db::Error, dm()->AQ1->open());
    QVERIFY(!dm()->AQ1->isOpen());
}

QTEST_MAIN(TstLedgers)
#include "tst_ledgers.moc"
