/*
 * Holds the database connection dialog and the copy to the server. The dialog keeps five boxes
 * keyed by field name. It fills them from the stored settings each time it is shown. The buttons
 * share one path: typed() reads and checks the boxes, probe() asks the server under a wait cursor,
 * and report() turns the answer into a message and a usable flag. "测试" only reports. "保存" writes
 * the settings only when the server is usable. The read-only login may only be made for settings
 * that are already saved.
 */
#include "ui/admin/serverwindows.h"
#include "ui/dialogs.h"
#include "data/db.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A wait cursor while the server is asked: a test may take the few seconds of a timeout.
struct WaitCursor {
    // The cursor is restored in the destructor, so it comes back on every return path out of the
    // scope that holds the object.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFsjklj1::TFsjklj1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFsjklj1"));
    setWindowTitle(QStringLiteral("数据库连接设置"));
    auto* lay = new QGridLayout(this);
    auto* note = new QLabel(QStringLiteral("多台电脑共用一个 PostgreSQL 数据库时填写；不设置则使用本机数据库。"), this);
    note->setWordWrap(true);
    lay->addWidget(note, 0, 0, 1, 2);
    struct Field { const char* name; const char* caption; };
    // These names become both the object names and the keys of boxes_. box() looks them up with
    // QHash::value, which gives nullptr for any name not listed here.
    const Field fields[] = {{"host", "服务器"}, {"port", "端口"}, {"database", "数据库"}, {"user", "用户名"}, {"password", "密码"}};
    int row = 1;
    for (const Field& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        // Only the port gets a NumberEdit in digit mode. The static_cast below relies on this.
        QLineEdit* b = name == u"port" ? new NumberEdit(this, false, NumberEdit::Digits) : new QLineEdit(this);
        b->setObjectName(name);
        b->setMinimumWidth(220);
        boxes_.insert(name, b);
        lay->addWidget(buddyLabel(QString::fromUtf8(f.caption), b, this), row, 0);
        lay->addWidget(b, row++, 1);
    }
    static_cast<NumberEdit*>(box(QStringLiteral("port")))->setMaxDigits(5);
    box(QStringLiteral("password"))->setEchoMode(QLineEdit::Password);
    auto* buttons = new QHBoxLayout;
    test_ = dialogButton(this, QStringLiteral("BBcs"), QStringLiteral("测试"));
    save_ = dialogButton(this, QStringLiteral("BBbc"), QStringLiteral("保存"));
    local_ = dialogButton(this, QStringLiteral("BBbj"), QStringLiteral("使用本机数据库"));
    webLogin_ = dialogButton(this, QStringLiteral("BBzd"), QStringLiteral("建立只读登录"));
    webLogin_->setToolTip(QStringLiteral("为手机查看建立一个只能读取、不能修改数据的登录"));
    cancel_ = dialogButton(this, QStringLiteral("BBqx"), QStringLiteral("取消"));
    buttons->addWidget(test_);
    buttons->addWidget(save_);
    buttons->addWidget(webLogin_);
    buttons->addStretch();
    buttons->addWidget(local_);
    buttons->addWidget(cancel_);
    lay->addLayout(buttons, row, 0, 1, 2);
    connect(test_, &QPushButton::clicked, this, &TFsjklj1::test);
    connect(save_, &QPushButton::clicked, this, &TFsjklj1::save);
    connect(local_, &QPushButton::clicked, this, &TFsjklj1::useLocal);
    connect(webLogin_, &QPushButton::clicked, this, &TFsjklj1::makeWebLogin);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_, save_, box(QStringLiteral("password")));
}

void TFsjklj1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    load();
    box(QStringLiteral("host"))->setFocus();
}

void TFsjklj1::load() {
    QString why;
    // When read gives nothing, the boxes show a default-built Settings and an empty password. A
    // non-empty reason is shown only after the boxes are filled.
    const std::optional<Server::Settings> s = Server::read(&why);
    const Server::Settings shown = s.value_or(Server::Settings{});
    box(QStringLiteral("host"))->setText(shown.host);
    box(QStringLiteral("port"))->setText(QString::number(shown.port));
    box(QStringLiteral("database"))->setText(shown.database);
    box(QStringLiteral("user"))->setText(shown.user);
    box(QStringLiteral("password"))->setText(s ? Server::password() : QString());
    if (!why.isEmpty()) Msg::warn(why, this);
}

std::optional<Server::Settings> TFsjklj1::typed() {
    Server::Settings s;
    s.host = box(QStringLiteral("host"))->text().trimmed();
    const QString port = box(QStringLiteral("port"))->text().trimmed();
    // An empty port is passed on as 0 and left for Server::check to judge.
    s.port = port.isEmpty() ? 0 : port.toInt();
    s.database = box(QStringLiteral("database"))->text().trimmed();
    s.user = box(QStringLiteral("user"))->text().trimmed();
    // A refusal carries a message and the name of a field. Focus moves to that box, so the name
    // must be one of the five keys above. The password is not part of the check; it is read from
    // its box separately.
    if (const auto r = Server::check(s)) {
        Msg::info(r->text, this);
        box(r->field)->setFocus();
        return std::nullopt;
    }
    return s;
}

