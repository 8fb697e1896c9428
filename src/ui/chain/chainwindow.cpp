/*
 * Runs the 连锁设置 dialog. open() refuses unless the database is on a server, and each showing calls
 * load(), which reads Chain::setup and shapes the window for the role it reports. A single shop
 * gets editable head office boxes and the 设为总部 and 加入连锁 buttons; a shop sees its catalogue link's
 * state; head office sees the links grid with its refresh and restart buttons. Each action reads
 * the administrator login from the boxes at the moment of the call and hands it to a Chain
 * function under a wait cursor. It then shows the reason on failure, or reloads or refreshes on
 * success.
 */
#include "ui/chain/chainwindow.h"
#include "domain/chain/chain.h"
#include "data/db.h"
#include "data/server.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/textgrid.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The servers may take the few seconds of a timeout, the first copy longer.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Joins host, port and database for messages; for example, host hq, port 5432 and database kx give
// "hq:5432/kx".
QString address(const Server::Settings& s) { return QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database); }

} // namespace

const QString TFlssz1::NeedsServer = QStringLiteral("连锁经营需要数据库服务器，请先在“数据库连接设置”中连接服务器！");

// Without a server database only the NeedsServer warning is shown; otherwise the dialog runs
// through Dialogs::exec and is destroyed when that call returns.
void TFlssz1::open(QWidget* parent) {
    if (!Db::onServer()) {
        Msg::warn(NeedsServer, parent);
        return;
    }
    TFlssz1 w(parent);
    Dialogs::exec(w);
}

// The page must already carry a QGridLayout, as each group box in the constructor gets one before
// its boxes are added. zbdk and dwdk become digit-only NumberEdits, which the later static_casts
// to NumberEdit rely on. Every box is recorded in boxes_ under its name so that box() can find it;
// a repeated name would replace the earlier entry.
QLineEdit* TFlssz1::addBox(const QString& name, const QString& caption, QWidget* page, int row) {
    auto* grid = static_cast<QGridLayout*>(page->layout());
    QLineEdit* b = name == u"zbdk" || name == u"dwdk" ? new NumberEdit(page, false, NumberEdit::Digits) : new QLineEdit(page);
    b->setObjectName(name);
    b->setMinimumWidth(200);
    boxes_.insert(name, b);
    grid->addWidget(buddyLabel(caption, b, page), row, 0);
    grid->addWidget(b, row, 1);
    return b;
}

