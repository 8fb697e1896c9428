// The goods catalogue: the editor's rules (automatic code, rounding, required fields, the
// duplicate triple, add mode staying open), the list window with its tree, menu and guards,
// and the query dialog in both its modes.
#include "domain/master/catalogue.h"
#include "ui/master/categories.h"
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "domain/master/words.h"

#include "data/collation.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "support/testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Row = QHash<QString, QString>;

namespace {

// Inserts one goods row straight into sp from a column-to-text map. Columns that
// Dataset::isDecimalName reports as decimal are stored as the raw integer of the parsed Decimal,
// and every other column is stored as text. This is the same raw form that stockValue reads back
// with Decimal::fromRaw.
void insertGoods(const Row& row) {
    QStringList cols;
    QVariantList vals;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        if (Dataset::isDecimalName(it.key())) vals << qlonglong(Decimal::parse(it.value()).value().raw());
        else vals << it.value();
    }
    // Columns and values are collected in the same loop, so the placeholders line up with them.
    // For example, three columns give "?,?,?", bound in the same order as their names.
    TestDb::exec(QStringLiteral("insert into sp (%1) values (%2)")
                     .arg(cols.join(','), QStringList(cols.size(), "?").join(',')),
                 vals);
}

// A small shop's shelf.
void insertShelf() {
    // The tests rely on these four rows taking ids 1 to 4 in this order. Their stock quantities
    // 24, 0, -2 and 5 cover the above-zero, zero and below-zero query cases. Those quantities sum
    // to 27, and the two stock values sum to 50.4 + 40 = 90.4, which are the totals stockQuery
    // expects.
    insertGoods({{"lb", "饮料"}, {"ppgg", "可口可乐500ml"}, {"txm", "KKKL500ML"}, {"dw", "瓶"},
                 {"xjls", "3"}, {"kcsl", "24"}, {"kcjg", "2.1"}, {"kcje", "50.4"}});
    insertGoods({{"lb", "饮料"}, {"ppgg", "百事可乐"}, {"txm", "BSKL"}, {"dw", "瓶"}, {"kcsl", "0"}});
    insertGoods({{"lb", "食品"}, {"ppgg", "奥利奥饼干"}, {"txm", "ALABG"}, {"dw", "盒"}, {"kcsl", "-2"}});
    // This row puts an apostrophe and a percent sign into both the name and the code. The save,
    // duplicate and query paths must treat them as plain characters.
    insertGoods({{"lb", "日用品"}, {"ppgg", "O'Brien 100%棉毛巾"}, {"txm", "O'BRIEN 100%MMJ"}, {"dw", "条"},
                 {"kcsl", "5"}, {"kcje", "40"}});
}

// Stored text of one column of the goods rows, in entry order.
QStringList column(const QString& field, const QString& where = {}) {
    // Reads the table itself rather than a window's dataset, in id order. Any where text is pasted
    // verbatim after "from sp", as in column("ppgg", "where id=1").
    QStringList out;
    Dataset probe("probe");
    probe.add(QStringLiteral("select %1 from sp %2 order by id").arg(field, where));
    probe.open();
    for (int r = 0; r < probe.recordCount(); ++r) out << probe.textAt(r, 0);
    return out;
}

// Reads rows in the dataset's current order, which is what the window shows. This differs from
// column, which always goes by id.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, field);
    return out;
}

// Activates the box's window and gives the box focus, so that the simulated keys reach it and its
// edit handlers run as they would for real typing.
void typeInto(QLineEdit* box, const QString& text) {
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    typeText(box, text);
}

// Selecting everything first makes the typed text replace the content instead of joining it. For
// example, a number box holding "0" ends up as "1.9", not "01.9".
void setBox(QLineEdit* box, const QString& text) {
    box->selectAll();
    typeInto(box, text);
}

// An editor shown for adding over AQsp1, opened on all goods.
std::unique_ptr<TFtjsp1> addEditor() {
    // The existing SQL is cleared before add is called, so the new query is the only one set.
    dm()->AQsp1->clearSql();
    dm()->AQsp1->add("select * from sp order by id");
    dm()->AQsp1->open();
    auto ed = std::make_unique<TFtjsp1>();
    ed->prepareAdd();
    ed->show();
    QApplication::setActiveWindow(ed.get());
    return ed;
}

// The category and unit are set with setText, which opens no list. The name is typed so that the
// automatic code follows it. A null code keeps that automatic code, while any other code is typed
// over it.
void fillRequired(TFtjsp1& ed, const QString& name, const QString& code, const QString& unit) {
    ed.field("lb")->setText("饮料");
    typeInto(ed.field("ppgg"), name);
    if (!code.isNull()) setBox(ed.field("txm"), code);
    ed.field("dw")->setText(unit);
}

std::unique_ptr<TFsp1> openGoodsList() {
    auto w = std::make_unique<TFsp1>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

} // namespace

