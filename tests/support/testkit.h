#pragma once
// Shared test fixture of the windows: the database fixture (support/testdb.h), scripted
// messages and dialogs, and typing of any text (Chinese included) one key event per
// character.
#include "support/testdb.h"
#include "ui/dialogs.h"
#include "ui/msg.h"
#include "ui/slips/slipwindow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Scripts the message boxes of the dialog service for its lifetime: answers questions from a
// queue (OK when empty) and records everything shown; other requests go on to the answerer
// before it (a DialogScript) or the real dialogs.
class MsgScript : public Dialogs::Answerer {
public:
    MsgScript();
    void answer(bool yes) { answers_.append(yes); }
    bool message(const Msg::Shown&) override { return answers_.isEmpty() || answers_.takeFirst(); }
    // Runs a function when the next message is shown (e.g. to inspect a dialog).
    QStringList texts() const { return Msg::texts(); }
    QString last() const { return Msg::log().isEmpty() ? QString() : Msg::log().last().text; }
    Msg::Kind lastKind() const { return Msg::log().isEmpty() ? Msg::Kind::Info : Msg::log().last().kind; }
    void clear() { Msg::clearLog(); }
private:
    QList<bool> answers_;
};

// Scripts the dialog service for its lifetime (nested scripts: the inner one answers; message
// boxes go on to a MsgScript): modal dialogs are shown, handed to the handler (the next()
// queue first, then the handler of their class) and closed if still open, without a nested
// event loop; a dialog with no handler is recorded and rejected. File choosers take the
// queued answers ("" when none: cancelled); pop-up menus choose what answerMenu() says
// (nothing by default); the desktop and programs are not started.
class DialogScript : public Dialogs::Answerer {
public:
    DialogScript();

    // Every dialog of this class (the latest handler given for it).
    template <class D> void on(std::function<void(D&)> f) {
        handlers_.prepend({[](QDialog& d) { return qobject_cast<D*>(&d) != nullptr; },
                           [f](QDialog& d) { f(static_cast<D&>(d)); }});
    }
    // The next dialog run, once.
    void next(std::function<void(QDialog&)> f) { next_.append(std::move(f)); }
    void answerFile(const QString& path) {
        files_.append([path](const Dialogs::FileRequest&) { return path; });
    }
    void answerFile(std::function<QString(const Dialogs::FileRequest&)> f) { files_.append(std::move(f)); }
    // Every file request after the queued ones.
    void answerFiles(std::function<QString(const Dialogs::FileRequest&)> f) { everyFile_ = std::move(f); }
    void cancelNextWork() { cancel_ = true; }
    void answerMenu(std::function<QAction*(QMenu&)> f) { menu_ = std::move(f); }

    // "objectName|windowTitle" (the name alone without a title) of every dialog run.
    QStringList shown() const { return shown_; }
    QList<Dialogs::FileRequest> asked() const { return asked_; }
    QList<QUrl> opened() const { return opened_; }
    QStringList openedFiles() const;   // the local files among them
    QStringList started() const { return started_; }
    int ended() const { return ended_; }
    QStringList menus() const { return menus_; }   // objectNames of the menus popped up
    bool openSucceeds = true;   // what opening with the desktop and starting programs answer

    int dialog(QDialog& d) override;
    QString file(const Dialogs::FileRequest& r) override;
    bool open(const QUrl& u) override;
    bool start(const QString& program, const QStringList& args) override;
    void end() override { ++ended_; }
    QAction* menu(QMenu& m) override;
    bool cancelWork() override { return std::exchange(cancel_, false); }

private:
    struct Handler {
        std::function<bool(QDialog&)> matches;
        std::function<void(QDialog&)> run;
    };
    QList<Handler> handlers_;
    QList<std::function<void(QDialog&)>> next_;
    QList<std::function<QString(const Dialogs::FileRequest&)>> files_;
    std::function<QString(const Dialogs::FileRequest&)> everyFile_;
    std::function<QAction*(QMenu&)> menu_;
    QStringList menus_;
    bool cancel_ = false;
    QStringList shown_;
    QList<Dialogs::FileRequest> asked_;
    QList<QUrl> opened_;
    QStringList started_;
    int ended_ = 0;
};

// Every visible label, button and line edit under `top` that is smaller than its text needs
// ("objectName|text"): what a larger font would clip.
QStringList clipped(QWidget* top);

// One key event per character, so any text can be typed.
void typeText(QWidget* w, const QString& text);
void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// A slip window shown and active as the operator finds it, with its 经办人 filled in.
std::unique_ptr<SlipWindow> shownSlipWindow(std::unique_ptr<SlipWindow> w);
template <class W> std::unique_ptr<SlipWindow> openSlipWindow() { return shownSlipWindow(std::make_unique<W>()); }
// A code scanned into the entry row, then its quantity typed over what the box holds; Enter after each.
void scanLine(SlipWindow& w, const QString& code, const QString& quantity);

// Runs `f` on the modal dialog that the next exec() shows, and closes it if `f` did not (for
// tests without a DialogScript).
void onModal(std::function<void(QDialog*)> f);
// The widget that owns the focus: a combo box or date box rather than its line edit.
QWidget* focused();
