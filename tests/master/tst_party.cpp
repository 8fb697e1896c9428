// Suppliers, customers and employees: list windows and editors, driven through their
// named controls; the three books share one table of cases where they behave alike.
#include "app/registry.h"
#include "ui/master/partyeditors.h"
#include "ui/master/partywindows.h"

#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "ui/print/preview.h"
#include "support/testkit.h"
#include "ui/mdi.h"
#include "ui/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using Row = QHash<QString, QString>;
Q_DECLARE_METATYPE(Row)

namespace {

const QStringList Tables = {"ghs", "kh", "yg"};

const PartyDesc& descOf(const QString& table) { return *findPartyDesc(table); }

QString other(const QString& table) { return table == "ghs" ? "kh" : table == "kh" ? "ghs" : QString(); }

// Builds one parameterised insert from the row's keys. A jbgz value is parsed as a Decimal and
// stored as its raw integer, which storedRows turns back with Decimal::fromRaw. So every jbgz text
// a case passes must parse as a decimal.
void insertRow(const QString& table, const Row& row) {
    QStringList cols;
    QVariantList vals;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        if (it.key() == "jbgz") vals << qlonglong(Decimal::parse(it.value()).value().raw());
        else vals << it.value();
    }
    // One "?" per column keeps each value bound rather than spliced into the SQL text, so names
    // with apostrophes or percent signs go in verbatim.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table, cols.join(','), QStringList(cols.size(), "?").join(',')),
                 vals);
}

// Adds one row per name with only the book's name field set; every other column is left out of the
// insert.
void insertNames(const QString& table, const QStringList& names) {
    for (const QString& n : names) insertRow(table, {{descOf(table).nameField, n}});
}

// The stored rows of a table in entry order, decimals as shortest text.
QList<Row> storedRows(const QString& table) {
    QList<Row> rows;
    QSqlQuery q(Db::connection());
    q.exec("select * from " + table + " order by id");
    while (q.next()) {
        Row r;
        for (int i = 0; i < q.record().count(); ++i) {
            const QString f = q.record().fieldName(i);
            // jbgz is turned back from its raw integer into Decimal text, so cases compare against
            // strings like "1500.5" or "0.14" instead of stored integers.
            r[f] = f == "jbgz" ? Decimal::fromRaw(q.value(i).toLongLong()).toString() : q.value(i).toString();
        }
        rows << r;
    }
    return rows;
}

QStringList storedNames(const QString& table) {
    QStringList n;
    // Reads the database, not the window, so it checks what was saved independently of what the
    // list shows.
    for (const Row& r : storedRows(table)) n << r.value(descOf(table).nameField);
    return n;
}

// Reads the display text the dataset gives for each record in its current order, which is what the
// list grid shows after a sort or append.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList n;
    for (int i = 0; i < ds->recordCount(); ++i) n << ds->textAt(i, field);
    return n;
}

// Any table other than ghs and kh gets TFyg1. Showing the window and making it active lets key
// presses, clicks and focused() checks reach it. The window is destroyed when the case returns.
std::unique_ptr<PartyList> openList(const QString& table) {
    std::unique_ptr<PartyList> w;
    if (table == "ghs") w = std::make_unique<TFghs1>();
    else if (table == "kh") w = std::make_unique<TFkh1>();
    else w = std::make_unique<TFyg1>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// The editor is opened with no parent and shown directly, so a case can drive it without the modal
// handler that list buttons need.
std::unique_ptr<PartyEditor> openEditor(const QString& table, PartyEditor::Mode mode) {
    std::unique_ptr<PartyEditor> ed(makePartyEditor(descOf(table), mode, nullptr));
    ed->show();
    QApplication::setActiveWindow(ed.get());
    return ed;
}


// Selecting all before typing makes the text replace the box's content rather than append to it.
// The sex field is a combo box, so its inner line edit is selected instead.
void typeInto(PartyEditor& ed, const QString& field, const QString& text) {
    if (field == "xb") {
        ed.sexBox()->setFocus();
        ed.sexBox()->lineEdit()->selectAll();
        typeText(ed.sexBox(), text);
        return;
    }
    QLineEdit* b = ed.box(field);
    b->setFocus();
    b->selectAll();
    typeText(b, text);
}


// Reads the font the grid's model gives for a header title; the sorted column's title is expected
// to be bold.
bool titleBold(const DataGrid* g, int column) {
    return g->model()->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
}

// Returns -1 when the field is not one of the book's columns, which titleSort then rejects.
int columnOf(const PartyDesc& d, const QString& field) {
    for (int i = 0; i < d.columns.size(); ++i)
        if (d.columns[i].field == field) return i;
    return -1;
}

} // namespace

