/*
 * Runs the till's shift windows. TFbyj1 proposes a float, takes the amount typed and starts a
 * shift through Shifts::start, staying open after a refusal. TFjb1 loads the open shift and its
 * per-method lines once in its constructor. It builds one grid row per line, and counts_,
 * differences_ and lines_ are kept index for index. Typing a count recomputes that line's
 * difference. handOver() reads every count, asks for confirmation, closes the shift and previews
 * the voucher built by handoverVoucher from the returned Handover.
 */
#include "ui/finance/shiftwindows.h"
#include "data/db.h"
#include "data/dm.h"
#include "print/layouts.h"
#include "ui/print/preview.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ================================================================== the float

TFbyj1::TFbyj1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFbyj1"));
    setWindowTitle(QStringLiteral("登记备用金"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("本班开始：请清点钱箱中的备用金（零钱），录入金额。"), this));
    float_ = new NumberEdit(this, false);
    float_->setObjectName(QStringLiteral("byj"));
    float_->setRoundOnLeave(true);
    // The box shows the float proposed by Shifts, at two decimals; a database error here does not
    // stop the dialog from opening.
    try {
        float_->setValue(Shifts::proposedFloat(), 2);
    } catch (const Db::Error&) {
        // Nothing to propose: the box keeps 0.
    }
    auto* row = new QHBoxLayout;
    row->addWidget(buddyLabel(QStringLiteral("备用金"), float_, this));
    row->addWidget(float_, 1);
    v->addLayout(row);
    QPushButton* cancel;
    v->addLayout(buttonRow(this, {{&ok_, "qd", "确定"}, {&cancel, "qx", "取消"}}));
    connect(ok_, &QPushButton::clicked, this, [this] { start(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel, ok_, float_);
    Keys::focusByEnter(float_);
}

bool TFbyj1::start() {
    // An empty optional from take() ends start() here, before any shift is attempted.
    const std::optional<Decimal> amount = float_->take(QStringLiteral("备用金"));
    if (!amount) return false;
    std::variant<QString, Shifts::Shift> started;
    // When Msg::attempt reports a failure, the dialog stays open and start() returns false.
    if (!Msg::attempt(this, [&] { started = Shifts::start(*amount); })) return false;
    // started holds either a refusal text or the new Shift. A refusal is shown and focus goes back
    // to the amount, so a corrected float can be typed without reopening the dialog.
    if (const QString* refusal = std::get_if<QString>(&started)) {
        Msg::info(*refusal, this);
        Keys::focusByEnter(float_);
        return false;
    }
    // The dialog is accepted only when a Shift came back.
    accept();
    return true;
}

// ================================================================== the handover

namespace {

// A right-aligned money label. Its object name (for example "yq1" or "ce1") is the only way to
// find it later; unnamed figures get an empty name.
QLabel* figure(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TFjb1::TFjb1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFjb1"));
    setWindowTitle(QStringLiteral("交班"));
    // The shift and its lines are read in one attempt. On failure shift_ is reset, so hasShift()
    // is false and the constructor returns before any layout is built; the caller checks
    // hasShift() before showing the dialog.
    if (!Msg::attempt(parent, [&] {
            shift_ = Shifts::current();
            if (shift_) lines_ = Shifts::linesOf(*shift_);
        })) {
        shift_.reset();
        return;
    }
    // No open shift: the message goes to the parent, because this dialog has no layout and is not
    // shown.
    if (!shift_) {
        Msg::info(Shifts::NoneOpen, parent);
        return;
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("收银机：%1　　操作员：%2　　开始：%3　　备用金：%4")
                                .arg(shift_->pc, shift_->operatorName, shift_->start, shift_->floatAmount.format00()),
                            this));
    auto* g = new QGridLayout;
    // These ten headings fix the columns. Column 0 holds the method, columns 1 to 7 the figures,
    // column 8 the count box and column 9 the difference.
    const QStringList headings{"收款方式", "备用金", "销售", "退款", "收款", "付款", "其他收支", "应有", "实点", "差额"};
    for (int c = 0; c < headings.size(); ++c) {
        auto* h = new QLabel(headings[c], this);
        h->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        g->addWidget(h, 0, c);
    }
    for (int i = 0; i < lines_.size(); ++i) {
        const Shifts::Line& l = lines_[i];
        const QString n = QString::number(i + 1);
        // When expected() overflows, the default Decimal goes into the 应有 column instead of
        // stopping the dialog.
        Decimal expected;
        try {
            expected = l.expected();
        } catch (const DecimalOverflow&) {
            // Rows beyond range: the handover says so.
        }
        // The seven parts fill columns 1 to 7 in the heading order. The last part, the expected
        // amount, is the only figure given a name ("yq" plus n).
        const QList<Decimal> parts{l.floatAmount, l.sales, l.refunds, l.receipts, l.payments, l.other, expected};
        auto* count = new NumberEdit(this, false);
        count->setObjectName(QStringLiteral("sd") + n);
        count->setRoundOnLeave(true);
        count->setAccessibleName(l.method + QStringLiteral("实点"));
        g->addWidget(buddyLabel(l.method, count, this), i + 1, 0);
        for (int c = 0; c < parts.size(); ++c)
            g->addWidget(figure(this, c == parts.size() - 1 ? QStringLiteral("yq") + n : QString(), parts[c].format00()), i + 1, c + 1);
        g->addWidget(count, i + 1, 8);
        QLabel* difference = figure(this, QStringLiteral("ce") + n, QString());
        difference->setMinimumWidth(90);
        g->addWidget(difference, i + 1, 9);
        // Appended in the same order as lines_, so index i names the same method in all three
        // lists. countBox, differenceLabel, showDifference and handOver all rely on this.
        counts_ << count;
        differences_ << difference;
        // i is captured by value, so each box updates only its own difference label as the user
        // types.
        connect(count, &QLineEdit::textChanged, this, [this, i] { showDifference(i); });
    }
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("应有＝备用金＋销售＋退款＋收款－付款＋其他收支（退款为负数）；差额＝实点－应有"), this));
    QPushButton* close;
    v->addLayout(buttonRow(this, {{&handOver_, "jb", "交班"}, {&close, "gb", "关闭"}}));
    handOver_->setToolTip(QStringLiteral("结束本班并打印交班单"));
    connect(handOver_, &QPushButton::clicked, this, [this] { handOver(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves down the counts; in the last one it hands over.
    Keys::install(this, close, handOver_, counts_.isEmpty() ? nullptr : counts_.last());
    // Fills every difference once at start. Empty count boxes give empty labels.
    for (int i = 0; i < lines_.size(); ++i) showDifference(i);
    if (!counts_.isEmpty()) Keys::focusByEnter(counts_.first());
}

// Linear search by method name that returns the first match, or nullptr when the method is not one
// of the shift's lines.
NumberEdit* TFjb1::countBox(const QString& method) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].method == method) return counts_[i];
    return nullptr;
}

