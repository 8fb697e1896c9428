#pragma once
// The till's side of the customer screen: it opens TFkxp1 where 收银设置 asks for one, builds
// what the customer may see from the retail window's state (customerView) after each change of
// the slip, the settle panel's choice of method or a check-out, and hands it over once the
// events of the moment are done, so a burst of changes paints once and the till never waits.
#include "data/decimal.h"
#include "data/pcsettings.h"
#include "domain/devices/customerview.h"
#include "domain/finance/methods.h"

#include <QHash>
#include <QObject>
#include <optional>

class SlipWindow;
class TFkxp1;
class QTimer;

class CustomerSide : public QObject {
    Q_OBJECT
public:
    CustomerSide(SlipWindow* window, const PcSettings::Till& settings);
    ~CustomerSide() override;
    // The screen opened, moved or closed as the settings now say.
    void setSettings(const PcSettings::Till& settings);
    TFkxp1* screen() const { return screen_; }

    // What the customer may see now: the slip's lines (name, quantity, price, amount and the
    // promotion), pieces and total, the member's masked card, level and points; the amount due
    // and the chosen method's code while settling; paid and change after a check-out.
    Customer::View customerView() const;

    // --- what the till tells it
    void slipChanged();                            // lines, totals or member
    void settling(Decimal due);                    // the settle panel opens
    void methodChosen(const QString& method, Decimal amount);   // a line of it chosen
    void settleEnded();                            // the panel closed, settled or not
    void checkedOut(Decimal paid, Decimal change, bool refund);
    void thanksOver();                             // the thanks' time is up: the slideshow

private:
    void push();
    void readShop();
    std::optional<Methods::Code> codeOf(const QString& method);

    SlipWindow* w_;
    PcSettings::Till s_;
    TFkxp1* screen_ = nullptr;
    QTimer* push_;
    QTimer* thanksTimer_;
    std::optional<Decimal> due_;
    std::optional<Customer::Code> code_;
    struct Thanks {
        Decimal paid, change;
        bool refund;
    };
    std::optional<Thanks> thanks_;
    // The methods' codes, read once and again when the methods change.
    std::optional<QHash<QString, Methods::Code>> codes_;
};
