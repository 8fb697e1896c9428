// "按条件查询" of suppliers, customers and employees: which rows a query lists.
#include "ui/master/partywindows.h"

#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Row = QHash<QString, QString>;
// Registering Row lets QFETCH carry a column-to-text map as one data column.
Q_DECLARE_METATYPE(Row)

namespace {

// Column names and bound values are gathered in the same pass over the hash, so they stay paired
// even though QHash order is arbitrary.
void insertRow(const QString& table, const Row& row) {
    QStringList cols;
    QVariantList vals;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        vals << it.value();
    }
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table, cols.join(','), QStringList(cols.size(), "?").join(',')),
                 vals);
}

// Suppliers and customers get the same rows; the other book gets a decoy that no query
// of this book may list.
void companyRows(const QString& table) {
    // The third and fourth names differ only by "50%" against "500", so a percent sign used as a
    // wildcard would list both; the fifth row has no name and must never be listed.
    const QList<Row> rows{
        {{"mc", "华联商行"}, {"lxr", "李经理"}, {"lxdh", "13800001111"}, {"lxdz", "某路1号"}},
        {{"mc", "O'Brien & Co"}, {"lxr", "O'Neil"}},
        {{"mc", "50%折扣店"}, {"lxdh", "010-138"}, {"lxdz", "某路2号"}},
        {{"mc", "500折扣店"}, {"lxr", "王"}, {"lxdh", "0138"}, {"lxdz", "某街3号"}},
        {{"lxr", "无名"}, {"lxdh", "13899990000"}, {"lxdz", "某路9号"}},   // no name
        {{"mc", "ABC贸易"}, {"lxr", "a_b"}, {"lxdz", "A%B路"}},
    };
    for (const Row& r : rows) insertRow(table, r);
    // The decoy shares the first row's telephone and address, so a query that read the wrong table
    // would list it.
    insertRow(table == "ghs" ? "kh" : "ghs", {{"mc", "华联分店"}, {"lxdh", "138"}, {"lxdz", "某路1号"}});
}

void employeeRows() {
    // The fifth department only starts with "门市部", which makes department a substring match; the
    // nameless row is female and in "门市部", so it would spoil the "女" and department cases if it
    // were listed.
    const QList<Row> rows{
        {{"xm", "张三"}, {"xb", "男"}, {"bm", "门市部"}, {"dh", "13800001111"}},
        {{"xm", "李四"}, {"xb", "女"}, {"bm", "仓库"}},
        {{"xb", "女"}, {"bm", "门市部"}, {"dh", "138"}},   // no name
        {{"xm", "O'Hara"}, {"xb", "男"}, {"bm", "50%部"}, {"dh", "0138"}},
        {{"xm", "王五"}, {"xb", "女"}, {"bm", "门市部二组"}, {"dh", "139"}},
    };
    for (const Row& r : rows) insertRow("yg", r);
}

// Records are read in dataset order, so every expected list also fixes the order of the result.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList n;
    for (int i = 0; i < ds->recordCount(); ++i) n << ds->textAt(i, field);
    return n;
}

// The tables used here must have a party description, because the pointer is dereferenced as it
// is.
const PartyDesc& descOf(const QString& table) { return *findPartyDesc(table); }

} // namespace

class TstPartyQuery : public QObject {
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void fromList_data();
    void fromList();
};

