// Goods categories and units: the twin list windows and their add/rename dialogs, driven
// through their named controls. Where the two behave alike, one table of cases runs both.
#include "ui/master/categories.h"

#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Only lb maps to categories; any other name, here dw, gives units.
const WordKind& kindOf(const QString& table) { return table == "lb" ? categoryKind() : unitKind(); }

// Reads the table directly through a fresh dataset ordered by id, so it shows what was saved, in
// entry order, whatever the window's dataset holds or however it sorts; the column shares the
// table's name.
QStringList stored(const QString& table) {
    QStringList words;
    Dataset probe("probe");
    probe.add(QStringLiteral("select %1 from %1 order by id").arg(table));
    probe.open();
    for (int r = 0; r < probe.recordCount(); ++r) words << probe.textAt(r, 0);
    return words;
}

// Reads a dataset as it stands, in its current order and without reopening it, to check what the
// grid shows.
QStringList shown(const Dataset* ds, const QString& field) {
    QStringList words;
    for (int r = 0; r < ds->recordCount(); ++r) words << ds->textAt(r, field);
    return words;
}

// Each word is bound as a parameter, so quotes and percent signs go in unchanged.
void insertWords(const QString& table, const QStringList& words) {
    for (const QString& w : words) TestDb::exec(QStringLiteral("insert into %1 (%1) values (?)").arg(table), {w});
}

// The window is shown and made active so key presses and focus checks reach it; the returned
// pointer owns it.
std::unique_ptr<WordList> openList(const QString& table, QLineEdit* target) {
    auto w = std::make_unique<WordList>(kindOf(table), target);
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Shows and activates the box's window first, so the box can take focus before the keys are typed.
void typeInto(QLineEdit* box, const QString& text) {
    box->window()->show();
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    typeText(box, text);
}

} // namespace

class TstCategories : public QObject {
    Q_OBJECT
private slots:
    void bothKinds_data();
    void addTrimsAndRefusesRepeats_data();
    void addTrimsAndRefusesRepeats();
    // Tests with only a table column reuse bothKinds_data, so each runs once for categories and
    // once for units.
    void emptyWordRefused_data() { bothKinds_data(); }
    void emptyWordRefused();
    void addModeStaysOpenAndAppends_data() { bothKinds_data(); }
    void addModeStaysOpenAndAppends();
    void addButtonOpensTheDialog();
    void renameToExistingWordAccepted_data() { bothKinds_data(); }
    void renameToExistingWordAccepted();
    void chooseWritesTarget_data() { bothKinds_data(); }
    void chooseWritesTarget();
    void emptyListMessages_data() { bothKinds_data(); }
    void emptyListMessages();
    void deleteAsksAndLeavesGoods_data() { bothKinds_data(); }
    void deleteAsksAndLeavesGoods();
    void titleClickCycle();
    void unitTitleDoesNotSort();
};

void TstCategories::bothKinds_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("categories") << "lb";
    QTest::newRow("units") << "dw";
}

void TstCategories::addTrimsAndRefusesRepeats_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("again");
    // typed is what the user enters, stored is what must land in the table, and again is a repeat
    // that differs only in blanks or Latin case and must be refused.
    QTest::newRow("unit with blanks") << "dw" << "  瓶  " << "瓶" << " 瓶";
    QTest::newRow("category") << "lb" << "饮料" << "饮料" << "饮料 ";
    QTest::newRow("latin case ignored") << "dw" << "KG" << "KG" << "kg";
    QTest::newRow("apostrophe, percent") << "lb" << "O'Neil 50%" << "O'Neil 50%" << "o'neil 50%";
}

void TstCategories::addTrimsAndRefusesRepeats() {
    QFETCH(QString, table);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, again);
    TestDb db;
    MsgScript msgs;
    QLineEdit target;
    auto list = openList(table, &target);
    // The editor is made in add mode, which stays open after saving, so the same editor takes the
    // repeat.
    WordEditor* ed = list->makeEditor(ModeAdd);
    QCOMPARE(ed->windowTitle(), kindOf(table).addCaption);
    typeInto(ed->box(), typed);
    ed->saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(::stored(table), QStringList{stored});

    // The repeat is refused with a warning, nothing is written, and focus goes back to the box for
    // another try.
    typeInto(ed->box(), again);
    ed->saveButton()->click();
    QCOMPARE(msgs.last(), kindOf(table).list().duplicateText);
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QCOMPARE(::stored(table), QStringList{stored});
    QCOMPARE(QApplication::focusWidget(), ed->box());
    // The grid's dataset shows what was saved, no reload needed.
    QCOMPARE(shown(kindOf(table).dataset(), table), QStringList{stored});
}

