// The rules of other income and expense, called without windows: what an entry may hold,
// where its amount is stored, which entries a query selects, totals, item duplicates.
#include "domain/finance/incomeexpense.h"

#include "data/db.h"
#include "data/dm.h"
#include "support/testdb.h"

#include <QtTest>

using namespace IncomeExpense;

namespace {

// Inserts straight into szfx without writeEntry, so the rows come in as given, with no checks.
// Amounts are stored as the integers that D(...).raw() yields. The largest id in szfx is returned
// as the id of the row just inserted.
qint64 addRow(const QString& rq, const QString& lb, const QString& xm, const char* se, const char* ze,
              const QString& jsr, const QString& bz = QStringLiteral("")) {
    TestDb::exec("insert into szfx (rq,lb,xm,se,ze,jsr,bz) values (?,?,?,?,?,?,?)",
                 {rq, lb, xm, qlonglong(D(se).raw()), qlonglong(D(ze).raw()), jsr, bz});
    return TestDb::scalar("select max(id) from szfx").toLongLong();
}

// Sums only the rows the dataset holds, so the totals follow the query's selection rather than the
// whole table.
Totals totalsOf(const Dataset* ds) { return {ds->sum("se"), ds->sum("ze")}; }

// An entry as the dialog holds it, the amount as typed.
Entry entry(const QString& date, const QString& kind, const QString& item, const QString& amount,
            const QString& handler, const QString& remark = {}) {
    // The amount goes through Decimal::fromTyped, as the dialog's text does, so checkEntry sees
    // typing faults such as "12元" or "".
    return Entry{date, kind, item, Decimal::fromTyped(amount), handler, remark};
}

// Writes as the dialog does and shows the written row in the list.
void write(Dataset* ds, const Entry& e, qint64 id = -1) {
    // An id of -1 inserts. On a modify, refreshRow re-reads the row in place, and an insert is
    // adopted into the open dataset. locateId then makes the written row current, so the tests can
    // read it with ds->text.
    const qint64 written = writeEntry(e, id);
    if (id >= 0) ds->refreshRow(written);
    else ds->adoptRow(written);
    ds->locateId(written);
}

// The items query is opened only on the first add. A row the dataset already shows is not adopted
// twice. Either way the new item ends as the current row.
void addItem(Dataset* ds, const QString& kind, const QString& name) {
    const qint64 id = IncomeExpense::addItem(kind, name);
    if (!ds->isOpen()) ds->open(itemsQuery());
    if (!ds->locateId(id)) ds->adoptRow(id);
}

// Keeps the dataset's row order, so the expected lists in queries() must follow the order the
// query returns.
QStringList shownItems(const Dataset* ds) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, "xm");
    return out;
}

} // namespace

class TstIncomeExpense : public QObject {
    Q_OBJECT
private slots:
    void checkEntry_data();
    void checkEntry();
    void writeEntry_data();
    void writeEntry();
    void modifySwitchesKind();
    void queries_data();
    void queries();
    void items_data();
    void items();
};

