/*
 * Implements three report windows on ReportWindow. TFdzd1 is one party's statement of account
 * between two dates, TFzlfx1 ages debts per party into buckets at a closing day, and TFrj1 is one
 * day's closing per operator with its printed voucher. Each window's run() reads through
 * Chain::reading on the chosen books into one member: statement_, ageing_ or closing_. The grid
 * rows, the row colours, the panels and printReport all read that member, so printing and
 * colouring follow the last run. For the statement and the ageing, the side combo's index 1 means
 * the receipt side and any other index the payment side.
 */
#include "ui/finance/statementwindows.h"
#include "ui/booksbox.h"
#include "domain/admin/capitals.h"
#include "data/clock.h"
#include "data/session.h"
#include "print/layouts.h"
#include "ui/print/preview.h"
#include "print/render.h"
#include "ui/daterange.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace {

// Grid and panel figures use Decimal's own toString; the printed vouchers use format00 instead.
QString shown(Decimal d) { return d.toString(); }

// The order of items matters: side() maps index 0 to the payment side and index 1 to the receipt
// side.
QComboBox* sideChoice(QWidget* parent, const QStringList& items) {
    auto* b = new QComboBox(parent);
    b->setObjectName(QStringLiteral("lx"));
    b->addItems(items);
    return b;
}

// Non-negative rows get an invalid QColor rather than a colour of their own.
QColor redWhenNegative(bool negative) { return negative ? QColor(Qt::red) : QColor(); }

} // namespace

// ================================================================== statement of account

TFdzd1::TFdzd1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFdzd1"), QStringLiteral("往来对账单"),
                   {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("dh", "单号", 120),
                    ColumnSpec::text("zy", "摘要", 80), ColumnSpec::number("yfe", "应付额", 90),
                    ColumnSpec::number("sfe", "实付额", 90), ColumnSpec::number("ye", "余额", 100),
                    ColumnSpec::text("bz", "备注", 200)},
                   {120, 160, 160, 160, 50}, parent) {
    // 厂商 comes first, so it selects the payment side.
    side_ = sideChoice(this, {QStringLiteral("厂商"), QStringLiteral("客户")});
    party_ = new QComboBox(this);
    party_->setObjectName(QStringLiteral("mc"));
    // Editable with NoInsert: a typed name is used as text but is never added to the list.
    party_->setEditable(true);
    party_->setInsertPolicy(QComboBox::NoInsert);
    party_->setMinimumWidth(200);
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    showLastMonth(from_, to_);
    keepDatesOrdered(from_, to_);
    addLabelledBox(filterRow(), QStringLiteral("对象"), side_, this);
    addLabelledBox(filterRow(), QStringLiteral("名称"), party_, this);
    addLabelledBox(filterRow(), QStringLiteral("日期从"), from_, this);
    addLabelledBox(filterRow(), QStringLiteral("至"), to_, this);
    // One shop's books: its slips and money rows are matched by number.
    books_ = addBooksBox(filterRow(), this, false);
    filterRow()->addStretch();
    Keys::enterPresses(party_, button(QStringLiteral("tongji")));
    Keys::enterPresses(to_, button(QStringLiteral("tongji")));
    // Changing the side or the books resets the whole window through sideChanged.
    connect(side_, &QComboBox::currentIndexChanged, this, &TFdzd1::sideChanged);
    if (books_) connect(books_, &QComboBox::currentIndexChanged, this, &TFdzd1::sideChanged);
    // Returns and refunds in red.
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        const auto& lines = statement_.lines;
        if (row < 0 || row >= lines.size()) return QColor();
        const Statements::Line& l = lines[row];
        return redWhenNegative(l.kind != Statements::Line::Closing && (l.due.isNegative() || l.paid.isNegative()));
    };
    resize(900, 540);
    // Sets the column captions and loads the party list for the side that shows first.
    sideChanged();
}

