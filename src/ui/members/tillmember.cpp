/*
 * Attaches a member to the retail slip and prices its lines for that member and the day's
 * promotions. TFhysk1 looks a card or mobile up through Members::find and hands TillMember either
 * a member (chosen) or a request to drop it (detached). Every attach or detach refreshes the
 * member line and calls the window's recomputeTotals. proposal() and reprice() share the day's
 * promotions through proposed_, so the reprice that follows a proposal reuses the same list rather
 * than reading it again.
 */
#include "ui/members/tillmember.h"
#include "data/clock.h"
#include "data/dataset.h"
#include "domain/members/promotions.h"
#include "domain/members/tillprices.h"
#include "ui/slips/slipwindow.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ================================================================== the box

TFhysk1::TFhysk1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFhysk1"));
    setWindowTitle(QStringLiteral("会员"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    card_ = new QLineEdit(this);
    card_->setObjectName(QStringLiteral("hykh"));
    card_->setMinimumWidth(220);
    card_->setPlaceholderText(QStringLiteral("刷会员卡或输入手机号"));
    row->addWidget(buddyLabel(QStringLiteral("卡号/手机号"), card_, this));
    row->addWidget(card_);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = dialogButton(this, QStringLiteral("qd"), QStringLiteral("确定"));
    none_ = dialogButton(this, QStringLiteral("byhy"), QStringLiteral("不用会员"));
    QPushButton* cancel = dialogButton(this, QStringLiteral("qx"), QStringLiteral("取消"));
    buttons->addWidget(ok_);
    buttons->addWidget(none_);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TFhysk1::confirm);
    connect(none_, &QPushButton::clicked, this, [this] {
        // Setting the flag before accept lets openBox tell "不用会员" from "取消", since both leave
        // chosen_ empty.
        detached_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel, ok_, card_);
    card_->setFocus();
}

void TFhysk1::confirm() {
    try {
        chosen_ = Members::find(card_->text());
    } catch (const Db::Error& e) {
        // A database failure keeps the dialog open with the card still typed, so the user can
        // retry.
        Msg::error(e.text(), this);
        return;
    }
    // No match keeps the dialog open and selects the text, so the next scan or entry replaces it.
    if (!chosen_) {
        Msg::info(Members::Unknown, this);
        card_->setFocus();
        card_->selectAll();
        return;
    }
    accept();
}

// ================================================================== at the till

TillMember::TillMember(SlipWindow* window) : QObject(window), w_(window) {
    auto* row = new QHBoxLayout;
    label_ = new QLabel(w_);
    label_->setObjectName(QStringLiteral("hyxx"));
    label_->setAccessibleName(QStringLiteral("会员"));
    QFont f = label_->font();
    f.setBold(true);
    label_->setFont(f);
    button_ = dialogButton(w_, QStringLiteral("hy"), QStringLiteral("会员-F2"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("刷会员卡或输入手机号，按会员价结算"));
    Keys::functionKey(w_, button_, Qt::Key_F2);
    row->addWidget(new QLabel(QStringLiteral("会员："), w_));
    row->addWidget(label_, 1);
    row->addWidget(button_);
    // The window's layout must be a QVBoxLayout; index 1 places the row after its first item.
    auto* v = static_cast<QVBoxLayout*>(w_->layout());
    v->insertLayout(1, row);   // under the header, above the lines
    connect(button_, &QPushButton::clicked, this, &TillMember::openBox);
    // Fills the label with "（未刷会员卡）" from the start, since no member is attached yet.
    show();
}

void TillMember::show() {
    if (!member_) {
        label_->setText(QStringLiteral("（未刷会员卡）"));
        label_->setStyleSheet(QString());
        return;
    }
    const Members::Member& m = *member_;
    label_->setText(QStringLiteral("%1 %2（%3）  积分 %4  储值 %5")
                        .arg(m.card, m.name, m.level, m.points.toString(), m.stored.format00()));
    label_->setStyleSheet(QStringLiteral("color: #0050a0;"));
}

void TillMember::changed() {
    show();
    w_->recomputeTotals();
}

void TillMember::openBox() {
    TFhysk1 d(w_);
    Dialogs::exec(d);
    // A found member wins over detached; cancel leaves the slip's member as it was.
    if (d.chosen()) attach(*d.chosen());
    else if (d.detached()) detach();
}

void TillMember::attach(const Members::Member& m) {
    member_ = m;
    changed();
}

void TillMember::detach() {
    // Dropping a member when none is attached does nothing, so the lines are not repriced for
    // nothing.
    if (!member_) return;
    member_.reset();
    changed();
}

bool TillMember::attachScanned(const QString& code) {
    try {
        const std::optional<Members::Member> m = Members::find(code);
        if (!m) return false;
        attach(*m);
        return true;
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
        return false;
    }
}

void TillMember::slipStarted() {
    member_.reset();
    show();
}

void TillMember::slipLoaded(qint64 member, const QString& card) {
    member_.reset();
    if (member != 0) {
        try {
            member_ = Members::byId(member);
        } catch (const Db::Error&) {
            // Shown as none; the save checks again.
        }
        // A failed lookup leaves member_ empty, so it shows the same notice as a member that no
        // longer exists.
        if (!member_) Msg::info(Members::Gone.arg(card), w_);
    }
    show();
}

TillPrices::Slip TillMember::slip() const {
    return {w_->slipNumber(), Slips::lineOwner(w_->kind()), w_->headerId() != 0};
}

QList<qint64> TillMember::reprice() {
    const QDateTime at = Clock::now();
    QList<Pricing::Promotion> promotions;
    // The proposal's list is used only if it was read on the same date: one read at 23:59 and a
    // reprice after midnight reads the new day. It is moved out and reset below, so it serves a
    // single reprice.
    if (proposed_ && proposed_->first == at.date()) promotions = std::move(proposed_->second);
    else promotions = Promotions::ofDay(at.date());
    proposed_.reset();
    return TillPrices::reprice(slip(), member(), at, promotions);
}

Pricing::Priced TillMember::proposal(const Catalogue::Goods& g) {
    const QDateTime at = Clock::now();
    // Cleared first, so a proposal that throws leaves no older list for the next reprice to reuse.
    proposed_.reset();
    QList<Pricing::Promotion> promotions = Promotions::ofDay(at.date());
    const Pricing::Priced p =
        TillPrices::proposal(Pricing::Goods{g.id, g.category, g.xjls, g.memberPrice}, slip(), member(), at, promotions);
    // Stored only after the proposal returned.
    proposed_.emplace(at.date(), std::move(promotions));
    return p;
}

std::optional<QString> TillMember::ended() const {
    QList<qint64> ids;
    const Dataset* ds = w_->lineDataset();
    // Each line's cxid is read as text; an empty or non-numeric value becomes 0.
    for (int i = 0; i < ds->recordCount(); ++i) ids << ds->textAt(i, QStringLiteral("cxid")).toLongLong();
    return Promotions::notInForce(ids, member() != 0, Clock::now());
}

void TillMember::fill(Slips::Header& h) const {
    h.member = member();
    // With no member the card is left empty, matching member() returning 0.
    h.memberCard = member_ ? member_->card : QString();
}
