/*
 * Builds the devices page of 收银设置: the receipt printer's connection, the cash drawer, and the pole
 * display's serial port and speed, each with a test button. showOutput enables only the boxes the
 * chosen connection uses. Each test goes through standing, which takes the dialog's other settings
 * from current_, lays these boxes over them with fill, and shows any refusal. The result drives
 * one CounterDevices made on first use and updated after, except a system printer, which is
 * printed to directly.
 */
#include "ui/devices/devicesettings.h"
#include "ui/devices/counterdevices.h"
#include "ui/print/printerbox.h"
#include "print/receipt.h"
#include "domain/slips/till.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

using Output = PcSettings::ReceiptOutput;

// Auto-default is turned off so that pressing Enter in the dialog does not set off a test.
QPushButton* testButton(QWidget* parent, const char* name, const char* caption) {
    QPushButton* b = dialogButton(parent, QLatin1String(name), QString::fromUtf8(caption));
    b->setAutoDefault(false);
    return b;
}

} // namespace

DeviceSettings::DeviceSettings(const PcSettings::Till& t, std::function<PcSettings::Till()> current, QWidget* parent)
    : QWidget(parent), current_(std::move(current)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto* printer = new QGroupBox(QStringLiteral("小票打印机的连接"), this);
    auto* pg = new QGridLayout(printer);
    output_ = new QComboBox(printer);
    output_->setObjectName(QStringLiteral("dyfs"));
    output_->addItem(QStringLiteral("系统打印机（打印队列）"), int(Output::System));
    output_->addItem(QStringLiteral("设备文件（USB、并口，ESC/POS）"), int(Output::DeviceFile));
    output_->addItem(QStringLiteral("网络打印机（ESC/POS）"), int(Output::Network));
    // An output value not in the list selects the first item, the system printer.
    output_->setCurrentIndex(std::max(0, output_->findData(int(t.output))));
    device_ = new QLineEdit(t.deviceFile, printer);
    device_->setObjectName(QStringLiteral("sbwj"));
    device_->setToolTip(QStringLiteral("如 /dev/usb/lp0（USB）或 /dev/lp0（并口）"));
    host_ = new QLineEdit(t.printerHost, printer);
    host_->setObjectName(QStringLiteral("dyjdz"));
    host_->setToolTip(QStringLiteral("打印机的IP地址，如 192.168.1.100"));
    auto* port = new NumberEdit(printer, false, NumberEdit::Integer);
    port->setObjectName(QStringLiteral("dk"));
    // The port box takes whole numbers up to 65535; the lower bound is checked in fill.
    port->setMaximum(Decimal::fromInt(65535));
    port->setText(QString::number(t.printerPort));
    port_ = port;
    QPushButton* testPrint = ::testButton(printer, "cszp", "测试打印");
    pg->addWidget(buddyLabel(QStringLiteral("连接方式"), output_, printer), 0, 0);
    pg->addWidget(output_, 0, 1, 1, 3);
    pg->addWidget(testPrint, 0, 4);
    pg->addWidget(buddyLabel(QStringLiteral("设备文件"), device_, printer), 1, 0);
    pg->addWidget(device_, 1, 1, 1, 3);
    pg->addWidget(buddyLabel(QStringLiteral("打印机地址"), host_, printer), 2, 0);
    pg->addWidget(host_, 2, 1);
    pg->addWidget(buddyLabel(QStringLiteral("端口"), port_, printer), 2, 2);
    pg->addWidget(port_, 2, 3);
    v->addWidget(printer);

    auto* drawer = new QGroupBox(QStringLiteral("钱箱"), this);
    auto* dh = new QHBoxLayout(drawer);
    drawer_ = new QCheckBox(QStringLiteral("收现金结单时由小票打印机弹开钱箱"), drawer);
    drawer_->setObjectName(QStringLiteral("qx"));
    drawer_->setChecked(t.cashDrawer);
    QPushButton* testDrawer = ::testButton(drawer, "csqx", "测试钱箱");
    dh->addWidget(drawer_, 1);
    dh->addWidget(testDrawer);
    v->addWidget(drawer);

    auto* display = new QGroupBox(QStringLiteral("客显（顾客显示屏）"), this);
    auto* kg = new QGridLayout(display);
    display_ = new QComboBox(display);
    display_->setObjectName(QStringLiteral("kxck"));
    display_->setEditable(true);
    display_->addItem(QStringLiteral("不使用"), QString());
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) display_->addItem(p.systemLocation(), p.systemLocation());
    // A saved port not found now is added, so it stays chosen.
    if (!t.displayPort.isEmpty() && display_->findData(t.displayPort) < 0) display_->addItem(t.displayPort, t.displayPort);
    // An empty saved port matches the "不使用" item's empty data.
    display_->setCurrentIndex(std::max(0, display_->findData(t.displayPort)));
    baud_ = new QComboBox(display);
    baud_->setObjectName(QStringLiteral("kxsl"));
    for (int b : {2400, 4800, 9600, 19200}) baud_->addItem(QString::number(b), b);
    // A speed not in the list falls back to 2400, the first.
    baud_->setCurrentIndex(std::max(0, baud_->findData(t.displayBaud)));
    QPushButton* testDisplay = ::testButton(display, "cskx", "测试客显");
    kg->addWidget(buddyLabel(QStringLiteral("串口"), display_, display), 0, 0);
    kg->addWidget(display_, 0, 1);
    kg->addWidget(buddyLabel(QStringLiteral("速率"), baud_, display), 0, 2);
    kg->addWidget(baud_, 0, 3);
    kg->addWidget(testDisplay, 0, 4);
    kg->setColumnStretch(1, 1);
    v->addWidget(display);

    connect(output_, &QComboBox::currentIndexChanged, this, &DeviceSettings::showOutput);
    connect(testPrint, &QPushButton::clicked, this, &DeviceSettings::testPrinter);
    connect(testDrawer, &QPushButton::clicked, this, &DeviceSettings::testDrawer);
    connect(testDisplay, &QPushButton::clicked, this, &DeviceSettings::testDisplay);
    // Called once here so the enabled boxes match the saved output before any change.
    showOutput();
}

