#pragma once
// What the customer may see of the till, as plain values: the customer screen (客显屏) is fed
// nothing else, so cost, profit, the member's mobile number or another slip cannot reach it.
// The till builds one after each change; the screen only paints it.
#include "data/decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Customer {

// Between customers (the slideshow), a sale as it is rung up, the thanks after a check-out.
enum class Phase { Waiting, Sale, Thanks };

struct Line {
    QString name, unit;
    Decimal quantity, price, amount;
    QString promotion;   // the rule that priced the line ("优惠"), "" for the retail price
    bool operator==(const Line&) const = default;
};

struct Member {
    QString card;   // masked
    QString level;
    Decimal points;
    bool operator==(const Member&) const = default;
};

// The shop's code of the method chosen at the settle panel, with what it is to take.
struct Code {
    QString method;
    QString text;       // drawn as a QR code
    QByteArray image;   // shown as it is
    Decimal amount;
    bool operator==(const Code&) const = default;
};

struct View {
    Phase phase = Phase::Waiting;
    QList<Line> lines;
    Decimal pieces, total;
    std::optional<Member> member;
    std::optional<Decimal> due;   // while the settle panel is open
    std::optional<Code> code;     // a method with a code chosen in it
    Decimal paid, change;         // the thanks after a check-out
    bool refund = false;          // that check-out paid back
    bool operator==(const View&) const = default;
};

// A card as the customer may see it: its first and last characters, the rest as four stars
// whatever its length ("C1234589" → "C12****89").
QString maskedCard(const QString& card);
// The member as shown: the card masked, the level and the points; nothing else of the member.
Member memberShown(const QString& card, const QString& level, Decimal points);

} // namespace Customer
