#include "domain/finance/payments.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "domain/members/loyaltywords.h"
#include "data/session.h"
#include "data/sql.h"
#include "domain/finance/methods.h"
#include "domain/finance/moneyrows.h"
#include "domain/slips/slipdomain.h"

#include <stdexcept>

namespace Payments {

namespace {

const QString BillEmpty = QStringLiteral("帐单不可为空！");
const QString DebtZero = QStringLiteral("欠款为零，无须支付！");
const QString HandlerEmpty = QStringLiteral("经办人不可为空！");
const QString AmountBad = QStringLiteral("金额格式不正确！");
const QString AmountTooLarge = QStringLiteral("金额超出范围！");
const QString NoRow = QStringLiteral("没有可操作的记录");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

Side purchaseSide() {
    Side s;
    s.purchase = true;
    s.slip = &Slips::kindDesc(Slips::Kind::Purchase);
    s.amountTitle = "付款金额";
    s.amountZero = "本次付款不可为零！";
    return s;
}

Side salesSide() {
    Side s;
    s.purchase = false;
    s.slip = &Slips::kindDesc(Slips::Kind::Retail);
    s.amountTitle = "收款金额";
    s.amountZero = "本次收款不可为零！";
    return s;
}

using Sql::stored;

// A money row as the journal shows it before an un-audit or a delete.
QString journalText(const Side& side, qint64 id) {
    Db::Rows q = Db::query(QStringLiteral("select shbj, rq, %1, je, jsr, bz from %2 where id=?").arg(side.slip->partnerField, side.slip->moneyLedger),
                      {id});
    if (!q.next()) return {};
    return Journal::join({Journal::pair(QStringLiteral("审核"), q.value(0).toString()),
                          Journal::pair(QStringLiteral("日期"), q.value(1).toString()),
                          Journal::pair(side.slip->partnerCaption, q.value(2).toString()),
                          Journal::pair(side.amountTitle, Journal::money(Decimal::fromRaw(q.value(3).toLongLong()))),
                          Journal::pair(QStringLiteral("经办人"), q.value(4).toString()),
                          Journal::pair(QStringLiteral("备注"), q.value(5).toString())});
}

// What a slip's money columns become when `amount` is added to its paid amount.
struct SlipMoney {
    Decimal paid;
    Decimal debt;
};
SlipMoney afterPaying(Decimal due, Decimal paid, Decimal amount) {
    const Decimal p = (paid + amount).round2();
    return {p, (due - p).round2()};
}

// Adds `amount` to the slip numbered `number` (`audited`: only while it is audited), its row
// locked from the read to the end of the transaction: payments and un-audits of one slip from
// several PCs follow one another. False when there is no such slip.
bool paySlip(const Side& side, const QString& number, Decimal amount, bool audited) {
    qint64 id = 0;
    Decimal due, paid;
    {
        Db::Rows q = Db::query(QStringLiteral("select id, %1, %2 from %3 where dh=?%4 for update")
                                   .arg(side.slip->dueField, side.slip->paidField, side.slip->headerTable,
                                        audited ? QStringLiteral(" and shbj='已审核'") : QString()),
                               {number});
        if (!q.next()) return false;
        id = q.integer(0);
        due = q.dec(1);
        paid = q.dec(2);
    }
    const SlipMoney m = afterPaying(due, paid, amount);
    Slips::setPaid(*side.slip, id, m.paid, m.debt);
    return true;
}

// The money row's state, read under a lock that holds to the end of the transaction: two PCs
// auditing or un-auditing one row follow one another.
bool stillUnaudited(const Side& side, qint64 id) {
    return Db::scalar(QStringLiteral("select shbj from %1 where id=? for update").arg(side.slip->moneyLedger), {id}).toString()
           == Unaudited;
}

} // namespace

const Side& paymentSide() {
    static const Side s = purchaseSide();
    return s;
}

const Side& receiptSide() {
    static const Side s = salesSide();
    return s;
}

std::optional<DebtSlip> findDebtSlip(const Side& side, const QString& number) {
    if (number.isEmpty()) return std::nullopt;
    Db::Rows q = Db::query(QStringLiteral("select dh, %1, qk from %2 where dh=? collate nocase and shbj='已审核' and qk<>0")
                               .arg(side.slip->partnerField, side.slip->headerTable),
                           {number});
    if (!q.next()) return std::nullopt;
    return DebtSlip{q.text(0), q.text(1), q.dec(2)};
}

std::optional<Refusal> checkPayment(const Side& side, const Payment& p) {
    if (p.party.trimmed().isEmpty()) return Refusal{BillEmpty, Field::Number};
    if (p.debt.isZero()) return Refusal{DebtZero, Field::Debt};
    if (!p.amount) return Refusal{AmountBad, Field::Amount};
    if (p.amount->isZero()) return Refusal{side.amountZero, Field::Amount};
    if (p.amount->abs() > MaxAmount) return Refusal{AmountTooLarge, Field::Amount};
    if (p.handler.trimmed().isEmpty()) return Refusal{HandlerEmpty, Field::Handler};
    return std::nullopt;
}

namespace {

std::variant<Refusal, qint64> saveOnce(const Side& side, const Payment& p, qint64 id) {
    if (auto refusal = checkPayment(side, p)) return *refusal;
    const Decimal amount = p.amount->round2();

    // The slip must still be an audited slip: a payment never lands on nothing.
    const QString number =
        Db::scalar(QStringLiteral("select dh from %1 where dh=? collate nocase and shbj='已审核'").arg(side.slip->headerTable),
                   {p.number.trimmed()})
            .toString();
    if (number.isEmpty()) return Refusal{SlipGone, Field::Number};

    if (id >= 0) {
        // Only an un-audited row may be rewritten, or its amount would count twice.
        const QVariant state =
            Db::scalar(QStringLiteral("select shbj from %1 where id=?").arg(side.slip->moneyLedger), {id});
        if (state.isNull()) throw Db::Error(NoRow);
        if (state.toString() != Unaudited) return Refusal{AuditedNoModify, Field::Amount, true};
    }

    Db::Transaction tx;
    // Audited on another PC since it was read: it would count twice.
    if (id >= 0 && !stillUnaudited(side, id)) return Refusal{AuditedNoModify, Field::Amount, true};
    Methods::Stamp stamp;
    try {
        stamp = Methods::stamp(p.method, p.reference);
    } catch (const Methods::Missing& e) {
        return Refusal{e.text(), Field::Method};
    }
    // Un-audited on another PC since it was read: refused as if it had not been there.
    if (!paySlip(side, number, amount, true)) return Refusal{SlipGone, Field::Number};
    const QVariantList values{Audited,
                              stored(p.date),
                              number,
                              stored(p.party.trimmed()),
                              qlonglong(amount.raw()),
                              stored(p.handler.trimmed()),
                              stored(p.remark),
                              stored(Session::operatorName()),
                              stamp.method,
                              stamp.reference};
    // A new row falls in this PC's open shift; a corrected one stays where it was.
    if (id < 0) id = MoneyRows::addEntered(*side.slip, QVariantList(values) << stamp.pc << stamp.shift);
    else MoneyRows::rewriteEntered(*side.slip, id, values);
    tx.commit();
    return id;
}

void unauditOnce(const Side& side, qint64 id) {
    QString number, state;
    Decimal amount;
    {
        Db::Rows q = Db::query(QStringLiteral("select dh, je, shbj, ly from %1 where id=?").arg(side.slip->moneyLedger), {id});
        if (!q.next()) throw Db::Error(NoRow);
        number = q.text(0);
        amount = q.dec(1);
        state = q.text(2);
        if (q.text(3) == Loyalty::TopUpMark) throw Db::Error(TopUpNoUnaudit);
    }
    if (state != Audited) throw Db::Error(AlreadyUnaudited);

    Db::Transaction tx;
    if (stillUnaudited(side, id)) throw Db::Error(AlreadyUnaudited);
    // A slip that is gone has nothing to give back; the payment still leaves the books.
    paySlip(side, number, -amount, false);
    Journal::record(side.purchase ? Journal::What::PaymentUnaudit : Journal::What::ReceiptUnaudit, number,
                    journalText(side, id), Journal::pair(QStringLiteral("审核"), Unaudited));
    MoneyRows::setState(*side.slip, id, Unaudited);
    tx.commit();
}

} // namespace

std::variant<Refusal, qint64> savePayment(const Side& side, const Payment& p, qint64 id) {
    return Db::retried([&] { return saveOnce(side, p, id); });
}

void unauditPayment(const Side& side, qint64 id) {
    Db::retried([&] { unauditOnce(side, id); });
}

static void deleteOnce(const Side& side, qint64 id) {
    const QVariant state = Db::scalar(QStringLiteral("select shbj from %1 where id=?").arg(side.slip->moneyLedger), {id});
    if (state.isNull()) throw Db::Error(NoRow);
    // An audited payment is part of its slip's paid amount: deleting it would leave the slip
    // paid by a payment that no longer exists.
    if (state.toString() == Audited) throw Db::Error(AuditedNoDelete);
    Db::Transaction tx;
    Journal::record(side.purchase ? Journal::What::PaymentDelete : Journal::What::ReceiptDelete,
                    Db::scalar(QStringLiteral("select dh from %1 where id=?").arg(side.slip->moneyLedger), {id}).toString(),
                    journalText(side, id));
    MoneyRows::remove(*side.slip, id);
    tx.commit();
}

namespace {

// Party, handler and number always match (an empty box matches every row).
Sql::Where typedBoxes(const Side& side, const QString& party, const QString& handler, const QString& number) {
    Sql::Where w;
    w.like(side.slip->partnerField, party).like(QStringLiteral("jsr"), handler).like(QStringLiteral("dh"), number);
    return w;
}

Sql::Select ordered(const QString& table, const Sql::Where& w) {
    Sql::Select s(QStringLiteral("SELECT * FROM ") + table);
    s.add(w).add(QStringLiteral("order by id"));
    return s;
}

} // namespace

Sql::Select paymentsQuery(const Side& side, const PaymentFilter& f) {
    Sql::Where w = typedBoxes(side, f.party, f.handler, f.number);
    if (f.audit == 1) w.add(QStringLiteral("shbj='未审核'"));
    if (f.audit == 2) w.add(QStringLiteral("shbj='已审核'"));
    if (f.type == 1) w.add(QStringLiteral("je>0"));
    if (f.type == 2) w.add(QStringLiteral("je<0"));
    w.within(QStringLiteral("rq"), f.dates);
    return ordered(side.slip->moneyLedger, w);
}

Sql::Select paymentsOfDay(const Side& side, const QDate& day) {
    return ordered(side.slip->moneyLedger, Sql::Where().add(QStringLiteral("rq=?"), {day.toString(DateFormat)}));
}

Sql::Select debtsQuery(const Side& side, const DebtFilter& f) {
    Sql::Where w = typedBoxes(side, f.party, f.handler, f.number);
    w.within(QStringLiteral("rq"), f.dates);
    w.add(QStringLiteral("shbj='已审核'"));
    if (f.type == 1) w.add(QStringLiteral("qk>0"));
    else if (f.type == 2) w.add(QStringLiteral("qk<0"));
    else w.add(QStringLiteral("qk<>0"));
    return ordered(side.slip->headerTable, w);
}

Sql::Select debtSlipsQuery(const Side& side, const QString& party, const std::optional<Sql::DateRange>& dates) {
    Sql::Where w;
    w.like(side.slip->partnerField, party).within(QStringLiteral("rq"), dates);
    w.add(QStringLiteral("shbj='已审核'")).add(QStringLiteral("qk<>0"));
    return ordered(side.slip->headerTable, w);
}

void deletePayment(const Side& side, qint64 id) {
    Db::retried([&] { deleteOnce(side, id); });
}

} // namespace Payments
