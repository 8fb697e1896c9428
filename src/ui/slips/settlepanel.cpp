/*
 * Implements the settle dialog TFjs1. It has one grid row per payment method, an original-slip box
 * for refunds, and figures for taken, left, cash handed and change. Each method row has an amount
 * box, plus a balance label for ledger methods or a reference box for methods that give no change.
 * Every change of an amount recomputes the figures through Settle::settle and emits methodChosen
 * for the line in focus. The F keys and Enter move the cashier between lines, propose an amount
 * into an empty line and confirm once the settlement passes. offers tells whether the dialog's
 * lines still match a method list, and start resets it for a new due and wallet.
 */
#include "ui/slips/settlepanel.h"
#include "data/db.h"
#include "domain/master/scale.h"
#include "domain/members/loyalty.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

namespace {

// An amount's label. Its size is that of the amount's shape (digits as zeros) when the font's
// digits share one width, so that a new amount each slip is not measured again when the panel
// is shown: the same size Qt would figure, kept per shape.
class FigureLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Both hints come from one cache keyed by the text's shape, not from measuring each new
    // amount.
    QSize sizeHint() const override { return hints().sizeHint; }
    QSize minimumSizeHint() const override { return hints().minimum; }

protected:
    bool event(QEvent* e) override {
        // Widths depend on the font, so a font or style change drops both the digit check and
        // every cached size.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            shapes_.clear();
            tabular_.reset();
        }
        return QLabel::event(e);
    }

private:
    struct Hints {
        QSize sizeHint, minimum;
    };
    Hints hints() const {
        // The digit check runs once per font: the font is tabular only if each of 1 to 9 has the
        // same advance as 0.
        if (!tabular_) {
            const QFontMetrics fm(font());
            tabular_ = true;
            for (char16_t d = u'1'; d <= u'9'; ++d)
                if (fm.horizontalAdvance(QChar(d)) != fm.horizontalAdvance(QChar(u'0'))) tabular_ = false;
        }
        // With uneven digits, a margin, an indent or word wrap, each text is measured by QLabel
        // itself and nothing is cached.
        if (!*tabular_ || margin() != 0 || indent() >= 0 || wordWrap()) return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
        // Digits 1 to 9 become 0, so "123.45" and "987.60" both map to "000.00" and share one
        // measurement, while "1,234.56" has a shape of its own.
        QString shape = text();
        for (QChar& c : shape)
            if (c >= u'1' && c <= u'9') c = u'0';
        auto at = shapes_.constFind(shape);
        // The first text of each shape is measured by QLabel and stored; the cache keeps growing
        // until the next font or style change.
        if (at == shapes_.constEnd()) at = shapes_.insert(shape, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
        return *at;
    }
    mutable std::optional<bool> tabular_;
    mutable QHash<QString, Hints> shapes_;
};

QLabel* figureLabel(QWidget* parent, const QString& name, double scale = 1.0, bool red = false) {
    // Each figure starts at "0.00". A scale above 1 enlarges the font by that factor and makes it
    // bold; 1.0 keeps the plain font.
    auto* l = new FigureLabel(QStringLiteral("0.00"), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(scale > 1.0);
    l->setFont(f);
    if (red) l->setStyleSheet(QStringLiteral("color: #c00000;"));
    return l;
}

} // namespace

