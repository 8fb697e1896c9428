// Shop information, the capitals window, the change calculator and the help menu.
#include "ui/admin/helpwindow.h"
#include "ui/admin/operators.h"
#include "ui/admin/shop.h"
#include "ui/admin/tools.h"
#include "app/mainwindow.h"
#include "app/registry.h"
#include "data/db.h"
#include "data/dm.h"
#include "support/testkit.h"
#include "ui/mdi.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Shows the widget and makes it the active window, so focus checks and key presses refer to it.
void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
}

// Types into a number box over whatever it holds; an empty value empties it.
void enter(QLineEdit* box, const QString& text) {
    // selectAll before typing makes the typed text replace the box's content. An empty value uses
    // clear(), because typing nothing would leave the old text in place.
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) box->clear();
    else typeText(box, text);
}

} // namespace

// The slots are declared here and defined below, one group per window. Each data function feeds
// the slot of the same name.
class TstShopTools : public QObject {
    Q_OBJECT
private slots:
    void shopSave_data();
    void shopSave();
    void captionRebuiltOnClose();
    void capitalsTyped_data();
    void capitalsTyped();
    void capitalsPasted_data();
    void capitalsPasted();
    void capitalsEmptiedBox();
    void change_data();
    void change();
    void menuItems_data();
    void menuItems();
    void workWindowsAreSingle();
    void helpOpensInTheProgram_data();
    void helpOpensInTheProgram();
    void aboutBoxOpensWebsite();
};

// ---------------------------------------------------------------- shop information

void TstShopTools::shopSave_data() {
    // An empty message column means the save must succeed. focus is the objectName of the box that
    // gets focus after a refusal.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("message");     // empty: saved
    QTest::addColumn<QString>("focus");
    // The trailing space in the name must survive, since the saved value is compared with name
    // exactly. An emptied person in charge (lxr) is accepted.
    QTest::newRow("empty person in charge is allowed") << "新华商店 " << "新华商店销售单" << "" << "";
    // A name of spaces only is refused as blank, so the check trims.
    QTest::newRow("blank shop name") << "  " << "抬头" << "店铺名称不可为空！" << "mczc";
    QTest::newRow("blank print header") << "新华商店" << " " << "打印抬头不可为空！" << "mcdy";
    // With both blank, only the shop name is reported: it is checked first.
    QTest::newRow("both blank: the name first") << "" << "" << "店铺名称不可为空！" << "mczc";
}