// Each private slot is one test, and each _data slot feeds rows to the slot of the same name.
// Every test builds its own TestDb, so no rows carry over between tests.
class TstGoods : public QObject {
    Q_OBJECT
private slots:
    void automaticCode_data();
    void automaticCode();
    void typedCodeLastsUntilNameEdited();
    void numberRounding_data();
    void numberRounding();
    void stockValue_data();
    void stockValue();
    void numberBoxes();
    void fieldsRefused_data();
    void fieldsRefused();
    void duplicateTriple_data();
    void duplicateTriple();
    void saveTwiceAddsOnce();
    void modifyKeepsCodeAndCloses();
    void saveOntoGoneRow_data();
    void saveOntoGoneRow();
    void categoryAndUnitLists();

    void listLoadsByNameWithCount();
    void treeFilters();
    void deleteAndEmptyMessages();
    void guardWhenNotOpen();
    void batchPinyinOnShownRows();
    void listFollowsOtherWindows();
    void printFillsGoodsTable();
    void exportWritesFile();

    void query_data();
    void query();
    void queryDialogKeys();
    void stockQuery_data();
    void stockQuery();

    void screenshots();
};

// ------------------------------------------------------------------ editor

void TstGoods::automaticCode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    // The expected codes come from the upper-cased initials of each Chinese character, here SPLB.
    // In the other rows, Latin letters are upper-cased while blanks, digits, apostrophes and
    // percent signs are kept. The full-width small a becomes a plain lower-case a.
    QTest::newRow("chinese") << "商品类别" << "SPLB";
    QTest::newRow("latin, blank, digits") << "abc 12" << "ABC 12";
    QTest::newRow("full-width small a") << "ａ" << "a";
    QTest::newRow("apostrophe, percent") << "O'Brien 100%毛巾" << "O'BRIEN 100%MJ";
}

void TstGoods::automaticCode() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    TestDb db;
    auto ed = addEditor();
    // Typing the name into an untouched code box is enough for the code to follow it.
    typeInto(ed->field("ppgg"), name);
    QCOMPARE(ed->field("txm")->text(), code);
}

void TstGoods::typedCodeLastsUntilNameEdited() {
    TestDb db;
    auto ed = addEditor();
    typeInto(ed->field("ppgg"), "雪碧");
    setBox(ed->field("txm"), "6901234");
    QCOMPARE(ed->field("txm")->text(), QStringLiteral("6901234"));
    // This appends one character, making the name 雪碧柠. The typed code is then dropped and the code
    // is rebuilt from the whole name, giving XBN.
    typeInto(ed->field("ppgg"), "柠");
    QCOMPARE(ed->field("txm")->text(), QStringLiteral("XBN"));
}

void TstGoods::numberRounding_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");    // the field after saving
    QTest::addColumn<QString>("stored");
    // Values are rounded to two places, half to even. A value that already fits two places is
    // shown as typed after saving, while a rounded one is shown with two decimals. For example,
    // 12.345 becomes 12.34 because 4 is even, 12.355 becomes 12.36, and 1.999 shows "2.00" but is
    // stored and read back as "2".
    QTest::newRow("three decimals") << "jj" << "1.999" << "2.00" << "2";
    QTest::newRow("one decimal kept") << "xjls" << "1.9" << "1.9" << "1.9";
    QTest::newRow("half to even down") << "xjpf" << "12.345" << "12.34" << "12.34";
    QTest::newRow("half to even up") << "kcjg" << "12.355" << "12.36" << "12.36";
    QTest::newRow("four decimals") << "slt" << "0.0051" << "0.01" << "0.01";
    QTest::newRow("two decimals kept") << "jet" << "0.05" << "0.05" << "0.05";
}

void TstGoods::numberRounding() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    TestDb db;
    MsgScript msgs;
    auto ed = addEditor();
    fillRequired(*ed, "雪碧", {}, "瓶");
    setBox(ed->field(field), typed);
    // The box still holds the text exactly as typed, so rounding happens on save, not while
    // typing.
    QCOMPARE(ed->field(field)->text(), typed);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    // In add mode the editor stays open after a save, so the rounded field can be read from it.
    QCOMPARE(ed->field(field)->text(), shown);
    QCOMPARE(column(field), QStringList{stored});
}

void TstGoods::stockValue_data() {
    QTest::addColumn<QString>("kcsl");
    QTest::addColumn<QString>("kcjg");
    QTest::addColumn<QString>("kcje");
    // Stock value is quantity times unit cost, rounded half to even. For example, 1.5 × 2.25 =
    // 3.375 gives 3.38, and 2.5 × 0.25 = 0.625 gives 0.62. In the third row the cost 0.125 is
    // first saved as 0.12, so 3 × 0.12 = 0.36.
    QTest::newRow("3 x 2.5") << "3" << "2.5" << "7.50";
    QTest::newRow("half to even up") << "1.5" << "2.25" << "3.38";
    QTest::newRow("half to even down") << "2.5" << "0.25" << "0.62";
    QTest::newRow("rounded price first") << "3" << "0.125" << "0.36";   // 0.125 is saved as 0.12
    QTest::newRow("zero") << "0" << "9.99" << "0.00";
}

