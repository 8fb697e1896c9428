#pragma once
// Prints one slip — from its entry window or from the slip records — through the preview.
#include "print/amounts.h"
#include "ui/slips/slipscreens.h"

#include <QString>

class QWidget;
namespace Print { class ReportRows; }

namespace Slips {

// What a slip shows, as its window shows it.
struct SlipTexts {
    QString date, number, partner, handler, remark;
    QString quantity;          // hjsl
    Print::Figure total;       // hjje
    Print::Figure due, paid;   // sales: receivable and received
};

// Fills the kind's slip report (title: the shop's print header + the report's name) with the
// lines and texts, and opens the preview.
void previewSlip(const KindScreen& kind, const SlipTexts& slip, const Print::ReportRows& lines, QWidget* parent);

} // namespace Slips