// Field is 0 whenever the entry may be saved. The rows show the checks stopping at the first
// failing field, in the order kind, item, amount, handler.
void TstIncomeExpense::checkEntry_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");   // "" = may be saved
    QTest::addColumn<int>("field");
    // Fields are compared as ints because the data column is int.
    const int K = int(Field::Kind), I = int(Field::Item), A = int(Field::Amount), H = int(Field::Handler);
    QTest::newRow("income") << "收入" << "利息" << "100" << "张三" << "" << 0;
    QTest::newRow("expense, kind padded") << " 支出 " << "房租" << "120.5" << "张三" << "" << 0;
    QTest::newRow("kind empty") << "  " << "房租" << "1" << "张三" << "类别不可为空！" << K;
    QTest::newRow("kind checked before item") << "" << "" << "0" << "" << "类别不可为空！" << K;
    // Another word would store the entry with its amount in neither column.
    QTest::newRow("kind typed by hand") << "其他" << "房租" << "5" << "张三" << "类别只能是收入或支出！" << K;
    QTest::newRow("item empty") << "支出" << " " << "5" << "张三" << "项目不可为空！" << I;
    QTest::newRow("amount zero") << "支出" << "房租" << "0" << "张三" << "金额不可为零！" << A;
    QTest::newRow("amount emptied") << "支出" << "房租" << "" << "张三" << "金额不可为零！" << A;
    // 0.004 rounds to 0.00, so it counts as zero, not as a positive amount.
    QTest::newRow("amount rounds to zero") << "支出" << "房租" << "0.004" << "张三" << "金额不可为零！" << A;
    // 0.006 rounds to 0.01, which passes the amount check, so the empty handler is what fails.
    QTest::newRow("amount rounds up") << "支出" << "房租" << "0.006" << "" << "经办人不可为空！" << H;
    QTest::newRow("amount pasted negative") << "支出" << "房租" << "-5" << "张三" << "金额不可为负数！" << A;
    QTest::newRow("amount pasted text") << "支出" << "房租" << "12元" << "张三" << "金额格式不正确！" << A;
    // 100000000000 is the largest accepted amount; one cent more is refused.
    QTest::newRow("amount too large") << "收入" << "利息" << "100000000000.01" << "张三" << "金额超出范围！" << A;
    QTest::newRow("largest amount") << "收入" << "利息" << "100000000000" << "张三" << "" << 0;
    QTest::newRow("handler empty") << "收入" << "利息" << "8" << "" << "经办人不可为空！" << H;
}

void TstIncomeExpense::checkEntry() {
    QFETCH(QString, kind);
    QFETCH(QString, item);
    QFETCH(QString, amount);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    QFETCH(int, field);
    const auto r = IncomeExpense::checkEntry(entry("2024-03-01", kind, item, amount, handler));
    QCOMPARE(r ? r->text : QString(), message);
    if (r) {
        QCOMPARE(int(r->field), field);
        // None of these faults is a warning. In items(), only the duplicate is one.
        QVERIFY(!r->warning);
    }
}

// The amount lands in se for income and in ze for expense, rounded to two decimals.
void TstIncomeExpense::writeEntry_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("se");
    QTest::addColumn<QString>("ze");
    QTest::newRow("expense") << "支出" << "120.5" << "0" << "120.5";
    QTest::newRow("income") << "收入" << "88" << "88" << "0";
    // The kind is trimmed before storing, and 12.345 is expected to be stored as 12.34, not 12.35.
    QTest::newRow("income, three decimals") << " 收入 " << "12.345" << "12.34" << "0";
}

void TstIncomeExpense::writeEntry() {
    QFETCH(QString, kind);
    QFETCH(QString, amount);
    QFETCH(QString, se);
    QFETCH(QString, ze);
    TestDb db;
    Dataset* ds = dm()->AQszfx1;
    ds->open(entriesOfDay(QDate(2024, 3, 1)));
    // The padded handler is stored trimmed. The remark's apostrophe and percent sign must be
    // stored exactly as typed.
    write(ds, entry("2024-03-01", kind, "房租", amount, " 王五 ", "O'Brien 50%"));
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->text("se"), se);
    QCOMPARE(ds->text("ze"), ze);
    // Bound parameters compare the stored raw integers, so any rounding difference in se or ze
    // fails the count.
    QCOMPARE(TestDb::count("szfx", "rq=? and lb=? and xm=? and se=? and ze=? and jsr=? and bz=?",
                           {"2024-03-01", kind.trimmed(), "房租", qlonglong(D(qPrintable(se)).raw()),
                            qlonglong(D(qPrintable(ze)).raw()), "王五", "O'Brien 50%"}),
             1);
    const Totals t = totalsOf(ds);
    QCOMPARE(t.income, D(qPrintable(se)));
    QCOMPARE(t.expense, D(qPrintable(ze)));
    QCOMPARE(t.balance(), D(qPrintable(se)) - D(qPrintable(ze)));
}

