// 开店向导: a new shop's first start leads to its first sale. The guide's choices land in the
// database in one transaction with the journal's line, the till then opens with 散客 and the
// cashier; refusals keep the guide on their page and write nothing; skipped or done, it is
// never offered again.
#include "domain/admin/opening.h"
#include "ui/admin/openingwindow.h"
#include "app/registry.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "support/testkit.h"
#include "ui/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

QStringList column(const QString& sql) {
    QStringList out;
    Db::Rows rows = Db::query(sql);
    while (rows.next()) out << rows.text(0);
    return out;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Fills the guide as an owner would and goes on to its last page, or stops where it is refused.
void fill(TFkdxd1& g, const QString& shop, const QString& header, const QString& cashier, int sex) {
    g.box("mczc")->setText(shop);
    g.box("mcdy")->setText(header);
    g.box("xm")->setText(cashier);
    g.sexBox()->setCurrentIndex(sex);
    for (int page = g.currentId(); page != TFkdxd1::GoodsPage; page = g.currentId()) {
        g.next();
        if (g.currentId() == page) return;
    }
}

} // namespace

class TestOpening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Windows::registerAll(); }
    void init() { Session::set("系统管理员", true, true); }

    // The choices, the ticks taken off and the words typed, land in the database; the cashier
    // becomes this PC's default 经办人, and the retail window opens with 散客 and the cashier.
    void choicesLandAndTheTillOpensReady() {
        TestDb db;
        MsgScript msgs;
        QVERIFY(Opening::needed());
        TFkdxd1 g;
        g.show();
        fill(g, " 便民小店 ", "便民小店销售单", "王芳", 2);
        g.unitTick("米")->setChecked(false);
        g.categoryTick("烟酒")->setChecked(false);
        g.box("qtdw")->setText("斤  提、罐");   // 斤 is ticked already
        g.box("qtlb")->setText("水果，蔬菜");
        g.button(QWizard::FinishButton)->click();
        QVERIFY(!g.isVisible());
        QCOMPARE(g.result(), int(QDialog::Accepted));
        QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join('|')));

        QCOMPARE(dm()->shopText("mczc"), QStringLiteral("便民小店"));
        QCOMPARE(dm()->shopText("mcdy"), QStringLiteral("便民小店销售单"));
        QCOMPARE(column("select xm || ' ' || xb || ' ' || zw from yg"), QStringList{"王芳 女 收银员"});
        QStringList units = Opening::usualUnits();
        units.removeAll("米");
        QCOMPARE(sorted(column("select dw from dw")), sorted(units + QStringList{"提", "罐"}));
        QStringList categories = Opening::usualCategories();
        categories.removeAll("烟酒");
        QCOMPARE(sorted(column("select lb from lb")), sorted(categories + QStringList{"水果", "蔬菜"}));
        QCOMPARE(TestDb::count("czrz", "cz='开店向导' and dx='便民小店' and bgh like '收银员：王芳%'"), 1);
        QCOMPARE(PcSettings::till().cashier, QStringLiteral("王芳"));
        QVERIFY(!Opening::needed());

        TFtjxsd1 till;
        till.show();
        QTRY_COMPARE(till.box("kh")->text(), QStringLiteral("散客"));
        QCOMPARE(till.box("jsr")->text(), QStringLiteral("王芳"));
        // 收银设置 saved afterwards keeps the cashier it does not show.
        TFsysz1 settings;
        settings.save();
        QCOMPARE(msgs.last(), QStringLiteral("设置成功！"));
        QCOMPARE(PcSettings::till().cashier, QStringLiteral("王芳"));
    }

    // Each page refuses what it cannot keep, with the shop dialog's and the employee editor's
    // words; the guide stays on that page and nothing is written.
    void refusalsStayOnTheirPage_data() {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("cashier");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no shop name") << "  " << "抬头" << "王芳" << 1 << "店铺名称不可为空！" << 0 << "mczc";
        QTest::newRow("no header") << "小店" << "" << "王芳" << 1 << "打印抬头不可为空！" << 0 << "mcdy";
        QTest::newRow("no cashier") << "小店" << "抬头" << " " << 1 << "姓名不可为空！" << 1 << "xm";
        QTest::newRow("no sex") << "小店" << "抬头" << "王芳" << 0 << "性别不可为空！" << 1 << "xb";
    }
    void refusalsStayOnTheirPage() {
        QFETCH(QString, shop);
        QFETCH(QString, header);
        QFETCH(QString, cashier);
        QFETCH(int, sex);
        QFETCH(QString, message);
        QFETCH(int, page);
        QFETCH(QString, focus);
        TestDb db;
        MsgScript msgs;
        TFkdxd1 g;
        g.show();
        QApplication::setActiveWindow(&g);
        fill(g, shop, header, cashier, sex);
        QCOMPARE(msgs.texts(), QStringList{message});
        QCOMPARE(g.currentId(), page);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        for (const char* table : {"yg", "dw", "lb", "czrz"}) QCOMPARE(TestDb::count(table), 0);
        QCOMPARE(dm()->shopText("mczc"), QStringLiteral("柯星商店"));
    }

    // A write that fails undoes the whole guide: no shop name, cashier, unit or journal line.
    void aFailedWriteLeavesNothing() {
        TestDb db;
        MsgScript msgs;
        TestDb::failInserts("lb", "磁盘已满");
        TFkdxd1 g;
        g.show();
        fill(g, "便民小店", "便民小店", "王芳", 1);
        g.button(QWizard::FinishButton)->click();
        QVERIFY(g.isVisible());
        QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
        QVERIFY2(msgs.last().contains("磁盘已满"), qPrintable(msgs.last()));
        for (const char* table : {"yg", "dw", "lb", "czrz"}) QCOMPARE(TestDb::count(table), 0);
        QCOMPARE(TestDb::scalar("select mczc from danwei").toString(), QStringLiteral("柯星商店"));
        QVERIFY(PcSettings::till().cashier.isEmpty());
        QVERIFY(Opening::needed());
    }

    // "跳过" asks first; skipped, the guide is over for good.
    void skipAsksAndEndsForGood() {
        TestDb db;
        MsgScript msgs;
        TFkdxd1 g;
        g.show();
        msgs.answer(false);
        g.reject();
        QVERIFY(g.isVisible());
        QCOMPARE(TestDb::count("czrz"), 0);
        msgs.answer(true);
        g.reject();
        QVERIFY(!g.isVisible());
        QCOMPARE(msgs.texts().size(), 2);
        QVERIFY(msgs.last().startsWith("跳过后不再显示开店向导"));
        QCOMPARE(TestDb::count("czrz", "cz='开店向导' and dx='跳过'"), 1);
        QVERIFY(!Opening::needed());
        QCOMPARE(TestDb::count("yg"), 0);
    }

    // Offered on a new shop only, after login; a shop that has units, goods, categories or
    // employees never sees it. Ticked, the goods import follows the guide.
    void offeredOnANewShopOnly_data() {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("new shop") << "";
        QTest::newRow("has a unit") << "insert into dw (dw) values ('箱')";
        QTest::newRow("has an employee") << "insert into yg (xm, xb) values ('李四', '男')";
        QTest::newRow("has goods") << "insert into sp (txm, ppgg, dw) values ('A1', '可乐', '瓶')";
    }
    void offeredOnANewShopOnly() {
        QFETCH(QString, fixture);
        TestDb db;
        if (!fixture.isEmpty()) TestDb::exec(fixture);
        MsgScript msgs;
        DialogScript dialogs;
        dialogs.on<TFkdxd1>([](TFkdxd1& g) {
            fill(g, "便民小店", "便民小店", "王芳", 1);
            g.importTick()->setChecked(true);
            g.button(QWizard::FinishButton)->click();
        });
        QVERIFY(Windows::open("TFkdxd1"));
        QStringList shown;
        for (const QString& d : dialogs.shown()) shown << d.section('|', 0, 0);
        const QStringList expected = fixture.isEmpty() ? QStringList{"TFkdxd1", "TFdr1"} : QStringList{};
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