// Each test slot is paired with a _data slot whose rows QtTest runs one by one, and each row
// starts from a fresh TestDb.
class TstParty : public QObject {
    Q_OBJECT
private slots:
    void addChecks_data();
    void addChecks();
    void addEveryField_data();
    void addEveryField();
    void typedFilters_data();
    void typedFilters();
    void employeeChecks_data();
    void employeeChecks();
    void modifyRenames_data();
    void modifyRenames();
    void refusals_data();
    void refusals();
    void deleteRow_data();
    void deleteRow();
    void titleSort_data();
    void titleSort();
    void addFromList_data();
    void addFromList();
    void pickerAdd_data();
    void pickerAdd();
    void printRows_data();
    void printRows();
    void openers_data();
    void openers();
};

// ------------------------------------------------------------- saving in add mode

void TstParty::addChecks_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("inOther");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // "" = saved
    QTest::addColumn<QString>("stored");
    // Every case is generated once per table, with the table prefixed to the tag so failures name
    // the book.
    for (const QString& t : Tables) {
        const PartyDesc& d = descOf(t);
        // Returns the new row so the columns can be streamed in addColumn order: table, existing,
        // inOther, typed, message, stored.
        auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(t + ": " + tag)); };
        // Spaces around the typed name are dropped before saving and before the duplicate check.
        row("trimmed") << t << QStringList{} << QStringList{} << "  张三  " << "" << "张三";
        // A name of spaces only trims to empty and is refused with the book's emptyName text, and
        // nothing is stored.
        row("empty name") << t << QStringList{} << QStringList{} << "   " << d.book().emptyName << "";
        row("duplicate") << t << QStringList{"张三"} << QStringList{} << " 张三" << d.book().duplicate << "";
        // The duplicate check ignores letter case: "aBC trading" clashes with the stored "Abc
        // Trading".
        row("duplicate in other case") << t << QStringList{"Abc Trading"} << QStringList{} << "aBC trading"
                                       << d.book().duplicate << "";
        row("apostrophe") << t << QStringList{} << QStringList{} << "O'Brien" << "" << "O'Brien";
        row("apostrophe duplicate") << t << QStringList{"O'Brien"} << QStringList{} << "o'brien" << d.book().duplicate
                                    << "";
        // "100%纯" must not match "100X纯": if the percent sign acted as a LIKE wildcard, the check
        // would report a duplicate.
        row("percent is no wildcard") << t << QStringList{"100X纯"} << QStringList{} << "100%纯" << ""
                                      << "100%纯";
        // Only ghs and kh have a counterpart book. A name stored there does not block the same
        // name here.
        if (!other(t).isEmpty())
            row("same name in the other book") << t << QStringList{} << QStringList{"张三"} << "张三" << ""
                                               << "张三";
    }
}

void TstParty::addChecks() {
    QFETCH(QString, table);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, inOther);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // Each case gets its own scoped test database, so rows from earlier cases never leak in.
    TestDb db;
    // Captures every message box text and kind instead of showing it, and answers questions when
    // told to.
    MsgScript msgs;
    insertNames(table, existing);
    if (!inOther.isEmpty()) insertNames(other(table), inOther);
    const PartyDesc& d = descOf(table);
    auto list = openList(table);
    auto ed = openEditor(table, PartyEditor::Add);
    QCOMPARE(ed->windowTitle(), d.addCaption);
    QCOMPARE(ed->modeWord(), QStringLiteral("新增"));

    // The name box is filled by simulated typing, then the save button is pressed.
    typeInto(*ed, d.nameField, typed);
    ed->saveButton()->click();

    QLineEdit* name = ed->box(d.nameField);
    // Whether the save succeeds or is refused, focus ends in the name box, ready for the next
    // entry.
    QCOMPARE(focused(), name);
    QVERIFY(ed->isVisible());   // add mode stays open
    if (message.isEmpty()) {
        QCOMPARE(msgs.texts(), QStringList{});
        // The trimmed name is appended after the pre-inserted rows, in entry order.
        QCOMPARE(storedNames(table), existing + QStringList{stored});
        // After a successful add the name box is emptied for the next record.
        QCOMPARE(name->text(), QString());
        // The list shows the new row at once, at the end.
        QCOMPARE(shown(list->dataset(), d.nameField), existing + QStringList{stored});
        // The count label is "记录数：" followed by the row count; with one existing name it must read
        // 2.
        QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：%1").arg(existing.size() + 1));
    } else {
        QCOMPARE(msgs.texts(), QStringList{message});
        // An empty name is reported as Info, and a duplicate as a Warning.
        QCOMPARE(msgs.lastKind(), message == d.book().emptyName ? Msg::Kind::Info : Msg::Kind::Warning);
        QCOMPARE(storedNames(table), existing);
        // A refused save leaves the typed text as it was, untrimmed, so the user can correct it.
        QCOMPARE(name->text(), typed);
    }
}

