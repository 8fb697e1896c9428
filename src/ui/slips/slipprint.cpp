/*
 * Fills the kind's shared report form with one slip's lines, header texts and totals, then opens
 * it in the preview. Sales kinds also get the shop's two remark texts and the due and paid money.
 */
#include "ui/slips/slipprint.h"
#include "data/dm.h"
#include "data/session.h"
#include "print/amounts.h"
#include "ui/print/preview.h"
#include "print/report.h"

namespace Slips {

void previewSlip(const KindScreen& kind, const SlipTexts& slip, const Print::ReportRows& lines, QWidget* parent) {
    Print::ReportForm& f = Print::form(kind.report);
    // The form is shared by every slip of the kind, so it is reset first and nothing from an
    // earlier print stays.
    f.reset();
    f.useVariant(0, dm()->shopText(QStringLiteral("mcdy")));
    f.setRows(&lines);
    f.setSlot(QStringLiteral("QRLrq"), slip.date);
    f.setSlot(QStringLiteral("QRLdh"), slip.number);
    f.setSlot(QStringLiteral("QRLmc"), slip.partner);
    f.setSlot(QStringLiteral("QRLjsr"), slip.handler);
    f.setSlot(QStringLiteral("QRLbz"), slip.remark);
    Print::setSlipTotals(f, slip.quantity, slip.total);
    // Only kinds with printsOperator show the operator; retail turns it off.
    if (kind.printsOperator) f.setSlot(QStringLiteral("QRLczy"), Session::operatorName());
    if (kind.sales()) {
        f.setSlot(QStringLiteral("QRLbz3"), dm()->shopText(QStringLiteral("bz3")));
        f.setSlot(QStringLiteral("QRLbz4"), dm()->shopText(QStringLiteral("bz4")));
        Print::setSalesMoney(f, slip.due, slip.paid);
    }
    Print::preview(f, parent);
}

} // namespace Slips
