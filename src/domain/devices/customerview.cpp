#include "domain/devices/customerview.h"

namespace Customer {

QString maskedCard(const QString& card) {
    const QString c = card.trimmed();
    if (c.isEmpty()) return {};
    // Long cards keep enough to be recognised by their owner, short ones next to nothing.
    const qsizetype head = c.size() >= 7 ? 3 : 1;
    const qsizetype tail = c.size() >= 7 ? 2 : c.size() >= 4 ? 1 : 0;
    return c.left(head) + QStringLiteral("****") + c.right(tail);
}

Member memberShown(const QString& card, const QString& level, Decimal points) { return {maskedCard(card), level, points}; }

} // namespace Customer
