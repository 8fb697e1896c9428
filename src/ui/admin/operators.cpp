/*
 * Holds the operator administration windows: the operator list, the add/modify/change-password
 * dialog, the permission dialog and the lock dialog. All of them share dm()->AQyhsz1, and each
 * reopens it with an Accounts statement: every operator for the list and the permissions, or one
 * named operator for a password change and for unlock. Writes go through Accounts, and the dataset
 * is then patched with adoptRow, forgetRow or refreshRow rather than requeried. Because the
 * dialogs reopen the shared dataset, the list reloads after the permission dialog and on each
 * show, returning to its current row by id.
 */
#include "ui/admin/operators.h"
#include "domain/admin/changes.h"
#include "domain/admin/accounts.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/password.h"
#include "data/session.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Accounts::Administrator;

// AQyhsz1 on every operator, as the list and the add mode need it.
void openAllOperators() { dm()->AQyhsz1->open(Accounts::all()); }

} // namespace

// ---------------------------------------------------------------- operator list

TFyhsz1::TFyhsz1(QWidget* parent) : ListWindow(QStringLiteral("TFyhsz1"), QStringLiteral("操作员设置"), parent) {
    // The password column shows six asterisks whatever the stored value, even an empty one.
    ColumnSpec pw = ColumnSpec::text(QStringLiteral("yhmm"), QStringLiteral("用户密码"), 108);
    pw.format = [](const Dataset&, int) { return QStringLiteral("******"); };
    DataGrid* g = setGrid(dm()->AQyhsz1, {ColumnSpec::text(QStringLiteral("yhmc"), QStringLiteral("用户名称"), 150), pw});
    g->setTitleSort(false);
    statusLabel()->hide();
    resize(320, 360);
    // Buttons with captions only.
    const auto none = QStyle::SP_CustomBase;
    setCommands({{"BBxz", "新增", none, [this] { addOperator(); }},
                 {"BBsc", "删除", none, [this] { removeOperator(); }},
                 {"BBxg", "修改", none, [this] { modifyOperator(); }, {}, {}, 0, true},
                 {"BBquanxian", "权限", none, [this] { permissions(); }}},
                {QStringLiteral("BBgb"), none, true});
    // When yhsz is among the replaced tables, the list follows it again.
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("yhsz"))) follow({});
    });
}

void TFyhsz1::showEvent(QShowEvent* e) {
    ListWindow::showEvent(e);
    reload();
    grid()->setFocus();
}

// Remembers the current row's id before reopening and moves back to it afterwards. An id of -1
// (dataset closed, no current row, or no id field) skips the locate.
void TFyhsz1::reload() {
    Dataset* ds = dm()->AQyhsz1;
    const qint64 id = ds->isOpen() && ds->recNo() >= 0 && ds->hasField(QStringLiteral("id"))
                          ? ds->integer(QStringLiteral("id")) : -1;
    Msg::attempt(this, [&] {
        openAllOperators();
        if (id >= 0) ds->locateId(id);
    });
}

// The add dialog stays open for further entries, because saveNew clears its boxes after each one.
void TFyhsz1::addOperator() {
    TFtjyh1 d(TFtjyh1::Add, this);
    Dialogs::exec(d);
}

void TFyhsz1::modifyOperator() {
    Dataset* ds = dm()->AQyhsz1;
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有操作员可修改！"), this);
        return;
    }
    TFtjyh1 d(TFtjyh1::Modify, this);
    Dialogs::exec(d);
}

void TFyhsz1::removeOperator() {
    Dataset* ds = dm()->AQyhsz1;
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有操作员可删除！"), this);
        return;
    }
    const QString name = ds->text(QStringLiteral("yhmc"));
    // Compared by exact name with Accounts::Administrator; that account cannot be removed here.
    if (name == Administrator) {
        Msg::warn(QStringLiteral("不可删除系统管理员！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确实要删除此操作员吗？"), this)) return;
    // On success only the removed row leaves the dataset. On a database error the whole list is
    // reloaded so that it matches the table again.
    try {
        const qint64 id = ds->integer(QStringLiteral("id"));
        Accounts::remove(id, name);
        ds->forgetRow(id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        reload();
    }
}

