#include "ui/dialogs.h"
#include "ui/busy.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QProcess>

#include <utility>

namespace Dialogs {
namespace {
Answerer* g_answerer = nullptr;
}

Answerer* setAnswerer(Answerer* answerer) { return std::exchange(g_answerer, answerer); }

int exec(QDialog& dialog) { return g_answerer ? g_answerer->dialog(dialog) : dialog.exec(); }

QString chooseFile(QWidget* parent, const FileRequest& r) {
    if (g_answerer) return g_answerer->file(r);
    if (r.kind == FileRequest::Open) return QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter);
    const QString start = r.proposedName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.proposedName);
    return QFileDialog::getSaveFileName(parent, r.caption, start, r.filter, nullptr,
                                        r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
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
    if (g_answerer && g_answerer->cancelWork()) return {[] { return false; }, 1};
    return Busy::progress(parent, label);
}

} // namespace Dialogs