TFlssz1::TFlssz1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFlssz1"));
    setWindowTitle(QStringLiteral("连锁设置"));
    auto* lay = new QVBoxLayout(this);
    role_ = new QLabel(this);
    role_->setObjectName(QStringLiteral("jsbq"));
    lay->addWidget(role_);
    catalogueLink_ = new QLabel(this);
    catalogueLink_->setObjectName(QStringLiteral("zblz"));
    catalogueLink_->setWordWrap(true);
    catalogueLink_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(catalogueLink_);

    auto* own = new QGroupBox(QStringLiteral("本服务器的管理员（建立复制用，不保存）"), this);
    own->setLayout(new QGridLayout);
    addBox(QStringLiteral("glyh"), QStringLiteral("管理员"), own, 0);
    addBox(QStringLiteral("glymm"), QStringLiteral("密码"), own, 1)->setEchoMode(QLineEdit::Password);
    lay->addWidget(own);

    auto* joinBox = new QGroupBox(QStringLiteral("总部"), this);
    joinBox->setObjectName(QStringLiteral("zbfz"));
    joinBox->setLayout(new QGridLayout);
    addBox(QStringLiteral("zbdz"), QStringLiteral("总部服务器"), joinBox, 0);
    addBox(QStringLiteral("zbdk"), QStringLiteral("端口"), joinBox, 1);
    static_cast<NumberEdit*>(box(QStringLiteral("zbdk")))->setMaxDigits(5);
    addBox(QStringLiteral("zbsjk"), QStringLiteral("数据库"), joinBox, 2);
    addBox(QStringLiteral("zbyh"), QStringLiteral("总部管理员"), joinBox, 3);
    addBox(QStringLiteral("zbmm"), QStringLiteral("密码"), joinBox, 4)->setEchoMode(QLineEdit::Password);
    addBox(QStringLiteral("mddm"), QStringLiteral("门店代码"), joinBox, 5)->setMaxLength(8);
    addBox(QStringLiteral("dwdz"), QStringLiteral("本店服务器对外地址"), joinBox, 6)
        ->setPlaceholderText(QStringLiteral("总部连接本店服务器用；不填则同数据库连接设置"));
    addBox(QStringLiteral("dwdk"), QStringLiteral("对外端口"), joinBox, 7);
    static_cast<NumberEdit*>(box(QStringLiteral("dwdk")))->setMaxDigits(5);
    joinPart_ = joinBox;
    lay->addWidget(joinBox);

    auto* linksBox = new QGroupBox(QStringLiteral("门店"), this);
    linksBox->setObjectName(QStringLiteral("mdfz"));
    auto* linksLay = new QVBoxLayout(linksBox);
    links_ = new TextGrid({ColumnSpec::text("mddm", "门店代码", 70), ColumnSpec::text("mc", "门店名称", 120),
                           ColumnSpec::text("lzt", "链路状态", 70), ColumnSpec::text("zhsd", "最后收到", 140),
                           ColumnSpec::text("yc", "延迟", 70), ColumnSpec::text("cw", "错误", 320)},
                          linksBox);
    links_->setObjectName(QStringLiteral("DBGrid1"));
    linksLay->addWidget(links_);
    linksPart_ = linksBox;
    // The links list takes the spare height (stretch 1) whenever it is visible.
    lay->addWidget(linksBox, 1);
    // Without the shops' list (a shop, a single shop) the room left goes below the boxes.
    lay->addStretch(0);

    auto* buttons = new QHBoxLayout;
    headOffice_ = dialogButton(this, QStringLiteral("BBszb"), QStringLiteral("设为总部"));
    join_ = dialogButton(this, QStringLiteral("BBjr"), QStringLiteral("加入连锁"));
    refresh_ = dialogButton(this, QStringLiteral("BBsx"), QStringLiteral("刷新"));
    restart_ = dialogButton(this, QStringLiteral("BBcq"), QStringLiteral("重新启动链路"));
    restart_->setToolTip(QStringLiteral("门店的链路因错误停止后，先在总部改正出错的行，再重新启动"));
    close_ = dialogButton(this, QStringLiteral("BBgb"), QStringLiteral("关闭"));
    buttons->addWidget(headOffice_);
    buttons->addWidget(join_);
    buttons->addWidget(refresh_);
    buttons->addWidget(restart_);
    buttons->addStretch();
    buttons->addWidget(close_);
    lay->addLayout(buttons);
    connect(headOffice_, &QPushButton::clicked, this, &TFlssz1::makeHeadOffice);
    connect(join_, &QPushButton::clicked, this, &TFlssz1::join);
    connect(refresh_, &QPushButton::clicked, this, &TFlssz1::refresh);
    connect(restart_, &QPushButton::clicked, this, &TFlssz1::restart);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, nullptr, nullptr);
    resize(640, 560);
}

// Reloads on every showing, so the role and link state are read afresh each time the window
// appears.
void TFlssz1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    load();
}

