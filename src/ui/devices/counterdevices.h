#pragma once
// The counter's devices as the till uses them: the receipt printer driven directly (ESC/POS),
// the cash drawer behind it and the pole display (客显). Every call returns at once; a device
// that fails says so in a message (once, until it works again), and nothing of the slip
// waits for it or depends on it.
#include "data/decimal.h"
#include "data/pcsettings.h"
#include "print/devices/devicelink.h"
#include "domain/print/values.h"

#include <QHash>
#include <QObject>
#include <optional>

class QWidget;

class CounterDevices : public QObject {
    Q_OBJECT
public:
    CounterDevices(const PcSettings::Till& settings, QWidget* window);
    void setSettings(const PcSettings::Till& settings) { s_ = settings; }
    const PcSettings::Till& settings() const { return s_; }
    bool printsDirectly() const { return s_.output != PcSettings::ReceiptOutput::System; }

    // --- a sale, in its order
    void lineAdded(Decimal price);   // the line's price on the display
    void settle(Decimal due);        // the total to pay
    // After a check-out: paid and change on the display, the drawer opened when the slip has
    // a cash tender, and, when `print`, the receipt to the printer driven directly. False when
    // the receipt is left to the caller (printed through the system's queue).
    bool checkedOut(const Print::Receipt& r, bool print);
    // Whether checkedOut() has a device to drive (a display, a printer driven directly).
    bool anyDevice() const { return display().has_value() || printsDirectly(); }
    void reprint(const Print::Receipt& r);   // to the printer driven directly, the drawer shut
    void openDrawer();                       // the pulse alone

    // --- the settings' test buttons: `done` gets "" or why the device failed
    void testPrinter(const DeviceLink::Done& done);   // a test receipt
    void testDrawer(const DeviceLink::Done& done);    // the pulse
    void testDisplay(const DeviceLink::Done& done);   // 8.8.8.8.8.8.8.8.

    // Why the drawer cannot open: it hangs on a printer driven directly.
    static QString drawerNeedsPrinter();

private:
    std::optional<DeviceTarget> printer() const;
    std::optional<DeviceTarget> display() const;
    void toPrinter(const QByteArray& bytes, const DeviceLink::Done& done = {});
    void toDisplay(const QByteArray& bytes, const DeviceLink::Done& done = {});
    // A message for the device's failure, not again while it keeps failing the same way.
    void report(const QString& device, const QString& error);

    PcSettings::Till s_;
    QWidget* window_;
    DeviceLink* printerLink_;
    DeviceLink* displayLink_;
    QHash<QString, QString> shown_;
};
