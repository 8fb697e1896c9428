/*
 * Builds and runs the main window: the MDI workspace, a menu bar and toolbar derived from the
 * menuEntries table, a notice bar, and a status bar driven by a one-second timer. Every action is
 * kept in actions_ under its object name. Toolbar buttons, the status alert and the notice all
 * fire actions through that map, so a disabled item leaves them inert. Permissions are applied
 * once, on the first show, and the timer's periodic stock and chain work waits for them. Closing
 * asks first, offers a backup, saves the geometry, closes subwindows and then the database.
 */
#include "app/mainwindow.h"
#include "domain/admin/changes.h"
#include "domain/chain/chain.h"
#include "domain/chain/memberspend.h"
#include "data/clock.h"
#include "app/menus.h"
#include "app/navchart.h"
#include "domain/admin/accounts.h"
#include "ui/admin/backup.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "domain/records/stockalerts.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/windows.h"

#include <algorithm>

#include <QAction>
#include <QHash>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Points at the live main window, so other code reaches it through instance(). It is reset by the
// destroyed connection.
TFmain1* g_main = nullptr;
} // namespace

TFmain1* TFmain1::instance() { return g_main; }

TFmain1::TFmain1(QWidget* parent) : QMainWindow(parent) {
    // Set first, so instance() already works while the menus are built.
    g_main = this;
    setObjectName(QStringLiteral("TFmain1"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdi"));
    mdi_->setBackground(QColor(128, 128, 128));
    // A window larger than the workspace (a small screen) is reached whole by scrolling.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    // The area is handed to Mdi before any menu item can open a window.
    Mdi::setArea(mdi_);
    buildMenus();
    buildToolbar();
    buildLoginNotice();
    buildStatusBar();
    // The caption names the shop: it follows the shop row.
    connect(Changes::hub(), &Changes::shopChanged, this, [this] { rebuildCaption(); });
    // Once the window is destroyed, instance() returns null.
    connect(this, &QObject::destroyed, [] { g_main = nullptr; });
}

// Gives the date, then the weekday's long Chinese name from a fixed zh_CN locale, then the time.
// The weekday therefore does not follow the system language.
QString TFmain1::clockText(const QDateTime& t) {
    const QLocale zh(QLocale::Chinese, QLocale::China);
    return t.toString(QStringLiteral("yyyy年MM月dd日 ")) + zh.dayName(t.date().dayOfWeek(), QLocale::LongFormat)
           + t.toString(QStringLiteral(" hh时mm分ss秒"));
}

// Returns false when the shop row cannot be read, and the title then stays as it was.
bool TFmain1::rebuildCaption() {
    try {
        const QString shop = dm()->shopText(QStringLiteral("mczc"));
        setWindowTitle(QStringLiteral("柯星软件通用行业版V2014 ［使用单位：") + shop + QStringLiteral("］"));
        return true;
    } catch (const Db::Error&) {
        return false;
    }
}

void TFmain1::openWindow(const QString& windowClass) {
    try {
        Windows::open(windowClass);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Walks the table once. A menu is created the first time its name appears, so menus follow the
// order of their first entry. An empty caption adds a separator, which is dropped on the bar
// itself. Each action is stored under its name, or its caption when it has none. An item with
// repeats forwards to another action. Any other item with a window opens that window and is
// recorded in windowOf_.
void TFmain1::buildMenus() {
    QMenuBar* mb = menuBar();
    QHash<QString, QMenu*> menus;
    for (const MenuEntry& e : menuEntries()) {
        QMenu* menu = e.menu.isEmpty() ? nullptr : menus.value(e.menu);
        if (!menu && !e.menu.isEmpty()) menus.insert(e.menu, menu = mb->addMenu(e.menu));
        if (e.caption.isEmpty()) {
            if (menu) menu->addSeparator();
            continue;
        }
        QAction* a = menu ? menu->addAction(e.caption) : mb->addAction(e.caption);
        const QString name = e.name.isEmpty() ? e.caption : e.name;
        a->setObjectName(name);
        if (!e.key.isEmpty()) a->setShortcut(QKeySequence(e.key));
        actions_.insert(name, a);
        if (!e.repeats.isEmpty()) {
            // Through the item it repeats, made before it.
            connect(a, &QAction::triggered, actions_.value(e.repeats), &QAction::trigger);
        } else if (!e.window.isEmpty()) {
            windowOf_.insert(name, e.window);
            connect(a, &QAction::triggered, this, [this, w = e.window] { openWindow(w); });
        }
    }
    // Both items must exist in the table, since action() returns null for an unknown name.
    connect(action(QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);
    QAction* chart = action(QStringLiteral("显示业务导航图"));
    chart->setCheckable(true);
    connect(chart, &QAction::triggered, this, [this] { showNavigationChart(); });
}

void TFmain1::buildToolbar() {
    QToolBar* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setIconSize(QSize(24, 24));
    // Only entries with toolbar > 0 get a button.
    QList<const MenuEntry*> buttons;
    for (const MenuEntry& e : menuEntries())
        if (e.toolbar > 0) buttons << &e;
    // stable_sort keeps table order among equal numbers. For example, entries numbered 3, 1, 3
    // give the button for 1, then the first 3, then the second 3.
    std::stable_sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->toolbar < b->toolbar; });
    for (const MenuEntry* e : buttons) {
        auto* btn = new QToolButton(tb);
        btn->setObjectName(QStringLiteral("tb_") + e->button);
        btn->setText(e->button);
        btn->setToolTip(e->hint);
        // The icon comes from :/icons/<icon>.svg in the resources. A name with no file gives an
        // empty icon.
        btn->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(e->icon)));
        btn->setAutoRaise(true);
        btn->setMinimumSize(65, 45);
        btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Through the item, so a disabled item makes the button do nothing.
        connect(btn, &QToolButton::clicked, this, [this, target = e->caption] {
            if (QAction* a = action(target); a && a->isEnabled()) a->trigger();
        });
        tb->addWidget(btn);
    }
}

// Adds four sunken panels named panel1 to panel4, then the hidden stock-alert button. statusText
// reads the panels numbered from 1.
void TFmain1::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    struct P { int width; Qt::Alignment align; QString text; };
    const P panels[] = {
        {150, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("操作员：")},
        {400, Qt::AlignCenter, QStringLiteral("现在时刻：") + clockText(Clock::now())},
        {200, Qt::AlignCenter, QStringLiteral("关注柯星网站，下载最新版本")},
        {100, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("©柯星软件")}};
    int i = 0;
    for (const P& p : panels) {
        auto* l = new QLabel(p.text, sb);
        l->setObjectName(QStringLiteral("panel%1").arg(++i));
        l->setMinimumWidth(p.width);
        l->setAlignment(p.align);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sb->addWidget(l);
        panels_ << l;
    }
    alert_ = new QToolButton(sb);
    alert_->setObjectName(QStringLiteral("kcbj"));
    alert_->setAutoRaise(true);
    alert_->setStyleSheet(QStringLiteral("color: red"));
    alert_->setToolTip(QStringLiteral("打开库存报警"));
    alert_->hide();
    connect(alert_, &QToolButton::clicked, this, [this] {
        if (QAction* a = action(QStringLiteral("库存报警")); a && a->isEnabled()) a->trigger();
    });
    sb->addWidget(alert_);
    // Each tick is one second. It drives the clock panel and the once-a-minute jobs.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] {
        panels_[1]->setText(QStringLiteral("现在时刻：") + clockText(Clock::now()));
        // Stock moves with every sale: the alert follows within a minute.
        if (++ticks_ % 60 == 0 && permissionsApplied_) refreshStockAlert();
        // A chain's link the line broke is started again once the other server answers.
        if (ticks_ % 60 == 30 && permissionsApplied_) Chain::resumeLinks();
        // A member's payment a till left prepared at head office is settled by its slip.
        if (ticks_ % 60 == 30 && permissionsApplied_) Chain::settleSpends();
    });
    clock_->start();
}

