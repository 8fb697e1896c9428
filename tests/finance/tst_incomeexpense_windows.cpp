// The other income and expense windows, driven through their named controls and keys:
// the entries list and its totals, the entry dialog, the item list, the query, printing,
// export and the menu opener.
#include "ui/finance/incomeexpensewindows.h"
#include "ui/finance/methodwindows.h"
#include "app/registry.h"

#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/master/pickers.h"
#include "ui/print/preview.h"
#include "ui/export.h"
#include "support/testkit.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }
// Counts back n calendar days from today in the same text form, so daysAgo(1) gives a row that a
// list opening on today must leave out.
QString daysAgo(int n) { return QDate::currentDate().addDays(-n).toString("yyyy-MM-dd"); }

// Parses the decimal text and returns its raw integer, the form the money columns hold; stored()
// turns it back with Decimal::fromRaw.
qlonglong raw(const QString& s) { return qlonglong(Decimal::parse(s).value().raw()); }

// Writes an entry straight into szfx with an empty bz, so the window under test finds it only by
// loading it from the table.
void addRow(const QString& rq, const QString& lb, const QString& xm, const QString& se, const QString& ze,
            const QString& jsr) {
    TestDb::exec("insert into szfx (rq,lb,xm,se,ze,jsr,bz) values (?,?,?,?,?,?,'')",
                 {rq, lb, xm, raw(se), raw(ze), jsr});
}

// Adds one row to szxm, the table the item list window shows, so the item picker has choices.
void addItem(const QString& lb, const QString& xm) { TestDb::exec("insert into szxm (lb,xm) values (?,?)", {lb, xm}); }

// Stored entries in entry order: "lb xm se ze jsr bz".
QStringList stored() {
    QStringList out;
    QSqlQuery q(Db::connection());
    // Ordering by id gives insertion order, so rows saved by a dialog come after those added by
    // addRow.
    q.exec("select lb,xm,se,ze,jsr,bz from szfx order by id");
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(),
                           Decimal::fromRaw(q.value(2).toLongLong()).toString(),
                           Decimal::fromRaw(q.value(3).toLongLong()).toString(), q.value(4).toString(),
                           q.value(5).toString()}
                   .join(' ');
    return out;
}

// Reads one field of every record in record order, which is the order the grid shows.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, field);
    return out;
}

// Always in the order income, expense, balance; the balance is income minus expense, so 100 and
// 120.5 give -20.5.
QStringList panels(const TFszfx1& w) {
    return {w.incomePanel()->text(), w.expensePanel()->text(), w.balancePanel()->text()};
}

// Reads the foreground role of column 0 of the given row; the list paints expense rows red.
bool redRow(const TFszfx1& w, int row) {
    const QVariant fg = w.grid()->model()->data(w.grid()->model()->index(row, 0), Qt::ForegroundRole);
    return fg.value<QColor>() == QColor(Qt::red);
}

// Showing the window and making it active is needed so that key presses and focused() reach it.
std::unique_ptr<TFszfx1> openList() {
    auto w = std::make_unique<TFszfx1>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// The parent may be null; with the list as parent, a save in add mode shows up in that list at
// once, as enterWalksAndSaves checks.
std::unique_ptr<TFtjszfx1> openEntry(TFtjszfx1::Mode mode, QWidget* parent) {
    auto ed = std::make_unique<TFtjszfx1>(mode, parent);
    ed->show();
    QApplication::setActiveWindow(ed.get());
    return ed;
}


// Sends Return to whatever holds the focus, so a run of enter() calls follows the dialog's own
// walk from box to box.
void enter() { pressKey(QApplication::focusWidget(), Qt::Key_Return); }


} // namespace

// Each slot builds its own TestDb and MsgScript, so no rows or scripted answers carry over between
// tests or data rows.
class TstIncomeExpenseWindows : public QObject {
    Q_OBJECT
private slots:
    void opensOnToday_data();
    void opensOnToday();
    void enterWalksAndSaves();
    void doubleClickOpensLists_data();
    void doubleClickOpensLists();
    void modifyMovesAmount();
    void entryRefusals_data();
    void entryRefusals();
    void deleteEntry_data();
    void deleteEntry();
    void guards_data();
    void guards();
    void items();
    void query();
    void printList();
    void printVoucher();
    void exportList();
    void opener();
};

// ------------------------------------------------------------- the list as it opens

