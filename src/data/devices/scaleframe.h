#pragma once
// What a counter scale (收银秤) sends on its serial port, read into weights: bytes in, readings
// out, a frame cut between two reads kept until the rest comes. No port, no widgets.
//
// The three outputs read:
//
// Continuous ("连续发送", the common Chinese counter scales and A&D's standard format), one line
// per reading, ended by CR LF (a lone CR or LF also ends it), 8 data bits, no parity:
//     "ST,GS,+000.500kg\r\n"   stable, gross, +0.500 kg
//     "US,NT,+0000.48kg\r\n"   unstable, net
//     "ST,GS,-000.020kg\r\n"   below zero
//     "OL,GS,+9999.999kg\r\n"  overload (the figures are not read)
//     "ST,+00500.0  g\r\n"     without the gross/net field, in grams
//   status ST stable, US unstable, OL overload; GS gross, NT net; a sign, the figures with a
//   point (blanks between them are ignored), the unit kg or g.
//
// Toledo continuous ("托利多连续输出", with the checksum switched on), 7 data bits, even parity,
// 18 bytes a frame:
//     STX SWA SWB SWC w w w w w w t t t t t t CR CKS
//   STX 0x02; SWA bits 0–2 the point (0: ×100, 1: ×10, 2: none, 3–7: one to five decimals),
//   bit 5 always 1; SWB bit 0 net, bit 1 negative, bit 2 overload or under zero, bit 3 in
//   motion, bit 4 kg (1) or lb (0), bit 5 always 1; SWC bits 0–2 the unit (0 that of SWB,
//   1 g), bit 5 always 1; six digits of the weight shown, six of the tare (not read); CR 0x0D;
//   CKS the two's complement of the sum of the low seven bits of the 17 bytes before it, so
//   that all 18 add up to 0 in seven bits. Example, 0.500 kg stable gross:
//     02 2D 30 20 30 30 30 35 30 30 30 30 30 30 30 30 0D 2F   ("\x02-0 000500000000\r/")
//
// Toledo 8217 demand ("W 命令"), 7 data bits, even parity: the computer sends "W" (0x57); the
// scale answers, with a stable weight not below zero, the weight in kg:
//     STX "01.234" CR          02 30 31 2E 32 33 34 0D
//   or else a status:
//     STX "?" status CR        02 3F ss 0D
//   status bit 0 in motion, bit 1 over capacity, bit 2 under zero, bit 3 outside the zero
//   range (not zeroed at power-on), bit 4 at centre of zero, bits 5 and 6 always 1.
//
// Anything else — bytes outside a frame, a frame cut short by the next, a wrong checksum, a
// unit other than kg and g, figures that are no number — is an Invalid reading, never a weight.
#include "data/decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace ScaleFrame {

enum class Protocol { Continuous, Toledo, Demand };

// The protocols as the settings name them ("continuous", "toledo", "w"), and back (an unknown
// name reads as Continuous).
QString key(Protocol p);
Protocol fromKey(const QString& key);
// The name the settings dialog shows.
QString caption(Protocol p);

struct Reading {
    enum class State { Stable, Unstable, Overload, UnderZero, Invalid };
    State state = State::Invalid;
    std::optional<Decimal> kg;   // the weight shown, when the frame carries one (below zero: negative)
    bool net = false;            // the scale has a tare on
    QString why;                 // Invalid: what was wrong

    // Only a stable weight above zero is sold.
    bool sellable() const { return state == State::Stable && kg && *kg > Decimal(); }
    // The weight in the goods' units: kg times `unitsPerKg`, three decimals.
    Decimal quantity(Decimal unitsPerKg) const;
};

// The reading as the till shows it: "0.500kg 稳定", "0.480kg 不稳定", "超载", "-0.020kg 负数".
QString shown(const Reading& r);

// Reads one protocol's byte stream. Feeding the same bytes in any pieces gives the same readings.
class Parser {
public:
    explicit Parser(Protocol p) : p_(p) {}
    Protocol protocol() const { return p_; }
    QList<Reading> feed(QByteArrayView bytes);
    void reset();

private:
    void step(char c, QList<Reading>& out);
    void stepLine(char c, QList<Reading>& out);
    void stepToledo(char c, QList<Reading>& out);
    void stepDemand(char c, QList<Reading>& out);
    // A frame's start (`starts`) or a byte outside any frame: taken, true; a byte of the frame
    // under way: false.
    bool startOrGarbage(char c, bool starts, QList<Reading>& out);
    Protocol p_;
    QByteArray pending_;
    void garbage(char c, QList<Reading>& out);
    int garbage_ = 0;         // bytes outside a frame since the last one
    bool overlong_ = false;   // a line past its length, skipped to its end
};

// What the computer sends to ask for a reading: "W" for Demand, nothing for the others.
QByteArray request(Protocol p);

// The 7-bit checksum that ends a Toledo frame of the 17 bytes given.
char toledoChecksum(QByteArrayView first17);

} // namespace ScaleFrame