// Enter walks the boxes in editor order; Enter in the remark saves every column trimmed.
void TstParty::addEveryField_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("typed");    // in editor order
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("remark");       // the wholesale remark of the new customer
    // The postcode "10a0080x9" loses its letters to give the digits 1000809, and the box keeps
    // only six digits, so "100080" is stored.
    QTest::newRow("ghs") << "ghs"
                         << QStringList{" 华联'商行 ", " 李%经理 ", "010-123", " 某路1号 ", "010-456",
                                        "10a0080x9", "工商银行", " 6222 0001 ", "月结 "}
                         << QStringList{"华联'商行", "李%经理", "010-123", "某路1号", "010-456", "100080",
                                        "工商银行", "6222 0001", "月结"}
                         << "";
    // For kh the expected wholesale remark is the fourth typed value followed by the third, "某路1号"
    // then "123".
    QTest::newRow("kh") << "kh"
                        << QStringList{"客户甲", "王", "123", "某路1号", "", "", "", "", " 50%预付 "}
                        << QStringList{"客户甲", "王", "123", "某路1号", "", "", "", "", "50%预付"}
                        << "某路1号123";
    // The salary "1234.565" rounds half to even to "1234.56". The identity number drops the
    // trailing X, leaving 17 digits.
    QTest::newRow("yg") << "yg"
                        << QStringList{" 王'五 ", "女 ", "店长", "门市部", "139 0000", " 某路2号 ", "1234.565",
                                       "11010519491231002X", " 50% 提成 "}
                        << QStringList{"王'五", "女", "店长", "门市部", "139 0000", "某路2号", "1234.56",
                                       "11010519491231002", "50% 提成"}
                        << "";
}

void TstParty::addEveryField() {
    QFETCH(QString, table);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    QFETCH(QString, remark);
    TestDb db;
    MsgScript msgs;
    const PartyDesc& d = descOf(table);
    auto list = openList(table);
    auto ed = openEditor(table, PartyEditor::Add);
    // The add-mode editor opens with focus in the name box.
    QCOMPARE(focused(), ed->box(d.nameField));

    // Each step expects focus on the widget whose objectName is the next field in d.fields order.
    // So Return moves field by field, and the Return in the last field saves.
    for (int i = 0; i < d.fields.size(); ++i) {
        const QString f = d.fields[i].field;
        QWidget* w = focused();
        QVERIFY2(w && w->objectName() == f, qPrintable("expected the focus in " + f));
        // The sex field is a combo box, so its line edit is selected. Every other field is taken
        // to be a QLineEdit.
        if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->selectAll();
        else qobject_cast<QLineEdit*>(w)->selectAll();
        typeText(w, typed[i]);
        // Return goes to whatever now has focus, the same widget the text was typed into.
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
    }

    QCOMPARE(msgs.texts(), QStringList{});
    const QList<Row> rows = storedRows(table);
    // Exactly one row proves the Return presses in earlier fields did not save early.
    QCOMPARE(rows.size(), 1);
    for (int i = 0; i < d.fields.size(); ++i) QCOMPARE(rows[0].value(d.fields[i].field), stored[i]);
    QVERIFY(ed->isVisible());
    QCOMPARE(focused(), ed->box(d.nameField));
    for (const PartyField& f : d.fields) {
        // Only yg has a Sex field. The combo keeps the typed text, including its trailing space,
        // while every other box is cleared and the salary box is reset to "0".
        if (f.kind == PartyField::Sex) QCOMPARE(ed->sexBox()->currentText(), typed[1]);   // kept
        else QCOMPARE(ed->box(f.field)->text(), QString(f.kind == PartyField::Salary ? "0" : ""));
    }
    // Only the kh case names a remark; the wholesale remark is read from the shared dm()->AQkh1
    // dataset.
    if (!remark.isEmpty()) QCOMPARE(wholesaleRemark(*dm()->AQkh1), remark);
    // Escape closes the add-mode editor, which otherwise stays open after each save.
    pressKey(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!ed->isVisible());
}