TFjs1::TFjs1(Decimal due, const QList<Methods::Method>& methods, QWidget* parent, const Settle::Wallet& wallet)
    : QDialog(parent), due_(due), wallet_(wallet) {
    setObjectName(QStringLiteral("TFjs1"));
    setWindowTitle(QStringLiteral("结算"));
    // A negative due means a refund: the captions change to 应退, 已退 and 未退, the original-slip row
    // is added, and the due is shown as its absolute value.
    const bool refund = due.isNegative();
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    dueFigure_ = figureLabel(this, QStringLiteral("yse"), 2.0);
    auto* dueCaption = new QLabel(refund ? QStringLiteral("应退额") : QStringLiteral("应收额"), this);
    QFont large = dueCaption->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    dueCaption->setFont(large);
    top->addWidget(dueCaption);
    top->addWidget(dueFigure_, 1);
    v->addLayout(top);

    auto* g = new QGridLayout;
    g->setColumnStretch(2, 1);
    g->setColumnStretch(4, 2);
    // Rows follow the order of methods. Only the first nine get an F label, matching the keys
    // keyPressEvent accepts.
    for (int i = 0; i < methods.size(); ++i) {
        Line l;
        l.method = methods[i];
        const QString n = QString::number(i + 1);
        auto* amount = new NumberEdit(this, false);
        // Boxes are named by 1-based position: je1, je2, and so on, with ye and ckh on the same
        // row.
        amount->setObjectName(QStringLiteral("je") + n);
        amount->setRoundOnLeave(true);
        amount->setAccessibleName(l.method.name);
        amount->setMinimumWidth(120);
        amount->setAlignment(Qt::AlignRight);
        l.amount = amount;
        if (i < 9) g->addWidget(new QLabel(QStringLiteral("F") + n, this), i, 0);
        g->addWidget(buddyLabel(l.method.name, amount, this), i, 1);
        g->addWidget(amount, i, 2);
        // A ledger method gets a balance label spanning columns 3 and 4. Any other method that
        // gives no change gets a reference box. Change-giving methods, such as cash, get neither.
        if (Methods::spendsLedger(l.method.kind)) {
            // What the member has to pay with (shown as each slip starts).
            l.balance = new QLabel(this);
            l.balance->setObjectName(QStringLiteral("ye") + n);
            g->addWidget(l.balance, i, 3, 1, 2);
        } else if (!l.method.givesChange) {
            // Cash needs no reference.
            l.reference = new QLineEdit(this);
            l.reference->setObjectName(QStringLiteral("ckh") + n);
            l.reference->setAccessibleName(l.method.name + QStringLiteral("参考号"));
            l.reference->setToolTip(QStringLiteral("扫描付款码或录入刷卡单号（可不填）"));
            l.reference->setMinimumWidth(200);
            g->addWidget(buddyLabel(QStringLiteral("参考号"), l.reference, this), i, 3);
            g->addWidget(l.reference, i, 4);
            Keys::onEnter(l.reference, [this, i] { enterInReference(i); });
        }
        // Every change of an amount recomputes the figures, unless the box's signals are blocked.
        connect(amount, &QLineEdit::textChanged, this, &TFjs1::refresh);
        amount->installEventFilter(this);
        if (l.reference) l.reference->installEventFilter(this);
        // Typing over a proposed amount makes it the cashier's own, so take no longer resets it to
        // 0 when another line's key is pressed.
        connect(amount, &QLineEdit::textEdited, this, [this, i] {
            if (proposed_ == i) proposed_ = -1;
        });
        Keys::onEnter(amount, [this, i] { enterInAmount(i); });
        lines_ << l;
    }
    v->addLayout(g);

    if (refund) {
        auto* row = new QHBoxLayout;
        original_ = new QLineEdit(this);
        original_->setObjectName(QStringLiteral("ydh"));
        original_->setToolTip(QStringLiteral("录入原销售单号，按原收款方式退款"));
        row->addWidget(buddyLabel(QStringLiteral("原单号"), original_, this));
        row->addWidget(original_, 1);
        v->addLayout(row);
        Keys::onEnter(original_, [this] { originalNamed(); });
    }

    auto* figures = new QGridLayout;
    const QString taken = refund ? QStringLiteral("已退") : QStringLiteral("已收");
    const QString left = refund ? QStringLiteral("未退") : QStringLiteral("未收");
    const struct {
        QString caption, name;
        int row, column;
        double scale;
        bool red;
    } shown[] = {{taken, QStringLiteral("ys"), 0, 0, 1.0, false}, {left, QStringLiteral("ws"), 0, 2, 1.0, false},
                 {QStringLiteral("收现"), QStringLiteral("sx"), 1, 0, 1.0, false},
                 {QStringLiteral("找零"), QStringLiteral("zl"), 1, 2, 2.0, true}};
    for (const auto& f : shown) {
        QLabel* l = figureLabel(this, f.name, f.scale, f.red);
        figures->addWidget(new QLabel(f.caption, this), f.row, f.column);
        figures->addWidget(l, f.row, f.column + 1);
    }
    v->addLayout(figures);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("ts"));
    state_->setStyleSheet(QStringLiteral("color: #c00000;"));
    v->addWidget(state_);

    v->addLayout(buttonRow(this, {{&ok_, "qd", "确定-Enter"}, {&cancel_, "qx", "取消-Esc"}}));
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_);

    // cash_ becomes the index of the line named Methods::Cash; if several lines have that name,
    // the last one is used.
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].method.name == Methods::Cash) cash_ = i;
    start(due, wallet);
}

