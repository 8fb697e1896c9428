#pragma once
// Payments to suppliers and receipts from customers against slips with debts, and the
// lists of those debts. Both sides are one design: the Side descriptor holds what differs,
// the slips' tables and columns through their kind's descriptor; what the windows show of a
// side is PaymentScreen (ui/finance/paymentscreens.h). The rules — what a payment may hold, how it lands
// on its slip, un-audit and delete, which rows a query selects — are plain functions here,
// so they can be called without a window.
#include "data/decimal.h"
#include "data/sql.h"
#include "domain/slips/slipkinds.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <variant>

namespace Payments {

struct Side {
    bool purchase = true;
    // The slips it settles, with their tables and columns: purchase slips, or sales slips
    // (retail's descriptor: wholesale slips share its tables). Their money rows are the
    // kind's moneyLedger.
    const Slips::KindDesc* slip = nullptr;
    QString amountTitle;       // "付款金额": the journal's word for the amount
    QString amountZero;        // "本次付款不可为零！"
};

const Side& paymentSide();   // suppliers: fkfx over cgglz
const Side& receiptSide();   // customers: skfx over xsglz

inline const QString Audited = QStringLiteral("已审核");
inline const QString Unaudited = QStringLiteral("未审核");

inline const QString NotOpen = QStringLiteral("数据表未打开，请先查询！");
inline const QString AlreadyUnaudited = QStringLiteral("数据已经反审！");
inline const QString AuditedNoModify = QStringLiteral("审核数据不可修改，请先反审核！");
inline const QString AuditedNoDelete = QStringLiteral("审核数据不可删除，请先反审核！");
// A member's top-up (ly 充值) is stored value the member holds: its money is not taken back here.
inline const QString TopUpNoUnaudit = QStringLiteral("会员充值的收款不可反审！");
inline const QString SlipGone = QStringLiteral("帐单已被删除或反审，请重新选择！");

// The largest amount one payment may carry, so that slips and totals stay in range.
inline constexpr Decimal MaxAmount = Decimal::fromRaw(Decimal::Scale * 100'000'000'000LL);

// ---------------------------------------------------------------- the slip a payment settles

struct DebtSlip {
    QString number;   // dh as stored
    QString party;    // ghs / kh
    Decimal debt;     // qk
};
// The audited slip with a debt that a typed number names (Latin letters without case);
// nullopt when there is none. Throws Db::Error.
std::optional<DebtSlip> findDebtSlip(const Side& side, const QString& number);

// ---------------------------------------------------------------- saving

// The box a refusal sends the focus back to.
enum class Field { Number, Debt, Amount, Handler, Method };

struct Refusal {
    QString text;
    Field field;
    bool warning = false;   // "警告" rather than "提示"
};

// A payment as the entry dialog holds it: the slip's texts, the debt the look-up found and
// the typed amount (nullopt: no number).
struct Payment {
    QString date;      // "yyyy-mm-dd"
    QString number;    // dh
    QString party;     // ghs / kh, as the slip look-up filled it
    Decimal debt;      // the debt shown
    std::optional<Decimal> amount;
    QString handler;
    QString remark;
    QString method = QStringLiteral("现金");   // fs
    QString reference;                        // ckh
};

// Checks what the boxes hold, in the dialog's order: bill, debt, amount, handler. The amount
// may have either sign and is not compared with the debt. nullopt when it may be saved.
std::optional<Refusal> checkPayment(const Side& side, const Payment& p);

// Saves a checked payment in one transaction: the row (inserted when `id` < 0, otherwise the
// un-audited row `id` rewritten) is stored audited, and its amount is added to its slip
// (paid += amount, debt := due − paid). The row carries its method and reference, this PC and
// its open shift. Returns the row's id. Refuses, writing nothing, when the slip is no longer an
// audited slip, the row is no longer un-audited or the method was deleted meanwhile. Throws
// Db::Error, and then nothing is written.
std::variant<Refusal, qint64> savePayment(const Side& side, const Payment& p, qint64 id = -1);

// Un-audits the row `id` in one transaction: its amount comes off its slip (when the slip is
// still there), the row is stored "未审核" and the journal gets its line. Throws Db::Error —
// with AlreadyUnaudited when it is not audited, TopUpNoUnaudit for a member's top-up — and
// then nothing changes.
void unauditPayment(const Side& side, qint64 id);

// Deletes the row `id` with its journal line, in one transaction. An audited row is refused
// with AuditedNoDelete (un-audit first, so that its slip is restored). Throws Db::Error.
void deletePayment(const Side& side, qint64 id);

// ---------------------------------------------------------------- queries

// The payments query. Text boxes match anywhere ("%" and "_" typed are literal).
struct PaymentFilter {
    QString party;
    QString handler;
    QString number;
    int audit = 0;   // 0 all, 1 "未审核", 2 "已审核"
    int type = 0;    // 0 all, 1 amount > 0, 2 amount < 0
    std::optional<Sql::DateRange> dates;
};
// The money rows the filter selects, in entry order.
Sql::Select paymentsQuery(const Side& side, const PaymentFilter& f);
// The list as it opens: the payments of one day.
Sql::Select paymentsOfDay(const Side& side, const QDate& day);

// The debts query over audited slips with a debt.
struct DebtFilter {
    QString party;
    QString handler;
    QString number;
    int type = 0;    // 0 debt ≠ 0, 1 debt > 0, 2 debt < 0
    std::optional<Sql::DateRange> dates;
};
// The slip headers the filter selects, in entry order.
Sql::Select debtsQuery(const Side& side, const DebtFilter& f);

// The chooser's slips: audited, with a debt, of a party matching `party`, optionally dated.
Sql::Select debtSlipsQuery(const Side& side, const QString& party, const std::optional<Sql::DateRange>& dates);

} // namespace Payments