void TstParty::typedFilters_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("text");
    QTest::newRow("supplier postcode letters") << "ghs" << "yb" << "1a2B3-4.5" << 0 << "12345";
    // The box accepts at most six digits, so the seventh typed digit is dropped.
    QTest::newRow("supplier postcode seventh digit") << "ghs" << "yb" << "1234567" << 0 << "123456";
    QTest::newRow("customer postcode seventh digit") << "kh" << "yb" << "1234567" << 0 << "123456";
    // Typing "1" and one backspace leaves an empty postcode, which the box allows.
    QTest::newRow("postcode may be empty") << "kh" << "yb" << "1" << 1 << "";
    QTest::newRow("identity number X") << "yg" << "sfz" << "11010519491231002X" << 0 << "11010519491231002";
    QTest::newRow("identity number signs") << "yg" << "sfz" << "12 34-5.6" << 0 << "123456";
    // Letters are dropped and only the first point is kept: "12a.3.4" becomes "12.34".
    QTest::newRow("salary one point") << "yg" << "jbgz" << "12a.3.4" << 0 << "12.34";
    QTest::newRow("salary no sign") << "yg" << "jbgz" << "-5" << 0 << "5";
    // Emptying the salary box with a backspace puts "0" back rather than leaving it blank.
    QTest::newRow("salary emptied") << "yg" << "jbgz" << "5" << 1 << "0";
}

void TstParty::typedFilters() {
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, text);
    TestDb db;
    auto ed = openEditor(table, PartyEditor::Add);
    typeInto(*ed, field, typed);
    // Backspaces go to the field's line edit; no filter case uses the sex combo.
    for (int i = 0; i < backspaces; ++i) pressKey(ed->box(field), Qt::Key_Backspace);
    QCOMPARE(ed->box(field)->text(), text);
}

void TstParty::employeeChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("salary");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("salaryAfter");   // the box after 保存
    // Spaces in the sex combo count as empty, and focus goes to the sex box.
    QTest::newRow("sex empty") << "张三" << "  " << "10" << "性别不可为空！" << "xb" << "10";
    // With both name and sex empty, the name is checked first, so only its message appears.
    QTest::newRow("name before sex") << " " << "" << "10" << "姓名不可为空！" << "xm" << "10";
    // The rounding comes first, also when a check then stops the save.
    QTest::newRow("salary rounded half to even") << "" << "男" << "0.125" << "姓名不可为空！" << "xm" << "0.12";
    // A lone point is read as zero and shown as "0".
    QTest::newRow("salary point only") << "" << "男" << "." << "姓名不可为空！" << "xm" << "0";
    // 0.135 rounds half to even to 0.14, the value checked in storage below. After the save the
    // box is reset to "0".
    QTest::newRow("saved") << "张三" << "男" << "0.135" << "" << "xm" << "0";
}

void TstParty::employeeChecks() {
    QFETCH(QString, name);
    QFETCH(QString, sex);
    QFETCH(QString, salary);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, salaryAfter);
    TestDb db;
    MsgScript msgs;
    auto ed = openEditor("yg", PartyEditor::Add);
    // A new employee starts with sex preset to "男" and salary "0".
    QCOMPARE(ed->sexBox()->currentText(), QStringLiteral("男"));   // preset
    QCOMPARE(ed->box("jbgz")->text(), QStringLiteral("0"));
    typeInto(*ed, "xm", name);
    // Typing an empty string would leave the preset selected, so the edit text is cleared
    // directly.
    if (sex.isEmpty()) ed->sexBox()->setEditText(QString());
    else typeInto(*ed, "xb", sex);
    typeInto(*ed, "jbgz", salary);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Focus moves to the box named in the refusal, or back to the name box after a save.
    QCOMPARE(focused()->objectName(), focus);
    QCOMPARE(ed->box("jbgz")->text(), salaryAfter);
    if (message.isEmpty()) QCOMPARE(storedRows("yg").value(0).value("jbgz"), QStringLiteral("0.14"));
    else QCOMPARE(TestDb::count("yg"), 0);
}

