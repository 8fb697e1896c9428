/*
 * Adds a counter scale to a SlipWindow. A label placed beside box "sl" shows the scale's state.
 * Every way of adding a line, meaning Enter in "sl" or "jg" and the F10 button, is routed through
 * addLine. When weighing() holds, addLine takes the quantity from a sellable reading, waits up to
 * WaitMs on the single-shot wait_ timer for one, or reports that the scale is silent.
 * scaleChanged, fed by the scale's changed signal, refreshes the label, ends a wait with the first
 * sellable reading, and reports silence. told_ limits that report to once until the scale is Live
 * again. manual_ decides whether, after the report, a typed weight may be added. setSettings
 * restarts the scale and may be called again with new settings.
 */
#include "ui/devices/tillscale.h"
#include "print/devices/counterscale.h"
#include "domain/master/scale.h"
#include "ui/slips/slipwindow.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using State = ScaleFrame::Reading::State;

CounterScale::Settings scaleOf(const PcSettings::Till& t) { return {t.scalePort, t.scaleBaud, t.scaleProtocol}; }

// Puts `label` right after `box` in whichever row of the window holds the box.
void besides(QLayout* layout, QWidget* box, QWidget* label) {
    // The search recurses into nested layouts until a box layout directly containing `box` is
    // found. If none contains it, the label is added to no layout.
    auto* row = qobject_cast<QBoxLayout*>(layout);
    if (row && row->indexOf(box) >= 0) {
        row->insertWidget(row->indexOf(box) + 1, label);
        return;
    }
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout()) besides(inner, box, label);
}

} // namespace

QString TillScale::notStable() { return QStringLiteral("秤未稳定，请稍候再按回车！"); }
QString TillScale::nothingOn() { return QStringLiteral("秤上没有商品！"); }
QString TillScale::noManual() { return QStringLiteral("收银秤没有响应，本机不允许手工录入重量！"); }

TillScale::TillScale(SlipWindow* window, const PcSettings::Till& settings)
    : QObject(window), w_(window), scale_(new CounterScale(this)), label_(new QLabel(window)), wait_(new QTimer(this)) {
    label_->setObjectName(QStringLiteral("cz"));
    // The width comes from a sample of the longest text, so the label keeps its size as readings
    // change.
    label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("秤：0000.000kg 不稳定")));
    QLineEdit* sl = w_->box(QStringLiteral("sl"));
    besides(w_->layout(), sl, label_);
    wait_->setSingleShot(true);
    connect(wait_, &QTimer::timeout, this, &TillScale::waited);
    connect(scale_, &CounterScale::changed, this, &TillScale::scaleChanged);
    // Every way a line is added passes here: Enter in the quantity and price boxes, F10.
    Keys::onEnter(sl, [this] { addLine(); });
    Keys::onEnter(w_->box(QStringLiteral("jg")), [this] { addLine(); });
    if (QPushButton* f10 = w_->button(QStringLiteral("SB1"))) {
        // The button's own connection to SlipWindow::addLine is removed. Otherwise one click would
        // add the line both directly and through the scale.
        disconnect(f10, &QPushButton::clicked, w_, &SlipWindow::addLine);
        connect(f10, &QPushButton::clicked, this, &TillScale::addLine);
    }
    // Other goods scanned while waiting: the wait is over.
    connect(w_->box(QStringLiteral("txm")), &QLineEdit::textChanged, this, &TillScale::stopWaiting);
    // The filter only watches FocusIn on "sl", to report a silent scale as soon as weighed goods
    // reach the quantity box.
    sl->installEventFilter(this);
    setSettings(settings);
}

void TillScale::setSettings(const PcSettings::Till& settings) {
    manual_ = settings.manualWeight;
    // New settings may be silent again, so the silence may be reported again.
    told_ = false;
    stopWaiting();
    scale_->start(scaleOf(settings));
    show();
}

bool TillScale::weighing() const {
    // With the scale Off, or goods from a scale label, the window adds lines as it would without a
    // scale.
    if (scale_->state() == CounterScale::State::Off || w_->fromLabel()) return false;
    const std::optional<Catalogue::Goods>& g = w_->matchedGoods();
    // Weighing needs matched goods flagged weighed and a non-empty "ppgg" box.
    return g && g->weighed && !w_->box(QStringLiteral("ppgg"))->text().isEmpty();
}

bool TillScale::eventFilter(QObject* watched, QEvent* event) {
    // Weighed goods come to the quantity box: a scale that does not answer is said now.
    if (event->type() == QEvent::FocusIn && weighing() && !told_) {
        const CounterScale::State s = scale_->state();
        if (s == CounterScale::State::Silent || s == CounterScale::State::Failed)
            QTimer::singleShot(0, this, [this] {
                if (weighing() && !told_) tellSilent();
            });
    }
    return QObject::eventFilter(watched, event);
}

