#pragma once
// The ledger reports without windows: which rows of cgfx, xsfx and rkfx a query selects,
// their totals, the summaries per goods key (optionally per party or handler), the rows
// behind one summary line, and the employee commission. The three ledgers differ only in
// the data of LedgerDesc; what their windows show of them is LedgerScreen (ledgerwindows.h).
#include "data/db.h"
#include "data/decimal.h"
#include "data/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace Ledgers {

enum class Ledger { Purchase, Sales, Movement };

struct LedgerDesc {
    Ledger ledger;
    QString table;            // "cgfx"
    QString partyField;       // "ghs", "kh", "lx"
    bool cost() const { return ledger == Ledger::Sales; }   // cbje and maoli
};

const LedgerDesc& desc(Ledger ledger);

// Only the system administrator sees cost and gross profit.
inline const QString Administrator = QStringLiteral("系统管理员");
bool seesCost();

// One condition line with its bound values.
using Line = Sql::Line;

// What the query and statistics dialogs select. Texts match anywhere ("%" and "_" typed
// are literal); type 1 positive quantities, 2 negative ones, 0 all; dates inclusive.
struct Filter {
    QString party, handler, code, name, number;
    int type = 0;
    std::optional<Sql::DateRange> dates;
};

// The condition lines ("where …", "and …") of a filter; an empty text box adds none.
QList<Line> filterLines(const LedgerDesc& d, const Filter& f);
// The rows of one day (a detail window as it opens).
QList<Line> dayLines(const QDate& day);

// Long statements report to a Db::Progress; stopped, they throw Db::Cancelled (a dataset
// opened on them is left closed).

struct Totals {
    Decimal quantity, amount, cost, profit;
};

// Sums of sl, je (sales also cbje, maoli) over the rows the lines select; NULL sums are 0.
// Throws Db::Error, Db::Cancelled.
Totals detailTotals(const LedgerDesc& d, const QList<Line>& lines, const Db::Progress& p = {});
// Those rows in entry order.
Sql::Select detailQuery(const LedgerDesc& d, const QList<Line>& lines);

enum class Grouping { None, Party, Handler };

// A summary: txm, ppgg, dw, zsl, zje (sales zcb, zmaoli), and fenzu when grouped, one row
// per goods key and group; groups in pinyin order, then by code.
Sql::Select summaryQuery(const LedgerDesc& d, Grouping g, const Filter& f);

// One summary line: its goods key and group value.
struct SummaryKey {
    QString txm, ppgg, dw, fenzu;
};
// The ledger rows behind a summary line: its goods key, its group and every condition the
// summary was computed with, so that they add up to the line.
QList<Line> drillLines(const LedgerDesc& d, Grouping g, const Filter& f, const SummaryKey& key);

// The employee commission per handler over the sales ledger: yuangong, sltc = Σ sl × slt,
// jetc = Σ je × jet, ztc = their sum, with the rates the goods carry now. Each product is
// rounded half to even to four decimals. Lines whose goods are gone, and lines without a
// handler, earn nothing.
struct CommissionFilter {
    QString employee;
    std::optional<Sql::DateRange> dates;
};
Sql::Select commissionQuery(const CommissionFilter& f);
struct CommissionTotals {
    Decimal quantity, amount, total;
};

} // namespace Ledgers
