// The pickers, driven through their named controls against a test caller that offers
// what a slip, conversion, assembly or money window offers: named boxes, a mode word, a
// line dataset and its totals. Every mode word of the hand-over table is run.
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "ui/master/pickers.h"
#include "ui/master/partywindows.h"

#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"
#include "ui/mdi.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Boxes = QHash<QString, QString>;
// Registering Boxes lets QFETCH carry a box-name-to-text map.
Q_DECLARE_METATYPE(Boxes)

namespace {

// These are the boxes any picker may write; the names ending in 1 receive a whole-item choice and
// those ending in 2 a part choice, while "dh" holds the slip number.
const QStringList BoxNames = {"dh",   "hjsl",  "hjje", "ghs",  "kh",    "bz",  "jsr",   "Edit5", "Edit6",
                              "Edit7", "txm1", "ppgg1", "dw1", "kcsl1", "spid1", "txm2", "ppgg2", "dw2",
                              "kcsl2", "spid2"};

// A window that opens pickers: every box a picker may write, the scan marker, a slip number.
class TestCaller : public QWidget, public PickerCaller {
public:
    // Each box name becomes a child QLineEdit, the scan marker label starts as "sao", and the slip
    // number goes into "dh" so line queries can filter by it.
    explicit TestCaller(const QString& mode, const QString& slip = "CGD20240315001") : mode_(mode) {
        setObjectName("TestCaller");
        for (const QString& n : BoxNames) {
            auto* e = new QLineEdit(this);
            e->setObjectName(n);
        }
        auto* marker = new QLabel("sao", this);
        marker->setObjectName(ScanMarkerBox);
        box("dh")->setText(slip);
    }
    // The const_cast is needed because the interface method is const but has to return a writable
    // widget.
    QWidget* callerWindow() const override { return const_cast<TestCaller*>(this); }
    QString pickerMode() const override { return mode_; }
    // The lookup uses the object name, so it returns null for any name that is not in BoxNames.
    QLineEdit* box(const QString& name) const { return findChild<QLineEdit*>(name); }
    // What the boxes hold, the empty ones left out (the slip number too).
    Boxes written() const {
        // Leaving empty boxes and the slip number out lets each expected map list only what a
        // picker wrote.
        Boxes b;
        for (const QString& n : BoxNames)
            if (n != "dh" && !box(n)->text().isEmpty()) b.insert(n, box(n)->text());
        return b;
    }
    // Opens the slip's working lines, as a slip window in new mode does.
    void openLines() {
        // The caller's line dataset is opened on the rows of this slip marked bj='dz', in the line
        // table that the mode selects.
        Dataset* ds = lineDataset();
        ds->setSql(QStringLiteral("SELECT * FROM %1 where dh=? and bj='dz'").arg(tableOf(mode_)), {box("dh")->text()});
        ds->open();
    }
    static QString tableOf(const QString& mode) {
        // "tjcg" maps to cgglc and "tjrk" to rkglc; every other word, "tjxs" and "tjpf" among
        // them, maps to xsglc.
        return mode == "tjcg" ? "cgglc" : mode == "tjrk" ? "rkglc" : "xsglc";
    }
    QString mode_;
};

void insert(const QString& table, const Boxes& row) {
    QStringList cols;
    QVariantList vals;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        // Columns that Dataset treats as decimal are stored as the parsed Decimal's raw integer,
        // so the picker reads them back in its own format.
        if (Dataset::isDecimalName(it.key())) vals << qlonglong(Decimal::parse(it.value()).value().raw());
        else vals << it.value();
    }
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table, cols.join(','), QStringList(cols.size(), "?").join(',')),
                 vals);
}

void insertFixture() {
    // One row each of supplier, customer and employee, plus one goods row that carries prices and
    // a stock of 24; being the first goods row, it is the one expected as spid "1".
    insert("ghs", {{"mc", "华润饮料厂"}, {"lxdz", "工业路8号"}, {"lxdh", "0571-1"}});
    insert("kh", {{"mc", "张三"}, {"lxdz", "某路1号"}, {"lxdh", "123"}});
    insert("yg", {{"xm", "李四"}});
    insert("sp", {{"lb", "饮料"}, {"ppgg", "可口可乐"}, {"txm", "KKKL"}, {"dw", "瓶"}, {"jj", "2.1"},
                  {"xjpf", "2.5"}, {"xjls", "3"}, {"kcsl", "24"}, {"kcjg", "2.05"}});
}