bool TFjs1::offers(const QList<Methods::Method>& methods, bool refund) const {
    // original_ exists only in a refund dialog, so a dialog built for one kind never offers the
    // other. The methods must match position by position on id, name, kind and givesChange.
    if (refund != (original_ != nullptr) || methods.size() != lines_.size()) return false;
    for (int i = 0; i < methods.size(); ++i) {
        const Methods::Method& m = lines_[i].method;
        if (m.id != methods[i].id || m.name != methods[i].name || m.kind != methods[i].kind
            || m.givesChange != methods[i].givesChange)
            return false;
    }
    return true;
}

void TFjs1::start(Decimal due, const Settle::Wallet& wallet) {
    due_ = due;
    wallet_ = wallet;
    dueFigure_->setText(due.abs().format00());
    for (const Line& l : lines_) {
        if (!l.balance) continue;
        // What the member has to pay with; without a member the line takes nothing.
        if (!wallet_.member) l.balance->setText(QStringLiteral("未指定会员"));
        else if (l.method.kind == Methods::Points)
            l.balance->setText(QStringLiteral("积分：%1（可抵%2元）")
                                   .arg(wallet_.points.toString(), Loyalty::valueOf(wallet_.points, wallet_.rule).format00()));
        else l.balance->setText(QStringLiteral("余额：%1").arg(wallet_.stored.format00()));
        // A ledger line's box is enabled only with a member; take answers a disabled box with
        // Settle::NoMember.
        l.amount->setEnabled(wallet_.member);
    }
    // Clears the previous slip's proposal and outcome before the boxes are reset.
    proposed_ = -1;
    outcome_ = {};
    for (const Line& l : lines_) {
        // Figured once below, not once per box.
        const QSignalBlocker quiet(l.amount);
        l.amount->setText(QStringLiteral("0"));
        if (l.reference) l.reference->clear();
    }
    if (original_) original_->clear();
    // Cash takes the whole amount at first: a cash sale is F8 and Enter.
    if (!lines_.isEmpty()) {
        // take(cash_) puts the offered amount into cash, marks it as proposed and focuses that
        // box; its textChanged is blocked, so the figures are left to the refresh below.
        const QSignalBlocker quiet(lines_[cash_].amount);   // figured once below
        take(cash_);
    }
    refresh();
}

// Returns the first line whose method has this name, or null if none does; referenceBox is also
// null for a line that has no reference box.
NumberEdit* TFjs1::amountBox(const QString& method) const {
    for (const Line& l : lines_)
        if (l.method.name == method) return l.amount;
    return nullptr;
}

QLineEdit* TFjs1::referenceBox(const QString& method) const {
    for (const Line& l : lines_)
        if (l.method.name == method) return l.reference;
    return nullptr;
}

