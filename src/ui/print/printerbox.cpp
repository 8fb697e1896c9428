/*
 * Builds the printer drop-down, whose item data is the printer name, and prints documents with no
 * preview. printDirect hands the document to a test output when one is set. Otherwise it picks the
 * named printer, falling back to the default and then the first installed one.
 */
#include "ui/print/printerbox.h"
#include "ui/msg.h"

#include <QComboBox>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
const QString DefaultPrinter = QStringLiteral("默认打印机");

// Empty until setDirectOutput sets it; while it is set, printDirect calls it and no real printer
// is touched.
Print::DirectOutput& directOutput() {
    static Print::DirectOutput out;
    return out;
}
} // namespace

QComboBox* printerBox(QWidget* parent, const QString& objectName, const QString& chosen) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItem(DefaultPrinter, QString());
    for (const QString& name : QPrinterInfo::availablePrinterNames()) box->addItem(name, name);
    // A printer chosen once and removed since stays listed, so the choice is not lost silently.
    if (!chosen.isEmpty() && box->findData(chosen) < 0) box->addItem(chosen, chosen);
    // findData gives -1 when nothing matches, and max() then selects the first item, "默认打印机".
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
    return box;
}

// Gives "" for the first item, which printDirect and the preview treat as the default printer.
QString chosenPrinter(const QComboBox* box) { return box->currentData().toString(); }

namespace Print {

bool printDirect(const Document& doc, const QString& printer, QWidget* parent) {
    if (directOutput()) return directOutput()(doc, printer);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        Msg::warn(QStringLiteral("找不到打印机，请安装打印机！"), parent);
        return false;
    }
    QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) info = QPrinterInfo::availablePrinters().constFirst();
    QPrinter p(info, QPrinter::HighResolution);
    // Uses the document's own page layout, never the printer's paper, since no setup dialog is
    // offered here.
    if (!printDocument(doc, p, Paper::Document)) {
        Msg::info(QStringLiteral("打印失败！"), parent);
        return false;
    }
    return true;
}

void setDirectOutput(DirectOutput output) { directOutput() = std::move(output); }

} // namespace Print
