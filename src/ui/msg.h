#pragma once
// The message boxes, the message part of the one dialog service (ui/dialogs.h): every
// message box of the program goes through here, so that tests can script the answers (a
// Dialogs::Answerer) and read what was shown.
#include "data/db.h"

#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace Msg {

enum class Kind { Info, Warning, Question, Error, YesNo };

// Caption "提示", information icon.
void info(const QString& text, QWidget* parent = nullptr);
// Caption "警告", warning icon.
void warn(const QString& text, QWidget* parent = nullptr);
// Caption "提示", question icon, OK and Cancel: true on OK.
bool ask(const QString& text, QWidget* parent = nullptr);
// Caption "错误", error icon.
void error(const QString& text, QWidget* parent = nullptr);
// Caption "提示", question icon, Yes and No: true on Yes.
bool yesNo(const QString& text, QWidget* parent = nullptr);

struct Shown {
    Kind kind;
    QString caption;
    QString text;
};

// Every message shown since the last clear, oldest first (kept always; cheap).
const QList<Shown>& log();
QStringList texts();
void clearLog();

QString captionOf(Kind kind);

// The windows' one "do it; if the database refuses, say why" path: runs `work`, shows the
// text of a Db::Error it throws as an error message. True when it ran through.
template <class Work> bool attempt(QWidget* parent, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const Db::Error& e) {
        error(e.text(), parent);
        return false;
    }
}

} // namespace Msg
