// "数据库连接设置" and "复制数据到服务器" against a private PostgreSQL cluster.
#include "ui/admin/serverwindows.h"
#include "app/registry.h"
#include "data/db.h"
#include "data/pgschema.h"
#include "support/pgcluster.h"
#include "support/testkit.h"
#include "ui/windows.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// The test functions share one PgCluster, pg_, made in initTestCase and reset in cleanupTestCase.
// The databases "empty" and "other" made there last for the whole run. "shop" and "target" are
// created only by the functions that use them.
class TstServerWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<PgCluster> pg_;

    // Showing the widget is not enough for the focus checks: it must also be the active window
    // before QApplication::focusWidget() and the simulated key presses refer to it.
    static void showActive(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
    }
    // The password is passed apart from the Settings, just as Server::write takes it. A port of 0
    // leaves the port box empty instead of showing "0".
    void fill(TFsjklj1& d, const Server::Settings& s, const QString& password) {
        d.box("host")->setText(s.host);
        d.box("port")->setText(s.port ? QString::number(s.port) : QString());
        d.box("database")->setText(s.database);
        d.box("user")->setText(s.user);
        d.box("password")->setText(password);
    }

private slots:
    void initTestCase() {
        // Set before any dialog is made, so every test below runs with the keychain off;
        // useLocalForgetsTheServer relies on this when it checks that Server::passwordFilePath()
        // is gone.
        Server::setKeychainEnabled(false);
        // Needed for the Windows::open("copyToServer") calls in copyToServer.
        Windows::registerAll();
        pg_ = std::make_unique<PgCluster>();
        // If the private cluster does not start, the whole case fails here with its error, since
        // every server test needs it.
        QVERIFY2(pg_->ok(), qPrintable(pg_->error()));
        QString why;
        // "empty" gets no tables. testSaysWhatTheServerHolds and saveKeepsWhatWasTested expect it
        // to be reported as an empty database.
        QVERIFY2(pg_->createDatabase("empty", &why), qPrintable(why));
        QVERIFY2(pg_->createDatabase("other", &why), qPrintable(why));
        // One table that is not this program's schema makes "other" a database of another program,
        // which leads to the Warning row.
        QVERIFY2(pg_->exec("other", "create table orders (id int)", &why), qPrintable(why));
    }
    void cleanupTestCase() { pg_.reset(); }

    // With nothing configured, the dialog opens with port 5432 filled in, the host empty, the
    // password masked and focus on the host box, and it shows no message.
    void captionAndBoxes() {
        TestDb db;
        MsgScript msgs;
        TFsjklj1 d;
        showActive(&d);
        QCOMPARE(d.windowTitle(), QString("数据库连接设置"));
        QCOMPARE(d.box("port")->text(), QString("5432"));
        QCOMPARE(d.box("host")->text(), QString());
        QCOMPARE(d.box("password")->echoMode(), QLineEdit::Password);
        QCOMPARE(QApplication::focusWidget(), d.box("host"));
        QVERIFY(msgs.texts().isEmpty());
    }

    // Boxes that cannot name a database are refused by 测试 and 保存 alike, the box focused.
    void typedSettingsRefused_data() {
        // The focus column holds the objectName of the box that must have focus after the refusal.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A host of a single space counts as empty, so the check trims before testing.
        QTest::newRow("no server") << " " << "5432" << "shop" << "kxr" << "服务器不可为空！" << "host";
        QTest::newRow("no port") << "db" << "" << "shop" << "kxr" << "端口号不正确！" << "port";
        // 99999 is above the largest TCP port, 65535, so it gets the same text as an empty port.
        QTest::newRow("port out of range") << "db" << "99999" << "shop" << "kxr" << "端口号不正确！" << "port";
        QTest::newRow("no database") << "db" << "5432" << "" << "kxr" << "数据库名称不可为空！" << "database";
        QTest::newRow("no user") << "db" << "5432" << "shop" << "" << "用户名不可为空！" << "user";
    }
    void typedSettingsRefused() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestDb db;
        MsgScript msgs;
        TFsjklj1 d;
        showActive(&d);
        // Both buttons must refuse the same way. The boxes are refilled before each click, and
        // msgs is cleared so that each click's message is compared on its own.
        for (QPushButton* b : {d.testButton(), d.saveButton()}) {
            d.box("host")->setText(host);
            d.box("port")->setText(port);
            d.box("database")->setText(database);
            d.box("user")->setText(user);
            msgs.clear();
            b->click();
            QCOMPARE(msgs.texts(), QStringList{message});
            QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
        // A refusal leaves the dialog open, and nothing is written for either button.
        QVERIFY(d.isVisible());
        QVERIFY(!Server::configured());
    }

    // 测试 asks the server for real and says what it holds.
    void testSaysWhatTheServerHolds_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");   // its beginning
        // "empty" was created without tables in initTestCase. The password box is left blank in
        // every row.
        QTest::newRow("empty database") << "empty" << true << int(Msg::Kind::Info) << "连接成功！服务器上的数据库是空的";
        // "shop" receives this program's schema inside the test function, so it is judged to be
        // the program's own database.
        QTest::newRow("a shop") << "shop" << true << int(Msg::Kind::Info) << "连接成功！";
        QTest::newRow("another program's") << "other" << true << int(Msg::Kind::Warning) << "服务器上的数据库不是本软件的数据库！";
        // The reason in Chinese, then the server's own words.
        QTest::newRow("wrong password") << "empty" << false << int(Msg::Kind::Error)
                                        << "无法连接数据库服务器！\n用户名或密码不正确\n（服务器的答复：";
        // "nosuch" is never created. The server's own reply follows the Chinese reason, so only
        // the beginning is compared.
        QTest::newRow("no such database") << "nosuch" << true << int(Msg::Kind::Error)
                                          << "无法连接数据库服务器！\n服务器上没有这个数据库\n（服务器的答复：";
    }
    void testSaysWhatTheServerHolds() {
        QFETCH(QString, database);
        QFETCH(bool, rightPassword);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // Only the "shop" row builds a database. It creates it and runs Pg::schemaStatements
        // through a PgSession. Each data row runs once, so createDatabase("shop") is never
        // repeated.
        if (database == u"shop") {
            QStringList st;
            QString why;
            QVERIFY2(Pg::schemaStatements(&st, &why), qPrintable(why));
            QVERIFY2(pg_->createDatabase("shop", &why), qPrintable(why));
            PgSession s(*pg_, "shop");
            QVERIFY2(s.exec(st, &why), qPrintable(why));
        }
        TestDb db;
        MsgScript msgs;
        TFsjklj1 d;
        showActive(&d);
        // "wrong" stands in for a bad password. For every other row the cluster's real password is
        // used.
        fill(d, pg_->settings(database), rightPassword ? pg_->password() : "wrong");
        d.testButton()->click();
        QCOMPARE(msgs.texts().size(), 1);
        // startsWith is used because the server's reply at the end varies. QVERIFY2 prints the
        // whole message if the check fails.
        QVERIFY2(msgs.last().startsWith(message), qPrintable(msgs.last()));
        QCOMPARE(int(msgs.lastKind()), kind);
        QVERIFY(d.isVisible());
        // Testing never stores settings, whatever the outcome.
        QVERIFY(!Server::configured());
    }

    // 保存 keeps only what the server accepted; Enter in the password box saves.
    void saveKeepsWhatWasTested() {
        // db and msgs live outside the inner block. The saved settings and the recorded messages
        // therefore reach the checks after the first dialog is destroyed and the reopened dialog.
        TestDb db;
        MsgScript msgs;
        {
            TFsjklj1 d;
            showActive(&d);
            fill(d, pg_->settings("empty"), "wrong");
            // Save first connects with the typed settings. With the wrong password it reports an
            // Error, keeps the dialog open and stores nothing.
            d.saveButton()->click();
            QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
            QVERIFY(d.isVisible());
            QVERIFY(!Server::configured());

            msgs.clear();
            d.box("password")->setText(pg_->password());
            d.box("password")->setFocus();
            // Return in the password box triggers Save. With the right password it reports the
            // save and accepts the dialog.
            pressKey(d.box("password"), Qt::Key_Return);
            QCOMPARE(msgs.texts(), QStringList{"数据库连接设置已保存！"});
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // value_or turns an empty read into default Settings, so a missing file fails the
        // comparison instead of dereferencing nothing.
        QCOMPARE(Server::read().value_or(Server::Settings{}), pg_->settings("empty"));
        QCOMPARE(Server::password(), pg_->password());

        // Opened again, it shows what was saved.
        msgs.clear();
        TFsjklj1 again;
        showActive(&again);
        QCOMPARE(again.box("host")->text(), QString("127.0.0.1"));
        QCOMPARE(again.box("port")->text(), QString::number(pg_->port()));
        QCOMPARE(again.box("database")->text(), QString("empty"));
        QCOMPARE(again.box("user")->text(), pg_->user());
        QCOMPARE(again.box("password")->text(), pg_->password());
        // A valid saved file loads into the boxes silently, unlike the incomplete file in
        // incompleteFileIsShown.
        QVERIFY(msgs.texts().isEmpty());
    }

    // Without settings, the local button only says that the local database is already in use, and
    // the dialog stays open.
    void useLocalForgetsTheServer() {
        TestDb db;
        MsgScript msgs;
        {
            TFsjklj1 d;
            showActive(&d);
            d.localButton()->click();
            QCOMPARE(msgs.texts(), QStringList{"没有数据库连接设置，已在使用本机数据库！"});
            QVERIFY(d.isVisible());
        }
        // Settings are written directly through Server::write so that there is something to
        // remove.
        QVERIFY(Server::write(pg_->settings("empty"), pg_->password()));
        msgs.clear();
        // The first confirmation is answered no, so the settings stay configured.
        msgs.answer(false);
        TFsjklj1 d;
        showActive(&d);
        d.localButton()->click();
        QCOMPARE(msgs.texts(), QStringList{"确定要删除数据库连接设置，改用本机数据库吗？"});
        QVERIFY(Server::configured());
        msgs.clear();
        // The test expects this second click to ask again and then complete the switch, with both
        // texts recorded in order.
        d.localButton()->click();
        QCOMPARE(msgs.texts(), (QStringList{"确定要删除数据库连接设置，改用本机数据库吗？", "已改用本机数据库！"}));
        QVERIFY(!Server::configured());
        // Removing the settings also deletes the password file.
        QVERIFY(!QFile::exists(Server::passwordFilePath()));
    }

    // The file has a host, a port that is not a number, and no database or user. Opening the
    // dialog gives one Warning beginning with the incomplete-file text. Not even host=db is put in
    // the box.
    void incompleteFileIsShown() {
        TestDb db;
        QFile f(Server::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[server]\nhost=db\nport=abc\n");
        f.close();
        MsgScript msgs;
        TFsjklj1 d;
        showActive(&d);
        QCOMPARE(msgs.texts().size(), 1);
        QVERIFY(msgs.last().startsWith("数据库连接设置文件不完整："));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        QCOMPARE(d.box("host")->text(), QString());
    }

    // The menu item copies this PC's shop into the server database of the settings, once.
    void copyToServer() {
        TestDb db;
        // One goods row in the local database gives the copy something to check on the server.
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl) values ('饮料', 'KKKL', '可口可乐', '瓶', 240000)");
        MsgScript msgs;
        QVERIFY(Windows::open("copyToServer"));
        // Windows::open still returns true when nothing is configured. It only warns.
        QCOMPARE(msgs.texts(), QStringList{"请先设置数据库连接！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);

        QString why;
        QVERIFY2(pg_->createDatabase("target", &why), qPrintable(why));
        QVERIFY(Server::write(pg_->settings("target"), pg_->password()));
        msgs.clear();
        // Answered no, the copy does not run, and Pg::probe still finds the target Empty.
        msgs.answer(false);
        QVERIFY(Windows::open("copyToServer"));
        QCOMPARE(msgs.texts(), QStringList{"确定要把本机数据库复制到服务器吗？"});
        QCOMPARE(int(Pg::probe(pg_->settings("target"), pg_->password()).state), int(Pg::State::Empty));

        msgs.clear();
        QVERIFY(Windows::open("copyToServer"));
        QCOMPARE(msgs.texts(), (QStringList{"确定要把本机数据库复制到服务器吗？", "数据复制成功！"}));
        {
            PgSession s(*pg_, "target");
            // The goods row arrives with its stock figure, and the operator table comes along,
            // holding "系统管理员".
            QCOMPARE(s.rows("select txm, kcsl from sp"), (QList<QStringList>{{"KKKL", "240000"}}));
            QCOMPARE(s.rows("select yhmc from yhsz"), (QList<QStringList>{{"系统管理员"}}));
        }

        msgs.clear();
        // A second copy is refused because the target now holds this program's data.
        QVERIFY(Windows::open("copyToServer"));
        QCOMPARE(msgs.texts(), (QStringList{"确定要把本机数据库复制到服务器吗？",
                                            "数据复制失败！\n服务器上的数据库已有本软件的数据，不能复制"}));
        // The settings written above are removed so they do not stay behind after the test.
        QVERIFY(Server::remove());
    }
};

QTEST_MAIN(TstServerWindows)
#include "tst_serverwindows.moc"
