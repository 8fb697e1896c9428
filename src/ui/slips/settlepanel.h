#pragma once
// The settle panel (结算) that F8 opens on a retail slip: the amount due, one line per payment
// method offered (from the methods list, F1… in their order), each with its amount and, for a
// method that gives no change, the reference of the payment (a scanned code, the terminal's
// slip number). Cash is offered the whole amount at first; a method's key puts what is still
// due into its line when it holds nothing. Enter moves on — from an amount to its reference,
// then what is left to cash — and once the due amount is covered it settles. A refund pays
// back by cash, or by the method of the slip named in "原单号". The lines of stored value and
// points show the member's balance, and without a member take nothing. Driven by keyboard alone.
#include "domain/slips/settle.h"

#include "ui/keys.h"
#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

class TFjs1 : public QDialog {
    Q_OBJECT
public:
    // The methods offered, in their order; `due` below zero for a refund.
    TFjs1(Decimal due, const QList<Methods::Method>& methods, QWidget* parent = nullptr, const Settle::Wallet& wallet = {});
    // Whether it offers these methods in this order, for a sale or (`refund`) a refund alike:
    // then the next slip's check-out starts it again instead of building another.
    bool offers(const QList<Methods::Method>& methods, bool refund) const;
    // Ready for a new amount due (of the same sign) and the slip's member: every amount 0,
    // every reference and the original slip empty, the whole amount offered on cash as when built.
    void start(Decimal due, const Settle::Wallet& wallet = {});

    struct Line {
        Methods::Method method;
        NumberEdit* amount = nullptr;
        QLineEdit* reference = nullptr;   // none for a method that gives change or spends a ledger
        QLabel* balance = nullptr;        // a ledger method's: the member's balance
    };
    const QList<Line>& lines() const { return lines_; }
    NumberEdit* amountBox(const QString& method) const;
    QLineEdit* referenceBox(const QString& method) const;
    QLineEdit* originalBox() const { return original_; }   // refunds only
    QLabel* figure(const QString& name) const;   // "yse", "ys" 已收, "ws" 未收, "sx" 收现, "zl" 找零
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // A method's key: its line focused, and filled with what is still due when it holds nothing;
    // an amount another key offered and nobody typed over gives way to it.
    void take(int line);
    // "确定": settles when the lines cover the due amount, else says why and stays.
    bool confirm();
    // What was settled (after confirm()).
    const Settle::Outcome& outcome() const { return outcome_; }

signals:
    // The cashier is on a method's line (its key, or the focus entering it), with what the
    // line holds (0: nothing yet); again as its amount changes. The customer screen shows
    // the method's payment code.
    void methodChosen(const QString& method, Decimal amount);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QList<Settle::Typed> typed() const;
    void refresh();
    void enterInAmount(int line);
    void enterInReference(int line);
    void nextLine(int line);
    void originalNamed();
    // The line's refusal shown and its box selected; false when there is one.
    bool lineKept(int line);
    // A scale's label scanned into an amount is no amount: said, and its box selected; false then.
    bool noLabels();

    Decimal due_;
    QLabel* dueFigure_ = nullptr;
    Settle::Wallet wallet_;
    QList<Line> lines_;
    int cash_ = 0;         // the line a sale or refund is offered on at first
    int proposed_ = -1;    // a line holding what a key put there, untouched since
    QLineEdit* original_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* ok_;
    QPushButton* cancel_;
    Settle::Outcome outcome_;
    // The line the cashier is on, as last told (methodChosen).
    void choose(int line);
    int chosen_ = -1;
};