// Adds a toolbar on its own row under the main toolbar, hidden until applyPermissions shows it to
// the administrator. "查看" hides the bar and opens the stock alert, and "关闭" only hides it.
void TFmain1::buildLoginNotice() {
    addToolBarBreak();
    notice_ = addToolBar(QStringLiteral("提示"));
    notice_->setObjectName(QStringLiteral("kcbjts"));
    notice_->setMovable(false);
    notice_->setStyleSheet(QStringLiteral("QToolBar { background: #fff4c2; }"));
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(QStringLiteral("kcbjtsText"));
    noticeText_->setContentsMargins(8, 0, 8, 0);
    notice_->addWidget(noticeText_);
    QAction* look = notice_->addAction(QStringLiteral("查看库存报警"));
    look->setObjectName(QStringLiteral("kcbjck"));
    connect(look, &QAction::triggered, this, [this] {
        notice_->hide();
        if (QAction* a = action(QStringLiteral("库存报警")); a && a->isEnabled()) a->trigger();
    });
    QAction* close = notice_->addAction(QStringLiteral("关闭提示"));
    close->setObjectName(QStringLiteral("kcbjgb"));
    connect(close, &QAction::triggered, notice_, &QWidget::hide);
    notice_->hide();
}

// Returns empty while the button is hidden, which means the last count was zero or no count has
// been read yet.
QString TFmain1::stockAlertText() const { return alert_->isHidden() ? QString() : alert_->text(); }

