/*
 * Routes every message box through Dialogs::message, recording each one in a module-wide log
 * first. The public calls differ only in the Kind they pass, and the log can be read or cleared.
 */
#include "ui/msg.h"
#include "ui/dialogs.h"

namespace Msg {
namespace {

QList<Shown> g_log;

bool show(Kind kind, const QString& text, QWidget* parent) {
    const Shown s{kind, captionOf(kind), text};
    // Logged before the box opens, so the entry is there even while a scripted or modal answer is
    // pending.
    g_log.append(s);
    return Dialogs::message(s, parent);
}

} // namespace

QString captionOf(Kind kind) {
    switch (kind) {
    case Kind::Warning: return QStringLiteral("警告");
    case Kind::Error: return QStringLiteral("错误");
    // Info, Question and YesNo all fall through to "提示".
    default: return QStringLiteral("提示");
    }
}

void info(const QString& text, QWidget* parent) { show(Kind::Info, text, parent); }
void warn(const QString& text, QWidget* parent) { show(Kind::Warning, text, parent); }
bool ask(const QString& text, QWidget* parent) { return show(Kind::Question, text, parent); }
void error(const QString& text, QWidget* parent) { show(Kind::Error, text, parent); }
bool yesNo(const QString& text, QWidget* parent) { return show(Kind::YesNo, text, parent); }

const QList<Shown>& log() { return g_log; }
QStringList texts() {
    QStringList out;
    for (const auto& s : g_log) out << s.text;
    return out;
}
void clearLog() { g_log.clear(); }

} // namespace Msg
