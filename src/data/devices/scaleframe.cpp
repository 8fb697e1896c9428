/*
 * Turns the bytes a scale sends into Reading values for the three protocols. Parser::feed passes
 * each byte to step, which dispatches on p_ to one protocol's state machine; it collects a frame
 * in pending_, counts stray bytes in garbage_, and hands a complete frame to readLine, readToledo
 * or readDemand, which decode a state and a weight in kg. pending_, garbage_ and overlong_ persist
 * between feed calls, so a frame split across reads completes on the next, and reset clears them.
 * The protocols' setting keys, captions, request bytes and the Toledo checksum also live here.
 */
#include "data/devices/scaleframe.h"

namespace ScaleFrame {
namespace {

constexpr char STX = 0x02;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr int LineMax = 40;     // the longest continuous line read; longer ones are no frame
constexpr int ToledoSize = 18;
constexpr int DemandMax = 12;   // STX, up to ten figures and point, CR

using State = Reading::State;

// A default Reading is already Invalid, so only the reason needs setting.
Reading invalid(const QString& why) {
    Reading r;
    r.why = why;
    return r;
}

const QString Unknown = QStringLiteral("无法识别的数据");
const QString Torn = QStringLiteral("数据不完整");

// Figures with at most one point ("000.500", "12", ".5"); blanks among them are dropped.
std::optional<Decimal> figures(QByteArrayView text) {
    QString plain;
    int digits = 0, points = 0;
    for (char c : text) {
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return std::nullopt;
        plain += QLatin1Char(c);
    }
    // Needs at least one digit, at most nine, and at most one point; Decimal::parse then accepts
    // forms such as ".5" and "12.".
    if (digits == 0 || digits > 9 || points > 1) return std::nullopt;
    return Decimal::parse(plain);
}

// "ST,GS,+000.500kg", "US,NT,-0.02kg", "OL,GS,...", "ST,+00500.0  g".
Reading readLine(QByteArrayView line) {
    const QList<QByteArray> fields = line.toByteArray().split(',');
    // Two fields is the form without gross/net, three the form with it; net is only read in the
    // latter.
    if (fields.size() < 2 || fields.size() > 3) return invalid(Unknown);
    const QByteArray status = fields[0].trimmed();
    if (status != "ST" && status != "US" && status != "OL") return invalid(Unknown);
    Reading r;
    if (fields.size() == 3) {
        const QByteArray mode = fields[1].trimmed();
        if (mode != "GS" && mode != "NT") return invalid(Unknown);
        r.net = mode == "NT";
    }
    // Overload returns before the figures are looked at, so kg stays empty.
    if (status == "OL") {
        r.state = State::Overload;
        return r;
    }
    const QByteArray last = fields.last().trimmed();
    QByteArrayView value = last;
    bool negative = false;
    if (!value.isEmpty() && (value[0] == '+' || value[0] == '-')) {
        negative = value[0] == '-';
        value = value.sliced(1);
    }
    // The unit is the run of letters at the end. Example: "00500.0  g" leaves unit "g" and figures
    // "00500.0  ", blanks dropped, 500 then divided by 1000 to 0.5 kg.
    qsizetype unitAt = value.size();
    while (unitAt > 0 && ((value[unitAt - 1] >= 'a' && value[unitAt - 1] <= 'z') || (value[unitAt - 1] >= 'A' && value[unitAt - 1] <= 'Z')))
        --unitAt;
    const QByteArray unit = value.sliced(unitAt).toByteArray().toLower();
    if (unit != "kg" && unit != "g") return invalid(QStringLiteral("重量单位不是公斤或克"));
    std::optional<Decimal> w = figures(value.first(unitAt));
    if (!w) return invalid(Unknown);
    if (unit == "g") *w = *w / Decimal::fromInt(1000);
    if (negative) *w = -*w;
    r.kg = w;
    // A negative weight is UnderZero whatever the ST or US status says.
    r.state = w->isNegative() ? State::UnderZero : status == "ST" ? State::Stable : State::Unstable;
    return r;
}

// The 18 bytes from STX to the checksum.
Reading readToledo(QByteArrayView f) {
    // The caller hands over exactly ToledoSize bytes; CR must sit just before the checksum.
    if (f[16] != CR) return invalid(Torn);
    // Compared on the low seven bits, since the high bit of each byte can hold the parity.
    if (toledoChecksum(f.first(17)) != (f[17] & 0x7F)) return invalid(QStringLiteral("校验和不符"));
    const int a = f[1] & 0x7F, b = f[2] & 0x7F, c = f[3] & 0x7F;
    // Bit 5 must be set in each of the three status bytes.
    if (!(a & 0x20) || !(b & 0x20) || !(c & 0x20)) return invalid(Unknown);
    const bool grams = (c & 0x07) == 1;
    // A SWC unit of 0 defers to SWB, and SWB must then say kg; pounds and other units are refused.
    if (!grams && (c & 0x07) != 0) return invalid(QStringLiteral("重量单位不是公斤或克"));
    if (!grams && !(b & 0x10)) return invalid(QStringLiteral("重量单位不是公斤或克"));
    qint64 counts = 0;
    // Bytes 4 to 9 hold the weight shown; blanks among them are skipped and the tare after them is
    // not read.
    for (int i = 4; i < 10; ++i) {
        const char d = char(f[i] & 0x7F);
        if (d == ' ') continue;
        if (d < '0' || d > '9') return invalid(Unknown);
        counts = counts * 10 + (d - '0');
    }
    // The point: 0 ×100, 1 ×10, 2 whole, 3..7 one to five decimals; as ten-thousandths of the unit.
    const int point = a & 0x07;
    // Example: point 5 (three decimals) and counts 500 give 500 × 10 = raw 5000, that is 0.5.
    static constexpr qint64 perCount[] = {100 * Decimal::Scale, 10 * Decimal::Scale, Decimal::Scale, 1000, 100, 10, 1, 0};
    Decimal w;
    // counts / 10 drops the fifth decimal by truncation, not by rounding.
    if (point == 7) w = Decimal::fromRaw(counts / 10);   // five decimals: the fifth is below what a weight needs
    else w = Decimal::fromRaw(counts * perCount[point]);
    if (grams) w = w / Decimal::fromInt(1000);
    Reading r;
    r.net = b & 0x01;
    if (b & 0x02) w = -w;
    r.kg = w;
    // Bit 2 is read together with the sign bit: with it under zero, without it overload, and an
    // overload loses its weight below.
    if (b & 0x04) r.state = (b & 0x02) ? State::UnderZero : State::Overload;
    else if (w.isNegative()) r.state = State::UnderZero;
    else r.state = (b & 0x08) ? State::Unstable : State::Stable;
    if (r.state == State::Overload) r.kg.reset();
    return r;
}

// What is between STX and CR: the weight ("01.234"), or "?" and the status byte.
Reading readDemand(QByteArrayView body) {
    Reading r;
    if (!body.isEmpty() && body[0] == '?') {
        if (body.size() != 2) return invalid(Unknown);
        const int s = body[1] & 0x7F;
        // Bits 5 and 6 must both be set.
        if ((s & 0x60) != 0x60) return invalid(Unknown);
        // When several bits are set, overload wins over under zero (bit 2 or 3), which wins over
        // motion.
        if (s & 0x02) r.state = State::Overload;
        else if (s & 0x0C) r.state = State::UnderZero;
        else if (s & 0x01) r.state = State::Unstable;
        else return invalid(Unknown);   // a status that names nothing wrong carries no weight either
        return r;
    }
    // figures takes no sign, so a weight answer is never negative and is taken as stable.
    std::optional<Decimal> w = figures(body);
    if (!w) return invalid(Unknown);
    r.kg = w;
    r.state = State::Stable;
    return r;
}

} // namespace

QString key(Protocol p) {
    switch (p) {
    case Protocol::Toledo: return QStringLiteral("toledo");
    case Protocol::Demand: return QStringLiteral("w");
    case Protocol::Continuous: break;
    }
    return QStringLiteral("continuous");
}

// An unknown or empty key falls back to Continuous, which is also what key gives for it.
Protocol fromKey(const QString& k) {
    if (k == u"toledo") return Protocol::Toledo;
    if (k == u"w") return Protocol::Demand;
    return Protocol::Continuous;
}

QString caption(Protocol p) {
    switch (p) {
    case Protocol::Toledo: return QStringLiteral("托利多连续输出（带校验和）");
    case Protocol::Demand: return QStringLiteral("托利多8217（电脑发W取重）");
    case Protocol::Continuous: break;
    }
    return QStringLiteral("连续发送（ST,GS,+000.500kg）");
}

// A missing weight counts as zero; the product is rounded to four decimals first, then to three,
// half to even.
Decimal Reading::quantity(Decimal unitsPerKg) const { return (kg.value_or(Decimal()) * unitsPerKg).rounded(3); }

QString shown(const Reading& r) {
    const QString kg = r.kg ? r.kg->toFixed(3) + QStringLiteral("kg ") : QString();
    switch (r.state) {
    case Reading::State::Stable: return kg + QStringLiteral("稳定");
    case Reading::State::Unstable: return kg + QStringLiteral("不稳定");
    case Reading::State::Overload: return QStringLiteral("超载");
    // A demand status of under zero carries no figures, hence the longer text without a weight.
    case Reading::State::UnderZero: return kg + (r.kg ? QStringLiteral("负数") : QStringLiteral("负数或未置零"));
    case Reading::State::Invalid: break;
    }
    return QStringLiteral("无法识别");
}

char toledoChecksum(QByteArrayView first17) {
    int sum = 0;
    for (char c : first17) sum += c & 0x7F;
    // Example: a sum of 0x81 gives 0x7F, and 0x81 + 0x7F = 0x100 is 0 in seven bits.
    return char(-sum & 0x7F);
}

QByteArray request(Protocol p) { return p == Protocol::Demand ? QByteArray("W") : QByteArray(); }

// The protocol stays; a partial frame and counted stray bytes are dropped.
void Parser::reset() {
    pending_.clear();
    garbage_ = 0;
    overlong_ = false;
}

QList<Reading> Parser::feed(QByteArrayView bytes) {
    QList<Reading> out;
    for (char c : bytes) step(c, out);
    return out;
}

void Parser::step(char c, QList<Reading>& out) {
    switch (p_) {
    case Protocol::Continuous: stepLine(c, out); break;
    case Protocol::Toledo: stepToledo(c, out); break;
    case Protocol::Demand: stepDemand(c, out); break;
    }
}

void Parser::stepLine(char c, QList<Reading>& out) {
    // A lone CR, a lone LF or both end a line; the second of a CR LF pair finds nothing pending
    // and adds no reading.
    if (c == CR || c == LF) {
        if (!overlong_ && !pending_.isEmpty()) out << readLine(pending_);
        pending_.clear();
        overlong_ = false;
        return;
    }
    if (overlong_) return;
    // A line that reaches LineMax gives one Invalid reading; the byte that hit the limit and the
    // rest up to the line end are skipped.
    if (pending_.size() >= LineMax) {
        out << invalid(Unknown);
        pending_.clear();
        overlong_ = true;
        return;
    }
    pending_ += c;
}

// A byte outside a frame. A line end after a frame is no garbage (some scales add one); a run
// of garbage is one refused reading, said at its line end, at the next frame, or every LineMax bytes.
void Parser::garbage(char c, QList<Reading>& out) {
    if (c == CR || c == LF) {
        if (garbage_) out << invalid(Unknown);
        garbage_ = 0;
        return;
    }
    // A long run of stray bytes gives one Invalid reading for every LineMax of them.
    if (++garbage_ >= LineMax) {
        out << invalid(Unknown);
        garbage_ = 0;
    }
}

bool Parser::startOrGarbage(char c, bool starts, QList<Reading>& out) {
    if (starts) {
        // A frame cut short by the next one, or bytes before it: said once, and the new one starts.
        if (!pending_.isEmpty()) out << invalid(Torn);
        else if (garbage_) out << invalid(Unknown);
        garbage_ = 0;
        // The start byte itself opens pending_, so pending_ is never empty while a frame is under
        // way.
        pending_ = QByteArray(1, c);
        return true;
    }
    if (pending_.isEmpty()) {
        garbage(c, out);
        return true;
    }
    return false;
}

void Parser::stepToledo(char c, QList<Reading>& out) {
    // STX starts a frame only before its last byte, because the checksum at that position may
    // equal STX.
    if (startOrGarbage(c, (c & 0x7F) == STX && pending_.size() < 17, out)) return;
    pending_ += c;
    // The frame is read once it holds all 18 bytes.
    if (pending_.size() < ToledoSize) return;
    const Reading r = readToledo(pending_);
    const QByteArray rest = pending_.mid(1);
    pending_.clear();
    out << r;
    // A bad frame may hide the start of a good one: its bytes after the STX are read again.
    if (r.state == State::Invalid) {
        garbage_ = 0;
        for (char b : rest) {
            // The replay skips bytes up to the next STX without counting them as garbage, then
            // feeds the rest through this method again.
            if (pending_.isEmpty() && (b & 0x7F) != STX) continue;
            stepToledo(b, out);
        }
    }
}

void Parser::stepDemand(char c, QList<Reading>& out) {
    if (startOrGarbage(c, (c & 0x7F) == STX, out)) return;
    // CR ends the answer; the body passed on leaves out the STX.
    if ((c & 0x7F) == CR) {
        out << readDemand(QByteArrayView(pending_).sliced(1));
        pending_.clear();
        return;
    }
    pending_ += c;
    // An answer longer than DemandMax without its CR is refused; the bytes after it, up to the
    // next STX, count as garbage.
    if (pending_.size() > DemandMax) {
        out << invalid(Unknown);
        pending_.clear();
    }
}

} // namespace ScaleFrame
