// Operators, permissions, the lock and password changes.
#include "domain/admin/accounts.h"
#include "ui/admin/operators.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/password.h"
#include "data/session.h"
#include "support/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Name of the operator a fresh TestDb already holds. The counts below show it is the only row in
// yhsz at the start, it logs in with 888 (see modifyPassword), and it has every name in
// Session::permissionNames().
const QString AdminName = QStringLiteral("系统管理员");

// Writes an operator straight into the tables, without the dialogs. The password goes through
// hashPassword so that verifyPassword and Accounts::login can check it later. Each grant becomes
// its own quanxian row.
void addOperator(const QString& name, const QString& password, const QStringList& grants = {}) {
    TestDb::exec("insert into yhsz (yhmc, yhmm) values (?, ?)", {name, hashPassword(password)});
    for (const QString& g : grants) TestDb::exec("insert into quanxian (yh, qx) values (?, ?)", {name, g});
}

// Checks a typed password against the stored hash, the same way a login would. The tests also call
// it with the wrong password to prove that the old or untrimmed one stops working.
bool passwordIs(const QString& name, const QString& password) {
    return verifyPassword(password, TestDb::scalar("select yhmm from yhsz where yhmc=?", {name}).toString());
}

// Builds the list in Session::permissionNames() order, not in the order the rows were inserted, so
// expected lists must follow that order. Grant names outside that list are not reported.
QStringList grantsOf(const QString& name) {
    QStringList out;
    for (const QString& p : Session::permissionNames())
        if (TestDb::count("quanxian", "yh=? and qx=?", {name, p}) > 0) out << p;
    return out;
}

// The window is made active because many tests compare QApplication::focusWidget(), which only
// tracks a widget in the active window.
void showActive(QWidget* w, QWidget* focus = nullptr) {
    w->show();
    QApplication::setActiveWindow(w);
    if (focus) focus->setFocus();
}

// Focus moves first so the typed keys land in this box and the focus checks after Return start
// from it.
void type(QWidget* box, const QString& text) {
    box->setFocus();
    typeText(box, text);
}

// Finds the operator's row in the dataset behind the list grid by a linear scan. It returns -1
// when the name is absent.
int rowOf(const QString& name) {
    Dataset* ds = dm()->AQyhsz1;
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->textAt(r, QStringLiteral("yhmc")) == name) return r;
    return -1;
}

} // namespace

// Every slot opens its own TestDb, so each case starts from the seeded database with only the
// administrator.
class TstOperators : public QObject {
    Q_OBJECT
private slots:
    void addOperator_data();
    void addOperator();
    void modifyPassword_data();
    void modifyPassword();
    void changeMyPassword();
    void listHidesPasswordsAndGuardsAdministrator();
    void emptyList();
    void deleteLoggedInOperatorThenLock();
    void unlock_data();
    void unlock();
    void lockHasNoOtherWayOut();
    void chooseOperatorShowsGrants();
    void grant_data();
    void grant();
    void grantRefused_data();
    void grantRefused();
    void closingWithoutGrantChangesNothing();
    void login_data();
    void login();
    void savingGrantsIsAllOrNothing();
};

// ---------------------------------------------------------------- add

void TstOperators::addOperator_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");     // empty: saved
    QTest::addColumn<QString>("focus");       // box focused afterwards
    QTest::addColumn<QString>("stored");      // the password that logs in afterwards

    QTest::newRow("trailing blank in password") << "张三" << "abc " << "abc" << "" << "yhmc" << "abc";
    QTest::newRow("blanks around confirmation") << "张三" << "abc" << " abc " << "" << "yhmc" << "abc";
    // An empty password is accepted and stored, and the empty string then logs in.
    QTest::newRow("empty password") << "张三" << "" << "" << "" << "yhmc" << "";
    QTest::newRow("name with blanks is trimmed") << "  张三  " << "1" << "1" << "" << "yhmc" << "1";
    QTest::newRow("blank name") << "   " << "1" << "1" << "用户名称不可为空！" << "yhmc" << "";
    QTest::newRow("passwords differ") << "张三" << "abc" << "abd" << "密码前后不一致！" << "mm2" << "";
    QTest::newRow("passwords differ in case") << "张三" << "abc" << "ABC" << "密码前后不一致！" << "mm2" << "";
    // The name is trimmed before the duplicate check, so the padded administrator name collides
    // with the seeded one.
    QTest::newRow("administrator with blanks") << " 系统管理员 " << "1" << "1" << "用户名称不可重复！" << "yhmc" << "";
    // The duplicate check ignores case: the "Tom" added in the test blocks "tom".
    QTest::newRow("existing name in other case") << "tom" << "1" << "1" << "用户名称不可重复！" << "yhmc" << "";
}

