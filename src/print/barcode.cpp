#include "print/barcode.h"

#include <QByteArray>
#include <memory>
#include <zint.h>

namespace Print {
namespace {

constexpr double MmPerPt = 25.4 / 72;

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Encodes and lays out as vectors; on failure returns null with zint's text in `error`.
Symbol encode(Symbology kind, const QByteArray& data, float height, QString* error) {
    Symbol s(ZBarcode_Create());
    if (!s) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    s->symbology = kind == Symbology::Ean13 ? BARCODE_EANX_CHK : BARCODE_CODE128;
    s->input_mode = UNICODE_MODE;
    s->output_options |= BARCODE_QUIET_ZONES;
    s->show_hrt = 1;
    s->height = height;
    int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(s.get(), 0);
    if (rc >= ZINT_ERROR || !s->vector) {
        *error = QString::fromUtf8(s->errtxt);
        return nullptr;
    }
    return s;
}

} // namespace

bool isEan13(const QString& code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = code.at(i);
        if (c < u'0' || c > u'9') return false;
        if (i < 12) sum += (c.unicode() - u'0') * (i % 2 ? 3 : 1);
    }
    return (10 - sum % 10) % 10 == code.at(12).unicode() - u'0';
}

Symbology symbologyFor(const QString& code) { return isEan13(code) ? Symbology::Ean13 : Symbology::Code128; }

BarcodeDrawing drawBarcode(const QString& code, const QRectF& area, double maxModuleMm) {
    BarcodeDrawing out;
    out.symbology = symbologyFor(code);
    const QByteArray data = code.toUtf8();
    if (data.isEmpty()) {
        out.error = QStringLiteral("empty");
        return out;
    }
    // A first layout tells the width and what the digits and quiet zones add to the bars'
    // height; the second makes the whole fill the area.
    constexpr float Probe = 50;
    Symbol s = encode(out.symbology, data, Probe, &out.error);
    if (!s) return out;
    const double units = s->vector->width;
    // Units per module: the symbol is `width` modules wide between its quiet zones.
    double barsUnits = 0, left = 1e9, right = -1e9;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        left = std::min(left, double(r->x));
        right = std::max(right, double(r->x + r->width));
    }
    barsUnits = right - left;
    const double unitsPerModule = s->width > 0 && barsUnits > 0 ? barsUnits / s->width : 1;
    const double scale = std::min(area.width() / units, maxModuleMm / unitsPerModule);
    // The bars' height is counted in modules; the digits and quiet zones come on top.
    const double extra = s->vector->height - Probe * unitsPerModule;
    const float height = float(std::max(5.0, (area.height() / scale - extra) / unitsPerModule));
    s = encode(out.symbology, data, height, &out.error);
    if (!s) return out;
    out.moduleMm = unitsPerModule * scale;
    const double dx = area.x() + (area.width() - s->vector->width * scale) / 2;
    const double dy = area.y() + std::max(0.0, (area.height() - s->vector->height * scale) / 2);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        DrawItem d;
        d.type = DrawItem::Fill;
        d.rect = QRectF(dx + r->x * scale, dy + r->y * scale, r->width * scale, r->height * scale);
        out.items << d;
    }
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next) {
        DrawItem d;
        d.text = QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
        d.tag = QStringLiteral("barcode");
        const double size = t->fsize * scale;
        // zint sizes its digits for OCR-B; the report font's digits stand taller.
        d.pt = 0.8 * size / MmPerPt;
        const double w = std::max(double(t->width), double(t->fsize) * t->length) * scale;
        const double x = dx + t->x * scale;
        const double baseline = dy + t->y * scale;
        Qt::Alignment h = Qt::AlignHCenter;
        double x0 = x - w / 2;
        if (t->halign == 1) { h = Qt::AlignLeft; x0 = x; }
        if (t->halign == 2) { h = Qt::AlignRight; x0 = x - w; }
        // The digits' box is a generous guess; it stays within the area.
        d.rect = QRectF(x0, baseline - size, w, size * 1.2)
                     .intersected(QRectF(area.left(), baseline - size, area.width(), size * 1.2));
        d.align = h | Qt::AlignBottom;
        out.items << d;
    }
    return out;
}

} // namespace Print
