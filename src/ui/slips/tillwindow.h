#pragma once
// What the counter adds to the slip windows: in the retail window the walk-in customer, the
// settle panel on F8 with the change shown large after it, the shift's float before the first
// sale and its handover, the receipt after check-out and on demand, the counter's devices
// (receipt printer, drawer, pole display), the repeated-scan and negative-stock options; in
// the wholesale and purchase windows the method of the amount paid; in the purchase window
// the labels of its goods. And the per-PC settings dialog TFsysz1 "收银设置".
#include "data/decimal.h"
#include "data/pcsettings.h"
#include "domain/slips/settle.h"
#include "domain/slips/slipdomain.h"

#include <QDialog>
#include <QObject>
#include <QTime>
#include <optional>

class CounterDevices;
class CustomerScreenSettings;
class CustomerSide;
class DeviceSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MethodBox;
class SlipWindow;
class TFjs1;
class TillScale;
class ScaleSettings;

class SlipExtras : public QObject {
    Q_OBJECT
public:
    // Builds the additions into a retail, wholesale or purchase window; null for the movement slip.
    static SlipExtras* attach(SlipWindow* window);

    void slipStarted();                   // a new slip on screen: the walk-in customer
    // With the option on, a line of the same goods as the last working line adds to it; true
    // when it did (the window then skips its new line).
    bool addedToLast(Decimal quantity);
    // Before a check-out of a slip whose boxes passed their checks: at the till the shift's
    // float, the stock warning and the settle panel, whose tenders go into the header; in the
    // wholesale and purchase windows the method chosen for the amount paid. False: nothing is saved.
    bool beforeCheckOut(Slips::Header& h);
    void saved(const QString& number, bool checkedOut);
    void lineAdded(const Slips::Line& line);   // its price on the customer display

    QLabel* changeLabel() const { return change_; }
    QPushButton* receiptButton() const { return receipt_; }
    QPushButton* shiftButton() const { return shift_; }
    QPushButton* settingsButton() const { return settings_; }
    QPushButton* labelButton() const { return labels_; }
    MethodBox* methodBox() const { return method_; }
    QLineEdit* referenceBox() const { return reference_; }
    // The last check-out's settlement at the till: its tenders, change and drawer.
    const Settle::Outcome& lastSettlement() const { return last_; }
    QPushButton* drawerButton() const { return drawer_; }
    CounterDevices* devices() const { return devices_; }
    TillScale* scale() const { return scale_; }   // the counter scale (收银秤)

    void printReceipt();                  // "打印小票": the last slip, through the preview
    void openSettings();                  // "收银设置"
    void openShift();                     // "交班"
    void printLabels();                   // "条码标签": the slip on screen, else the last one saved
    void openDrawer();                    // "开钱箱" F3: the administrator's, journalled
    // The customer screen's side of the till (retail); null elsewhere.
    CustomerSide* customer() const { return customer_; }
    void slipChanged();                   // lines, totals or member changed: the customer screen follows

signals:
    // The amount due as the settle panel opens (the customer display shows it), and a slip
    // checked out at the till with its settlement (a drawer method among its tenders: settlement.drawer).
    void settling(Decimal due);
    void settled(const QString& number, const Settle::Outcome& settlement);

private:
    explicit SlipExtras(SlipWindow* window);
    bool till() const;
    void buildTill();
    void buildMethod();
    void buildLabels();
    void applyOptions();
    void showChange(const QString& text);   // the change after a check-out, spoken with the due
    // The shift of this PC and operator is open, or now started with its float; false when
    // the operator gave up.
    bool shiftStarted();
    SlipWindow* w_;
    PcSettings::Till options_;
    QLabel* change_ = nullptr;
    QPushButton* receipt_ = nullptr;
    QPushButton* shift_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* labels_ = nullptr;
    MethodBox* method_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QPushButton* drawer_ = nullptr;
    CounterDevices* devices_ = nullptr;
    TFjs1* panel_ = nullptr;   // built on the first check-out, started again on the next ones
    // The slip being checked out, then the last one: its settlement and time.
    Settle::Outcome pending_, last_;
    QString lastNumber_;
    QTime lastTime_;
    QStringList printed_;
    TillScale* scale_ = nullptr;
    CustomerSide* customer_ = nullptr;
};

class TFsysz1 : public QDialog {
    Q_OBJECT
public:
    explicit TFsysz1(QWidget* parent = nullptr);
    QComboBox* printerBox() const { return printer_; }
    QLabel* pcLabel() const { return pc_; }
    QComboBox* widthBox() const { return width_; }
    QCheckBox* check(const QString& name) const;
    DeviceSettings* devices() const { return devices_; }
    ScaleSettings* scale() const { return scale_; }
    CustomerScreenSettings* customerScreen() const { return screen_; }
    void save();   // "保存"

private:
    PcSettings::Till options() const;   // all but the devices' part
    QComboBox* printer_;
    QComboBox* width_;
    QLabel* pc_;
    DeviceSettings* devices_;
    ScaleSettings* scale_;
    CustomerScreenSettings* screen_;
};