void TstOperators::addOperator() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, stored);
    TestDb db;
    ::addOperator("Tom", "x");
    MsgScript msgs;
    // TFtjyh1 serves Add, Modify and ChangeMine. The mode sets the title, the labels of the two
    // boxes and whether the name box is read-only.
    TFtjyh1 d(TFtjyh1::Add);
    showActive(&d);
    QCOMPARE(d.windowTitle(), QString("新增操作员"));
    QCOMPARE(d.label2()->text(), QString("用户密码"));
    QCOMPARE(d.label3()->text(), QString("密码确认"));
    QVERIFY(!d.nameBox()->isReadOnly());
    type(d.nameBox(), name);
    type(d.box2(), password);
    type(d.box3(), confirm);
    // Return in the confirmation box submits the form, just as the save button would.
    pressKey(d.box3(), Qt::Key_Return);

    QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Focus shows where the dialog sends the user. After a save or a name refusal it returns to
    // the name box; after a password mismatch it goes to mm2, the confirmation box.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // In Add mode the dialog stays open after a save, ready for the next operator.
    QVERIFY(d.isVisible());
    if (message.isEmpty()) {
        // Three rows: the administrator, Tom and the new operator.
        QCOMPARE(TestDb::count("yhsz"), 3);
        QCOMPARE(TestDb::count("yhsz", "yhmc=?", {name.trimmed()}), 1);
        QVERIFY(passwordIs(name.trimmed(), stored));
        if (stored != password) QVERIFY(!passwordIs(name.trimmed(), password));
        QVERIFY(grantsOf(name.trimmed()).isEmpty());
        // Ready for the next operator.
        QVERIFY(d.nameBox()->text().isEmpty() && d.box2()->text().isEmpty() && d.box3()->text().isEmpty());
    } else {
        // Two rows: the administrator and Tom. A refusal writes nothing.
        QCOMPARE(TestDb::count("yhsz"), 2);
    }
}

// ---------------------------------------------------------------- modify

void TstOperators::modifyPassword_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newTyped");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");       // the password afterwards

    // The new password keeps its trailing blank, and the old one is compared exactly. This differs
    // from Add, which trims.
    QTest::newRow("right old password") << "abc" << "abc" << "xyz " << "修改成功！" << "xyz ";
    QTest::newRow("old with trailing blank") << "abc" << "abc " << "x" << "原密码录入错误！" << "abc";
    QTest::newRow("old in other case") << "abc" << "ABC" << "x" << "原密码录入错误！" << "abc";
    // An empty stored password is matched by an empty old password.
    QTest::newRow("empty old for empty password") << "" << "" << "new" << "修改成功！" << "new";
    QTest::newRow("empty old for a password") << "abc" << "" << "new" << "原密码录入错误！" << "abc";
    // Setting an empty new password is allowed.
    QTest::newRow("empty new password") << "abc" << "abc" << "" << "修改成功！" << "";
}

