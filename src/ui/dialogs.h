#pragma once
// The one dialog service: every message box, modal run, file chooser, pop-up menu, progress
// window, desktop hand-over, program start and the program's end go through here, so that a
// test replaces them all at once (an Answerer) and reads what was asked. Msg (ui/msg.h) is
// its message part.
#include "data/db.h"
#include "ui/msg.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QProgressDialog;
class QWidget;

namespace Dialogs {

// Runs a dialog modally; its result.
int exec(QDialog& dialog);

// A message box of Msg's kinds; true for OK or Yes.
bool message(const Msg::Shown& shown, QWidget* parent);

struct FileRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QString caption;
    QString folder;           // where the chooser starts
    QString proposedName;     // Save: the name offered in that folder
    QString filter;
    bool confirmOverwrite = true;
};
// The chosen path; "" when cancelled.
QString chooseFile(QWidget* parent, const FileRequest& request);

// A pop-up menu at `at` (global), run until closed; the action chosen, nullptr for none.
QAction* popup(QMenu& menu, const QPoint& at);

// Hands a file or web address to the desktop's program for it; false when nothing opens it.
bool openWithDesktop(const QUrl& url);
// Starts a program on its own; false when it cannot start.
bool startProgram(const QString& program, const QStringList& arguments = {});
// Ends the program at once, without questions (the lock's "取消").
void endProgram();

// For a long statement: a progress window that appears once the statement takes a while,
// keeps the program painted and offers "取消" (the statement then throws Db::Cancelled).
Db::Progress progress(QWidget* parent, const QString& label);

// For long work counted in steps (an import, a copy to the server, an export): a progress
// window that appears once the work takes half a second, with "取消" when it may be stopped.
class Work {
public:
    Work(QWidget* parent, const QString& title, const QString& label, bool cancellable = true);
    ~Work();
    // `done` of `total` steps, the screen kept painted; false once the work is to stop.
    bool step(qint64 done, qint64 total);
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

// What stands in for the real dialogs (tests). An answerer goes in over the one before it
// (setAnswerer); what it does not answer itself goes on to that one, and from the last to
// the real dialogs.
class Answerer {
public:
    Answerer() = default;
    // Leaves the chain, wherever it stands in it.
    virtual ~Answerer();
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
    virtual bool message(const Msg::Shown& shown);
    virtual int dialog(QDialog& d);
    virtual QString file(const FileRequest& request);
    virtual QAction* menu(QMenu& menu);
    virtual bool open(const QUrl& url);
    virtual bool start(const QString& program, const QStringList& arguments);
    virtual void end();
    // Whether the next long statement or work stops at its first progress report.
    virtual bool cancelWork();

    Answerer* before() const { return before_; }

private:
    friend Answerer* setAnswerer(Answerer* answerer);
    Answerer* before_ = nullptr;
};
// Puts `answerer` in over the one now answering (nullptr: the real dialogs); returns that one.
Answerer* setAnswerer(Answerer* answerer);

} // namespace Dialogs