// An unknown picker name gives a null pointer.
std::unique_ptr<Picker> makePicker(const QString& name) {
    if (name == "TFsp3") return std::make_unique<TFsp3>();
    if (name == "TFghs2") return std::make_unique<TFghs2>();
    if (name == "TFkh2") return std::make_unique<TFkh2>();
    if (name == "TFyg2") return std::make_unique<TFyg2>();
    return nullptr;
}

void showPicker(Picker& p) {
    p.show();
    // Making the picker the active window lets the key presses and focus checks reach it.
    QApplication::setActiveWindow(&p);
}

QStringList shown(const Dataset* ds, const QString& field) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) out << ds->textAt(r, field);
    return out;
}

void typeInto(QLineEdit* box, const QString& text) {
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    typeText(box, text);
}

// Flushing deferred deletes destroys the pickers that closed with deleteLater, so a later
// instance() check can see null.
void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The stored working lines of a line table, oldest first.
QList<Boxes> lines(const QString& table) {
    // Rows are read in id order so that the newest line comes last; the id itself is dropped so
    // comparisons ignore generated keys.
    QList<Boxes> out;
    Dataset probe("probe");
    probe.add(QStringLiteral("select * from %1 order by id").arg(table));
    probe.open();
    for (int r = 0; r < probe.recordCount(); ++r) {
        Boxes b;
        for (const QString& f : probe.fieldNames())
            if (f != "id") b.insert(f, probe.textAt(r, f));
        out << b;
    }
    return out;
}

} // namespace

class TstPickers : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void modalHandOver_data();
    void modalHandOver();
    void nothingToChoose_data();
    void nothingToChoose();
    void searchTakesTextLiterally_data();
    void searchTakesTextLiterally();
    void employeeWithoutNameHidden();
    void goodsTreeFiltersAndEmptiesSearch();
    void scanMarkerResetOnClose_data();
    void scanMarkerResetOnClose();
    void addOpensPartyEditor_data();
    void addOpensPartyEditor();

    void slipLine_data();
    void slipLine();
    void enterInSearchAppendsFirstMatch();
    void bringForwardKeepsSearchSortAndOwner();
    void slipPickerAddsGoods();
    void oneWorkWindowInTheMainWindow();
};

void TstPickers::cleanup() {
    // Closing the shared slip picker and deleting it stops one test's picker, with its mode and
    // owner, from carrying into the next test.
    TFsp2::closeOpen();
    dropDeleted();
}

// ------------------------------------------------------------------ modal pickers

void TstPickers::modalHandOver_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Boxes>("expected");
    QTest::newRow("supplier tjcg") << "TFghs2" << "tjcg" << Boxes{{"ghs", "华润饮料厂"}};
    QTest::newRow("customer tjxs") << "TFkh2" << "tjxs" << Boxes{{"kh", "张三"}};
    // For the "tjpf" word the customer picker also writes address and telephone joined with no
    // separator into "bz": "某路1号" followed by "123".
    QTest::newRow("customer tjpf") << "TFkh2" << "tjpf" << Boxes{{"kh", "张三"}, {"bz", "某路1号123"}};
    // The employee picker writes "jsr" for every one of these seven words.
    for (const char* m : {"tjcg", "tjxs", "tjpf", "tjrk", "tjfkfx", "tjskfx", "tjszfx"})
        QTest::addRow("employee %s", m) << "TFyg2" << m << Boxes{{"jsr", "李四"}};
    QTest::newRow("goods kchs") << "TFsp3" << "kchs"
                                << Boxes{{"Edit5", "KKKL"}, {"Edit6", "可口可乐"}, {"Edit7", "瓶"}};
    // "zu1" and "chai1" fill the boxes ending in 1 and "zu2" and "chai2" those ending in 2; stock
    // comes from kcsl and spid from the goods id.
    const Boxes whole = {{"txm1", "KKKL"}, {"ppgg1", "可口可乐"}, {"dw1", "瓶"}, {"kcsl1", "24"}, {"spid1", "1"}};
    const Boxes part = {{"txm2", "KKKL"}, {"ppgg2", "可口可乐"}, {"dw2", "瓶"}, {"kcsl2", "24"}, {"spid2", "1"}};
    QTest::newRow("goods zu1") << "TFsp3" << "zu1" << whole;
    QTest::newRow("goods chai1") << "TFsp3" << "chai1" << whole;
    QTest::newRow("goods zu2") << "TFsp3" << "zu2" << part;
    QTest::newRow("goods chai2") << "TFsp3" << "chai2" << part;
    // A word the picker does not serve: it closes and writes nothing.
    QTest::newRow("supplier, sales word") << "TFghs2" << "tjxs" << Boxes{};
    QTest::newRow("customer, purchase word") << "TFkh2" << "tjcg" << Boxes{};
    QTest::newRow("employee, conversion word") << "TFyg2" << "kchs" << Boxes{};
    QTest::newRow("goods, slip word") << "TFsp3" << "tjcg" << Boxes{};
    QTest::newRow("no word") << "TFyg2" << "" << Boxes{};
}