// ------------------------------------------------------------- modify mode

void TstParty::modifyRenames_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("kept");     // a column the editor is filled with and saves unchanged
    QTest::addColumn<QString>("keptValue");
    for (const QString& t : Tables) {
        // The kept column is jbgz for yg and lxr for the others. It must survive a save in which
        // only the name changes.
        const QString kept = t == "yg" ? "jbgz" : "lxr";
        const QString value = t == "yg" ? "1500.5" : "老李";
        // Each table is modified through three ways of opening the editor: the 修改 button, Return
        // in the grid, and a double-click.
        for (const char* via : {"button", "enter", "double-click"})
            QTest::newRow(qPrintable(t + " " + via)) << t << via << kept << value;
    }
}

void TstParty::modifyRenames() {
    QFETCH(QString, table);
    QFETCH(QString, via);
    QFETCH(QString, kept);
    QFETCH(QString, keptValue);
    TestDb db;
    MsgScript msgs;
    const PartyDesc& d = descOf(table);
    Row first{{d.nameField, "甲方"}, {kept, keptValue}};
    // Employees need a sex or the save is refused, so the first row gets one.
    if (d.isEmployee()) first["xb"] = "女";   // a sex is required when saving
    insertRow(table, first);
    insertRow(table, {{d.nameField, "乙方"}});
    auto list = openList(table);
    DataGrid* grid = list->grid();
    // The first row becomes current, so the modify editor opens on "甲方".
    list->dataset()->setRecNo(0);

    bool seen = false;
    // The editor opens modally, so its checks run in this handler while the opening call is still
    // blocked.
    onModal([&](QDialog* dlg) {
        auto* ed = qobject_cast<PartyEditor*>(dlg);
        QVERIFY(ed);
        seen = true;
        QCOMPARE(ed->objectName(), d.editorClass);
        QCOMPARE(ed->windowTitle(), d.modifyCaption);
        QCOMPARE(ed->modeWord(), QStringLiteral("修改"));
        QCOMPARE(ed->box(d.nameField)->text(), QStringLiteral("甲方"));
        QCOMPARE(ed->box(kept)->text(), keptValue);
        // Renaming to a name that exists is accepted in this mode.
        typeInto(*ed, d.nameField, " 乙方 ");
        ed->saveButton()->click();
        // Unlike add mode, a successful modify closes the editor.
        QVERIFY(!ed->isVisible());
    });
    if (via == "button") {
        list->button("xiu")->click();
    } else if (via == "enter") {
        grid->setFocus();
        pressKey(grid, Qt::Key_Return);
    } else {
        const QRect r = grid->visualRect(grid->model()->index(0, 0));
        // Double-clicks the centre of the first row's first cell.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Guards against the handler never running, which would leave its checks unexecuted.
    QVERIFY(seen);
    QCOMPARE(msgs.texts(), QStringList{});
    // Both stored rows now carry the same name, and the list shows the change without being
    // reopened.
    QCOMPARE(storedNames(table), (QStringList{"乙方", "乙方"}));
    QCOMPARE(storedRows(table)[0].value(kept), keptValue);
    QCOMPARE(shown(list->dataset(), d.nameField), (QStringList{"乙方", "乙方"}));
}

// ------------------------------------------------------------- list buttons

void TstParty::refusals_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("closed");     // dataset closed, else open and empty
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    for (const QString& t : Tables) {
        const PartyDesc& d = descOf(t);
        // With the dataset closed, each of these five buttons refuses with the same not-open
        // message.
        for (const char* b : {"daoru", "xiu", "chu", "dayin", "daochu"})
            QTest::newRow(qPrintable(t + " not open " + b)) << t << true << b << "数据表未打开，请先查询！";
        // With an open but empty dataset, modify and delete refuse with the book's own messages.
        QTest::newRow(qPrintable(t + " empty xiu")) << t << false << "xiu" << d.noneToModify;
        QTest::newRow(qPrintable(t + " empty chu")) << t << false << "chu" << d.noneToDelete;
    }
}