void TstGoods::stockValue() {
    QFETCH(QString, kcsl);
    QFETCH(QString, kcjg);
    QFETCH(QString, kcje);
    TestDb db;
    MsgScript msgs;
    auto ed = addEditor();
    fillRequired(*ed, "雪碧", {}, "瓶");
    setBox(ed->field("kcsl"), kcsl);
    setBox(ed->field("kcjg"), kcjg);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    // The column holds the raw integer. It is rebuilt into a Decimal and checked both as
    // two-decimal text and as a value.
    const qlonglong raw = TestDb::scalar("select kcje from sp").toLongLong();
    QCOMPARE(Decimal::fromRaw(raw).format00(), kcje);
    QCOMPARE(Decimal::fromRaw(raw), Decimal::parse(kcje).value());
}

void TstGoods::numberBoxes() {
    TestDb db;
    auto ed = addEditor();
    QLineEdit* jj = ed->field("jj");
    QCOMPARE(jj->text(), QStringLiteral("0"));
    // The box's filter drops the minus sign, the letter and the second point. That leaves "1",
    // ".", "2", "5", which is 1.25.
    typeInto(jj, "-1a.2.5");
    QCOMPARE(jj->text(), QStringLiteral("1.25"));   // no minus, no letter, one point
    jj->clear();
    QCOMPARE(jj->text(), QStringLiteral("0"));      // never empty
}

// What must be there, and numbers that no slip line could hold (so that stock value never
// overflows): refused, nothing saved.
void TstGoods::fieldsRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("category") << "lb" << "  " << "类别不可为空！";
    QTest::newRow("name") << "ppgg" << "  " << "商品名称不可为空！";
    QTest::newRow("code") << "txm" << "  " << "商品编码不可为空！";
    QTest::newRow("unit") << "dw" << "  " << "计量单位不可为空！";
    QTest::newRow("price beyond range") << "jj" << "10000000" << "采购单价超出范围！";
    QTest::newRow("stock beyond range") << "kcsl" << "922337203685477" << "库存数量超出范围！";
    QTest::newRow("unit cost no number") << "kcjg" << "1e9" << "库存单价必须是数字！";
}

void TstGoods::fieldsRefused() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    auto ed = addEditor();
    fillRequired(*ed, "雪碧", {}, "瓶");
    // setText is used here instead of typing, because the number boxes' key filter would reject
    // text such as "1e9". The save's own checks must refuse it instead. Blank-only text counts as
    // empty.
    ed->field(field)->setText(text);
    ed->saveButton()->click();
    // Each refusal shows exactly one Info message and puts focus back on the offending field.
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(QApplication::focusWidget(), ed->field(field));
    // The table stays empty, which means the refused save wrote nothing.
    QCOMPARE(TestDb::count("sp"), 0);
}

void TstGoods::duplicateTriple_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("refused");
    // The name, code and unit form a triple. All three are trimmed and the code is matched
    // regardless of letter case, so the first three rows clash with 可乐/KL/瓶. A change to any one
    // of the three lets the save through.
    QTest::newRow("same triple") << "可乐" << "KL" << "瓶" << true;
    QTest::newRow("same triple, blanks") << " 可乐 " << " KL" << "瓶 " << true;
    QTest::newRow("code in lower case") << "可乐" << "kl" << "瓶" << true;
    QTest::newRow("another unit") << "可乐" << "KL" << "箱" << false;
    QTest::newRow("another code") << "可乐" << "KL2" << "瓶" << false;
    QTest::newRow("another name, same code") << "可乐罐" << "KL" << "瓶" << false;
    QTest::newRow("apostrophe, percent") << "O'Brien 100%" << "O'B%" << "条" << true;
}