Pg::Probe TFsjklj1::probe(const Server::Settings& s) {
    WaitCursor wait;
    return Pg::probe(s, box(QStringLiteral("password"))->text());
}

// Current, Empty and Older count as usable. Their messages are skipped when quietWhenFine is set.
// Unreachable, Unsuitable, Newer and Foreign always show a message and give false.
bool TFsjklj1::report(const Pg::Probe& p, bool quietWhenFine) {
    switch (p.state) {
    case Pg::State::Current:
        if (!quietWhenFine) Msg::info(QStringLiteral("连接成功！"), this);
        return true;
    case Pg::State::Empty:
        if (!quietWhenFine)
            Msg::info(QStringLiteral("连接成功！服务器上的数据库是空的，可用“复制数据到服务器”把本机的数据复制过去。"), this);
        return true;
    case Pg::State::Older:
        if (!quietWhenFine) Msg::info(QStringLiteral("连接成功！") + p.text + QStringLiteral("。"), this);
        return true;
    case Pg::State::Unreachable:
        Msg::error(QStringLiteral("无法连接数据库服务器！\n") + p.text, this);
        return false;
    case Pg::State::Unsuitable:
    case Pg::State::Newer:
    case Pg::State::Foreign:
        Msg::warn(p.text + QStringLiteral("！"), this);
        return false;
    }
    return false;
}

void TFsjklj1::test() {
    if (const auto s = typed()) report(probe(*s), false);
}

// The probe runs quietly, so a usable server leads straight to the write and the "已保存" message.
// For example, an Empty server is saved without the hint about copying data. Any failure message
// leaves the dialog open with nothing written.
void TFsjklj1::save() {
    const auto s = typed();
    if (!s || !report(probe(*s), true)) return;
    QString why;
    if (!Server::write(*s, box(QStringLiteral("password"))->text(), &why)) {
        Msg::error(why, this);
        return;
    }
    Msg::info(QStringLiteral("数据库连接设置已保存！"), this);
    accept();
}

// Removing the settings needs both existing settings and the operator's consent. The dialog closes
// only after the removal succeeds.
void TFsjklj1::useLocal() {
    if (!Server::configured()) {
        Msg::warn(QStringLiteral("没有数据库连接设置，已在使用本机数据库！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除数据库连接设置，改用本机数据库吗？"), this)) return;
    QString why;
    if (!Server::remove(&why)) {
        Msg::error(why, this);
        return;
    }
    Msg::info(QStringLiteral("已改用本机数据库！"), this);
    accept();
}

void TFsjklj1::makeWebLogin() {
    const auto s = typed();
    if (!s) return;
    // The typed settings must equal the saved ones, so the login is made on the server that is
    // kept. If typed() gives nothing, it has already shown its message.
    if (!Server::configured() || Server::read() != s) {
        Msg::warn(QStringLiteral("请先保存数据库连接设置！"), this);
        return;
    }
    const QString user = Pg::webLoginName(s->user);
    if (!Msg::ask(QStringLiteral("为手机查看建立只读登录 %1（只能读取数据）吗？\n需要本登录有建立登录的权限（CREATEROLE）。").arg(user), this))
        return;
    Server::Login login;
    QString why;
    {
        WaitCursor wait;
        if (!Pg::createWebLogin(*s, box(QStringLiteral("password"))->text(), user, &login, &why)) {
            Msg::error(QStringLiteral("无法建立只读登录！\n") + why, this);
            return;
        }
    }
    if (!Server::setWebLogin(login, &why)) {
        Msg::error(why, this);
        return;
    }
    Msg::info(QStringLiteral("只读登录 %1 已建立，手机查看将用它连接数据库服务器。").arg(user), this);
}

namespace ServerCopy {

// Works only from saved settings and the saved password, never from any box of the dialog. Without
// settings, the reason from read is shown, or a default request when the reason is empty.
void run(QWidget* parent) {
    QString why;
    const std::optional<Server::Settings> s = Server::read(&why);
    if (!s) {
        Msg::warn(why.isEmpty() ? QStringLiteral("请先设置数据库连接！") : why, parent);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要把本机数据库复制到服务器吗？"), parent)) return;
    bool ok;
    {
        // The progress window lives only inside this block, so it closes before the result is
        // shown. The lambda passes each done/total pair to progress.step and returns its answer to
        // copyDatabase.
        Dialogs::Work progress(parent, QStringLiteral("复制数据到服务器"), QStringLiteral("正在复制数据……"));
        ok = Pg::copyDatabase(
            Db::databasePath(), *s, Server::password(), [&](qint64 done, qint64 total) { return progress.step(done, total); },
            &why);
    }
    if (ok) Msg::info(QStringLiteral("数据复制成功！"), parent);
    else Msg::info(QStringLiteral("数据复制失败！\n") + why, parent);
}

} // namespace ServerCopy