void TstIncomeExpenseWindows::opensOnToday_data() {
    QTest::addColumn<bool>("withToday");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("totals");
    // With both of today's rows the panels read 100 income, 120.5 expense and 100 - 120.5 = -20.5.
    QTest::newRow("today's entries") << true << QStringList{"利息", "房租"} << QStringList{"100", "120.5", "-20.5"};
    // With none of today's rows the list is empty and every panel shows "0".
    QTest::newRow("a day without entries") << false << QStringList{} << QStringList{"0", "0", "0"};
}

void TstIncomeExpenseWindows::opensOnToday() {
    QFETCH(bool, withToday);
    QFETCH(QStringList, items);
    QFETCH(QStringList, totals);
    TestDb db;
    MsgScript msgs;
    // This 999 income row from yesterday is neither shown nor counted in the totals, which proves
    // the list opens filtered to today.
    addRow(daysAgo(1), "收入", "杂项", "999", "0", "张三");
    if (withToday) {
        addRow(today(), "收入", "利息", "100", "0", "张三");
        addRow(today(), "支出", "房租", "0", "120.5", "李四");
    }
    auto w = openList();
    // The object name is the key the opener uses to find this window.
    QCOMPARE(w->objectName(), QStringLiteral("TFszfx1"));
    QCOMPARE(w->windowTitle(), QStringLiteral("其他收支明细表"));
    QCOMPARE(shown(w->dataset(), "xm"), items);
    QCOMPARE(panels(*w), totals);
    if (withToday) {
        QVERIFY(!redRow(*w, 0));
        QVERIFY(redRow(*w, 1));   // the expense
    }
    // Opening raises no message, with or without rows.
    QCOMPARE(msgs.texts(), QStringList{});
}

// ------------------------------------------------------------- entry dialog

// Enter walks the boxes; empty item and handler boxes open their lists; Enter in the remark
// saves; add mode stays open for the next entry with date, kind and handler kept.
void TstIncomeExpenseWindows::enterWalksAndSaves() {
    TestDb db;
    MsgScript msgs;
    addItem("支出", "房租");
    addItem("收入", "利息");
    // One employee row gives the handler picker something to choose.
    TestDb::exec("insert into yg (xm) values ('张三')");
    addRow(today(), "收入", "利息", "100", "0", "张三");
    auto w = openList();
    auto ed = openEntry(TFtjszfx1::Add, w.get());
    QCOMPARE(ed->windowTitle(), QStringLiteral("新增其他收支"));
    QCOMPARE(ed->dateBox()->date(), QDate::currentDate());
    // The dialog opens on the expense kind with amount 0 and the focus in the kind box.
    QCOMPARE(ed->kindBox()->currentText(), QStringLiteral("支出"));
    QCOMPARE(ed->amountBox()->text(), QStringLiteral("0"));
    QCOMPARE(focused(), ed->kindBox());

    enter();
    QCOMPARE(focused(), ed->itemBox());
    QString listClass;
    // An income item while the kind says expense: the entry stays an expense.
    onModal([&](QDialog* d) {
        listClass = d->objectName();
        auto* list = qobject_cast<TFszxm1*>(d);
        // Record 1 is the income item added second; choosing it fills the item box but leaves the
        // kind as it was.
        list->dataset()->setRecNo(1);
        list->findChild<QToolButton*>("xuan")->click();
    });
    // Enter on the empty item box opens the list modally; the onModal handler runs inside it and
    // closes it by choosing.
    enter();
    QCOMPARE(listClass, QStringLiteral("TFszxm1"));
    QCOMPARE(ed->itemBox()->text(), QStringLiteral("利息"));
    QCOMPARE(ed->kindBox()->currentText(), QStringLiteral("支出"));

    // The modal list took the activation, so the dialog is made active again before more keys are
    // sent.
    QApplication::setActiveWindow(ed.get());
    ed->amountBox()->setFocus();
    ed->amountBox()->selectAll();
    // The box filter drops the minus sign and the letter as they are typed, so "-12a0.5" ends as
    // 120.5.
    typeText(ed->amountBox(), "-12a0.5");   // no sign, no letters
    QCOMPARE(ed->amountBox()->text(), QStringLiteral("120.5"));
    enter();
    // The cast is needed because QCOMPARE wants both sides of one pointer type.
    QCOMPARE(focused(), static_cast<QWidget*>(ed->methodBox()));
    enter();
    QCOMPARE(focused(), ed->referenceBox());
    enter();
    QCOMPARE(focused(), ed->handlerBox());
    QString pickerMode;
    onModal([&](QDialog* d) {
        auto* p = qobject_cast<TFyg2*>(d);
        QVERIFY(p);
        // The picker is told which window called it through its mode text.
        pickerMode = p->mode();
        p->chooseButton()->click();
    });
    enter();
    QCOMPARE(pickerMode, QStringLiteral("tjszfx"));
    QCOMPARE(ed->handlerBox()->text(), QStringLiteral("张三"));
    QApplication::setActiveWindow(ed.get());
    // Enter on the now filled handler box moves on to the remark instead of opening the picker
    // again.
    ed->handlerBox()->setFocus();
    enter();
    QCOMPARE(focused(), ed->remarkBox());
    // A quote in the remark must reach the table exactly as typed.
    typeText(ed->remarkBox(), "三月'份");
    enter();

    QCOMPARE(msgs.texts(), QStringList{});
    // The new row keeps the expense kind, so its 120.5 lands in ze with se 0; the first row's
    // empty bz gives the trailing space.
    QCOMPARE(stored(), (QStringList{"收入 利息 100 0 张三 ", "支出 利息 0 120.5 张三 三月'份"}));
    // Add mode stays open after a save: item and amount reset, while date, kind and handler are
    // kept for the next entry.
    QVERIFY(ed->isVisible());
    QCOMPARE(ed->itemBox()->text(), QString());
    QCOMPARE(ed->amountBox()->text(), QStringLiteral("0"));
    QCOMPARE(ed->kindBox()->currentText(), QStringLiteral("支出"));
    QCOMPARE(ed->handlerBox()->text(), QStringLiteral("张三"));
    QCOMPARE(focused(), ed->itemBox());
    // The list shows the new row at once, in red, and its totals follow.
    QCOMPARE(shown(w->dataset(), "xm"), (QStringList{"利息", "利息"}));
    QVERIFY(redRow(*w, 1));
    // Income stays 100, expense becomes 120.5, balance 100 - 120.5 = -20.5.
    QCOMPARE(panels(*w), (QStringList{"100", "120.5", "-20.5"}));
    pressKey(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!ed->isVisible());
}

