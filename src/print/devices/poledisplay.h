#pragma once
// The customer display (客显) of the counter: the common protocol of 8-digit LED pole
// displays on a serial port. A lamp under the digits says what the number is (单价 price, 总计
// total, 收款 paid, 找零 change); the number follows.
#include "data/decimal.h"

#include <QByteArray>

namespace PoleDisplay {

enum class Lamp { None = '0', Price = '1', Total = '2', Paid = '3', Change = '4' };

// ESC @: the display reset and cleared.
QByteArray reset();
// ESC s n (the lamp), then ESC Q A and the number's digits, point and sign, ended by CR. A
// number longer than the eight digits shows its last eight.
QByteArray show(Lamp lamp, Decimal value);
// Every segment lit: "8.8.8.8.8.8.8.8." with every lamp in turn, ending on the price lamp.
QByteArray test();

} // namespace PoleDisplay
