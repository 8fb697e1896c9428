/*
 * Drives the counter's devices for the till. Each target is built fresh from the till settings on
 * every call: a receipt printer for a device file or network output, and a pole display for a
 * non-blank serial port. A device that isn't configured makes the call do nothing. Output goes
 * through one DeviceLink per device. Failures reach report(), unless the caller passes its own
 * `done`, and report() keeps the last error shown per device so that a repeat stays silent.
 */
#include "ui/devices/counterdevices.h"
#include "print/devices/escpos.h"
#include "print/devices/poledisplay.h"
#include "domain/slips/till.h"
#include "ui/msg.h"

#include <QWidget>

namespace {

const QString PrinterName = QStringLiteral("小票打印机");
const QString DisplayName = QStringLiteral("客显");

} // namespace

CounterDevices::CounterDevices(const PcSettings::Till& settings, QWidget* window)
    : QObject(window), s_(settings), window_(window), printerLink_(new DeviceLink(this)), displayLink_(new DeviceLink(this)) {}

QString CounterDevices::drawerNeedsPrinter() {
    return QStringLiteral("钱箱由小票打印机弹开：请先选择“设备文件”或“网络打印机”方式！");
}

std::optional<DeviceTarget> CounterDevices::printer() const {
    DeviceTarget t;
    t.what = PrinterName;
    switch (s_.output) {
    // System output means the receipt goes through the system's queue, so there is no printer to
    // drive directly.
    case PcSettings::ReceiptOutput::System: return std::nullopt;
    case PcSettings::ReceiptOutput::DeviceFile:
        t.kind = DeviceTarget::File;
        t.path = s_.deviceFile;
        break;
    case PcSettings::ReceiptOutput::Network:
        t.kind = DeviceTarget::Network;
        t.host = s_.printerHost;
        t.port = s_.printerPort;
        break;
    }
    return t;
}

std::optional<DeviceTarget> CounterDevices::display() const {
    // A blank or whitespace-only port means there is no display.
    if (s_.displayPort.trimmed().isEmpty()) return std::nullopt;
    DeviceTarget t;
    t.kind = DeviceTarget::Serial;
    t.path = s_.displayPort.trimmed();
    t.baud = s_.displayBaud;
    t.what = DisplayName;
    return t;
}

void CounterDevices::report(const QString& device, const QString& error) {
    // Success forgets the device's last error, so its next failure is shown again.
    if (error.isEmpty()) {
        shown_.remove(device);
        return;
    }
    if (shown_.value(device) == error) return;
    shown_.insert(device, error);
    Msg::warn(error, window_);
}

void CounterDevices::toPrinter(const QByteArray& bytes, const DeviceLink::Done& done) {
    const std::optional<DeviceTarget> t = printer();
    if (!t) return;
    // A caller's `done`, as the test buttons pass, replaces report(), so the error goes back to
    // the caller instead of a message box.
    printerLink_->send(*t, bytes, done ? done : DeviceLink::Done([this](const QString& e) { report(PrinterName, e); }));
}

void CounterDevices::toDisplay(const QByteArray& bytes, const DeviceLink::Done& done) {
    const std::optional<DeviceTarget> t = display();
    if (!t) return;
    displayLink_->send(*t, bytes, done ? done : DeviceLink::Done([this](const QString& e) { report(DisplayName, e); }));
}

void CounterDevices::lineAdded(Decimal price) { toDisplay(PoleDisplay::show(PoleDisplay::Lamp::Price, price)); }

void CounterDevices::settle(Decimal due) { toDisplay(PoleDisplay::show(PoleDisplay::Lamp::Total, due)); }

bool CounterDevices::checkedOut(const Print::Receipt& r, bool print) {
    // Paid: all that was handed over, by every method, so that paid less the total is the change.
    QByteArray shown = PoleDisplay::show(PoleDisplay::Lamp::Paid, r.received + r.change.value_or(Decimal()));
    if (r.change) shown += PoleDisplay::show(PoleDisplay::Lamp::Change, *r.change);
    toDisplay(shown);
    const bool drawer = s_.cashDrawer && Till::cashTendered(r);
    // The display has already been updated; false tells the caller to print the receipt itself.
    if (!printsDirectly()) return false;
    if (print) toPrinter(EscPos::receipt(r, s_.rollWidth, drawer));
    else if (drawer) toPrinter(EscPos::start() + EscPos::drawerPulse());
    return true;
}

void CounterDevices::reprint(const Print::Receipt& r) { toPrinter(EscPos::receipt(r, s_.rollWidth)); }

void CounterDevices::openDrawer() { toPrinter(EscPos::start() + EscPos::drawerPulse()); }

void CounterDevices::testPrinter(const DeviceLink::Done& done) {
    toPrinter(EscPos::receipt(Till::testReceipt(), s_.rollWidth), done);
}

void CounterDevices::testDrawer(const DeviceLink::Done& done) {
    if (!printsDirectly()) {
        // `done` gets the reason at once, and nothing is sent.
        done(drawerNeedsPrinter());
        return;
    }
    toPrinter(EscPos::start() + EscPos::drawerPulse(), done);
}

void CounterDevices::testDisplay(const DeviceLink::Done& done) {
    if (!display()) {
        done(QStringLiteral("请先选择客显所接的串口！"));
        return;
    }
    toDisplay(PoleDisplay::test(), done);
}