void TstShopTools::shopSave() {
    QFETCH(QString, name);
    QFETCH(QString, header);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDb db;
    // lxr gets a value so the test can see that the save clears it and a refusal keeps it.
    TestDb::exec("update danwei set lxr='王经理'");
    // The shop row is closed as after a restore: the dialog reopens it.
    Db::close();
    MsgScript msgs;
    TFdanwei1 d;
    showActive(&d);
    QCOMPARE(d.windowTitle(), QString("填写店铺信息"));
    // "柯星商店" is the shop name already present in the TestDb database.
    QCOMPARE(d.box("mczc")->text(), QString("柯星商店"));
    QCOMPARE(d.box("lxr")->text(), QString("王经理"));
    QCOMPARE(d.box("bz3")->text(), QString("谢谢惠顾，欢迎再次光临！"));
    QCOMPARE(QApplication::focusWidget(), d.box("mczc"));
    QVERIFY(!d.box("mczc")->isReadOnly() && !d.box("mcdy")->isReadOnly());

    d.box("mczc")->setText(name);
    d.box("mcdy")->setText(header);
    d.box("lxr")->clear();
    d.box("dz")->setText("解放路 8 号 ");
    d.box("bz4")->setText("七日内可调换");
    d.box("bz4")->setFocus();
    // Return in bz4, the last box, triggers the save just as the button would.
    pressKey(d.box("bz4"), Qt::Key_Return);

    if (message.isEmpty()) {
        QVERIFY(msgs.texts().isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Stored as typed.
        QCOMPARE(TestDb::scalar("select mczc from danwei").toString(), name);
        QCOMPARE(TestDb::scalar("select mcdy from danwei").toString(), header);
        QCOMPARE(TestDb::scalar("select lxr from danwei").toString(), QString());
        QCOMPARE(TestDb::scalar("select dz from danwei").toString(), QString("解放路 8 号 "));
        QCOMPARE(TestDb::scalar("select bz4 from danwei").toString(), QString("七日内可调换"));
        QCOMPARE(dm()->shopText("mczc"), name);
    } else {
        // On refusal exactly one message appears, the dialog stays open, the named box has focus,
        // and neither mczc nor lxr changes in danwei.
        QCOMPARE(msgs.texts(), QStringList{message});
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(TestDb::scalar("select mczc from danwei").toString(), QString("柯星商店"));
        QCOMPARE(TestDb::scalar("select lxr from danwei").toString(), QString("王经理"));
    }
}

// The main window's caption is rebuilt from the shop name when the dialog closes. This happens
// both when it closes through BBgb without saving and when it closes after a save with a new name.
void TstShopTools::captionRebuiltOnClose() {
    TestDb db;
    TFmain1 main;
    main.setWindowTitle("旧标题");
    {
        TFdanwei1 d(&main);
        showActive(&d);
        // BBgb closes without saving, yet the old title is still replaced with one built from the
        // stored name.
        d.findChild<QPushButton*>("BBgb")->click();
    }
    QCOMPARE(main.windowTitle(), QString("柯星软件通用行业版V2014 ［使用单位：柯星商店］"));
    {
        TFdanwei1 d(&main);
        showActive(&d);
        d.box("mczc")->setText("新华商店");
        d.saveButton()->click();
    }
    QCOMPARE(main.windowTitle(), QString("柯星软件通用行业版V2014 ［使用单位：新华商店］"));
}

// ---------------------------------------------------------------- capitals window

void TstShopTools::capitalsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");        // the box after leaving it
    QTest::addColumn<QString>("capitals");
    // 12.345 rounds half to even. The digit kept is 4, which is even, so it stays 12.34.
    QTest::newRow("third decimal, half to even down") << "12.345" << "12.34" << "壹拾贰圆叁角肆分";
    // For 12.355 the kept digit 5 is odd, so it rounds up to 12.36.
    QTest::newRow("third decimal, half to even up") << "12.355" << "12.36" << "壹拾贰圆叁角陆分";
    // A whole amount is shown with two decimals on leaving, and its capitals end in "整".
    QTest::newRow("whole amount") << "101" << "101.00" << "壹佰零壹圆整";
    // Keys other than digits and one "." are dropped.
    QTest::newRow("letters, minus, second point") << "-1a.2.5" << "1.25" << "壹圆贰角伍分";
}

// The figures box starts at "0.00" and the capitals box at "零".
void TstShopTools::capitalsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, left);
    QFETCH(QString, capitals);
    TFntoc1 w;
    showActive(&w);
    QCOMPARE(w.windowTitle(), QString("人民币大小写转换"));
    QCOMPARE(w.figuresBox()->text(), QString("0.00"));
    QCOMPARE(w.capitalsBox()->text(), QString("零"));
    QCOMPARE(QApplication::focusWidget(), w.figuresBox());
    // The capitals box is overwritten with "未转换" so the comparison proves that Enter converted,
    // not that the box still holds an earlier value.
    w.capitalsBox()->setText("未转换");
    enter(w.figuresBox(), typed);
    // Enter converts; the result is that of the two-decimal amount.
    pressKey(w.figuresBox(), Qt::Key_Return);
    QCOMPARE(w.capitalsBox()->text(), capitals);
    // Moving focus to the button leaves the figures box, which then shows the amount with two
    // decimals.
    w.convertButton()->setFocus();
    QCOMPARE(w.figuresBox()->text(), left);
}