void TillScale::show() {
    const CounterScale::State s = scale_->state();
    // Off hides the label; every other state shows it with a colour.
    label_->setVisible(s != CounterScale::State::Off);
    QString text;
    QString colour = QStringLiteral("gray");
    switch (s) {
    case CounterScale::State::Off: break;
    case CounterScale::State::Starting: text = QStringLiteral("连接中…"); break;
    case CounterScale::State::Silent:
    case CounterScale::State::Failed:
        text = QStringLiteral("无响应");
        colour = QStringLiteral("#c00000");
        break;
    case CounterScale::State::Live: {
        // A Live scale has a reading, so it is dereferenced without a check.
        const ScaleFrame::Reading r = *scale_->reading();
        text = ScaleFrame::shown(r);
        // Green for sellable, red for any other state except Unstable, and the gray default for
        // Unstable.
        if (r.sellable()) colour = QStringLiteral("#007000");
        else if (r.state != State::Unstable) colour = QStringLiteral("#c00000");
        break;
    }
    }
    // Marks an Enter that is still waiting for a stable weight.
    if (wait_->isActive()) text += QStringLiteral("（等待稳定）");
    label_->setText(QStringLiteral("秤：") + text);
    label_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
    label_->setToolTip(scale_->problem());
}

void TillScale::scaleChanged() {
    const CounterScale::State s = scale_->state();
    // Only a Live scale clears told_, so a scale flickering between Silent and Failed is reported
    // once.
    if (s == CounterScale::State::Live) told_ = false;
    if (wait_->isActive()) {
        // The first sellable reading during a wait adds the line at once, without a second Enter.
        if (const auto r = scale_->reading(); r && r->sellable()) {
            stopWaiting();
            take(*r);
            return;
        }
        // Silence ends the wait without waited, so the cashier gets the silence report below
        // instead of a stability message.
        if (s == CounterScale::State::Silent || s == CounterScale::State::Failed) stopWaiting();
    }
    show();
    if ((s == CounterScale::State::Silent || s == CounterScale::State::Failed) && !told_ && weighing()) tellSilent();
}

void TillScale::tellSilent() {
    told_ = true;
    Msg::warn(scale_->problem(), w_);
    QLineEdit* sl = w_->box(QStringLiteral("sl"));
    // Focus and selection go to the quantity box, ready for a typed weight.
    sl->setFocus();
    sl->selectAll();
}

void TillScale::addLine() {
    if (!weighing()) {
        w_->addLine();
        return;
    }
    // Enter pressed again during the wait is ignored; the wait ends by a reading, by silence or by
    // waited.
    if (wait_->isActive()) return;
    const CounterScale::State s = scale_->state();
    if (s == CounterScale::State::Silent || s == CounterScale::State::Failed) {
        // Said first, so that the cashier types the weight before the next Enter.
        if (!told_) tellSilent();
        else if (!manual_) Msg::info(noManual(), w_);
        else w_->addLine();
        return;
    }
    if (const auto r = scale_->reading(); r && r->sellable()) {
        take(*r);
        return;
    }
    // No sellable reading yet: the timer starts and the label shows the waiting mark.
    wait_->start(WaitMs);
    show();
}

void TillScale::take(const ScaleFrame::Reading& r) {
    const std::optional<Catalogue::Goods>& g = w_->matchedGoods();
    // The matched goods may be gone by the time a late reading arrives; then nothing is added.
    if (!g) return;
    // The reading is turned into the goods' unit through that unit's units per kilogram, and set
    // as the line's weight before the line is added.
    w_->setWeighed(r.quantity(Scale::unitsPerKg(g->unit)));
    w_->addLine();
    show();
}

void TillScale::waited() {
    show();
    const std::optional<ScaleFrame::Reading> r = scale_->reading();
    // The default reason is instability. A stable reading that was still not sellable is read as
    // an empty scale; overload and below zero have texts of their own.
    QString why = notStable();
    if (r && r->state == State::Stable) why = nothingOn();
    else if (r && r->state == State::Overload) why = QStringLiteral("秤已超载，请取下部分商品！");
    else if (r && r->state == State::UnderZero) why = QStringLiteral("秤显示负数，请将秤清零后再称！");
    Msg::info(why, w_);
    // Focus returns to the quantity box for the next Enter.
    w_->box(QStringLiteral("sl"))->setFocus();
}

void TillScale::stopWaiting() {
    // Leaves the label alone when there was no wait.
    if (!wait_->isActive()) return;
    wait_->stop();
    show();
}
