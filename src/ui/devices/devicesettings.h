#pragma once
// The devices part of "收银设置" (this PC's): where receipts go — the system's printer, a device
// file or a network printer — the cash drawer behind the printer, the pole display's serial
// port and speed, and a test button for each that tries the settings as they stand, unsaved.
#include "data/pcsettings.h"

#include <QGroupBox>
#include <QString>
#include <functional>
#include <optional>

class CounterDevices;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class DeviceSettings : public QWidget {
    Q_OBJECT
public:
    // `current`: the dialog's other till settings as its boxes hold them now (the tests use them).
    DeviceSettings(const PcSettings::Till& t, std::function<PcSettings::Till()> current, QWidget* parent);

    // The boxes into the settings, or the refusal naming what is missing (focused).
    std::optional<QString> fill(PcSettings::Till& t);

    QComboBox* outputBox() const { return output_; }
    QLineEdit* deviceBox() const { return device_; }
    QLineEdit* hostBox() const { return host_; }
    QLineEdit* portBox() const { return port_; }
    QCheckBox* drawerBox() const { return drawer_; }
    QComboBox* displayBox() const { return display_; }
    QComboBox* baudBox() const { return baud_; }
    QPushButton* testButton(const QString& name) const;   // "cszp" printer, "csqx" drawer, "cskx" display

    void testPrinter();
    void testDrawer();
    void testDisplay();

signals:
    // Receipts go to the system's printer (true) or to one driven directly.
    void systemPrinterChosen(bool yes);

private:
    void showOutput();
    // The settings as the boxes stand, or nullopt after the refusal was shown.
    std::optional<PcSettings::Till> standing();
    CounterDevices* tester(const PcSettings::Till& t);
    void told(const QString& success, const QString& error);
    std::function<PcSettings::Till()> current_;
    QComboBox* output_;
    QLineEdit* device_;
    QLineEdit* host_;
    QLineEdit* port_;
    QCheckBox* drawer_;
    QComboBox* display_;
    QComboBox* baud_;
    CounterDevices* tester_ = nullptr;
};