// Any index other than 1, including -1 for an empty box, gives the payment side.
const Payments::Side& TFdzd1::side() const {
    return side_->currentIndex() == 1 ? Payments::receiptSide() : Payments::paymentSide();
}

// The captions of yfe and sfe come from the side's slip. Rows, statement_ and panels are cleared,
// so nothing from the other side remains to print or colour.
void TFdzd1::sideChanged() {
    const Payments::Side& s = side();
    TextRowsModel* m = textGrid()->rowsModel();
    m->setColumnTitle(QStringLiteral("yfe"), s.slip->dueCaption);
    m->setColumnTitle(QStringLiteral("sfe"), s.slip->paidCaption);
    m->clear();
    statement_ = {};
    for (int p = 0; p < panels()->count(); ++p) panels()->setText(p, QString());
    const QString typed = party_->currentText();
    party_->clear();
    try {
        party_->addItems(Chain::reading(booksOf(books_), [&] { return Statements::parties(s); }));
    } catch (const Db::Error&) {
        // Without the list a name can still be typed.
    }
    // Typed text survives only if it is empty or a name in the new list. For example, a customer
    // name typed before switching to 厂商 is cleared unless a vendor has the same name.
    party_->setEditText(typed.isEmpty() || party_->findText(typed) >= 0 ? typed : QString());
}

// An empty name stops here with the side's partner caption and nothing is read. Errors from
// statementOf are not caught in this method.
bool TFdzd1::run() {
    const Payments::Side& s = side();
    const QString party = party_->currentText().trimmed();
    if (party.isEmpty()) {
        Msg::info(s.slip->partnerCaption + QStringLiteral("不可为空！"), this);
        party_->setFocus();
        return false;
    }
    statement_ = Chain::reading(booksOf(books_), [&] { return Statements::statementOf(s, party, from_->date(), to_->date()); });
    QList<QHash<QString, QString>> rows;
    // Each line kind blanks some columns. Money and opening lines leave 应付额 empty, slip and
    // opening lines leave 实付额 empty, and the opening and closing lines show no remark. The balance
    // is always shown.
    for (const Statements::Line& l : statement_.lines) {
        const bool edge = l.kind == Statements::Line::Opening || l.kind == Statements::Line::Closing;
        rows.append({{"rq", l.date},
                     {"dh", l.number},
                     {"zy", l.what},
                     {"yfe", l.kind == Statements::Line::Money || l.kind == Statements::Line::Opening ? QString() : shown(l.due)},
                     {"sfe", l.kind == Statements::Line::Slip || l.kind == Statements::Line::Opening ? QString() : shown(l.paid)},
                     {"ye", shown(l.balance)},
                     {"bz", edge ? QString() : l.remark}});
    }
    textGrid()->setRows(rows);
    // Panels 0 to 4 show the party, the opening balance, the period's due, the period's paid and
    // the closing balance.
    panels()->setText(0, statement_.party);
    panels()->setText(1, QStringLiteral("期初余额：") + shown(statement_.opening));
    panels()->setText(2, QStringLiteral("本期") + s.slip->dueCaption + QStringLiteral("：") + shown(statement_.due));
    panels()->setText(3, QStringLiteral("本期") + s.slip->paidCaption + QStringLiteral("：") + shown(statement_.paid));
    panels()->setText(4, QStringLiteral("期末余额：") + shown(statement_.closing));
    return true;
}

// The title takes the side from the combo's text but the party and dates from statement_, with the
// dates in ISO yyyy-MM-dd form.
void TFdzd1::printReport() {
    const QString title = printHeader() + side_->currentText() + QStringLiteral("对账单（%1，%2至%3）")
                                                                   .arg(statement_.party,
                                                                        statement_.from.toString(Qt::ISODate),
                                                                        statement_.to.toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("dzd"), title, {}, this);
}

// ================================================================== ageing