void TstPickers::modalHandOver() {
    QFETCH(QString, picker);
    QFETCH(QString, mode);
    QFETCH(Boxes, expected);
    TestDb db;
    MsgScript msgs;
    insertFixture();
    TestCaller caller(mode);
    auto p = makePicker(picker);
    p->setCaller(&caller);
    // The caller's word is written straight into the mode label, which must stay hidden once the
    // picker is shown.
    p->modeLabel()->setText(mode);   // the caller writes its word into xzbj
    showPicker(*p);
    QVERIFY(!p->modeLabel()->isVisible());
    p->grid()->setFocus();
    // The grid's current row is the fixture's only row, and Return chooses it.
    pressKey(p->grid(), Qt::Key_Return);   // Enter in the grid chooses
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(caller.written(), expected);
    QVERIFY(!p->isVisible());
    QCOMPARE(p->result(), int(QDialog::Accepted));
}

void TstPickers::nothingToChoose_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("message");
    QTest::newRow("goods") << "TFsp3" << "没有商品可选择！";
    QTest::newRow("supplier") << "TFghs2" << "没有厂商可选择！";
    QTest::newRow("customer") << "TFkh2" << "没有客户可选择！";
    QTest::newRow("employee") << "TFyg2" << "没有员工可选择！";
}

// With an empty database, pressing choose gives the picker's own warning and leaves it open.
void TstPickers::nothingToChoose() {
    QFETCH(QString, picker);
    QFETCH(QString, message);
    TestDb db;
    MsgScript msgs;
    TestCaller caller("tjcg");
    auto p = makePicker(picker);
    p->setCaller(&caller);
    p->setMode("tjcg");
    showPicker(*p);
    p->chooseButton()->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QVERIFY(p->isVisible());
}

void TstPickers::searchTakesTextLiterally_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("names");
    const QStringList companies = {"O'Neil 5%", "O'Neil 50", "华润饮料厂"};
    QTest::newRow("supplier apostrophe") << "TFghs2" << "O'" << "mc" << QStringList{"O'Neil 5%", "O'Neil 50"};
    QTest::newRow("supplier percent") << "TFghs2" << "5%" << "mc" << QStringList{"O'Neil 5%"};
    // A lone "%" lists only the name that contains a percent sign, not all three.
    QTest::newRow("customer percent") << "TFkh2" << "%" << "mc" << QStringList{"O'Neil 5%"};
    QTest::newRow("customer fragment") << "TFkh2" << "neil" << "mc" << QStringList{"O'Neil 5%", "O'Neil 50"};
    QTest::newRow("employee apostrophe") << "TFyg2" << "'" << "xm" << QStringList{"O'Neil 5%", "O'Neil 50"};
    // "O_" finds nothing, so the underscore is matched as itself rather than as any one character.
    QTest::newRow("employee underscore") << "TFyg2" << "O_" << "xm" << QStringList{};
    QTest::newRow("goods percent") << "TFsp3" << "100%" << "ppgg" << QStringList{"O'Brien 100%毛巾"};
    QTest::newRow("goods apostrophe, code") << "TFsp3" << "o'b" << "ppgg" << QStringList{"O'Brien 100%毛巾"};
    // "饮" finds both drinks through their category, and "kl" finds their codes "KKKL" and "BSKL"
    // regardless of case.
    QTest::newRow("goods category") << "TFsp3" << "饮" << "ppgg" << QStringList{"百事可乐", "可口可乐"};
    QTest::newRow("goods code") << "TFsp3" << "kl" << "ppgg" << QStringList{"百事可乐", "可口可乐"};
}