// A count of 0 hides the button. A count of 3 shows it with 3 in its text.
void TFmain1::refreshStockAlert() {
    int below = 0;
    try {
        below = StockAlerts::belowMinimumCount();
    } catch (const Db::Error&) {
        return;   // the last count stays until the database answers again
    }
    alert_->setText(QStringLiteral("库存报警：%1种商品低于库存下限").arg(below));
    alert_->setVisible(below > 0);
}

QString TFmain1::statusText(int panel) const {
    // Panels are numbered from 1, so 1 is the operator and 2 the clock. Any number outside 1 to 4
    // gives an empty string.
    return panel >= 1 && panel <= panels_.size() ? panels_[panel - 1]->text() : QString();
}

// The flag is set before any work, so a second show, even one during this work, returns at once.
void TFmain1::applyPermissions() {
    if (permissionsApplied_) return;
    permissionsApplied_ = true;
    QString name;
    try {
        // Reads the operator's name from the row the login left current. It is empty when the set
        // is closed, has no current row, or fails to read.
        name = dm()->AQyhsz1->isOpen() && dm()->AQyhsz1->recNo() >= 0 ? dm()->AQyhsz1->text("yhmc") : QString();
    } catch (const Db::Error&) {}
    panels_[0]->setText(QStringLiteral("操作员：") + name);
    // A permission query that fails counts as not held.
    auto held = [&](const QString& p) {
        try { return Session::holds(name, p); } catch (const Db::Error&) { return false; }
    };
    QHash<QString, bool> holds;
    // Each permission is queried at most once per call, so items sharing a right cost one query.
    auto heldOnce = [&](const QString& p) {
        if (!holds.contains(p)) holds.insert(p, held(p));
        return holds.value(p);
    };
    for (const MenuEntry& e : menuEntries()) {
        // Items with no rights, and separators, keep their default enabled state.
        if (e.rights.isEmpty() || e.caption.isEmpty()) continue;
        QAction* a = action(e.name.isEmpty() ? e.caption : e.name);
        // An item is enabled when any of its rights is held. For example, rights {A, B} with only
        // B held enables it.
        if (a) a->setEnabled(std::any_of(e.rights.begin(), e.rights.end(), heldOnce));
    }
    // These two rights are queried directly rather than through the cache, and stored in the
    // session with the name.
    Session::set(name, held(QStringLiteral("显示库存价格")), held(QStringLiteral("库存归零")));
    // The first count is read here, so the check below sees the alert as it stands at login.
    refreshStockAlert();
    // The administrator is told once, as one line, not a box at every start.
    if (name == Accounts::Administrator && !alert_->isHidden()) {
        // Keeps the text after the first full-width colon. "库存报警：3种商品低于库存下限" becomes
        // "3种商品低于库存下限，请及时补货。"
        noticeText_->setText(alert_->text().section(u'：', 1) + QStringLiteral("，请及时补货。"));
        notice_->show();
    }
}

// Runs on every show; the flag inside applyPermissions limits the work to once.
void TFmain1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    applyPermissions();
}

void TFmain1::showPlaced() {
    // A garbled or foreign value restores nothing: then the first start's way.
    if (restoreGeometry(PcSettings::mainWindow())) {
        show();
        return;
    }
    // Without a window manager maximising does nothing: the screen's free area stands in.
    setGeometry(screen()->availableGeometry());
    showMaximized();
}

// Opens the chart in the workspace under its class name and ticks the menu item.
void TFmain1::showNavigationChart() {
    Mdi::open(QStringLiteral("TFdaohang1"), [] { return new TFdaohang1(); });
    setChartTicked(true);
}

void TFmain1::setChartTicked(bool on) {
    if (QAction* a = action(QStringLiteral("显示业务导航图"))) a->setChecked(on);
}

void TFmain1::closeEvent(QCloseEvent* e) {
    // Nothing is let go before the answer: on the server the connection is this PC's session,
    // which keeps its working lines and the slips it holds from the other tills.
    if (!Msg::ask(QStringLiteral("确定要退出本系统吗？"), this)) {
        e->ignore();
        return;
    }
    // The backup copies the open database as it stands (an online copy).
    if (Msg::yesNo(QStringLiteral("退出时需要备份数据吗？"), this)) {
        TFbeifen1 backup(this);
        Dialogs::exec(backup);
    }
    // Saving the geometry, closing the subwindows and closing the database happen only after the
    // user has confirmed the exit.
    PcSettings::setMainWindow(saveGeometry());
    // Subwindows close while the database is still open, and Db::close comes after them.
    mdi_->closeAllSubWindows();
    Db::close();
    e->accept();
}