void TstIncomeExpenseWindows::doubleClickOpensLists_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("opens");
    // Each row names a box by object name and the object name of the list it must open.
    QTest::newRow("item") << "xm" << "TFszxm1";
    QTest::newRow("handler") << "jsr" << "TFyg2";
}

void TstIncomeExpenseWindows::doubleClickOpensLists() {
    QFETCH(QString, box);
    QFETCH(QString, opens);
    TestDb db;
    // A dialog without a parent list still opens the pickers.
    auto ed = openEntry(TFtjszfx1::Add, nullptr);
    auto* b = ed->findChild<QLineEdit*>(box);
    b->setText("已有");   // a filled box opens its list on a double-click too
    QString opened;
    // The handler only records which dialog opened; the box keeps its text once it closes.
    onModal([&](QDialog* d) { opened = d->objectName(); });
    QTest::mouseDClick(b, Qt::LeftButton);
    QCOMPARE(opened, opens);
    QCOMPARE(b->text(), QStringLiteral("已有"));   // closed without a choice
}

// Modifying loads the amount from se for an income; saving as an expense moves it to ze.
void TstIncomeExpenseWindows::modifyMovesAmount() {
    TestDb db;
    MsgScript msgs;
    addRow(today(), "收入", "利息", "50", "0", "张三");
    addRow(today(), "支出", "房租", "0", "30", "李四");
    auto w = openList();
    // Balance 50 - 30 = 20 before the change.
    QCOMPARE(panels(*w), (QStringList{"50", "30", "20"}));
    // Record 0 is the income row, whose amount sits in se.
    w->dataset()->setRecNo(0);
    QString caption, amount, kind;
    onModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFtjszfx1*>(d);
        caption = ed->windowTitle();
        amount = ed->amountBox()->text();
        kind = ed->kindBox()->currentText();
        // Switching to expense before saving is what moves the amount from se to ze.
        ed->kindBox()->setCurrentText("支出");
        ed->saveButton()->click();
        QVERIFY(!ed->isVisible());   // modify mode closes after saving
    });
    // The modify button opens the dialog modally, so the onModal handler runs before click()
    // returns.
    w->button("xiu")->click();
    QCOMPARE(caption, QStringLiteral("修改其他收支"));
    QCOMPARE(amount, QStringLiteral("50"));
    QCOMPARE(kind, QStringLiteral("收入"));
    QCOMPARE(msgs.texts(), QStringList{});
    // The first row now holds 50 in ze and 0 in se; the second row is unchanged.
    QCOMPARE(stored(), (QStringList{"支出 利息 0 50 张三 ", "支出 房租 0 30 李四 "}));
    // Income drops to 0, expense becomes 50 + 30 = 80, balance -80.
    QCOMPARE(panels(*w), (QStringList{"0", "80", "-80"}));
    QVERIFY(redRow(*w, 0));
}