void TstShopTools::capitalsPasted_data() {
    // setText bypasses the key filtering, so a minus sign, blanks and non-numbers reach the
    // conversion through this path.
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("capitals");
    QTest::addColumn<QString>("message");
    // A pasted negative amount converts with "负" in front.
    QTest::newRow("negative") << "-1.05" << "负壹圆零伍分" << "";
    QTest::newRow("blank") << "  " << "零" << "小写金额不可为空！";
    // Text that is not a number gives its own message and leaves the capitals box at "零".
    QTest::newRow("not a number") << "十元" << "零" << "“十元”不是有效的数值。";
}

void TstShopTools::capitalsPasted() {
    QFETCH(QString, pasted);
    QFETCH(QString, capitals);
    QFETCH(QString, message);
    MsgScript msgs;
    TFntoc1 w;
    showActive(&w);
    w.figuresBox()->setText(pasted);
    w.convertButton()->click();
    QCOMPARE(w.capitalsBox()->text(), capitals);
    QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

// Emptied by the keys, the box stays empty until it is left, and "转换" says so.
void TstShopTools::capitalsEmptiedBox() {
    // After a message, focus returns to the figures box and the capitals box stays "零". Only
    // leaving the box refills it with "0.00".
    MsgScript msgs;
    TFntoc1 w;
    showActive(&w);
    w.figuresBox()->setFocus();
    w.figuresBox()->selectAll();
    pressKey(w.figuresBox(), Qt::Key_Backspace);
    QCOMPARE(w.figuresBox()->text(), QString());
    pressKey(w.figuresBox(), Qt::Key_Return);
    QCOMPARE(msgs.texts(), QStringList{"小写金额不可为空！"});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(QApplication::focusWidget(), w.figuresBox());
    QCOMPARE(w.capitalsBox()->text(), QString("零"));
    w.convertButton()->setFocus();
    QCOMPARE(w.figuresBox()->text(), QString("0.00"));
}

// ---------------------------------------------------------------- change calculator

void TstShopTools::change_data() {
    // dueLast rows type tendered first, then 37.5 as the due amount, then the row's due value. The
    // change box therefore already holds a result before due is cleared or replaced.
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("tendered");
    QTest::addColumn<bool>("dueLast");
    QTest::addColumn<QString>("dueShown");
    QTest::addColumn<QString>("change");
    // 50 − 37.5 = 12.50. The change is shown with two decimals, while the due amount is left as
    // typed.
    QTest::newRow("tendered more") << "37.5" << "50" << false << "37.5" << "12.50";
    // Tendering less gives a negative change: 20 − 37.5 = −17.50.
    QTest::newRow("tendered less") << "37.5" << "20" << false << "37.5" << "-17.50";
    // A cleared due box shows "0", and the change becomes the whole tendered 50 as "50.00".
    QTest::newRow("due cleared") << "" << "50" << true << "0" << "50.00";
    // A lone minus in due is kept as typed, and the change reads "50" without decimals.
    QTest::newRow("due a lone minus") << "-" << "50" << true << "-" << "50";
    // A lone minus in the tendered box makes the change "0".
    QTest::newRow("tendered a lone minus") << "37.5" << "-" << false << "37.5" << "0";
}

void TstShopTools::change() {
    QFETCH(QString, due);
    QFETCH(QString, tendered);
    QFETCH(bool, dueLast);
    QFETCH(QString, dueShown);
    QFETCH(QString, change);
    MsgScript msgs;
    TFzhaoling1 w;
    showActive(&w);
    QCOMPARE(w.windowTitle(), QString("计算零钱"));
    QCOMPARE(QApplication::focusWidget(), w.dueBox());
    // All three boxes start at "0".
    for (QLineEdit* b : {w.dueBox(), w.tenderedBox(), w.changeBox()}) QCOMPARE(b->text(), QString("0"));
    if (dueLast) {
        enter(w.tenderedBox(), tendered);
        enter(w.dueBox(), "37.5");
        enter(w.dueBox(), due);
    } else {
        enter(w.dueBox(), due);
        pressKey(w.dueBox(), Qt::Key_Return);
        // Return in the due box moves focus to the tendered box.
        QCOMPARE(QApplication::focusWidget(), w.tenderedBox());
        enter(w.tenderedBox(), tendered);
    }
    QCOMPARE(w.dueBox()->text(), dueShown);
    QCOMPARE(w.changeBox()->text(), change);
    // No row gives any message, not even the lone minus.
    QVERIFY(msgs.texts().isEmpty());
}

// ---------------------------------------------------------------- help menu and registration

void TstShopTools::menuItems_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("url");         // opened, in this order, before any dialog
    QTest::addColumn<QString>("dialog");      // objectName|caption of the modal dialog shown
    QTest::addColumn<bool>("calculator");
    // The website URL is read once here and used as the expected value of every row that opens it.
    const QString site = Shell::website().toString();
    // The calculator row shows no dialog and opens no URL. It only starts the calculator program
    // when one is found.
    QTest::newRow("计算器") << "calc" << "" << "" << true;
    QTest::newRow("访问网站") << "website" << site << "" << false;
    // "联系本软件" both opens the website and shows a dialog.
    QTest::newRow("联系本软件") << "contact" << site << "TFlianxi1|联系本软件" << false;
    QTest::newRow("关于本软件") << "TFgy1" << "" << "TFgy1|关于本软件" << false;
    QTest::newRow("店铺信息") << "TFdanwei1" << "" << "TFdanwei1|填写店铺信息" << false;
    QTest::newRow("操作员与权限") << "TFyhsz1" << "" << "TFyhsz1|操作员设置" << false;
    QTest::newRow("清空数据库") << "TFqingkong1" << "" << "TFqingkong1|数据清空（请先关闭其他窗口）" << false;
    QTest::newRow("备份数据库") << "TFbeifen1" << "" << "TFbeifen1|数据备份（请先关闭其他窗口）" << false;
    QTest::newRow("恢复数据库") << "TFhuifu1" << "" << "TFhuifu1|数据恢复（请先关闭其他窗口）" << false;
    QTest::newRow("压缩数据库") << "TFyasuo1" << "" << "TFyasuo1|压缩数据（请先关闭其他窗口）" << false;
    QTest::newRow("数据库连接设置") << "TFsjklj1" << "" << "TFsjklj1|数据库连接设置" << false;
    QTest::newRow("暂时离开系统") << "TFlikai1" << "" << "TFlikai1|本系统已被锁定，请输入用户密码，解除锁定" << false;
    QTest::newRow("更改我的密码") << "TFtjyh1" << "" << "TFtjyh1|更改我的密码" << false;
}