TFzlfx1::TFzlfx1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFzlfx1"), QStringLiteral("往来账龄分析表"),
                   {ColumnSpec::text("mc", "名称", 200), ColumnSpec::number("z1", "0-30天", 100),
                    ColumnSpec::number("z2", "31-60天", 100), ColumnSpec::number("z3", "61-90天", 100),
                    ColumnSpec::number("z4", "90天以上", 100), ColumnSpec::number("hj", "合计", 110)},
                   {212, 100, 100, 100, 100, 110, 50}, parent) {
    // The first item is the payment side, matching side().
    side_ = sideChoice(this, {QStringLiteral("应付账款（厂商）"), QStringLiteral("应收账款（客户）")});
    day_ = dateBox(this, QStringLiteral("rq"));
    day_->setDate(Clock::today());
    addLabelledBox(filterRow(), QStringLiteral("账款"), side_, this);
    addLabelledBox(filterRow(), QStringLiteral("截止日期"), day_, this);
    books_ = addBooksBox(filterRow(), this, false);
    filterRow()->addWidget(new QLabel(QStringLiteral("账龄：截止日期距单据日期的天数"), this));
    filterRow()->addStretch();
    Keys::enterPresses(day_, button(QStringLiteral("tongji")));
    // Switching the side retitles the name column with the side's partner caption and calls
    // compute().
    connect(side_, &QComboBox::currentIndexChanged, this, [this] {
        textGrid()->rowsModel()->setColumnTitle(QStringLiteral("mc"), side().slip->partnerCaption);
        compute();
    });
    textGrid()->rowsModel()->setColumnTitle(QStringLiteral("mc"), side().slip->partnerCaption);
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        return redWhenNegative(row >= 0 && row < ageing_.rows.size() && ageing_.rows[row].total.isNegative());
    };
    resize(800, 500);
}

const Payments::Side& TFzlfx1::side() const {
    return side_->currentIndex() == 1 ? Payments::receiptSide() : Payments::paymentSide();
}

// Each AgeRow becomes one grid row. Bucket b goes to column "z" plus b+1, so bucket 0 fills z1
// (0-30天), and the row total goes to hj.
bool TFzlfx1::run() {
    ageing_ = Chain::reading(booksOf(books_), [&] { return Statements::ageingAt(side(), day_->date()); });
    auto rowOf = [](const Statements::AgeRow& r) {
        QHash<QString, QString> row{{"mc", r.party}, {"hj", shown(r.total)}};
        for (int b = 0; b < Statements::Buckets; ++b) row.insert(QStringLiteral("z%1").arg(b + 1), shown(r.bucket[b]));
        return row;
    };
    QList<QHash<QString, QString>> rows;
    for (const Statements::AgeRow& r : ageing_.rows) rows << rowOf(r);
    textGrid()->setRows(rows);
    panels()->setText(0, QStringLiteral("合计"));
    // Panel 0 holds the label and panels 1 onward hold the bucket totals; the grand total always
    // goes to panel 5.
    for (int b = 0; b < Statements::Buckets; ++b) panels()->setText(b + 1, shown(ageing_.totals.bucket[b]));
    panels()->setText(5, shown(ageing_.totals.total));
    return true;
}

// The totals are keyed by column name, the same keys as the grid, for previewGrid's total row.
void TFzlfx1::printReport() {
    QList<std::pair<QString, QString>> totals;
    for (int b = 0; b < Statements::Buckets; ++b)
        totals.append({QStringLiteral("z%1").arg(b + 1), shown(ageing_.totals.bucket[b])});
    totals.append({QStringLiteral("hj"), shown(ageing_.totals.total)});
    // The title's side comes from the side's purchase flag and its date from ageing_, so it
    // describes the last run.
    const QString title = printHeader() + (side().purchase ? QStringLiteral("应付账款") : QStringLiteral("应收账款"))
                          + QStringLiteral("账龄分析表（截止%1）").arg(ageing_.day.toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("zlfx"), title, totals, this);
}

