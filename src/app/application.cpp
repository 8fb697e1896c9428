/*
 * Catches any exception escaping an event handler, shows its text through Msg, and returns false
 * so the event counts as unhandled.
 */
#include "app/application.h"
#include "data/error.h"
#include "ui/msg.h"

bool KxrApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Db::Error& e) {
        Msg::error(e.text());
    } catch (const std::exception& e) {
        Msg::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Msg::error(QStringLiteral("操作未完成！"));
    }
    return false;
}