void TstShopTools::menuItems() {
    QFETCH(QString, className);
    QFETCH(QString, url);
    QFETCH(QString, dialog);
    QFETCH(bool, calculator);
    TestDb db;
    Windows::registerAll();
    DialogScript launched;
    // The dialog column is compared as "objectName|caption". An empty column means no dialog was
    // shown.
    QVERIFY(Windows::open(className));
    QCOMPARE(launched.shown(), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    if (url.isEmpty()) {
        QVERIFY(launched.opened().isEmpty());
    } else {
        QCOMPARE(launched.opened().size(), 1);
        // A URL that does not start with "http" is expected as a local file in
        // Db::programFolder().
        const QUrl expected = url.startsWith("http") ? QUrl(url)
                                                     : QUrl::fromLocalFile(QDir(Db::programFolder()).filePath(url));
        QCOMPARE(launched.opened().first(), expected);
    }
    // When Shell::calculatorProgram() is empty, the calc row expects nothing to be started.
    const QString program = Shell::calculatorProgram();
    QCOMPARE(launched.started(), calculator && !program.isEmpty() ? QStringList{program} : QStringList());
}

// The manual and the questions file open rendered in a work window of the program, titled as
// the menu items, whatever the desktop has; a missing file says so and opens nothing.
void TstShopTools::helpOpensInTheProgram_data() {
    // Each row names the menu item, the objectName and caption of the work window, the help file
    // and the start of its rendered text.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstLine");   // of the rendered text
    QTest::newRow("操作说明") << "manual" << "TFczsm1" << "操作说明" << "柯星操作说明书.doc" << "柯星软件通用行业版";
    QTest::newRow("常见问题") << "questions" << "TFcjwt1" << "常见问题" << "柯星功能问答.txt" << "柯星软件通用行业版　常见问题";
}

void TstShopTools::helpOpensInTheProgram() {
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, file);
    QFETCH(QString, firstLine);
    TestDb db;
    Windows::registerAll();
    QMdiArea area;
    // Work windows open in this local area, and it is unset at the end so nothing refers to it
    // after it is destroyed.
    Mdi::setArea(&area);
    MsgScript msgs;
    DialogScript launched;
    // The help file is copied from the source tree to where Db::helpFile expects it, so the menu
    // item has something to open.
    QVERIFY(QFile::copy(KXR_SOURCE_DIR "/resources/help/" + file, Db::helpFile(file)));
    QVERIFY(Windows::open(item));
    QWidget* w = Mdi::find(window);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    const QString text = w->findChild<QTextBrowser*>("nr")->toPlainText();
    QVERIFY2(text.startsWith(firstLine), qPrintable(text.left(40)));
    // The manual is rendered, not shown as its markup.
    QVERIFY(!text.contains("<h1>") && !text.contains("<p>"));
    QVERIFY(launched.opened().isEmpty());
    QVERIFY(msgs.texts().isEmpty());
    Mdi::closeWindow(w);
    // QTRY_VERIFY waits because the closed window is not gone at once.
    QTRY_VERIFY(!Mdi::find(window));

    // With the file removed, the same item opens no window and reports the missing path with
    // native separators.
    QVERIFY(QFile::remove(Db::helpFile(file)));
    QVERIFY(Windows::open(item));
    QVERIFY(!Mdi::find(window));
    QCOMPARE(msgs.texts(), QStringList{"找不到帮助文件：" + QDir::toNativeSeparators(Db::helpFile(file))});
    Mdi::setArea(nullptr);
}

