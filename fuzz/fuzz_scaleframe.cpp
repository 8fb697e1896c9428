// The counter scale's frames: the first byte picks the protocol, the second where the rest is
// cut in two reads. Any bytes give readings that keep their rules (a stable weight is never
// below zero, an overload or a refused frame carries none), and the same ones however cut.
#include "data/devices/scaleframe.h"

#include <cstdlib>

namespace {

using ScaleFrame::Reading;

void check(const Reading& r) {
    switch (r.state) {
    case Reading::State::Stable:
    case Reading::State::Unstable:
        if (r.state == Reading::State::Stable && (!r.kg || r.kg->isNegative())) std::abort();
        if (r.kg && r.kg->isNegative()) std::abort();
        break;
    case Reading::State::UnderZero:
        if (r.kg && *r.kg > Decimal()) std::abort();
        break;
    case Reading::State::Overload:
    case Reading::State::Invalid:
        if (r.kg) std::abort();
        break;
    }
    if (r.sellable() != (r.state == Reading::State::Stable && *r.kg > Decimal())) std::abort();
    if (r.state == Reading::State::Invalid && r.why.isEmpty()) std::abort();
}

bool same(const QList<Reading>& a, const QList<Reading>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].state != b[i].state || a[i].kg != b[i].kg || a[i].net != b[i].net || a[i].why != b[i].why) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto protocol = ScaleFrame::Protocol(data[0] % 3);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype cut = bytes.isEmpty() ? 0 : data[1] % (bytes.size() + 1);

    ScaleFrame::Parser whole(protocol);
    const QList<Reading> once = whole.feed(bytes);
    for (const Reading& r : once) check(r);

    ScaleFrame::Parser pieces(protocol);
    QList<Reading> twice = pieces.feed(bytes.first(cut));
    twice += pieces.feed(bytes.sliced(cut));
    if (!same(once, twice)) std::abort();

    // Byte by byte, as a slow port delivers them.
    ScaleFrame::Parser slow(protocol);
    QList<Reading> single;
    for (char c : bytes) single += slow.feed(QByteArrayView(&c, 1));
    if (!same(once, single)) std::abort();
    return 0;
}