// Modifying an income into an expense moves the amount to ze; other rows stay as they were.
void TstIncomeExpense::modifySwitchesKind() {
    TestDb db;
    const qint64 a = addRow("2024-03-01", "收入", "利息", "50", "0", "张三");
    const qint64 b = addRow("2024-03-01", "支出", "房租", "0", "30", "李四");
    Dataset* ds = dm()->AQszfx1;
    ds->open(entriesOfDay(QDate(2024, 3, 1)));
    // With row b current, writing with id a must still change a, not the current row. amountOf
    // reads ze for an expense, giving b's 30.
    ds->setRecNo(1);   // standing on the other row: the id decides
    QCOMPARE(amountOf(ds->text("lb"), ds->dec("se"), ds->dec("ze")), D("30"));
    write(ds, entry("2024-03-02", "支出", "利息", "50", "张三"), a);
    QCOMPARE(TestDb::count("szfx", "id=? and lb='支出' and se=0 and ze=? and rq='2024-03-02'",
                           {a, qlonglong(D("50").raw())}),
             1);
    QCOMPARE(TestDb::count("szfx", "id=? and ze=?", {b, qlonglong(D("30").raw())}), 1);
    // Row a now dated 03-02 stays in the day's dataset after refreshRow. Expense is therefore 50 +
    // 30 = 80 and income 0.
    QCOMPARE(totalsOf(ds).expense, D("80"));
    QCOMPARE(totalsOf(ds).income, Decimal());
    // A modify of an id that doesn't exist throws, and no row is inserted in its place, so the
    // count stays 2.
    QVERIFY_THROWS_EXCEPTION(Db::Error, write(ds, entry("2024-03-02", "支出", "x", "1", "y"), 999));
    QCOMPARE(TestDb::count("szfx"), 2);
}

void TstIncomeExpense::queries_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("from");   // "" = not dated
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("balance");
    // Listed in the order queries() inserts the rows, not by date. For everything, income 100 +
    // 200 + 979 = 1279 and expense 1200 + 150 + 100 = 1450, so the balance is -171.
    const QStringList all{"房租", "利息", "水电费", "100%返利", "O'Neil 房租", "杂项"};
    QTest::newRow("everything") << "" << "" << "全部" << "" << "" << all << "-171";
    QTest::newRow("item anywhere") << "房租" << "" << "全部" << "" << "" << QStringList{"房租", "O'Neil 房租"} << "-1300";
    // The handler matches on a part of the name: "李" selects 李四's 利息 (+100) and 水电费 (-150), giving
    // -50.
    QTest::newRow("handler") << "" << "李" << "全部" << "" << "" << QStringList{"利息", "水电费"} << "-50";
    QTest::newRow("income only") << "" << "" << "收入" << "" << "" << QStringList{"利息", "100%返利", "杂项"} << "1279";
    QTest::newRow("expense only") << "" << "" << "支出" << "" << "" << QStringList{"房租", "水电费", "O'Neil 房租"}
                                  << "-1450";
    // Both ends are included: 03-02, 03-15 and 03-31 give 100 + 200 - 150 = 150, while 02-29 and
    // 04-01 fall outside.
    QTest::newRow("dates inclusive") << "" << "" << "全部" << "2024-03-02" << "2024-03-31"
                                     << QStringList{"利息", "水电费", "100%返利"} << "150";
    QTest::newRow("one day") << "" << "" << "全部" << "2024-03-01" << "2024-03-01" << QStringList{"房租"} << "-1200";
    QTest::newRow("all conditions") << "利" << "李" << "收入" << "2024-03-01" << "2024-03-02" << QStringList{"利息"}
                                    << "100";
    // % and _ are matched as plain characters, not as LIKE wildcards, so "_" matches nothing.
    QTest::newRow("percent is literal") << "%" << "" << "全部" << "" << "" << QStringList{"100%返利"} << "200";
    QTest::newRow("underscore is literal") << "_" << "" << "全部" << "" << "" << QStringList{} << "0";
    QTest::newRow("apostrophe") << "O'N" << "" << "全部" << "" << "" << QStringList{"O'Neil 房租"} << "-100";
}