void TstParty::refusals() {
    QFETCH(QString, table);
    QFETCH(bool, closed);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    auto list = openList(table);
    if (closed) list->dataset()->close();
    bool dialog = false;
    // Any dialog opening would flip the flag; each refusal must stop before one appears.
    onModal([&](QDialog*) { dialog = true; });
    list->button(button)->click();
    QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty()) QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QVERIFY(!dialog);
    QTest::qWait(0);   // the unused check above must not fire into the next case
}

void TstParty::deleteRow_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("ok");
    for (const QString& t : Tables) {
        // Each table is covered by button plus OK, button plus Cancel, and context menu plus OK.
        QTest::newRow(qPrintable(t + " button ok")) << t << false << true;
        QTest::newRow(qPrintable(t + " button cancel")) << t << false << false;
        QTest::newRow(qPrintable(t + " menu ok")) << t << true << true;
    }
}

void TstParty::deleteRow() {
    QFETCH(QString, table);
    QFETCH(bool, menu);
    QFETCH(bool, ok);
    TestDb db;
    MsgScript msgs;
    const PartyDesc& d = descOf(table);
    insertNames(table, {"甲", "乙", "丙"});
    auto list = openList(table);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：3"));
    // The middle row is made current so that a deletion visibly removes 乙 between the other two.
    list->dataset()->setRecNo(1);
    // Scripts the answer to the delete question before it is asked.
    msgs.answer(ok);
    if (menu) {
        // The grid's context-menu action named "N1" must carry the text "删除".
        auto* action = list->grid()->findChild<QAction*>("N1");
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("删除"));
        action->trigger();
    } else {
        list->button("chu")->click();
    }
    QCOMPARE(msgs.texts(), QStringList{d.deleteQuestion});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Question);
    // OK removes only the current row; Cancel leaves all three.
    const QStringList left = ok ? QStringList{"甲", "丙"} : QStringList{"甲", "乙", "丙"};
    QCOMPARE(storedNames(table), left);
    QCOMPARE(shown(list->dataset(), d.nameField), left);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：%1").arg(left.size()));
}

void TstParty::titleSort_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ascending");
    const QStringList names{"王五商行", "李四", "张三", "阿明"};
    // The expected ascending order is pinyin order of the names, not their code point order.
    const QStringList pinyin{"阿明", "李四", "王五商行", "张三"};
    for (const QString& t : Tables)
        QTest::newRow(qPrintable(t + " name")) << t << descOf(t).nameField << names << pinyin;
    // Digits by value, as the lists' own "collate pinyin" order has them.
    QTest::newRow("kh telephone") << "kh" << "lxdh" << QStringList{"2", "10", "1"} << QStringList{"1", "2", "10"};
    // Salaries "100", "20", "3.5" must sort by value, so 3.5 comes first.
    QTest::newRow("yg salary") << "yg" << "jbgz" << QStringList{"100", "20", "3.5"}
                               << QStringList{"3.5", "20", "100"};
}

void TstParty::titleSort() {
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascending);
    TestDb db;
    const PartyDesc& d = descOf(table);
    for (int i = 0; i < values.size(); ++i) {
        Row r{{field, values[i]}};
        // When sorting on another field, each row still needs a name, so the rows are named "名0",
        // "名1" and so on.
        if (field != d.nameField) r[d.nameField] = QStringLiteral("名%1").arg(i);
        insertRow(table, r);
    }
    auto list = openList(table);
    // Before any click, the list shows rows in entry order.
    QCOMPARE(shown(list->dataset(), field), values);   // entry order
    QHeaderView* header = list->grid()->horizontalHeader();
    const int col = columnOf(d, field);
    QVERIFY(col >= 0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // Three clicks on the same title give ascending, descending, then ascending again.
    for (const QStringList& expected : {ascending, descending, ascending}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
        QCOMPARE(shown(list->dataset(), field), expected);
        QVERIFY(titleBold(list->grid(), col));
        // The title of another column must not be bold: column 1 when sorting column 0, otherwise
        // column 0.
        QVERIFY(!titleBold(list->grid(), col == 0 ? 1 : 0));
    }
}

