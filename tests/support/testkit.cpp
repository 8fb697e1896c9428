/*
 * Implements the window test kit. MsgScript and DialogScript register themselves as the dialog
 * service's answerer when constructed, so every message box, modal dialog, file chooser, pop-up
 * menu and desktop launch that the code under test asks for lands here instead of the real
 * interface. DialogScript::dialog shows the dialog and hands it to a queued or class-matched
 * handler without an event loop, then rejects it if it is still open. The free helpers type text
 * one key at a time, scan lines into a slip window, act on the next modal dialog through a
 * zero-delay timer, and find clipped or focused widgets.
 */
#include "support/testkit.h"
#include "ui/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
// The windows' icons and pictures, before any test program starts.
[[maybe_unused]] const bool g_resources = (Ui::initResources(), true);
} // namespace

MsgScript::MsgScript() {
    // Clearing the log first means texts() and last() only see messages shown while this script
    // exists.
    Msg::clearLog();
    Dialogs::setAnswerer(this);
}

DialogScript::DialogScript() { Dialogs::setAnswerer(this); }

QAction* DialogScript::menu(QMenu& m) {
    menus_ << m.objectName();
    return menu_ ? menu_(m) : nullptr;
}

int DialogScript::dialog(QDialog& d) {
    shown_ << d.objectName() + (d.windowTitle().isEmpty() ? QString() : u'|' + d.windowTitle());
    // What exec() does up to its event loop, and the window behind it active again after.
    QPointer<QWidget> behind = QApplication::activeWindow();
    // The result starts at 0, so a handler that neither accepts nor rejects still ends as
    // rejected.
    d.setResult(0);
    d.show();
    QApplication::setActiveWindow(&d);
    // The next() queue wins over the class handlers. on() prepends, so the newest handler for a
    // class is tried first, and only the first match runs.
    if (!next_.isEmpty()) {
        next_.takeFirst()(d);
    } else {
        for (const Handler& h : handlers_) {
            if (!h.matches(d)) continue;
            h.run(d);
            break;
        }
    }
    if (d.isVisible()) d.reject();
    // The QPointer is null if the window behind was deleted meanwhile, so a destroyed or hidden
    // window is never reactivated.
    if (behind && behind->isVisible()) QApplication::setActiveWindow(behind);
    return d.result();
}

QString DialogScript::file(const Dialogs::FileRequest& r) {
    asked_ << r;
    // Queued answers are used once each in order, then everyFile_, and otherwise "" (cancelled).
    if (!files_.isEmpty()) return files_.takeFirst()(r);
    return everyFile_ ? everyFile_(r) : QString();
}

QStringList DialogScript::openedFiles() const {
    QStringList files;
    for (const QUrl& u : opened_)
        if (u.isLocalFile()) files << u.toLocalFile();
    return files;
}

bool DialogScript::open(const QUrl& u) {
    opened_ << u;
    return openSucceeds;
}

bool DialogScript::start(const QString& program, const QStringList&) {
    started_ << program;
    return openSucceeds;
}

QStringList clipped(QWidget* top) {
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
        else continue;
        // For example, a label whose text needs 80 px but is laid out 60 px wide is listed.
        const QSize need = w->minimumSizeHint();
        if (w->width() < need.width() || w->height() < need.height()) out << w->objectName() + u'|' + text;
    }
    return out;
}

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        int key = Qt::Key_unknown;
        // ASCII letters and digits send the key code of their upper-case form ('a' gives Key_A).
        // Any other character, such as a Chinese one, goes as Key_unknown carrying its text, which
        // the widget still receives.
        if (c.unicode() < 128 && c.isLetterOrNumber()) key = c.toUpper().unicode();
        else if (c == u'.') key = Qt::Key_Period;
        else if (c == u'-') key = Qt::Key_Minus;
        else if (c == u' ') key = Qt::Key_Space;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(w, Qt::Key(key), mods);
}

std::unique_ptr<SlipWindow> shownSlipWindow(std::unique_ptr<SlipWindow> w) {
    w->show();
    QApplication::setActiveWindow(w.get());
    // Processes pending events so that showing and activation take effect before the box is
    // filled.
    QTest::qWait(0);
    w->box("jsr")->setText(QStringLiteral("王小明"));
    return w;
}

void scanLine(SlipWindow& w, const QString& code, const QString& quantity) {
    QLineEdit* txm = w.box("txm");
    txm->setFocus();
    typeText(txm, code);
    pressKey(txm, Qt::Key_Return);
    // Selecting everything first makes the typed quantity replace the box's contents instead of
    // adding to them.
    w.box("sl")->selectAll();
    typeText(w.box("sl"), quantity);
    pressKey(w.box("sl"), Qt::Key_Return);
}

void onModal(std::function<void(QDialog*)> f) {
    // The timer fires inside the event loop of the exec() that follows, when the dialog is the
    // active modal widget. If no modal dialog is up by then, nothing happens.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        QApplication::setActiveWindow(d);
        f(d);
        if (d->isVisible()) d->reject();
    });
}

QWidget* focused() {
    QWidget* w = QApplication::focusWidget();
    // Editable combo boxes and date boxes pass focus to an inner line edit; the parent is what
    // tests compare against.
    if (w && w->parentWidget()
        && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QDateEdit*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}
