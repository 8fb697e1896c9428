#pragma once
// What the counter adds to the slip windows: in the retail window the walk-in customer, the
// cash box "收现" with the change shown large, the receipt after check-out and on demand, the
// repeated-scan and negative-stock options; in the purchase window the labels of its goods.
// And the per-PC settings dialog TFsysz1 "收银设置".
#include "data/decimal.h"
#include "data/pcsettings.h"
#include "slips/slipdomain.h"

#include <QDialog>
#include <QObject>
#include <QTime>
#include <optional>

class CounterDevices;
class DeviceSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SlipWindow;

class SlipExtras : public QObject {
    Q_OBJECT
public:
    // Builds the additions into a retail or purchase window; null for the other kinds.
    static SlipExtras* attach(SlipWindow* window);

    void slipStarted();                   // a new slip on screen: the walk-in customer
    // With the option on, a line of the same goods as the last working line adds to it; true
    // when it did (the window then skips its new line).
    bool addedToLast(Decimal quantity);
    bool beforeCheckOut();                // the cash and stock checks; false: nothing is saved
    void saved(const QString& number, bool checkedOut);
    void lineAdded(const Slips::Line& line);   // its price on the customer display

    QLineEdit* cashBox() const { return cash_; }
    QLabel* changeLabel() const { return change_; }
    QPushButton* receiptButton() const { return receipt_; }
    QPushButton* settingsButton() const { return settings_; }
    QPushButton* labelButton() const { return labels_; }
    QPushButton* drawerButton() const { return drawer_; }
    CounterDevices* devices() const { return devices_; }

    void printReceipt();                  // "打印小票": the last slip, through the preview
    void openSettings();                  // "收银设置"
    void printLabels();                   // "条码标签": the slip on screen, else the last one saved
    void openDrawer();                    // "开钱箱" F3: the administrator's, journalled

private:
    explicit SlipExtras(SlipWindow* window);
    void buildTill();
    void buildLabels();
    void showChange();
    SlipWindow* w_;
    PcSettings::Till options_;
    QLineEdit* cash_ = nullptr;
    QLabel* change_ = nullptr;
    QPushButton* receipt_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* labels_ = nullptr;
    QPushButton* drawer_ = nullptr;
    CounterDevices* devices_ = nullptr;
    // The slip being checked out, then the last one: its cash, change and time.
    std::optional<Decimal> pendingCash_, pendingChange_;
    QString lastNumber_;
    std::optional<Decimal> lastCash_, lastChange_;
    QTime lastTime_;
    QStringList printed_;
};

class TFsysz1 : public QDialog {
    Q_OBJECT
public:
    explicit TFsysz1(QWidget* parent = nullptr);
    QComboBox* printerBox() const { return printer_; }
    QComboBox* widthBox() const { return width_; }
    QCheckBox* check(const QString& name) const;
    DeviceSettings* devices() const { return devices_; }
    void save();   // "保存"

private:
    PcSettings::Till options() const;   // all but the devices' part
    QComboBox* printer_;
    QComboBox* width_;
    DeviceSettings* devices_;
};