void TFlssz1::load() {
    Chain::Setup s;
    // If Chain::setup fails inside attempt, s keeps its default-constructed value and the window
    // is shaped from that.
    Msg::attempt(this, [&] { s = Chain::setup(); });
    const bool single = s.role == Chain::Role::Single, headOffice = s.role == Chain::Role::HeadOffice;
    switch (s.role) {
    case Chain::Role::Single:
        role_->setText(QStringLiteral("本数据库：单店。可设为总部，或加入一个总部成为门店。"));
        break;
    case Chain::Role::Shop:
        role_->setText(QStringLiteral("本数据库：门店 %1，总部 %2。").arg(s.shopCode, address(s.headOffice)));
        box(QStringLiteral("zbdz"))->setText(s.headOffice.host);
        box(QStringLiteral("zbdk"))->setText(QString::number(s.headOffice.port));
        box(QStringLiteral("zbsjk"))->setText(s.headOffice.database);
        box(QStringLiteral("mddm"))->setText(s.shopCode);
        break;
    case Chain::Role::HeadOffice:
        role_->setText(QStringLiteral("本数据库：总部。"));
        break;
    }
    // Only an empty port box at a single shop gets 5432, so a port the user typed survives a
    // reload.
    if (single && box(QStringLiteral("zbdk"))->text().isEmpty()) box(QStringLiteral("zbdk"))->setText(QStringLiteral("5432"));
    // The join boxes stay editable only at a single shop; at a shop they show the stored head
    // office read-only.
    for (const char* name : {"zbdz", "zbdk", "zbsjk", "zbyh", "zbmm", "mddm", "dwdz", "dwdk"}) box(QString::fromLatin1(name))->setReadOnly(!single);
    headOffice_->setEnabled(single);
    join_->setEnabled(single);
    catalogueLink_->setVisible(s.role == Chain::Role::Shop);
    // resumeLinks runs before the catalogue link is read, so a link the line broke is started
    // again before its state is shown.
    if (s.role == Chain::Role::Shop) {
        std::optional<Chain::Link> l;
        Msg::attempt(this, [&] {
            Chain::resumeLinks();
            l = Chain::catalogueLink();
        });
        QString text = QStringLiteral("总部链路：") + (l ? l->state() : QStringLiteral("没有"));
        if (l && l->lastReceived.isValid())
            text += QStringLiteral("，最后收到 ") + l->lastReceived.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (l && !l->error.isEmpty()) text += QStringLiteral("\n") + l->error;
        catalogueLink_->setText(text);
    }
    // At head office the join part is hidden and the shops' grid is shown; refresh then fills it
    // with the current links.
    joinPart_->setVisible(!headOffice);
    linksPart_->setVisible(headOffice);
    refresh_->setVisible(headOffice);
    restart_->setVisible(headOffice);
    if (headOffice) refresh();
}

// Starts from this database's stored server settings and replaces only the user with the typed
// administrator. The password is not put into the settings; each caller reads it from glymm.
std::optional<Server::Settings> TFlssz1::administrator() {
    std::optional<Server::Settings> s = Server::read();
    if (!s) {
        Msg::warn(NeedsServer, this);
        return std::nullopt;
    }
    s->user = box(QStringLiteral("glyh"))->text().trimmed();
    if (s->user.isEmpty()) {
        Msg::info(QStringLiteral("管理员不可为空！"), this);
        box(QStringLiteral("glyh"))->setFocus();
        return std::nullopt;
    }
    return s;
}

// Confirmation is asked only after the login check, so an empty administrator is refused before
// the question appears.
void TFlssz1::makeHeadOffice() {
    std::optional<Server::Settings> s = administrator();
    if (!s) return;
    if (!Msg::ask(QStringLiteral("确定把本数据库设为连锁总部吗？\n总部的商品资料、类别、单位、促销、会员等级和收款方式将发布给各门店。"), this))
        return;
    // The inner scope ends the wait cursor before any message box appears.
    QString why;
    bool done;
    {
        WaitCursor wait;
        done = Chain::makeHeadOffice(*s, box(QStringLiteral("glymm"))->text(), &why);
    }
    if (!done) {
        Msg::error(QStringLiteral("无法设为总部！\n") + why, this);
        return;
    }
    Msg::info(QStringLiteral("已设为总部！各门店可在“连锁设置”中加入。"), this);
    load();
}

// Reads the stored settings directly rather than through administrator(), so an empty
// administrator is refused in window order together with the head office boxes.
void TFlssz1::join() {
    std::optional<Server::Settings> shop = Server::read();
    if (!shop) {
        Msg::warn(NeedsServer, this);
        return;
    }
    shop->user = box(QStringLiteral("glyh"))->text().trimmed();
    const QString port = box(QStringLiteral("zbdk"))->text().trimmed();
    // An empty port becomes 0 here. Server::check then reports a fault by field name, which boxOf
    // turns back into the box to focus.
    const Server::Settings hq{box(QStringLiteral("zbdz"))->text().trimmed(), port.isEmpty() ? 0 : port.toInt(),
                              box(QStringLiteral("zbsjk"))->text().trimmed(), box(QStringLiteral("zbyh"))->text().trimmed()};
    const QString code = box(QStringLiteral("mddm"))->text().trimmed();
    // The first box at fault, in the window's order.
    auto refuse = [&](const QString& text, const QString& name) {
        Msg::info(text, this);
        box(name)->setFocus();
    };
    // Returning refuse(...) both shows the message and leaves join.
    if (shop->user.isEmpty()) return refuse(QStringLiteral("管理员不可为空！"), QStringLiteral("glyh"));
    if (const auto r = Server::check(hq)) {
        static const QHash<QString, QString> boxOf = {{"host", "zbdz"}, {"port", "zbdk"}, {"database", "zbsjk"}, {"user", "zbyh"}};
        return refuse(r->text, boxOf.value(r->field));
    }
    if (const auto r = Chain::checkShopCode(code)) return refuse(*r, QStringLiteral("mddm"));
    if (!Msg::ask(QStringLiteral("确定把本店作为门店 %1 加入总部 %2 吗？\n本店已有的单据和账目将复制到总部，商品资料从此由总部管理。")
                      .arg(code, address(hq)),
                  this))
        return;
    QString why;
    bool done;
    {
        WaitCursor wait;
        // The outside address and port go as a Chain::Reach; an empty or non-numeric port gives
        // toInt 0.
        done = Chain::joinShop(*shop, box(QStringLiteral("glymm"))->text(), hq, box(QStringLiteral("zbmm"))->text(), code,
                               Chain::Reach{box(QStringLiteral("dwdz"))->text().trimmed(), box(QStringLiteral("dwdk"))->text().toInt()},
                               &why);
    }
    if (!done) {
        Msg::error(QStringLiteral("无法加入连锁！\n") + why, this);
        return;
    }
    Msg::info(QStringLiteral("已作为门店 %1 加入连锁！").arg(code), this);
    load();
}

