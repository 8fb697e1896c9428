#pragma once
// The counter scale's part of "收银设置" (this PC's): the serial port, speed and output of the
// scale, whether a weight may be typed while it does not answer, and a test button that reads
// the scale with the boxes as they stand, unsaved.
#include "data/pcsettings.h"

#include "print/devices/counterscale.h"

#include <QGroupBox>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;

class ScaleSettings : public QGroupBox {
    Q_OBJECT
public:
    ScaleSettings(const PcSettings::Till& t, QWidget* parent);
    ~ScaleSettings() override;

    // The boxes into the settings.
    void fill(PcSettings::Till& t) const;

    QComboBox* portBox() const { return port_; }
    QComboBox* baudBox() const { return baud_; }
    QComboBox* protocolBox() const { return protocol_; }
    QCheckBox* manualBox() const { return manual_; }
    QPushButton* testButton() const { return test_; }

    void test();   // "测试收银秤"

private:
    void tested();
    void giveBack();
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* protocol_;
    QCheckBox* manual_;
    QPushButton* test_;
    CounterScale* tester_ = nullptr;
    // The till's scale on the same port, closed while the test reads it, and its settings.
    QPointer<CounterScale> lent_;
    CounterScale::Settings lentSettings_;
};