void TstCategories::emptyWordRefused() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    QLineEdit target;
    auto list = openList(table, &target);
    WordEditor* ed = list->makeEditor(ModeAdd);
    // Blanks trim to an empty word, which brings an info message, no row, and focus kept in the
    // box.
    typeInto(ed->box(), "   ");
    pressKey(ed->box(), Qt::Key_Return);   // Enter in the field saves
    QCOMPARE(msgs.texts(), QStringList{kindOf(table).list().emptyText});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(TestDb::count(table), 0);
    QCOMPARE(QApplication::focusWidget(), ed->box());
}

void TstCategories::addModeStaysOpenAndAppends() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    insertWords(table, {"甲", "乙"});
    QLineEdit target;
    auto list = openList(table, &target);
    WordEditor* ed = list->makeEditor(ModeAdd);
    // In add mode each save keeps the dialog open with an empty box; Escape then closes it.
    for (const QString& w : {QStringLiteral("丙"), QStringLiteral("丁")}) {
        typeInto(ed->box(), w);
        pressKey(ed->box(), Qt::Key_Return);
        QVERIFY(ed->isVisible());
        QCOMPARE(ed->box()->text(), QString());
    }
    pressKey(ed->box(), Qt::Key_Escape);
    QVERIFY(!ed->isVisible());
    QCOMPARE(msgs.texts(), QStringList());
    // New rows stand at the end: the list is in entry order.
    const QStringList expected = {"甲", "乙", "丙", "丁"};
    QCOMPARE(shown(kindOf(table).dataset(), table), expected);
    list->reload();
    QCOMPARE(shown(kindOf(table).dataset(), table), expected);
}

void TstCategories::addButtonOpensTheDialog() {
    TestDb db;
    MsgScript msgs;
    QLineEdit target;
    auto list = openList("lb", &target);
    QString caption;
    bool stayedOpen = false;
    // The add button runs the editor modally, so click only returns once the dialog closes. The
    // zero timer fires inside that modal loop, types and saves a word, and ends the loop with
    // Escape.
    QTimer::singleShot(0, [&] {
        auto* ed = qobject_cast<WordEditor*>(QApplication::activeModalWidget());
        if (!ed) return;
        caption = ed->windowTitle();
        QApplication::setActiveWindow(ed);
        ed->box()->setFocus();
        typeText(ed->box(), "日用品");
        pressKey(ed->box(), Qt::Key_Return);
        stayedOpen = ed->isVisible();
        pressKey(ed->box(), Qt::Key_Escape);
    });
    list->button("xin")->click();
    QCOMPARE(caption, QStringLiteral("新增商品类别"));
    QVERIFY(stayedOpen);
    QCOMPARE(::stored("lb"), QStringList{"日用品"});
}

void TstCategories::renameToExistingWordAccepted() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    insertWords(table, {"箱", "盒"});
    QLineEdit target;
    auto list = openList(table, &target);
    // Record 1, counted from 0, is 盒; modify mode fills the box from the current record.
    kindOf(table).dataset()->setRecNo(1);
    WordEditor* ed = list->makeEditor(ModeModify);
    QCOMPARE(ed->windowTitle(), kindOf(table).modifyCaption);
    QCOMPARE(ed->box()->text(), QStringLiteral("盒"));
    ed->show();
    ed->box()->selectAll();
    // Renaming to a word already present, with blanks around it, is accepted after trimming;
    // modify mode closes after saving, which leaves two 箱 rows.
    typeInto(ed->box(), " 箱 ");
    pressKey(ed->box(), Qt::Key_Return);
    QCOMPARE(msgs.texts(), QStringList());
    QVERIFY(!ed->isVisible());
    QCOMPARE(::stored(table), (QStringList{"箱", "箱"}));
}