// ================================================================== daily closing

TFrj1::TFrj1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFrj1"), QStringLiteral("日结"),
                   {ColumnSpec::text("xm", "项目", 160), ColumnSpec::number("bs", "笔数", 80),
                    ColumnSpec::number("je", "金额", 120)},
                   {172, 80, 120, 50}, parent) {
    day_ = dateBox(this, QStringLiteral("rq"));
    day_->setDate(Clock::today());
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("czy"));
    // The all-operators entry is index 0; run() reads index 0 as no operator filter.
    operator_->addItem(Closing::AllOperators);
    try {
        operator_->addItems(Closing::operators());
    } catch (const Db::Error&) {
        // Without the list the closing of all operators still shows.
    }
    // The session's operator is preselected only when found at an index above 0. A miss (-1), or a
    // name that equals the all-operators entry, keeps index 0.
    if (const int mine = operator_->findText(Session::operatorName()); mine > 0) operator_->setCurrentIndex(mine);
    addLabelledBox(filterRow(), QStringLiteral("日期"), day_, this);
    addLabelledBox(filterRow(), QStringLiteral("操作员"), operator_, this);
    books_ = addBooksBox(filterRow(), this);
    filterRow()->addWidget(new QLabel(QStringLiteral("结余＝收款－付款＋其他收入－其他支出，下列各收款方式之和"), this));
    filterRow()->addStretch();
    Keys::enterPresses(day_, button(QStringLiteral("tongji")));
    Keys::enterPresses(operator_, button(QStringLiteral("tongji")));
    // Payments, expense, and a balance below zero in red.
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        const int items = int(closing_.items().size());
        if (row == 3 || row == 5) return QColor(Qt::red);
        if (row == items) return redWhenNegative(closing_.balance().isNegative());
        const int method = row - items - 2;
        return redWhenNegative(method >= 0 && method < closing_.methods.size() && closing_.methods[method].balance().isNegative());
    };
    resize(520, 480);
}

bool TFrj1::run() {
    // Index 0 passes an empty name for all operators; printReport turns an empty operatorName back
    // into the all-operators caption.
    const QString who = operator_->currentIndex() == 0 ? QString() : operator_->currentText();
    closing_ = Chain::reading(booksOf(books_), [&] { return Closing::closingOf(day_->date(), who); });
    QList<QHash<QString, QString>> rows;
    for (const Closing::Item& i : closing_.items())
        rows.append({{"xm", i.caption}, {"bs", QString::number(i.count)}, {"je", shown(i.amount)}});
    // The balance row has no count, and the heading row after it has neither count nor amount.
    rows.append({{"xm", QStringLiteral("结余")}, {"je", shown(closing_.balance())}});
    rows.append({{"xm", QStringLiteral("按收款方式：")}});
    for (const Closing::MethodRow& m : closing_.methods)
        rows.append({{"xm", QStringLiteral("　") + m.method}, {"bs", QString::number(m.count)}, {"je", shown(m.balance())}});
    textGrid()->setRows(rows);
    // Only panels 0 and 2 are written.
    panels()->setText(0, QStringLiteral("结余"));
    panels()->setText(2, shown(closing_.balance()));
    return true;
}