void TstPickers::searchTakesTextLiterally() {
    QFETCH(QString, picker);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QStringList, names);
    TestDb db;
    MsgScript msgs;
    for (const char* t : {"ghs", "kh"})
        for (const char* n : {"O'Neil 5%", "O'Neil 50", "华润饮料厂"}) insert(t, {{"mc", n}});
    for (const char* n : {"O'Neil 5%", "O'Neil 50", "王五"}) insert("yg", {{"xm", n}});
    insert("sp", {{"lb", "饮料"}, {"ppgg", "可口可乐"}, {"txm", "KKKL"}, {"dw", "瓶"}});
    insert("sp", {{"lb", "饮料"}, {"ppgg", "百事可乐"}, {"txm", "BSKL"}, {"dw", "瓶"}});
    insert("sp", {{"lb", "日用品"}, {"ppgg", "O'Brien 100%毛巾"}, {"txm", "O'BRIEN 100%MJ"}, {"dw", "条"}});
    auto p = makePicker(picker);
    showPicker(*p);
    // Each table holds three rows before the search starts.
    QCOMPARE(p->dataset()->recordCount(), 3);
    typeInto(p->searchBox(), typed);
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(shown(p->dataset(), field), names);
}

void TstPickers::employeeWithoutNameHidden() {
    TestDb db;
    insert("yg", {{"xm", "李四"}});
    insert("yg", {{"xm", ""}, {"bm", "仓库"}});
    insert("yg", {{"xm", "王五"}});
    TFyg2 p;
    showPicker(p);
    // The employee with an empty name stays hidden both when the picker opens and again after the
    // search box is cleared.
    QCOMPARE(shown(p.dataset(), "xm"), (QStringList{"李四", "王五"}));
    typeInto(p.searchBox(), "五");
    p.searchBox()->clear();
    QCOMPARE(shown(p.dataset(), "xm"), (QStringList{"李四", "王五"}));
}

void TstPickers::goodsTreeFiltersAndEmptiesSearch() {
    TestDb db;
    insertFixture();
    insert("sp", {{"lb", "食品"}, {"ppgg", "奥利奥"}, {"txm", "ALA"}, {"dw", "盒"}});
    TestDb::exec("insert into lb (lb) values ('饮料'), ('食品')");
    TFsp3 p;
    showPicker(p);
    QCOMPARE(shown(p.dataset(), "ppgg"), (QStringList{"奥利奥", "可口可乐"}));
    typeInto(p.searchBox(), "KKKL");
    QCOMPARE(p.dataset()->recordCount(), 1);
    // Clicking a category clears the search box, narrows the grid to that category and moves focus
    // to the grid; clicking the root shows both goods again.
    p.tree()->click(p.tree()->node("食品"));
    QCOMPARE(p.searchBox()->text(), QString());
    QCOMPARE(shown(p.dataset(), "ppgg"), QStringList{"奥利奥"});
    QCOMPARE(QApplication::focusWidget(), p.grid());
    p.tree()->click(p.tree()->root());
    QCOMPARE(p.dataset()->recordCount(), 2);
}

void TstPickers::scanMarkerResetOnClose_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("how");
    for (const char* m : {"kchs", "zu1", "zu2", "chai1", "chai2"}) {
        QTest::addRow("%s, Esc", m) << m << "esc";
        QTest::addRow("%s, 关闭", m) << m << "close";
    }
    QTest::newRow("zu1, choice") << "zu1" << "choose";
}

void TstPickers::scanMarkerResetOnClose() {
    QFETCH(QString, mode);
    QFETCH(QString, how);
    TestDb db;
    MsgScript msgs;
    insertFixture();
    TestCaller caller(mode);
    caller.box("txm1")->setText("旧编码");
    QString markerWhileOpen;
    // pick blocks in a modal loop, so the zero-delay timer runs inside it, reads the marker while
    // the picker is open and then closes the picker in the way the row names.
    QTimer::singleShot(0, [&] {
        auto* p = qobject_cast<TFsp3*>(QApplication::activeModalWidget());
        if (!p) return;
        markerWhileOpen = caller.scanMarker();
        if (how == "esc") {
            QApplication::setActiveWindow(p);
            p->searchBox()->setFocus();
            pressKey(p->searchBox(), Qt::Key_Escape);
        } else if (how == "close") {
            p->closeButton()->click();
        } else {
            p->chooseButton()->click();
        }
    });
    // pick opens the goods picker modally for this caller with the given caption and returns once
    // it closes.
    TFsp3::pick(&caller, "选择整件");
    QCOMPARE(markerWhileOpen, QStringLiteral("xuan"));
    // However the picker closes, the marker is back to "sao"; only a choice overwrites "txm1",
    // while Esc and 关闭 keep "旧编码".
    QCOMPARE(caller.scanMarker(), QStringLiteral("sao"));
    QCOMPARE(caller.box("txm1")->text(), how == "choose" ? QStringLiteral("KKKL") : QStringLiteral("旧编码"));
    QCOMPARE(msgs.texts(), QStringList());
}