// "新增" in the list opens the add-mode editor; the new rows show in the list.
void TstParty::addFromList_data() {
    QTest::addColumn<QString>("table");
    for (const QString& t : Tables) QTest::newRow(qPrintable(t)) << t;
}

void TstParty::addFromList() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    const PartyDesc& d = descOf(table);
    insertNames(table, {"甲"});
    auto list = openList(table);
    bool seen = false;
    onModal([&](QDialog* dlg) {
        auto* ed = qobject_cast<PartyEditor*>(dlg);
        QVERIFY(ed);
        seen = true;
        QCOMPARE(ed->objectName(), d.editorClass);
        QCOMPARE(ed->windowTitle(), d.addCaption);
        // A freshly opened add editor has every box blank except salary, which shows "0". The sex
        // combo is skipped because it is preset.
        for (const PartyField& f : d.fields)
            if (f.kind != PartyField::Sex)
                QCOMPARE(ed->box(f.field)->text(), QString(f.kind == PartyField::Salary ? "0" : ""));
        // Two saves in one session prove the editor stays open and clears between records.
        for (const char* n : {"乙", "丙"}) {
            typeInto(*ed, d.nameField, n);
            ed->saveButton()->click();
        }
        // Escape ends the modal session so the list button's click returns.
        pressKey(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!ed->isVisible());
    });
    list->button("xin")->click();
    QVERIFY(seen);
    QCOMPARE(storedNames(table), (QStringList{"甲", "乙", "丙"}));
    QCOMPARE(shown(list->dataset(), d.nameField), (QStringList{"甲", "乙", "丙"}));
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：3"));
}

// What a picker calls: the add-mode editor appends to the dataset the picker shows.
void TstParty::pickerAdd_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("pickerOpen");
    for (const QString& t : Tables) {
        QTest::newRow(qPrintable(t + " picker open")) << t << true;
        QTest::newRow(qPrintable(t + " dataset closed")) << t << false;
    }
}

void TstParty::pickerAdd() {
    QFETCH(QString, table);
    QFETCH(bool, pickerOpen);
    TestDb db;
    MsgScript msgs;
    const PartyDesc& d = descOf(table);
    insertNames(table, {"甲", "乙"});
    // The book's shared dataset, the same one a picker displays, is set up before the editor
    // opens.
    Dataset* ds = d.dataset();
    if (pickerOpen) {
        // Rebuilds the dataset's query so it shows only names containing 乙, as a filtered picker
        // would.
        ds->clearSql();
        ds->add("SELECT * FROM " + table);
        ds->add("where " + d.nameField + " like ?", {"%乙%"});
        ds->add("order by id");
        ds->open();
    } else {
        ds->close();
    }
    bool seen = false;
    onModal([&](QDialog* dlg) {
        auto* ed = qobject_cast<PartyEditor*>(dlg);
        QVERIFY(ed);
        seen = true;
        QCOMPARE(ed->objectName(), d.editorClass);
        QCOMPARE(ed->windowTitle(), d.addCaption);
        QCOMPARE(focused(), ed->box(d.nameField));
        // The name includes an apostrophe and a percent sign, and must be stored as typed.
        typeText(ed->box(d.nameField), "丙'50%");
        ed->saveButton()->click();
        QCOMPARE(msgs.texts(), QStringList{});
        ed->closeButton()->click();
    });
    // The entry point a picker calls; it runs the editor modally and returns after the close
    // button.
    openPartyEditorAdd(table, nullptr);
    QVERIFY(seen);
    QCOMPARE(storedNames(table), (QStringList{"甲", "乙", "丙'50%"}));
    // Even a closed dataset is open afterwards.
    QVERIFY(ds->isOpen());
    // With the filter in place, the new row is still expected after 乙 even though it does not
    // match the LIKE pattern. So the row is appended to what the dataset shows rather than found
    // by re-running the query.
    const QStringList expected = pickerOpen ? QStringList{"乙", "丙'50%"} : QStringList{"甲", "乙", "丙'50%"};
    QCOMPARE(shown(ds, d.nameField), expected);
    QCOMPARE(ds->recNo(), expected.size() - 1);   // the new row is current: a picker chooses it at once
}

// ------------------------------------------------------------- print