QLabel* TFjs1::figure(const QString& name) const { return findChild<QLabel*>(name); }

QList<Settle::Typed> TFjs1::typed() const {
    QList<Settle::Typed> out;
    for (const Line& l : lines_) {
        // Each box yields a value or a refusal, and both are passed to Settle::settle, which
        // decides what an unreadable amount means.
        const NumberRead r = l.amount->read(l.method.name);
        out << Settle::Typed{l.method, r.value, r.refusal, l.reference ? l.reference->text() : QString()};
    }
    return out;
}

void TFjs1::refresh() {
    const QList<Settle::Typed> lines = typed();
    // The figures use Settle::settle with its third argument true and no line, as lineKept also
    // does; confirm and enterInReference pass false to decide whether the slip can close.
    const Settle::Outcome o = Settle::settle(due_, lines, true, -1, wallet_);
    Decimal handed;
    // Cash handed is the sum over change-giving methods, and only in a sale; in a refund it stays
    // empty. An overflow is swallowed so that the other figures still show.
    if (!due_.isNegative()) {
        try {
            for (const Settle::Typed& t : lines)
                if (t.method.givesChange && t.amount) handed += *t.amount;
        } catch (const DecimalOverflow&) {
        }
    }
    figure(QStringLiteral("ys"))->setText(o.tendered.format00());
    figure(QStringLiteral("ws"))->setText(o.remaining.format00());
    figure(QStringLiteral("sx"))->setText(handed.format00());
    figure(QStringLiteral("zl"))->setText(o.change.format00());
    state_->setText(o.refusal);
    // Re-emits methodChosen for the chosen line, so its listener sees that line's amount as it now
    // stands.
    if (chosen_ >= 0) choose(chosen_);
}

void TFjs1::choose(int line) {
    if (line < 0 || line >= lines_.size()) return;
    chosen_ = line;
    emit methodChosen(lines_[line].method.name, lines_[line].amount->valueOr(Decimal()));
}

bool TFjs1::eventFilter(QObject* watched, QEvent* e) {
    // Focusing a line's amount or reference box chooses that line; refocusing the already chosen
    // line emits nothing.
    if (e->type() == QEvent::FocusIn)
        for (int i = 0; i < lines_.size(); ++i)
            if ((watched == lines_[i].amount || watched == lines_[i].reference) && i != chosen_) choose(i);
    return QDialog::eventFilter(watched, e);
}

void TFjs1::take(int line) {
    if (line < 0 || line >= lines_.size()) return;
    NumberEdit* box = lines_[line].amount;
    // A disabled box is a ledger method without a member: the cashier is told, and the amounts are
    // left as they are.
    if (!box->isEnabled()) {
        Msg::info(Settle::NoMember.arg(lines_[line].method.name), this);
        return;
    }
    // A proposal on another line is withdrawn before proposing here, so at most one line holds
    // one. For example, if cash holds a proposed 58.50, F2 resets cash to 0 before the second line
    // is offered anything.
    if (proposed_ >= 0 && proposed_ != line) lines_[proposed_].amount->setText(QStringLiteral("0"));
    proposed_ = -1;
    // Only an empty (zero) box is filled. An amount already typed is kept, and the key just
    // chooses and focuses that line.
    if (box->valueOr(Decimal()).isZero()) {
        box->setValue(Settle::offered(due_, typed(), line, wallet_), 2);
        proposed_ = line;
    }
    choose(line);
    Keys::focusByEnter(box);
}

bool TFjs1::lineKept(int line) {
    const Settle::Outcome o = Settle::settle(due_, typed(), true, line, wallet_);
    // Enter is stopped only when the refusal concerns this very line. A settlement that passes, or
    // a refusal about another line, lets Enter go on.
    if (o.ok() || o.line != line) return true;
    Msg::info(o.refusal, this);
    Keys::focusByEnter(lines_[line].amount);
    return false;
}