void TstPickers::addOpensPartyEditor_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("box");
    QTest::newRow("supplier") << "TFghs2" << "tjcg" << "新增厂商资料" << "mc" << "ghs";
    QTest::newRow("customer") << "TFkh2" << "tjxs" << "新增客户资料" << "mc" << "kh";
    QTest::newRow("employee") << "TFyg2" << "tjpf" << "新增员工资料" << "xm" << "jsr";
}

void TstPickers::addOpensPartyEditor() {
    QFETCH(QString, picker);
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(QString, nameField);
    QFETCH(QString, box);
    TestDb db;
    MsgScript msgs;
    insertFixture();
    TestCaller caller(mode);
    auto p = makePicker(picker);
    p->setCaller(&caller);
    p->setMode(mode);
    showPicker(*p);
    QString shownCaption;
    // The add button opens the party editor modally; the timer saves a new name there and closes
    // the editor, and control then returns to the picker.
    QTimer::singleShot(0, [&] {
        auto* ed = qobject_cast<PartyEditor*>(QApplication::activeModalWidget());
        if (!ed) return;
        shownCaption = ed->windowTitle();
        QApplication::setActiveWindow(ed);
        typeInto(ed->box(nameField), "O'Neil 5%");
        ed->saveButton()->click();
        ed->closeButton()->click();
    });
    p->addButton()->click();
    QCOMPARE(shownCaption, caption);
    QCOMPARE(msgs.texts(), QStringList());
    // The new row stands at the end of the picker's grid and is chosen at once.
    QCOMPARE(p->dataset()->textAt(p->dataset()->recordCount() - 1, nameField), QStringLiteral("O'Neil 5%"));
    p->chooseButton()->click();
    QCOMPARE(caller.box(box)->text(), QStringLiteral("O'Neil 5%"));
}

// ------------------------------------------------------------------ goods picker of the slips

void TstPickers::slipLine_data() {
    // The prices come from the fixture goods: purchase takes jj 2.1, retail xjls 3, wholesale xjpf
    // 2.5 and movement kcjg 2.05. The sales rows also store cost 2.05, so maoli is 3 − 2.05 = 0.95
    // and 2.5 − 2.05 = 0.45.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("priceTitle");
    QTest::addColumn<Boxes>("line");
    const Boxes common = {{"dh", "SLIP001"}, {"bj", "dz"}, {"txm", "KKKL"}, {"ppgg", "可口可乐"}, {"dw", "瓶"},
                          {"sl", "1"}};
    auto with = [&](Boxes extra) { Boxes b = common; b.insert(extra); return b; };
    QTest::newRow("purchase") << "tjcg" << "cgglc" << "采购单价" << with({{"jg", "2.1"}, {"je", "2.1"}});
    QTest::newRow("retail") << "tjxs" << "xsglc" << "零售单价"
                            << with({{"jg", "3"}, {"je", "3"}, {"cbjg", "2.05"}, {"cbje", "2.05"}, {"maoli", "0.95"}});
    QTest::newRow("wholesale") << "tjpf" << "xsglc" << "批发单价"
                               << with({{"jg", "2.5"}, {"je", "2.5"}, {"cbjg", "2.05"}, {"cbje", "2.05"},
                                        {"maoli", "0.45"}});
    QTest::newRow("movement") << "tjrk" << "rkglc" << "库存单价" << with({{"jg", "2.05"}, {"je", "2.05"}});
}