void TstGoods::duplicateTriple() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, unit);
    QFETCH(bool, refused);
    TestDb db;
    MsgScript msgs;
    // These are the two existing rows the triple is checked against. The second one repeats the
    // apostrophe and percent case as stored data.
    insertGoods({{"lb", "饮料"}, {"ppgg", "可乐"}, {"txm", "KL"}, {"dw", "瓶"}});
    insertGoods({{"lb", "日用品"}, {"ppgg", "O'Brien 100%"}, {"txm", "O'B%"}, {"dw", "条"}});
    auto ed = addEditor();
    fillRequired(*ed, name, code, unit);
    ed->saveButton()->click();
    if (refused) {
        QCOMPARE(msgs.texts(), QStringList{"商品不可重复！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        // A duplicate gives a Warning rather than the Info used for field errors, and focus goes
        // to the code box.
        QCOMPARE(QApplication::focusWidget(), ed->field("txm"));
        QCOMPARE(TestDb::count("sp"), 2);
    } else {
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(TestDb::count("sp"), 3);
        // An accepted row is the third one and takes id 3. Its name is stored trimmed.
        QCOMPARE(column("ppgg", "where id=3"), QStringList{name.trimmed()});
    }
    // Nothing stays half-written in the dataset the grid shows.
    QCOMPARE(dm()->AQsp1->recordCount(), int(TestDb::count("sp")));
}

void TstGoods::saveTwiceAddsOnce() {
    TestDb db;
    MsgScript msgs;
    auto ed = addEditor();
    fillRequired(*ed, "雪碧", {}, "瓶");
    setBox(ed->field("ms"), " 柠檬味 ");
    QApplication::setActiveWindow(ed.get());
    ed->field("bz")->setFocus();
    // Enter in the remark field saves. The add-mode editor then stays visible, puts focus back on
    // the name and keeps every field. Saving again with the same values therefore meets the
    // duplicate check, and only one row exists.
    pressKey(ed->field("bz"), Qt::Key_Return);   // Enter in the remark saves
    QVERIFY(ed->isVisible());
    QCOMPARE(QApplication::focusWidget(), ed->field("ppgg"));
    QCOMPARE(ed->field("ppgg")->text(), QStringLiteral("雪碧"));   // fields stay as they were
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList{"商品不可重复！"});
    QCOMPARE(TestDb::count("sp"), 1);
    // The description is stored trimmed, and the untouched code is the automatic XB.
    QCOMPARE(column("ms"), QStringList{"柠檬味"});
    QCOMPARE(column("txm"), QStringList{"XB"});
    // The new row shows at the end of the grid's dataset.
    QCOMPARE(shown(dm()->AQsp1, "ppgg"), QStringList{"雪碧"});
}

// A row deleted while its editor was open: the save says so and writes nothing, no row
// added in its place and no journal line.
void TstGoods::saveOntoGoneRow_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("goods") << "sp";
    QTest::newRow("category") << "lb";
}

void TstGoods::saveOntoGoneRow() {
    QFETCH(QString, table);
    TestDb db;
    if (table == "sp") insertGoods({{"lb", "饮料"}, {"ppgg", "可乐"}, {"txm", "KL"}, {"dw", "瓶"}, {"jj", "2"}});
    else TestDb::exec("insert into lb (lb) values ('饮料')");
    // The id is read before the row is deleted, so the save below targets a row that no longer
    // exists.
    const qint64 id = TestDb::scalar("select id from " + table).toLongLong();
    TestDb::exec("delete from " + table);
    const auto save = [&] {
        if (table == "sp") return Catalogue::saveEntry({"饮料", "可乐", "KL", "瓶", {}, {}, {{"jj", D("3")}}}, id);
        return Words::save({"lb", "lb", "商品类别不可为空！", "商品类别不可重复！"}, "零食", id);
    };
    // Both the goods save and the category save must throw Db::Error for a gone id, rather than
    // insert a new row.
    QVERIFY_THROWS_EXCEPTION(Db::Error, save());
    QCOMPARE(TestDb::count(table), 0);
    QCOMPARE(TestDb::count("czrz"), 0);
}

void TstGoods::modifyKeepsCodeAndCloses() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    dm()->AQsp1->setSql("select * from sp order by id");
    dm()->AQsp1->open();
    dm()->AQsp1->setRecNo(0);
    // The editor is built over AQsp1 at record 0, which is the id 1 cola row.
    TFtjsp1 ed(nullptr, dm()->AQsp1);
    ed.prepareModify();
    QCOMPARE(ed.windowTitle(), QStringLiteral("修改商品资料"));
    QCOMPARE(ed.mode(), QStringLiteral("修改"));
    // In modify mode the fields load from the row. The stored code is kept, the cost reads "2.1",
    // and the blank purchase price shows the box default "0".
    QCOMPARE(ed.field("txm")->text(), QStringLiteral("KKKL500ML"));   // not the automatic code
    QCOMPARE(ed.field("kcjg")->text(), QStringLiteral("2.1"));
    QCOMPARE(ed.field("jj")->text(), QStringLiteral("0"));
    ed.show();
    setBox(ed.field("kcsl"), "10");
    // Modify mode makes no duplicate check: renaming onto another article is accepted.
    setBox(ed.field("ppgg"), "百事可乐");
    setBox(ed.field("txm"), "BSKL");
    // Saving in modify mode recomputes the stock value and closes the editor. Here the quantity 10
    // times the cost 2.1 gives 21.
    ed.saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QVERIFY(!ed.isVisible());
    QCOMPARE(column("ppgg", "where id=1"), QStringList{"百事可乐"});
    QCOMPARE(column("kcje", "where id=1"), QStringList{"21"});
    // Four rows remain, so the modify updated the existing row and added none.
    QCOMPARE(TestDb::count("sp"), 4);
}