void TstIncomeExpense::queries() {
    QFETCH(QString, item);
    QFETCH(QString, handler);
    QFETCH(QString, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QFETCH(QString, balance);
    TestDb db;
    addRow("2024-03-01", "支出", "房租", "0", "1200", "张三");
    addRow("2024-03-02", "收入", "利息", "100", "0", "李四");
    addRow("2024-03-31", "支出", "水电费", "0", "150", "李四");
    addRow("2024-03-15", "收入", "100%返利", "200", "0", "王五");
    addRow("2024-04-01", "支出", "O'Neil 房租", "0", "100", "王五");
    addRow("2024-02-29", "收入", "杂项", "979", "0", "王五");
    Filter f;
    f.item = item;
    f.handler = handler;
    f.kind = kind;
    // Only a non-empty from sets a date range; otherwise the filter has no date condition.
    if (!from.isEmpty()) f.dates = Sql::DateRange{QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate)};
    Dataset* ds = dm()->AQszfx1;
    ds->open(entriesQuery(f));
    QCOMPARE(shownItems(ds), expected);
    QCOMPARE(totalsOf(ds).balance(), D(qPrintable(balance)));
}

// Adding items one after another: the pair of kind and name must be new.
void TstIncomeExpense::items_data() {
    QTest::addColumn<QStringList>("existing");   // "kind|name"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The padded name passes and is stored trimmed, as items() checks.
    QTest::newRow("new") << QStringList{} << "收入" << " 杂项 " << "";
    QTest::newRow("same name, other kind") << QStringList{"收入|杂项"} << "支出" << "杂项" << "";
    QTest::newRow("same pair") << QStringList{"收入|杂项", "支出|杂项"} << "收入" << "杂项" << "项目不可重复！";
    QTest::newRow("same pair, padded") << QStringList{"收入|杂项"} << "收入" << "杂项  " << "项目不可重复！";
    // Names are compared without regard to case, so TAXI duplicates Taxi.
    QTest::newRow("same pair, other case") << QStringList{"支出|Taxi"} << "支出" << "TAXI" << "项目不可重复！";
    // The whole name is compared, so O'Neil's is not a duplicate of O'Neil.
    QTest::newRow("apostrophe") << QStringList{"支出|O'Neil"} << "支出" << "O'Neil's" << "";
    QTest::newRow("name empty") << QStringList{} << "收入" << "  " << "项目不可为空！";
    QTest::newRow("kind empty") << QStringList{} << "" << "杂项" << "类别不可为空！";
}

void TstIncomeExpense::items() {
    QFETCH(QStringList, existing);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestDb db;
    Dataset* ds = dm()->AQszxm1;
    for (const QString& e : existing) {
        const QStringList p = e.split('|');
        // Each existing pair must pass checkItem before it is added, which proves the setup pairs
        // differ from one another.
        QVERIFY(!checkItem(p[0], p[1]));
        addItem(ds, p[0], p[1]);
    }
    const auto r = checkItem(kind, name);
    QCOMPARE(r ? r->text : QString(), message);
    if (r) {
        // Only the duplicate message is a warning; empty fields are plain faults. On any fault
        // nothing is added, so the table keeps just the existing rows.
        QCOMPARE(r->warning, message == "项目不可重复！");
        QCOMPARE(TestDb::count("szxm"), existing.size());
        return;
    }
    addItem(ds, kind, name);
    // Kind and name are stored trimmed, which is what the duplicate check compares against.
    QCOMPARE(TestDb::count("szxm", "lb=? and xm=?", {kind.trimmed(), name.trimmed()}), 1);
    QCOMPARE(ds->text("xm"), name.trimmed());   // the new item is the current row
}

QTEST_MAIN(TstIncomeExpense)
#include "tst_incomeexpense.moc"