void TstPickers::slipLine() {
    QFETCH(QString, mode);
    QFETCH(QString, table);
    QFETCH(QString, priceTitle);
    QFETCH(Boxes, line);
    TestDb db;
    MsgScript msgs;
    insertFixture();
    // A line of another slip stays out of the totals.
    insert(table, {{"dh", "OTHER"}, {"bj", "dz"}, {"sl", "5"}, {"je", "50"}});
    TestCaller caller(mode, "SLIP001");
    caller.openLines();
    // bringForward returns the one shared, non-modal slip picker and binds it to this caller.
    TFsp2* p = TFsp2::bringForward(&caller);
    QVERIFY(p);
    QCOMPARE(p->windowTitle(), QStringLiteral("选择商品资料"));
    QCOMPARE(p->mode(), mode);
    // Exactly one price column shows: the one the line takes.
    QStringList priceTitles;
    // Only one visible column whose title ends in "单价" may remain: the price that the mode's line
    // takes.
    const auto& cols = p->grid()->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].title.endsWith("单价") && !p->grid()->isColumnHidden(i)) priceTitles << cols[i].title;
    QCOMPARE(priceTitles, QStringList{priceTitle});

    p->chooseButton()->click();
    QCOMPARE(msgs.texts(), QStringList());
    QVERIFY(p->isVisible());   // stays open for the next goods
    const QList<Boxes> stored = lines(table);
    // The stored rows are the other slip's line followed by the new one, because lines() sorts by
    // id.
    QCOMPARE(stored.size(), 2);
    Boxes got;
    // Only the keys named in the expected line are compared, so other stored columns are ignored.
    for (auto it = line.begin(); it != line.end(); ++it) got.insert(it.key(), stored[1].value(it.key()));
    QCOMPARE(got, line);
    QCOMPARE(caller.box("hjsl")->text(), QStringLiteral("1"));
    QCOMPARE(caller.box("hjje")->text(), line.value("je"));
    // After the choice the caller's line dataset holds only its own slip's line.
    QCOMPARE(caller.lineDataset()->recordCount(), 1);
}

void TstPickers::enterInSearchAppendsFirstMatch() {
    TestDb db;
    MsgScript msgs;
    insertFixture();
    insert("sp", {{"lb", "饮料"}, {"ppgg", "百事可乐"}, {"txm", "BSKL"}, {"dw", "瓶"}, {"xjls", "2.75"}});
    insert("sp", {{"lb", "食品"}, {"ppgg", "奥利奥"}, {"txm", "ALA"}, {"dw", "盒"}, {"xjls", "8"}});
    TestCaller caller("tjxs");
    caller.openLines();
    TFsp2* p = TFsp2::bringForward(&caller);
    typeInto(p->searchBox(), "kl");
    QCOMPARE(shown(p->dataset(), "ppgg"), (QStringList{"百事可乐", "可口可乐"}));   // by name
    // Each Return appends the first match as its own line with sl 1, so two presses give hjsl 2
    // and hjje 2.75 + 2.75 = 5.5, and the search text stays in place.
    pressKey(p->searchBox(), Qt::Key_Return);
    pressKey(p->searchBox(), Qt::Key_Return);
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(shown(caller.lineDataset(), "ppgg"), (QStringList{"百事可乐", "百事可乐"}));   // never merged
    QCOMPARE(shown(caller.lineDataset(), "sl"), (QStringList{"1", "1"}));
    QCOMPARE(caller.box("hjsl")->text(), QStringLiteral("2"));
    QCOMPARE(caller.box("hjje")->text(), QStringLiteral("5.5"));
    QCOMPARE(p->searchBox()->text(), QStringLiteral("kl"));
    QVERIFY(p->isVisible());
}

