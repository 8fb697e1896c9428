/*
 * Sends every dialog-like action either to g_answerer, when one is set, or to the real Qt call.
 * Answerers form a singly linked stack through before_. setAnswerer pushes a new one on top, and
 * the destructor unlinks an answerer from wherever it stands. Each default virtual passes the
 * request on to before_, and the bottom one does the real thing with a null parent. Work and
 * progress ask cancelWork rather than showing a window whenever an answerer is set.
 */
#include "ui/dialogs.h"
#include "ui/busy.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>

#include <algorithm>
#include <utility>

namespace Dialogs {
namespace {

// The top of the answerer chain; nullptr means the real dialogs answer.
Answerer* g_answerer = nullptr;

// The real ones.
bool showMessage(const Msg::Shown& s, QWidget* parent) {
    // With no parent, the box is owned by the active window, which may itself be null.
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(s.caption);
    box.setText(s.text);
    switch (s.kind) {
    case Msg::Kind::Info: box.setIcon(QMessageBox::Information); box.setStandardButtons(QMessageBox::Ok); break;
    case Msg::Kind::Warning: box.setIcon(QMessageBox::Warning); box.setStandardButtons(QMessageBox::Ok); break;
    case Msg::Kind::Error: box.setIcon(QMessageBox::Critical); box.setStandardButtons(QMessageBox::Ok); break;
    case Msg::Kind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Msg::Kind::YesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    const int r = box.exec();
    // Cancel, No, or closing the box all give false.
    return r == QMessageBox::Ok || r == QMessageBox::Yes;
}

QString chooseReally(QWidget* parent, const FileRequest& r) {
    if (r.kind == FileRequest::Open) return QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter);
    // For Save, a proposed name starts the chooser on folder/name; otherwise it starts on the
    // folder alone.
    const QString start = r.proposedName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.proposedName);
    return QFileDialog::getSaveFileName(parent, r.caption, start, r.filter, nullptr,
                                        r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

} // namespace

Answerer* setAnswerer(Answerer* answerer) {
    // The new answerer remembers the one it covers. Passing nullptr makes the real dialogs answer
    // and returns the one that was on top.
    Answerer* was = std::exchange(g_answerer, answerer);
    if (answerer) answerer->before_ = was;
    return was;
}

Answerer::~Answerer() {
    // The top answerer hands the top to the one below it. Otherwise the chain is walked to the
    // answerer just above this one, which is relinked past it. An answerer not in the chain
    // changes nothing.
    if (g_answerer == this) {
        g_answerer = before_;
        return;
    }
    for (Answerer* a = g_answerer; a; a = a->before_)
        if (a->before_ == this) {
            a->before_ = before_;
            return;
        }
}

bool Answerer::message(const Msg::Shown& s) { return before_ ? before_->message(s) : showMessage(s, nullptr); }
int Answerer::dialog(QDialog& d) { return before_ ? before_->dialog(d) : d.exec(); }
QString Answerer::file(const FileRequest& r) { return before_ ? before_->file(r) : chooseReally(nullptr, r); }
// At the bottom of the chain, no action is chosen.
QAction* Answerer::menu(QMenu& m) { return before_ ? before_->menu(m) : nullptr; }
bool Answerer::open(const QUrl& url) { return before_ ? before_->open(url) : QDesktopServices::openUrl(url); }
bool Answerer::start(const QString& program, const QStringList& arguments) {
    return before_ ? before_->start(program, arguments) : QProcess::startDetached(program, arguments);
}
void Answerer::end() {
    if (before_) before_->end();
    else QCoreApplication::exit(0);
}
// At the bottom of the chain, work is not cancelled.
bool Answerer::cancelWork() { return before_ && before_->cancelWork(); }

int exec(QDialog& dialog) { return g_answerer ? g_answerer->dialog(dialog) : dialog.exec(); }

bool message(const Msg::Shown& shown, QWidget* parent) {
    return g_answerer ? g_answerer->message(shown) : showMessage(shown, parent);
}

QString chooseFile(QWidget* parent, const FileRequest& r) { return g_answerer ? g_answerer->file(r) : chooseReally(parent, r); }

QAction* popup(QMenu& menu, const QPoint& at) {
    if (!g_answerer) return menu.exec(at);
    // As a click on it would.
    QAction* chosen = g_answerer->menu(menu);
    // The chosen action is triggered, so its connected slots run as they would on a click.
    if (chosen) chosen->trigger();
    return chosen;
}

bool openWithDesktop(const QUrl& url) { return g_answerer ? g_answerer->open(url) : QDesktopServices::openUrl(url); }

bool startProgram(const QString& program, const QStringList& arguments) {
    return g_answerer ? g_answerer->start(program, arguments) : QProcess::startDetached(program, arguments);
}

void endProgram() {
    if (g_answerer) g_answerer->end();
    else QCoreApplication::exit(0);
}

Db::Progress progress(QWidget* parent, const QString& label) {
    // An answerer that cancels gets a Progress whose callback returns false at once, and no window
    // is shown.
    if (g_answerer && g_answerer->cancelWork()) return {[] { return false; }, 1};
    return Busy::progress(parent, label);
}

Work::Work(QWidget* parent, const QString& title, const QString& label, bool cancellable) {
    if (g_answerer) {
        // Under an answerer, no window is made; cancelled_ alone decides what step returns.
        cancelled_ = g_answerer->cancelWork();
        return;
    }
    // An empty cancel text leaves the window without a cancel button. The range 0 to 1000 lets
    // step report in thousandths.
    dialog_ = std::make_unique<QProgressDialog>(label, cancellable ? QStringLiteral("取消") : QString(), 0, 1000, parent);
    dialog_->setWindowTitle(title);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(500);
    // Reaching the maximum neither hides nor resets the window; the destructor closes it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
}

Work::~Work() {
    if (dialog_) dialog_->close();
}

bool Work::step(qint64 done, qint64 total) {
    if (cancelled_) return false;
    // An answerer that did not cancel lets the work run to the end.
    if (!dialog_) return true;
    // 50 of 200 gives 250. A done value past total is capped at 1000. A total of 0 shows 0.
    dialog_->setValue(total > 0 ? int(std::min(done, total) * 1000 / total) : 0);
    // Processing events keeps the window painted and lets a click on the cancel button be seen by
    // wasCanceled.
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

} // namespace Dialogs