void TstGoods::categoryAndUnitLists() {
    TestDb db;
    MsgScript msgs;
    TestDb::exec("insert into lb (lb) values ('饮料'), ('食品')");
    TestDb::exec("insert into dw (dw) values ('瓶')");
    auto ed = addEditor();
    QString listShown;
    // Enter in the empty category field opens the category list; choose its second row.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<WordList*>(QApplication::activeModalWidget());
        if (!list) return;
        listShown = list->objectName();
        // Row 1 of the category dataset is 食品, as the check below confirms.
        dm()->AQlb1->setRecNo(1);
        list->button("xuan")->click();
    });
    ed->field("lb")->setFocus();
    pressKey(ed->field("lb"), Qt::Key_Return);
    QCOMPARE(listShown, QStringLiteral("TFlb1"));
    QCOMPARE(ed->field("lb")->text(), QStringLiteral("食品"));
    // Filled, Enter moves on to the name.
    QApplication::setActiveWindow(ed.get());
    ed->field("lb")->setFocus();
    pressKey(ed->field("lb"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ed->field("ppgg"));
    // The unit button opens the unit list; Esc leaves the field as it was.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<WordList*>(QApplication::activeModalWidget());
        if (!list) return;
        listShown = list->objectName();
        list->grid()->setFocus();
        // Esc closes the unit list without choosing, so the unit box stays empty and no message
        // appears.
        pressKey(list->grid(), Qt::Key_Escape);
    });
    ed->unitButton()->click();
    QCOMPARE(listShown, QStringLiteral("TFdw1"));
    QCOMPARE(ed->field("dw")->text(), QString());
    QCOMPARE(msgs.texts(), QStringList());
}

// ------------------------------------------------------------------ list window

void TstGoods::listLoadsByNameWithCount() {
    TestDb db;
    insertShelf();
    auto w = openGoodsList();
    // Pinyin order of the names: ao, bai, ke, O.
    QCOMPARE(shown(w->dataset(), "ppgg"),
             (QStringList{"奥利奥饼干", "百事可乐", "可口可乐500ml", "O'Brien 100%棉毛巾"}));
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：4"));
    // The tree has a fixed root, and its children come from the lb table, not from the goods' own
    // categories.
    QCOMPARE(w->tree()->root()->text(0), QStringLiteral("全部类别"));
    QCOMPARE(w->tree()->root()->childCount(), 0);   // no rows in lb in this fixture
}

void TstGoods::treeFilters() {
    TestDb db;
    insertShelf();
    TestDb::exec("insert into lb (lb) values ('饮料'), ('食品'), ('空类')");
    auto w = openGoodsList();
    // Only the three lb rows become nodes. 空类 has no goods, and 日用品, which a shelf row uses, has
    // no node because it is not in lb.
    QCOMPARE(w->tree()->root()->childCount(), 3);
    w->tree()->click(w->tree()->node("饮料"));
    QCOMPARE(shown(w->dataset(), "ppgg"), (QStringList{"百事可乐", "可口可乐500ml"}));
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：2"));
    w->tree()->click(w->tree()->node("空类"));
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：0"));
    // Clicking the root removes the filter and brings back the name order.
    w->tree()->click(w->tree()->root());
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：4"));
    QCOMPARE(w->dataset()->textAt(0, "ppgg"), QStringLiteral("奥利奥饼干"));
}

void TstGoods::deleteAndEmptyMessages() {
    TestDb db;
    MsgScript msgs;
    insertGoods({{"lb", "饮料"}, {"ppgg", "可乐"}, {"txm", "KL"}, {"dw", "瓶"}});
    auto w = openGoodsList();
    // Answering no to the delete question leaves the row in place.
    msgs.answer(false);
    w->button("chu")->click();
    QCOMPARE(msgs.last(), QStringLiteral("确定要删除此商品么？\n\n一旦删除，对应的库存资料也会删除"));
    QCOMPARE(msgs.lastKind(), Msg::Kind::Question);
    QCOMPARE(TestDb::count("sp"), 1);
    // The menu's delete action removes the row, and the count label follows.
    w->deleteAction()->trigger();
    QCOMPARE(TestDb::count("sp"), 0);
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：0"));
    msgs.clear();
    w->button("chu")->click();
    // With nothing listed, both delete and modify refuse with a Warning, one message each.
    w->button("xiu")->click();
    QCOMPARE(msgs.texts(), (QStringList{"没有商品可删除！", "没有商品可修改！"}));
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
}

