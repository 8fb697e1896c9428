/*
 * Builds the money texts of slips and vouchers and writes them into a report form's slots. Both
 * the capitals of a slip and those of a voucher go through `capitalsWithMark`, which differ only
 * in prefix and mark. An overflow never stops a print; it shows as the prefix followed by the
 * exception's own text.
 */
#include "print/amounts.h"

#include "domain/admin/capitals.h"
#include "print/report.h"

namespace Print {

namespace {
// The capitals are of the absolute value, with the mark added after them: −5 with "(退)" gives
// prefix, capitals of 5, then "(退)".
QString capitalsWithMark(const QString& prefix, Decimal amount, const QString& negativeMark) {
    // A stored amount beyond any a slip can hold prints as such rather than stopping the print.
    try {
        QString s = prefix + amountInCapitals(amount.abs());
        if (amount.isNegative()) s += negativeMark;
        return s;
    } catch (const DecimalOverflow& e) {
        return prefix + e.text();
    }
}
} // namespace

QString slipCapitals(Decimal amount, const QString& negativeMark) {
    return capitalsWithMark(QStringLiteral("(大写)"), amount, negativeMark);
}

QString voucherCapitals(Decimal amount) {
    return capitalsWithMark(QStringLiteral("大写:"), amount, QStringLiteral("(退)"));
}

QString slipFigures(const QString& amountText) { return QStringLiteral("￥") + amountText; }
QString voucherFigures(const QString& amountText) { return QStringLiteral("￥:") + amountText; }

DebtLine salesDebtLine(Decimal receivable, Decimal received) {
    if (receivable == received) return {};
    // The difference can itself overflow before any capitals are made; overflows inside the
    // capitals are already caught in `capitalsWithMark`.
    try {
        // When more was received than was receivable, the difference is negative and gets the
        // default "(退)" mark.
        return {QStringLiteral("欠款:"), slipCapitals(receivable - received)};
    } catch (const DecimalOverflow& e) {
        return {QStringLiteral("欠款:"), QStringLiteral("(大写)") + e.text()};
    }
}

void setSlipTotals(ReportForm& form, const QString& quantityText, const Figure& amount) {
    form.setSlot(QStringLiteral("e1"), quantityText);
    form.setSlot(QStringLiteral("e2"), slipFigures(amount.shown));
    // The negative mark comes from the form's layout, so each slip kind can mark its own
    // negatives.
    form.setSlot(CapitalsSlot, slipCapitals(amount.value, form.layout().negativeMark));
}

void setSalesMoney(ReportForm& form, const Figure& receivable, const Figure& received) {
    form.setSlot(QStringLiteral("e3"), slipFigures(receivable.shown));
    form.setSlot(QStringLiteral("e4"), slipFigures(received.shown));
    // Both debt slots are always written, so equal amounts clear them with empty texts.
    const DebtLine debt = salesDebtLine(receivable.value, received.value);
    form.setSlot(QStringLiteral("QRLqk"), debt.caption);
    form.setSlot(QStringLiteral("QRLqkdx"), debt.capitals);
}

void setVoucherAmount(ReportForm& form, const Figure& amount) {
    form.setSlot(QStringLiteral("QRLje"), voucherFigures(amount.shown));
    form.setSlot(CapitalsSlot, voucherCapitals(amount.value));
}

} // namespace Print