void TFyhsz1::permissions() {
    TFquanxian1 d(this);
    Dialogs::exec(d);
    // The permission dialog lists the operators through the same dataset.
    reload();
}

// ---------------------------------------------------------------- operator dialog

QString TFtjyh1::caption(Mode mode) {
    // Every Mode has a caption; the empty return is reached only for a value outside the enum.
    switch (mode) {
    case Add: return QStringLiteral("新增操作员");
    case Modify: return QStringLiteral("修改操作员");
    case ChangeMine: return QStringLiteral("更改我的密码");
    }
    return {};
}

TFtjyh1::TFtjyh1(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("TFtjyh1"));
    setWindowTitle(caption(mode));
    auto* lay = new QGridLayout(this);
    auto* label1 = new QLabel(QStringLiteral("用户名称"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("yhmc"));
    name_->setMinimumWidth(180);
    label1->setBuddy(name_);
    // Add asks for a password and its confirmation; Modify and ChangeMine reuse the same two boxes
    // for the old and the new password.
    label2_ = new QLabel(mode == Add ? QStringLiteral("用户密码") : QStringLiteral("原设密码"), this);
    box2_ = new QLineEdit(this);
    box2_->setObjectName(QStringLiteral("mm1"));
    box2_->setEchoMode(QLineEdit::Password);
    label2_->setBuddy(box2_);
    label3_ = new QLabel(mode == Add ? QStringLiteral("密码确认") : QStringLiteral("新设密码"), this);
    box3_ = new QLineEdit(this);
    box3_->setObjectName(QStringLiteral("mm2"));
    box3_->setEchoMode(QLineEdit::Password);
    label3_->setBuddy(box3_);
    save_ = dialogButton(this, QStringLiteral("BBbc"), QStringLiteral("保存"));
    close_ = dialogButton(this, QStringLiteral("BBgb"), QStringLiteral("关闭"));
    lay->addWidget(label1, 0, 0);
    lay->addWidget(name_, 0, 1, 1, 2);
    lay->addWidget(label2_, 1, 0);
    lay->addWidget(box2_, 1, 1, 1, 2);
    lay->addWidget(label3_, 2, 0);
    lay->addWidget(box3_, 2, 1, 1, 2);
    lay->addWidget(save_, 3, 1);
    lay->addWidget(close_, 3, 2);

    // Modify takes the name and id_ from the list's current row; with no current row neither is
    // filled from it.
    if (mode == Modify) {
        Dataset* ds = dm()->AQyhsz1;
        if (ds->isOpen() && ds->recNo() >= 0) {
            name_->setText(ds->text(QStringLiteral("yhmc")));
            id_ = ds->integer(QStringLiteral("id"));
        }
    } else if (mode == ChangeMine) {
        name_->setText(Session::operatorName());
    }
    // Only Add lets the name be typed.
    name_->setReadOnly(mode != Add);
    setFixedSize(sizeHint().expandedTo(QSize(300, 150)));

    connect(save_, &QPushButton::clicked, this, &TFtjyh1::save);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, save_, box3_);
}

void TFtjyh1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    (mode_ == Add ? name_ : box2_)->setFocus();
}

void TFtjyh1::save() {
    try {
        if (mode_ == Add) saveNew();
        else saveChanged();
    } catch (const Db::Error& e) {
        Dataset* ds = dm()->AQyhsz1;
        // A row shown before the transaction rolled back is not in the table.
        if (ds->isOpen()) try { ds->reopen(); } catch (const Db::Error&) {}
        Msg::error(e.text(), this);
    }
}

// The checks run in this order: empty name, password mismatch, then a name already taken in the
// database. Each failure focuses the box to correct and saves nothing.
void TFtjyh1::saveNew() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(QStringLiteral("用户名称不可为空！"), this);
        name_->setFocus();
        return;
    }
    // The password is kept without blanks at either end; the confirmation must match it.
    const QString password = box2_->text().trimmed();
    if (password != box3_->text().trimmed()) {
        Msg::info(QStringLiteral("密码前后不一致！"), this);
        box3_->setFocus();
        return;
    }
    if (Accounts::nameTaken(name)) {
        Msg::warn(QStringLiteral("用户名称不可重复！"), this);
        name_->setFocus();
        return;
    }
    Dataset* ds = dm()->AQyhsz1;
    // Opened first when closed, so adoptRow has a dataset to take the row that Accounts::add
    // returns.
    if (!ds->isOpen())
        openAllOperators();
    ds->adoptRow(Accounts::add(name, password));
    // The boxes are cleared and the dialog stays open, ready for the next operator.
    name_->clear();
    box2_->clear();
    box3_->clear();
    name_->setFocus();
}

