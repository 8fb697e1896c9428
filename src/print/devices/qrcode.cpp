/*
 * Encodes text as UTF-8 with libqrencode and paints it into a grayscale image, one pixel per
 * module, inside a white border four modules wide. The QRcode result is held by a unique_ptr
 * released with QRcode_free, so every return path frees it.
 */
#include "print/devices/qrcode.h"

#include <qrencode.h>

#include <memory>

namespace Qr {

QImage image(const QString& text) {
    if (text.isEmpty()) return {};
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest that holds the text.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeData(int(bytes.size()),
                                                                           reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                                           0, QR_ECLEVEL_M),
                                                         &QRcode_free);
    if (!code || code->width <= 0) return {};
    const int quiet = 4;
    // A version-1 code is 21 modules wide, which gives a 29-pixel square.
    const int side = code->width + 2 * quiet;
    QImage img(side, side, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < code->width; ++y) {
        uchar* row = img.scanLine(y + quiet);
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) row[x + quiet] = 0;
    }
    return img;
}

} // namespace Qr