void TstShopTools::workWindowsAreSingle() {
    TestDb db;
    Windows::registerAll();
    QMdiArea area;
    Mdi::setArea(&area);
    // Opening the same window twice leaves one subwindow. Its cancel or close button then closes
    // and frees it.
    for (const char* name : {"TFntoc1", "TFzhaoling1"}) {
        QVERIFY(Windows::open(name));
        QVERIFY(Windows::open(name));
        QCOMPARE(area.subWindowList().size(), 1);
        QVERIFY(Mdi::find(name));
        // "取消" / "关闭" closes the window and frees it.
        Mdi::find(name)->findChild<QPushButton*>(QString(name) == "TFntoc1" ? "BBqx" : "BBgb")->click();
        // QTRY_COMPARE waits until the closed subwindow has left the area's list.
        QTRY_COMPARE(area.subWindowList().size(), 0);
    }
    Mdi::setArea(nullptr);
}

// Double-clicking the picture and clicking the web line each open the website, so two identical
// URLs are recorded.
void TstShopTools::aboutBoxOpensWebsite() {
    DialogScript launched;
    TFgy1 about;
    showActive(&about);
    QTest::mouseDClick(about.picture(), Qt::LeftButton);
    QTest::mouseClick(about.webLine(), Qt::LeftButton);
    QCOMPARE(launched.opened(), (QList<QUrl>{Shell::website(), Shell::website()}));
    auto* ok = about.findChild<QPushButton*>("BBqd");
    ok->setFocus();
    // Escape with focus on BBqd closes the about box.
    pressKey(ok, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TstShopTools)
#include "tst_shop_tools.moc"