void TstParty::printRows_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("ghs") << "ghs" << "柯星商店厂商资料表" << QStringList{"mc", "lxr", "lxdh", "lxdz"};
    QTest::newRow("kh") << "kh" << "柯星商店客户资料表" << QStringList{"mc", "lxr", "lxdh", "lxdz"};
    QTest::newRow("yg") << "yg" << "柯星商店员工资料表" << QStringList{"xm", "xb", "dh", "dz"};
}

void TstParty::printRows() {
    QFETCH(QString, table);
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    TestDb db;
    MsgScript msgs;
    // The print title begins with danwei.mcdy, so it is set here and the shared dataset reopened
    // to read it.
    TestDb::exec("update danwei set mcdy=?", {"柯星商店"});
    dm()->ATdanwei1->reopen();
    const PartyDesc& d = descOf(table);
    // The four printed fields of each book get values in the same positions, so one expected list
    // fits all three tables.
    insertRow(table, {{fields[0], "阿明"}, {fields[1], "男"}, {fields[2], "123"}, {fields[3], "某路1号"}});
    insertRow(table, {{fields[0], "张三"}, {fields[1], "女"}, {fields[2], "456"}, {fields[3], "某路2号"}});
    auto list = openList(table);
    // Printed in the order the grid shows: descending after two title clicks.
    list->grid()->sortByColumn(0);
    list->grid()->sortByColumn(0);

    Print::Document doc;
    DialogScript dialogs;
    // Captures the document the preview dialog is given instead of displaying it.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { doc = p.document(); });
    list->button("dayin")->click();
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(doc.name, d.printLayout);
    QCOMPARE(doc.title, title);
    QCOMPARE(doc.pages.size(), 1);
    QStringList cells;
    // Only items tagged "cell" are kept, listed as field=text in drawing order.
    for (const Print::DrawItem& it : doc.pages[0].items)
        if (it.tag == "cell") cells << it.field + "=" + it.text;
    // After the two sorts the second inserted row, 张三, comes first, and each row's four cells are
    // printed in field order.
    const QStringList expected{fields[0] + "=张三", fields[1] + "=女", fields[2] + "=456", fields[3] + "=某路2号",
                               fields[0] + "=阿明", fields[1] + "=男", fields[2] + "=123", fields[3] + "=某路1号"};
    QCOMPARE(cells, expected);
}

// ------------------------------------------------------------- menu openers

void TstParty::openers_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    QTest::newRow("TFghs1") << "TFghs1" << "ghs";
    QTest::newRow("TFkh1") << "TFkh1" << "kh";
    QTest::newRow("TFyg1") << "TFyg1" << "yg";
}

void TstParty::openers() {
    QFETCH(QString, className);
    QFETCH(QString, table);
    TestDb db;
    const PartyDesc& d = descOf(table);
    insertNames(table, {"甲", "乙"});
    QMdiArea area;
    area.show();
    QApplication::setActiveWindow(&area);
    // Subwindows opened by Windows::open go into this test-owned area.
    Mdi::setArea(&area);
    // The window classes must be registered before they can be opened by class name.
    Windows::registerAll();
    QVERIFY(Windows::open(className));
    // A second open of the same class must not add a second subwindow.
    QVERIFY(Windows::open(className));   // brought to the front, not made twice
    QCOMPARE(area.subWindowList().size(), 1);
    auto* list = qobject_cast<PartyList*>(area.subWindowList()[0]->widget());
    QVERIFY(list);
    QCOMPARE(QString(list->metaObject()->className()), className);
    QCOMPARE(list->objectName(), className);
    // The class name doubles as the object name, and the caption comes from the book's
    // description.
    QCOMPARE(list->windowTitle(), d.listCaption);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：2"));
    list->grid()->setFocus();
    pressKey(list->grid(), Qt::Key_Escape);   // Esc = "关闭"; closing closes the dataset
    QVERIFY(!d.dataset()->isOpen());
    // The subwindow is polled until it goes, because its removal is expected to finish only after
    // events are processed.
    QTRY_COMPARE(area.subWindowList().size(), 0);
    // The area is a local object, so it is unset before it is destroyed at the end of the case.
    Mdi::setArea(nullptr);
}

// Creates the QApplication and runs every private slot, with each _data slot supplying its rows.
QTEST_MAIN(TstParty)
#include "tst_party.moc"