void TstIncomeExpenseWindows::entryRefusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // amountAfter is what the amount box shows after the refusal: 0.001 shows 0.00 and is refused
    // as zero, 1.235 shows 1.24, and -3 stays as pasted.
    QTest::addColumn<QString>("amountAfter");
    QTest::newRow("kind empty") << "" << "房租" << "5" << "张三" << "类别不可为空！" << "lb" << "5";
    // A kind typed by hand that is neither of the two offered is refused.
    QTest::newRow("kind typed by hand") << "其它" << "房租" << "5" << "张三" << "类别只能是收入或支出！" << "lb" << "5";
    QTest::newRow("item empty") << "支出" << "" << "5" << "张三" << "项目不可为空！" << "xm" << "5";
    QTest::newRow("amount zero after rounding") << "支出" << "房租" << "0.001" << "张三" << "金额不可为零！" << "je"
                                                << "0.00";
    QTest::newRow("amount pasted negative") << "支出" << "房租" << "-3" << "张三" << "金额不可为负数！" << "je" << "-3";
    QTest::newRow("handler empty") << "支出" << "房租" << "1.235" << "" << "经办人不可为空！" << "jsr" << "1.24";
}

// A refusal shows its message, puts the focus on the box, and writes nothing.
void TstIncomeExpenseWindows::entryRefusals() {
    QFETCH(QString, kind);
    QFETCH(QString, item);
    QFETCH(QString, amount);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, amountAfter);
    TestDb db;
    MsgScript msgs;
    auto w = openList();
    auto ed = openEntry(TFtjszfx1::Add, w.get());
    ed->kindBox()->setCurrentText(kind);
    ed->itemBox()->setText(item);
    ed->amountBox()->setText(amount);   // pasted text is not filtered
    ed->handlerBox()->setText(handler);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    // Entry refusals come as info messages, unlike the warnings of the list guards.
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(focused()->objectName(), focus);
    QCOMPARE(ed->amountBox()->text(), amountAfter);
    // Neither the table nor the list gains a row.
    QCOMPARE(TestDb::count("szfx"), 0);
    QCOMPARE(w->dataset()->recordCount(), 0);
}

// ------------------------------------------------------------- list actions

void TstIncomeExpenseWindows::deleteEntry_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("totals");
    // Deleting the expense row leaves income 50, expense 0 and balance 50; cancelling keeps 50, 30
    // and 20.
    QTest::newRow("button, OK") << false << true << QStringList{"利息"} << QStringList{"50", "0", "50"};
    QTest::newRow("pop-up menu, OK") << true << true << QStringList{"利息"} << QStringList{"50", "0", "50"};
    QTest::newRow("cancelled") << false << false << QStringList{"利息", "房租"} << QStringList{"50", "30", "20"};
}

void TstIncomeExpenseWindows::deleteEntry() {
    QFETCH(bool, fromMenu);
    QFETCH(bool, ok);
    QFETCH(QStringList, left);
    QFETCH(QStringList, totals);
    TestDb db;
    MsgScript msgs;
    // Scripts the reply to the delete confirmation: OK deletes, cancel keeps the row.
    msgs.answer(ok);
    addRow(today(), "收入", "利息", "50", "0", "张三");
    addRow(today(), "支出", "房租", "0", "30", "李四");
    auto w = openList();
    // Record 1 is the expense row.
    w->dataset()->setRecNo(1);
    // N1 is the grid's pop-up menu action; it asks the same question as the delete button.
    if (fromMenu) w->grid()->findChild<QAction*>("N1")->trigger();
    else w->button("chu")->click();
    QCOMPARE(msgs.texts(), QStringList{"确定要删除此收支么？"});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Question);
    QCOMPARE(shown(w->dataset(), "xm"), left);
    // The table and the list must agree on how many rows are left.
    QCOMPARE(TestDb::count("szfx"), left.size());
    QCOMPARE(panels(*w), totals);
}

