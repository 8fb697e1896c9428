/*
 * Checks and writes other income and expense entries (szfx) and their items (szxm) through
 * datasets. checkEntry and writeEntry both read the amount through roundAmountText, so the stored
 * amount is the one that was checked. The kind decides whether the amount lands in se or ze. The
 * open functions replace a dataset's SQL and open it on the chosen rows.
 */
#include "finance/incomeexpense.h"
#include "data/db.h"
#include "data/session.h"
#include "data/sql.h"

namespace IncomeExpense {

namespace {

const QString KindEmpty = QStringLiteral("类别不可为空！");
const QString KindUnknown = QStringLiteral("类别只能是收入或支出！");
const QString ItemEmpty = QStringLiteral("项目不可为空！");
const QString AmountZero = QStringLiteral("金额不可为零！");
const QString AmountBad = QStringLiteral("金额格式不正确！");
const QString AmountNegative = QStringLiteral("金额不可为负数！");
const QString AmountTooLarge = QStringLiteral("金额超出范围！");
const QString HandlerEmpty = QStringLiteral("经办人不可为空！");
const QString ItemRepeated = QStringLiteral("项目不可重复！");

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Text columns are NOT NULL: an empty box is stored as ''.
QString stored(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

} // namespace

// Rounds only when more than two digits follow the point. "1.5" has one digit and is returned as
// typed, untrimmed. "1.239" is parsed and formatted to two decimals. Text that does not parse is
// returned unchanged.
QString roundAmountText(const QString& typed) {
    const QString t = typed.trimmed();
    const int dot = t.indexOf(u'.');
    if (dot < 0 || t.size() - dot - 1 <= 2) return typed;
    const auto d = Decimal::parse(t);
    return d ? d->format00() : typed;
}

std::optional<Refusal> checkEntry(const Entry& e) {
    const QString kind = e.kind.trimmed();
    if (kind.isEmpty()) return Refusal{KindEmpty, Field::Kind};
    // Any other word would be stored with its amount in neither column.
    if (kind != Income && kind != Expense) return Refusal{KindUnknown, Field::Kind};
    if (e.item.trimmed().isEmpty()) return Refusal{ItemEmpty, Field::Item};
    // Empty text or a lone "." reads as 0 and so gets AmountZero rather than AmountBad. The rest
    // of the order is: bad format, negative, above MaxAmount, then an empty handler.
    const QString text = roundAmountText(e.amount).trimmed();
    // An emptied box or a lone point reads as 0, as the box shows it.
    const bool nothing = text.isEmpty() || text == QLatin1String(".");
    const auto amount = nothing ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
    if (!amount) return Refusal{AmountBad, Field::Amount};
    if (amount->isZero()) return Refusal{AmountZero, Field::Amount};
    if (amount->isNegative()) return Refusal{AmountNegative, Field::Amount};
    if (*amount > MaxAmount) return Refusal{AmountTooLarge, Field::Amount};
    if (e.handler.trimmed().isEmpty()) return Refusal{HandlerEmpty, Field::Handler};
    return std::nullopt;
}

// A kind that is neither word puts 0 in both columns.
Amounts amountsOf(const QString& kind, Decimal amount) {
    const QString k = kind.trimmed();
    if (k == Income) return {amount, Decimal()};
    if (k == Expense) return {Decimal(), amount};
    return {};
}

Decimal amountOfRow(const Dataset& ds) {
    // Any lb other than Income shows ze.
    return ds.text(QStringLiteral("lb")).trimmed() == Income ? ds.dec(QStringLiteral("se"))
                                                             : ds.dec(QStringLiteral("ze"));
}

void writeEntry(Dataset* ds, const Entry& e, qint64 id) {
    // Text that does not parse becomes zero here, since the entry is expected to have passed
    // checkEntry.
    const Decimal amount = Decimal::parseOrZero(roundAmountText(e.amount).trimmed());
    const Amounts a = amountsOf(e.kind, amount);
    if (id < 0) {
        ds->append();
    } else {
        // The current row is reused if it already has this id; otherwise the id is located. A
        // closed dataset or an id not found throws before any edit starts.
        if (!ds->isOpen() || ((ds->recNo() < 0 || ds->integer(QStringLiteral("id")) != id) && !ds->locateId(id)))
            throw Db::Error(QStringLiteral("没有可修改的记录"));
        ds->edit();
    }
    try {
        ds->setText(QStringLiteral("rq"), stored(e.date));
        ds->setText(QStringLiteral("lb"), stored(e.kind.trimmed()));
        ds->setText(QStringLiteral("xm"), stored(e.item));
        ds->setDec(QStringLiteral("se"), a.se);
        ds->setDec(QStringLiteral("ze"), a.ze);
        ds->setText(QStringLiteral("jsr"), stored(e.handler.trimmed()));
        ds->setText(QStringLiteral("bz"), stored(e.remark.trimmed()));
        // The maker is always the current operator, so editing an entry replaces its original
        // maker.
        ds->setText(QStringLiteral("zhidan"), stored(Session::operatorName()));
        ds->post();
    } catch (...) {
        // A failed write cancels the pending edit or append before rethrowing, so the dataset is
        // not left in edit state.
        if (ds->editing()) ds->cancel();
        throw;
    }
}

Totals totalsOf(const Dataset* ds) {
    Totals t;
    // A null or closed dataset gives zero totals. Both columns are summed over every row whatever
    // its lb.
    if (!ds || !ds->isOpen()) return t;
    for (int r = 0; r < ds->recordCount(); ++r) {
        t.income += ds->decAt(r, QStringLiteral("se"));
        t.expense += ds->decAt(r, QStringLiteral("ze"));
    }
    return t;
}

void openEntries(Dataset* ds, const Filter& f) {
    ds->clearSql();
    ds->add(QStringLiteral("SELECT * FROM szfx"));
    ds->add(QStringLiteral("where xm") + Sql::LikeEscape, {Sql::contains(f.item)});
    ds->add(QStringLiteral("and jsr") + Sql::LikeEscape, {Sql::contains(f.handler)});
    // Any kind other than the two words, including AllKinds, adds no condition.
    if (f.kind == Income || f.kind == Expense) ds->add(QStringLiteral("and lb=?"), {f.kind});
    if (f.dated)
        ds->add(QStringLiteral("and rq>=? and rq<=?"), {f.from.toString(DateFormat), f.to.toString(DateFormat)});
    ds->add(QStringLiteral("order by id"));
    ds->open();
}

void openDay(Dataset* ds, const QDate& day) {
    ds->clearSql();
    ds->add(QStringLiteral("SELECT * FROM szfx"));
    ds->add(QStringLiteral("where rq=?"), {day.toString(DateFormat)});
    ds->add(QStringLiteral("order by id"));
    ds->open();
}


void openItems(Dataset* ds) {
    ds->clearSql();
    ds->add(QStringLiteral("SELECT * FROM szxm"));
    ds->add(QStringLiteral("order by id"));
    ds->open();
}

// The empty checks come before any database read. A duplicate is matched without case and comes
// back as a warning.
std::optional<Refusal> checkItem(const QString& kind, const QString& name) {
    const QString k = kind.trimmed();
    const QString n = name.trimmed();
    if (k.isEmpty()) return Refusal{KindEmpty, Field::Kind};
    if (n.isEmpty()) return Refusal{ItemEmpty, Field::Item};
    // The stored values are trimmed, so the check compares trimmed values too.
    if (Db::exists(QStringLiteral("select lb,xm from szxm where lb=? collate nocase and xm=? collate nocase"), {k, n}))
        return Refusal{ItemRepeated, Field::Item, true};
    return std::nullopt;
}

void addItem(Dataset* ds, const QString& kind, const QString& name) {
    // Reopens the items query when the dataset is closed or on another table, so the append lands
    // in szxm.
    if (!ds->isOpen() || ds->tableName() != QLatin1String("szxm")) openItems(ds);
    ds->append();
    try {
        ds->setText(QStringLiteral("lb"), stored(kind.trimmed()));
        ds->setText(QStringLiteral("xm"), stored(name.trimmed()));
        ds->post();
    } catch (...) {
        if (ds->editing()) ds->cancel();
        throw;
    }
}

} // namespace IncomeExpense
