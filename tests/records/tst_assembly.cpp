// Assembly and splitting: the bills and the stock moves as plain rules (both kinds from one
// table of cases, refusals, one transaction), and the two windows driven through their
// named boxes, opened from the stock list.
#include "app/registry.h"
#include "domain/records/assembly.h"
#include "ui/records/assemblywindows.h"
#include "ui/panelbar.h"
#include "ui/records/stockwindows.h"

#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "support/testkit.h"
#include "ui/master/pickers.h"
#include "ui/datagrid.h"
#include "ui/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Assembly::Kind;
// Registering Kind as a metatype lets it be a QTest data column, read back with QFETCH in move and
// refusals.
Q_DECLARE_METATYPE(Assembly::Kind)

namespace {

// A quantity or coefficient as its box reads it.
std::optional<Decimal> typed(const QString& text) { return Decimal::fromTyped(text); }

// Inserts one gift goods row and returns its id; quantity and unit cost are stored as raw Decimal
// integers.
qint64 goods(const QString& txm, const QString& ppgg, const QString& dw, const QString& kcsl, const QString& kcjg) {
    const Decimal q = D(kcsl.toUtf8().constData()), c = D(kcjg.toUtf8().constData());
    // The stock value kcje is quantity times unit cost rounded to cents, so the jam in Pantry
    // holds 50 × 2.5 = 125.
    TestDb::exec("insert into sp (lb,txm,ppgg,dw,kcsl,kcjg,kcje) values ('礼品',?,?,?,?,?,?)",
                 {txm, ppgg, dw, qlonglong(q.raw()), qlonglong(c.raw()), qlonglong((q * c).round2().raw())});
    return TestDb::scalar("select last_insert_rowid()").toLongLong();
}

// Returns "kcsl/kcje" as the dataset renders them, e.g. "4/120" for the pack, or "missing" when
// the id has no goods row.
QString stock(qint64 id) {
    Dataset probe("probe");
    probe.setSql("select kcsl,kcje from sp where id=?", {id});
    probe.open();
    return probe.isEmpty() ? QString("missing") : probe.text(0) + "/" + probe.text(1);
}

// Adds one bill row for whole and part with coefficient xs and quantity 0; the table comes from
// Assembly::texts(kind), so one helper serves both assembly and splitting.
void bill(Kind kind, qint64 whole, qint64 part, const char* xs) {
    TestDb::exec(QStringLiteral("insert into %1 (spid1,spid2,xs,sl) values (?,?,?,0)").arg(Assembly::texts(kind).table),
                 {whole, part, qlonglong(D(xs).raw())});
}

// Lists one column of every bill row for this whole in id order, so the expected lists follow
// insertion order.
QStringList billColumn(Kind kind, qint64 whole, const QString& field) {
    Dataset probe("probe");
    probe.setSql(QStringLiteral("select %1 from %2 where spid1=? order by id").arg(field, Assembly::texts(kind).table),
                 {whole});
    probe.open();
    QStringList out;
    for (int r = 0; r < probe.recordCount(); ++r) out << probe.textAt(r, 0);
    return out;
}

// A gift pack made of two jars of jam and one box of tea.
struct Pantry {
    qint64 pack, jam, tea;
    // Starting values are pack 4/120, jam 50/125 and tea 20/240; every stock expectation in this
    // file is counted from these.
    Pantry() {
        pack = goods("LHB", "礼盒", "盒", "4", "30");
        jam = goods("GJ", "果酱", "瓶", "50", "2.5");
        tea = goods("CY", "茶叶", "罐", "20", "12");
    }
};

// The bill built and confirmed through the boxes and keys.
void driveAssembly(TFzu1* w, MsgScript& msgs) {
    w->show();
    QApplication::setActiveWindow(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("商品组装/打包"));
    QCOMPARE(QApplication::focusWidget(), w->box("txm1"));
    // The code is typed in lower case yet finds "LHB".
    typeText(w->box("txm1"), "lhb");
    QCOMPARE(w->box("ppgg1")->text() + w->box("kcsl1")->text(), QStringLiteral("礼盒4"));
    // The bill follows the default quantity of one.
    QCOMPARE(dm()->AQ1->recordCount(), 1);
    // The bill row's quantity is set from the default quantity 1, even though
    // assembleFromStockList left it at 10.
    QCOMPARE(dm()->AQ1->text("sl"), QStringLiteral("1"));
    pressKey(w->box("txm1"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box("sl"));
    w->box("sl")->selectAll();
    typeText(w->box("sl"), "3");
    // Typing 3 rescales the open bill at once, before Enter is pressed.
    QCOMPARE(dm()->AQ1->text("sl"), QStringLiteral("3"));
    pressKey(w->box("sl"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box("txm2"));
    typeText(w->box("txm2"), "GJ");
    pressKey(w->box("txm2"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box("xs"));
    // The coefficient box is still 0 here, so Enter is refused and focus stays on it.
    pressKey(w->box("xs"), Qt::Key_Return);   // coefficient 0: refused
    QCOMPARE(msgs.texts(), QStringList{"组装系数不可为零！"});
    QCOMPARE(QApplication::focusWidget(), w->box("xs"));
    typeText(w->box("xs"), "2");
    pressKey(w->box("xs"), Qt::Key_Return);
    // Still one message: coefficient 2 is accepted and no new refusal appears.
    QCOMPARE(msgs.texts().size(), 1);
    QCOMPARE(dm()->AQ1->recordCount(), 2);
    // After a part is added its boxes reset, so the three texts join to "00".
    QCOMPARE(w->box("txm2")->text() + w->box("spid2")->text() + w->box("xs")->text(), QStringLiteral("00"));
    QCOMPARE(QApplication::focusWidget(), w->box("txm2"));
    // The new jam row sits at row 1 after the tea row, and column 3 shows 50, the jam's stock.
    QCOMPARE(w->grid()->model()->data(w->grid()->model()->index(1, 3)).toString(), QStringLiteral("50"));
    w->confirmButton()->click();
    QCOMPARE(msgs.texts().size(), 1);
    // Confirming clears the whole back to an empty code, id 0 and quantity 1.
    QCOMPARE(w->box("txm1")->text() + w->box("spid1")->text() + w->box("sl")->text(), QStringLiteral("01"));
}

} // namespace

// The first group checks the Assembly rules directly on a fresh TestDb; the second drives TFzu1
// and TFchai1 the way an operator would.
class TstAssembly : public QObject {
    Q_OBJECT
private slots:
    void move_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("after");   // pack, jam, tea: "quantity/value"
        // Each row valued at its own unit cost.
        QTest::newRow("assemble 10") << Kind::Assemble << "10" << QStringList{"14/420", "30/75", "10/120"};
        // Splitting 4 empties the pack and adds 8 jars of jam (58 at 2.5 = 145) and 4 boxes of tea
        // (24 at 12 = 288).
        QTest::newRow("split 4") << Kind::Split << "4" << QStringList{"0/0", "58/145", "24/288"};
        // "1.005" is used as quantity 1: the pack goes to 5/150, jam to 48/120 and tea to 19/228.
        QTest::newRow("typed quantity to cents") << Kind::Assemble << "1.005" << QStringList{"5/150", "48/120", "19/228"};
        // Parts may go negative; nothing holds an assembly back for want of parts.
        QTest::newRow("assemble more than the parts") << Kind::Assemble << "30" << QStringList{"34/1020", "-10/-25", "-10/-120"};
    }

    void move() {
        QFETCH(Kind, kind);
        QFETCH(QString, quantity);
        QFETCH(QStringList, after);
        TestDb db;
        Pantry p;
        bill(kind, p.pack, p.jam, "2");
        bill(kind, p.pack, p.tea, "1");
        // An empty refusal text means the confirm went through.
        const Assembly::Refusal r = Assembly::confirm(kind, p.pack, typed(quantity));
        QCOMPARE(r.text, QString());
        QCOMPARE((QStringList{stock(p.pack), stock(p.jam), stock(p.tea)}), after);
        // The bill keeps its coefficients; its quantities follow the quantity used.
        QCOMPARE(billColumn(kind, p.pack, "xs"), (QStringList{"2", "1"}));
    }

    void moveThenReverse() {
        TestDb db;
        Pantry p;
        for (Kind k : {Kind::Assemble, Kind::Split}) {
            bill(k, p.pack, p.jam, "2");
            bill(k, p.pack, p.tea, "1");
        }
        // The same bill, assembled by 10 and then split by 10, must bring every row back to its
        // Pantry values.
        QVERIFY(Assembly::confirm(Kind::Assemble, p.pack, typed("10")).ok());
        QVERIFY(Assembly::confirm(Kind::Split, p.pack, typed("10")).ok());
        QCOMPARE((QStringList{stock(p.pack), stock(p.jam), stock(p.tea)}), (QStringList{"4/120", "50/125", "20/240"}));
    }

    void refusals_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("step");     // "add" or "confirm"
        QTest::addColumn<QString>("whole");    // "pack", "none", "gone"
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("part");     // "jam", "none", "pack"
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        using R = Assembly::Refusal;
        QTest::newRow("add: no whole") << Kind::Assemble << "add" << "none" << "1" << "jam" << "2"
                                       << "组装而成的整件不可为空！" << int(R::Whole);
        // "gone" passes id 99, which has no goods row, and is refused like an empty whole.
        QTest::newRow("add: whole deleted") << Kind::Split << "add" << "gone" << "1" << "jam" << "2"
                                            << "拆分所需的整件不可为空！" << int(R::Whole);
        QTest::newRow("add: quantity zero") << Kind::Assemble << "add" << "pack" << "0.00" << "jam" << "2"
                                            << "组装数量不可为零！" << int(R::Quantity);
        QTest::newRow("add: no part") << Kind::Split << "add" << "pack" << "1" << "none" << "2"
                                      << "拆分而成的零件不可为空！" << int(R::Part);
        QTest::newRow("add: the whole itself") << Kind::Assemble << "add" << "pack" << "1" << "pack" << "2"
                                               << "零件不可跟整件相同！" << int(R::Part);
        QTest::newRow("add: coefficient zero") << Kind::Assemble << "add" << "pack" << "1" << "jam" << "0"
                                               << "组装系数不可为零！" << int(R::Coefficient);
        QTest::newRow("add: split coefficient zero") << Kind::Split << "add" << "pack" << "1" << "jam" << "0"
                                                     << "拆分系数不可为零！" << int(R::Coefficient);
        // Pasted text passes the key filter.
        QTest::newRow("add: pasted coefficient") << Kind::Assemble << "add" << "pack" << "1" << "jam" << "-2"
                                                 << "组装系数不是有效的数字！" << int(R::Coefficient);
        QTest::newRow("confirm: no whole") << Kind::Split << "confirm" << "none" << "1" << "jam" << "2"
                                           << "拆分所需的整件不可为空！" << int(R::Whole);
        QTest::newRow("confirm: quantity zero") << Kind::Split << "confirm" << "pack" << "0" << "jam" << "2"
                                                << "拆分数量不可为零！" << int(R::Quantity);
        QTest::newRow("confirm: pasted quantity") << Kind::Assemble << "confirm" << "pack" << "1O" << "jam" << "2"
                                                  << "组装数量不是有效的数字！" << int(R::Quantity);
        QTest::newRow("confirm: empty bill") << Kind::Assemble << "confirm" << "pack" << "1" << "jam" << "2"
                                             << "零件不可为空！" << int(R::Part);
    }

    // Refused before anything is written.
    void refusals() {
        QFETCH(Kind, kind);
        QFETCH(QString, step);
        QFETCH(QString, whole);
        QFETCH(QString, quantity);
        QFETCH(QString, part);
        QFETCH(QString, coefficient);
        QFETCH(QString, message);
        QFETCH(int, field);
        TestDb db;
        Pantry p;
        // "none" maps to id 0; "gone" maps to 99.
        const qint64 wholeId = whole == "pack" ? p.pack : whole == "gone" ? 99 : 0;
        const qint64 partId = part == "jam" ? p.jam : part == "pack" ? p.pack : 0;
        const Assembly::Refusal r = step == "add"
                                        ? Assembly::addPart(kind, wholeId, typed(quantity), partId, typed(coefficient))
                                        : Assembly::confirm(kind, wholeId, typed(quantity));
        QCOMPARE(r.text, message);
        QCOMPARE(int(r.field), field);
        // Proves the refusal came before any write: the bill table stays empty and the pack keeps
        // 4/120.
        QCOMPARE(TestDb::count(Assembly::texts(kind).table), 0);
        QCOMPARE(stock(p.pack), QStringLiteral("4/120"));
    }

    void billRows() {
        TestDb db;
        Pantry p;
        const qint64 basket = goods("LHL", "礼篮", "个", "0", "50");
        // The row quantity is the whole's quantity times the coefficient: 3 × 0.5 = 1.5 and 3 × 2
        // = 6.
        QVERIFY(Assembly::addPart(Kind::Assemble, p.pack, typed("3"), p.jam, typed("0.5")).ok());
        QVERIFY(Assembly::addPart(Kind::Assemble, p.pack, typed("3"), p.jam, typed("2")).ok());   // twice is allowed
        QVERIFY(Assembly::addPart(Kind::Assemble, basket, typed("1"), p.jam, typed("4")).ok());
        QCOMPARE(billColumn(Kind::Assemble, p.pack, "sl"), (QStringList{"1.5", "6"}));
        // Rescaling to 10 recomputes both rows from their coefficients: 10 × 0.5 = 5 and 10 × 2 =
        // 20.
        Assembly::rescale(Kind::Assemble, p.pack, D("10"));
        QCOMPARE(billColumn(Kind::Assemble, p.pack, "sl"), (QStringList{"5", "20"}));
        // Removing takes the first row of that part from this whole only.
        QVERIFY(Assembly::removePart(Kind::Assemble, p.pack, p.jam));
        // The 0.5 row, the first jam row, is gone; the basket's own jam row and the split table
        // are left untouched.
        QCOMPARE(billColumn(Kind::Assemble, p.pack, "xs"), QStringList{"2"});
        QCOMPARE(billColumn(Kind::Assemble, basket, "xs"), QStringList{"4"});
        QCOMPARE(TestDb::count("chai"), 0);
    }

    void deletedPartIsSkipped() {
        TestDb db;
        Pantry p;
        bill(Kind::Assemble, p.pack, p.jam, "2");
        bill(Kind::Assemble, p.pack, p.tea, "1");
        // With the jam row deleted, confirming must still go through and move only the goods that
        // exist.
        TestDb::exec("delete from sp where id=?", {p.jam});
        QVERIFY(Assembly::confirm(Kind::Assemble, p.pack, typed("2")).ok());
        // Pack 4+2=6 at 30 makes 180 and tea 20-2=18 at 12 makes 216; no jam row is created again,
        // so two goods rows remain.
        QCOMPARE(stock(p.pack), QStringLiteral("6/180"));
        QCOMPARE(stock(p.tea), QStringLiteral("18/216"));
        QCOMPARE(TestDb::count("sp"), 2);
    }

    void confirmIsOneTransaction() {
        TestDb db;
        Pantry p;
        bill(Kind::Assemble, p.pack, p.jam, "2");
        bill(Kind::Assemble, p.pack, p.tea, "1");
        // Updating the tea row fails, and that failure must undo the pack and jam updates made in
        // the same confirm.
        TestDb::failUpdates("sp", "罐子碎了", p.tea);
        QVERIFY_THROWS_EXCEPTION(Db::Error, Assembly::confirm(Kind::Assemble, p.pack, typed("1")));
        QCOMPARE((QStringList{stock(p.pack), stock(p.jam), stock(p.tea)}), (QStringList{"4/120", "50/125", "20/240"}));
    }

    // ---------------------------------------------------------- the windows

    // The operator's way: open from the stock list, type codes, build the bill, confirm.
    void assembleFromStockList() {
        TestDb db;
        MsgScript msgs;
        Pantry p;
        bill(Kind::Assemble, p.pack, p.tea, "1");
        // A quantity left at 10 checks that the window rescales the bill to its own default of 1
        // when the whole is chosen.
        TestDb::exec("update zu set sl=10");   // left from an earlier use with quantity 10
        Windows::registerAll();
        Session::set("店员", true, false);
        TFkcfx1 list;
        list.show();
        int ran = 0;
        DialogScript dialogs;
        // The assembly window runs as a modal dialog from the stock list's button, so it is driven
        // from inside the dialog hook; ran shows the hook fired exactly once.
        dialogs.on<QDialog>([&](QDialog& d) {
            ++ran;
            if (auto* w = qobject_cast<TFzu1*>(&d)) driveAssembly(w, msgs);
        });
        list.button("zu")->click();
        QCOMPARE(ran, 1);
        // A failed QCOMPARE inside the hook only returns from driveAssembly, so stop here before
        // checking the stock.
        if (QTest::currentTestFailed()) return;
        // Assembling 3: pack 4+3=7 at 30 makes 210, jam 50-6=44 at 2.5 makes 110, tea 20-3=17 at
        // 12 makes 204.
        QCOMPARE((QStringList{stock(p.pack), stock(p.jam), stock(p.tea)}), (QStringList{"7/210", "44/110", "17/204"}));
        QCOMPARE(TestDb::count("zu"), 2);
        // The stock list shows the stock as it now is.
        QVERIFY(dm()->AQkcfx1->locateId(p.pack));
        QCOMPARE(dm()->AQkcfx1->text("kcsl"), QStringLiteral("7"));
        // Panel 2 reads 68, which equals 7 + 44 + 17, the three stock quantities after the
        // assembly.
        QCOMPARE(list.panels()->text(2), QStringLiteral("68"));
        // The bill dataset is closed once the window has gone.
        QVERIFY(!dm()->AQ1->isOpen());
    }

    void splitWindowDeletes() {
        TestDb db;
        MsgScript msgs;
        Pantry p;
        TFchai1 w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TFchai1"));
        QCOMPARE(w.confirmButton()->text(), QStringLiteral("确定拆分"));
        w.removeButton()->click();
        // Removing with no bill loaded only warns.
        QCOMPARE(msgs.texts(), QStringList{"当前无数据，不可删除！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        bill(Kind::Split, p.pack, p.jam, "6");
        bill(Kind::Split, p.pack, p.tea, "1");
        typeText(w.box("txm1"), "LHB");
        QCOMPARE(dm()->AQ1->recordCount(), 2);
        // The cursor is moved to the tea row, so the delete takes that row and keeps the jam row
        // with coefficient 6.
        dm()->AQ1->last();
        w.removeButton()->click();
        QCOMPARE(billColumn(Kind::Split, p.pack, "xs"), QStringList{"6"});
        QCOMPARE(dm()->AQ1->recordCount(), 1);
        // Splitting with the default quantity 1 sends the pack to 3/90 and adds 6 jars of jam, 56
        // at 2.5 = 140; no new message appears.
        w.confirmButton()->click();
        QCOMPARE(msgs.texts().size(), 1);
        QCOMPARE((QStringList{stock(p.pack), stock(p.jam)}), (QStringList{"3/90", "56/140"}));
    }

    void screenshots() {
        // KXR_SCREENSHOTS=<folder> writes assembly.png there.
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        // Without the folder variable the test is skipped, not failed.
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the picture");
        TestDb db;
        Pantry p;
        bill(Kind::Assemble, p.pack, p.jam, "2");
        bill(Kind::Assemble, p.pack, p.tea, "1");
        TFzu1 w;
        w.show();
        typeText(w.box("txm1"), "LHB");
        w.grab().save(folder + "/assembly.png");
    }

    // Each step's button fills its own step's boxes from the goods picker.
    void pickerFillsItsStep() {
        TestDb db;
        MsgScript msgs;
        Pantry p;
        TFzu1 w;
        w.show();
        // The zero timer fires once the picker's modal loop is running; it records the caption,
        // selects the goods row and chooses it, and then the click below returns.
        auto chooseOnOpen = [](qint64 id, QString* caption) {
            QTimer::singleShot(0, [id, caption] {
                auto* picker = qobject_cast<TFsp3*>(QApplication::activeModalWidget());
                if (!picker) return;
                *caption = picker->windowTitle();
                picker->dataset()->locateId(id);
                picker->chooseButton()->click();
            });
        };
        QString caption;
        chooseOnOpen(p.tea, &caption);
        w.partButton()->click();
        QCOMPARE(caption, QStringLiteral("选择零件"));
        QCOMPARE(w.box("ppgg2")->text() + w.box("spid2")->text(), QStringLiteral("茶叶") + QString::number(p.tea));
        // Picking a part leaves the whole's id at 0.
        QCOMPARE(w.box("spid1")->text(), QStringLiteral("0"));
        chooseOnOpen(p.pack, &caption);
        w.wholeButton()->click();
        QCOMPARE(caption, QStringLiteral("选择整件"));
        QCOMPARE(w.box("ppgg1")->text() + w.box("kcsl1")->text(), QStringLiteral("礼盒4"));
        QCOMPARE(w.box("spid1")->text(), QString::number(p.pack));
        QCOMPARE(msgs.texts(), QStringList());
    }
};

// Builds main with a QApplication, which the windows and the focus checks need.
QTEST_MAIN(TstAssembly)
#include "tst_assembly.moc"