void TstIncomeExpenseWindows::guards_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("message");
    const QString notOpen = "收支表未打开，请先查询！";
    // Each of the four buttons gives the same warning when the list's dataset is closed.
    for (const char* b : {"xiu", "chu", "dayin", "daochu"})
        QTest::addRow("%s, closed", b) << QString(b) << true << notOpen;
    // With the dataset open but empty, modify and delete warn that there is nothing to act on.
    QTest::newRow("xiu, empty") << "xiu" << false << "没有收支可修改！";
    QTest::newRow("chu, empty") << "chu" << false << "没有收支可删除！";
}

void TstIncomeExpenseWindows::guards() {
    QFETCH(QString, button);
    QFETCH(bool, closed);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    auto w = openList();
    // Closing the dataset stands for a list that has not been queried.
    if (closed) w->dataset()->close();
    bool dialogShown = false;
    // Any modal dialog would set the flag; the guard must warn before opening one.
    onModal([&](QDialog*) { dialogShown = true; });
    w->button(button)->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QVERIFY(!dialogShown);
    QApplication::processEvents();
}

// The item list chooses, adds through its add dialog and deletes.
void TstIncomeExpenseWindows::items() {
    TestDb db;
    MsgScript msgs;
    // The item list opens on an empty szxm table.
    TFszxm1 list;
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("收支项目设置"));
    list.button("xuan")->click();
    list.button("chu")->click();
    // Both buttons warn on the empty list, in the order they were clicked.
    QCOMPARE(msgs.texts(), (QStringList{"没有项目可选择！", "没有项目可删除！"}));
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    msgs.clear();

    // The add dialog opens on the income kind with the focus in the name box.
    TFtjszxm1 add(&list);
    add.show();
    QApplication::setActiveWindow(&add);
    QCOMPARE(add.windowTitle(), QStringLiteral("新增收支项目"));
    QCOMPARE(add.kindBox()->currentText(), QStringLiteral("收入"));
    QCOMPARE(focused(), add.nameBox());
    // The spaces are trimmed on save: the list later shows the plain name and the same name under
    // the same kind counts as a repeat.
    typeText(add.nameBox(), " 杂项 ");
    enter();   // Enter in the name saves; the dialog stays
    QVERIFY(add.isVisible());
    QCOMPARE(add.nameBox()->text(), QString());
    QCOMPARE(focused(), add.nameBox());
    // Index 1 is the expense kind; the same name under another kind is accepted, so names only
    // have to be unique within a kind.
    add.kindBox()->setCurrentIndex(1);
    typeText(add.nameBox(), "杂项");
    enter();
    QCOMPARE(msgs.texts(), QStringList{});
    add.kindBox()->setCurrentIndex(0);
    add.kindBox()->setFocus();
    // Enter in the kind box moves the focus to the name box.
    enter();
    QCOMPARE(focused(), add.nameBox());
    typeText(add.nameBox(), "杂项");
    enter();
    // Same name and kind is refused, and the focus goes back to the name box.
    QCOMPARE(msgs.texts(), QStringList{"项目不可重复！"});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QCOMPARE(focused(), add.nameBox());
    add.close();

    QCOMPARE(shown(list.dataset(), "lb"), (QStringList{"收入", "支出"}));
    QCOMPARE(shown(list.dataset(), "xm"), (QStringList{"杂项", "杂项"}));
    msgs.clear();
    // answer(false) covers only the first confirmation: that click deletes nothing, and the next
    // click does delete.
    msgs.answer(false);
    // Record 0 is the income item, the one that gets deleted.
    list.dataset()->setRecNo(0);
    list.button("chu")->click();
    QCOMPARE(TestDb::count("szxm"), 2);
    list.button("chu")->click();   // OK
    QCOMPARE(msgs.texts(), (QStringList{"确定要删除此项目么？", "确定要删除此项目么？"}));
    QCOMPARE(shown(list.dataset(), "lb"), QStringList{"支出"});
    QCOMPARE(TestDb::count("szxm", "lb='支出'"), 1);

    QApplication::setActiveWindow(&list);
    list.grid()->setFocus();
    // Enter in the grid accepts the dialog with the current row, whose name chosen() returns.
    pressKey(list.grid(), Qt::Key_Return);   // Enter in the grid chooses
    QCOMPARE(list.result(), int(QDialog::Accepted));
    QCOMPARE(list.chosen(), QStringLiteral("杂项"));
}