// Same search as countBox, but over the difference labels.
QLabel* TFjb1::differenceLabel(const QString& method) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].method == method) return differences_[i];
    return nullptr;
}

// The difference is counted minus expected, made into text by Shifts::differenceText. For example,
// expected 500.00 and counted 480.00 passes −20.00. Empty text means the amounts match and shows
// 相符. An empty box shows nothing.
void TFjb1::showDifference(int line) {
    const std::optional<Decimal> counted = counts_[line]->value();
    QString text;
    try {
        if (counted) text = Shifts::differenceText(*counted - lines_[line].expected());
    } catch (const DecimalOverflow&) {
    }
    differences_[line]->setText(counted ? (text.isEmpty() ? QStringLiteral("相符") : text) : QString());
    // Every recompute resets the style, so a line that was short and is then corrected loses its
    // red.
    differences_[line]->setStyleSheet(text.startsWith(QStringLiteral("短款")) ? QStringLiteral("color: red;") : QString());
}

// Without a shift nothing is closed. Each box is rounded before it is read. The first unreadable
// count returns false before the question is asked, so a partial handover never reaches
// Shifts::close.
bool TFjb1::handOver() {
    if (!shift_) return false;
    QList<std::pair<QString, Decimal>> counted;
    for (int i = 0; i < lines_.size(); ++i) {
        counts_[i]->roundTyped();
        const std::optional<Decimal> amount = counts_[i]->take(lines_[i].method + QStringLiteral("实点"));
        if (!amount) return false;
        // The pairs keep the order of lines_.
        counted.append({lines_[i].method, *amount});
    }
    // Refusing the question returns false with the shift still open.
    if (!Msg::ask(QStringLiteral("确定要交班么？交班后本班不可再修改。"), this)) return false;
    std::variant<QString, Shifts::Handover> closed;
    if (!Msg::attempt(this, [&] { closed = Shifts::close(shift_->id, counted); })) return false;
    // A refusal from Shifts::close is shown and the dialog stays open.
    if (const QString* refusal = std::get_if<QString>(&closed)) {
        Msg::info(*refusal, this);
        return false;
    }
    // done_ is set before the voucher is printed, so handover() returns it even if printing shows
    // an error.
    done_ = std::get<Shifts::Handover>(closed);
    QString header;
    try {
        header = dm()->shopText(QStringLiteral("mcdy"));
    } catch (const Db::Error&) {
        // The voucher goes out without the shop's heading.
    }
    // The preview opens before the success message, and the dialog is accepted only after both.
    TFdyPreview1::open(handoverVoucher(*done_, header), this);
    Msg::info(QStringLiteral("交班成功！下一笔销售开始新的一班。"), this);
    accept();
    return true;
}

