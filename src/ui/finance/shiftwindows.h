#pragma once
// The till's shifts in the windows: TFbyj1 "登记备用金", asked before the first sale of a shift,
// and TFjb1 "交班", which shows per method what the books expect, takes the amounts counted,
// shows the differences (长款/短款), closes the shift and prints the handover voucher. The
// rules are in domain/finance/shifts.h.
#include "domain/finance/shifts.h"
#include "print/render.h"

#include "ui/keys.h"
#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QPushButton;

class TFbyj1 : public QDialog {
    Q_OBJECT
public:
    explicit TFbyj1(QWidget* parent = nullptr);
    NumberEdit* floatBox() const { return float_; }
    QPushButton* okButton() const { return ok_; }
    // "确定": the shift starts with the float typed; false after a refusal shown.
    bool start();

private:
    NumberEdit* float_;
    QPushButton* ok_;
};

class TFjb1 : public QDialog {
    Q_OBJECT
public:
    // The open shift of this PC and operator; without one it says so (hasShift() false).
    explicit TFjb1(QWidget* parent = nullptr);
    bool hasShift() const { return shift_.has_value(); }
    const QList<Shifts::Line>& lines() const { return lines_; }
    NumberEdit* countBox(const QString& method) const;
    QLabel* differenceLabel(const QString& method) const;
    QPushButton* handOverButton() const { return handOver_; }
    // The shift as handed over, after handOver().
    const std::optional<Shifts::Handover>& handover() const { return done_; }

    // "交班": asks, reads the counts, closes the shift, prints its voucher; false when nothing
    // was closed.
    bool handOver();

private:
    void showDifference(int line);

    std::optional<Shifts::Shift> shift_;
    QList<Shifts::Line> lines_;
    QList<NumberEdit*> counts_;
    QList<QLabel*> differences_;
    QPushButton* handOver_ = nullptr;
    std::optional<Shifts::Handover> done_;
};

// The handover voucher (交班单): the till, operator, times and float, and per method what was
// expected, counted and the difference.
Print::Document handoverVoucher(const Shifts::Handover& h, const QString& printHeader);
