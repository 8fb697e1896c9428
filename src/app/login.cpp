/*
 * Builds the login dialog and checks the chosen operator's password. main calls loadNames before
 * exec to fill the name list. showEvent clears the password each time the dialog appears.
 * tryLogin, run by the OK button, opens AQyhsz1 on the chosen name, asks Accounts::login for a
 * verdict and accepts only on Ok. Closing the frame is refused, and Esc goes through the cancel
 * button, which sets cancelled_ before rejecting.
 */
#include "app/login.h"
#include "data/db.h"
#include "data/dm.h"
#include "domain/admin/accounts.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFdl1::TFdl1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFdl1"));
    setWindowTitle(QStringLiteral("登录系统"));
    // The title bar has no close button, which matches closeEvent refusing every close from the
    // frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* lay = new QGridLayout(this);
    auto* l1 = new QLabel(QStringLiteral("用户名称"), this);
    yhmc_ = new QComboBox(this);
    yhmc_->setObjectName(QStringLiteral("yhmc"));
    yhmc_->setEditable(false);
    yhmc_->setMinimumWidth(200);
    l1->setBuddy(yhmc_);
    auto* l2 = new QLabel(QStringLiteral("用户密码"), this);
    yhmm_ = new QLineEdit(this);
    yhmm_->setObjectName(QStringLiteral("yhmm"));
    yhmm_->setEchoMode(QLineEdit::Password);
    l2->setBuddy(yhmm_);
    auto* hint = new QLabel(QStringLiteral("系统管理员的默认密码") + QStringLiteral("888"), this);
    hint->setObjectName(QStringLiteral("hint"));
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("BBqd"));
    // Neither button becomes the dialog's default, so Enter in a field does not press OK by
    // itself.
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("BBqx"));
    cancel_->setAutoDefault(false);
    lay->addWidget(l1, 0, 0);
    lay->addWidget(yhmc_, 0, 1, 1, 2);
    lay->addWidget(l2, 1, 0);
    lay->addWidget(yhmm_, 1, 1, 1, 2);
    lay->addWidget(hint, 2, 0, 1, 3);
    lay->addWidget(ok_, 3, 1);
    lay->addWidget(cancel_, 3, 2);
    // The dialog is at least 320×170 even when the layout asks for less, and its size is fixed.
    setFixedSize(sizeHint().expandedTo(QSize(320, 170)));
    connect(ok_, &QPushButton::clicked, this, &TFdl1::tryLogin);
    // cancelled_ marks a reject made through this button, whether clicked or reached by Esc.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; reject(); });
    Keys::install(this, cancel_, ok_, yhmm_);
    Keys::enterMovesTo(yhmc_, yhmm_);
}

// Returns false instead of throwing, so main can stop before the dialog opens. The list is cleared
// only after the query succeeds, so a failed query leaves the earlier entries in place.
bool TFdl1::loadNames() {
    try {
        const QStringList names = Accounts::names();
        yhmc_->clear();
        yhmc_->addItems(names);
        return true;
    } catch (const Db::Error&) {
        return false;
    }
}

void TFdl1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    yhmm_->clear();
    yhmc_->setFocus();
}

void TFdl1::keyPressEvent(QKeyEvent* e) {
    // Alt+F4 is swallowed; Esc goes through the cancel button.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) { e->accept(); return; }
    if (e->key() == Qt::Key_Escape) { cancel_->click(); return; }
    QDialog::keyPressEvent(e);
}

void TFdl1::closeEvent(QCloseEvent* e) {
    // The frame's close (Alt+F4 through the window manager) is refused too: only "确定" or
    // "取消" leave this window.
    e->ignore();
}

void TFdl1::tryLogin() {
    // An empty list or a blank name stops here, before any database call.
    const QString name = yhmc_->currentText().trimmed();
    if (name.isEmpty()) {
        Msg::info(QStringLiteral("请选择用户名称！"), this);
        yhmc_->setFocus();
        return;
    }
    try {
        // The login leaves AQyhsz1 on the operator's row.
        dm()->AQyhsz1->open(Accounts::named(name));
        switch (Accounts::login(name, yhmm_->text())) {
        case Accounts::Login::Unknown: Msg::info(QStringLiteral("该用户不存在！"), this); return;
        case Accounts::Login::WrongPassword: Msg::info(QStringLiteral("用户密码不正确！"), this); return;
        case Accounts::Login::Ok: break;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // This line is reached only on Login::Ok. Every other path returns with the dialog still open.
    accept();
}