void TFtjyh1::saveChanged() {
    Dataset* ds = dm()->AQyhsz1;
    // ChangeMine narrows the shared dataset to the logged-in operator's row and does nothing if
    // that name is gone. Modify needs the remembered id to still be present in the open list.
    if (mode_ == ChangeMine) {
        ds->open(Accounts::named(Session::operatorName()));
        if (ds->isEmpty()) return;
    } else if (id_ < 0 || !ds->isOpen() || !ds->locateId(id_)) {
        return;
    }
    // Passwords as typed: case and blanks count, and an empty one is a password too.
    if (!verifyPassword(box2_->text(), ds->text(QStringLiteral("yhmm")))) {
        Msg::info(QStringLiteral("原密码录入错误！"), this);
        box2_->setFocus();
        return;
    }
    const qint64 id = ds->integer(QStringLiteral("id"));
    Accounts::setPassword(id, box3_->text());
    // Only this row is refreshed before the dialog closes.
    ds->refreshRow(id);
    Msg::info(mode_ == ChangeMine ? QStringLiteral("密码更改成功！") : QStringLiteral("修改成功！"), this);
    accept();
}

// ---------------------------------------------------------------- permissions

TFquanxian1::TFquanxian1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFquanxian1"));
    setWindowTitle(QStringLiteral("权限设置"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("选择操作员"), this);
    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("czy"));
    list_->setEditable(false);
    list_->setMinimumWidth(180);
    label->setBuddy(list_);
    top->addWidget(label);
    top->addWidget(list_, 1);
    v->addLayout(top);
    auto* group = new QGroupBox(QStringLiteral("选择权限"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    // Three ticks per row, named qx1, qx2, … in the order of Session::permissionNames; the fourth,
    // for example, is qx4 at row 1, column 0.
    const QStringList& names = Session::permissionNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QCheckBox(names[i], group);
        b->setObjectName(QStringLiteral("qx%1").arg(i + 1));
        boxes_ << b;
        grid->addWidget(b, i / 3, i % 3);
    }
    v->addWidget(group);
    QPushButton *grant, *all, *none, *close;
    v->addLayout(buttonRow(this, {{&grant, "BBsq", "授权"}, {&all, "BBqb", "全选"}, {&none, "BBqf", "全否"},
                                  {&close, "BBgb", "关闭"}}));
    connect(grant, &QPushButton::clicked, this, &TFquanxian1::grant);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing an operator reloads the ticks from that operator's stored grants.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int) { loadGrants(); });
    Keys::install(this, close);
}

// Finds a tick by its caption; returns null when no permission has that text.
QCheckBox* TFquanxian1::box(const QString& permission) const {
    for (QCheckBox* b : boxes_)
        if (b->text() == permission) return b;
    return nullptr;
}

void TFquanxian1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Filled only on the first show, so showing the dialog again keeps the chosen operator and any
    // unsaved ticks.
    if (!filled_) {
        filled_ = true;
        fillOperators();
    }
    list_->setFocus();
}