void TstPartyQuery::conditions_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<Row>("typed");          // box -> text; "xb" is the sex list's item
    QTest::addColumn<QStringList>("listed");
    // This is every company row that has a name, in insertion order, and leaves out the nameless
    // row.
    const QStringList everyNamed{"华联商行", "O'Brien & Co", "50%折扣店", "500折扣店", "ABC贸易"};
    for (const QString t : {"ghs", "kh"}) {
        auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(t + ": " + tag)); };
        row("nothing typed: every entry with a name") << t << Row{} << everyNamed;
        // "138" is found anywhere in the number: 13800001111, 010-138 and 0138 all match, while
        // the nameless row and the decoy drop out.
        row("telephone only") << t << Row{{"lxdh", "138"}} << QStringList{"华联商行", "50%折扣店", "500折扣店"};
        // A box holding only spaces adds no condition, so all named rows are still listed.
        row("blank contact is no condition") << t << Row{{"lxr", "  "}} << everyNamed;
        // Only the "50%" name matches; "500折扣店" would also match if "%" were treated as a
        // wildcard.
        row("name percent is literal") << t << Row{{"mc", "50%"}} << QStringList{"50%折扣店"};
        // Lower-case "o'b" finds "O'Brien & Co", so the match ignores case and keeps the
        // apostrophe inside the text.
        row("name apostrophe, any case") << t << Row{{"mc", "o'b"}} << QStringList{"O'Brien & Co"};
        row("name latin case") << t << Row{{"mc", "abc"}} << QStringList{"ABC贸易"};
        row("contact apostrophe") << t << Row{{"lxr", "o'n"}} << QStringList{"O'Brien & Co"};
        // Only the contact "a_b" matches; an underscore treated as a single-character wildcard
        // would match every non-empty contact.
        row("contact underscore is literal") << t << Row{{"lxr", "_"}} << QStringList{"ABC贸易"};
        // An apostrophe alone finds no telephone, and the empty message list proves it raised no
        // error.
        row("telephone apostrophe") << t << Row{{"lxdh", "'"}} << QStringList{};
        row("address percent is literal") << t << Row{{"lxdz", "%"}} << QStringList{"ABC贸易"};
        // Conditions are joined with AND: "500折扣店" has 138 in its number but lies on "某街", and the
        // decoy lies in the other table.
        row("address and telephone") << t << Row{{"lxdz", "某路"}, {"lxdh", "138"}}
                                     << QStringList{"华联商行", "50%折扣店"};
        row("every box") << t << Row{{"mc", "华联"}, {"lxr", "李"}, {"lxdh", "1111"}, {"lxdz", "1号"}}
                         << QStringList{"华联商行"};
    }
    const QStringList everyEmployee{"张三", "李四", "O'Hara", "王五"};
    QTest::newRow("yg: nothing typed: no employee without a name") << "yg" << Row{} << everyEmployee;
    // The "全部" item means no sex condition at all.
    QTest::newRow("yg: 全部") << "yg" << Row{{"xb", "全部"}} << everyEmployee;
    QTest::newRow("yg: 男") << "yg" << Row{{"xb", "男"}} << QStringList{"张三", "O'Hara"};
    QTest::newRow("yg: 女") << "yg" << Row{{"xb", "女"}} << QStringList{"李四", "王五"};
    QTest::newRow("yg: department") << "yg" << Row{{"bm", "门市部"}} << QStringList{"张三", "王五"};
    QTest::newRow("yg: department percent") << "yg" << Row{{"bm", "%"}} << QStringList{"O'Hara"};
    QTest::newRow("yg: telephone") << "yg" << Row{{"dh", "138"}} << QStringList{"张三", "O'Hara"};
    QTest::newRow("yg: name apostrophe") << "yg" << Row{{"xm", "o'h"}} << QStringList{"O'Hara"};
    QTest::newRow("yg: telephone apostrophe") << "yg" << Row{{"dh", "'"}} << QStringList{};
    // Of the female rows, "李四" is in "仓库" and the nameless row is never listed, which leaves only
    // the "门市部二组" row.
    QTest::newRow("yg: 女 and department") << "yg" << Row{{"xb", "女"}, {"bm", "门市部"}} << QStringList{"王五"};
}