void TstCategories::chooseWritesTarget() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    insertWords(table, {"个", "O'Neil"});
    QLineEdit target("旧");
    auto list = openList(table, &target);
    // The window uses the kind's dataset, so setting its record picks the row the grid chooses.
    kindOf(table).dataset()->setRecNo(1);
    list->grid()->setFocus();
    pressKey(list->grid(), Qt::Key_Return);   // Enter in the grid chooses
    // Choosing writes the word into target, apostrophe intact, and closes the list.
    QCOMPARE(target.text(), QStringLiteral("O'Neil"));
    QVERIFY(!list->isVisible());

    target.setText("旧");
    auto again = openList(table, &target);
    kindOf(table).dataset()->setRecNo(0);
    // Escape closes the list without touching target.
    pressKey(again->grid(), Qt::Key_Escape);
    QCOMPARE(target.text(), QStringLiteral("旧"));
    QVERIFY(!again->isVisible());
    QCOMPARE(msgs.texts(), QStringList());
}

void TstCategories::emptyListMessages() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    const WordKind& k = kindOf(table);
    QLineEdit target("旧");
    auto list = openList(table, &target);
    // On an empty list each command only warns: xuan, then the modify action, then chu and the
    // delete action, the last two with the same text.
    list->button("xuan")->click();
    list->modifyAction()->trigger();
    list->button("chu")->click();
    list->deleteAction()->trigger();
    QCOMPARE(msgs.texts(), (QStringList{k.noneToChoose, k.noneToModify, k.noneToDelete, k.noneToDelete}));
    for (const auto& m : Msg::log()) QCOMPARE(m.kind, Msg::Kind::Warning);
    QCOMPARE(target.text(), QStringLiteral("旧"));
    QVERIFY(list->isVisible());
}

void TstCategories::deleteAsksAndLeavesGoods() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    const WordKind& k = kindOf(table);
    insertWords(table, {"甲", "乙"});
    TestDb::exec(QStringLiteral("insert into sp (%1, ppgg, txm) values ('乙', '可乐', 'KL')").arg(table));
    QLineEdit target;
    auto list = openList(table, &target);
    k.dataset()->setRecNo(1);
    // The first question is declined, so both words remain.
    msgs.answer(false);
    list->button("chu")->click();
    QCOMPARE(msgs.last(), k.deleteQuestion);
    QCOMPARE(msgs.lastKind(), Msg::Kind::Question);
    QCOMPARE(::stored(table), (QStringList{"甲", "乙"}));
    list->deleteAction()->trigger();   // OK by default
    QCOMPARE(::stored(table), QStringList{"甲"});
    QCOMPARE(shown(k.dataset(), table), QStringList{"甲"});
    // The goods row still holds 乙: deleting a word leaves sp as it was.
    QCOMPARE(TestDb::scalar(QStringLiteral("select %1 from sp").arg(table)).toString(), QStringLiteral("乙"));
}

void TstCategories::titleClickCycle() {
    TestDb db;
    insertWords("lb", {"乙", "甲", "丙"});
    QLineEdit target;
    auto list = openList("lb", &target);
    QHeaderView* h = list->grid()->horizontalHeader();
    // A point inside the first column's title, where each click lands.
    const QPoint onTitle(h->sectionViewportPosition(0) + 10, h->height() / 2);
    // Each click flips the order, starting from ascending, and the title stays bold after every
    // click.
    const QStringList expected[] = {{"丙", "甲", "乙"}, {"乙", "甲", "丙"}, {"丙", "甲", "乙"}};
    const QString sorts[] = {"lb ASC", "lb DESC", "lb ASC"};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, onTitle);
        QCOMPARE(dm()->AQlb1->sortExpr(), sorts[i]);
        QCOMPARE(shown(dm()->AQlb1, "lb"), expected[i]);   // pinyin order: bing, jia, yi
        QVERIFY(list->grid()->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }
}

void TstCategories::unitTitleDoesNotSort() {
    TestDb db;
    insertWords("dw", {"瓶", "包"});
    QLineEdit target;
    auto list = openList("dw", &target);
    QHeaderView* h = list->grid()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
    // A click on the unit list's title sets no sort, so the dataset stays in entry order.
    QCOMPARE(dm()->AQdw1->sortExpr(), QString());
    QCOMPARE(shown(dm()->AQdw1, "dw"), (QStringList{"瓶", "包"}));
}

QTEST_MAIN(TstCategories)
#include "tst_categories.moc"