// Links broken by the line are resumed before listing. When attempt reports failure, the grid
// keeps its previous rows.
void TFlssz1::refresh() {
    QList<Chain::Link> links;
    if (!Msg::attempt(this, [&] {
            Chain::resumeLinks();
            links = Chain::links();
        }))
        return;
    QList<QHash<QString, QString>> rows;
    for (const Chain::Link& l : links) {
        // Lag shows with one decimal, so 0.84 becomes "0.8 秒"; a link with no lag value leaves the
        // cell empty.
        rows << QHash<QString, QString>{
            {QStringLiteral("mddm"), l.shop},
            {QStringLiteral("mc"), l.name},
            {QStringLiteral("lzt"), l.state()},
            {QStringLiteral("zhsd"), l.lastReceived.isValid() ? l.lastReceived.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                               : QString()},
            {QStringLiteral("yc"), l.lagSeconds ? QStringLiteral("%1 秒").arg(*l.lagSeconds, 0, 'f', 1) : QString()},
            {QStringLiteral("cw"), l.error},
        };
    }
    links_->setRows(rows);
}

void TFlssz1::restart() {
    // Code and state are read from the grid's model for the current row. The row is −1 when
    // nothing is chosen, which leaves both empty.
    const int row = links_->currentIndex().row();
    const QString code = row < 0 ? QString()
                                 : links_->rowsModel()->data(links_->rowsModel()->index(row, links_->columnOf(QStringLiteral("mddm"))),
                                                             Qt::DisplayRole).toString();
    const QString state = row < 0 ? QString()
                                  : links_->rowsModel()->data(links_->rowsModel()->index(row, links_->columnOf(QStringLiteral("lzt"))),
                                                              Qt::DisplayRole).toString();
    if (code.isEmpty()) {
        Msg::info(QStringLiteral("请先选择要重新启动链路的门店！"), this);
        return;
    }
    // Only a 已停止 link may be restarted. A 线路中断 link gets its own message because it restarts once
    // the line is back; any other state is told it has not stopped.
    if (state != u"已停止") {
        Msg::info(state == u"线路中断" ? QStringLiteral("门店 %1 的线路中断，线路恢复后链路会自动重新启动！").arg(code)
                                      : QStringLiteral("门店 %1 的链路没有停止！").arg(code),
                  this);
        return;
    }
    // The administrator login is asked for only after the chosen link is known to be stopped.
    std::optional<Server::Settings> s = administrator();
    if (!s) return;
    if (!Msg::ask(QStringLiteral("出错的行已在总部改正了吗？\n重新启动后，门店 %1 停下的数据从出错的那一行起重新传来。").arg(code), this))
        return;
    QString why;
    bool done;
    {
        WaitCursor wait;
        done = Chain::restartLink(*s, box(QStringLiteral("glymm"))->text(), code, &why);
    }
    if (!done) {
        Msg::error(QStringLiteral("无法重新启动链路！\n") + why, this);
        return;
    }
    // Refreshing shows the link's new state in the grid.
    refresh();
}
