#pragma once
// The money texts of slips and vouchers: amounts in figures and in Chinese capitals, and
// the sales slip's debt line, so that every printing window writes them the same way.
#include "data/decimal.h"

#include <QString>

namespace Print {

class ReportForm;

// "(大写)" + capitals of |amount|, with `negativeMark` ("(退)" returned, "(出)" out of stock)
// appended when the amount is negative.
QString slipCapitals(Decimal amount, const QString& negativeMark = QStringLiteral("(退)"));
// "大写:" + capitals of |amount|, with "(退)" appended when negative.
QString voucherCapitals(Decimal amount);
// "￥" + the amount as shown (slips); "￥:" + the amount as shown (vouchers).
QString slipFigures(const QString& amountText);
QString voucherFigures(const QString& amountText);

// The sales slip's debt line: receivable = received gives two empty texts; otherwise
// "欠款:" and "(大写)" + capitals of |receivable − received|, with "(退)" when more was
// received than was receivable.
struct DebtLine {
    QString caption;
    QString capitals;
};
DebtLine salesDebtLine(Decimal receivable, Decimal received);

// An amount as the window shows it ("50.00" stays "50.00"), with its value for the capitals
// and the debt line.
struct Figure {
    QString shown;
    Decimal value;
};

// Fill a slip form's totals: "e1" quantity, "e2" "￥" + amount, "QRLdx" the capitals (with
// the layout's "(退)" or "(出)").
void setSlipTotals(ReportForm& form, const QString& quantityText, const Figure& amount);
// Sales slip only: "e3" "￥" + receivable, "e4" "￥" + received, "QRLqk"/"QRLqkdx" the debt line.
void setSalesMoney(ReportForm& form, const Figure& receivable, const Figure& received);
// Vouchers: "QRLje" "￥:" + amount, "QRLdx" "大写:" + capitals.
void setVoucherAmount(ReportForm& form, const Figure& amount);

} // namespace Print