void TstPartyQuery::conditions() {
    QFETCH(QString, table);
    QFETCH(Row, typed);
    QFETCH(QStringList, listed);
    TestDb db;
    MsgScript msgs;
    if (table == "yg") employeeRows();
    else companyRows(table);
    const PartyDesc& d = descOf(table);
    // The dialog is created without a parent, so the unique_ptr alone owns it.
    std::unique_ptr<PartyQuery> q(makePartyQuery(d, nullptr));
    QCOMPARE(q->objectName(), d.queryClass);
    QCOMPARE(q->mode(), table);
    QCOMPARE(q->windowTitle(), QStringLiteral("按条件查询"));
    q->show();
    QApplication::setActiveWindow(q.get());
    // The dialog must open with focus in the name box.
    QCOMPARE(QApplication::focusWidget(), q->box(d.nameField));

    for (auto it = typed.begin(); it != typed.end(); ++it) {
        if (it.key() == "xb") {
            // The sex box's first item has to be "全部" before the wanted entry is picked by its
            // text.
            QCOMPARE(q->sexBox()->itemText(0), QStringLiteral("全部"));
            q->sexBox()->setCurrentText(it.value());
            continue;
        }
        QLineEdit* b = q->box(it.key());
        QVERIFY(b);
        b->setFocus();
        typeText(b, it.value());
    }
    // Enter in the last box runs the query.
    QLineEdit* last = q->box(d.query.last().field);
    last->setFocus();
    pressKey(last, Qt::Key_Return);

    QCOMPARE(msgs.texts(), QStringList{});
    // A query that runs is accepted and hides the dialog, and the result lands in the
    // description's dataset.
    QCOMPARE(q->result(), int(QDialog::Accepted));
    QVERIFY(!q->isVisible());
    QCOMPARE(shown(d.dataset(), d.nameField), listed);
}

// Through the list's "查询": the dialog starts empty each time and the list shows the result.
void TstPartyQuery::fromList_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("ghs") << "ghs" << "折扣" << QStringList{"50%折扣店", "500折扣店"};
    QTest::newRow("kh") << "kh" << "折扣" << QStringList{"50%折扣店", "500折扣店"};
    QTest::newRow("yg") << "yg" << "王" << QStringList{"王五"};
}

void TstPartyQuery::fromList() {
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(QStringList, listed);
    TestDb db;
    MsgScript msgs;
    if (table == "yg") employeeRows();
    else companyRows(table);
    const PartyDesc& d = descOf(table);
    std::unique_ptr<PartyList> list;
    if (table == "ghs") list = std::make_unique<TFghs1>();
    else if (table == "kh") list = std::make_unique<TFkh1>();
    else list = std::make_unique<TFyg1>();
    list->show();
    QApplication::setActiveWindow(list.get());
    // The list shows every row of its own table, the nameless one included, so 6 companies or 5
    // employees; the decoy in the other table is not counted.
    const int all = table == "yg" ? 5 : 6;   // the list itself shows every row
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：%1").arg(all));

    // First time: type something and leave with Esc; nothing changes.
    int runs = 0;
    // The click blocks while the dialog runs modally, so the zero-delay timer fires inside that
    // loop and drives the dialog through activeModalWidget.
    QTimer::singleShot(0, [&] {
        auto* q = qobject_cast<PartyQuery*>(QApplication::activeModalWidget());
        QVERIFY(q);
        ++runs;
        QApplication::setActiveWindow(q);
        typeText(q->box(d.nameField), "张");
        // Only the employee dialog has a sex box, so the companies skip this step.
        if (q->sexBox()) q->sexBox()->setCurrentIndex(2);
        // Esc leaves without running the query, so the count label must still show every row.
        pressKey(q->box(d.nameField), Qt::Key_Escape);
    });
    list->button("cha")->click();
    QCOMPARE(runs, 1);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：%1").arg(all));

    QTimer::singleShot(0, [&] {
        auto* q = qobject_cast<PartyQuery*>(QApplication::activeModalWidget());
        QVERIFY(q);
        ++runs;
        QApplication::setActiveWindow(q);
        // The second opening must start fresh: the name typed before is gone, the sex box is back
        // on "全部" and focus sits in the name box.
        QCOMPARE(q->box(d.nameField)->text(), QString());
        if (q->sexBox()) QCOMPARE(q->sexBox()->currentText(), QStringLiteral("全部"));
        QCOMPARE(QApplication::focusWidget(), q->box(d.nameField));
        typeText(q->box(d.nameField), name);
        q->queryButton()->click();
        QVERIFY(!q->isVisible());
    });
    list->button("cha")->click();
    QCOMPARE(runs, 2);
    QCOMPARE(msgs.texts(), QStringList{});
    // "折扣" lists both discount shops; "王" lists only the employee named "王五", because the company
    // contact "王" belongs to another table.
    QCOMPARE(shown(list->dataset(), d.nameField), listed);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：%1").arg(listed.size()));
}

QTEST_MAIN(TstPartyQuery)
#include "tst_party_query.moc"