void TstOperators::modifyPassword() {
    QFETCH(QString, stored);
    QFETCH(QString, oldTyped);
    QFETCH(QString, newTyped);
    QFETCH(QString, message);
    QFETCH(QString, after);
    TestDb db;
    ::addOperator("张三", stored);
    ::addOperator("李四", stored);
    MsgScript msgs;
    TFyhsz1 list;
    showActive(&list);
    // The list's modify button acts on the selected grid row.
    list.grid()->selectRow(rowOf("张三"));

    int result = -1;
    DialogScript dialogs;
    // The handler runs when the list's BBxg button opens TFtjyh1, and the dialog is driven from
    // inside it.
    dialogs.on<TFtjyh1>([&](TFtjyh1& dialog) {
        TFtjyh1* d = &dialog;
        showActive(d);
        // The checks run in their own lambda, so a failing QCOMPARE returns only from it. The
        // typing and Return below still run and end the dialog.
        [&] {
            QCOMPARE(d->mode(), TFtjyh1::Modify);
            QCOMPARE(d->windowTitle(), QString("修改操作员"));
            QCOMPARE(d->nameBox()->text(), QString("张三"));
            QVERIFY(d->nameBox()->isReadOnly());
            QCOMPARE(d->label2()->text(), QString("原设密码"));
            QCOMPARE(d->label3()->text(), QString("新设密码"));
            QCOMPARE(QApplication::focusWidget(), d->box2());
        }();
        typeText(d->box2(), oldTyped);
        pressKey(d->box2(), Qt::Key_Return);
        typeText(d->box3(), newTyped);
        pressKey(d->box3(), Qt::Key_Return);
        // The result is read here, while the dialog still exists. It is 0 when the old password
        // was refused.
        result = d->result();
    });
    list.button("BBxg")->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(result, message == "修改成功！" ? int(QDialog::Accepted) : 0);
    QVERIFY(passwordIs("张三", after));
    // A changed password must also lock out the old one.
    if (after != stored) QVERIFY(!passwordIs("张三", stored));
    // Nobody else's password moves.
    QVERIFY(passwordIs("李四", stored));
    QVERIFY(passwordIs(AdminName, "888"));
}

