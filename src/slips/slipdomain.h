#pragma once
// The rules of the business slips, without windows: numbering, line and money arithmetic,
// the money checks, the working-line states, saving and the audit that moves stock.
#include "data/decimal.h"
#include "slips/slipkinds.h"

#include <QDate>
#include <QString>
#include <optional>

namespace Slips {

// "Today" for numbering and the creation date; tests set it (an invalid date: the clock).
QDate today();
void setToday(const QDate& day);

// ---------------------------------------------------------------- numbers

inline const QString DailyLimit = QStringLiteral("每天录入不可超过999单！");

// prefix + "yyyymmdd" + three-digit serial.
QString makeNumber(const QString& prefix, const QDate& day, int serial);
// The serial of a number (its characters 12 to 14), 0 when there is none.
int serialOf(const QString& number);
// The next number for a slip created today: the serial after the last one made today
// (by creation date), or 001. nullopt when the day's 999 are used up. Throws Db::Error.
std::optional<QString> nextNumber(const KindDesc& kind);
// The number after a slip just saved, without asking the database again.
std::optional<QString> numberAfter(const KindDesc& kind, const QString& saved);

// ---------------------------------------------------------------- lines and money

// A line's amount: quantity × price rounded to two decimals.
Decimal lineAmount(Decimal quantity, Decimal price);
// A sales line's cost amount and gross profit.
struct SalesCost {
    Decimal cost;     // cbje
    Decimal profit;   // maoli
};
SalesCost salesCost(Decimal unitCost, Decimal quantity, Decimal amount);

struct Money {
    Decimal total;      // hjje
    Decimal discount;   // yhe
    Decimal due;        // yfe / yse
    Decimal paid;       // sfe / sse
};
// The first money rule the slip breaks, as its message; empty when it keeps them all.
// `blankAfterComma`: the retail check-out's wording of the negative-discount message.
QString moneyRuleBroken(const KindDesc& kind, const Money& m, bool blankAfterComma = false);

// ---------------------------------------------------------------- stock

struct Stock {
    Decimal quantity;   // kcsl
    Decimal value;      // kcje
    Decimal unitCost;   // kcjg
};
// What one audited line does to a goods row's stock.
Stock purchased(Stock s, Decimal quantity, Decimal amount);
Stock sold(Stock s, Decimal quantity);
Stock moved(Stock s, Decimal quantity);

// ---------------------------------------------------------------- working lines
// Each acts on one slip's lines only, so lines never pass to another slip.

// Save: added lines become saved, lines deleted while editing go for good.
void commitLines(const KindDesc& kind, const QString& number);
// Close: added lines go, lines deleted while editing come back.
void discardLines(const KindDesc& kind, const QString& number);
// 开单 in new mode: the added lines go.
void dropAddedLines(const KindDesc& kind, const QString& number);
// 开单 in edit mode: the lines deleted while editing come back.
void restoreDeletedLines(const KindDesc& kind, const QString& number);

// ---------------------------------------------------------------- saving

struct Header {
    QString number;      // dh
    QString date;        // rq, "yyyy-mm-dd"
    QString partner;     // ghs / kh / lx
    QString handler;     // jsr
    QString remark;      // bz
    QString maker;       // zhidan, the operator logged in
    Decimal quantity;    // hjsl
    Decimal total;       // hjje
    Decimal discount;    // yhe
    Decimal due;         // yfe / yse
    Decimal paid;        // sfe / sse
};

// Saves a slip in one transaction: its header (a new row, or the row `headerId` when the
// slip was taken up again), the audit when `checkOut` (ledger rows, stock, the money row),
// and the commit of its working lines. Returns the header's id. Throws Db::Error, and then
// nothing of it is written.
qint64 saveSlip(const KindDesc& kind, const Header& h, bool checkOut, qint64 headerId = 0);

// ---------------------------------------------------------------- records

inline const QString AlreadyUnaudited = QStringLiteral("本单据已经反审！");

// Reverses the audit of a checked-out slip in one transaction: each line's stock effect is
// taken back (a line whose goods are gone makes a row of category "未知"), the ledger and
// money rows of the slip go, and the slip is hung again. Throws Db::Error — with
// AlreadyUnaudited when the slip is not audited — and then nothing changes.
void unauditSlip(const KindDesc& kind, const QString& number);

// Deletes a slip with its lines and ledger rows, in one transaction. Stock and money rows
// stay as they are, audited or not.
void deleteSlip(const KindDesc& kind, const QString& number);

} // namespace Slips
