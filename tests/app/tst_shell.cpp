/*
 * Exercises the program's shell around its work windows: start-up against missing, damaged,
 * foreign, newer, older and server databases, the login window, menu rights, window placement in
 * the MDI workspace, and exit. Most tests open a TestDb and a MsgScript, which records each
 * message box and hands out queued answers in order, so a question is answered without a user.
 * Start-up goes through Startup::createMain; in the error cases shown here it returns null.
 * Helpers put an operator on the login row, add operators with rights, and damage the database
 * file in named ways.
 */
#include "ui/admin/backup.h"
#include "ui/admin/operators.h"
#include "app/registry.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/navchart.h"
#include "app/startup.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/pcsettings.h"
#include "data/server.h"
#include "data/session.h"
#include "data/sql.h"
#include "ui/master/categories.h"
#include "support/testkit.h"
#include "ui/mdi.h"
#include "ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Logs an operator in the way the login window leaves things: AQyhsz1 on the operator's row.
void standOn(const QString& name) {
    // The select is parameterised, so a name holding a quote is passed as a bound value. After
    // this call Session::operatorName() gives the name, as the permissions test checks.
    Dataset* q = dm()->AQyhsz1;
    q->clearSql();
    q->add("select *from yhsz where yhmc=?", {name});
    q->open();
}

// A main window on a 1366 × 768 screen, less a title bar and a task bar.
const QSize SmallScreen(1366, 768 - 70);

// Empty on a read failure, so a missing file compares equal to an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the database file what a shop may find in its place.
void damageFile(const QString& path, const QString& damage) {
    // Each damage name gives one kind of file. "missing" deletes it; "garbage" writes 4096 'x'
    // bytes; "jet" writes a 20-byte header followed by 4076 zero bytes, 4096 bytes in all.
    if (damage == "missing") {
        QFile::remove(path);
    } else if (damage == "garbage" || damage == "jet") {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The length 20 is passed explicitly because the literal holds NUL bytes; built from the
        // literal alone, the array would stop at the first zero.
        f.write(damage == "jet" ? QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4076, '\0') : QByteArray(4096, 'x'));
    } else if (damage == "foreign") {
        // "foreign" is a valid SQLite file made from scratch with only a danwei table, so none of
        // the program's other tables exist.
        QFile::remove(path);
        {
            // The handle lives in its own block so it is gone before removeDatabase; Qt warns
            // about a connection still in use if a handle outlives the removal.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            other.setDatabaseName(path);
            other.open();
            QSqlQuery(other).exec("create table danwei (mczc text)");
            QSqlQuery(other).exec("insert into danwei values ('x')");
            other.close();
        }
        QSqlDatabase::removeDatabase("foreign");
    } else if (damage == "newer") {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "newer");
            other.setDatabaseName(path);
            other.open();
            // The file claims a schema two versions ahead; if schemaVersion() were 12, the file
            // would say 14, which is what the expected message names.
            QSqlQuery(other).exec(QString("PRAGMA user_version = %1").arg(Db::schemaVersion() + 2));
            other.close();
        }
        QSqlDatabase::removeDatabase("newer");
    } else {
        // Every other name, "truncated" in the test rows, lands here: the file is cut down to its
        // first 1024 bytes.
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.resize(1024);
    }
}