void TFquanxian1::fillOperators() {
    try {
        Dataset* ds = dm()->AQyhsz1;
        ds->open(Accounts::all());
        // The blocker lasts to the end of the try block, so clearing, refilling and the reset to
        // -1 trigger no loadGrants.
        const QSignalBlocker block(list_);
        list_->clear();
        for (ds->first(); !ds->eof(); ds->next()) list_->addItem(ds->text(QStringLiteral("yhmc")));
        // No operator is chosen at first, and every box is unticked.
        list_->setCurrentIndex(-1);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFquanxian1::loadGrants() {
    const QString name = list_->currentText();
    Msg::attempt(this, [&] {
        // An empty name (nothing chosen) means no grants, so every box is unticked.
        const QStringList held = name.isEmpty() ? QStringList() : Accounts::grants(name);
        for (QCheckBox* b : boxes_) b->setChecked(held.contains(b->text()));
    });
}

void TFquanxian1::tickAll(bool on) {
    for (QCheckBox* b : boxes_) b->setChecked(on);
}

void TFquanxian1::grant() {
    // The grants carry the operator's name exactly as yhsz holds it, which is what
    // login and the menu check compare against.
    const QString name = list_->currentText();
    // A blank choice is refused, and the administrator's grants cannot be edited here.
    if (name.trimmed().isEmpty()) {
        Msg::info(QStringLiteral("操作员不可为空！"), this);
        list_->setFocus();
        return;
    }
    if (name == Administrator) {
        Msg::warn(QStringLiteral("不可更改系统管理员权限！"), this);
        list_->setFocus();
        return;
    }
    QStringList permissions;
    // Captions are trimmed before they are saved.
    for (QCheckBox* b : boxes_)
        if (b->isChecked()) permissions << b->text().trimmed();
    // The success message appears only when saveGrants raised no error; either way the dialog
    // stays open for another operator.
    if (!Msg::attempt(this, [&] {
        Accounts::saveGrants(name, permissions);
    }))
        return;
    Msg::info(QStringLiteral("权限设置成功！"), this);
}

// ---------------------------------------------------------------- lock

TFlikai1::TFlikai1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFlikai1"));
    setWindowTitle(QStringLiteral("本系统已被锁定，请输入用户密码，解除锁定"));
    // No title-bar buttons: the window cannot be closed around the password.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* lay = new QGridLayout(this);
    auto* l1 = new QLabel(QStringLiteral("当前用户"), this);
    user_ = new QLineEdit(Session::operatorName(), this);
    user_->setObjectName(QStringLiteral("dqyh"));
    user_->setReadOnly(true);
    // The name cannot take focus, so Tab moves only between the password and the buttons.
    user_->setFocusPolicy(Qt::NoFocus);
    l1->setBuddy(user_);
    auto* l2 = new QLabel(QStringLiteral("用户密码"), this);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("yhmm"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMinimumWidth(180);
    l2->setBuddy(password_);
    unlock_ = dialogButton(this, QStringLiteral("BBjs"), QStringLiteral("解锁"));
    cancel_ = dialogButton(this, QStringLiteral("BBqx"), QStringLiteral("取消"));
    lay->addWidget(l1, 0, 0);
    lay->addWidget(user_, 0, 1, 1, 2);
    lay->addWidget(l2, 1, 0);
    lay->addWidget(password_, 1, 1, 1, 2);
    lay->addWidget(unlock_, 2, 1);
    lay->addWidget(cancel_, 2, 2);
    setFixedSize(sizeHint().expandedTo(QSize(360, 130)));
    connect(unlock_, &QPushButton::clicked, this, &TFlikai1::unlock);
    connect(cancel_, &QPushButton::clicked, this, &TFlikai1::quitProgram);
    // No Esc action; Enter in the password box unlocks.
    Keys::install(this, nullptr, unlock_, password_);
    Keys::enterPresses(password_, unlock_);
}

void TFlikai1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Cleared on each show, so no earlier attempt is left in the box.
    password_->clear();
    password_->setFocus();
}

// Every close request is refused; the dialog ends only through done() in unlock or through
// quitProgram.
void TFlikai1::closeEvent(QCloseEvent* e) { e->ignore(); }

void TFlikai1::unlock() {
    try {
        Dataset* ds = dm()->AQyhsz1;
        // The shared dataset is reopened on the current operator only to see whether the account
        // still exists; Accounts::login checks the password itself.
        ds->open(Accounts::named(Session::operatorName()));
        // The operator was deleted meanwhile: only "取消" is left.
        if (ds->isEmpty()) return;
        // Any Login result other than Ok keeps the lock, not just a wrong password.
        if (Accounts::login(Session::operatorName(), password_->text()) != Accounts::Login::Ok) {
            Msg::info(QStringLiteral("密码错误，不可解锁！"), this);
            password_->setFocus();
            return;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // done() ends the dialog without a close event, so the refusal in closeEvent does not stop it.
    done(QDialog::Accepted);
}

// Cancel closes the database first and then ends the whole program, not just this dialog.
void TFlikai1::quitProgram() {
    Db::close();
    Dialogs::endProgram();
}
