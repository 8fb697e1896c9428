#pragma once
// Statements of account (对账单) with one supplier or customer, and the ageing of payables and
// receivables. Both read the audited slips (the amount due of each) and the audited money rows
// of those slips (what was paid or received on them, at the check-out or later, refunds
// negative): the balance is due − paid, so over all dates it is the sum of the slips' debts
// that the payables and receivables lists show. No widgets here.
#include "data/decimal.h"
#include "domain/finance/payments.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Statements {

// ---------------------------------------------------------------- statement of account

struct Line {
    enum Kind { Opening, Slip, Money, Closing } kind = Slip;
    QString date;       // "yyyy-mm-dd"
    QString number;     // the slip's dh
    QString what;       // 摘要: "采购入库", "采购退货", "采购付款", "采购退款", "结单付款", …
    Decimal due;        // the slip's amount due (negative for a return)
    Decimal paid;       // the money row's amount (negative for a refund)
    Decimal balance;    // after this line: what the party is owed (supplier) or owes (customer)
    QString remark;
};

struct Statement {
    QString party;      // as stored on the slips (the first one's spelling)
    QDate from, to;
    Decimal opening;    // the balance before `from`
    Decimal due;        // slips within the period
    Decimal paid;       // money within the period
    Decimal closing;    // opening + due − paid
    // The opening line, one line per slip and per money row in date order (on one day slips
    // first, then money in entry order), and the closing line.
    QList<Line> lines;
};

// The statement of one party (name compared without the case of Latin letters) over a period
// (both dates inclusive). Throws Db::Error, DecimalOverflow.
Statement statementOf(const Payments::Side& side, const QString& party, const QDate& from, const QDate& to);

// The parties of the side that have an audited slip, in pinyin order.
QStringList parties(const Payments::Side& side);

// ---------------------------------------------------------------- ageing

// The age of a debt in days since its slip's date, and its bucket: 0 for 0–30 days,
// 1 for 31–60, 2 for 61–90, 3 for more than 90.
inline constexpr int Buckets = 4;
int bucketOf(int days);
const QStringList& bucketTitles();   // "0-30天", "31-60天", "61-90天", "90天以上"

struct AgeRow {
    QString party;
    Decimal bucket[Buckets];
    Decimal total;
};

struct Ageing {
    QDate day;
    QList<AgeRow> rows;   // parties with something outstanding, in pinyin order
    AgeRow totals;        // party "合计"
};

// What was outstanding at the end of `day` on each audited slip dated on or before it (its
// due less its audited money dated on or before the day), by party and age. Throws Db::Error,
// DecimalOverflow.
Ageing ageingAt(const Payments::Side& side, const QDate& day);

} // namespace Statements