// The operator gets an empty password and one quanxian row per grant; an empty list gives an
// operator with no rights at all.
void addOperator(const QString& name, const QStringList& grants) {
    TestDb::exec("insert into yhsz (yhmc, yhmm) values (?, '')", {name});
    for (const QString& g : grants) TestDb::exec("insert into quanxian (yh, qx) values (?, ?)", {name, g});
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    // Registers the real window openers once, before any test, so Windows::has, opener and names
    // see them.
    void initTestCase() { Windows::registerAll(); }

    // Start-up says what the file is: missing (the written system's text, only then), damaged,
    // another program's, a newer program's (naming its version). Nothing is created or changed.
    void startupErrorForBadDatabase_data() {
        QTest::addColumn<QString>("damage");
        // An empty message means the exact DM1::StartupError text is expected.
        QTest::addColumn<QString>("message");   // its beginning; "" for the file-missing text
        QTest::newRow("missing") << "missing" << "";
        QTest::newRow("not a database") << "garbage" << "数据库文件已损坏，软件无法运行。";
        QTest::newRow("truncated") << "truncated" << "数据库文件已损坏，软件无法运行。";
        QTest::newRow("foreign database") << "foreign" << "数据库文件不是本软件的数据库，软件无法运行。";
        QTest::newRow("the written system's file") << "jet" << "数据库文件不是本软件的数据库，软件无法运行。";
        QTest::newRow("newer program's") << "newer"
                                         << QString("数据库文件是新版本软件的数据库（数据库版本 %1，本软件只能打开版本 %2 及以前的）")
                                                .arg(Db::schemaVersion() + 2)
                                                .arg(Db::schemaVersion());
    }
    void startupErrorForBadDatabase() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // On the server the database is not this file, so damaging it shows nothing.
        if (testOnServer()) QSKIP("a damaged file: the server's start-up error is startupErrorForUnreachableServer");
        TestDb db(false);
        const QString path = db.dbPath();
        damageFile(path, damage);
        // Read after the damage, so the comparison below shows that start-up changed nothing.
        const QByteArray before = fileBytes(path);
        MsgScript msgs;
        TFmain1* w = Startup::createMain();
        QVERIFY(!w);
        QCOMPARE(msgs.texts().size(), 1);
        // A specific message must also differ from the generic start-up error, so the generic text
        // cannot pass for a specific one.
        if (message.isEmpty()) QCOMPARE(msgs.last(), DM1::StartupError);
        else QVERIFY2(msgs.last().startsWith(message) && msgs.last() != DM1::StartupError, qPrintable(msgs.last()));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
        QCOMPARE(Msg::log().last().caption, QStringLiteral("错误"));
        if (damage == "missing") QVERIFY(!QFile::exists(path));   // never created behind the user's back
        else QCOMPARE(fileBytes(path), before);
        // Damaged with no backup to offer: it says so.
        if (damage == "garbage") QVERIFY(msgs.last().endsWith("数据备份库中没有可用的备份。"));
    }

    // A damaged file with backups: the newest is offered, and put in its place only after
    // "真的要恢复数据库吗？"; the damaged file is kept beside the backups.
    void damagedDatabaseOffersTheNewestBackup_data() {
        // MsgScript hands the answers out in order. "declined" needs only one, because no
        // confirmation is asked after a refusal.
        QTest::addColumn<QList<bool>>("answers");   // to the offer, then to the confirmation
        QTest::newRow("declined") << QList<bool>{false};
        QTest::newRow("not confirmed") << QList<bool>{true, false};
        QTest::newRow("restored") << QList<bool>{true, true};
    }
    void damagedDatabaseOffersTheNewestBackup() {
        QFETCH(QList<bool>, answers);
        if (testOnServer()) QSKIP("a damaged file is the SQLite file's");
        TestDb db(false);
        const QString path = db.dbPath();
        // Two backups: an older one without the unit, the newest with it.
        QDir().mkpath(Db::backupFolder());
        const QString older = QDir(Db::backupFolder()).filePath("KXR20261201.bak");
        const QString newest = QDir(Db::backupFolder()).filePath("KXR20261210.bak");
        // The older backup is a plain copy of the fresh file, made before the unit row exists.
        QVERIFY(QFile::copy(path, older));
        // A live DM1 is needed to insert the row and to take the backup. It is destroyed before
        // the damage so nothing holds the file open.
        QVERIFY(DM1::create());
        TestDb::exec("insert into dw (dw) values ('箱')");
        QVERIFY(Db::backupTo(newest));
        DM1::destroy();
        // Both the date in the file name and the modification time now make "older" the older
        // backup, so the newest one is offered whichever of the two the choice goes by.
        QFile(older).setFileTime(QDateTime::currentDateTime().addDays(-9), QFileDevice::FileModificationTime);
        damageFile(path, "garbage");
        const QByteArray damaged = fileBytes(path);

        MsgScript msgs;
        for (bool a : answers) msgs.answer(a);
        std::unique_ptr<TFmain1> w(Startup::createMain());
        // In order: the offer, then the confirmation and the success report when the first answer
        // is yes.
        const QStringList shown = msgs.texts();
        QVERIFY2(shown.value(0).startsWith("数据库文件已损坏，软件无法运行。") && shown.value(0).contains(newest)
                     && shown.value(0).endsWith("是否用这个备份恢复数据库？"),
                 qPrintable(shown.value(0)));
        QCOMPARE(Msg::log().first().kind, Msg::Kind::Question);
        if (answers == QList<bool>{true, true}) {
            QVERIFY(w);
            QCOMPARE(shown.value(1), QStringLiteral("真的要恢复数据库吗？"));
            QVERIFY2(shown.value(2).startsWith("数据库恢复成功！\n损坏的数据库文件另存为："), qPrintable(shown.value(2)));
            // The unit row exists only in the newest backup, so finding it shows that the newest
            // one was restored.
            QCOMPARE(TestDb::count("dw", "dw='箱'"), 1);
            // The kept path is the text after the label in the third message, with native
            // separators turned back into forward slashes before comparing.
            const QString kept = QDir::fromNativeSeparators(shown.value(2).section("另存为：", 1));
            QCOMPARE(fileBytes(kept), damaged);
            // The restore is logged exactly once in czrz.
            QCOMPARE(TestDb::count("czrz", "cz='恢复数据库'"), 1);
        } else {
            QVERIFY(!w);
            // One message per answer: a refusal shows only the offer, and a refused confirmation
            // shows the offer and the confirmation. The damaged file stays as it was.
            QCOMPARE(shown.size(), answers.size());
            QCOMPARE(fileBytes(path), damaged);
        }
    }

    // An older database is upgraded and the user is told once: from which version, where the
    // copy from before is.
    void upgradeIsToldOnce() {
        TestDb db(false);
        const int was = Db::schemaVersion();
        // A program one upgrade newer than this file.
        QTemporaryDir upgrades;
        // All shipped upgrade scripts are copied so that versions up to the current one stay the
        // same.
        for (const QFileInfo& f : QDir(KXR_SOURCE_DIR "/db/upgrades").entryInfoList({"*.sql"}, QDir::Files))
            QVERIFY(QFile::copy(f.filePath(), upgrades.filePath(f.fileName())));
        // The new script's number is was + 1, zero-padded to four digits, so a current version of
        // 7 gives "0008-test-tag.sql".
        QFile next(upgrades.filePath(QString("%1-test-tag.sql").arg(was + 1, 4, 10, QChar('0'))));
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.write("ALTER TABLE sp ADD COLUMN testtag TEXT NOT NULL DEFAULT '';");
        next.close();
        Db::setUpgradeFolder(upgrades.path());
        // Puts the default upgrade folder back even when a QVERIFY below returns early.
        auto restore = qScopeGuard([] { Db::setUpgradeFolder({}); });
        // With the extra script the program's version is one ahead, so the TestDb file is now one
        // version behind.
        QCOMPARE(Db::schemaVersion(), was + 1);

        MsgScript msgs;
        std::unique_ptr<TFmain1> w(Startup::createMain());
        QVERIFY(w);
        QCOMPARE(msgs.texts().size(), 1);
        const QString told = msgs.last();
        QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
        QVERIFY2(told.startsWith(QString("数据库已从版本 %1 升级到版本 %2。\n升级前的数据库已备份为：\n").arg(was).arg(was + 1)),
                 qPrintable(told));
        // The message's third line onward holds the path of the copy taken before the upgrade.
        const QString copy = QDir::fromNativeSeparators(told.section('\n', 2));
        QVERIFY2(QFile::exists(copy), qPrintable(copy));
        QVERIFY(copy.startsWith(Db::backupFolder()));

        // The next start finds it current and says nothing.
        w.reset();
        // DM1 must be destroyed and the recorded messages cleared before a second start; that
        // start finds the file current and must show nothing.
        DM1::destroy();
        msgs.clear();
        w.reset(Startup::createMain());
        QVERIFY(w);
        QVERIFY(msgs.texts().isEmpty());
    }

    // On the server the reason is the server's, and the connection settings are offered.
    void startupErrorForUnreachableServer() {
        if (!testOnServer()) QSKIP("no server: the file's start-up error is startupErrorForBadDatabase");
        TestDb db(false);
        auto settings = Server::read();
        QVERIFY(settings);
        // Valid settings are written back with a wrong password, so the connection fails on
        // authentication rather than on reaching the server.
        QVERIFY(Server::write(*settings, "not the password"));
        MsgScript msgs;
        // Refusing the offer to change the connection settings makes createMain return null.
        msgs.answer(false);
        TFmain1* w = Startup::createMain();
        QVERIFY(!w);
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY2(msgs.last().startsWith("无法连接数据库服务器：用户名或密码不正确\n（服务器的答复：")
                     && msgs.last().endsWith("是否修改数据库连接设置？"),
                 qPrintable(msgs.last()));
    }

    // A server that is not there: the reason in Chinese, libpq's English as the detail.
    void serverNotAnsweringIsToldInChinese() {
        TestDb db(false);
        // Nothing listens on port 1 of the local host, so the connection is refused. The guard
        // removes the settings afterwards so later tests do not inherit them.
        QVERIFY(Server::write({"127.0.0.1", 1, "shop", "kxr"}, "secret"));
        auto unset = qScopeGuard([] { Server::remove(); });
        MsgScript msgs;
        msgs.answer(false);
        QVERIFY(!Startup::createMain());
        QCOMPARE(msgs.texts().size(), 1);
        const QString said = msgs.last();
        QVERIFY2(said.startsWith("无法连接数据库服务器：服务器拒绝连接：请检查服务器地址和端口，以及数据库服务器是否已经启动\n"
                                 "（服务器的答复：")
                     && said.contains("Connection refused") && said.endsWith("）\n是否修改数据库连接设置？"),
                 qPrintable(said));
    }

    void startupOpensMainWindow() {
        TestDb db(false);
        MsgScript msgs;
        std::unique_ptr<TFmain1> w(Startup::createMain());
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("柯星软件通用行业版V2014 ［使用单位：柯星商店］"));
        QVERIFY(Mdi::find("TFdaohang1"));
        // The chart's menu item carries a check mark that follows whether the chart is open.
        QVERIFY(w->action("显示业务导航图")->isChecked());
        // Closing the chart removes the tick; the menu item shows it again.
        Mdi::frameOf(Mdi::find("TFdaohang1"))->close();
        // The frame goes away only after queued events run, so the check waits instead of testing
        // at once.
        QTRY_VERIFY(!Mdi::find("TFdaohang1"));
        QVERIFY(!w->action("显示业务导航图")->isChecked());
        w->action("显示业务导航图")->trigger();
        QVERIFY(Mdi::find("TFdaohang1"));
        QVERIFY(w->action("显示业务导航图")->isChecked());
        QVERIFY(msgs.texts().isEmpty());
    }

    // Killed while slips were being edited: the next start puts their lines back as closing
    // their windows would have.
    void startupPutsEditedSlipsBack() {
        TestDb db(false);
        // The purchase slip has three lines, marked 'ds', 'dz' and 'yz', and the sales slip one
        // line marked 'dz'.
        TestDb::exec("insert into rkglc (dh, bj, txm) values ('YDD20240301001', 'ds', 'A'), ('YDD20240301001', 'dz', 'B'), "
                     "('YDD20240301001', 'yz', 'C')");
        TestDb::exec("insert into xsglc (dh, bj, txm) values ('PFD20240301001', 'dz', 'D')");
        std::unique_ptr<TFmain1> w(Startup::createMain());
        QVERIFY(w);
        // The rows are concatenated in id order: A now carries 'yz', B is gone and C is unchanged,
        // which gives "Ayz,Cyz"; the sales slip's line is removed.
        QCOMPARE(TestDb::scalar("select group_concat(txm||bj) from (select * from rkglc order by id) t").toString(),
                 QStringLiteral("Ayz,Cyz"));
        QCOMPARE(TestDb::count("xsglc"), 0);
    }

    void loginMessages() {
        TestDb db;
        MsgScript msgs;
        TFdl1 login;
        QVERIFY(login.loadNames());
        // A fresh database offers a single operator.
        QCOMPARE(login.nameBox()->count(), 1);
        QCOMPARE(login.nameBox()->currentText(), QStringLiteral("系统管理员"));
        login.show();
        // Making the dialog active lets the simulated keys reach the focused password box.
        QApplication::setActiveWindow(&login);
        login.passwordBox()->setFocus();

        // The password is compared exactly, so a trailing blank makes it wrong.
        typeText(login.passwordBox(), "888 ");          // a trailing blank counts
        pressKey(login.passwordBox(), Qt::Key_Return);
        QCOMPARE(msgs.last(), QStringLiteral("用户密码不正确！"));
        QVERIFY(login.result() != QDialog::Accepted);

        login.passwordBox()->clear();
        typeText(login.passwordBox(), "888");
        pressKey(login.passwordBox(), Qt::Key_Return);
        // The correct password adds no message, so the one error from before is still the only
        // one.
        QCOMPARE(msgs.texts(), QStringList{"用户密码不正确！"});
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // A successful login leaves AQyhsz1 on the operator's row, which standOn copies for other
        // tests.
        QCOMPARE(dm()->AQyhsz1->text("yhmc"), QStringLiteral("系统管理员"));
    }

    void loginUnknownAndEmptyName() {
        TestDb db;
        MsgScript msgs;
        // The name contains a quote, so the lookup must pass it as a bound value. The row is
        // deleted after the list is loaded, so the box holds a name the table no longer has.
        addOperator("甲'乙", {});
        TFdl1 login;
        QVERIFY(login.loadNames());
        login.nameBox()->setCurrentText("甲'乙");
        TestDb::exec("delete from yhsz where yhmc=?", {"甲'乙"});
        login.tryLogin();
        QCOMPARE(msgs.last(), QStringLiteral("该用户不存在！"));
        login.nameBox()->clear();
        // An empty name gives a different message; two messages in all show that each attempt
        // reported once.
        login.tryLogin();
        QCOMPARE(msgs.last(), QStringLiteral("请选择用户名称！"));
        QCOMPARE(msgs.texts().size(), 2);
    }

    void loginCancelEnds() {
        TestDb db;
        TFdl1 login;
        login.show();
        QApplication::setActiveWindow(&login);
        login.passwordBox()->setFocus();
        // Escape cancels the dialog and marks it cancelled, so the caller can end the program.
        pressKey(login.passwordBox(), Qt::Key_Escape);
        QVERIFY(login.cancelled());
        QCOMPARE(login.result(), int(QDialog::Rejected));
    }

    // Alt+F4, as a key or as the frame's close request, leaves the window open.
    void loginIgnoresAltF4() {
        TestDb db;
        TFdl1 login;
        login.show();
        QApplication::setActiveWindow(&login);
        pressKey(login.passwordBox(), Qt::Key_F4, Qt::AltModifier);
        // close() returning false means the close request was refused and the dialog stays
        // visible.
        QVERIFY(!login.close());
        QVERIFY(login.isVisible());
        QVERIFY(!login.cancelled());
    }

    // Under a desktop font half as large again, nothing of the shell is cut off.
    void shellUnderALargerFont_data() {
        QTest::addColumn<QString>("window");
        // One row per shell window, each built by its own branch below.
        for (const char* w : {"TFmain1", "TFdl1", "TFlikai1", "TFtjyh1", "TFdaohang1"}) QTest::newRow(w) << w;
    }
    void shellUnderALargerFont() {
        QFETCH(QString, window);
        TestDb db(false);
        MsgScript msgs;
        const QFont normal = QApplication::font();
        // Restores the normal application font even when a check returns early, so later tests are
        // not run with the large font.
        auto restore = qScopeGuard([normal] { QApplication::setFont(normal); });
        QFont large = normal;
        // Half as large again: a 10-point font becomes 15 points.
        large.setPointSizeF(normal.pointSizeF() * 1.5);
        QApplication::setFont(large);
        std::unique_ptr<QWidget> w;
        if (window == "TFmain1") w.reset(Startup::createMain());
        else if (window == "TFdl1") w = std::make_unique<TFdl1>();
        else if (window == "TFlikai1") w = std::make_unique<TFlikai1>();
        else if (window == "TFtjyh1") w = std::make_unique<TFtjyh1>(TFtjyh1::Add);
        else w = std::make_unique<TFdaohang1>();
        QVERIFY(w);
        // Only the main window is given the small screen, 1366 by 698; the other windows keep
        // their own size.
        if (window == "TFmain1") w->resize(SmallScreen);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // clipped returns the names of widgets that cannot show their whole content; an empty list
        // means none.
        QCOMPARE(clipped(w.get()), QStringList());
        // The main window opens the chart itself, so the chart is checked under the large font as
        // well.
        if (auto* chart = Mdi::find("TFdaohang1")) QCOMPARE(clipped(chart), QStringList());
    }

    void permissions_data() {
        QTest::addColumn<QStringList>("grants");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("zeroing");
        // The items in bound need a right to be enabled, the items in free are always enabled, and
        // 库存盘点 is in neither list. It is enabled only in the rows that give the stock rights.
        const QStringList bound = {"店铺信息", "操作员与权限", "收款方式设置", "交班", "收款方式汇总", "清空数据库", "恢复数据库", "数据库连接设置", "复制数据到服务器", "商品资料", "厂商资料", "客户资料", "员工资料", "会员资料", "会员等级", "会员对账单", "促销管理", "条码秤设置",
                                   "采购", "零售", "批发", "库存异动", "调拨入库", "采购单据", "采购明细表", "采购统计表", "销售单据",
                                   "销售明细表", "销售统计表", "员工提成表", "异动单据", "异动明细表", "异动统计表",
                                   "采购应付明细表", "销售应收明细表", "采购付款明细表", "销售收款明细表", "其他收支明细表",
                                   "经营利润表", "经营概况", "促销销售表", "操作日志", "往来对账单", "往来账龄分析表", "日结"};
        const QStringList free = {"备份数据库", "压缩数据库", "暂时离开系统", "更改我的密码", "退出",
                                  "商品库存明细表", "商品进销存统计表", "库存报警", "滞销商品", "计算器", "关于本软件"};
        // With no grant rows, every bound item and 库存盘点 is disabled and both stock flags are
        // false.
        QTest::newRow("no rows") << QStringList{} << free << bound + QStringList{"库存盘点"} << false << false;
        QTest::newRow("wholesale only") << QStringList{"批发开单"} << QStringList{"批发", "销售单据", "商品库存明细表"}
                                        << QStringList{"零售", "采购", "销售明细表"} << false << false;
        QTest::newRow("finance only") << QStringList{"财务管理"} << QStringList{"往来对账单", "往来账龄分析表", "日结", "收款方式汇总"}
                                      << QStringList{"经营利润表", "经营概况", "操作日志"} << false << false;
        QTest::newRow("retail only") << QStringList{"零售开单"} << QStringList{"零售", "交班", "销售单据"}
                                     << QStringList{"批发"} << false << false;
        // The two stock rights enable 库存盘点 and set both flags, while every bound item stays
        // disabled.
        QTest::newRow("stock rights") << QStringList{"显示库存价格", "库存归零"} << free + QStringList{"库存盘点"} << bound
                                      << true << true;
        // Granting every name from Session::permissionNames() enables all items.
        QTest::newRow("everything") << Session::permissionNames() << bound + free + QStringList{"库存盘点"} << QStringList{}
                                    << true << true;
    }
    void permissions() {
        QFETCH(QStringList, grants);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        QFETCH(bool, prices);
        QFETCH(bool, zeroing);
        TestDb db;
        MsgScript msgs;
        addOperator("店员", grants);
        standOn("店员");
        TFmain1 w;
        // Reads the rights of the operator placed by standOn and enables or disables the actions.
        w.applyPermissions();
        for (const QString& c : enabled) QVERIFY2(w.action(c)->isEnabled(), qPrintable(c));
        for (const QString& c : disabled) QVERIFY2(!w.action(c)->isEnabled(), qPrintable(c));
        QCOMPARE(w.statusText(1), QStringLiteral("操作员：店员"));
        QCOMPARE(Session::operatorName(), QStringLiteral("店员"));
        QCOMPARE(Session::showsStockPrices(), prices);
        QCOMPARE(Session::mayZeroStock(), zeroing);
        // The rights are also given as text, which the expected values here pin down for both
        // cases.
        QCOMPARE(Session::stockPriceRight(), prices ? QStringLiteral("显示价格") : QStringLiteral("不显价格"));
        QCOMPARE(Session::stockZeroRight(), zeroing ? QStringLiteral("归零") : QStringLiteral("不归零"));
    }

    // A disabled item silences its toolbar button and chart labels.
    void disabledItemSilencesButtons() {
        TestDb db;
        addOperator("店员", {});
        standOn("店员");
        TFmain1 w;
        w.applyPermissions();
        int opened = 0;
        // The real openers are kept and replaced by counters, so a click that does open something
        // is seen without building the window.
        const Windows::Opener purchase = Windows::opener("TFtjcgd1");
        const Windows::Opener stock = Windows::opener("TFkcfx1");
        Windows::add("TFtjcgd1", [&] { ++opened; });
        Windows::add("TFkcfx1", [&] { ++opened; });
        // The real openers come back however the test ends.
        auto restore = qScopeGuard([&] {
            Windows::add("TFtjcgd1", purchase);
            Windows::add("TFkcfx1", stock);
        });
        // The purchase item is disabled for this operator, so neither its toolbar button nor its
        // chart labels may open anything.
        w.findChild<QToolButton*>("tb_采购")->click();
        TFdaohang1 chart;
        for (ChartLabel* l : chart.labels())
            if (l->menuItem() == "采购") l->perform();
        QCOMPARE(opened, 0);
        // The stock button's item stays enabled without rights, so it reaches its replaced opener
        // once.
        w.findChild<QToolButton*>("tb_库存")->click();
        QCOMPARE(opened, 1);
    }

    // Every menu item that names a window opens one.
    void everyMenuWindowIsBuilt() {
        TestDb db;
        TFmain1 w;
        QStringList missing;
        for (const QString& caption : w.actionCaptions()) {
            const QString cls = w.windowOf(caption);
            // Items with no window class are skipped; any other item whose class has no registered
            // opener is collected with its caption.
            if (!cls.isEmpty() && !Windows::has(cls)) missing << caption + " " + cls;
        }
        QCOMPARE(missing, QStringList());
    }

    // Each work window opens from its item on a fresh database and closes again; a dialog the
    // item shows is closed as soon as it appears.
    void everyMenuWindowOpens() {
        TestDb db;
        MsgScript msgs;
        standOn("系统管理员");
        TFmain1 w;
        w.show();
        // Polls every 20 ms and closes any modal dialog, so an item that shows one cannot block
        // the loop. The timer runs until every item has been tried.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        closer.start();
        // Outside programs and the lock, which only a password leaves.
        const QStringList skip{"calc", "manual", "questions", "website", "contact", "TFlikai1"};
        for (const QString& caption : w.actionCaptions()) {
            const QString cls = w.windowOf(caption);
            if (cls.isEmpty() || skip.contains(cls)) continue;
            w.action(caption)->trigger();
            // Lets queued events run so the window or dialog actually appears before the next
            // item.
            QTest::qWait(0);
            QVERIFY2(w.isVisible(), qPrintable(caption));
        }
        const int open = w.mdiArea()->subWindowList().size();
        // At least 20 work windows are expected to stay open inside the workspace.
        QVERIFY(open >= 20);
        w.mdiArea()->closeAllSubWindows();
        QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
        closer.stop();
        // Clears the area given to Mdi before w and its workspace are destroyed at the end of the
        // test.
        Mdi::setArea(nullptr);
    }

    // The first start fills the screen; after that the window comes back as it was left on
    // this PC (its own settings file).
    void mainWindowPlacedPerPc() {
        TestDb db;
        MsgScript msgs;
        {
            TFmain1 w;
            // The first start has no saved placement, so the window is maximized.
            w.showPlaced();
            QVERIFY(w.isMaximized());
            w.showNormal();
            w.setGeometry(40, 30, 900, 600);
            // The close asks whether to exit and then whether to back up; yes and no let the
            // window close and store its placement.
            msgs.answer(true);    // exit
            msgs.answer(false);   // no backup
            QVERIFY(w.close());
        }
        {
            TFmain1 w;
            w.showPlaced();
            QVERIFY(!w.isMaximized());
            // The normal geometry set before closing comes back: 900 by 600, not maximized.
            QCOMPARE(w.size(), QSize(900, 600));
            w.showMaximized();
            msgs.answer(true);
            msgs.answer(false);
            QVERIFY(w.close());
        }
        {
            TFmain1 w;
            w.showPlaced();
            // Left maximized, the window comes back maximized.
            QVERIFY(w.isMaximized());
        }
        // A garbled setting is a first start.
        QVERIFY(PcSettings::setMainWindow("garbled"));
        TFmain1 w;
        w.showPlaced();
        QVERIFY(w.isMaximized());
    }

    // Every window opens inside the workspace, its corner never above or left of it: whole on a
    // 1366 × 768 screen, and reached by scrolling in a smaller main window.
    void everyWindowInsideTheWorkspace_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1366 × 768 screen") << SmallScreen << true;
        // In the smaller window windows need not fit whole, but every part must be reachable by
        // scrolling.
        QTest::newRow("a small main window") << QSize(853, 682) << false;
    }
    void everyWindowInsideTheWorkspace() {
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        TestDb db;
        MsgScript msgs;
        standOn("系统管理员");
        TFmain1 w;
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList faults;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                // Only on the screen-sized row must a dialog's frame fit within the window size;
                // each dialog is closed either way.
                if (whole && (m->frameGeometry().width() > size.width() || m->frameGeometry().height() > size.height()))
                    faults << m->objectName() + QStringLiteral(" %1×%2").arg(m->width()).arg(m->height());
                m->close();
            }
        });
        closer.start();
        // Besides the outside programs and the lock, copyToServer is skipped here.
        const QStringList skip{"calc", "manual", "questions", "website", "contact", "TFlikai1", "copyToServer"};
        QMdiArea* area = w.mdiArea();
        // Goes through every registered window, not only those reached from the menu.
        for (const QString& cls : Windows::names()) {
            if (skip.contains(cls)) continue;
            Windows::open(cls);
            QTest::qWait(0);
            QWidget* child = Mdi::find(cls);
            // Classes that do not open as workspace children, such as dialogs caught by the timer,
            // are skipped.
            if (!child) continue;
            QMdiSubWindow* frame = Mdi::frameOf(child);
            const QRect r = frame->geometry();
            const QSize room = area->viewport()->size();
            const QString where = cls + QStringLiteral(" %1,%2 %3×%4 in %5×%6").arg(r.x()).arg(r.y()).arg(r.width())
                                            .arg(r.height()).arg(room.width()).arg(room.height());
            // Checked in order: a corner above or left of the viewport; a window not inside the
            // viewport when it must fit whole; and an overflow the scroll bars cannot reach. A
            // right edge at 999 in an 800-wide viewport needs a horizontal maximum of at least
            // 200.
            if (r.x() < 0 || r.y() < 0) faults << where;
            else if (whole && !QRect(QPoint(), room).contains(r)) faults << where;
            // What the room lacks, the scroll bars reach.
            else if (area->horizontalScrollBar()->maximum() < r.right() + 1 - room.width()
                     || area->verticalScrollBar()->maximum() < r.bottom() + 1 - room.height())
                faults << where + QStringLiteral(" out of reach");
            frame->close();
            // Waits until the frame is gone so the next class is not found beside it.
            QTRY_VERIFY(!Mdi::find(cls));
        }
        closer.stop();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        Mdi::setArea(nullptr);
    }

    void singleInstance() {
        TestDb db;
        TFmain1 w;
        w.show();
        int made = 0;
        // Counts how many widgets the factory built; a second open of the same class must not call
        // it.
        auto make = [&] { ++made; auto* x = new QWidget; x->setWindowTitle("库存异动"); return x; };
        QWidget* a = Mdi::open("TFtjrkd1", make);
        Mdi::open("TFdaohang1", [] { return new TFdaohang1; });
        QWidget* b = Mdi::open("TFtjrkd1", make);
        QCOMPARE(a, b);
        QCOMPARE(made, 1);
        // Reopening an existing window brings its frame to the front.
        QCOMPARE(w.mdiArea()->activeSubWindow(), Mdi::frameOf(a));
        Mdi::frameOf(a)->showMinimized();
        // Opening a minimized window again restores it.
        Mdi::open("TFtjrkd1", make);
        QVERIFY(!Mdi::frameOf(a)->isMinimized());
        Mdi::frameOf(a)->close();
        QTRY_VERIFY(!Mdi::find("TFtjrkd1"));
        QWidget* c = Mdi::open("TFtjrkd1", make);
        QVERIFY(c);
        // Once closed, the class is gone from the workspace, so a new widget is built and the
        // count reaches 2.
        QCOMPARE(made, 2);
    }

    // A cancelled exit lets nothing go: the connection (on the server this PC's session, which
    // keeps its working lines and held slips from the other tills) and what it has open stay.
    void exitCancelKeepsWorking() {
        TestDb db;
        MsgScript msgs;
        standOn("系统管理员");
        TFmain1 w;
        w.show();
        // On the server the backend process id identifies the session and would change on
        // reconnecting; on the file the query stays constant.
        const QString session = testOnServer() ? "select pg_backend_pid()" : "select 1";
        const QVariant before = TestDb::scalar(session);
        Dataset* ds = dm()->AQlb1;
        // A dataset opened before the exit attempt, so the test can show it is still open after
        // the exit is cancelled.
        ds->open(Sql::Select("select * from lb"));
        msgs.answer(false);
        QVERIFY(!w.close());
        QCOMPARE(msgs.texts(), QStringList{"确定要退出本系统吗？"});
        QVERIFY(w.isVisible());
        QVERIFY(Db::isOpen());
        QVERIFY(ds->isOpen());
        QCOMPARE(TestDb::scalar(session), before);
        // A successful save returns a qint64 in its variant, and the new row is counted next, so
        // the database still accepts writes.
        QVERIFY(std::holds_alternative<qint64>(Words::save(categoryKind().list(), "饮料", std::nullopt)));
        QCOMPARE(TestDb::count("lb"), 1);
        // Rebuilding the caption reads the database again, which must still work after the
        // cancelled exit.
        QVERIFY(w.rebuildCaption());
    }

    void exitWithBackup() {
        TestDb db;
        MsgScript msgs;
        TFmain1 w;
        w.show();
        // The answers are yes to exiting and yes to backing up, which opens the backup dialog.
        msgs.answer(true);   // exit
        msgs.answer(true);   // back up
        // The backup is expected at the path proposed for today's date.
        const QString target = proposedBackupPath(QDate::currentDate());
        QDir().mkpath(Db::backupFolder());
        // The single shot fires once the backup dialog's own event loop is running, and then
        // presses its backup button.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<TFbeifen1*>(QApplication::activeModalWidget()))
                d->findChild<QPushButton*>("BBbf")->click();
        });
        QVERIFY(w.close());
        QCOMPARE(msgs.texts(), (QStringList{"确定要退出本系统吗？", "退出时需要备份数据吗？", "数据库备份成功！"}));
        // The file at the proposed path must be a sound backup.
        QVERIFY(TestDb::soundBackup(target));
    }

    void clockText() {
        const QDateTime t(QDate(2010, 11, 1), QTime(9, 5, 7));
        // Month, day and time are zero-padded, and 1 November 2010 gives Monday as the weekday.
        QCOMPARE(TFmain1::clockText(t), QStringLiteral("2010年11月01日 星期一 09时05分07秒"));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
