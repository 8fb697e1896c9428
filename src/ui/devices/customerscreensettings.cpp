/*
 * Builds the customer screen's group of 收银设置: a combo box whose item data says off, a movable
 * window, or a screen by its key, and a folder box with a browse button. The constructor turns the
 * saved settings into one of those data strings and selects it. fill checks the folder and turns
 * the selected data back into the flag and the screen's name. browse fills the folder box from a
 * picked picture.
 */
#include "ui/devices/customerscreensettings.h"
#include "ui/devices/customerscreen.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The choice's data: off, a movable window, or a screen by its name.
const QString Off = QStringLiteral("off");
const QString Window = QStringLiteral("window");
// Prefix put before TFkxp1::screenKey in a screen item's data, so a screen's key can never be
// mistaken for Off or Window.
const QString ScreenMark = QStringLiteral("screen:");

} // namespace

CustomerScreenSettings::CustomerScreenSettings(const PcSettings::Till& t, QWidget* parent)
    : QGroupBox(QStringLiteral("客显屏（顾客一侧的显示器）"), parent) {
    setObjectName(QStringLiteral("kxpsz"));
    auto* form = new QFormLayout(this);
    screen_ = new QComboBox(this);
    screen_->setObjectName(QStringLiteral("kxp"));
    screen_->addItem(QStringLiteral("不使用"), Off);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* s = screens[i];
        screen_->addItem(QStringLiteral("屏幕%1：%2（%3×%4）")
                             .arg(i + 1)
                             .arg(s->name())
                             .arg(s->geometry().width())
                             .arg(s->geometry().height()),
                         ScreenMark + TFkxp1::screenKey(s));
    }
    screen_->addItem(QStringLiteral("窗口（可移动，用于单显示器）"), Window);
    QString chosen = Off;
    // A screen on with no name means the window, so "HDMI-1" saved gives "screen:HDMI-1" and an
    // empty name gives Window.
    if (t.customerScreen) chosen = t.customerScreenName.isEmpty() ? Window : ScreenMark + t.customerScreenName;
    // A screen unplugged since is kept as chosen (the till shows a window until it is back).
    if (screen_->findData(chosen) < 0) screen_->addItem(QStringLiteral("%1（未连接）").arg(t.customerScreenName), chosen);
    // After the line above, findData always finds the chosen entry.
    screen_->setCurrentIndex(screen_->findData(chosen));
    screen_->setToolTip(QStringLiteral("客显屏全屏显示在所选屏幕上；所选屏幕未连接时显示为可移动的窗口"));
    form->addRow(buddyLabel(QStringLiteral("显示在"), screen_, this), screen_);

    auto* row = new QHBoxLayout;
    folder_ = new QLineEdit(t.slideFolder, this);
    folder_->setObjectName(QStringLiteral("hdp"));
    folder_->setToolTip(QStringLiteral("顾客之间轮流显示此文件夹中的图片；不填则显示店名"));
    browse_ = dialogButton(this, QStringLiteral("xz"), QStringLiteral("选择…"));
    row->addWidget(folder_, 1);
    row->addWidget(browse_);
    form->addRow(buddyLabel(QStringLiteral("幻灯片文件夹"), folder_, this), row);
    connect(browse_, &QPushButton::clicked, this, &CustomerScreenSettings::browse);
}

void CustomerScreenSettings::browse() {
    Dialogs::FileRequest r;
    r.caption = QStringLiteral("选择幻灯片文件夹中的任一图片");
    r.folder = folder_->text();
    r.filter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;所有文件 (*)");
    const QString picked = Dialogs::chooseFile(this, r);
    // An empty result (cancelled) leaves the box as it was; otherwise only the picture's folder is
    // kept, in the platform's separators.
    if (!picked.isEmpty()) folder_->setText(QDir::toNativeSeparators(QFileInfo(picked).absolutePath()));
}

std::optional<QString> CustomerScreenSettings::fill(PcSettings::Till& t) {
    const QString folder = folder_->text().trimmed();
    // An empty folder is allowed and means the shop's name shows between customers.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        folder_->setFocus();
        folder_->selectAll();
        return QStringLiteral("幻灯片文件夹不存在：") + folder;
    }
    const QString chosen = screen_->currentData().toString();
    t.customerScreen = chosen != Off;
    // Off and Window both store an empty name; customerScreen alone tells them apart.
    t.customerScreenName = chosen.startsWith(ScreenMark) ? chosen.mid(ScreenMark.size()) : QString();
    t.slideFolder = folder;
    return std::nullopt;
}
