#pragma once
// The profit and loss table (经营利润表): per day or per month of a period, the sales, their
// cost and gross profit as the sales ledger (xsfx) holds them, other income and expense as the
// income and expense list (szfx) holds them, and the net result. Sums of stored amounts only,
// so each column equals the ledger's own total to the cent. No widgets here.
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Profit {

enum class Period { Day, Month };

struct Row {
    QString period;     // "yyyy-mm-dd" or "yyyy-mm"
    Decimal sales;      // Σ xsfx.je
    Decimal cost;       // Σ xsfx.cbje
    Decimal gross;      // Σ xsfx.maoli
    Decimal income;     // Σ szfx.se
    Decimal expense;    // Σ szfx.ze
    Decimal net() const { return gross + income - expense; }
};

struct Table {
    QDate from, to;
    Period period = Period::Day;
    QList<Row> rows;    // every day or month of the period, in order, also those without figures
    Row total;          // period "合计"
};

// The periods of a range: its days, or the months it touches.
QStringList periods(const QDate& from, const QDate& to, Period p);

// Both dates inclusive. Throws Db::Error, DecimalOverflow.
Table table(const QDate& from, const QDate& to, Period p);

} // namespace Profit