void TstOperators::changeMyPassword() {
    TestDb db;
    ::addOperator("李四", "old");
    // The session now belongs to 李四, so ChangeMine fills and locks the name box with that
    // operator.
    Session::set("李四", false, false);
    MsgScript msgs;
    TFtjyh1 d(TFtjyh1::ChangeMine);
    showActive(&d);
    QCOMPARE(d.windowTitle(), QString("更改我的密码"));
    QCOMPARE(d.nameBox()->text(), QString("李四"));
    QVERIFY(d.nameBox()->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), d.box2());

    // "old " with a trailing blank is refused: the old password is not trimmed in ChangeMine
    // either.
    typeText(d.box2(), "old ");
    typeText(d.box3(), "new");
    d.saveButton()->click();
    QCOMPARE(msgs.texts(), QStringList{"原密码录入错误！"});
    QVERIFY(d.isVisible());
    QVERIFY(passwordIs("李四", "old"));

    // Only the old password is retyped. The new-password box still holds "new".
    d.box2()->setText("old");
    d.saveButton()->click();
    QCOMPARE(msgs.last(), QString("密码更改成功！"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(passwordIs("李四", "new"));
    // The operator's row is where login left it.
    QCOMPARE(dm()->AQyhsz1->text("yhmc"), QString("李四"));

    // An operator deleted meanwhile: nothing happens.
    TestDb::exec("delete from yhsz where yhmc=?", {"李四"});
    msgs.clear();
    // A fresh dialog for an operator whose row is gone. Saving shows no message and leaves the
    // dialog open.
    TFtjyh1 gone(TFtjyh1::ChangeMine);
    showActive(&gone);
    gone.box2()->setText("new");
    gone.saveButton()->click();
    QVERIFY(msgs.texts().isEmpty());
    QVERIFY(gone.isVisible());
}

// ---------------------------------------------------------------- list and delete

void TstOperators::listHidesPasswordsAndGuardsAdministrator() {
    TestDb db;
    ::addOperator("张三", "pw", {"采购开单", "财务管理"});
    MsgScript msgs;
    TFyhsz1 list;
    showActive(&list);
    QCOMPARE(list.windowTitle(), QString("操作员设置"));
    auto* model = list.grid()->model();
    // Two rows: the administrator and 张三.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("用户密码"));
    // Every row shows the same six-star mask in the password column, whatever the stored hash is.
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(model->index(r, 1).data().toString(), QString("******"));

    list.grid()->selectRow(rowOf(AdminName));
    // Deleting the administrator is refused before any confirmation is asked.
    list.button("BBsc")->click();
    QCOMPARE(msgs.texts(), QStringList{"不可删除系统管理员！"});
    QCOMPARE(TestDb::count("yhsz"), 2);

    list.grid()->selectRow(rowOf("张三"));
    msgs.clear();
    // The first deletion is declined at the question. The operator and both grants stay.
    msgs.answer(false);
    list.button("BBsc")->click();
    QCOMPARE(msgs.texts(), QStringList{"确实要删除此操作员吗？"});
    QCOMPARE(TestDb::count("yhsz", "yhmc=?", {"张三"}), 1);
    QCOMPARE(grantsOf("张三").size(), 2);

    // This click deletes, so its question is answered yes.
    list.button("BBsc")->click();
    QCOMPARE(TestDb::count("yhsz", "yhmc=?", {"张三"}), 0);
    // The operator's grants are deleted along with the operator.
    QCOMPARE(TestDb::count("quanxian", "yh=?", {"张三"}), 0);
    QCOMPARE(grantsOf(AdminName), Session::permissionNames());
    // The grid reloads after the delete and shows only the administrator.
    QCOMPARE(model->rowCount(), 1);
}

void TstOperators::emptyList() {
    TestDb db;
    // Even the administrator row is removed, so both buttons meet an empty list.
    TestDb::exec("delete from yhsz");
    MsgScript msgs;
    TFyhsz1 list;
    showActive(&list);
    list.button("BBxg")->click();
    list.button("BBsc")->click();
    // Each button refuses with its own message, in the order the buttons were pressed.
    QCOMPARE(msgs.texts(), (QStringList{"没有操作员可修改！", "没有操作员可删除！"}));
}

void TstOperators::deleteLoggedInOperatorThenLock() {
    TestDb db;
    ::addOperator("张三", "pw");
    Session::set("张三", false, false);
    MsgScript msgs;
    {
        TFyhsz1 list;
        showActive(&list);
        list.grid()->selectRow(rowOf("张三"));
        list.button("BBsc")->click();
    }
    QCOMPARE(TestDb::count("yhsz", "yhmc=?", {"张三"}), 0);
    msgs.clear();
    DialogScript dialogs;
    TFlikai1 lock;
    showActive(&lock);
    // The lock still names the session's operator, even though that row is gone.
    QCOMPARE(lock.userBox()->text(), QString("张三"));
    typeText(lock.passwordBox(), "pw");
    pressKey(lock.passwordBox(), Qt::Key_Return);
    // The right password no longer unlocks: only "取消" is left.
    QVERIFY(msgs.texts().isEmpty());
    QVERIFY(lock.isVisible());
    QCOMPARE(lock.result(), 0);
    lock.cancelButton()->click();
    // Cancel ends the lock through DialogScript, and that is counted once.
    QCOMPARE(dialogs.ended(), 1);
}

// ---------------------------------------------------------------- lock

void TstOperators::unlock_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("right password") << "pw" << true;
    // Unlocking compares exactly: a trailing blank, other case or empty input all fail.
    QTest::newRow("trailing blank") << "pw " << false;
    QTest::newRow("other case") << "PW" << false;
    QTest::newRow("empty") << "" << false;
}

void TstOperators::unlock() {
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);
    TestDb db;
    ::addOperator("张三", "pw");
    Session::set("张三", false, false);
    MsgScript msgs;
    TFlikai1 lock;
    showActive(&lock);
    QCOMPARE(lock.windowTitle(), QString("本系统已被锁定，请输入用户密码，解除锁定"));
    QCOMPARE(QApplication::focusWidget(), lock.passwordBox());
    typeText(lock.passwordBox(), typed);
    pressKey(lock.passwordBox(), Qt::Key_Return);
    QCOMPARE(lock.result(), unlocks ? int(QDialog::Accepted) : 0);
    // A wrong password keeps the lock visible, with a message each time.
    QCOMPARE(lock.isVisible(), !unlocks);
    QCOMPARE(msgs.texts(), unlocks ? QStringList() : QStringList{"密码错误，不可解锁！"});
}

