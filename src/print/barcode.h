#pragma once
// Barcodes for labels, drawn by libzint: EAN-13 for a code that is a valid EAN-13 (its check
// digit verified), Code 128 for any other code.
#include "print/render.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace Print {

enum class Symbology { Ean13, Code128 };

// Thirteen digits whose last one is the check digit of the twelve before it.
bool isEan13(const QString& code);
Symbology symbologyFor(const QString& code);

struct BarcodeDrawing {
    Symbology symbology = Symbology::Code128;
    QList<DrawItem> items;   // bars (Fill) and the digits under them (Text, tag "barcode")
    QString error;           // libzint's reason when the code cannot be drawn
    double moduleMm = 0;     // width of the narrowest bar
    bool ok() const { return error.isEmpty(); }
};

// The code's barcode with its quiet zones and digits, fitted into `area` (millimetres):
// as wide as the area allows, but no bar wider than `maxModuleMm`; centred.
BarcodeDrawing drawBarcode(const QString& code, const QRectF& area, double maxModuleMm = 0.5);

} // namespace Print