void TstIncomeExpenseWindows::query() {
    TestDb db;
    MsgScript msgs;
    // Only the 1200 expense from ten days back matches in the end: the 40-day row is outside the
    // range, the refund is income, the 5-day row has another handler, and today's row is another
    // item.
    addRow(daysAgo(40), "支出", "房租", "0", "1000", "李四");
    addRow(daysAgo(10), "支出", "房租", "0", "1200", "李四");
    addRow(daysAgo(10), "收入", "房租退款", "200", "0", "李四");
    addRow(daysAgo(5), "支出", "房租", "0", "1200", "张三");
    addRow(today(), "支出", "水电", "0", "80", "李四");
    auto w = openList();

    // The query dialog loads its result into the parent list and closes.
    TFcxszfx1 q(w.get());
    q.show();
    QApplication::setActiveWindow(&q);
    QCOMPARE(q.windowTitle(), QStringLiteral("按条件查询"));
    QCOMPARE(q.kindBox()->currentText(), QStringLiteral("全部"));
    QVERIFY(!q.dateCheck()->isChecked());
    // By default the date filter is off, and the range runs from one month back to today.
    QCOMPARE(q.fromBox()->date(), QDate::currentDate().addMonths(-1));
    QCOMPARE(q.toBox()->date(), QDate::currentDate());
    QCOMPARE(focused(), q.itemBox());

    // A start after the end moves the end; an end before the start moves the start.
    q.fromBox()->setDate(QDate::currentDate().addDays(3));
    // setDate alone does not emit editingFinished, so the signal is sent by hand to run the
    // correction.
    emit q.fromBox()->editingFinished();
    QCOMPARE(q.toBox()->date(), QDate::currentDate().addDays(3));
    q.toBox()->setDate(QDate::currentDate().addDays(-60));
    emit q.toBox()->editingFinished();
    QCOMPARE(q.fromBox()->date(), QDate::currentDate().addDays(-60));

    q.fromBox()->setDate(QDate::currentDate().addDays(-20));
    q.toBox()->setDate(QDate::currentDate());
    // The range is set to 20 days back through today, and the date filter is turned on.
    q.dateCheck()->setChecked(true);
    q.kindBox()->setCurrentText("支出");
    q.itemBox()->setFocus();
    typeText(q.itemBox(), "房租");
    enter();
    QCOMPARE(focused(), q.employeeBox());
    // A partial handler name is enough to match.
    typeText(q.employeeBox(), "李");
    enter();   // Enter in the employee box queries
    QCOMPARE(msgs.texts(), QStringList{});
    QVERIFY(!q.isVisible());
    QCOMPARE(shown(w->dataset(), "rq"), QStringList{daysAgo(10)});
    // Only the 1200 expense is left: income 0, expense 1200, balance -1200.
    QCOMPARE(panels(*w), (QStringList{"0", "1200", "-1200"}));
}

// ------------------------------------------------------------- printing, export, opener

void TstIncomeExpenseWindows::printList() {
    TestDb db;
    MsgScript msgs;
    // The company name is stored, and the dataset is reopened so the print title reads the new
    // value.
    TestDb::exec("update danwei set mcdy=?", {"柯星商店"});
    dm()->ATdanwei1->reopen();
    addRow(today(), "收入", "利息", "100", "0", "张三");
    addRow(today(), "支出", "房租", "0", "120.5", "李四");
    auto w = openList();
    Print::Document doc;
    DialogScript dialogs;
    // The script catches the preview and copies its document instead of showing it.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { doc = p.document(); });
    w->button("dayin")->click();
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(doc.name, QStringLiteral("TFdyszfx1"));
    QCOMPARE(doc.title, QStringLiteral("柯星商店其他收支明细表"));
    // Both rows fit on one page.
    QCOMPARE(doc.pages.size(), 1);
    QStringList cells;
    for (const Print::DrawItem& it : doc.pages[0].items)
        if (it.tag == "cell") cells << it.field + "=" + it.text;
    QCOMPARE(cells, (QStringList{"rq=" + today(), "lb=收入", "xm=利息", "se=100", "ze=0", "jsr=张三",
                                 "rq=" + today(), "lb=支出", "xm=房租", "se=0", "ze=120.5", "jsr=李四"}));
    // e1 and e2 carry the column totals, the same figures as the list's panels.
    QCOMPARE(doc.pages[0].text("e1"), QStringLiteral("100"));
    QCOMPARE(doc.pages[0].text("e2"), QStringLiteral("120.5"));
}

