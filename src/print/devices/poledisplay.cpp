/*
 * Builds pole display commands. show() sends the lamp selection and then the value cut to its last
 * eight digit places; test() resets, selects each lamp in turn and lights every segment.
 */
#include "print/devices/poledisplay.h"

namespace PoleDisplay {
namespace {

constexpr char ESC = 0x1B, CR = 0x0D;

QByteArray lampOf(Lamp lamp) { return QByteArray("\x1bs", 2) + char(lamp); }
QByteArray number(const QByteArray& digits) { return QByteArray("\x1bQA", 3) + digits + CR; }

} // namespace

QByteArray reset() { return QByteArray{1, ESC} + '@'; }

QByteArray show(Lamp lamp, Decimal value) {
    QByteArray digits = value.format00().toLatin1();
    // Eight digit places; the point and the sign take none of them.
    int places = 0;
    qsizetype from = digits.size();
    // Scans from the right, counting only digits and also taking a point met right after the
    // eighth. For example, "-123456789.00" becomes "456789.00", and "-1.50" is kept whole with its
    // sign.
    while (from > 0 && (places < 8 || digits[from - 1] == '.')) {
        if (digits[from - 1] >= '0' && digits[from - 1] <= '9') ++places;
        --from;
    }
    digits = digits.mid(from);
    return lampOf(lamp) + number(digits);
}

QByteArray test() {
    QByteArray out = reset();
    for (Lamp l : {Lamp::Total, Lamp::Paid, Lamp::Change, Lamp::Price}) out += lampOf(l);
    return out + number("8.8.8.8.8.8.8.8.");
}

} // namespace PoleDisplay
