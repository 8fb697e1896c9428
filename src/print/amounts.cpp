#include "print/amounts.h"

#include "admin/capitals.h"
#include "print/report.h"

namespace Print {

namespace {
QString capitalsWithMark(const QString& prefix, Decimal amount, const QString& negativeMark) {
    QString s = prefix + amountInCapitals(amount.abs());
    if (amount.isNegative()) s += negativeMark;
    return s;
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
    return {QStringLiteral("欠款:"), slipCapitals(receivable - received)};
}

void setSlipTotals(ReportForm& form, const QString& quantityText, const QString& amountText) {
    form.setSlot(QStringLiteral("e1"), quantityText);
    form.setSlot(QStringLiteral("e2"), slipFigures(amountText));
    form.setSlot(CapitalsSlot, slipCapitals(Decimal::parseOrZero(amountText), form.layout().negativeMark));
}

void setSalesMoney(ReportForm& form, const QString& receivableText, const QString& receivedText) {
    form.setSlot(QStringLiteral("e3"), slipFigures(receivableText));
    form.setSlot(QStringLiteral("e4"), slipFigures(receivedText));
    const DebtLine debt = salesDebtLine(Decimal::parseOrZero(receivableText), Decimal::parseOrZero(receivedText));
    form.setSlot(QStringLiteral("QRLqk"), debt.caption);
    form.setSlot(QStringLiteral("QRLqkdx"), debt.capitals);
}

void setVoucherAmount(ReportForm& form, const QString& amountText) {
    form.setSlot(QStringLiteral("QRLje"), voucherFigures(amountText));
    form.setSlot(CapitalsSlot, voucherCapitals(Decimal::parseOrZero(amountText)));
}

} // namespace Print
