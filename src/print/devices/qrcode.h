#pragma once
// A QR code drawn from its text by libqrencode: black modules on white with the quiet zone
// the standard asks for, one pixel a module (scaled up without smoothing where shown).
#include <QImage>
#include <QString>

namespace Qr {

// The code of `text` (UTF-8, medium error correction); a null image when it cannot be made
// (empty, or too long for any QR code).
QImage image(const QString& text);

} // namespace Qr