void TstGoods::guardWhenNotOpen() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    auto w = openGoodsList();
    // Closing the list's dataset makes each of these buttons stop at the same warning. The row
    // count check afterwards shows that none of them deleted anything.
    w->dataset()->close();
    for (const char* b : {"daoru", "xiu", "chu", "dayin", "daochu"}) {
        msgs.clear();
        w->button(QLatin1String(b))->click();
        QCOMPARE(msgs.texts(), QStringList{"数据表未打开，请先查询！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    }
    QCOMPARE(TestDb::count("sp"), 4);
}

void TstGoods::batchPinyinOnShownRows() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    TestDb::exec("update sp set txm='X'");
    // A barcode stays: the scanner finds the article by it.
    TestDb::exec("update sp set txm='6901234567892' where ppgg='百事可乐'");
    TestDb::exec("insert into lb (lb) values ('饮料')");
    auto w = openGoodsList();
    // The filter leaves only the two 饮料 rows shown, which are ids 1 and 2.
    w->tree()->click(w->tree()->node("饮料"));
    const QString question = QStringLiteral("确定要为列表中的商品批量生成拼音码吗？\n\n纯数字的编码（条码）保持不变");
    msgs.answer(false);
    w->pinyinAction()->trigger();
    QCOMPARE(msgs.texts(), QStringList{question});
    // After a no, the codes are unchanged.
    QCOMPARE(column("txm"), (QStringList{"X", "6901234567892", "X", "X"}));
    msgs.clear();
    w->pinyinAction()->trigger();
    QCOMPARE(msgs.texts(), QStringList{question});
    // The accepted run rebuilds codes only for the shown rows. Row 1 gets its pinyin code, the
    // all-digit code of row 2 stays, and rows 3 and 4, which lie outside the filter, keep X.
    QCOMPARE(column("txm"), (QStringList{"KKKL500ML", "6901234567892", "X", "X"}));
}

// Goods added in the editor and a category added in the category list show in the goods list
// at once: its count and its tree follow, the category chosen staying chosen.
void TstGoods::listFollowsOtherWindows() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    auto w = openGoodsList();
    QString caption;
    // The editor opens modally from the 新增 button. The timer fills it, saves it and closes it from
    // inside that modal loop.
    QTimer::singleShot(0, [&] {
        auto* ed = qobject_cast<TFtjsp1*>(QApplication::activeModalWidget());
        if (!ed) return;
        caption = ed->windowTitle();
        fillRequired(*ed, "雪碧", {}, "瓶");
        ed->saveButton()->click();
        ed->closeButton()->click();
    });
    w->button("xin")->click();
    QCOMPARE(caption, QStringLiteral("新增商品资料"));
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(w->dataset()->recordCount(), 5);
    // The new row is appended at index 4 instead of being sorted into place by name.
    QCOMPARE(w->dataset()->textAt(4, "ppgg"), QStringLiteral("雪碧"));   // at the end of the grid
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：5"));

    TestDb::exec("insert into lb (lb) values ('饮料')");
    // The category is inserted behind the window's back, so the tree is rebuilt by hand before its
    // node is clicked.
    w->tree()->build();
    w->tree()->click(w->tree()->node("饮料"));
    TFlb1 categories(nullptr);
    std::unique_ptr<WordEditor> ed(categories.makeEditor(ModeAdd));
    ed->box()->setText("茶叶");
    // Saving a category through the category list's editor adds its node to the goods tree without
    // a rebuild, and the selected 饮料 node stays selected.
    ed->save();
    QVERIFY(w->tree()->node("茶叶"));
    QCOMPARE(w->tree()->currentItem(), w->tree()->node("饮料"));
    // Goods deleted elsewhere leave the list.
    Catalogue::remove(w->dataset()->integer("id"));
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：2"));
}

void TstGoods::printFillsGoodsTable() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    // The shop name stored in danwei is put in front of the report title.
    TestDb::exec("update danwei set mcdy=?", {"好邻居便利店"});
    auto w = openGoodsList();
    w->tree()->click(w->tree()->root());
    w->dataset()->setSort("ppgg DESC");
    QString title;
    QStringList names;
    DialogScript dialogs;
    // The handler runs when the print preview opens and reads the filled report form while it is
    // still there.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) {
        const Print::ReportForm& f = Print::form("TFdysp1");
        title = f.title();
        for (int r = 0; r < f.rows()->count(); ++r) names << f.rows()->text(r, "ppgg");
        QVERIFY(p.pageCount() >= 1);
    });
    w->button("dayin")->click();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(title, QStringLiteral("好邻居便利店商品资料表"));
    // The rows as listed, in their current sort.
    QCOMPARE(names, (QStringList{"O'Brien 100%棉毛巾", "可口可乐500ml", "百事可乐", "奥利奥饼干"}));
}

void TstGoods::exportWritesFile() {
    TestDb db;
    MsgScript msgs;
    insertShelf();
    QTemporaryDir out;
    // Exports go to the temporary folder. The folder is reset to {} right after, so no later test
    // writes into the deleted directory.
    GridExport::setFolder(out.path());
    QString opened;
    DialogScript dialogs;
    auto w = openGoodsList();
    w->button("daochu")->click();
    opened = dialogs.openedFiles().value(0);
    GridExport::setFolder({});
    QCOMPARE(msgs.texts(), QStringList());
    QVERIFY(QFileInfo(opened).isFile());
    QVERIFY(opened.startsWith(out.path()));
}

// ------------------------------------------------------------------ query dialog