// Prints from closing_, so the voucher shows the last run.
void TFrj1::printReport() {
    // The voucher: date and operator, one ruled row per item beside the same money by method,
    // the balance with its capitals.
    using Print::Align;
    using Print::cellAt;
    Print::Layout l;
    l.name = QStringLiteral("rjd");
    l.kind = Print::Kind::Voucher;
    l.header << Print::BandRow{7, {cellAt(QStringLiteral("日期:"), {}, 0, 0.08, Align::Left),
                                   cellAt({}, QStringLiteral("QRLrq"), 0.08, 0.30, Align::Left),
                                   cellAt(QStringLiteral("操作员:"), {}, 0.60, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLczy"), 0.70, 0.30, Align::Left)}};
    l.header << Print::BandRow{7, {cellAt(QStringLiteral("项目"), {}, 0, 0.22, Align::Center, true),
                                   cellAt(QStringLiteral("笔数"), {}, 0.22, 0.10, Align::Center, true),
                                   cellAt(QStringLiteral("金额"), {}, 0.32, 0.24, Align::Center, true),
                                   cellAt(QStringLiteral("收款方式"), {}, 0.60, 0.16, Align::Center, true),
                                   cellAt(QStringLiteral("金额"), {}, 0.76, 0.24, Align::Center, true)}};
    Print::Content content;
    const QList<Closing::Item> items = closing_.items();
    // The bands run to the longer of the two lists. Item cells sit on the left while i is below
    // the item count, and method cells on the right while i is below the method count. For
    // example, six items and three methods give six bands, of which the last three have only left
    // cells.
    const qsizetype rows = std::max(items.size(), closing_.methods.size());
    for (qsizetype i = 0; i < rows; ++i) {
        const QString n = QString::number(i + 1);
        QList<Print::Cell> cells;
        if (i < items.size()) {
            cells << cellAt({}, QStringLiteral("QRLxm") + n, 0, 0.22, Align::Left, true)
                  << cellAt({}, QStringLiteral("QRLbs") + n, 0.22, 0.10, Align::Right, true)
                  << cellAt({}, QStringLiteral("QRLje") + n, 0.32, 0.24, Align::Right, true);
            content.slotTexts.insert(QStringLiteral("QRLxm") + n, items[i].caption);
            content.slotTexts.insert(QStringLiteral("QRLbs") + n, QString::number(items[i].count));
            content.slotTexts.insert(QStringLiteral("QRLje") + n, QStringLiteral("￥:") + items[i].amount.format00());
        }
        if (i < closing_.methods.size()) {
            cells << cellAt({}, QStringLiteral("QRLfs") + n, 0.60, 0.16, Align::Left, true)
                  << cellAt({}, QStringLiteral("QRLfsje") + n, 0.76, 0.24, Align::Right, true);
            content.slotTexts.insert(QStringLiteral("QRLfs") + n, closing_.methods[i].method);
            content.slotTexts.insert(QStringLiteral("QRLfsje") + n, QStringLiteral("￥:") + closing_.methods[i].balance().format00());
        }
        l.header << Print::BandRow{6.5, cells};
    }
    // The balance is computed once and feeds both the figure and its capitals.
    const Decimal balance = closing_.balance();
    l.header << Print::BandRow{7, {cellAt(QStringLiteral("结余"), {}, 0, 0.22, Align::Left, true),
                                   cellAt({}, QStringLiteral("QRLjy"), 0.22, 0.34, Align::Right, true),
                                   cellAt({}, QStringLiteral("QRLdx"), 0.60, 0.40, Align::Left, true)}};
    l.header << Print::BandRow{3, {}};
    l.header << Print::BandRow{6, {cellAt(QStringLiteral("收银:"), {}, 0, 0.08, Align::Left),
                                   cellAt(QStringLiteral("审核:"), {}, 0.60, 0.08, Align::Left)}};
    content.slotTexts.insert(Print::TitleSlot, printHeader() + QStringLiteral("日结单"));
    content.slotTexts.insert(QStringLiteral("QRLrq"), closing_.day.toString(Qt::ISODate));
    content.slotTexts.insert(QStringLiteral("QRLczy"),
                             closing_.operatorName.isEmpty() ? Closing::AllOperators : closing_.operatorName);
    content.slotTexts.insert(QStringLiteral("QRLjy"), QStringLiteral("￥:") + balance.format00());
    // The capitals come from amountInCapitals, prefixed with 大写.
    content.slotTexts.insert(QStringLiteral("QRLdx"), QStringLiteral("大写:") + amountInCapitals(balance));
    TFdyPreview1::open(Print::layoutReport(l, content), this);
}
