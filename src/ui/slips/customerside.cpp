/*
 * Feeds the customer screen from the till's retail window. Every slip, settle or check-out event
 * ends in slipChanged, which only starts a zero-interval single-shot timer. push then rebuilds the
 * whole view through customerView and hands it to the screen, so several changes in one round of
 * events paint once. The view draws on due_ and code_ while settling and on thanks_ for a fixed
 * time after a check-out. It also uses the method codes, which are cached and dropped when the
 * methods or tables change.
 */
#include "ui/slips/customerside.h"
#include "domain/admin/changes.h"
#include "domain/admin/shopinfo.h"
#include "data/dataset.h"
#include "data/db.h"
#include "ui/devices/customerscreen.h"
#include "ui/members/tillmember.h"
#include "ui/slips/slipwindow.h"

#include <QLineEdit>
#include <QTimer>

CustomerSide::CustomerSide(SlipWindow* window, const PcSettings::Till& settings)
    : QObject(window), w_(window), push_(new QTimer(this)), thanksTimer_(new QTimer(this)) {
    push_->setSingleShot(true);
    push_->setInterval(0);
    connect(push_, &QTimer::timeout, this, &CustomerSide::push);
    thanksTimer_->setSingleShot(true);
    // The thanks phase lasts TFkxp1::ThanksSeconds; checkedOut starts this timer and thanksOver
    // ends the phase.
    thanksTimer_->setInterval(TFkxp1::ThanksSeconds * 1000);
    connect(thanksTimer_, &QTimer::timeout, this, &CustomerSide::thanksOver);
    Dataset* lines = w_->lineDataset();
    // Any edited, added or removed line, or a reset of the whole dataset, schedules a repaint.
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowInserted, &Dataset::rowRemoved})
        connect(lines, signal, this, &CustomerSide::slipChanged);
    connect(lines, &Dataset::reset, this, &CustomerSide::slipChanged);
    // Dropping the cache makes codeOf read the codes again on the next method chosen.
    connect(Changes::hub(), &Changes::methodsChanged, this, [this] { codes_.reset(); });
    connect(Changes::hub(), &Changes::shopChanged, this, &CustomerSide::readShop);
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this] {
        codes_.reset();
        readShop();
    });
    setSettings(settings);
}

// The screen is created without a parent, so it is deleted here explicitly.
CustomerSide::~CustomerSide() { delete screen_; }

void CustomerSide::setSettings(const PcSettings::Till& settings) {
    s_ = settings;
    // With the customer screen turned off, the screen is closed and every later push or check-out
    // does nothing, because screen_ is null.
    if (!s_.customerScreen) {
        delete screen_;
        screen_ = nullptr;
        return;
    }
    if (!screen_) screen_ = new TFkxp1;
    readShop();
    screen_->setSlides(s_.slideFolder);
    screen_->place(s_.customerScreenName);
    // Painted at once here rather than through the timer, so a newly placed screen is not left
    // blank.
    screen_->showView(customerView());
}

void CustomerSide::readShop() {
    if (!screen_) return;
    try {
        screen_->setShop(Shop::read().value(QStringLiteral("mczc")));
    } catch (const Db::Error&) {
        // The name stays as it was: the screen has nothing else to say.
    }
}

void CustomerSide::slipChanged() {
    if (screen_) push_->start();
}

void CustomerSide::push() {
    if (screen_) screen_->showView(customerView());
}

Customer::View CustomerSide::customerView() const {
    Customer::View v;
    const Dataset* ds = w_->lineDataset();
    if (ds->isOpen()) {
        for (int r = 0; r < ds->recordCount(); ++r)
            v.lines << Customer::Line{ds->textAt(r, QStringLiteral("ppgg")), ds->textAt(r, QStringLiteral("dw")),
                                      ds->decAt(r, QStringLiteral("sl")),   ds->decAt(r, QStringLiteral("jg")),
                                      ds->decAt(r, QStringLiteral("je")),   ds->textAt(r, QStringLiteral("jgly"))};
    }
    // The totals as the cashier sees them.
    v.pieces = Decimal::parseOrZero(w_->box(QStringLiteral("hjsl"))->text());
    // Text in these boxes that does not parse counts as zero.
    v.total = Decimal::parseOrZero(w_->box(QStringLiteral("hjje"))->text());
    if (w_->member() && w_->member()->attached()) {
        const Members::Member& m = *w_->member()->attached();
        v.member = Customer::memberShown(m.card, m.level, m.points);
    }
    // Lines on the slip mean the sale phase, with due and code if settling has set them. An empty
    // slip with a pending thanks shows paid, change and refund, without the member. Otherwise the
    // view's default phase is kept.
    if (!v.lines.isEmpty()) {
        v.phase = Customer::Phase::Sale;
        v.due = due_;
        v.code = code_;
    } else if (thanks_) {
        v.phase = Customer::Phase::Thanks;
        v.paid = thanks_->paid;
        v.change = thanks_->change;
        v.refund = thanks_->refund;
        v.member.reset();
    }
    return v;
}

std::optional<Methods::Code> CustomerSide::codeOf(const QString& method) {
    if (!codes_) {
        try {
            codes_ = Methods::codes();
        } catch (const Db::Error&) {
            // No code shown this time; read again on the next choice.
            return std::nullopt;
        }
    }
    const auto at = codes_->constFind(method);
    if (at == codes_->constEnd()) return std::nullopt;
    return *at;
}

void CustomerSide::settling(Decimal due) {
    // Starting a new settlement cuts short any thanks still showing.
    thanks_.reset();
    // A negative due (a refund) shows no amount due, and methodChosen then shows no code, because
    // it returns while due_ is empty.
    due_ = due.isNegative() ? std::nullopt : std::optional<Decimal>(due);
    code_.reset();
    slipChanged();
}

void CustomerSide::methodChosen(const QString& method, Decimal amount) {
    // If the codes cannot be read, codeOf returns nothing and no code is shown this time.
    if (!screen_ || !due_) return;
    code_.reset();
    if (const std::optional<Methods::Code> c = codeOf(method))
        code_ = Customer::Code{method, c->text, c->image, amount.isZero() ? *due_ : amount};
    slipChanged();
}

void CustomerSide::settleEnded() {
    due_.reset();
    code_.reset();
    slipChanged();
}

void CustomerSide::checkedOut(Decimal paid, Decimal change, bool refund) {
    if (!screen_) return;
    // A second check-out within the thanks time replaces the figures and restarts the timer.
    thanks_ = Thanks{paid, change, refund};
    thanksTimer_->start();
    slipChanged();
}

void CustomerSide::thanksOver() {
    thanksTimer_->stop();
    thanks_.reset();
    slipChanged();
}