bool TFjs1::noLabels() {
    for (const Line& l : lines_) {
        const QString typed = l.amount->text().trimmed();
        bool label = false;
        // If the label check raises an engine error, Msg::attempt shows it and the check counts as
        // failed, so Enter and confirm stop too.
        if (!Msg::attempt(this, [&] { label = Scale::isLabel(typed); })) return false;
        if (!label) continue;
        Msg::info(Scale::labelInWrongBox(l.method.name, typed), this);
        Keys::focusByEnter(l.amount);
        return false;
    }
    return true;
}

void TFjs1::enterInAmount(int line) {
    if (!noLabels()) return;
    // Enter keeps what the method's key offered: the cashier took it.
    if (proposed_ == line) proposed_ = -1;
    // The typed amount is rounded before it is checked, so the check and the figures use the same
    // value.
    lines_[line].amount->roundTyped();
    if (!lineKept(line)) return;
    const Line& l = lines_[line];
    // A non-zero amount on a method with an empty reference goes to the reference box first. Enter
    // there goes on, even if the box is left empty.
    if (l.reference && l.reference->text().isEmpty() && !l.amount->valueOr(Decimal()).isZero()) {
        Keys::focusByEnter(l.reference);
        return;
    }
    enterInReference(line);
}

void TFjs1::enterInReference(int line) {
    // If the amounts now settle the slip, Enter confirms; otherwise it moves on to the next line.
    if (Settle::settle(due_, typed(), false, -1, wallet_).ok()) confirm();
    else nextLine(line);
}

// The rest goes to cash, unless cash was the line just left.
void TFjs1::nextLine(int line) {
    if (line != cash_) {
        take(cash_);
        return;
    }
    // This loop is only reached when line equals cash_.
    for (int i = 1; i < lines_.size(); ++i)
        if (NumberEdit* next = lines_[(line + i) % lines_.size()].amount; next->isEnabled()) {
            Keys::focusByEnter(next);
            return;
        }
}

void TFjs1::originalNamed() {
    std::optional<QString> method;
    // An engine error reading the original slip is shown, and the boxes are left unchanged.
    if (!Msg::attempt(this, [&] { method = Settle::originalMethod(original_->text()); })) return;
    if (!method) {
        Msg::info(QStringLiteral("原单号没有收款记录！"), this);
        Keys::focusByEnter(original_);
        return;
    }
    int line = -1;
    // The method is matched by name; if several lines have that name, the last one is used.
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].method.name == *method) line = i;
    if (line < 0) {
        Msg::info(QStringLiteral("原单的收款方式“%1”已停用，请另选退款方式！").arg(*method), this);
        return;
    }
    // Every box is reset to 0 first, so take finds the matched line empty and proposes into it
    // alone.
    for (const Line& l : lines_) l.amount->setText(QStringLiteral("0"));
    take(line);
}

bool TFjs1::confirm() {
    if (!noLabels()) return false;
    // Every box is rounded before the final settlement, so what is accepted is what the boxes
    // show.
    for (const Line& l : lines_) l.amount->roundTyped();
    outcome_ = Settle::settle(due_, typed(), false, -1, wallet_);
    if (!outcome_.ok()) {
        Msg::info(outcome_.refusal, this);
        // Focus goes to the refused line, or to the first line when the outcome names no line.
        if (!lines_.isEmpty()) Keys::focusByEnter(lines_[std::max(outcome_.line, 0)].amount);
        return false;
    }
    // outcome_ keeps the accepted settlement for whoever opened the dialog.
    accept();
    return true;
}

void TFjs1::keyPressEvent(QKeyEvent* e) {
    const int line = e->key() - Qt::Key_F1;
    if (e->modifiers() == Qt::NoModifier && line >= 0 && line < 9 && line < lines_.size()) {
        take(line);
        return;
    }
    QDialog::keyPressEvent(e);
}
