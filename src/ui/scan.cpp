/*
 * Implements ScanCatcher and CodeLookUp. ScanCatcher is an application-wide event filter: it holds
 * printable key presses aimed inside its scope, then either hands a quick burst ended by Enter to
 * onScan or replays the held keys to the focus through release. CodeLookUp watches one line edit
 * and looks its text up. Programmatic changes are looked up at once. Typed changes wait on a
 * single-shot timer, which is flushed early by a click or by any key that is not more typing in
 * the box.
 */
#include "ui/scan.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

ScanCatcher::ScanCatcher(QWidget* scope, std::function<void(const QString&)> onScan, int gapMs, int minLength)
    : QObject(scope), scope_(scope), onScan_(std::move(onScan)), gapMs_(gapMs), minLength_(minLength) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ScanCatcher::release);
    // Filtering the whole application sees each key before the focused widget does, wherever that
    // widget sits inside the scope.
    qApp->installEventFilter(this);
}

ScanCatcher::~ScanCatcher() { qApp->removeEventFilter(this); }

void ScanCatcher::release() {
    timer_.stop();
    // held_ is emptied before the replay, and replaying_ makes eventFilter let the resent keys
    // pass instead of catching them again.
    const QList<Held> keys = std::exchange(held_, {});
    replaying_ = true;
    for (const Held& h : keys) {
        // The first key may open an editor that takes the focus for the rest.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : h.target.data();
        if (!to) continue;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent up(QEvent::KeyRelease, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(to, &up);
    }
    replaying_ = false;
}

bool ScanCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || replaying_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys outside the scope, or while a modal dialog is open, pass through untouched.
    if (!w || !(w == scope_ || scope_->isAncestorOf(w)) || QApplication::activeModalWidget()) return false;
    // Once per key: on its way to the focus, not again as it goes up to the parents.
    if (QApplication::focusWidget() && w != QApplication::focusWidget()) return false;
    const auto* ke = static_cast<QKeyEvent*>(event);
    // A key is quick when a burst is already held and it came within gapMs of the last one. With
    // gapMs 40, keys 25 ms apart stay in one burst; a key 60 ms later first releases the held keys
    // and then starts a new burst.
    const bool quick = !held_.isEmpty() && last_.elapsed() <= gapMs_;
    const QString text = ke->text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() &&
                           !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (printable) {
        if (!held_.isEmpty() && !quick) release();
        held_.append({w, ke->key(), ke->modifiers(), text});
        last_.restart();
        timer_.start(gapMs_);
        return true;
    }
    // Enter counts as the end of a scan only if it is also quick and at least minLength keys are
    // held. With the default 3, a quick "12" then Enter is replayed as typing. The Enter of a real
    // scan is swallowed.
    if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && quick && held_.size() >= minLength_) {
        timer_.stop();
        QString code;
        for (const Held& h : std::exchange(held_, {})) code += h.text;
        if (onScan_) onScan_(code);
        return true;
    }
    // Any other key, or a slow or short Enter, first lets the held keys through so they arrive
    // ahead of it, and then passes on itself.
    release();
    return false;
}

CodeLookUp::CodeLookUp(QLineEdit* box, std::function<void(const QString&)> lookUp, int gapMs)
    : QObject(box), box_(box), lookUp_(std::move(lookUp)) {
    timer_.setSingleShot(true);
    timer_.setInterval(gapMs);
    // A typed change waits for this timer; if the text is edited again before it fires, the wait
    // starts over, so a burst gives one look-up of the final text.
    connect(&timer_, &QTimer::timeout, this, [this] { lookUp_(box_->text()); });
    // Typed changes come as textEdited just before their textChanged.
    connect(box, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    // edited_ tells typed changes from programmatic ones. It is cleared on each change, so a later
    // setText is looked up at once and cancels any pending wait.
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (std::exchange(edited_, false)) {
            timer_.start();
            return;
        }
        timer_.stop();
        lookUp_(text);
    });
    // Before the window's own key handling (installed earlier), which acts on what was found.
    qApp->installEventFilter(this);
}

CodeLookUp::~CodeLookUp() { qApp->removeEventFilter(this); }

void CodeLookUp::flush() {
    if (!timer_.isActive()) return;
    timer_.stop();
    lookUp_(box_->text());
}

bool CodeLookUp::eventFilter(QObject* watched, QEvent* event) {
    // Acts only while a typed look-up is pending. It never consumes the event, so the click or key
    // still arrives, but after the look-up.
    if (!timer_.isActive()) return false;
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress) {
        flush();
    } else if (t == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        // A further key of the typing itself waits with it.
        const bool typing = watched == box_ && !ke->text().isEmpty() && ke->text().at(0).isPrint() &&
                            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // For example, an Enter in the box flushes first, so the window's Enter handling already
        // sees what the code found.
        if (!typing) flush();
    }
    return false;
}