void TstPickers::bringForwardKeepsSearchSortAndOwner() {
    TestDb db;
    MsgScript msgs;
    insertFixture();
    insert("sp", {{"lb", "饮料"}, {"ppgg", "百事可乐"}, {"txm", "BSKL"}, {"dw", "瓶"}, {"jj", "1.9"}});
    insert("sp", {{"lb", "食品"}, {"ppgg", "奥利奥"}, {"txm", "ALA"}, {"dw", "盒"}});
    TestCaller purchase("tjcg", "CGD1");
    purchase.openLines();
    TestCaller movement("tjrk", "YDD1");
    movement.openLines();
    TFsp2* p = TFsp2::bringForward(&purchase);
    typeInto(p->searchBox(), "可乐");
    QHeaderView* h = p->grid()->horizontalHeader();
    // Two clicks on the first header leave the picker sorted by txm descending.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
    QCOMPARE(p->dataset()->sortExpr(), QStringLiteral("txm DESC"));
    // The slip window's code look-up runs on AQsp1 and leaves the picker alone.
    dm()->AQsp1->setSql("SELECT * FROM sp where txm=?", {"ALA"});
    dm()->AQsp1->open();

    // A second caller gets the same picker back with its search and sort kept, and the mode
    // switches to the new caller's word.
    QCOMPARE(TFsp2::bringForward(&movement), p);
    QCOMPARE(p->searchBox()->text(), QStringLiteral("可乐"));
    QCOMPARE(p->dataset()->sortExpr(), QStringLiteral("txm DESC"));
    // Under txm DESC the code "KKKL" sorts before "BSKL".
    QCOMPARE(shown(p->dataset(), "ppgg"), (QStringList{"可口可乐", "百事可乐"}));
    QCOMPARE(p->mode(), QStringLiteral("tjrk"));
    p->dataset()->setRecNo(0);
    p->chooseButton()->click();
    // The last caller owns the picker: the line goes to the movement slip.
    QCOMPARE(TestDb::count("cgglc"), 0);
    QCOMPARE(shown(movement.lineDataset(), "dh"), QStringList{"YDD1"});
    // Record 0 is the fixture goods, so the movement line takes its kcjg of 2.05; the purchase
    // slip gets nothing.
    QCOMPARE(movement.box("hjje")->text(), QStringLiteral("2.05"));
    QCOMPARE(purchase.box("hjje")->text(), QString());

    // A caller that is gone is never written to.
    {
        // The scope destroys this caller while the picker still belongs to it, so the next choice
        // must not write any line.
        TestCaller gone("tjcg", "CGD2");
        gone.openLines();
        TFsp2::bringForward(&gone);
    }
    p->chooseButton()->click();
    QCOMPARE(TestDb::count("cgglc"), 0);

    // closeOpen followed by the deferred-delete flush must leave no picker instance.
    TFsp2::closeOpen();
    dropDeleted();
    QVERIFY(!TFsp2::instance());
    QCOMPARE(msgs.texts(), QStringList());
}

void TstPickers::slipPickerAddsGoods() {
    TestDb db;
    MsgScript msgs;
    insertFixture();
    TestCaller caller("tjcg");
    caller.openLines();
    TFsp2* p = TFsp2::bringForward(&caller);
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* ed = qobject_cast<TFtjsp1*>(QApplication::activeModalWidget());
        if (!ed) return;
        caption = ed->windowTitle();
        ed->field("lb")->setText("饮料");
        typeInto(ed->field("ppgg"), "雪碧");
        ed->field("dw")->setText("瓶");
        ed->field("jj")->setText("1.8");
        ed->saveButton()->click();
        ed->closeButton()->click();
    });
    p->addButton()->click();
    QCOMPARE(caption, QStringLiteral("新增商品资料"));
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(shown(p->dataset(), "ppgg"), (QStringList{"可口可乐", "雪碧"}));
    p->chooseButton()->click();
    QCOMPARE(shown(caller.lineDataset(), "ppgg"), QStringList{"雪碧"});
    QCOMPARE(caller.box("hjje")->text(), QStringLiteral("1.8"));
}

void TstPickers::oneWorkWindowInTheMainWindow() {
    TestDb db;
    insertFixture();
    QMdiArea area;
    area.show();
    // With an MDI area set, bringForward places the picker in a subwindow, and a second caller
    // reuses that subwindow instead of adding one.
    Mdi::setArea(&area);
    TestCaller retail("tjxs"), wholesale("tjpf");
    TFsp2* p = TFsp2::bringForward(&retail);
    QVERIFY(Mdi::frameOf(p));
    QCOMPARE(TFsp2::bringForward(&wholesale), p);
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(p->mode(), QStringLiteral("tjpf"));
    // A choice leaves it open beside the slip.
    wholesale.openLines();
    p->chooseButton()->click();
    QApplication::processEvents();
    QCOMPARE(area.subWindowList().size(), 1);
    // The subwindow disappears only after pending events and deferred deletes are processed;
    // clearing the area afterwards keeps later tests from using this local QMdiArea once it is
    // destroyed.
    TFsp2::closeOpen();
    QApplication::processEvents();
    dropDeleted();
    QVERIFY(!TFsp2::instance());
    QCOMPARE(area.subWindowList().size(), 0);
    Mdi::setArea(nullptr);
}

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"
