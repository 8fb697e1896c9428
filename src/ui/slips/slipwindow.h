#pragma once
// The slip entry window: one design for purchase, retail, wholesale and stock movement
// slips, told apart by their KindScreen. A slip is started new or taken up hung (取单), its
// lines are added as working lines, and it is hung (挂单) or checked out (结单).
#include "ui/master/pickercaller.h"
#include "domain/master/scale.h"
#include "domain/members/pricing.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipscreens.h"

#include <QHash>
#include <QWidget>
#include <optional>

class DataGrid;
class Dataset;
class NumberEdit;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SlipExtras;
class TillMember;

// A number box as a line rule takes it: its value, or its own refusal naming it by `caption`.
Slips::Typed typedNumber(const NumberEdit* box, const QString& caption);

class SlipWindow : public QWidget, public PickerCaller {
    Q_OBJECT
public:
    explicit SlipWindow(Slips::Kind kind, QWidget* parent = nullptr);
    ~SlipWindow() override;

    const Slips::KindScreen& kind() const { return kind_; }
    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QPushButton* button(const QString& name) const;
    QDateEdit* dateBox() const { return date_; }
    DataGrid* grid() const { return grid_; }
    QLabel* modeLabel() const { return mode_; }
    bool editMode() const;
    // The header row a slip taken up again is saved over; 0 for a new slip.
    qint64 headerId() const { return headerId_; }

    // --- PickerCaller
    QWidget* callerWindow() const override { return const_cast<SlipWindow*>(this); }
    QString pickerMode() const override { return kind_.pickerMode; }
    Dataset* lineDataset() const override { return lines_; }
    QString slipNumber() const override;
    // The totals of the lines on screen; an overflow of lines stored beyond range is shown.
    void recomputeTotals() override;

    // --- commands
    void newSlip();        // the hidden "new": a new slip with the next number
    void startOver();      // 开单 F5
    void takeSlip();       // 取单 F6
    void printSlip();      // 打印 F7
    void checkOut();       // 结单 F8
    void hang();           // 挂单 F9
    void addLine();        // F10
    void deleteLine();     // F11
    void editLine();       // F12
    // The chooser loads a hung slip: the header dataset stands on its row. False, with the
    // prompt shown and nothing changed, when another PC has the slip up.
    bool loadHung(const Dataset& header);
    // The counter's additions (retail: till, purchase: labels); null for the other kinds.
    SlipExtras* extras() const { return extras_; }
    // The member at the till and the pricing of its lines (retail); null for the other kinds.
    TillMember* member() const { return member_; }
    // Whether the slip's total stays in range when a line's amount changes from `oldAmount`
    // to `newAmount` (0 for a line added); says "总金额超出范围！" when it does not.
    bool totalStaysInRange(Decimal oldAmount, Decimal newAmount);
    // The goods the code box found, and whether a scale's label named them.
    const std::optional<Catalogue::Goods>& matchedGoods() const { return matched_; }
    bool fromLabel() const { return scaled_.has_value(); }
    // A counter scale's weight into the quantity box: 新增明细 keeps it to the gram.
    void setWeighed(Decimal quantity);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addBox(const QString& name, bool number, bool negative = false, Decimal max = Limits::Money);
    // The value of a number box, or nullopt after its refusal was shown and focused.
    std::optional<Decimal> readBox(const QString& name, const QString& caption);
    // The same without showing the refusal: for a rule that reports it in its own order.
    Slips::Typed typed(const QString& name, const QString& caption) const;
    std::optional<Slips::Money> readMoney();
    void buildHeader();
    void buildLines();
    void buildCommands();
    void wireKeys();
    void wireMoney();
    void lookUpCode(const QString& code);
    void openLines(bool working);
    void pickHandler();
    void pickPartner();
    void pickGoods();
    bool linesOpen(const QString& message);
    // The money boxes read once, when the slip may be saved; nullopt after a refusal was shown.
    std::optional<Slips::Money> checkBeforeSave(bool checkOut);
    std::optional<Slips::Money> moneyRulesKept(bool checkOut);
    void save(bool checkOut);
    void prepareNext(const QString& saved);
    void setMoneyZero();
    void discardWorkingLines();

    const Slips::KindScreen& kind_;
    Dataset* lines_;
    QHash<QString, QLineEdit*> boxes_;
    QDateEdit* date_ = nullptr;
    QLabel* mode_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* state_ = nullptr;
    DataGrid* grid_ = nullptr;
    qint64 headerId_ = 0;
    // The slip taken up changes: the one before is let go for other PCs.
    void setHeaderId(qint64 id);
    std::optional<Catalogue::Goods> matched_;   // the goods the typed code found
    std::optional<Pricing::Priced> proposed_;   // retail: the price the entry row proposed for them
    // A scale's label in the code box: the line it makes, or why it makes none.
    std::optional<Scale::Sale> scaled_;
    QString scaleRefusal_;
    bool loading_ = false;
    bool closing_ = false;
    SlipExtras* extras_ = nullptr;
    TillMember* member_ = nullptr;
    std::optional<Decimal> weighed_;   // the counter scale's weight in the quantity box
};

class TFtjcgd1 : public SlipWindow {
    Q_OBJECT
public:
    explicit TFtjcgd1(QWidget* parent = nullptr) : SlipWindow(Slips::Kind::Purchase, parent) {}
};

class TFtjxsd1 : public SlipWindow {
    Q_OBJECT
public:
    explicit TFtjxsd1(QWidget* parent = nullptr) : SlipWindow(Slips::Kind::Retail, parent) {}
};

class TFtjpfd1 : public SlipWindow {
    Q_OBJECT
public:
    explicit TFtjpfd1(QWidget* parent = nullptr) : SlipWindow(Slips::Kind::Wholesale, parent) {}
};

class TFtjrkd1 : public SlipWindow {
    Q_OBJECT
public:
    explicit TFtjrkd1(QWidget* parent = nullptr) : SlipWindow(Slips::Kind::Movement, parent) {}
};