void TstOperators::lockHasNoOtherWayOut() {
    TestDb db;
    Session::set(AdminName, true, true);
    DialogScript dialogs;
    TFlikai1 lock;
    showActive(&lock);
    // Neither Escape nor close() gets past the lock. Only a right password or 取消 does, as the
    // other tests show.
    pressKey(lock.passwordBox(), Qt::Key_Escape);
    QVERIFY(lock.isVisible());
    lock.close();
    QVERIFY(lock.isVisible());
    QCOMPARE(lock.result(), 0);
    QCOMPARE(dialogs.ended(), 0);
}

// ---------------------------------------------------------------- permissions

void TstOperators::chooseOperatorShowsGrants() {
    TestDb db;
    ::addOperator("张三", "pw", {"采购开单", "销售查询"});
    TFquanxian1 d;
    showActive(&d);
    // Collects the texts of the ticked boxes in the dialog's box order.
    auto ticked = [&] {
        QStringList out;
        for (QCheckBox* b : d.boxes())
            if (b->isChecked()) out << b->text();
        return out;
    };
    QCOMPARE(d.boxes().size(), 12);
    // No box is ticked before an operator is chosen.
    QVERIFY(ticked().isEmpty());
    d.operatorList()->setCurrentIndex(d.operatorList()->findText("张三"));
    QCOMPARE(ticked(), (QStringList{"采购开单", "销售查询"}));
    d.operatorList()->setCurrentIndex(d.operatorList()->findText(AdminName));
    // The administrator's boxes show every permission.
    QCOMPARE(ticked(), Session::permissionNames());
}

void TstOperators::grant_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("button");      // pressed after ticking
    QTest::addColumn<QStringList>("after");
    const QStringList all = Session::permissionNames();
    QTest::newRow("replaces the grants") << QStringList{"采购开单", "销售查询"} << QStringList{"基本资料", "财务管理"}
                                         << "" << QStringList{"基本资料", "财务管理"};
    QTest::newRow("nothing ticked removes every grant") << QStringList{"采购开单", "销售查询"} << QStringList{} << ""
                                                        << QStringList{};
    // BBqb ticks every box after the manual ticks, so the save grants all permissions.
    QTest::newRow("全选") << QStringList{} << QStringList{} << "BBqb" << all;
    // BBqf clears every box, the manual tick on 基本资料 included, so the save removes every grant.
    QTest::newRow("全否") << all << QStringList{"基本资料"} << "BBqf" << QStringList{};
}

void TstOperators::grant() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, ticked);
    QFETCH(QString, button);
    QFETCH(QStringList, after);
    TestDb db;
    ::addOperator("张三", "pw", before);
    ::addOperator("李四", "pw", {"零售开单"});
    MsgScript msgs;
    TFquanxian1 d;
    showActive(&d);
    d.operatorList()->setCurrentIndex(d.operatorList()->findText("张三"));
    // Every box is set, both ticked and unticked, so the saved set is exactly the ticked list.
    for (QCheckBox* b : d.boxes()) b->setChecked(ticked.contains(b->text()));
    if (!button.isEmpty()) d.findChild<QPushButton*>(button)->click();
    // BBsq saves the grants, reports success and keeps the dialog open.
    d.findChild<QPushButton*>("BBsq")->click();
    QCOMPARE(msgs.texts(), QStringList{"权限设置成功！"});
    QVERIFY(d.isVisible());
    QCOMPARE(grantsOf("张三"), after);
    QCOMPARE(TestDb::count("quanxian", "yh=?", {"张三"}), after.size());
    // Other operators' grants, and the administrator's, are left untouched by the save.
    QCOMPARE(grantsOf("李四"), QStringList{"零售开单"});
    QCOMPARE(grantsOf(AdminName), Session::permissionNames());
}

