#pragma once
// Printing straight to a chosen printer (a receipt after check-out), and the drop-down of
// installed printers that the till and label settings choose from; its first item "默认打印机"
// stands for the system's default printer (stored as "").
#include "print/render.h"

#include <QString>
#include <functional>

class QComboBox;
class QWidget;

QComboBox* printerBox(QWidget* parent, const QString& objectName, const QString& chosen);
QString chosenPrinter(const QComboBox* box);

namespace Print {

// Prints on the named printer (the default one when "" or not installed), without a preview.
// Says "找不到打印机，请安装打印机！" when the machine has none, "打印失败！" when printing fails;
// false when nothing was printed.
bool printDirect(const Document& doc, const QString& printer, QWidget* parent);
// Tests catch what would be printed: the output gets the pages and the printer's name.
using DirectOutput = std::function<bool(const Document& doc, const QString& printer)>;
void setDirectOutput(DirectOutput output);

} // namespace Print