void TstGoods::query_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stock");
    QTest::addColumn<QStringList>("names");
    const QStringList all = {"奥利奥饼干", "百事可乐", "可口可乐500ml", "O'Brien 100%棉毛巾"};
    // The stock index means 0 for all, 1 for above zero, 2 for zero and 3 for below zero.
    // Fragments match anywhere in the text, and codes match regardless of letter case. Given
    // conditions must all hold, and % and _ match only themselves, so 可_ finds nothing.
    QTest::newRow("nothing typed") << "" << "" << "" << 0 << all;
    QTest::newRow("category fragment") << "饮" << "" << "" << 0 << QStringList{"百事可乐", "可口可乐500ml"};
    QTest::newRow("code, lower case") << "" << "kl" << "" << 0 << QStringList{"百事可乐", "可口可乐500ml"};
    QTest::newRow("name fragment") << "" << "" << "可乐" << 0 << QStringList{"百事可乐", "可口可乐500ml"};
    QTest::newRow("all three") << "饮料" << "KKKL" << "500" << 0 << QStringList{"可口可乐500ml"};
    QTest::newRow("stock above zero") << "" << "" << "" << 1 << QStringList{"可口可乐500ml", "O'Brien 100%棉毛巾"};
    QTest::newRow("stock zero") << "" << "" << "" << 2 << QStringList{"百事可乐"};
    QTest::newRow("stock below zero") << "" << "" << "" << 3 << QStringList{"奥利奥饼干"};
    QTest::newRow("apostrophe") << "" << "" << "O'B" << 0 << QStringList{"O'Brien 100%棉毛巾"};
    QTest::newRow("percent is literal") << "" << "" << "0%" << 0 << QStringList{"O'Brien 100%棉毛巾"};
    QTest::newRow("percent alone") << "" << "%" << "" << 0 << QStringList{"O'Brien 100%棉毛巾"};
    QTest::newRow("underscore is literal") << "" << "" << "可_" << 0 << QStringList{};
    QTest::newRow("no match") << "" << "" << "雪碧" << 0 << QStringList{};
}

void TstGoods::query() {
    QFETCH(QString, category);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, stock);
    QFETCH(QStringList, names);
    TestDb db;
    MsgScript msgs;
    insertShelf();
    // Rows without a category, code or name are never listed by a query.
    insertGoods({{"lb", ""}, {"ppgg", "无类别可乐"}, {"txm", "WLBKL"}, {"dw", "瓶"}});
    insertGoods({{"lb", "饮料"}, {"ppgg", ""}, {"txm", "NONAME"}, {"dw", "瓶"}});
    auto w = openGoodsList();
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：6"));
    // The query dialog comes from the list window and is owned here. A query hides it and reloads
    // the list's dataset.
    std::unique_ptr<TFcxsp1> q(w->makeQuery());
    q->show();
    QCOMPARE(q->windowTitle(), QStringLiteral("按条件查询"));
    typeInto(q->categoryBox(), category);
    typeInto(q->codeBox(), code);
    typeInto(q->nameBox(), name);
    q->stockList()->setCurrentIndex(stock);
    q->queryButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QVERIFY(!q->isVisible());
    QCOMPARE(shown(w->dataset(), "ppgg"), names);
    QCOMPARE(w->countLabel()->text(), QStringLiteral("记录数：%1").arg(names.size()));
}

void TstGoods::queryDialogKeys() {
    TestDb db;
    insertShelf();
    TFcxsp1 q("sp");
    // These values are set before show, which must clear them.
    q.categoryBox()->setText("旧");
    q.stockList()->setCurrentIndex(2);
    q.show();
    QApplication::setActiveWindow(&q);
    // Shown afresh: empty boxes, "全部", focus in the category.
    QCOMPARE(q.categoryBox()->text(), QString());
    QCOMPARE(q.stockList()->currentText(), QStringLiteral("全部"));
    QCOMPARE(QApplication::focusWidget(), q.categoryBox());
    // Enter moves focus from the category to the code, then to the name, then to the stock list.
    pressKey(q.categoryBox(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), q.codeBox());
    pressKey(q.codeBox(), Qt::Key_Return);
    typeInto(q.nameBox(), "可乐");
    pressKey(q.nameBox(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), q.stockList());
    pressKey(q.stockList(), Qt::Key_Return);   // Enter in the list queries
    QVERIFY(!q.isVisible());
    // The fragment 可乐 matches two names. The query fills AQsp1, the dataset the goods list uses.
    QCOMPARE(dm()->AQsp1->recordCount(), 2);
}

void TstGoods::stockQuery_data() {
    QTest::addColumn<bool>("prices");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("rows");
    // In the first row, quantity 24 + 0 − 2 + 5 = 27 and value 50.4 + 40 = 90.4. The fragment row
    // counts only the two colas, giving 24 and 50.4. With prices hidden the value comes back
    // empty, and with nothing found both totals are "0".
    QTest::newRow("all, prices shown") << true << "" << "27" << "90.4" << 4;
    QTest::newRow("fragment") << true << "可乐" << "24" << "50.4" << 2;
    QTest::newRow("prices hidden") << false << "" << "27" << "" << 4;
    QTest::newRow("nothing found") << true << "雪碧" << "0" << "0" << 0;
}