// The voucher prints what the boxes hold; nothing is saved.
void TstIncomeExpenseWindows::printVoucher() {
    TestDb db;
    MsgScript msgs;
    TestDb::exec("update danwei set mcdy=?", {"柯星商店"});
    dm()->ATdanwei1->reopen();
    // The operator name set here is what the voucher prints under QRLczy.
    Session::set("系统管理员", true, true);
    auto ed = openEntry(TFtjszfx1::Add, nullptr);
    ed->dateBox()->setDate(QDate(2024, 3, 1));
    ed->itemBox()->setText("房租");
    // The voucher prints the amount with two decimals, so 1200.005 shows as 1200.00, and the
    // uppercase line spells the same 1200.
    ed->amountBox()->setText("1200.005");
    ed->handlerBox()->setText("王小明");
    ed->remarkBox()->setText("三月");
    Print::Document doc;
    DialogScript dialogs;
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { doc = p.document(); });
    ed->printButton()->click();
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(doc.name, QStringLiteral("TFdyszd1"));
    QCOMPARE(doc.title, QStringLiteral("柯星商店 其他收支单"));
    const Print::Page& p = doc.pages.value(0);
    QCOMPARE(p.text("QRLrq"), QStringLiteral("2024-03-01"));
    QCOMPARE(p.text("QRLxm"), QStringLiteral("房租"));
    // The kind box was left untouched, so the voucher prints the default expense kind.
    QCOMPARE(p.text("QRLlb"), QStringLiteral("支出"));
    QCOMPARE(p.text("QRLje"), QStringLiteral("￥:1200.00"));
    QCOMPARE(p.text("QRLdx"), QStringLiteral("大写:壹仟贰佰圆整"));
    QCOMPARE(p.text("QRLbz"), QStringLiteral("三月"));
    QCOMPARE(p.text("QRLjsr"), QStringLiteral("王小明"));
    QCOMPARE(p.text("QRLczy"), QStringLiteral("系统管理员"));
    // Printing the voucher writes no szfx row.
    QCOMPARE(TestDb::count("szfx"), 0);
}

void TstIncomeExpenseWindows::exportList() {
    TestDb db;
    MsgScript msgs;
    QTemporaryDir out;
    // Exports go to the temporary folder; the folder is reset after the click so later tests are
    // not affected.
    GridExport::setFolder(out.path());
    QStringList opened;
    DialogScript dialogs;
    // An item holding a quote and a percent sign goes through export as plain text.
    addRow(today(), "支出", "房租'50%", "0", "120.5", "李四");
    auto w = openList();
    w->button("daochu")->click();
    // openedFiles holds the files the window asked to open after exporting, one per export.
    opened = dialogs.openedFiles();
    GridExport::setFolder(QString());
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].startsWith(out.path()));
    QVERIFY(QFileInfo(opened[0]).size() > 0);
}

// The menu item opens one list in the main window; Esc closes it and its dataset.
void TstIncomeExpenseWindows::opener() {
    TestDb db;
    QMdiArea area;
    area.show();
    QApplication::setActiveWindow(&area);
    // The opener places windows in this area, and registerAll makes "TFszfx1" a name it can open.
    Mdi::setArea(&area);
    Windows::registerAll();
    QVERIFY(Windows::open("TFszfx1"));
    // A second open finds the existing window, so there is still only one subwindow.
    QVERIFY(Windows::open("TFszfx1"));
    QCOMPARE(area.subWindowList().size(), 1);
    auto* w = qobject_cast<TFszfx1*>(area.subWindowList()[0]->widget());
    QVERIFY(w);
    // Opening the list opens its dataset.
    QVERIFY(dm()->AQszfx1->isOpen());
    w->grid()->setFocus();
    pressKey(w->grid(), Qt::Key_Escape);
    // The dataset closes at once, while the subwindow goes away later, hence QTRY_COMPARE.
    QVERIFY(!dm()->AQszfx1->isOpen());
    QTRY_COMPARE(area.subWindowList().size(), 0);
    // The area is unset so later code never reaches the area destroyed at the end of this test.
    Mdi::setArea(nullptr);
}

QTEST_MAIN(TstIncomeExpenseWindows)
#include "tst_incomeexpense_windows.moc"
