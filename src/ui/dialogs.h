#pragma once
// The one dialog service: every modal run, file chooser, desktop hand-over, program start,
// the program's end and the progress window of long statements go through here, so that a
// test replaces them all at once (the answerer) and reads what was asked.
#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QWidget;

namespace Dialogs {

// Runs a dialog modally; its result.
int exec(QDialog& dialog);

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

// Hands a file or web address to the desktop's program for it; false when nothing opens it.
bool openWithDesktop(const QUrl& url);
// Starts a program on its own; false when it cannot start.
bool startProgram(const QString& program, const QStringList& arguments = {});
// Ends the program at once, without questions (the lock's "取消").
void endProgram();

// For a long statement: a progress window that appears once the statement takes a while,
// keeps the program painted and offers "取消" (the statement then throws Db::Cancelled).
Db::Progress progress(QWidget* parent, const QString& label);

// What stands in for the real dialogs (tests).
class Answerer {
public:
    virtual ~Answerer() = default;
    virtual int dialog(QDialog& d) = 0;
    virtual QString file(const FileRequest& request) = 0;
    virtual bool open(const QUrl& url) = 0;
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
    virtual void end() = 0;
    // Whether the next long statement stops at its first progress report.
    virtual bool cancelWork() = 0;
};
// nullptr: the real dialogs. Returns the one it replaces.
Answerer* setAnswerer(Answerer* answerer);

} // namespace Dialogs