void TstGoods::stockQuery() {
    QFETCH(bool, prices);
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(QString, value);
    QFETCH(int, rows);
    TestDb db;
    MsgScript msgs;
    insertShelf();
    // The second argument decides whether prices are shown, which decides whether a value total is
    // reported.
    Session::set("系统管理员", prices, false);
    dm()->AQsp1->setSql("select * from sp");
    dm()->AQsp1->open();
    TFcxsp1 q("kc");
    // Starting from "unset" makes a callback that never ran show up as a failed comparison.
    QString gotQuantity = "unset", gotValue = "unset";
    q.onStockTotals = [&](const QString& qn, const QString& v) { gotQuantity = qn; gotValue = v; };
    q.show();
    typeInto(q.nameBox(), name);
    q.queryButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(gotQuantity, quantity);
    QCOMPARE(gotValue, value);
    // The stock list's dataset holds the rows, by name; the goods list's is untouched.
    QCOMPARE(dm()->AQkcfx1->recordCount(), rows);
    Dataset* listed = dm()->AQkcfx1;
    for (int r = 1; r < listed->recordCount(); ++r)
        QVERIFY(Collation::compare(listed->valueAt(r - 1, listed->fieldIndex("ppgg")).toString(),
                                   listed->valueAt(r, listed->fieldIndex("ppgg")).toString()) <= 0);
    // The stock query writes its rows to AQkcfx1, and AQsp1 keeps the four rows opened above.
    QCOMPARE(dm()->AQsp1->recordCount(), 4);
}

// ------------------------------------------------------------------ pictures for the README

void TstGoods::screenshots() {
    // KXR_SCREENSHOTS=<folder> writes goods-list.png and goods-editor.png there.
    const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
    // The test is skipped unless the variable names a folder, so normal runs write no files.
    if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README pictures");
    TestDb db;
    TestDb::exec("insert into lb (lb) values ('饮料'), ('食品'), ('日用品'), ('烟酒')");
    TestDb::exec("insert into dw (dw) values ('瓶'), ('盒'), ('包'), ('条')");
    const QList<Row> shelf = {
        {{"lb", "饮料"}, {"ppgg", "可口可乐 500ml"}, {"txm", "KKKL 500ML"}, {"dw", "瓶"}, {"jj", "2.1"},
         {"xjpf", "2.5"}, {"xjls", "3"}, {"kcsl", "48"}, {"kcjg", "2.1"}, {"kcje", "100.8"}},
        {{"lb", "饮料"}, {"ppgg", "农夫山泉 550ml"}, {"txm", "NFSQ 550ML"}, {"dw", "瓶"}, {"jj", "1.2"},
         {"xjpf", "1.5"}, {"xjls", "2"}, {"kcsl", "120"}, {"kcjg", "1.2"}, {"kcje", "144"}},
        {{"lb", "食品"}, {"ppgg", "奥利奥饼干"}, {"txm", "ALABG"}, {"dw", "盒"}, {"jj", "6.8"},
         {"xjpf", "7.5"}, {"xjls", "8.5"}, {"kcsl", "30"}, {"kcjg", "6.8"}, {"kcje", "204"}},
        {{"lb", "食品"}, {"ppgg", "康师傅红烧牛肉面"}, {"txm", "KSFHSNRM"}, {"dw", "包"}, {"jj", "2.6"},
         {"xjpf", "3"}, {"xjls", "3.5"}, {"kcsl", "60"}, {"kcjg", "2.6"}, {"kcje", "156"}},
        {{"lb", "日用品"}, {"ppgg", "洁柔抽纸"}, {"txm", "JRCZ"}, {"dw", "包"}, {"jj", "4.5"}, {"xjpf", "5"},
         {"xjls", "6"}, {"kcsl", "25"}, {"kcjg", "4.5"}, {"kcje", "112.5"}, {"ms", "三层 130抽"}},
        {{"lb", "烟酒"}, {"ppgg", "青岛啤酒 330ml"}, {"txm", "QDPJ 330ML"}, {"dw", "瓶"}, {"jj", "3.2"},
         {"xjpf", "3.8"}, {"xjls", "5"}, {"kcsl", "0"}, {"kcjg", "3.2"}, {"kcje", "0"}, {"bz", "待补货"}}};
    for (const Row& r : shelf) insertGoods(r);
    QDir().mkpath(folder);

    TFsp1 list;
    list.resize(1000, 420);
    list.show();
    list.tree()->click(list.tree()->root());
    list.tree()->setCurrentItem(list.tree()->node("食品"));
    list.tree()->setCurrentItem(list.tree()->root());
    list.grid()->selectRow(0);
    // Pending events are processed first, so the window is laid out and painted before it is
    // grabbed.
    QApplication::processEvents();
    QVERIFY(list.grab().save(folder + "/goods-list.png"));

    list.dataset()->setRecNo(3);
    // The editor opens in modify mode over the list's dataset at record 3, the row loaded into its
    // fields.
    TFtjsp1 ed(nullptr, list.dataset());
    ed.prepareModify();
    ed.show();
    QApplication::processEvents();
    QVERIFY(ed.grab().save(folder + "/goods-editor.png"));
}

// This creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TstGoods)
#include "tst_goods.moc"