// ================================================================== the voucher

Print::Document handoverVoucher(const Shifts::Handover& h, const QString& printHeader) {
    using Print::Align;
    using Print::cellAt;
    // The voucher is built from header bands only. There are three bands of shift details, one
    // band of headings, one band per line, a blank spacer and a signature band. Each cell's
    // position and width are fractions of the line, for example the operator value at 0.65 with
    // width 0.35, which ends at 1.
    Print::Layout l;
    l.name = QStringLiteral("jbd");
    l.kind = Print::Kind::Voucher;
    Print::Content content;
    // Cells name slots such as "QRLdn", and this helper fills content.slotTexts under the same
    // names; layoutReport joins the two by name.
    auto text = [&](const QString& slot, const QString& value) { content.slotTexts.insert(slot, value); };
    l.header << Print::BandRow{6, {cellAt(QStringLiteral("收银机:"), {}, 0, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLdn"), 0.10, 0.40, Align::Left),
                                   cellAt(QStringLiteral("操作员:"), {}, 0.55, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLczy"), 0.65, 0.35, Align::Left)}};
    l.header << Print::BandRow{6, {cellAt(QStringLiteral("开始:"), {}, 0, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLks"), 0.10, 0.40, Align::Left),
                                   cellAt(QStringLiteral("结束:"), {}, 0.55, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLjs"), 0.65, 0.35, Align::Left)}};
    l.header << Print::BandRow{6, {cellAt(QStringLiteral("备用金:"), {}, 0, 0.10, Align::Left),
                                   cellAt({}, QStringLiteral("QRLbyj"), 0.10, 0.40, Align::Left)}};
    l.header << Print::BandRow{6.5, {cellAt(QStringLiteral("收款方式"), {}, 0, 0.25, Align::Center, true),
                                     cellAt(QStringLiteral("应有"), {}, 0.25, 0.25, Align::Center, true),
                                     cellAt(QStringLiteral("实点"), {}, 0.50, 0.25, Align::Center, true),
                                     cellAt(QStringLiteral("差额"), {}, 0.75, 0.25, Align::Center, true)}};
    // Slots are suffixed i+1 per line. counted and differences are read with QList::value, so an
    // index beyond their size prints a default Decimal instead of going out of range.
    for (int i = 0; i < h.lines.size(); ++i) {
        const QString n = QString::number(i + 1);
        l.header << Print::BandRow{6, {cellAt({}, QStringLiteral("QRLfs") + n, 0, 0.25, Align::Left, true),
                                       cellAt({}, QStringLiteral("QRLyq") + n, 0.25, 0.25, Align::Right, true),
                                       cellAt({}, QStringLiteral("QRLsd") + n, 0.50, 0.25, Align::Right, true),
                                       cellAt({}, QStringLiteral("QRLce") + n, 0.75, 0.25, Align::Right, true)}};
        text(QStringLiteral("QRLfs") + n, h.lines[i].method);
        text(QStringLiteral("QRLyq") + n, h.lines[i].expected().format00());
        text(QStringLiteral("QRLsd") + n, h.counted.value(i).format00());
        const QString difference = Shifts::differenceText(h.differences.value(i));
        // Same wording as the screen: no difference text prints 相符.
        text(QStringLiteral("QRLce") + n, difference.isEmpty() ? QStringLiteral("相符") : difference);
    }
    // A 3-high band with no cells leaves space before the signatures.
    l.header << Print::BandRow{3, {}};
    l.header << Print::BandRow{6, {cellAt(QStringLiteral("交班:"), {}, 0, 0.08, Align::Left),
                                   cellAt(QStringLiteral("接班:"), {}, 0.35, 0.08, Align::Left),
                                   cellAt(QStringLiteral("审核:"), {}, 0.70, 0.08, Align::Left)}};
    // With an empty shop heading the title is just 交班单.
    text(Print::TitleSlot, printHeader + QStringLiteral("交班单"));
    text(QStringLiteral("QRLdn"), h.shift.pc);
    text(QStringLiteral("QRLczy"), h.shift.operatorName);
    text(QStringLiteral("QRLks"), h.shift.start);
    text(QStringLiteral("QRLjs"), h.shift.end);
    text(QStringLiteral("QRLbyj"), QStringLiteral("￥:") + h.shift.floatAmount.format00());
    return Print::layoutReport(l, content);
}