void TstOperators::grantRefused_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::newRow("no operator chosen") << "" << "操作员不可为空！";
    QTest::newRow("administrator") << AdminName << "不可更改系统管理员权限！";
}

void TstOperators::grantRefused() {
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    TestDb db;
    ::addOperator("张三", "pw", {"采购开单"});
    MsgScript msgs;
    TFquanxian1 d;
    showActive(&d);
    // Index -1 leaves no operator chosen.
    d.operatorList()->setCurrentIndex(chosen.isEmpty() ? -1 : d.operatorList()->findText(chosen));
    d.tickAll(false);
    d.box("基本资料")->setChecked(true);
    d.findChild<QPushButton*>("BBgb")->setFocus();
    d.findChild<QPushButton*>("BBsq")->click();
    QCOMPARE(msgs.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget(), d.operatorList());
    QCOMPARE(grantsOf(AdminName), Session::permissionNames());
    QCOMPARE(grantsOf("张三"), QStringList{"采购开单"});
}

void TstOperators::closingWithoutGrantChangesNothing() {
    TestDb db;
    ::addOperator("张三", "pw", {"采购开单"});
    TFquanxian1 d;
    showActive(&d);
    d.operatorList()->setCurrentIndex(d.operatorList()->findText("张三"));
    d.findChild<QPushButton*>("BBqb")->click();
    // Escape closes without saving: the 全选 ticks are dropped and the grant stays as it was.
    pressKey(d.operatorList(), Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(grantsOf("张三"), QStringList{"采购开单"});
}


// ---------------------------------------------------------------- accounts

void TstOperators::login_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("verdict");
    using L = Accounts::Login;
    // The password is compared exactly: case and blanks count.
    QTest::newRow("right password") << "张三" << "ab c" << int(L::Ok);
    QTest::newRow("case counts") << "张三" << "AB C" << int(L::WrongPassword);
    QTest::newRow("blanks count") << "张三" << "ab c " << int(L::WrongPassword);
    // An empty stored password matches only empty input. A single blank is wrong.
    QTest::newRow("empty password is a password") << "李四" << "" << int(L::Ok);
    QTest::newRow("not empty for an empty one") << "李四" << " " << int(L::WrongPassword);
    // A name with no row gives Unknown rather than WrongPassword.
    QTest::newRow("unknown operator") << "王五" << "" << int(L::Unknown);
}

void TstOperators::login() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, verdict);
    TestDb db;
    ::addOperator("张三", "ab c");
    ::addOperator("李四", "");
    // The verdict is compared as an int, because the data column holds it as int.
    QCOMPARE(int(Accounts::login(name, password)), verdict);
}

// A grant that fails to be written leaves the operator's grants and the journal as they were.
void TstOperators::savingGrantsIsAllOrNothing() {
    TestDb db;
    ::addOperator("张三", "1", {"采购开单", "采购查询"});
    const qint64 lines = TestDb::count("czrz");
    // Only the 财务管理 insert fails. The 零售开单 row is written first, so the test proves that it is
    // rolled back too.
    TestDb::failInserts("quanxian", "拒绝授权", "new.qx='财务管理'");
    // The failure reaches the caller as Db::Error.
    QVERIFY_THROWS_EXCEPTION(Db::Error, Accounts::saveGrants("张三", {"零售开单", "财务管理"}));
    QCOMPARE(grantsOf("张三"), (QStringList{"采购开单", "采购查询"}));
    // A failed save adds no journal line.
    QCOMPARE(TestDb::count("czrz"), lines);

    // A successful save replaces the whole grant set and adds exactly one journal line.
    Accounts::saveGrants("张三", {"零售开单"});
    QCOMPARE(Accounts::grants("张三"), QStringList{"零售开单"});
    QCOMPARE(TestDb::count("czrz"), lines + 1);
}

QTEST_MAIN(TstOperators)
#include "tst_operators.moc"