QPushButton* DeviceSettings::testButton(const QString& name) const { return findChild<QPushButton*>(name); }

void DeviceSettings::showOutput() {
    const auto o = Output(output_->currentData().toInt());
    device_->setEnabled(o == Output::DeviceFile);
    host_->setEnabled(o == Output::Network);
    port_->setEnabled(o == Output::Network);
    // The drawer is opened by a printer driven directly, so it is off for the system printer.
    drawer_->setEnabled(o != Output::System);
    emit systemPrinterChosen(o == Output::System);
}

std::optional<QString> DeviceSettings::fill(PcSettings::Till& t) {
    t.output = Output(output_->currentData().toInt());
    t.deviceFile = device_->text().trimmed();
    t.printerHost = host_->text().trimmed();
    const auto port = static_cast<NumberEdit*>(port_)->value();
    // The drawer is saved off for the system printer even when its box is ticked.
    t.cashDrawer = drawer_->isChecked() && t.output != Output::System;
    const QString typed = display_->currentText().trimmed();
    // The box is editable: text equal to "不使用" at index 0 means no port, anything else typed, such
    // as "/dev/ttyUSB0", is taken as the port.
    t.displayPort = display_->currentIndex() == 0 && typed == display_->itemText(0) ? QString() : typed;
    t.displayBaud = baud_->currentData().toInt();
    // Moves focus to the box at fault and hands back the refusal text.
    auto refuse = [](const QString& text, QWidget* box) {
        box->setFocus();
        return std::optional<QString>(text);
    };
    if (t.output == Output::DeviceFile && t.deviceFile.isEmpty()) return refuse(QStringLiteral("设备文件不可为空！"), device_);
    if (t.output == Output::Network && t.printerHost.isEmpty()) return refuse(QStringLiteral("打印机地址不可为空！"), host_);
    // No number, or a raw value below Decimal::Scale (that is, under 1), is refused for a network
    // printer.
    if (t.output == Output::Network && (!port || port->raw() < Decimal::Scale))
        return refuse(QStringLiteral("端口只可为1至65535！"), port_);
    // Only a non-zero port replaces the one in t; raw 9100·Scale gives 9100.
    if (port && !port->isZero()) t.printerPort = int(port->raw() / Decimal::Scale);
    return std::nullopt;
}

std::optional<PcSettings::Till> DeviceSettings::standing() {
    // Starts from the dialog's other till settings, such as the roll width and the system printer
    // the tests use.
    PcSettings::Till t = current_();
    if (auto refused = fill(t)) {
        Msg::info(*refused, this);
        return std::nullopt;
    }
    return t;
}

CounterDevices* DeviceSettings::tester(const PcSettings::Till& t) {
    // Made once with this page as parent; later tests only hand it the new settings.
    if (!tester_) tester_ = new CounterDevices(t, this);
    else tester_->setSettings(t);
    return tester_;
}

void DeviceSettings::told(const QString& success, const QString& error) {
    if (error.isEmpty()) Msg::info(success, this);
    else Msg::warn(error, this);
}

void DeviceSettings::testPrinter() {
    const std::optional<PcSettings::Till> t = standing();
    if (!t) return;
    try {
        // The system printer path prints straight through the print queue with the roll width and
        // printer from current_, and no tester.
        if (t->output == Output::System) {
            if (Print::printDirect(Print::receiptDocument(Till::testReceipt(), t->rollWidth), t->receiptPrinter, this))
                Msg::info(QStringLiteral("测试小票已送往打印机！"), this);
            return;
        }
        // An empty error text means the printer took the test receipt.
        tester(*t)->testPrinter([this](const QString& e) { told(QStringLiteral("小票打印机已收到测试小票！"), e); });
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void DeviceSettings::testDrawer() {
    if (const std::optional<PcSettings::Till> t = standing())
        tester(*t)->testDrawer([this](const QString& e) { told(QStringLiteral("已向钱箱发出弹开指令！"), e); });
}

void DeviceSettings::testDisplay() {
    if (const std::optional<PcSettings::Till> t = standing())
        tester(*t)->testDisplay([this](const QString& e) { told(QStringLiteral("客显已显示 8.8.8.8.8.8.8.8.！"), e); });
}
